// The web-video reader's release as a release host on loopback serves it, for the tests of its installation and
// for trying the install by hand: a zip archive of a stand-in program, served at the release's own path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kavro_net/ytdlp.h"
#include "kavro_net_testing/test_server.h"

namespace kavro_net::testing {

/// One entry of a test archive; `mode` is a Unix mode (0 for none), a name ending with "/" a folder.
struct ZipEntry {
    std::string name;
    std::string data;
    unsigned mode = 0100755;
};

/// The bytes of a zip archive of `entries`, in order (made with libzip, names taken as given).
[[nodiscard]] std::string zip_of(const std::vector<ZipEntry>& entries);

/// The path the release file is served at.
inline constexpr std::string_view READER_RELEASE_PATH = "/yt-dlp/yt-dlp/releases/download/2026.08.19/yt-dlp_linux.zip";

/// The release archive: the program "yt-dlp_linux" running the shell `script`, and a folder of its files.
[[nodiscard]] std::string reader_release_zip(std::string_view script);

/// The release served by `server` at `READER_RELEASE_PATH`, proved against the digest of `bytes`.
[[nodiscard]] kavro_net::ytdlp::Release reader_release_on(const TestServer& server, std::string_view bytes);

}  // namespace kavro_net::testing
