#pragma once
// The link card's rows (window_card.cpp), which the card (window.cpp) stacks and whose asks it carries out: the
// link field, the status line, the page's facts, the minute, its frame and play row, the marks and the footer.

#include <cstdint>
#include <string_view>

#include "kavro_editor/editor/link/window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::link::window {

enum class Action : std::uint8_t { None, Read, Show, SetIn, SetOut, Add, Close };

// What one frame of the card draws into and what its controls asked for.
struct Card {
    const ui::Ui& area;
    const tokens::Ed& ed;
    LinkUi& link;
    float left = 0;
    float width = 0;
    Action action = Action::None;
    double show_from = 0;
};

// Text of the card in the interface face at `weight` and `size`.
void link_text(const ui::Ui& ui, widgets::Anchor anchor, std::string_view text, float weight, float size,
               ui::Color colour, float x, float y, float width = 0);

// The link field and its "Open" button (Enter opens too).
void link_row(Card& c, float row, bool reading);

// The status line: reading (or getting the reader, redrawn while its download runs), or why the link failed.
void status_line(Card& c, const EditorState& state, kavro_os::window::Context& gui_window, float top, bool reading);

// The page's still, title, creator and length; the top of what follows.
float page_facts(Card& c, const kavro_net::link::LinkInfo& info, float top);

// The "Minute from" row, for videos longer than a minute; the top of what follows.
float minute_row(Card& c, const kavro_net::link::LinkInfo& info, float top);

// The loaded minute's frame, or why there is none yet; the top of what follows.
float frame_view(Card& c, float top, bool minute_ready);

// Play or pause, the scrub track with the marked stretch, and the time; the top of what follows.
float play_row(Card& c, kavro_os::window::Context& gui_window, float top, bool minute_ready, double length);

// "Set In", "Set Out" and the marked stretch.
void marks_row(Card& c, float top, bool minute_ready);

// "Cancel", and "Add to the video" once a page is read.
void footer(Card& c, const ui::Rect& card, bool has_page);

}  // namespace kavro_editor::editor::link::window
