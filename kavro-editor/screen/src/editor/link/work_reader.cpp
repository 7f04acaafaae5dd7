// The web-video reader of the link work: found or fetched once (one install at a time, which the card can stop),
// and run for a YouTube video's file, kept in the videos folder and tried with each player client in turn.
#include "kavro_editor/editor/link/work.h"

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "editor/link/work_log.h"
#include "kavro_core/text.h"
#include "kavro_editor/applog.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::editor::link::work {

namespace fs = std::filesystem;
namespace ytdlp = kavro_net::ytdlp;

namespace {

constexpr std::string_view LINK_KEPT_EXTENSIONS[] = {"mp4", "webm", "mkv"};
// The reader's player clients, tried in this order: some videos refuse one and play for another.
constexpr std::string_view LINK_PLAYER_CLIENTS[] = {"default", "mediaconnect", "tv_embedded", "tv_simply"};

// Whether a folder of the run's PATH holds a program named "node" the reader may use for the site's scripts.
bool link_has_node(const ytdlp::Environment& env) {
    for (const auto& [name, value] : env) {
        if (name != "PATH") continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            std::error_code ec;
            if (!dir.empty() && fs::is_regular_file(fs::path(dir) / "node", ec)) return true;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return false;
}

// The file the reader printed last, trimmed of its line end.
fs::path link_printed_file(std::string_view out) {
    std::string_view text = kavro_core::text::trim(out);
    const std::size_t nl = text.rfind('\n');
    if (nl != std::string_view::npos) text.remove_prefix(nl + 1);
    return fs::path(std::string(kavro_core::text::trim(text)));
}

// Whether `file` is a regular file right inside `folder`, compared by their resolved paths.
bool link_inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return false;
    const fs::path parent = fs::weakly_canonical(file, ec).parent_path();
    if (ec) return false;
    const fs::path home = fs::weakly_canonical(folder, ec);
    return !ec && parent == home;
}

// Removes what failed runs of the reader left of video `id`: its partial and bookkeeping files. Kept videos stay.
void link_drop_leftovers(const fs::path& folder, std::string_view id) {
    std::error_code ec;
    std::vector<fs::path> left;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(std::string(id) + ".")) continue;
        if (name.ends_with(".part") || name.ends_with(".ytdl") || name.find(".part-Frag") != std::string::npos) {
            left.push_back(it->path());
        }
    }
    for (const auto& p : left) fs::remove(p, ec);
}

}  // namespace

tl::expected<fs::path, LinkError> LinkWork::bin() {
    {
        const std::lock_guard lock(tool_mutex_);
        if (tool_) return *tool_;
    }
    // One install at a time; a caller that waited finds the path the first one kept.
    const std::lock_guard install(install_mutex_);
    {
        const std::lock_guard lock(tool_mutex_);
        if (tool_) return *tool_;
    }
    ytdlp::InstallOptions options;
    {
        const std::lock_guard lock(install_stop_mutex_);
        install_stop_ = std::stop_source();
        options.stop = install_stop_.get_token();
    }
    install_got_ = 0;
    install_running_ = true;
    options.progress = [this](std::uint64_t got) { install_got_ = got; };
    auto found = ytdlp::find_reader(folder_ / "bin", reach_.reader, options);
    install_running_ = false;
    if (!found) {
        link_log(applog::Level::Info, fmt::format("web-video reader: {}", found.error().sentence));
        if (found.error().code == kavro_net::ErrorCode::Unchecked) {
            return tl::make_unexpected(LinkError{
                LinkCode::Reader, found.error().sentence + " Install the system's yt-dlp package to read web video."});
        }
        return tl::make_unexpected(LinkError{LinkCode::Reader, std::move(found.error().sentence)});
    }
    const std::lock_guard lock(tool_mutex_);
    tool_ = *found;
    return *tool_;
}

void LinkWork::stop_install() {
    const std::lock_guard lock(install_stop_mutex_);
    install_stop_.request_stop();
}

std::optional<std::uint64_t> LinkWork::installing() const {
    if (!install_running_) return std::nullopt;
    return install_got_.load();
}

tl::expected<fs::path, LinkError> LinkWork::youtube_file(std::string_view id, const std::atomic<bool>& cancel) {
    // The id names the file and goes into the reader's arguments: only a real video id does.
    if (!ytdlp::is_video_id(id)) return tl::make_unexpected(LinkError{LinkCode::Refused, std::string(YOUTUBE_REFUSED)});
    const fs::path folder = videos();
    std::error_code ec;
    for (const std::string_view ext : LINK_KEPT_EXTENSIONS) {
        const fs::path kept = folder / (std::string(id) + "." + std::string(ext));
        if (fs::is_regular_file(kept, ec)) {
            link_log(applog::Level::Debug, fmt::format("YouTube video {}: the kept file is used", id));
            return kept;
        }
    }
    fs::create_directories(folder, ec);
    if (ec) return tl::make_unexpected(LinkError{LinkCode::Folder, ec.message()});
    auto exe = bin();
    if (!exe) return tl::make_unexpected(std::move(exe.error()));
    const fs::path home = exe->has_parent_path() ? exe->parent_path() : fs::path("/");
    const ytdlp::Environment env = ytdlp::reader_env(home);
    const bool runtime = link_has_node(env);
    const auto start = std::chrono::steady_clock::now();
    link_log(applog::Level::Info, fmt::format("YouTube download: start (video {})", id));
    for (const std::string_view client : LINK_PLAYER_CLIENTS) {
        if (cancel.load()) break;
        link_log(applog::Level::Debug, fmt::format("YouTube download: player client {}", client));
        const auto args = ytdlp::youtube_args(id, client, folder / std::string(id), runtime);
        const auto ran = ytdlp::run(*exe, args, env, folder, limit_, cancel);
        if (!ran) continue;
        if (ran->out.find("larger than max-filesize") != std::string::npos ||
            ran->err.find("larger than max-filesize") != std::string::npos) {
            link_drop_leftovers(folder, id);
            link_log(applog::Level::Info, fmt::format("YouTube download failed after {} ms: the video is {}",
                                                      link_ms_since(start), TOO_BIG));
            return tl::make_unexpected(LinkError{LinkCode::TooBig, std::string(TOO_BIG)});
        }
        const fs::path file = link_printed_file(ran->out);
        if (ran->ok() && link_inside(file, folder)) {
            std::error_code size_ec;
            const auto bytes = fs::file_size(file, size_ec);
            link_log(applog::Level::Info,
                     fmt::format("YouTube download: {} bytes in {} ms", size_ec ? 0 : bytes, link_ms_since(start)));
            return file;
        }
    }
    link_drop_leftovers(folder, id);
    link_log(applog::Level::Info, fmt::format("YouTube download failed after {} ms: {}", link_ms_since(start),
                                              cancel.load() ? std::string_view("stopped") : YOUTUBE_REFUSED));
    return tl::make_unexpected(LinkError{LinkCode::Refused, std::string(YOUTUBE_REFUSED)});
}

}  // namespace kavro_editor::editor::link::work
