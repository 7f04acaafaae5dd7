/*
 * Downloads the web media a timeline's cuts use into the project's media/stock folder, and tells
 * which of it is there. keep_media turns the cuts into distinct addresses with wanted, then shares
 * them among threads that call keep_one. A YouTube address goes to the link worker; the others go
 * through the transport, with each redirect checked by follow. unkept_cuts and bin_entries look at
 * the project's files rather than at download results, so they belong after keep_media.
 */
#include "kavro_editor/chat/run_keep.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "kavro_core/json.h"
#include "kavro_core/media_files.h"
#include "kavro_core/weburl.h"
#include "kavro_net/stock.h"
#include "kavro_net/update.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::chat::run_keep {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t FILE_LIMIT = 536'870'912;  // 512 MiB a file
constexpr int MOST_REQUESTS = 4;                   // the first and up to three redirects
constexpr std::size_t MOST_KEEPERS = 6;
constexpr std::string_view THUMBNAIL_HOST = "i.ytimg.com";

bool redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

kavro_net::http::HttpRequest request_for(const std::string& url) {
    kavro_net::http::HttpRequest r;
    r.url = url;
    r.headers.emplace_back("user-agent", "Kavro");
    return r;
}

/// The next address of a redirect, when it may be followed.
std::optional<std::string> follow(const kavro_net::http::HttpReply& reply, const std::string& from,
                                  const KeepDeps& deps) {
    // A Location can be relative, so it is resolved against the address that sent it: callers pass
    // the current hop, not the first address. The result must pass the same host rule as a first
    // download, or a redirect could lead the fetch to any host.
    if (!reply.location) return std::nullopt;
    auto next = kavro_net::update::resolve(*reply.location, from);
    if (!next || !kavro_core::weburl::WebUrl::parse(*next) || !allowed(*next, deps.stand_in_hosts)) return std::nullopt;
    return next;
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// A YouTube video: the link worker's kept file, linked into place (copied across volumes).
std::optional<std::string> keep_video(const std::string& id, const fs::path& target, const KeepDeps& deps,
                                      const std::atomic<bool>& stop) {
    if (!deps.link) return "no-file";
    const auto file = deps.link->youtube_file(id, stop);
    if (!file) return file.error().text;
    std::error_code ec;
    fs::create_hard_link(*file, target, ec);
    if (!ec) return std::nullopt;
    ec.clear();
    fs::copy_file(*file, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // A partial copy must go, because keep_one takes a regular file at the target for a
        // finished one and would not fetch it again.
        remove_quietly(target);
        return ec.message();
    }
    return std::nullopt;
}

}  // namespace

// Lists each address once, with the first cut that uses it. If cuts 0 and 2 show the same clip,
// there is one entry with cut 0, and a failed fetch names cut 0 alone. One cut can add two
// entries, its render file and its thumbnail.
std::vector<Wanted> wanted(std::span<const kavro_run::timeline::Cut> cuts, std::string_view orientation,
                           std::string_view quality) {
    std::vector<Wanted> out;
    const auto add = [&](const std::string& url, std::size_t cut) {
        if (!kavro_core::media_files::media_key(url)) return;
        if (std::ranges::any_of(out, [&](const Wanted& w) { return w.url == url; })) return;
        out.push_back({url, cut});
    };
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (!cuts[i].visual) continue;
        const auto& visual = *cuts[i].visual;
        if (auto url = kavro_core::media_files::render_file_url(visual, orientation, quality)) add(*url, i);
        const auto thumb = kavro_core::json::str_of(visual.extra, "thumbnailUrl");
        if (thumb && thumb->size() >= 8 && thumb->starts_with("https://")) add(std::string(*thumb), i);
    }
    return out;
}

bool allowed(std::string_view url, const std::vector<std::string>& stand_in_hosts) {
    if (kavro_net::stock::picture_url_ok(url, stand_in_hosts)) return true;
    const auto parsed = kavro_core::weburl::WebUrl::parse(url);
    return parsed && parsed->scheme == "https" && parsed->host == THUMBNAIL_HOST && parsed->path.starts_with("/vi/");
}

// Returns nothing when the file is in place, otherwise a code such as offline or gone, or the
// system's message when a rename or copy fails. An existing target ends the call at once, so a
// second keep_media over the same project fetches just the missing files.
std::optional<std::string> keep_one(const std::string& url, const fs::path& target, const KeepDeps& deps,
                                    const std::atomic<bool>& stop) {
    std::error_code ec;
    if (fs::is_regular_file(target, ec)) return std::nullopt;
    if (const auto id = kavro_net::ytdlp::youtube_id(url)) return keep_video(*id, target, deps, stop);
    if (!allowed(url, deps.stand_in_hosts) || !deps.transport) return "no-file";
    // The download goes to a sibling file, abc.mp4 to abc.part, and takes its final name once
    // complete, so a half-written file is not mistaken for a kept one.
    fs::path part = target;
    part.replace_extension("part");
    std::string current = url;
    for (int asked = 1; asked <= MOST_REQUESTS; ++asked) {
        if (stop.load()) {
            remove_quietly(part);
            return "offline";
        }
        auto reply = deps.transport->download(request_for(current), part, FILE_LIMIT);
        if (!reply) {
            remove_quietly(part);
            return "offline";
        }
        const std::uint16_t status = reply->status;
        if (redirect(status) && reply->location) {
            auto next = follow(*reply, current, deps);
            // Requests are numbered 1 to 4, so three redirects can be followed and a redirect in
            // the fourth reply ends in failed.
            if (!next || asked == MOST_REQUESTS) return "failed";
            current = std::move(*next);
            continue;
        }
        if (status >= 200 && status <= 299) {
            // An empty file counts as a failure. On error file_size returns the largest value of
            // its type, which passes the test for more than zero, so ec has to be read after it.
            if (fs::is_regular_file(part, ec) && fs::file_size(part, ec) > 0 && !ec) {
                fs::rename(part, target, ec);
                if (ec) return ec.message();
                return std::nullopt;
            }
            remove_quietly(part);
            return "failed";
        }
        if (status == 404 || status == 410) return "gone";
        remove_quietly(part);
        return "failed";
    }
    return "failed";
}

namespace {

// Why a file could not be had: its code and the sentence for it.
ChatError fetch_error(std::string_view code) {
    if (code == "offline") return chat_error("offline", "The site could not be reached.");
    if (code == "gone") return chat_error("gone", "The site no longer has it.");
    return chat_error("failed", "The site did not send it.");
}

}  // namespace

// Fetches into memory with keep_one's redirect limit, but accepts less: a 200 with a body is the
// one success, so a 204 or an empty 200 comes back as failed.
tl::expected<std::string, ChatError> get(const KeepDeps& deps, const std::string& url) {
    if (!deps.transport) return tl::unexpected(fetch_error("offline"));
    std::string current = url;
    for (int asked = 1; asked <= MOST_REQUESTS; ++asked) {
        auto reply = deps.transport->send(request_for(current));
        if (!reply) return tl::unexpected(fetch_error("offline"));
        const std::uint16_t status = reply->status;
        if (redirect(status)) {
            auto next = follow(*reply, current, deps);
            if (!next || asked == MOST_REQUESTS) return tl::unexpected(fetch_error("failed"));
            current = std::move(*next);
            continue;
        }
        if (status == 200 && !reply->body.empty()) return std::move(reply->body);
        if (status == 404 || status == 410) return tl::unexpected(fetch_error("gone"));
        return tl::unexpected(fetch_error("failed"));
    }
    return tl::unexpected(fetch_error("failed"));
}

// Blocks until the workers have ended. progress is called on the worker threads, possibly several
// at once and outside the lock, so it must do its own locking. Counts can arrive out of order, for
// example 3 before 2.
Kept keep_media(const fs::path& project, std::span<const kavro_run::timeline::Cut> cuts, std::string_view orientation,
                std::string_view quality, const KeepDeps& deps, const std::atomic<bool>& stop,
                const std::function<void(std::size_t, std::size_t)>& progress) {
    const std::vector<Wanted> files = wanted(cuts, orientation, quality);
    const fs::path folder = project / "media" / "stock";
    std::error_code ec;
    fs::create_directories(folder, ec);  // a folder that cannot be made fails each file on its own

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex failed_mutex;
    std::vector<Failure> failures;
    // 3 files get 3 workers, 20 files get 6, and an empty list gets 1, which finds no index to
    // take and returns.
    const std::size_t workers = std::clamp<std::size_t>(files.size(), 1, MOST_KEEPERS);
    {
        // jthread joins in its destructor, so this inner block ends only after its workers have.
        // That is why failures can be read below without the mutex, and why the workers can hold
        // references to the locals above.
        std::vector<std::jthread> threads;
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                while (!stop.load()) {
                    const std::size_t i = next.fetch_add(1);
                    if (i >= files.size()) return;
                    const auto key = kavro_core::media_files::media_key(files[i].url);
                    std::optional<std::string> failed = "no-file";
                    if (key) failed = keep_one(files[i].url, folder / *key, deps, stop);
                    if (failed) {
                        std::lock_guard lock(failed_mutex);
                        failures.push_back({files[i].cut, std::move(*failed)});
                    }
                    const std::size_t now = done.fetch_add(1) + 1;
                    if (progress) progress(now, files.size());
                }
            });
        }
    }
    std::ranges::sort(failures, [](const Failure& a, const Failure& b) {
        return std::tie(a.cut, a.reason) < std::tie(b.cut, b.reason);
    });
    Kept out;
    out.wanted = files.size();
    out.kept = files.size() - failures.size();
    out.failures = std::move(failures);
    return out;
}

// Goes by the files on disk, so a cut that shares a missing file with an earlier cut is listed
// too, though the recorded failure names just the earlier one. Cuts without a web render file have
// nothing to keep and are skipped.
std::vector<std::size_t> unkept_cuts(const fs::path& project, std::span<const kavro_run::timeline::Cut> cuts,
                                     std::string_view orientation, std::string_view quality) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (!cuts[i].visual) continue;
        // A cut drawn from the web shows what the project keeps of it, as the player and the export find it.
        if (!kavro_core::media_files::render_file_url(*cuts[i].visual, orientation, quality)) continue;
        if (!kavro_core::media_files::local_file(project, *cuts[i].visual)) out.push_back(i);
    }
    return out;
}

// Gives one entry for each visual id, in cut order. An id counts as listed only once a file was
// found for it. A size that can't be read is written as 0 rather than dropping the entry.
std::vector<kavro_core::json::Value> bin_entries(const fs::path& project,
                                                 std::span<const kavro_run::timeline::Cut> cuts,
                                                 std::int64_t added_ms) {
    std::vector<kavro_core::json::Value> out;
    std::set<std::string, std::less<>> listed;
    for (const auto& cut : cuts) {
        if (!cut.visual || cut.visual->id.empty() || listed.contains(cut.visual->id)) continue;
        // A file that could not be kept shows black on the timeline; the bin lists only what the project holds.
        const auto file = kavro_core::media_files::local_file(project, *cut.visual);
        if (!file) continue;
        std::error_code ec;
        const std::uintmax_t bytes = fs::file_size(*file, ec);
        kavro_core::json::Object entry = kavro_core::model::write_visual(*cut.visual);
        entry.erase("chosen");  // the cut's own mark, not the file's
        entry["bin"] = kavro_core::json::Object{{"addedAt", added_ms},
                                                {"bytes", ec ? std::uint64_t{0} : static_cast<std::uint64_t>(bytes)}};
        out.emplace_back(std::move(entry));
        listed.emplace(cut.visual->id);
    }
    return out;
}

}  // namespace kavro_editor::chat::run_keep
