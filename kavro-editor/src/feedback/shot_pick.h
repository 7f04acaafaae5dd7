#pragma once
// The feedback panel's screenshot taking, private to the panel (panel.cpp, shot_pick.cpp).

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/feedback/panel.h"

namespace kavro_editor::feedback::panel::detail {

/// The window's picture of a whole-window or area request: asked for once, then waited for.
/// True when the frame goes on (the picture was taken or given up).
bool capture(app::PageServices& app, FeedbackUi& fb);

}  // namespace kavro_editor::feedback::panel::detail
