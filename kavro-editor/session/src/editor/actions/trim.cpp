// Trimming the edges of cuts, music clips, effect clips and overlays, one step per finished drag.
#include <fmt/format.h>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/timed.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using kavro_core::model::Item;
using kavro_core::model::Kind;

using actions::detail::clips_before;

}  // namespace

// A lyric project is refused before any step is made. Otherwise the main track mode from the rules
// picks both the label and the edit: Script calls `roll_cut`, while Ripple and Free each trim the
// row's own end. Of the three, only Ripple uses the captured cut layout.
bool Session::trim_cut_edge(std::size_t row, double time) {
    if (doc.project.kind == Kind::Lyric) {
        return false;
    }
    using kavro_core::edit_rules::MainTrack;
    const kavro_core::edit_rules::Rules rules = this->rules();
    const MainTrack main = rules.main_track();
    // Rows count from zero and labels from one, so row 0 reads "cut 1".
    const std::string label =
        fmt::format("{} {}", main == MainTrack::Script ? "Moved cut" : "Changed the length of cut", row + 1);
    const bool done = edit({.label = label, .track = edit::laid_out_when_rippling(rules), .rules = rules},
                           [main, row, time, lay = one_cut_layout()](Snapshot s) {
                               kavro_core::lists::List<Item> items = s.items;
                               switch (main) {
                                   case MainTrack::Script:
                                       s.items = kavro_core::edits::cuts::roll_cut(std::move(items), row, time);
                                       break;
                                   case MainTrack::Ripple:
                                       s.items = kavro_core::own_track::trim_own_end(std::move(items), row, time, lay);
                                       break;
                                   case MainTrack::Free:
                                       s.items = kavro_core::own_track::trim_own_end_free(std::move(items), row, time);
                                       break;
                               }
                               return s;
                           });
    return done;
}

bool Session::trim_cut_start(std::size_t row, double time) {
    if (!kavro_core::model::is_own(doc.project)) {
        return false;
    }
    // This reference looks into the live document, so the clip's number and the clip count have to
    // be taken from it before the edit below runs; read afterwards, they would describe the
    // trimmed list.
    const auto& items = doc.project.items;
    const std::size_t number = clips_before(items, row) + 1;
    const std::size_t clips = clips_before(items, items.size());
    const auto trim = rules().trim();
    const std::string label = fmt::format("Changed the start of clip {}", number);
    const bool done = edit({.label = label}, [row, trim, time](Snapshot s) {
        s.items = kavro_core::own_track::trim_own_start(s.items, row, trim, time);
        return s;
    });
    if (!done) {
        return false;
    }
    const auto& after = doc.project.items;
    // With a different count, the old clip number may point to another clip, so the pick stays as
    // the edit left it.
    if (clips_before(after, after.size()) != clips) {
        return true;
    }
    // The trim may have shifted rows, so the row is looked up again from the clip's number. Labels
    // count from one and `clip_row` from zero: "clip 3" is looked up as 2. This `row` hides the
    // parameter.
    if (const auto row = actions::detail::clip_row(after, number - 1)) {
        editing.pick = actions::detail::pick_of_cut(*row);
    }
    return true;
}

// The generic lambda is built once per clip kind, and its `Texts` type supplies both the label and
// the list to change. That keeps one body for each kind handled here, in the document and in the
// snapshot alike.
commands::Result Session::trim_clip_edge(ClipKind kind, std::string_view id, bool at_end, double time) {
    if (doc.project.kind == Kind::Lyric) {
        return refuse();
    }
    return actions::detail::with_clip_kind(kind, [&]<class Texts>(Texts) {
        using Lists = typename Texts::Lists;
        const std::string label = Texts::trimmed(actions::detail::find_id(Lists::of(doc), id));
        // The step holds its own copy of the id, as the view belongs to the caller, and the latest
        // allowed end is read before the step runs.
        return commands::result_of(
            edit({.label = label}, [id = std::string(id), at_end, time, limit = rules().latest_end()](Snapshot s) {
                actions::detail::change_list(Lists::of(s), [&](const auto& clips) {
                    namespace timed = kavro_core::edits::timed;
                    return timed::trim(clips, id, at_end ? timed::Edge::End : timed::Edge::Start, time, limit);
                });
                return s;
            }));
    });
}

}  // namespace kavro_editor::editor
