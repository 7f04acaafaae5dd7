#pragma once
// The link worker: one per application, shared by the Link view and the video run. It finds the web-video reader
// once and keeps YouTube videos it downloads under the data folder ("youtube/videos/{id}.{ext}"), so a later cut
// or a made project that needs the same video reads the kept file. May be used from several threads at once; every
// call blocks, so callers run it on workers.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace kavro_editor::editor::link::work {

/// What the worker says when every way of fetching a YouTube video failed.
inline constexpr std::string_view YOUTUBE_REFUSED = "YouTube did not let this video be downloaded.";
/// What it says when the video is over the reader's size limit.
inline constexpr std::string_view TOO_BIG = "too big";

class LinkWork {
  public:
    /// `data` is the application's data folder. `program` names the reader to run (tests); none: the system's
    /// (`kavro_net::ytdlp::reader`), found on first use.
    explicit LinkWork(std::filesystem::path data, std::optional<std::filesystem::path> program = std::nullopt,
                      std::chrono::milliseconds limit = std::chrono::seconds(600))
        : folder_(std::move(data)), tool_(std::move(program)), limit_(limit) {}

    /// The reader's path, found once; the sentence when there is none.
    [[nodiscard]] tl::expected<std::filesystem::path, std::string> bin();

    /// The folder YouTube downloads are kept in.
    [[nodiscard]] std::filesystem::path videos() const { return folder_ / "youtube" / "videos"; }

    /// The file of YouTube video `id` ("{id}.mp4", ".webm" or ".mkv" in `videos()`): the kept one when there is
    /// one, else downloaded by the reader, trying its player clients in turn. The reason text when it cannot be
    /// had: the folder's error, the reader's absence, `TOO_BIG` or `YOUTUBE_REFUSED`.
    [[nodiscard]] tl::expected<std::filesystem::path, std::string> youtube_file(std::string_view id,
                                                                                const std::atomic<bool>& cancel);

  private:
    std::filesystem::path folder_;
    std::mutex tool_mutex_;
    std::optional<std::filesystem::path> tool_;
    std::chrono::milliseconds limit_;
};

}  // namespace kavro_editor::editor::link::work
