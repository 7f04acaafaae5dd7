// Splitting at the playhead, every track at once, and with the blade tool.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "editor/actions/common.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace core_edits = kavro_core::edits;
using kavro_core::model::Item;

template <class Clip>
const Clip* find_id(const edit::List<Clip>& clips, std::string_view id) {
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == id; });
    return it != clips.end() ? &*it : nullptr;
}

// Changes one list of the working snapshot with an operation that takes the list over only when it changes it.
template <class T, class Op>
void change_list(edit::List<T>& list, Op op) {
    edit::List<T> taken = std::move(list);
    if (auto changed = op(std::move(taken))) {
        list = std::move(*changed);
    } else {
        list = std::move(taken);
    }
}

// The main-track item under the playhead: the last one starting at or before it (the later cut on a shared
// boundary), or the first.
std::size_t item_under(const kavro_core::lists::List<Item>& items, double t) {
    const auto after = std::partition_point(items.begin(), items.end(), [t](const Item& c) { return c.start <= t; });
    return after == items.begin() ? 0 : static_cast<std::size_t>(after - items.begin()) - 1;
}

// Whether the cut under `t` can be split there: no gap, and at least a frame on both sides.
std::optional<std::size_t> cut_to_split(const kavro_core::lists::List<Item>& items, double t, double r) {
    if (items.empty()) {
        return std::nullopt;
    }
    const std::size_t i = item_under(items, t);
    if (!core_edits::cuts::splittable(items[i], kavro_core::frame_grid::snap(t, r), r)) {
        return std::nullopt;
    }
    return i;
}

// The button's test for effect clips and layers: the test the split itself makes, so the button is offered
// exactly when the split does something.
template <class Clip>
bool splittable(const Clip* clip, double ts, double r) {
    return clip != nullptr && kavro_core::frame_grid::frame_each_side(clip->start, clip->end, ts, r);
}

// Where a split at the playhead cuts: the start of the frame the playhead is in (the frame on screen).
double split_time(const Session& s) { return kavro_core::frame_grid::shown_start(s.playhead, s.doc.frame_rate()); }

}  // namespace

// Every split at the playhead cuts at the start of the frame on screen, which becomes the right-hand part's first
// frame: the frame the player and the timecode show, never the nearest frame boundary. At the video's end, where
// the player holds the last frame, nothing is left to split off.

bool Session::split_at_playhead() {
    const double t = split_time(*this);
    const double r = doc.frame_rate();
    const Pick pick = editing.pick;

    if (pick.effect) {
        const auto* clip = find_id(doc.effects, *pick.effect);
        if (clip == nullptr) {
            return false;
        }
        return edit({.label = fmt::format("Split {}", effects::effect_name(clip->effect))},
                    [id = *pick.effect, second = "fx-" + kavro_core::names::short_id(), t, r](Snapshot s) {
                        change_list(s.effects, [&](auto&& list) {
                            return core_edits::effects::split_effect_at(std::move(list), id, second, t, r);
                        });
                        return s;
                    });
    }
    if (pick.music) {
        return edit({.label = "Split music"},
                    [id = *pick.music, second = "music-" + kavro_core::names::short_id(), t](Snapshot s) {
                        change_list(s.music, [&](auto&& list) {
                            return core_edits::music::split_clip(std::move(list), id, second, t);
                        });
                        return s;
                    });
    }
    if (pick.overlay) {
        const auto* layer = find_id(doc.overlays, *pick.overlay);
        if (layer == nullptr) {
            return false;
        }
        return edit({.label = fmt::format("Split the overlay on Overlay {}", layer->lane + 1)},
                    [id = *pick.overlay, second = core_edits::layers::new_overlay_id(), t, r](Snapshot s) {
                        change_list(s.overlays, [&](auto&& list) {
                            auto split = core_edits::layers::split_overlay_at(std::move(list), id, second, t, r);
                            return split ? std::optional(std::move(split->first)) : std::nullopt;
                        });
                        return s;
                    });
    }

    const auto i = cut_to_split(doc.project.items, t, r);
    if (!i) {
        return false;
    }
    const bool done = edit({.label = fmt::format("Split cut {}", *i + 1)}, [i = *i, t, r](Snapshot s) {
        s.items = core_edits::cuts::split_at_frame(std::move(s.items), i, t, r);
        return s;
    });
    if (done) {
        editing.pick = Pick{};
        editing.pick.cut = *i;
    }
    return done;
}

bool Session::split_all() {
    const double t = split_time(*this);
    const double r = doc.frame_rate();
    const edit::Locks locks = editing.locks;
    return edit({.label = "Split all at the playhead"}, [t, r, locks](Snapshot s) {
        const core_edits::side::IdMaker new_id = [](std::string_view kind) {
            return (kind == "ov" ? "ov-" : "music-") + kavro_core::names::short_id();
        };
        kavro_core::lists::List<Item> cuts = std::move(s.items);
        auto layers = std::move(s.overlays);
        auto music = std::move(s.music);
        if (auto split = core_edits::side::split_all_at(std::move(cuts), std::move(layers), std::move(music), locks,
                                                        new_id, t, r)) {
            s.items = std::move(split->cuts);
            s.overlays = std::move(split->layers);
            s.music = std::move(split->music);
        } else {
            s.items = std::move(cuts);
            s.overlays = std::move(layers);
            s.music = std::move(music);
        }
        // Effect clips as they stood before this step, each split in the list as it is by then.
        std::vector<std::pair<std::string, std::uint64_t>> effects;
        for (const auto& e : s.effects) {
            effects.emplace_back(e.id, e.lane);
        }
        for (const auto& [id, lane] : effects) {
            if (locks.effects.contains(lane)) {
                continue;
            }
            change_list(s.effects, [&](auto&& list) {
                return core_edits::effects::split_effect_at(std::move(list), id, "fx-" + kavro_core::names::short_id(),
                                                            t, r);
            });
        }
        return s;
    });
}

bool Session::blade_at(Pick clicked, double t) {
    const double kept_playhead = playhead;
    Pick kept_pick = editing.pick;
    // The blade cuts at the frame boundary nearest the pointer: the line it is clicked on, not a frame it shows.
    playhead = kavro_core::frame_grid::snap(t, doc.frame_rate());
    editing.pick = std::move(clicked);
    const bool done = split_at_playhead();
    playhead = kept_playhead;
    if (!done) {
        editing.pick = std::move(kept_pick);
    }
    return done;
}

bool Session::can_split() const {
    const double t = split_time(*this);
    const double r = doc.frame_rate();
    const double ts = kavro_core::frame_grid::snap(t, r);
    const Pick& pick = editing.pick;
    if (pick.effect) {
        return splittable(find_id(doc.effects, *pick.effect), ts, r);
    }
    if (pick.music) {
        const auto* clip = find_id(doc.music, *pick.music);
        return clip != nullptr && kavro_core::edit_rules::sound_kept(t - clip->start) &&
               kavro_core::edit_rules::sound_kept(clip->end - t);
    }
    if (pick.overlay) {
        return splittable(find_id(doc.overlays, *pick.overlay), ts, r);
    }
    return cut_to_split(doc.project.items, t, r).has_value();
}

}  // namespace kavro_editor::editor
