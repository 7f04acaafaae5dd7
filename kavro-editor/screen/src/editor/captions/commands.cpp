// The caption rows of the context menus as rows of the command table: split at the playhead, merge with the next
// caption and delete, on the caption a menu was opened for in the shown caption track.
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::captions::tab {
namespace {

using commands::Args;
using Kind = menus::MenuTarget::Kind;

// The caption row a menu was opened for, else the picked one.
std::optional<std::size_t> row_of(const EditorState& state, const Args& a) {
    if (a.target != nullptr && a.target->kind == Kind::Caption) {
        return static_cast<std::size_t>(a.target->index);
    }
    if (state.editing.pick.caption_row) {
        return static_cast<std::size_t>(*state.editing.pick.caption_row);
    }
    return std::nullopt;
}

}  // namespace

bool transcript_pick_shown(const EditorState& state) {
    return state.left_tab == CAPTIONS_TAB && state.captions_ui.page == TRANSCRIPT_PAGE &&
           state.captions_ui.transcript_pick.has_value();
}

bool delete_transcript_pick(EditorState& state) {
    auto& cui = state.captions_ui;
    if (!transcript_pick_shown(state)) {
        return false;
    }
    if (transcript::delete_words(state, cui.track, *cui.transcript_pick)) {
        cui.transcript_pick.reset();
        cui.transcript_anchor.reset();
    }
    return true;
}

void add_commands(commands::Table& table, EditorState& state) {
    const auto row = [&table, &state](std::string id, std::string label,
                                      std::function<bool(EditorState&, std::size_t)> run) {
        table.add({id, label, {}, [&state, label, run = std::move(run)](Session&, const Args& a) -> commands::Result {
                       const std::size_t said = state.messages.size();
                       const auto r = row_of(state, a);
                       return commands::checked(state, said, label, r && run(state, *r));
                   }});
    };
    row("splitCaption", "Split at playhead",
        [](EditorState& s, std::size_t r) { return split_row_at(s, s.captions_ui.track, r, s.playhead); });
    row("mergeCaption", "Merge with next",
        [](EditorState& s, std::size_t r) { return merge_row(s, s.captions_ui.track, r); });
    row("deleteCaption", "Delete caption", [](EditorState& s, std::size_t r) {
        if (!delete_rows(s, s.captions_ui.track, {r})) {
            return false;
        }
        s.editing.pick.caption_row.reset();
        return true;
    });
}

}  // namespace kavro_editor::editor::captions::tab
