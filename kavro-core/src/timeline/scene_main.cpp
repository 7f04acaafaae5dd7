// The main track of the timeline scene: cut, gap and compound clip boxes and the joins between cuts.
#include "kavro_core/compound.h"
#include "kavro_core/cut_marks.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_core/timeline/track_marks.h"
#include "timeline/boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_core::timeline::scene::detail {

namespace {

constexpr double MIN_LABEL_PX = 72;
constexpr double MIN_VISION_PX = 22;
constexpr double STRONG_SCORE = 8;
constexpr double MIN_PLAIN_CUT = 1.499999;
constexpr double MAX_PLAIN_CUT = 2.500001;

// A run of cuts grouped as one compound clip, viewed in the cuts' keys or in the marks read ahead.
struct Run {
    std::string_view id;
    std::string_view name;  // the name its first cut keeps
    std::size_t first = 0;
    std::size_t last = 0;
};

// What every box of one main track shares.
struct Track {
    const SceneInput& in;
    const TrackMarks* marks;  // the input's marks when they are those of its cuts
    double scale;
    std::size_t first_visible;
    bool opened;                      // the opened compound clip is on the track
    std::vector<std::size_t> marked;  // `marked_cuts`, sorted
    std::size_t room_from = 0;        // the first of the gaps after the last cut that is no gap

    [[nodiscard]] bool marked_in(std::size_t first, std::size_t last) const {
        auto it = std::lower_bound(marked.begin(), marked.end(), first);
        return it != marked.end() && *it <= last;
    }

    [[nodiscard]] bool picked_in(std::size_t first, std::size_t last) const {
        if (in.picked_join) return false;
        if (in.picked_range && in.picked_range->first <= last && first <= in.picked_range->last) return true;
        if (in.picked_cuts.size() <= last - first) {
            return std::any_of(in.picked_cuts.begin(), in.picked_cuts.end(),
                               [&](std::size_t i) { return first <= i && i <= last; });
        }
        for (std::size_t i = first; i <= last; ++i) {
            if (in.picked_cuts.contains(i)) return true;
        }
        return false;
    }

    // The times and kept marks of cut i: from the marks read ahead when the input has them, else from the cut.
    [[nodiscard]] double start(std::size_t i) const { return marks ? marks->cuts[i].start : in.items[i].start; }
    [[nodiscard]] double end(std::size_t i) const { return marks ? marks->cuts[i].end : in.items[i].end; }
    [[nodiscard]] bool gap(std::size_t i) const { return marks ? marks->is_gap(i) : model::is_gap(in.items[i]); }
    [[nodiscard]] bool transition(std::size_t i) const {
        return marks ? marks->has_transition(i) : model::transition_in(in.items[i]).has_value();
    }
    /// The compound run that holds cut i (its first cut is i unless i is the first visible cut); none when the cut
    /// is in none.
    [[nodiscard]] std::optional<Run> run_at(std::size_t i) const;

    void join(Scene& scene, std::size_t i) const {
        if (auto j = join_of(in, i, transition(i), start(i), scale)) scene.joins.push_back(*j);
    }
};

bool same_run(const model::Item& cut, std::string_view id) {
    auto m = compound::compound_of(cut);
    return m && m->id == id;
}

std::optional<Run> Track::run_at(std::size_t i) const {
    if (marks) {
        const compound::CompoundRun* r = marks->compound_at(i);
        if (r == nullptr) return std::nullopt;
        return Run{r->id, r->name, r->first, r->last};
    }
    const lists::List<model::Item>& items = in.items;
    const auto mark = compound::compound_of(items[i]);
    if (!mark) return std::nullopt;
    // Only the first visible cut can belong to a run that starts further left.
    std::size_t head = i;
    if (i == first_visible) {
        while (head > 0 && same_run(items[head - 1], mark->id)) --head;
    }
    std::size_t tail = i;
    while (tail + 1 < items.size() && same_run(items[tail + 1], mark->id)) ++tail;
    const std::string_view name = head == i ? mark->name : compound::compound_of(items[head])->name;
    return Run{mark->id, name, head, tail};
}

void add_compound(Scene& scene, const Track& t, std::size_t first, std::size_t last, std::string_view name) {
    const model::Item& head = t.in.items[first];
    const double length = t.in.items[last].end - head.start;
    ClipDraw& d = scene.clips.emplace_back();
    d.x = x_of(head.start, t.scale);
    d.width = box_width(length, t.scale);
    d.narrow = d.width < NARROW_PX;
    d.thumb = thumb_of(head.shot().visual.get());
    if (d.width >= MIN_LABEL_PX) d.label = std::string(name);
    d.length = length_text(length, d.width);
    d.compound = CompoundTag{std::string(name), last - first + 1};
    d.picked = t.picked_in(first, last);
    d.focused = t.in.focus_cut && first <= *t.in.focus_cut && *t.in.focus_cut <= last;
    d.marked = t.marked_in(first, last);
    d.dimmed = t.opened;
    d.timecode = timecode(length, t.in.fps);
    d.index = first;
    if (first > 0 && first >= t.first_visible) t.join(scene, first);
}

std::optional<std::string> cut_label(const SceneInput& in, const model::Item& c) {
    std::string_view text = c.shot().keyword;
    if (const auto line = cut_marks::script_line(c)) text = *line;
    if (!text.empty()) return std::string(text);
    if (in.visual_label && c.shot().visual) {
        std::string hooked = in.visual_label(*c.shot().visual);
        if (!hooked.empty()) return hooked;
    }
    return std::nullopt;
}

Weak weak_of(const model::Item& c) {
    switch (cut_marks::weak_reason(c)) {
        case cut_marks::WeakReason::CloseUp:
            return Weak::CloseUp;
        case cut_marks::WeakReason::Reject:
            return Weak::Reject;
        default:
            return Weak::None;
    }
}

Vision vision_of(const model::Item& c) {
    if (!c.shot().visual) return Vision::None;
    const json::Value* v = c.shot().visual->extra.if_contains("vision");
    if (v == nullptr || !v->is_object()) return Vision::None;
    const json::Object& o = v->get_object();
    if (auto tier = json::str_of(o, "tier")) {
        if (*tier == "strong") return Vision::Strong;
        if (*tier == "usable") return Vision::Usable;
        if (*tier == "reject") return Vision::Reject;
    }
    if (const json::Value* keep = o.if_contains("keep"); keep != nullptr && keep->is_bool() && !keep->get_bool()) {
        return Vision::Reject;
    }
    auto score = json::num_of(o, "score");
    return score && *score >= STRONG_SCORE ? Vision::Strong : Vision::Usable;
}

// In and out (or combo) animation widths, counted in whole frames so they match what plays.
void add_animation(ClipDraw& d, const SceneInput& in, const model::Item& c, double length, double scale) {
    if (!in.animation_of) return;
    const json::Value* stored = c.extra.if_contains("animation");
    if (stored == nullptr) return;
    auto anim = in.animation_of(*stored);
    if (!anim) return;
    const double fps = in.fps;
    const double total = frame_grid::frames(length, fps);
    auto frames = [&](double seconds) { return frame_grid::frames(seconds, fps); };
    if (anim->combo) {
        const double f = std::max(std::min(frames(*anim->combo), total), 1.0);
        d.anim_in = std::min(d.width, f * scale / fps);
        return;
    }
    double fi = anim->in ? std::max(frames(*anim->in), 1.0) : 0;
    double fo = anim->out ? std::max(frames(*anim->out), 1.0) : 0;
    if (fi + fo >= 1 && fi + fo > total) {
        const double k = total / (fi + fo);
        if (anim->in) fi = std::max(std::floor(k * fi + 0.5), 1.0);
        if (anim->out) fo = std::max(std::min(std::floor(k * fo + 0.5), total - fi), 0.0);
    }
    if (anim->in) d.anim_in = std::min(d.width, fi * scale / fps);
    if (anim->out) d.anim_out = std::min(d.width, fo * scale / fps);
}

void add_cut(Scene& scene, const Track& t, std::size_t i, bool dimmed) {
    const SceneInput& in = t.in;
    const model::Item& c = in.items[i];
    const double length = c.end - c.start;
    ClipDraw& d = scene.clips.emplace_back();
    d.index = i;
    d.x = x_of(c.start, t.scale);
    d.width = box_width(length, t.scale);
    d.narrow = d.width < NARROW_PX;
    d.length = length_text(length, d.width);
    d.dimmed = dimmed;
    d.drop_target = in.drop_cut == i;
    d.picked = t.picked_in(i, i);
    if (t.gap(i)) {
        d.gap = true;
        d.room = in.own_project && i >= t.room_from;
        return;
    }

    const auto shown = model::shown(c);
    if (d.width >= MIN_LABEL_PX) d.label = cut_label(in, c);
    if (in.badges) d.weak = weak_of(c);
    add_animation(d, in, c, length, t.scale);
    const model::Visual* visual = c.shot().visual.get();
    d.thumb = thumb_of(visual);
    d.video = shown.is_clip();
    const json::Value* item = c.extra.if_contains("item");
    d.has_item = item != nullptr && !item->is_null();
    if (in.badges && d.width >= MIN_VISION_PX) d.vision = vision_of(c);

    const bool missing = visual != nullptr && !in.missing_media.empty() && in.missing_media.contains(visual->id);
    if (in.badges) {
        d.flagged = missing || cut_marks::is_weak_cut(c);
        if (in.own_project) {
            d.too_long_or_short = false;
        } else if (in.max_cut) {
            d.too_long_or_short = length > *in.max_cut + 1e-6;
        } else if (!d.has_item) {
            d.too_long_or_short = length < MIN_PLAIN_CUT || length > MAX_PLAIN_CUT;
        }
    } else {
        d.flagged = visual == nullptr || missing;
    }
    d.focused = in.focus_cut == i;
    d.marked = t.marked_in(i, i);
    d.off = shown.is_off();
    d.speed = speed_samples(shown, d.width);
    d.timecode = timecode(length, in.fps);
    d.wave = wave_of(in, shown, TrackId{TrackId::Kind::Main, 0});
    if (i > 0) t.join(scene, i);
}

// Whether cut i may be merged into a neighbouring box when zoomed far out: narrower than a pixel, not a gap and
// carrying no mark of its own.
bool mergeable(const Track& t, std::size_t i) {
    if (!((t.end(i) - t.start(i)) * t.scale < 1) || t.gap(i)) return false;
    return !(t.picked_in(i, i) || t.in.focus_cut == i || t.in.drop_cut == i || t.marked_in(i, i));
}

}  // namespace

void add_main_track(Scene& scene, const SceneInput& in, double scale, std::size_t first, std::size_t last) {
    const lists::List<model::Item>& items = in.items;
    const std::optional<std::string>& open = in.open_compound;
    const TrackMarks* marks = in.marks != nullptr && in.marks->cuts.size() == items.size() ? in.marks : nullptr;
    Track t{in, marks, scale, first, false, {in.marked_cuts.begin(), in.marked_cuts.end()}};
    // Read from the end: a track ends in few gaps, and one of gaps only has no room after a cut.
    t.room_from = items.size();
    while (t.room_from > 0 && t.gap(t.room_from - 1)) {
        --t.room_from;
    }
    scene.no_cuts = items.empty();
    scene.no_pictures = t.room_from == 0;
    if (t.room_from == 0) {
        t.room_from = items.size();
    }
    // The box further sub-pixel cuts of its pixel column merge into; `NO_BOX` when none may.
    constexpr std::size_t NO_BOX = std::numeric_limits<std::size_t>::max();
    std::size_t open_box = NO_BOX;
    std::sort(t.marked.begin(), t.marked.end());
    if (open && marks) {
        t.opened = std::any_of(marks->compounds.begin(), marks->compounds.end(),
                               [&](const compound::CompoundRun& r) { return r.id == *open; });
    } else if (open) {
        t.opened = std::any_of(items.begin(), items.end(), [&](const model::Item& c) { return same_run(c, *open); });
    }
    scene.clips.reserve(last - first);

    for (std::size_t i = first; i < last;) {
        const auto run = t.run_at(i);
        const bool in_open = run && open && run->id == *open;
        if (!run || in_open) {
            const bool dimmed = t.opened && !in_open;
            const bool merges = in.thin_cuts && mergeable(t, i);
            const double x = x_of(t.start(i), scale);
            if (merges && open_box != NO_BOX && scene.clips[open_box].dimmed == dimmed &&
                std::floor(x) == std::floor(scene.clips[open_box].x)) {
                // Drawn over the same pixel column: the box there is widened to stand for this cut too.
                ClipDraw& box = scene.clips[open_box];
                box.width = std::max(box.width, x + box_width(t.end(i) - t.start(i), scale) - box.x);
                if (i > 0) t.join(scene, i);
            } else {
                add_cut(scene, t, i, dimmed);
                open_box = merges ? scene.clips.size() - 1 : NO_BOX;
            }
            ++i;
            continue;
        }
        // A closed compound clip: one box over its whole run, drawn once at its first visible cut.
        add_compound(scene, t, run->first, run->last, run->name);
        open_box = NO_BOX;
        i = run->last + 1;
    }
}

}  // namespace kavro_core::timeline::scene::detail
