// Pasting the clipboard: onto the picked cuts (whole or only their look), as an effect clip, or inserted at the
// playhead.
#include <fmt/format.h>

#include <cmath>
#include <numeric>

#include "editor/actions/common.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/paste.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/music.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using kavro_core::model::Item;
using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;

}  // namespace

bool Session::paste_selection(Look look) {
    if (!editing.clipboard) {
        return false;
    }
    const clipboard::Copied copied = *editing.clipboard;
    if (const auto* layers = std::get_if<kavro_core::lists::List<Overlay>>(&copied.held)) {
        paste_overlays_at(*layers, playhead_frame_start(), Paste::Paste);
    } else if (const auto* music = std::get_if<kavro_core::lists::List<MusicClip>>(&copied.held)) {
        paste_music_at(*music, playhead_frame_start(), Paste::Paste);
    } else if (const auto* effect = std::get_if<kavro_core::effects::EffectClip>(&copied.held)) {
        paste_effect_clip(*effect);
    } else {
        paste_onto_cuts(std::get<clipboard::Cuts>(copied.held), look);
    }
    return true;
}

void Session::paste_onto_cuts(const clipboard::Cuts& cuts, Look look) {
    const std::vector<std::uint64_t> targets = editing.pick.cuts();
    if (targets.empty()) {
        say("Select a cut to paste on.");
        return;
    }
    const bool only_look = look == Look::Only;
    const std::string label =
        targets.size() == 1
            ? fmt::format("{} cut {}", only_look ? "Pasted the look on" : "Pasted on", targets.front() + 1)
            : fmt::format("{} {} cuts", only_look ? "Pasted the look on" : "Pasted on", targets.size());
    edit({.label = label}, [content = cuts.pieces.front().content, targets, only_look](Snapshot s) {
        kavro_core::lists::List<Item> items = s.items;
        for (const std::uint64_t i : targets) {
            if (i >= items.size() || actions::detail::gap(items[i])) {
                continue;
            }
            if (only_look) {
                items.set(i, clipboard::with_look(items[i], content));
            } else {
                items.set(i, kavro_core::edits::cuts::with_content(items[i], content));
                items.edit(i).extra["chosen"] = true;
            }
        }
        s.items = std::move(items);
        return s;
    });
}

void Session::paste_effect_clip(const kavro_core::effects::EffectClip& copied) {
    std::string id = "fx-" + kavro_core::names::short_id();
    auto pasted =
        kavro_core::edits::effects::paste_effect(doc.effects, copied, id, playhead_frame_start(), doc.project.duration);
    if (!pasted) {
        say("No room on the Effects track there");
        return;
    }
    if (edit({.label = "Paste an effect clip"}, [list = std::move(*pasted)](Snapshot s) mutable {
            s.effects = std::move(list);
            return s;
        })) {
        editing.pick = Pick::of_effect(std::move(id));
    }
}

namespace {

std::string pasted_label(std::size_t n, double at) {
    const std::string when = kavro_core::format::format_timecode(at);
    return n <= 1 ? fmt::format("Pasted a cut in at {}", when) : fmt::format("Pasted {} cuts in at {}", n, when);
}

// The pasted cuts, picked.
Pick pasted_pick(std::size_t first, std::size_t n) {
    Pick p;
    std::vector<std::uint64_t> inserted;
    for (std::size_t k = 0; k < n; ++k) {
        inserted.push_back(first + k);
    }
    actions::detail::first_and_rest(p.cut, p.cut_set, inserted);
    return p;
}

// What the owner is told when not every piece went in whole.
std::optional<std::string> paste_shortfall(const kavro_core::edits::paste::Inserted& made, std::size_t pieces) {
    const std::size_t n = made.count;
    if (made.shortened) {
        const double len = std::isfinite(made.last_length) ? made.last_length : 0;
        return fmt::format("{} of {} cuts went in; the last one was shortened to {} s to fit the gap.", n, pieces,
                           kavro_core::format::to_fixed(2, len));
    }
    if (n < pieces) {
        return fmt::format("{} of {} cuts fitted in the gap.", n, pieces);
    }
    return std::nullopt;
}

}  // namespace

bool Session::paste_insert() {
    if (!editing.clipboard) {
        return false;
    }
    const auto* cuts = std::get_if<clipboard::Cuts>(&editing.clipboard->held);
    if (cuts == nullptr) {
        return paste_selection(Look::Whole);
    }
    std::vector<kavro_core::edits::paste::PastePiece> pieces;
    for (const auto& piece : cuts->pieces) {
        pieces.push_back({piece.content, piece.length});
    }
    const double r = doc.frame_rate();
    const double at = kavro_core::frame_grid::snap(playhead, r);
    const bool own = kavro_core::model::is_own(doc.project);
    auto insert = [own, pieces, at, r](const kavro_core::lists::List<Item>& items,
                                       const kavro_core::own_track::TrackFacts* known) {
        return own ? kavro_core::edits::paste::insert_own_pieces(items, pieces, at, r, known)
                   : kavro_core::edits::paste::paste_into_gap(items, pieces, at, r);
    };
    // Worked out once, with what the transactions know of the track: the change is handed this very track, and the
    // result stands as it is, its facts kept for the transaction (a long track's moved half is not read again).
    const kavro_core::lists::List<Item> base = doc.project.items;
    const auto trial = insert(base, known_facts(base));
    if (!trial) {
        say("No gap at or after the playhead — a voice video is as long as its voice. Delete a cut to make room, "
            "then paste.");
        return true;
    }
    const std::size_t n = trial->count;
    const std::string label = pasted_label(n, at);
    // Without a cut split at the playhead, the cuts after the pasted ones only moved: following finds them by their
    // places, and the track is not marked. Following finds the pieces of a split cut by their marks, which the cuts
    // must carry before the insert copies them: that insert is made again on the marked track.
    const bool split = trial->cuts.size() != base.size() + n;
    const std::size_t first = trial->first;
    const bool done =
        edit({.label = label, .track = edit::TrackChange::LaidOut},
             [this, own, insert, base, split, first, n, made = trial->cuts, made_facts = trial->facts](Snapshot s) {
                 if (s.items.shares(base) && !split) {
                     std::vector<std::size_t> pasted(n);
                     std::iota(pasted.begin(), pasted.end(), first);
                     s.items = put_in(s.items, made, std::move(pasted), made_facts);
                     return s;
                 }
                 if (s.items.shares(base) && !own) {
                     s.items = made;
                     return s;
                 }
                 mark_whole(s.items);
                 if (auto again = insert(s.items, known_facts(s.items))) {
                     if (again->facts) {
                         know_track(again->cuts, *again->facts);
                     }
                     s.items = std::move(again->cuts);
                 }
                 return s;
             });
    if (!done) {
        return true;
    }
    editing.pick = pasted_pick(trial->first, n);
    if (const auto shortfall = paste_shortfall(*trial, pieces.size())) {
        say(*shortfall);
    }
    return true;
}

}  // namespace kavro_editor::editor
