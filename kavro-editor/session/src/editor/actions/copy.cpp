// Copy and cut to the editor's clipboard.
#include <fmt/format.h>

#include <algorithm>
#include <compare>

#include "detail/overloaded.h"
#include "editor/actions/common.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using actions::detail::picked_by_start;
using clipboard::Copied;
using kavro_core::model::Item;

using kavro_editor::detail::Overloaded;

}  // namespace

// Copies the picked clips of one kind into a clipboard value and, for a cut, takes them out of the
// document as well. The kind is chosen in a fixed order: effect, overlay, music, then main-track
// cuts, so a copy never mixes kinds. Both commands start from this copy and give false when it is
// empty. Copying stores it at once, while cutting stores it only after the removal has gone
// through.
std::optional<Copied> Session::selection_copy() const {
    const Pick& pick = editing.pick;
    if (pick.effect) {
        const auto* clip = actions::detail::find_id(doc.effects, *pick.effect);
        // An effect id that no clip has ends the search with nothing; the other kinds are not
        // tried.
        return clip ? std::optional(Copied{*clip}) : std::nullopt;
    }
    if (pick.overlay) {
        auto layers = picked_by_start(doc.overlays, pick.overlays());
        return layers.empty() ? std::nullopt : std::optional(Copied{std::move(layers)});
    }
    if (pick.music) {
        auto music = picked_by_start(doc.music, pick.musics());
        return music.empty() ? std::nullopt : std::optional(Copied{std::move(music)});
    }
    const auto& items = doc.project.items;
    clipboard::Cuts cuts;
    for (const std::uint64_t i : pick.cuts()) {
        if (i >= items.size() || actions::detail::gap(items[i])) {
            continue;
        }
        // Remembers the row of the first piece really copied, not the first row picked: with rows
        // 2 and 3 picked and row 2 a gap, `first` is 3.
        if (cuts.pieces.empty()) {
            cuts.first = i;
        }
        // A piece is its content with its length: an item from 4.0 to 6.5 gives 2.5.
        cuts.pieces.push_back({kavro_core::edits::cuts::cut_content(items[i]), items[i].end - items[i].start});
    }
    if (cuts.pieces.empty()) {
        return std::nullopt;
    }
    return Copied{std::move(cuts)};
}

bool Session::copy_selection() {
    auto copied = selection_copy();
    if (!copied) {
        return false;
    }
    // The text must be read before the next line, which moves the copy away.
    say(copied->copied_text());
    editing.clipboard = std::move(copied);
    return true;
}

bool Session::cut_selection() {
    // Taken before anything is removed, since it reads the clips from the document that the edit
    // changes.
    auto copied = selection_copy();
    if (!copied) {
        return false;
    }
    std::string label;
    // Each branch removes what the copy holds, fills `label` and answers whether the edit was
    // made. The cuts branch passes `&label`, which makes `delete_picked_cuts` say "Cut out"
    // instead of "Deleted".
    const bool done = std::visit(
        Overloaded{
            [&](const clipboard::Cuts&) { return delete_picked_cuts(&label); },
            [&](const kavro_core::lists::List<kavro_core::music::MusicClip>& music) -> bool {
                label =
                    music.size() == 1 ? "Cut out the music clip" : fmt::format("Cut out {} music clips", music.size());
                // The list is captured by value, so the edit function has its own copy and
                // `copied` can still be moved to the clipboard afterwards.
                return edit({.label = label}, [music](Snapshot s) {
                    actions::detail::replace_list(s.music, [&](const auto& list) {
                        kavro_core::lists::List<kavro_core::music::MusicClip> out = list;
                        for (const auto& m : music) {
                            // Clips are removed by id, one after another, so earlier removals do
                            // not disturb later ones as they would with row numbers.
                            out = kavro_core::edits::music::remove_clip(out, m.id);
                        }
                        return out;
                    });
                    return s;
                });
            },
            [&](const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers) -> bool {
                label = layers.size() == 1 ? "Cut out the overlay" : fmt::format("Cut out {} overlays", layers.size());
                return edit({.label = label}, [layers](Snapshot s) {
                    actions::detail::replace_list(s.overlays, [&](const auto& list) {
                        kavro_core::lists::List<kavro_core::overlays::Overlay> out = list;
                        for (const auto& o : layers) {
                            out = kavro_core::edits::layers::remove_overlay(out, o.id);
                        }
                        return out;
                    });
                    return s;
                });
            },
            [&](const kavro_core::effects::EffectClip& clip) -> bool {
                label = "Cut an effect clip";
                return edit({.label = label}, [id = clip.id](Snapshot s) {
                    actions::detail::replace_list(s.effects, [&](const auto& list) {
                        return kavro_core::edits::effects::remove_effect(list, id);
                    });
                    return s;
                });
            },
        },
        copied->held);
    if (done) {
        // Clears the pick for each kind. For cuts this also drops the neighbouring cut that
        // `delete_picked_cuts` has just picked.
        editing.pick = Pick{};
        say(label);
        editing.clipboard = std::move(copied);
    }
    // True means that there was something to cut. When the edit was not made, the pick, the
    // clipboard and the message stay as they were.
    return true;
}

}  // namespace kavro_editor::editor
