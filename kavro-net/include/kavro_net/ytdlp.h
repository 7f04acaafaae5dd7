// The web-video reader: an outside program (yt-dlp) that reads a web page's video and downloads it. It is only ever
// run as a child process with an argument vector (no shell), a clean environment, a time limit and a cancel flag,
// and it reaches the network only through the guard proxy on 127.0.0.1.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_net/error.h"
#include "kavro_net/http.h"

namespace kavro_net::ytdlp {

/// Why a reader call gave no result.
enum class Skip : std::uint8_t {
    Unreadable = 0,  ///< could not start, failed, printed what cannot be read, or was cancelled
    Live = 1,
    NoVideo = 2,
    TooShort = 3,  ///< under 3 s
    TooLong = 4,
    TooBig = 5,   ///< every format over 512 MiB
    Refused = 6,  ///< not a public https page, or not through the guard
    Timeout = 7,
};

/// The code text of a skip ("unreadable", "live", "no-video", …).
[[nodiscard]] std::string_view skip_code(Skip skip);
/// The sentence a person is shown for a skip (the Link window, the video run's web search).
[[nodiscard]] std::string_view skip_sentence(Skip skip);

/// A finished run: its whole output, how it ended.
struct Ran {
    std::string out;
    std::string err;
    bool exited = false;
    int code = -1;
    [[nodiscard]] bool ok() const { return exited && code == 0; }
};

using Environment = std::vector<std::pair<std::string, std::string>>;

/// The system's own reader: `KAVRO_YTDLP` when set, else the package's ("/usr/bin/yt-dlp", "/usr/local/bin/yt-dlp").
[[nodiscard]] std::vector<std::filesystem::path> system_readers();
/// The first of `candidates` that is an executable regular file.
[[nodiscard]] std::optional<std::filesystem::path> system_reader(
    const std::vector<std::filesystem::path>& candidates = system_readers());
/// The system's reader; `Missing` with its sentence when there is none.
[[nodiscard]] tl::expected<std::filesystem::path, Error> reader();

// ---- The reader's own copy, for computers without the system's ----------------------------------------------------

/// The release this build installs: fixed at build time with its digest.
struct Release {
    std::string version;       ///< "2026.08.19"
    std::string asset;         ///< the release file, a zip archive ("yt-dlp_linux.zip")
    std::string folder;        ///< the folder of the install folder the archive is unpacked into
    std::string program;       ///< the executable inside that folder
    std::string url;           ///< the release file's https address
    std::string digest;        ///< its SHA-256 as 64 lower-case hex digits; empty: none built in, nothing downloads
    std::string code_host;     ///< the publisher's code host; requests go there …
    std::string files_domain;  ///< … or to hosts under this domain (its downloads), empty for none
    std::optional<std::uint16_t> port{};  ///< the one explicit port allowed (a release host on this computer)
};

/// The release of this build. `KAVRO_YTDLP_BASE` ("https://127.0.0.1:{port}", loopback only) fetches it from a
/// release host on this computer instead, checked against `KAVRO_YTDLP_DIGEST`.
[[nodiscard]] Release pinned_release();

struct InstallOptions {
    /// Stops the download when another thread asks.
    std::stop_token stop{};
    /// The bytes of the release file received so far, on the downloading thread.
    std::function<void(std::uint64_t)> progress{};
};

/// The installed program in `folder`, installing the release first unless that version is there already (no request
/// is then made). The download is proved against the release's digest before anything of it is written; it is
/// unpacked into "{folder}.new" and renamed into place, and only then is the version file written. Blocks.
[[nodiscard]] tl::expected<std::filesystem::path, Error> ensure(const std::filesystem::path& folder, http::Http& http,
                                                                const Release& release = pinned_release(),
                                                                const InstallOptions& options = {});
/// Unpacks a zip archive into `destination`; entries named outside it, and links, are refused.
[[nodiscard]] tl::expected<void, Error> unpack(std::string_view archive, const std::filesystem::path& destination);
/// Two lower-case hex digits per byte.
[[nodiscard]] std::string hex(std::string_view bytes);

/// Where the reader comes from.
struct Source {
    std::vector<std::filesystem::path> system = system_readers();
    Release release = pinned_release();
    std::shared_ptr<http::Http> http{};  ///< none: the application's client
};
/// The system's reader where there is one, else this program's own copy in `folder` (installed on first use).
[[nodiscard]] tl::expected<std::filesystem::path, Error> find_reader(const std::filesystem::path& folder,
                                                                     const Source& source = {},
                                                                     const InstallOptions& options = {});

/// The whole environment of a reader run: a few locale and home variables of ours and a PATH that starts with the
/// reader's folder. No proxy variables, no configuration paths.
[[nodiscard]] Environment reader_env(const std::filesystem::path& folder);

/// Runs the reader to its end, at most `limit`, stopped when `cancel` is set. `on_line` sees each output line as it
/// comes (for progress). Output past 8 MiB per stream is not kept.
[[nodiscard]] tl::expected<Ran, Skip> run(const std::filesystem::path& exe, const std::vector<std::string>& args,
                                          const Environment& env, const std::filesystem::path& cwd,
                                          std::chrono::milliseconds limit, const std::atomic<bool>& cancel,
                                          const std::function<void(std::string_view)>& on_line = {});

/// What a page read gives of the page's video.
/// A video file of a page that can be fetched over https without the reader.
struct WebFormat {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> size;  ///< bytes, when the reader knew
    std::string url;             ///< public https
    /// The request headers the file needs (names are HTTP tokens, values one line of at most 4,096 UTF-16 units)
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string ext = "mp4";  ///< lower case
    std::optional<std::string> vcodec;
    bool operator==(const WebFormat&) const = default;
};

struct PageInfo {
    std::string page_url;  ///< normalised
    std::string title;
    std::optional<std::string> creator;
    std::optional<std::string> license;  ///< as the page states it, at most 200 UTF-16 units
    double duration = 0;
    std::optional<double> width;   ///< the direct file's, else the page's
    std::optional<double> height;  ///< the direct file's, else the page's
    /// The file cut straight from the web: at most 720 lines, the tallest, H.264 first, MP4 first.
    std::optional<WebFormat> direct;
    /// False when every format is over 512 MiB but a direct file can still be fetched.
    bool can_download = true;
    /// Up to three of the page's still pictures (public https addresses), spread over its list.
    std::vector<std::string> stills{};
};

/// The arguments of a page read through the guard at `proxy` ("http://127.0.0.1:{port}"); the sentence when the
/// proxy is not the guard.
[[nodiscard]] tl::expected<std::vector<std::string>, Error> reader_args(std::string_view page, std::string_view proxy);
/// The order a video codec is preferred in for direct cuts, lower first: H.264, VP9, AV1, HEVC, others; 4 for none.
[[nodiscard]] unsigned codec_rank(std::optional<std::string_view> codec);
/// Reads the reader's JSON description of a page. `longest`: the longest video taken, in seconds.
[[nodiscard]] tl::expected<PageInfo, Skip> parse_page_info(std::string_view json_text, double longest);
/// The reader's format choice for downloads: at most 720 pixels high, H.264 first, over https first.
[[nodiscard]] std::string web_format();
/// The arguments of a download to "{output}.%(ext)s" through the guard.
[[nodiscard]] tl::expected<std::vector<std::string>, Error> download_args(std::string_view page, std::string_view proxy,
                                                                          const std::filesystem::path& output,
                                                                          std::string_view ffmpeg);

/// Settings of the reader's runs; the defaults are what the program uses.
struct RunSettings {
    std::chrono::milliseconds read_limit{45'000};
    std::chrono::milliseconds download_limit{900'000};
    /// Arguments placed before the page's (a test's own certificate settings); empty for users.
    std::vector<std::string> extra_args{};
};

/// Reads a page through the guard: its video's facts, or why not.
[[nodiscard]] tl::expected<PageInfo, Skip> read_page(const std::filesystem::path& exe, std::string_view page,
                                                     std::string_view proxy, double longest,
                                                     const std::atomic<bool>& cancel, const RunSettings& settings = {});

/// Downloads a page's video through the guard into `folder` as "{stem}.{ext}" and gives the file. `progress` gets the
/// share done (0–1) as the reader reports it. On any failure nothing of the download is left in the folder.
[[nodiscard]] tl::expected<std::filesystem::path, Error> download(
    const std::filesystem::path& exe, std::string_view page, std::string_view proxy,
    const std::filesystem::path& folder, std::string_view stem, const std::atomic<bool>& cancel,
    const std::function<void(float)>& progress, const RunSettings& settings = {});

// ---- Web-video search and YouTube videos ---------------------------------------------------------------------------
// Searches and YouTube fetches by id go to YouTube's own addresses, built from a checked id or a search text; every
// other page goes through the guard.

/// One hit of a web-video search.
struct SearchHit {
    std::string id;       ///< exactly 11 characters of A–Z, a–z, 0–9, "-" and "_"
    std::string title;    ///< trimmed, never empty, at most 200 UTF-16 units
    std::string channel;  ///< may be empty, at most 120 UTF-16 units
    double duration = 0;  ///< seconds, 3 to 600
    bool operator==(const SearchHit&) const = default;
};

/// True for a video id: exactly 11 characters of A–Z, a–z, 0–9, "-" and "_".
[[nodiscard]] bool is_video_id(std::string_view id);

/// The arguments of a search for `text`; at least ten results are always asked for.
[[nodiscard]] std::vector<std::string> search_args(std::string_view text, std::size_t wanted);

/// The first `wanted` usable hits of the reader's search answer, in its order. Entries that are not objects, without
/// an id, a title or a duration of 3 to 600 s are skipped; an answer that cannot be read gives no hits.
[[nodiscard]] std::vector<SearchHit> parse_search(std::string_view text, std::size_t wanted);

/// Runs the reader's search in `folder` (made when missing) with at most `limit` (20 s for callers) and the cancel
/// flag. Fails only when the reader fails (`Unreadable`, also on cancel) or overruns (`Timeout`); an answer that
/// cannot be read is an empty list. Blocks the calling thread; several searches may run at once.
[[nodiscard]] tl::expected<std::vector<SearchHit>, Skip> search_youtube(
    const std::filesystem::path& exe, std::string_view text, std::size_t wanted, const std::filesystem::path& folder,
    const std::atomic<bool>& cancel, std::chrono::milliseconds limit = std::chrono::seconds(20));

/// The video id of a YouTube watch address ("https://www.youtube.com/watch?v=…", the mobile and bare hosts) or short
/// link; none for any other address, path or an id that is not one.
[[nodiscard]] std::optional<std::string> youtube_id(std::string_view url);

/// The arguments that fetch YouTube video `id` into "{output}.%(ext)s" with player client `client` ("default" adds
/// none); `runtime` lets the reader use node for the site's scripts.
[[nodiscard]] std::vector<std::string> youtube_args(std::string_view id, std::string_view client,
                                                    const std::filesystem::path& output, bool runtime);

}  // namespace kavro_net::ytdlp
