// Turning clips off and on, nudging a clip's volume, and arranging overlays among the layer tracks.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "editor/actions/common.h"
#include "kavro_core/clip_sound.h"
#include "kavro_core/edits/layers.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
using kavro_core::model::Item;

// A cut or overlay is off while its kept "off" is the JSON value true.
template <class Record>
bool kept_off(const Record& r) {
    return kavro_core::model::shown(r).is_off();
}

// Turning on erases the key instead of storing false, so a clip switched off and on again holds no
// "off" entry, like one that was never off.
void set_kept_off(json::Kept& extra, bool off) {
    if (off) {
        extra["off"] = true;
    } else {
        extra.erase("off");
    }
}

using actions::detail::contains;

void nudge_sound(json::Kept& extra, double step) { kavro_core::clip_sound::nudge_volume(extra, step); }

}  // namespace

namespace {

bool toggle_effect_clip(Session& session, const std::string& id) {
    const auto* clip = actions::detail::find_id(session.doc.effects, id);
    if (clip == nullptr) {
        return false;
    }
    // The new state is fixed here and captured by value, so the label and the change inside the
    // edit cannot disagree.
    const bool off = !clip->off;
    return session.edit({.label = off ? "Turned off 1 clip" : "Turned on 1 clip"}, [id, off](Snapshot s) {
        s.effects.edit_if([&](const auto& c) { return c.id == id; }, [&](auto& c) { c.off = off; });
        return s;
    });
}

// The picked cuts (gaps left out), overlays and music clips, how many of them there are and whether all are off.
struct OffPick {
    // Cuts are held as row numbers on the main track, overlays and music clips as ids.
    std::vector<std::size_t> cuts;
    std::vector<std::string> layers;
    std::vector<std::string> music;
    // Counts clips found in the document, not entries of the pick: an id that no overlay or music
    // clip has adds nothing.
    std::size_t count = 0;
    // Starts true and turns false at the first clip that is on, so it means something only when
    // `count` is above 0.
    bool all_off = true;
};

OffPick off_pick_of(const Pick& pick, const kavro_core::editor_doc::EditorDoc& doc) {
    OffPick out;
    const auto& items = doc.project.items;
    for (const std::uint64_t i : pick.cuts()) {
        // The range test comes first because a pick may hold a row past the end; a gap holds only
        // time and has nothing to turn off.
        if (i < items.size() && !actions::detail::gap(items[i])) {
            out.cuts.push_back(i);
            out.all_off = out.all_off && kept_off(items[i]);
        }
    }
    out.count += out.cuts.size();
    out.layers = pick.overlays();
    out.music = pick.musics();
    for (const auto& o : doc.overlays) {
        if (contains(out.layers, o.id)) {
            ++out.count;
            out.all_off = out.all_off && kept_off(o);
        }
    }
    for (const auto& m : doc.music) {
        if (contains(out.music, m.id)) {
            ++out.count;
            out.all_off = out.all_off && m.off;
        }
    }
    return out;
}

}  // namespace

// An effect clip is toggled alone, before the other kinds are looked at. For the rest, one clip
// that is still on makes the whole selection go off: with three picked and one already off,
// `all_off` is false and the label reads "Turned off 3 clips". The next call finds all three off
// and turns them on.
bool Session::toggle_off() {
    const Pick pick = editing.pick;
    if (pick.effect) {
        return toggle_effect_clip(*this, *pick.effect);
    }
    OffPick picked = off_pick_of(pick, doc);
    if (picked.count == 0) {
        return false;
    }
    const bool off = !picked.all_off;
    const std::size_t count = picked.count;
    const std::string label = off ? actions::plural(count, "Turned off {count} clip", "Turned off {count} clips")
                                  : actions::plural(count, "Turned on {count} clip", "Turned on {count} clips");
    return edit({.label = label}, [cuts = std::move(picked.cuts), layers = std::move(picked.layers),
                                   music = std::move(picked.music), off](Snapshot s) {
        if (!cuts.empty()) {
            for (const std::size_t i : cuts) {
                // Rows are checked again here because the function works on the snapshot it is
                // given, not on the list the pick was read from.
                if (i < s.items.size()) {
                    set_kept_off(s.items.edit(i).extra, off);
                }
            }
        }
        if (!layers.empty()) {
            // Overlays, like cuts, keep their state as a key in `extra`, while music clips have a
            // plain `off` field; hence the two ways of setting it.
            s.overlays.edit_if([&](const auto& o) { return contains(layers, o.id); },
                               [&](auto& o) { set_kept_off(o.extra, off); });
        }
        if (!music.empty()) {
            s.music.edit_if([&](const auto& m) { return contains(music, m.id); }, [&](auto& m) { m.off = off; });
        }
        return s;
    });
}

// Changes one clip only: the single pick, tried as music, then overlay, then cut. The sets of
// further picked clips are not touched, and a lyric project is refused whatever is picked.
bool Session::nudge_volume(double step_db) {
    const Pick& pick = editing.pick;
    if (!pick.music && !pick.overlay && !pick.cut) {
        return false;
    }
    if (doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    if (pick.music) {
        return edit({.label = "Music volume", .merge = "nudge"}, [id = *pick.music, step_db](Snapshot s) {
            const auto* clip = actions::detail::find_id(s.music, id);
            // When the step leaves the volume at the same value, the snapshot goes back before
            // `edit(k)` is called on the list.
            if (clip == nullptr || kavro_core::clip_sound::nudged_volume(clip->volume_db, step_db) == clip->volume_db) {
                return s;
            }
            // `find_id` gives a pointer for reading only; writing goes through `edit(k)`, which
            // needs the row, so the list is walked once more.
            for (std::size_t k = 0; k < s.music.size(); ++k) {
                if (s.music[k].id == id) {
                    auto& m = s.music.edit(k);
                    m.volume_db = kavro_core::clip_sound::nudged_volume(m.volume_db, step_db);
                    break;
                }
            }
            return s;
        });
    }
    if (pick.overlay) {
        return edit({.label = "Clip sound volume", .merge = "nudge"}, [id = *pick.overlay, step_db](Snapshot s) {
            if (actions::detail::find_id(s.overlays, id) == nullptr) {
                return s;
            }
            for (std::size_t k = 0; k < s.overlays.size(); ++k) {
                if (s.overlays[k].id == id) {
                    nudge_sound(s.overlays.edit(k).extra, step_db);
                    break;
                }
            }
            return s;
        });
    }
    return edit({.label = "Clip sound volume", .merge = "nudge"}, [i = *pick.cut, step_db](Snapshot s) {
        if (i >= s.items.size()) {
            return s;
        }
        nudge_sound(s.items.edit(i).extra, step_db);
        return s;
    });
}

void Session::arrange(kavro_core::edits::layers::ArrangeStep step) {
    const Pick& pick = editing.pick;
    std::vector<std::string> ids(pick.overlay_set.begin(), pick.overlay_set.end());
    // The single pick goes after the set, unless the last id gathered is that same one. With an
    // empty set the test for emptiness keeps `back()` from being called.
    if (pick.overlay && (ids.empty() || ids.back() != *pick.overlay)) {
        ids.push_back(*pick.overlay);
    }
    if (ids.empty() || doc.project.kind == kavro_core::model::Kind::Lyric) {
        return;
    }
    // Copied into the list type that `arrange_layers` works on, so that its result can be compared
    // with the present order below.
    const kavro_core::lists::List<kavro_core::overlays::Overlay> now(doc.overlays.begin(), doc.overlays.end());
    auto arranged = kavro_core::edits::layers::arrange_layers(now, ids, step);
    if (!arranged) {
        say("There are already 10 layer tracks.");
        return;
    }
    // A step that moves nothing ends here, so no edit is made under its label.
    if (*arranged == now) {
        return;
    }
    // The order was worked out above and replaces the whole overlay list. The lambda is `mutable`
    // because it moves the captured list out.
    edit({.label = kavro_core::edits::layers::arrange_label(step)}, [list = std::move(*arranged)](Snapshot s) mutable {
        s.overlays = std::move(list);
        return s;
    });
}

}  // namespace kavro_editor::editor
