// The picks that clicks and marquees make on the timeline: what a click picks, toggles or reaches to, what a
// marquee takes in, and the merge of one pick into another.
#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "editor/timeline/rules.h"
#include "kavro_core/compound.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/lines.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace kavro_editor::editor::timeline::drag {

namespace {

using kavro_editor::editor::timeline::rules::MIN_SCALE;
using Kind = Target::Kind;

}  // namespace

// An edge of a cut gives the same pick as its body, and an edge of a transition the same as the
// transition. The pick starts empty and one field is filled, so assigning the result to the
// session's pick also drops whatever was picked before, sets included.
edit::Pick pick_of(const Target& t) {
    edit::Pick p;
    switch (t.kind) {
        case Kind::Cut:
        case Kind::CutEnd:
        case Kind::CutStart:
            p.cut = t.index;
            break;
        case Kind::Layer:
            p.overlay = t.id;
            break;
        case Kind::Music:
            p.music = t.id;
            break;
        case Kind::Effect:
            p.effect = t.id;
            break;
        case Kind::Marker:
            p.marker = t.id;
            break;
        case Kind::Caption:
            p.caption_row = t.index;
            break;
        case Kind::Transition:
        case Kind::TransitionEdge:
            p.transition = t.index;
            break;
        case Kind::Voiceover:
            p.voice = true;
            break;
    }
    return p;
}

namespace {

// Keeps two rules: the set is empty while `single` is empty, and an item is never in both. From
// single 3 and set {5, 8}, toggling 3 promotes 5 and leaves {8}, toggling 5 leaves 3 with {8}, and
// toggling 9 gives 3 with {5, 8, 9}.
template <class T>
void toggle_in(std::optional<T>& single, std::set<T>& set, const T& item) {
    if (single == item) {
        if (set.empty()) {
            single.reset();
        } else {
            // Copied out before the erase, which ends the life of the element `begin()` refers to.
            single = *set.begin();
            set.erase(set.begin());
        }
    } else if (set.contains(item)) {
        set.erase(item);
    } else if (!single) {
        single = item;
    } else {
        set.insert(item);
    }
}

// Shift-click: the cuts from the picked one to `i` join it.
void pick_cut_range(edit::Pick& pick, std::uint64_t i) {
    // Needs a picked cut; `click` tests `pick.cut` before it calls this.
    const std::uint64_t a = *pick.cut;
    // The range is rebuilt from the anchor each time, not grown. With cut 4 picked, reaching to 7
    // gives {5, 6, 7}, and then reaching to 2 gives {2, 3}; the anchor stays 4 and stays out of
    // the set.
    pick.cut_set.clear();
    for (std::uint64_t k = std::min(a, i); k <= std::max(a, i); ++k) {
        if (k != a) {
            pick.cut_set.insert(k);
        }
    }
}

// Ctrl-click: a cut, layer or music clip joins the pick or leaves it.
void toggle_picked(edit::Pick& pick, const Target& target, bool cut_kind) {
    if (cut_kind) {
        toggle_in<std::uint64_t>(pick.cut, pick.cut_set, target.index);
        // Only toggling a cut drops a picked transition. Cuts, layers and music otherwise keep
        // their own picks, so a pick can mix all three.
        pick.transition.reset();
    } else if (target.kind == Kind::Layer) {
        toggle_in<std::string>(pick.overlay, pick.overlay_set, target.id);
    } else {
        toggle_in<std::string>(pick.music, pick.music_set, target.id);
    }
    pick.effect.reset();
    pick.marker.reset();
}

}  // namespace

// The first case that matches returns, so the order of the tests decides what wins: captions and
// the voiceover are picked even with the blade, and the blade goes before Shift and Ctrl.
void click(const Parts& s, std::optional<Target> target, bool toggle, bool range, double t) {
    edit::Pick& pick = s.session.editing.pick;
    if (!target) {
        // A click on nothing clears the pick even when `toggle` or `range` is set.
        pick = {};
        return;
    }
    const Kind kind = target->kind;
    const bool cut_kind = kind == Kind::Cut || kind == Kind::CutEnd || kind == Kind::CutStart;
    if (kind == Kind::Caption) {
        pick = pick_of(*target);
        return;
    }
    if (kind == Kind::Voiceover) {
        pick = pick_of(*target);
        return;
    }
    if (kind == Kind::Transition && !rules::has_transition(s.session, target->index)) {
        // The "+" at a cut point adds the default transition (its row of the command table), which becomes the pick.
        const std::string tail = fmt::format("{}", target->index);
        if (s.commands.run(s.session, "addTransition", {0, tail, nullptr})) s.playback.play_around(target->index);
        // The transition is picked whether or not the command succeeded; only the playback around
        // the cut depends on that.
        pick = pick_of(*target);
        return;
    }
    // Markers and existing transitions fall through to the ordinary cases, so they can still be
    // picked while the blade is active.
    if (s.session.editing.tool == edit::Tool::Blade && kind != Kind::Marker && kind != Kind::Transition &&
        kind != Kind::TransitionEdge) {
        s.session.blade_at(pick_of(*target), t);
        return;
    }
    // Without a picked cut there is no anchor, so the click goes on to the cases below.
    if (range && cut_kind && pick.cut) {
        pick_cut_range(pick, target->index);
        return;
    }
    if (toggle && (cut_kind || kind == Kind::Layer || kind == Kind::Music)) {
        toggle_picked(pick, *target, cut_kind);
        return;
    }
    if (kind == Kind::Layer) {
        // A click on a grouped layer picks its whole group.
        s.session.pick_with_group(target->id);
        return;
    }
    // A click on a cut of a closed compound clip picks the whole clip.
    if (kind == Kind::Cut && clip_tools::pick_compound_cut(s.session, s.view.open_compound, target->index)) {
        return;
    }
    // Cut edges arrive here without the compound test above, so clicking an edge picks just that
    // cut.
    pick = pick_of(*target);
}

// The corners may come in any order. Horizontal positions become seconds by taking off 16 and
// dividing by the zoom: at zoom 50, x from 116 to 216 covers seconds 2 to 4.
edit::Pick marquee_pick(const Parts& s, const geometry::LaneLayout& layout, double x0, double y0, double x1,
                        double y1) {
    const double scale = std::max(s.zoom, MIN_SCALE);
    const double t0 = (std::min(x0, x1) - 16) / scale;
    const double t1 = (std::max(x0, x1) - 16) / scale;
    const double yt = std::min(y0, y1);
    const double yb = std::max(y0, y1);
    // A lane with no height is never met, and the strict comparisons mean that touching a lane's
    // edge is not enough.
    auto meets = [&](const geometry::LaneBox& box) {
        return box.height > 0 && box.top < yb && yt < box.top + box.height;
    };
    // Strict at both ends: a marquee over seconds 2 to 4 leaves out a clip that starts at 4.
    auto in_time = [&](double start, double end) { return start < t1 && t0 < end; };

    edit::Pick pick;
    std::vector<std::uint64_t> cuts;
    if (meets(layout.main)) {
        const auto& items = s.session.doc.project.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Gaps are skipped but still counted, so `i` remains the position in `items`.
            if (!kavro_core::model::is_gap(items[i]) && in_time(items[i].start, items[i].end)) {
                cuts.push_back(i);
            }
        }
    }
    std::vector<std::string> layers;
    for (const auto& o : s.session.doc.overlays) {
        geometry::LaneBox box{layout.layers_top, 24};
        if (o.lane < layout.overlays.size()) {
            box = layout.overlays[o.lane];
        } else {
            // A layer whose lane has no box in the layout is tested at the top of the layers, with
            // the row height computed for its lane.
            box.height = geometry::layer_row_height(layout.media, layout.sizes, o.lane);
        }
        if (meets(box) && in_time(o.start, o.end)) {
            layers.push_back(o.id);
        }
    }
    std::vector<std::string> music;
    for (const auto& m : s.session.doc.music) {
        // The lane is checked before it is used as an index; music on a lane outside the layout is
        // left out.
        if (m.lane < layout.music.size() && meets(layout.music[m.lane]) && in_time(m.start, m.end)) {
            music.push_back(m.id);
        }
    }
    if (!cuts.empty()) {
        // Cuts were gathered in rising order, so the first one taken in becomes the single pick
        // and the rest its set.
        pick.cut = cuts.front();
        pick.cut_set.insert(cuts.begin() + 1, cuts.end());
    }
    if (!layers.empty()) {
        pick.overlay = layers.front();
        pick.overlay_set.insert(layers.begin() + 1, layers.end());
    }
    if (!music.empty()) {
        pick.music = music.front();
        pick.music_set.insert(music.begin() + 1, music.end());
    }
    return pick;
}

namespace {

// Joins both picks and makes the lowest number the single one: 5 with {7}, plus 2 with {5}, gives
// 2 with {5, 7}. Going through one set removes duplicates.
template <class T>
void merge_numbers(std::optional<T>& single, std::set<T>& set, const std::optional<T>& add_single,
                   const std::set<T>& add_set) {
    std::set<T> all = set;
    if (single) {
        all.insert(*single);
    }
    if (add_single) {
        all.insert(*add_single);
    }
    all.insert(add_set.begin(), add_set.end());
    single.reset();
    set.clear();
    if (!all.empty()) {
        single = *all.begin();
        all.erase(all.begin());
        set = std::move(all);
    }
}

// Unlike `merge_numbers`, this keeps the existing single pick in front: "b" with {"d"}, plus "a",
// stays "b" with {"a", "d"}. The vector holds arrival order, which a set would lose.
void merge_ids(std::optional<std::string>& single, std::set<std::string>& set,
               const std::optional<std::string>& add_single, const std::set<std::string>& add_set) {
    std::vector<std::string> order;
    auto push = [&order](const std::string& id) {
        if (std::find(order.begin(), order.end(), id) == order.end()) {
            order.push_back(id);
        }
    };
    if (single) {
        push(*single);
    }
    for (const auto& id : set) {
        push(id);
    }
    if (add_single) {
        push(*add_single);
    }
    for (const auto& id : add_set) {
        push(id);
    }
    single.reset();
    set.clear();
    if (!order.empty()) {
        single = order.front();
        set.insert(order.begin() + 1, order.end());
    }
}

}  // namespace

// Only cuts, caption rows, layers and music are merged. Every other field keeps the value from
// `base`, whatever `added` holds.
edit::Pick add_picks(const edit::Pick& base, edit::Pick added) {
    edit::Pick p = base;
    merge_numbers(p.cut, p.cut_set, added.cut, added.cut_set);
    merge_numbers(p.caption_row, p.caption_row_set, added.caption_row, added.caption_row_set);
    merge_ids(p.overlay, p.overlay_set, added.overlay, added.overlay_set);
    merge_ids(p.music, p.music_set, added.music, added.music_set);
    return p;
}

// Layers and music count together, so one of each is already many. Cuts are not counted, and a
// target of any other kind gives false.
bool picked_many(const Parts& s, const Target& t) {
    const auto& pick = s.session.editing.pick;
    const auto layers = pick.overlays();
    const auto music = pick.musics();
    const bool in = (t.kind == Kind::Layer && std::find(layers.begin(), layers.end(), t.id) != layers.end()) ||
                    (t.kind == Kind::Music && std::find(music.begin(), music.end(), t.id) != music.end());
    return in && layers.size() + music.size() > 1;
}
}  // namespace kavro_editor::editor::timeline::drag
