#pragma once
// What `EditorState`'s record is made of besides the session: the player, the layout and the state of every panel,
// window and tool job of the editor screen. Included by state.h.

#include "kavro_editor/editor/all_media.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_editor/editor/layouts.h"
#include "kavro_editor/editor/library_search.h"
#include "kavro_editor/editor/listen.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/parts_fwd.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/screen_layout.h"
#include "kavro_editor/editor/sound.h"
#include "kavro_editor/editor/stock_shelf.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/timelines_ui.h"

namespace kavro_editor::editor {

using export_window::ExportWin;

}  // namespace kavro_editor::editor
