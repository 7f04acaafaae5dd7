#pragma once
// The project settings dialog: a modal card over the editor that edits the open project's settings draft (name,
// shape, canvas, resolution, frame rate) and hands it to `Session::save_project_settings` on "Save changes".

#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/ps_draft.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
struct Services;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::project_settings {

/// A choice button of the dialog. Key ("ed-ps-pill", label); true when clicked.
bool pill(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label, bool chosen);

/// A typed size: white space trimmed, an optional "+", then digits only, within 32 bits; none otherwise.
[[nodiscard]] std::optional<std::uint32_t> read_size(std::string_view text);

/// The dialog for the current draft over `screen`; does nothing without one. `text_ui` holds its colour box's pop-up.
/// Save takes the draft out and applies it; a close drops it; otherwise the edited draft stays for the next frame.
void dialog(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session,
            std::optional<PsDraft>& draft, TextUi& text_ui);

/// Serves the draft's request for a background picture: asks for one, reads it into the media bin and, when it is
/// a usable picture and the dialog is still open, makes it the canvas background.
void serve_picture(const Services& host, Session& session, std::optional<PsDraft>& draft);

}  // namespace kavro_editor::editor::project_settings
