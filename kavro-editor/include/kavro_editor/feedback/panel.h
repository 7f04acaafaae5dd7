#pragma once
// The feedback panel: a round "Send feedback" button in the window's bottom right corner, and the small panel it
// opens there with the note, up to four screenshots of the window, and Cancel and Send; then a thank-you or a
// failure view. The area-picking overlay of a "Select area" screenshot is drawn here too.

#include <string_view>

#include "kavro_editor/feedback/feedback.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::feedback::panel {

/// How the trigger shows; off, the panel is reached from the Help menu alone.
enum class Trigger : bool { Hidden = false, Shown = true };

/// The panel's height for the state and the number of screenshots.
[[nodiscard]] float panel_height(const State& state, std::size_t shots);

/// Once per frame, among the overlays over `window` (the window's content), with the current page's name ("/",
/// "/templates", "/projects", "/project").
void feedback(app::PageServices& app, FeedbackUi& fb, const ui::Ui& ui, const ui::Rect& window, std::string_view page,
              Trigger trigger);

/// Escape while an area is being picked gives the picking up; taken before the pages see the key. Whether it did.
bool take_keys(FeedbackUi& fb, ui::Gui& gui);

/// The overlay of a "Select area" screenshot: a drag of at least 8 × 8 points picks the area, Escape gives up.
void picking(app::PageServices& app, FeedbackUi& fb, const ui::Ui& ui, const ui::Rect& window);

/// The Send button: the note with copies of the text and the screenshots goes out through the account client.
void send_note(app::PageServices& app, FeedbackUi& fb, std::string_view page);

/// One line of text in the app face, readable under ("fb-label", text).
void label(const ui::Ui& ui, widgets::Anchor anchor, std::string_view text, float x, float y, ui::Color color,
           float size, std::uint16_t weight);
/// Text wrapped to `wrap` from its top-left corner at (x, y), readable under "fb-words"; its height.
float words(const ui::Ui& ui, std::string_view text, float x, float y, float wrap, ui::Color color, float size,
            std::uint16_t weight);

}  // namespace kavro_editor::feedback::panel
