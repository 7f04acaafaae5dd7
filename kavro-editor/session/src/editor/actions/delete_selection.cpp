// The general delete: whatever is picked, of any kind, as one step; removing the transition into a cut, and
// changing its length.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "editor/actions/common.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using actions::detail::find_id;
using actions::detail::replace_list;
using kavro_core::model::Item;
using kavro_core::model::Kind;

// Every picked overlay and music clip removed, one id after another.
void remove_picked(Snapshot& s, const std::vector<std::string>& layers, const std::vector<std::string>& music) {
    if (!layers.empty()) {
        replace_list(s.overlays, [&](const auto& list) {
            kavro_core::lists::List<kavro_core::overlays::Overlay> out = list;
            for (const auto& id : layers) {
                out = kavro_core::edits::layers::remove_overlay(out, id);
            }
            return out;
        });
    }
    if (!music.empty()) {
        replace_list(s.music, [&](const auto& list) {
            kavro_core::lists::List<kavro_core::music::MusicClip> out = list;
            for (const auto& id : music) {
                out = kavro_core::edits::music::remove_clip(out, id);
            }
            return out;
        });
    }
}

}  // namespace

bool Session::remove_transition(std::size_t index) {
    namespace tr = kavro_core::edits::transitions;
    const auto& items = doc.project.items;
    if (index >= items.size()) {
        return false;
    }
    const auto transition = tr::CutTransition::of(items[index]);
    if (!transition) {
        return false;
    }
    const std::string label =
        fmt::format("Removed {} from cut point {} → {}", effects::effect_name(transition->type), index, index + 1);
    return edit({.label = label}, [index](Snapshot s) {
        actions::detail::change_list(s.items, [&](const kavro_core::lists::List<Item>& cuts) {
            return tr::set_transition(cuts, index, std::nullopt);
        });
        return s;
    });
}

bool Session::change_transition_length(double seconds, std::size_t index) {
    return change_transition_length(seconds, index, std::nullopt);
}

bool Session::change_transition_length(double seconds, std::size_t index, std::optional<std::string_view> key) {
    namespace tr = kavro_core::edits::transitions;
    const auto& items = doc.project.items;
    if (index >= items.size() || !std::isfinite(seconds)) {
        return false;
    }
    const auto transition = tr::CutTransition::of(items[index]);
    if (!transition) {
        return false;
    }
    const double length = tr::stored_length(seconds);
    const std::string label =
        fmt::format("Length of {}: {} s", effects::effect_name(transition->type), menu_actions::plain_seconds(length));
    return edit({.label = label, .merge = key}, [index, length](Snapshot s) {
        actions::detail::change_list(
            s.items, [&](const kavro_core::lists::List<Item>& cuts) { return tr::set_length(cuts, index, length); });
        return s;
    });
}

namespace {

// What a delete of many things takes: the picked cuts that are not gaps, overlays and music clips.
struct DeletePick {
    std::vector<std::size_t> cuts;
    std::vector<std::string> layers;
    std::vector<std::string> music;
};

DeletePick delete_pick_of(const Pick& pick, const kavro_core::lists::List<Item>& items) {
    DeletePick out;
    for (const std::uint64_t i : pick.cuts()) {
        if (i < items.size() && !actions::detail::gap(items[i])) {
            out.cuts.push_back(i);
        }
    }
    out.layers = pick.overlays();
    out.music = pick.musics();
    return out;
}

// The undo label of a delete of several things, or none when one thing (or one kind of one) is picked.
std::optional<std::string> delete_many_label(const DeletePick& picked) {
    const auto& [cuts, layers, music] = picked;
    const int kinds = int(!cuts.empty()) + int(!layers.empty()) + int(!music.empty());
    if (kinds >= 2) {
        return actions::plural(cuts.size() + layers.size() + music.size(), "Deleted {count} clip",
                               "Deleted {count} clips");
    }
    if (layers.size() >= 2) {
        return actions::plural(layers.size(), "Removed {count} overlay", "Removed {count} overlays");
    }
    if (music.size() >= 2) {
        return actions::plural(music.size(), "Removed {count} music clip", "Removed {count} music clips");
    }
    return std::nullopt;
}

// The delete of the one thing picked: an effect, a marker, a music clip, an overlay, a transition or cuts.
bool delete_single(Session& session, const Pick& pick) {
    auto single = [&session](const std::string& what, auto change) {
        if (session.edit({.label = what}, std::move(change))) {
            session.editing.pick = Pick{};
        }
        return true;
    };
    if (pick.effect) {
        const auto* clip = find_id(session.doc.effects, *pick.effect);
        return single(fmt::format("Removed {}", clip ? effects::effect_name(clip->effect) : std::string()),
                      [id = *pick.effect](Snapshot s) {
                          replace_list(s.effects, [&](const auto& list) {
                              return kavro_core::edits::effects::remove_effect(list, id);
                          });
                          return s;
                      });
    }
    if (pick.marker) {
        return single(fmt::format("Removed {}", session.marker_name(*pick.marker)), [id = *pick.marker](Snapshot s) {
            replace_list(s.markers,
                         [&](const auto& list) { return kavro_core::edits::markers::remove_marker(list, id); });
            return s;
        });
    }
    if (pick.music) {
        const auto* clip = find_id(session.doc.music, *pick.music);
        return single(clip ? fmt::format("Deleted {}", edit::clip_words(*clip)) : std::string("Deleted the sound"),
                      [id = *pick.music](Snapshot s) {
                          remove_picked(s, {}, {id});
                          return s;
                      });
    }
    if (pick.overlay) {
        const auto* layer = find_id(session.doc.overlays, *pick.overlay);
        // Named by its words, as a sound is by its title: "Deleted the text “T1”".
        return single(layer ? fmt::format("Deleted {}", edit::clip_words(*layer)) : std::string("Deleted the layer"),
                      [id = *pick.overlay](Snapshot s) {
                          remove_picked(s, {id}, {});
                          return s;
                      });
    }
    if (pick.transition) {
        return session.remove_transition(*pick.transition);
    }
    if (pick.cut || !pick.cut_set.empty()) {
        session.delete_picked_cuts(nullptr);
        return true;
    }
    return false;
}

}  // namespace

bool Session::delete_selection() {
    // Caption rows are deleted by the captions panel's own delete, which the editor does not have yet; a picked
    // row is let go so that the rest of the pick is still deleted.
    if (editing.pick.caption_row) {
        editing.pick.caption_row.reset();
        editing.pick.caption_row_set.clear();
        if (editing.pick.is_empty()) {
            return true;
        }
    }

    const Pick pick = editing.pick;
    const DeletePick picked = delete_pick_of(pick, doc.project.items);
    const std::optional<std::string> label = delete_many_label(picked);
    if (!label) {
        return delete_single(*this, pick);
    }
    const kavro_core::edit_rules::Rules rules = this->rules();
    const auto main = rules.main_track();
    const auto known = known_track();
    // The picked clips are the ones the label counts; what went with the cuts is named after it.
    std::vector<std::string> asked = picked.layers;
    asked.insert(asked.end(), picked.music.begin(), picked.music.end());
    const bool done =
        edit({.label = *label, .track = edit::laid_out_when_rippling(rules), .asked = asked, .rules = rules},
             [&](Snapshot s) {
                 if (!picked.cuts.empty()) {
                     s.items = actions::detail::cut_rule(s.items, picked.cuts, main, known, this);
                 }
                 remove_picked(s, picked.layers, picked.music);
                 return s;
             });
    if (done) {
        editing.pick = Pick{};
    }
    return true;
}

}  // namespace kavro_editor::editor
