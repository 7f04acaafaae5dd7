/*
 * Makes an area of the interface act as a title bar: dragging it moves the window, double-clicking
 * toggles maximised.
 */
#include "kavro_editor/chrome.h"

#include "detail/interact.h"

namespace kavro_editor::chrome {

ui::Response drag_area(const ui::Ui& ui, const ui::Rect& rect, std::string_view id_word) {
    const auto id = ui.id_of("window-drag", id_word);
    const ui::Response r =
        widgets::detail::interact(ui, rect, id, widgets::Sense::Click, widgets::detail::Overlap::Yes);
    auto& window = ui.gui().window();
    if (r.drag_started) {
        window.start_move();
    }
    if (r.double_clicked) {
        // An unknown state counts as not maximised, so the double click then maximises.
        window.set_maximised(!window.maximised().value_or(false));
    }
    return r;
}

}  // namespace kavro_editor::chrome
