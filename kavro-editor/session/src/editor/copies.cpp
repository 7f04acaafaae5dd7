/*
 * Makes lighter playback copies of a project's own clips in the background and tells readers which
 * file to open. read_path() passes each clip to consider(), which queues it once per project for a
 * single worker thread, and returns the source until a finished copy is on disk. The worker runs
 * make_one() per job, records the state for state_of(), calls wake, and raises the generation when
 * a copy is ready. set_project() retires the running worker rather than waiting for it; the
 * destructor joins whatever is left.
 */
#include "kavro_editor/editor/copies.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "kavro_core/work/channel.h"
#include "kavro_media/proxy.h"
#include "kavro_os/fnv.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::copies {
namespace {

using kavro_core::preferences::EditSettings;

// Whether `path` lies inside `folder`, compared component by component.
bool inside(const fs::path& folder, const fs::path& path) {
    const fs::path f = folder.lexically_normal();
    const fs::path p = path.lexically_normal();
    auto fi = f.begin();
    auto pi = p.begin();
    for (; fi != f.end(); ++fi, ++pi) {
        if (fi->empty() && std::next(fi) == f.end()) break;  // a folder given with a trailing separator
        if (pi == p.end() || *fi != *pi) return false;
    }
    // At least one component must remain after the folder's: a/b holds a/b/c, but neither a/b
    // itself nor a/bc.
    return pi != p.end();
}

std::string safe_name(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_';
        out += plain ? c : '_';
    }
    return out;
}

bool regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

EditSettings current_settings() { return kavro_core::preferences::edit_settings_in_force().first; }

}  // namespace

struct Copies::Run {
    kavro_core::work::Channel<std::pair<fs::path, fs::path>> jobs;
    std::mutex states_mutex;
    std::map<fs::path, CopyState> states;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};  // the worker has returned
    // Declared last so that it is destroyed, and thereby joined, first: the thread uses the other
    // members through a raw pointer.
    std::jthread worker;

    void record(const fs::path& source, CopyState state) {
        const std::lock_guard lock(states_mutex);
        states[source] = state;
    }
};

bool is_own_clip(const fs::path& project, const fs::path& path) {
    return inside(project / "media", path) && !inside(project / "media" / "stock", path);
}

fs::path copy_path(const fs::path& project, const fs::path& source) {
    // The file name's characters as text, anything that is not valid UTF-8 being made "_" by the rule below.
    std::string name = safe_name(source.filename().string());
    // Only ASCII is left here, so the cut cannot split a character. The folder mark is added
    // afterwards and is never cut off.
    if (name.size() > 120) name.resize(120);
    const fs::path folder = source.parent_path().lexically_normal();
    if (folder != (project / "media").lexically_normal() && folder != (project / "media" / "").lexically_normal()) {
        // A clip in a sub-folder: a mark of its folder, so that clips of one name in two folders differ.
        name += fmt::format("-{:08x}", kavro_os::fnv::fnv1a_32(folder.lexically_relative(project).generic_string()));
    }
    return project / "cache" / fmt::format("proxy-{}.mp4", name);
}

fs::path partial_path(const fs::path& copy) {
    fs::path p = copy;
    // proxy-a.mov.mp4 becomes proxy-a.mov.part.mp4: only the last extension is replaced, and the
    // folder stays the same, so the later rename moves nothing across folders.
    p.replace_extension("part.mp4");
    return p;
}

// An empty result means there is no state to record: the clip could not be read, the copy has no
// folder, or the work was stopped.
std::optional<CopyState> make_one(const fs::path& source, const fs::path& copy, const EditSettings& settings,
                                  const std::atomic<bool>& stop, const std::function<void(double)>& report) {
    const auto facts = kavro_media::proxy::play_facts(source);
    if (!facts) return std::nullopt;
    // The shorter side decides, so 1920x1080 and 1080x1920 are not big, while 3840x2160 is.
    const bool big = facts->width != 0 && std::min(facts->width, facts->height) > 1080;
    bool small = false;
    double key_seconds = 0.5;
    if (big) {
        if (!settings.proxies) return NotNeeded{};
        small = true;
        key_seconds = 1.0;
    } else if (!settings.smooth_copies || (facts->codec == "h264" && facts->key_gap <= 2.0)) {
        return NotNeeded{};
    }
    if (!copy.has_parent_path()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(copy.parent_path(), ec);
    if (report) report(0);
    const fs::path part = partial_path(copy);
    // Written under the partial name and renamed when complete, because consider() and read_path()
    // take any regular file at the copy's path as finished.
    auto made = kavro_media::proxy::make_copy(source, part, small, settings.proxy_size, report, key_seconds, stop);
    if (made) {
        fs::rename(part, copy, ec);
        if (ec) {
            kavro_os::remove_quietly(part);
            return Failed{};
        }
        return Ready{};
    }
    kavro_os::remove_quietly(part);
    if (made.error().text == kavro_media::proxy::STOPPED) return std::nullopt;
    return Failed{};
}

Copies::Copies(std::function<void()> wake) : wake_(std::move(wake)) {}

Copies::~Copies() {
    std::vector<std::shared_ptr<Run>> runs;
    {
        const std::lock_guard lock(mutex_);
        runs = std::move(retired_);
        if (run_) runs.push_back(std::move(run_));
    }
    // Every worker is told to stop before the first join, so they wind down together. The joins
    // run without mutex_, which a wake callback may need.
    for (auto& r : runs) {
        r->stop = true;
        r->jobs.close();
    }
    for (auto& r : runs) {
        if (r->worker.joinable()) r->worker.join();
    }
}

void Copies::set_project(const fs::path& folder) {
    const std::lock_guard lock(mutex_);
    if (project_ && project_->lexically_normal() == folder.lexically_normal()) return;
    if (run_) {
        run_->stop = true;
        run_->jobs.close();
        // The old worker may be in the middle of a copy; joining it here would hold up the caller.
        retired_.push_back(std::move(run_));
    }
    // Workers of earlier projects that have returned are joined at once (without waiting) and let go.
    std::erase_if(retired_, [](const std::shared_ptr<Run>& r) { return !r->worker.joinable() || r->ended.load(); });
    project_ = folder;
    seen_.clear();
    generation_->fetch_add(1);
}

void Copies::consider(const fs::path& source) {
    const EditSettings settings = current_settings();
    const std::lock_guard lock(mutex_);
    if (!project_ || (!settings.proxies && !settings.smooth_copies)) return;
    if (!is_own_clip(*project_, source)) return;
    // Comes after the settings check, so a clip met while both kinds of copy are off is not marked
    // and can still be queued later.
    if (!seen_.insert(source).second) return;
    const fs::path copy = copy_path(*project_, source);
    if (!run_) run_ = std::make_shared<Run>();
    if (regular(copy)) {
        run_->record(source, Ready{});
        return;
    }
    if (!run_->worker.joinable()) {
        // Captures no `this`: the worker never takes mutex_, and a retired one records into its
        // own run, not the new project's.
        run_->worker = std::jthread([run = run_.get(), wake = wake_, generation = generation_] {
            struct Ended {
                Run* run;
                ~Ended() { run->ended = true; }
            } ended{run};
            while (auto job = run->jobs.receive()) {
                if (run->stop) return;
                // Read anew for each job, so a changed setting applies to clips still waiting in
                // the queue.
                const EditSettings now = current_settings();
                const auto& [from, to] = *job;
                const auto report = [&](double done) {
                    run->record(from, Making{done});
                    if (wake) wake();
                };
                const auto state = make_one(from, to, now, run->stop, report);
                if (!state) continue;
                run->record(from, *state);
                // Raised only after the rename and the record, so a reader that sees the new
                // number finds the copy in place.
                if (std::holds_alternative<Ready>(*state)) generation->fetch_add(1);
                if (wake) wake();
            }
        });
    }
    (void)run_->jobs.send({source, copy});
}

fs::path Copies::read_path(const fs::path& source) {
    consider(source);
    const EditSettings settings = current_settings();
    if (!settings.proxies && !settings.smooth_copies) return source;
    std::optional<fs::path> project;
    {
        const std::lock_guard lock(mutex_);
        project = project_;
    }
    if (!project || !is_own_clip(*project, source)) return source;
    fs::path copy = copy_path(*project, source);
    return regular(copy) ? copy : source;
}

std::uint64_t Copies::generation() const {
    // A change of the settings may turn the copies on or off: the readers check their files again.
    return generation_->load() + kavro_core::preferences::edit_settings_in_force().second;
}

std::optional<CopyState> Copies::state_of(const fs::path& source) const {
    const std::lock_guard lock(mutex_);
    if (!run_) return std::nullopt;
    // Locked after mutex_, the same order as in consider(); the worker takes only this one.
    const std::lock_guard states(run_->states_mutex);
    const auto it = run_->states.find(source);
    return it == run_->states.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace kavro_editor::editor::copies
