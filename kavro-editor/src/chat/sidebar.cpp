/*
 * Draws the chat page's left column in immediate mode: a search box, the projects with their
 * chats, the chats of no project, and two usage cards held to the foot. The panel function works
 * out the height of the cards first, and the lists between may fill only what is left above them.
 * The drawing helpers take a top edge and most return where the next piece may start, so layout is
 * one running y. Clicks load nothing here: they write to the shared ChatUi (open, expanded,
 * menu_for, dialog), and the page's update step or the menus and dialogs drawn after the column
 * act on it.
 */
#include "kavro_editor/chat/sidebar.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kavro_core/icu_text.h"
#include "kavro_core/text.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat::sidebar {

using ui::Rect;
using widgets::LEFT_CENTER;
using widgets::RIGHT_CENTER;

namespace {

// Stands in for the project index in the widget id of a chat that has no project. The largest
// size_t can't equal a real index into the projects, so such a row never shares an id with a row
// inside a project.
constexpr std::size_t LOOSE = std::numeric_limits<std::size_t>::max();

// The vector serves as a set: an id is added only when it is absent, so one erase is enough to
// take it out again.
void toggle(std::vector<std::string>& set, const std::string& id) {
    if (const auto it = std::find(set.begin(), set.end(), id); it != set.end()) {
        set.erase(it);
    } else {
        set.push_back(id);
    }
}

bool contains(const std::vector<std::string>& set, const std::string& id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}

// Whether the pointer is over a row (the row's own area does not say so while the pointer is on its button).
bool over(const Rect& row) {
    // With no pointer position the answer is false, so no row shows its menu button on that
    // account.
    const auto at = ui::pointer();
    return at && row.contains(at->first, at->second);
}

// The "More" button of a row: a 24-point square near its right end; its rectangle when clicked.
std::optional<Rect> dots(const ui::Ui& ui, const theme::Palette& p, const Rect& row, std::string_view id) {
    // The button's rectangle goes back to the caller because the menu is placed from it through
    // menu_at.
    const Rect b = Rect::xywh(row.max_x - 28, row.center_y() - 12, 24, 24);
    const auto r = widgets::hit(ui, b, ui.id_of("more", id), "More", widgets::Sense::Click);
    if (r.hovered) ui::fill_rect(ui, b, p.control, 6);
    icons::paint(ui, icons::square(b, 15), "ellipsis", p.muted, 15);
    return r.clicked ? std::optional<Rect>(b) : std::nullopt;
}

}  // namespace

// Only the text is lowered here, so the query must come in lower case already; the panel lowers it
// once for all rows. A query of "Plan" would find nothing in "Plan B", while "plan" does. An empty
// query matches everything.
bool matches(std::string_view text, std::string_view query) {
    return kavro_core::icu_text::lower(text).find(query) != std::string::npos;
}

// Must agree with what the limits function draws: 36 for a card's title, 30 for each row, 8
// between the cards and 12 under the second. With 2 and 1 rows that is 104 + 66 + 12 = 182. A
// change to the card layout has to be made in both places, or the cards leave the foot of the
// column.
float limits_height(std::size_t chatgpt_rows, std::size_t claude_rows) {
    return (30.0f * static_cast<float>(chatgpt_rows) + 36 + 8) + (30.0f * static_cast<float>(claude_rows) + 36) + 12;
}

// The used share is a fraction, where 1 or more is a spent window. A share of 0.42 gives "42%"
// followed by the note; without a share the note stands alone, and it may be empty.
std::string limit_text(const live::Limit& row) {
    if (!row.used) return row.note;
    if (*row.used >= 1) return fmt::format("Limit reached \u00b7 {}", row.note);
    return fmt::format("{}% \u00b7 {}", static_cast<long>(std::round(*row.used * 100.0f)), row.note);
}

// The out parameter is written only when there is an action, so the caller sets it to false
// beforehand. It may be null when the click doesn't matter. The returned edge is 30 below the top,
// whether or not a button is drawn.
float section(const ui::Ui& ui, const theme::Palette& p, std::string_view title,
              std::optional<std::pair<std::string_view, std::string_view>> action, float left, float right, float top,
              bool* acted) {
    widgets::text(ui, LEFT_CENTER, title, fonts::jk(700, 12), p.faint, left + 16, top + 12, 0);
    if (action) {
        const Rect b = Rect::xywh(right - 38, top - 1, 26, 26);
        const auto r = widgets::hit(ui, b, ui.id_of("section", title), action->second, widgets::Sense::Click);
        if (r.hovered) ui::fill_rect(ui, b, p.card, 8);
        icons::paint(ui, b, action->first, r.hovered ? p.text : p.muted, 15);
        if (acted != nullptr) *acted = r.clicked;
    }
    return top + 30;
}

// Every path returns the same bottom edge, top + 32, so a row keeps its height while its menu, its
// pending text or its working dot comes and goes.
float chat_row(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const live::Chat& chat,
               std::optional<std::size_t> project, float left, float right, float top, float indent) {
    const Rect c{left + 6, top, right - 6, top + 32};
    const bool selected = state.open && *state.open == chat.id;
    const auto r = widgets::hit_below(ui, c, ui.id_of("chat", project.value_or(LOOSE), chat.id), chat.title);
    if (selected || r.hovered) ui::fill_rect(ui, c, p.hover, 8);
    // The room left for the title, cut down by whatever is drawn at the right end. In a row 248
    // wide with an indent of 40 it starts at 196; the menu button leaves 174, and a working dot on
    // top of that leaves 156.
    float limit = c.width() - indent - 12;
    // Keeps the button in view while this row's menu is open, even once the pointer has moved onto
    // the menu. The menu_project flag tells a chat's menu from a project's, since both share
    // menu_for.
    const bool menu_here = state.menu_for && *state.menu_for == chat.id && !state.menu_project;
    const std::string doing = rows::pending(state, chat.id);
    const bool pending = !doing.empty();
    if (pending) {
        // What is being done to its file stands where its menu would; the menu comes back once that is done.
        const auto pending_font = fonts::jk(500, 11);
        // Measured against a width of 1000 so that the short text counts as one line; its real
        // width is then taken from the title's room.
        const float w = widgets::wrapped_size(pending_font, doing, 1000).first;
        widgets::text(ui, RIGHT_CENTER, doing, pending_font, p.faint, c.max_x - 10, c.center_y(), 0);
        widgets::readable(ui, Rect{c.max_x - 10 - w, c.min_y, c.max_x - 10, c.max_y},
                          fmt::format("{} {}", doing, chat.title));
        limit -= w + 8;
    } else if (over(c) || menu_here) {
        limit -= 22;
        // Returning at once keeps a click on the button from also opening the chat further down.
        if (const auto b = dots(ui, p, c, chat.id)) {
            state.menu_for = chat.id;
            state.menu_at = *b;
            state.menu_project = false;
            return top + 32;
        }
    }
    if (chat.working) {
        // A dot of radius 3.5 in the accent colour.
        ui::fill_rect(ui, Rect{c.max_x - 17.5f, c.center_y() - 3.5f, c.max_x - 10.5f, c.center_y() + 3.5f}, p.accent,
                      3.5f);
        limit -= 18;
    }
    widgets::text(ui, LEFT_CENTER, chat.title, selected ? fonts::jk(600, 13) : fonts::jk(500, 13),
                  pending     ? p.faint
                  : selected  ? p.accent
                  : r.hovered ? p.text
                              : p.muted,
                  c.min_x + indent, c.center_y(), std::max(1.0f, limit));
    if (r.clicked) {
        // Only the id is set. The page has already run its update for this frame, so the chat is
        // read in a later one, and not before a running turn has ended.
        state.open = chat.id;
        state.menu_open = false;
    }
    return top + 32;
}

// Returns the card's bottom edge, from which the caller places the next card. The title is also
// part of the mascot's key, so the two cards need different titles.
float limits(const ui::Ui& ui, const theme::Palette& p, faces::Faces& faces, std::string_view title,
             const std::vector<live::Limit>& rows, float left, float right, float top) {
    const float n = static_cast<float>(rows.size());
    const Rect k{left + 12, top, right - 12, top + 36 + 30 * n};
    ui::fill_rect(ui, k, p.card, 12);
    ui::stroke_rect(ui, k, p.line, 12, 1);
    widgets::text(ui, LEFT_CENTER, title, fonts::jk(700, 12), p.text, left + 24, top + 18, k.width() - 24);
    // A spent window puts the mascot to sleep in the card's corner.
    const auto spent =
        std::find_if(rows.begin(), rows.end(), [](const live::Limit& r) { return r.used && *r.used >= 1; });
    // The first spent row gives the note read out for the mascot, even if several rows are spent.
    if (spent != rows.end()) {
        faces.paint(ui, fmt::format("limit-{}", title), false, faces::Feel::Asleep, false, k.max_x - 24, top + 18, 26);
        widgets::readable(ui, Rect::xywh(k.max_x - 36, top + 8, 24, 24),
                          fmt::format("Limit reached \u00b7 {}", spent->note));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const float r = top + 36 + 30 * static_cast<float>(i);
        widgets::text(ui, LEFT_CENTER, row.window, fonts::jk(600, 11.5f), p.muted, left + 24, r + 6, 0);
        const auto right_text = limit_text(row);
        if (!right_text.empty()) {
            widgets::text(ui, RIGHT_CENTER, right_text, fonts::jk(500, 11), p.faint, k.max_x - 12, r + 6, 0);
        }
        const Rect track{left + 24, r + 16, right - 24, r + 20};
        ui::fill_rect(ui, track, p.control, 4);
        // A missing share draws an empty track and one above 1 fills it without running past the
        // end. From 0.9 on the bar takes the danger colour: 0.85 is still in the accent, 0.95 is
        // not.
        const float f = std::clamp(row.used.value_or(0.0f), 0.0f, 1.0f);
        if (f > 0) {
            ui::fill_rect(ui, Rect{track.min_x, track.min_y, track.min_x + f * track.width(), track.max_y},
                          f < 0.9f ? p.accent : p.danger, 4);
        }
    }
    return top + 36 + 30 * n;
}

namespace {

// The search box at the top; returns its bottom edge.
float search_box(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& rect) {
    const Rect s = Rect::xywh(rect.min_x + 12, rect.min_y + 14, rect.width() - 24, 36);
    ui::fill_rect(ui, s, p.field, 10);
    ui::stroke_rect(ui, s, p.line, 10, 1);
    icons::paint(ui, Rect::xywh(s.min_x + 12.5f, s.center_y() - 7.5f, 15, 15), "search", p.faint, 15);
    // One line of text, centred in the box like its icon.
    const float line_h = widgets::wrapped_size(fonts::jk(500, 13), "Search chats", 1000).second;
    (void)widgets::text_area(ui, Rect{s.min_x + 36, s.center_y() - line_h / 2, s.max_x - 10, s.max_y},
                             ui.id_of("search"), state.search, fonts::jk(500, 13), p.text, p.faint, "Search chats",
                             "Search chats", widgets::AreaEnter::Leaves);
    // The panel reads the search text after this call, so the lists are filtered by the box's
    // current content.
    return s.max_y;
}

// A project's own row: its chevron, folder, name and length or menu; a click opens or closes it.
void project_row(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const live::demo::Project& project,
                 std::size_t i, bool open, const Rect& row) {
    const auto r = widgets::hit_below(ui, row, ui.id_of("project", i, project.id), project.name);
    if (r.hovered) ui::fill_rect(ui, row, p.hover, 8);
    const bool menu_here = state.menu_for && *state.menu_for == project.id && state.menu_project;
    icons::paint(ui, Rect::xywh(row.min_x + 8, row.center_y() - 6, 12, 12), open ? "chevron-down" : "chevron-right",
                 p.faint, 12);
    icons::paint(ui, Rect::xywh(row.min_x + 25, row.center_y() - 8, 16, 16), open ? "folder-open" : "folder",
                 r.hovered ? p.text : p.muted, 16);
    // Room kept free at the right end: 34 for the menu button, 46 for the length text, 10 when
    // neither is shown. A row 248 wide with a length leaves 248 - 48 - 46 = 154 for the name.
    const float reserve = r.hovered ? 34.0f : project.seconds > 0 ? 46.0f : 10.0f;
    widgets::text(ui, LEFT_CENTER, project.name, fonts::jk(600, 13), p.text, row.min_x + 48, row.center_y(),
                  std::max(1.0f, row.width() - 48 - reserve));
    bool menu_clicked = false;
    if (over(row) || menu_here) {
        if (const auto b = dots(ui, p, row, project.id)) {
            state.menu_for = project.id;
            state.menu_at = *b;
            state.menu_project = true;
            menu_clicked = true;
        }
    } else if (project.seconds > 0) {
        widgets::text(ui, RIGHT_CENTER, kavro_core::format::length_text(project.seconds), fonts::jk(500, 11), p.faint,
                      row.max_x - 10, row.center_y(), 0);
    }
    // The button lies inside the row, so its click is ruled out here; otherwise opening the menu
    // could also fold or unfold the project.
    if (r.clicked && !menu_clicked) toggle(state.expanded, project.id);
}

// The projects that match the search, each with its chats when open; returns where the list ends.
float project_rows(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& query,
                   float x0, float x1, float y, float bottom) {
    const auto& data = state.data;
    for (std::size_t i = 0; i < data.projects.size(); ++i) {
        const auto& project = data.projects[i];
        const auto chat_matches = [&](const live::Chat& c) { return query.empty() || matches(c.title, query); };
        // During a search a project stays if its own name matches or at least one of its chats
        // does.
        if (!query.empty() && !matches(project.name, query) &&
            std::none_of(project.chats.begin(), project.chats.end(), chat_matches)) {
            continue;
        }
        if (y + 34 > bottom) break;
        // A search shows every listed project open so that matching chats are seen; the expanded
        // set is left alone and applies again once the search is cleared.
        const bool open = !query.empty() || contains(state.expanded, project.id);
        project_row(state, ui, p, project, i, open, Rect{x0 + 6, y, x1 - 6, y + 34});
        y += 36;
        if (!open) continue;
        for (const auto& chat : project.chats) {
            if (!chat_matches(chat)) continue;
            // This leaves only the inner loop, but y has not moved, so the same test stops the
            // outer loop at the next listed project.
            if (y + 34 > bottom) break;
            y = chat_row(state, ui, p, chat, i, x0, x1, y, 40) + 2;
        }
    }
    return y;
}

// Recents: the chats of no project that match the search.
void recent_rows(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& query, float x0,
                 float x1, float y, float bottom) {
    // Pointers into state.data.chats, good for this call only: a new listing replaces that data in
    // the update step, before anything is drawn.
    std::vector<const live::Chat*> loose;
    for (const auto& c : state.data.chats) {
        if (query.empty() || matches(c.title, query)) loose.push_back(&c);
    }
    y += 10;
    // Without a matching chat, or with 60 points or less to spare, the heading is left out
    // together with its rows.
    if (y + 60 < bottom && !loose.empty()) {
        y = section(ui, p, state.sample ? "Sample chats" : "Recents", std::nullopt, x0, x1, y, nullptr);
        for (const auto* c : loose) {
            if (y + 34 > bottom) break;
            y = chat_row(state, ui, p, *c, std::nullopt, x0, x1, y, 14) + 2;
        }
    }
}

// The two limits cards at the foot.
void limit_cards(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, float x0, float x1,
                 float limits_top) {
    // The plan is named only when the CLI reported it; sample figures are marked as samples.
    const auto& read = state.agent.chatgpt_limits;
    const std::string chatgpt = state.sample         ? std::string("ChatGPT limits \u00b7 sample")
                                : read && read->plan ? fmt::format("ChatGPT limits \u00b7 {}", *read->plan)
                                                     : std::string("ChatGPT limits");
    const float next = limits(ui, p, state.faces, chatgpt, state.data.chatgpt_limits, x0, x1, limits_top);
    (void)limits(ui, p, state.faces, state.sample ? "Claude limits \u00b7 sample" : "Claude limits",
                 state.data.claude_limits, x0, x1, next + 8);
}

}  // namespace

void panel(AppSide& app, screens::ChatUi& state, const ui::Ui& parent, const Rect& rect) {
    const theme::Palette p = app.palette();
    ui::fill_rect(parent, rect, p.bg_soft);
    ui::line(parent, rect.max_x - 0.5f, rect.min_y, rect.max_x - 0.5f, rect.max_y, p.line, 1);
    const ui::Ui ui = parent.child("chat-sidebar");
    const float x0 = rect.min_x, x1 = rect.max_x, y1 = rect.max_y;
    const float search_bottom = search_box(state, ui, p, rect);

    bool new_project = false;
    // Before the owner has anything of their own the lists hold samples, and say so.
    float y = section(ui, p, state.sample ? "Sample projects" : "Projects",
                      std::pair{std::string_view("folder-plus"), std::string_view("New project")}, x0, x1,
                      search_bottom + 18, &new_project);
    // The page draws its dialogs after this column, so the request is already set when they are
    // reached.
    if (new_project) state.dialog = screens::dialog::NewProject{};

    // A search of spaces alone trims to an empty query and filters nothing.
    const std::string query = kavro_core::icu_text::lower(kavro_core::text::trim(state.search));
    // Taken up from the bottom edge: in a column ending at 800 with 2 and 1 limit rows, the cards
    // start at 800 - 182 = 618 and the lists must end by 606.
    const float limits_top = y1 - limits_height(state.data.chatgpt_limits.size(), state.data.claude_limits.size());
    const float bottom = limits_top - 12;
    y = project_rows(state, ui, p, query, x0, x1, y, bottom);
    recent_rows(state, ui, p, query, x0, x1, y, bottom);
    limit_cards(state, ui, p, x0, x1, limits_top);
}

}  // namespace kavro_editor::chat::sidebar
