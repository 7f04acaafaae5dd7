// A loopback HTTPS server standing in for the stock and sound services: it answers searches with JSON of the
// services' answer shapes (made here from their field lists, one hit per number) and serves the media files the
// hits point at. For the tests and benchmarks of the stock client, and for trying the editor without the internet.
#pragma once

#include "kavro_net_testing/test_server.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace kavro_net::testing {

/// One Pexels video hit numbered `n` whose files are `{media}/clip-{n}.mp4` (1280×720 and 640×360).
[[nodiscard]] std::string pexels_video_hit(int n, const std::string& media);
/// One Pexels photo hit whose original is `{media}/photo-{n}.jpg`.
[[nodiscard]] std::string pexels_photo_hit(int n, const std::string& media);
/// One Pixabay video hit with medium and tiny renditions at `{media}/pixabay-{n}.mp4`.
[[nodiscard]] std::string pixabay_video_hit(int n, const std::string& media);
/// One Freesound hit with its preview at `{media}/sound-{n}.mp3`.
[[nodiscard]] std::string freesound_hit(int n, const std::string& media);
/// `{"key":[hit(1), …, hit(count)]}`, the common shape of the answers.
[[nodiscard]] std::string answer_of(const std::string& key, std::size_t count,
                                    std::string (*hit)(int, const std::string&), const std::string& media);

/// Whether answers are sent as JSON (which the server library compresses for clients that accept gzip, slowly:
/// some 20 ms for 60 KB) or as plain bytes (for benchmarks of the client).
enum class AnswerType { Json, Bytes };

class StockSites {
  public:
    /// Starts the server; `hits` hits per search. Media files are served from `media_folder` (the file names of the
    /// hits, and "music-{n}.mp3" for the maker's server's music hits), or as small pattern bytes when it is empty.
    explicit StockSites(std::size_t hits = 5, std::filesystem::path media_folder = {},
                        AnswerType type = AnswerType::Json);

    /// "https://127.0.0.1:{port}".
    [[nodiscard]] std::string base() const;
    [[nodiscard]] const std::filesystem::path& ca_file() const { return server_.ca_file(); }
    [[nodiscard]] TestServer& server() { return server_; }

  private:
    TestServer server_;
    std::size_t hits_;
    std::filesystem::path media_;
};

}  // namespace kavro_net::testing
