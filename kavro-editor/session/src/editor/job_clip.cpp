// Finding again the clip a job started from: a layer by its id, a cut by the file and stretch it shows.
#include "kavro_editor/editor/job_clip.h"

#include <fmt/format.h>

#include <cmath>

#include "kavro_core/frame_grid.h"
#include "kavro_core/media_files.h"
#include "kavro_core/model.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/session_clips.h"

namespace kavro_editor::editor {
namespace {

namespace model = kavro_core::model;
using details::Cut;
using details::Layer;

// How many ended jobs are kept for the callers that wait for them.
constexpr std::size_t KEPT_JOBS = 64;

bool same_time(double a, double b) { return std::abs(a - b) <= kavro_core::frame_grid::TIME_TOLERANCE; }

// What a clip shows, as a job compares it: media, where in it and how much of it.
struct Shows {
    std::string visual_id;
    double start = 0, end = 0, offset = 0, rate = 1;
};

template <class Clip>
std::optional<Shows> shows_of(const Clip& clip) {
    const auto shown = model::shown(clip);
    const model::Visual* visual = shown.visual();
    return Shows{visual != nullptr ? visual->id : std::string(), shown.start(), shown.end(), shown.video_offset(),
                 kavro_core::speed::rate_of(shown)};
}

// Whether `now` shows the same stretch of the same media as `then` did, wherever it lies on the timeline.
bool same_stretch(const Shows& now, const JobClip& then) {
    return now.visual_id == then.visual_id && same_time(now.offset, then.offset) &&
           same_time(now.end - now.start, then.length()) && std::abs(now.rate - then.rate) <= 1e-9;
}

std::optional<std::filesystem::path> file_of(const SessionClips& s, const details::Target& target) {
    const model::Visual* visual = s.visual_of(target);
    if (visual == nullptr) return std::nullopt;
    return kavro_core::media_files::local_file(s.doc.folder, *visual);
}

// The cuts that show just what `clip` showed, in track order.
std::vector<std::size_t> twins_of(const SessionClips& s, const JobClip& clip) {
    std::vector<std::size_t> out;
    const auto& items = s.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (model::is_gap(items[i]) || !items[i].shot().visual) continue;
        if (const auto shows = shows_of(items[i]); shows && same_stretch(*shows, clip)) out.push_back(i);
    }
    return out;
}

}  // namespace

std::optional<JobClip> JobClip::of(const SessionClips& s, const details::Target& target) {
    std::optional<Shows> shows;
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto& items = s.doc.project.items;
        if (cut->index >= items.size() || model::is_gap(items[cut->index]) || !items[cut->index].shot().visual) {
            return std::nullopt;
        }
        shows = shows_of(items[cut->index]);
    } else if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) shows = shows_of(o);
        }
    }
    if (const auto* effect = std::get_if<details::Effect>(&target)) {
        for (const auto& e : s.doc.effects) {
            if (e.id == effect->id) shows = Shows{std::string(), e.start, e.end, 0, 1};
        }
    }
    if (!shows) return std::nullopt;
    JobClip clip{target,
                 shows->visual_id,
                 file_of(s, target).value_or(std::filesystem::path()),
                 shows->start,
                 shows->end,
                 shows->offset,
                 shows->rate,
                 0,
                 1};
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto twins = twins_of(s, clip);
        clip.twins = twins.size();
        for (std::size_t k = 0; k < twins.size(); ++k) {
            if (twins[k] == cut->index) clip.twin = k;
        }
    }
    return clip;
}

tl::expected<details::Target, ClipLost> JobClip::find(const SessionClips& s) const {
    std::optional<details::Target> found;
    if (const auto* effect = std::get_if<details::Effect>(&target)) {
        // An effect clip reads what lies under it: it is the same while it covers the same stretch of the timeline.
        for (const auto& e : s.doc.effects) {
            if (e.id != effect->id) continue;
            if (!same_time(e.start, start) || !same_time(e.end, end)) return tl::make_unexpected(ClipLost::Changed);
            return target;
        }
        return tl::make_unexpected(ClipLost::Gone);
    }
    if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id != layer->id) continue;
            const auto shows = shows_of(o);
            if (!shows || shows->visual_id != visual_id) return tl::make_unexpected(ClipLost::Gone);
            if (!same_stretch(*shows, *this)) return tl::make_unexpected(ClipLost::Changed);
            found = *layer;
        }
        if (!found) return tl::make_unexpected(ClipLost::Gone);
    } else {
        const auto copies = twins_of(s, *this);
        if (copies.empty()) {
            // The cut is gone, or shows another stretch of its media now (a trim, a slip): a cut of that media at
            // its place tells the two apart.
            const auto& items = s.doc.project.items;
            for (const auto& item : items) {
                const auto shows = shows_of(item);
                if (!shows || shows->visual_id != visual_id || model::is_gap(item)) continue;
                if (shows->start < end - kavro_core::frame_grid::TIME_TOLERANCE &&
                    shows->end > start + kavro_core::frame_grid::TIME_TOLERANCE) {
                    return tl::make_unexpected(ClipLost::Changed);
                }
            }
            return tl::make_unexpected(ClipLost::Gone);
        }
        // Copies showing just the same: the one that held its order among them, as long as none came or went.
        if (copies.size() != twins) return tl::make_unexpected(ClipLost::Unclear);
        found = Cut{copies[twin]};
    }
    // A clip whose media now comes from another file (relinked) shows something else.
    if (file_of(s, *found).value_or(std::filesystem::path()) != file) return tl::make_unexpected(ClipLost::Gone);
    return *found;
}

std::string lost_sentence(ClipLost why, std::string_view working, std::string_view subject) {
    switch (why) {
        case ClipLost::Gone:
            return fmt::format("{} was removed while {}; nothing was changed.", subject, working);
        case ClipLost::Changed:
            return fmt::format("{} changed while {}.", subject, working);
        case ClipLost::Unclear:
            return fmt::format(
                "{} was copied, or a copy of it removed, while {}: which one it is can't be told, so "
                "nothing was changed.",
                subject, working);
    }
    return {};
}

std::uint64_t JobLog::started(std::string what) {
    entries_.push_back({++count_, std::move(what), std::nullopt});
    if (entries_.size() > KEPT_JOBS) entries_.pop_front();
    return count_;
}

void JobLog::end(std::uint64_t n, End e) {
    for (auto& entry : entries_) {
        if (entry.n == n && !entry.end) entry.end = std::move(e);
    }
}

std::optional<JobLog::End> JobLog::end_of(std::uint64_t n) const {
    for (const auto& entry : entries_) {
        if (entry.n == n) return entry.end;
    }
    // Too old to be kept: long ended.
    return n <= count_ ? std::optional<End>(End{false, std::string()}) : std::nullopt;
}

std::string JobLog::what(std::uint64_t n) const {
    for (const auto& entry : entries_) {
        if (entry.n == n) return entry.what;
    }
    return {};
}

}  // namespace kavro_editor::editor
