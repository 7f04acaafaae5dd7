// The caption rows of the context menus as rows of the command table: split at the playhead, merge with the next
// caption and delete, on the caption a menu was opened for in the shown caption track.
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::captions::tab {
namespace {

using commands::Args;
using Kind = menus::MenuTarget::Kind;

// The caption row a menu was opened for, else the picked one.
std::optional<std::size_t> row_of(const Session& state, const Args& a) {
    if (a.target != nullptr && a.target->kind == Kind::Caption) {
        return static_cast<std::size_t>(a.target->index);
    }
    if (state.editing.pick.caption_row) {
        return static_cast<std::size_t>(*state.editing.pick.caption_row);
    }
    return std::nullopt;
}

}  // namespace

bool transcript_pick_shown(const CaptionsUi& cui, std::uint8_t left_tab) {
    return left_tab == CAPTIONS_TAB && cui.page == TRANSCRIPT_PAGE && cui.transcript_pick.has_value();
}

bool delete_transcript_pick(Session& state, CaptionsUi& cui, std::uint8_t left_tab) {
    if (!transcript_pick_shown(cui, left_tab)) {
        return false;
    }
    if (transcript::delete_words(state, cui.track, *cui.transcript_pick)) {
        cui.transcript_pick.reset();
        cui.transcript_anchor.reset();
    }
    return true;
}

void add_commands(commands::Table& table, Session& state, CaptionsUi& cui) {
    const auto row = [&table, &state, &cui](std::string id, std::string label,
                                            std::function<bool(Session&, CaptionsUi&, std::size_t)> run) {
        table.add(
            {id, label, {}, [&state, &cui, label, run = std::move(run)](Session&, const Args& a) -> commands::Result {
                 const std::size_t said = state.messages.size();
                 const auto r = row_of(state, a);
                 return commands::checked(state, said, label, r && run(state, cui, *r));
             }});
    };
    row("splitCaption", "Split at playhead",
        [](Session& s, CaptionsUi& c, std::size_t r) { return split_row_at(s, c.track, r, s.playhead); });
    row("mergeCaption", "Merge with next",
        [](Session& s, CaptionsUi& c, std::size_t r) { return merge_row(s, c.track, r); });
    row("deleteCaption", "Delete caption", [](Session& s, CaptionsUi& c, std::size_t r) {
        if (!delete_rows(s, c.track, {r})) {
            return false;
        }
        s.editing.pick.caption_row.reset();
        return true;
    });
}

}  // namespace kavro_editor::editor::captions::tab
