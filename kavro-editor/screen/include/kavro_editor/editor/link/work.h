#pragma once
// The link worker: one per application, shared by the "Clip from a link" card and the video run. It finds the web-video
// reader once and keeps YouTube videos it downloads under the data folder ("youtube/videos/{id}.{ext}"), so a later cut
// or a made project that needs the same video reads the kept file. May be used from several threads at once; every
// call blocks, so callers run it on workers.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_net/guard.h"
#include "kavro_net/link.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::editor::link::work {

/// What the worker says when every way of fetching a YouTube video failed.
inline constexpr std::string_view YOUTUBE_REFUSED = "YouTube did not let this video be downloaded.";
/// What it says when the video is over the reader's size limit.
inline constexpr std::string_view TOO_BIG = "too big";
/// What it says when another page's whole video could not be had.
inline constexpr std::string_view PAGE_REFUSED = "This web page did not let its video be downloaded.";
/// What it says for a page with no video file it may fetch.
inline constexpr std::string_view NO_FILE = "no file to download";

/// What kind of failure the worker met.
enum class LinkCode : std::uint8_t {
    Folder,   ///< a folder of the data folder could not be made (the system's sentence)
    Reader,   ///< no web-video reader could be had (the installer's sentence)
    Guard,    ///< the guard could not start
    Page,     ///< the page could not be read (a skip's code text)
    Cut,      ///< the stretch could not be cut (the cutter's code text)
    TooBig,   ///< `TOO_BIG`
    Refused,  ///< `YOUTUBE_REFUSED`, `PAGE_REFUSED`
    NoFile,   ///< `NO_FILE`
};

/// Why the worker could not do what it was asked: its kind and the text it says (a sentence or a code text).
struct LinkError {
    LinkCode code = LinkCode::Refused;
    std::string text;
    bool operator==(const LinkError&) const = default;
};

/// The largest still picture fetched, in bytes (15 MiB).
inline constexpr std::uint64_t STILL_LIMIT = 15'728'640;
/// The longest video a page read takes, in seconds.
inline constexpr double LONGEST_PAGE = 14'400;
/// How long a page read is reused by `make_clip`.
inline constexpr std::chrono::seconds PAGE_KEPT{3'000};

/// How the worker reaches the web. The defaults are the program's: the guard with the system's resolver and
/// connector, no extra reader arguments, the system's certificate store. A test (or a stand-in site) gives its own.
struct Reach {
    std::function<tl::expected<kavro_net::guard::GuardProxy, kavro_os::IoError>()> start_guard{};
    std::vector<std::string> reader_args{};
    std::filesystem::path ca_file{};
    /// Where the reader comes from when the worker is given none: the system's, else this program's own copy in
    /// the data folder's "bin", installed on first use.
    kavro_net::ytdlp::Source reader{};
};

/// The reach for this run: `KAVRO_LINK_STAND_IN` ("{name}.test={port}") sends that one reserved test name to a
/// server on this computer and trusts any certificate for the reader's runs; no other name is ever sent there.
[[nodiscard]] Reach reach_from_environment();

/// 16 lower-case hex digits: the first 8 bytes of the SHA-256 of `text`. Names the worker's downloads.
[[nodiscard]] std::string sha16(std::string_view text);

class LinkWork {
  public:
    /// `data` is the application's data folder. `program` names the reader to run (tests); none: the system's,
    /// else this program's own copy, found (and installed) on first use.
    explicit LinkWork(std::filesystem::path data, std::optional<std::filesystem::path> program = std::nullopt,
                      std::chrono::milliseconds limit = std::chrono::seconds(600), Reach reach = {})
        : folder_(std::move(data)), tool_(std::move(program)), limit_(limit), reach_(std::move(reach)) {}

    /// The reader's path, found once: the system's where present, else this program's own copy in "bin" of the
    /// data folder, downloaded and checked on first use (one install at a time). The sentence when there is none.
    [[nodiscard]] tl::expected<std::filesystem::path, LinkError> bin();
    /// The bytes of the reader's release received so far while it is being downloaded; none otherwise.
    [[nodiscard]] std::optional<std::uint64_t> installing() const;
    /// Stops a download of the reader under way (its caller then gets the stopped sentence).
    void stop_install();

    /// The folder YouTube downloads are kept in.
    [[nodiscard]] std::filesystem::path videos() const { return folder_ / "youtube" / "videos"; }

    /// The file of YouTube video `id` ("{id}.mp4", ".webm" or ".mkv" in `videos()`): the kept one when there is
    /// one, else downloaded by the reader, trying its player clients in turn. The reason text when it cannot be
    /// had: the folder's error, the reader's absence, `TOO_BIG` or `YOUTUBE_REFUSED`.
    [[nodiscard]] tl::expected<std::filesystem::path, LinkError> youtube_file(std::string_view id,
                                                                              const std::atomic<bool>& cancel);

    /// The guard's address ("http://127.0.0.1:{port}"), started on first use and kept while the worker lives; the
    /// sentence when it cannot start.
    [[nodiscard]] tl::expected<std::string, LinkError> guard_url();

    /// The bytes of the still picture at `url`, fetched through the guard: only a JPEG, PNG or WebP of at most
    /// `STILL_LIMIT` bytes; none for anything else or any failure.
    [[nodiscard]] std::optional<std::string> still(std::string_view url);

    /// Reads the page a pasted link names (an "http://" link is read as https) through the guard: its canonical
    /// address, title, creator and length, and the stills it may show. The page is kept for `make_clip`.
    [[nodiscard]] tl::expected<kavro_net::link::LinkInfo, kavro_net::ytdlp::Skip> read(std::string_view text,
                                                                                       const std::atomic<bool>& cancel);

    /// Writes `output` (MP4) with the window `from`–`to` (seconds) of the video of `page` (a canonical address): a
    /// YouTube video from its kept file; any other page's straight from its direct file on the web through the
    /// guard (only the window's part is read), else (or when that file cannot be cut and the page may be
    /// downloaded) from its whole file fetched through the guard into "cache/link/whole" and removed after the cut.
    /// `progress` sees the download's share (0–1). The reason text when it cannot: a folder's error, the reader's or
    /// guard's sentence, a skip or cut code, `TOO_BIG`, `YOUTUBE_REFUSED`, `PAGE_REFUSED` or `NO_FILE`. Nothing is left
    /// at `output` on failure. Page reads and cuts log their start, their end with size and time, or the reason
    /// they failed ("link" records at info; the way taken at debug; never a whole address, which may carry a token).
    [[nodiscard]] tl::expected<void, LinkError> make_clip(std::string_view page, const std::filesystem::path& output,
                                                          const std::atomic<bool>& cancel, double from, double to,
                                                          const std::function<void(float)>& progress = {});

    /// The folder of page reads and minute previews.
    [[nodiscard]] std::filesystem::path cache() const { return folder_ / "cache" / "link"; }

  private:
    [[nodiscard]] tl::expected<kavro_net::link::LinkInfo, kavro_net::ytdlp::Skip> read_now(
        std::string_view text, const std::atomic<bool>& cancel);
    [[nodiscard]] tl::expected<void, LinkError> clip_now(std::string_view page, const std::filesystem::path& output,
                                                         const std::atomic<bool>& cancel, double from, double to,
                                                         const std::function<void(float)>& progress);
    [[nodiscard]] tl::expected<kavro_net::ytdlp::PageInfo, LinkError> page_info(std::string_view page,
                                                                                const std::atomic<bool>& cancel);
    [[nodiscard]] kavro_net::ytdlp::RunSettings settings() const;

    std::filesystem::path folder_;
    std::mutex tool_mutex_;
    std::optional<std::filesystem::path> tool_;
    std::mutex install_mutex_;
    std::atomic<bool> install_running_{false};
    std::atomic<std::uint64_t> install_got_{0};
    std::mutex install_stop_mutex_;
    std::stop_source install_stop_;
    std::chrono::milliseconds limit_;
    Reach reach_;
    std::mutex guard_mutex_;
    std::shared_ptr<kavro_net::guard::GuardProxy> guard_;
    std::mutex pages_mutex_;
    std::map<std::string, std::pair<kavro_net::ytdlp::PageInfo, std::chrono::steady_clock::time_point>> pages_;
};

}  // namespace kavro_editor::editor::link::work
