#pragma once
// The rows of the record-screen panel's card (panel_rows.cpp): the list of screens or windows, and the SOUND, CAMERA
// and RECORDING sections' rows. The card (panel.cpp) lays the sections out and draws its header and footer.

#include <cstdint>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::record_screen::panel_rows {

// A pill of a two-way choice; true when clicked.
bool pill(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::uint32_t id, std::string_view label,
          bool chosen);

// The screens or windows to record, one row each, in `box`; a click picks one.
void source_rows(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& box, ScreenUi& s);

// The microphone and the computer's sound; true when a choice changed.
bool sound_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, ScreenUi& s,
                record::RecordPrefs& prefs);

// The camera to record beside the screen: a switch, and while one is chosen the camera to use and the bubble's
// look. `had_camera` is whether one was chosen when the frame began (the rows follow from the next frame).
bool camera_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, bool had_camera,
                 EditorState& state);

// The recording's options: the pointer rows and the frame rate; true when a choice changed.
bool recording_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, ScreenUi& s);

}  // namespace kavro_editor::editor::record_screen::panel_rows
