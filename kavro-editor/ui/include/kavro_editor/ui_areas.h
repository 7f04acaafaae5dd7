#pragma once
// The areas a `Ui` opens over the page: floating areas above it and vertical and sideways scroll areas. Included by
// ui.h, which every caller includes.

#include <optional>
#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::ui {

/// A floating area over `rect`, keyed by `id_word`, above the page and above the floating areas opened before it
/// in this frame; with `Pointer::Takes` it takes the pointer wherever it lies. Close it with `end_floating`.
enum class Pointer { Takes, PassesThrough };
[[nodiscard]] Ui begin_floating(Gui& gui, std::string_view id_word, const Rect& rect, Pointer pointer = Pointer::Takes);
void end_floating();

/// How a scroll area meets a change of its content or of its own height: `Stay` keeps its offset; `End` keeps an
/// area that shows the end of its content at the end, as the content grows or the area shrinks, until the person
/// scrolls away from it (a conversation's thread). An offset set with `set_scroll` decides for its frame.
enum class Follow { Stay, End };
/// A vertical scroll area filling `rect`. Content is drawn through `ui` from (`left`, `top`), which already
/// includes the scroll offset; `visible` is the part of the window it shows.
struct Scroll {
    Ui ui;
    float left = 0;
    float top = 0;
    Rect visible;
    Follow follow = Follow::Stay;
    bool at_end = false;  ///< with `Follow::End`: the area showed the end of its content when this frame began
};
[[nodiscard]] Scroll begin_scroll(const Ui& parent, std::string_view salt, const Rect& rect,
                                  Follow follow = Follow::Stay);
/// Closes the scroll area, telling it how tall its content is.
void end_scroll(float content_height);
/// Closes a scroll area begun with `Follow::End`: one that showed the end of its content moves to the new end
/// from the next frame on, and asks for that frame.
void end_scroll(const Scroll& scroll, float content_height);
/// Moves the scroll area being drawn to the offset `y` from the next frame on (held within its content).
void set_scroll(float y);
/// A sideways scroll area filling `rect`, with a 12-point scroll bar along its bottom when its content is wider; the
/// mouse wheel goes on to the area around it. Close it with `end_hscroll`.
[[nodiscard]] Scroll begin_hscroll(const Ui& parent, std::string_view salt, const Rect& rect);
/// Closes the sideways scroll area, telling it how wide and tall its content is.
void end_hscroll(float content_width, float content_height);

/// The visible rectangle of the area being drawn (a scroll area's window, or the whole window).
[[nodiscard]] Rect visible_rect();

}  // namespace kavro_editor::ui
