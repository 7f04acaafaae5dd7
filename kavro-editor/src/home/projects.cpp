/*
 * Draws the home's projects section and holds the layout sums and small controls its grid and list
 * share. section() takes the projects to show, draws the header row and passes the rest of the
 * area to grid() or list(), each of which returns the y where it ended. Everything is drawn and
 * handled in the same pass, and what must last between passes, such as the filter, the open menu,
 * the picks and the rename in progress, is kept in the application's home state. A change made by
 * a click may therefore show only on the next pass.
 */
#include "kavro_editor/home/projects.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "detail/interact.h"
#include "home/project_cards.h"
#include "kavro_core/frames.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/home/cards.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::home::projects {
namespace {

// Places the title, count and shape filter from the left, and the view switch, sort and account
// buttons from the right, each measured from its neighbour's edge. Returns the y for the content:
// 34 for the row plus 14 of space.
float header_row(app::PageServices& app, const ui::Ui& ui, std::size_t count, float x, float y, float width) {
    const theme::Palette p = app.palette();
    const float R = x + width;
    const float mid = y + 17;
    const auto title = widgets::heading(ui, LEFT_CENTER, "Projects", 700, p.text, x, mid, 17, 0);

    const std::string number = fmt::format("{}", count);
    const fonts::FontId badge_font = fonts::jk(600, 12);
    const float bw = widgets::text_width(ui, number, badge_font) + 18;
    const Rect badge{x + title.width + 12, mid - 10, x + title.width + 12 + bw, mid + 10};
    ui::fill_rect(ui, badge, p.control, 10);
    widgets::text(ui, CENTER, number, badge_font, p.muted, badge.center_x(), badge.center_y(), 0);

    std::array<std::string_view, std::size(view::FILTER_LABELS)> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i] = view::FILTER_LABELS[i].label;
    }
    // The filter's enum value is used as the index of the current pill, so FILTER_LABELS has to
    // list the filters in enum order.
    const auto filter = widgets::pills(ui, p, labels, static_cast<std::size_t>(app.home_ui().shape_filter), "filter",
                                       badge.max_x + 22, y);
    if (filter.clicked) {
        app.home_ui().shape_filter = view::FILTER_LABELS[*filter.clicked].filter;
    }

    // View switch.
    const Rect frame{R - 66, y, R, y + 34};
    ui::fill_rect(ui, frame, p.card, 10);
    for (int v = 0; v < 2; ++v) {
        // The 66-wide frame holds a margin of 4, a 28 button, a gap of 2, another 28 button and a
        // margin of 4.
        const Rect b = Rect::xywh(v == 0 ? R - 62 : R - 32, y + 4, 28, 26);
        const std::string_view label = v == 0 ? "Grid" : "List";
        const auto r = widgets::hit(ui, b, ui.id_of("view", v), label, widgets::Sense::Click);
        const bool current = app.prefs().list_view == (v == 1);
        if (current) {
            ui::fill_rect(ui, b, p.control, 7);
        }
        icons::paint(ui, b, v == 0 ? "layout-grid" : "list", current || r.hovered ? p.text : p.muted, 16);
        if (r.clicked) {
            app.set_list_view(v == 1);
        }
    }

    // Sort button.
    const std::string_view sort_label = view::sort_label(app.prefs().sort);
    // The text gets 12 on each side, and 20 more make room for the chevron.
    const float sw = widgets::text_width(ui, sort_label, fonts::jk(600, 12.5f)) + 24 + 20;
    const Rect sort{frame.min_x - 8 - sw, y, frame.min_x - 8, y + 34};
    const auto sr =
        widgets::hit(ui, sort, ui.id_of("sort"), fmt::format("Sort by: {}", sort_label), widgets::Sense::Click);
    ui::fill_rect(ui, sort, p.card, 10);
    const Color sort_ink = sr.hovered ? p.text : p.muted;
    widgets::text(ui, LEFT_CENTER, sort_label, fonts::jk(600, 12.5f), sort_ink, sort.min_x + 12, mid, 0);
    icons::paint(ui, Rect{sort.max_x - 25, mid - 7, sort.max_x - 11, mid + 7}, "chevron-down", sort_ink, 14);
    if (sr.clicked) {
        // The menu opens at y + 40, which is 6 below the 34-high button.
        app.home_ui().home_menu = app::menu::Sort{sort.min_x, y + 40};
    }

    // Account button.
    if (app.cloud().running()) {
        const std::string_view words = "From my account";
        const float aw = widgets::text_width(ui, words, fonts::jk(600, 12.5f)) + 24 + 22;
        const Rect account{sort.min_x - 8 - aw, y, sort.min_x - 8, y + 34};
        const auto ar = widgets::hit(ui, account, ui.id_of("from-account"), words, widgets::Sense::Click);
        ui::fill_rect(ui, account, p.card, 10);
        const Color ink = ar.hovered ? p.text : p.muted;
        icons::paint(ui, Rect{account.min_x + 12.5f, mid - 7.5f, account.min_x + 27.5f, mid + 7.5f}, "cloud-download",
                     ink, 15);
        widgets::text(ui, LEFT_CENTER, words, fonts::jk(600, 12.5f), ink, account.min_x + 34, mid, 0);
        if (ar.clicked) {
            app.cloud().open_dialog();
        }
    }
    return y + 48;
}

}  // namespace

namespace detail {

// There is a single rename slot, so at most one project is being renamed at a time.
bool renaming(const app::HomeUi& home, std::string_view id) { return home.renaming && home.renaming->id == id; }

// Opens the card menu at the pointer, or at `fallback` when the pointer is not known.
void open_card_menu(app::HomeUi& home, std::string_view id, float fx, float fy) {
    const auto at = ui::pointer();
    // The id is copied into the menu because the view passed in may not live as long. This
    // replaces whatever menu was open.
    home.home_menu = app::menu::Card{std::string(id), at ? at->first : fx, at ? at->second : fy};
}

}  // namespace detail

// Fits as many cards as can be at least 196 wide with gaps of 18, then stretches them to fill the
// width. For 900, 918 / 214 gives 4 columns of 211.5. A very narrow area still gets one column,
// which also keeps callers from dividing by zero.
GridShape grid_shape(float width) {
    const int n = std::max(static_cast<int>(std::floor((width + 18) / 214)), 1);
    return {n, (width - 18.0f * static_cast<float>(n - 1)) / static_cast<float>(n)};
}

float grid_height(std::size_t count, int columns) {
    // Rounds up to whole rows: 7 cards in 3 columns make 3 rows, 3 * 217 + 2 * 22 = 695 high.
    const auto rows =
        static_cast<float>((count + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
    // Zero rows need their own case, as the formula would give -22.
    return rows == 0 ? 0 : 217 * rows + 22 * (rows - 1);
}

std::array<Column, 7> list_columns(float x, float W) {
    // The fixed columns add up to 606 and the name column takes the rest, so the row is filled
    // exactly. At a width of 1000 the name column is 394. A change to a fixed width must also
    // change the 606.
    const float widths[7] = {40, 76, W - 606, 120, 110, 110, 150};
    std::array<Column, 7> out{};
    float left = x;
    for (std::size_t i = 0; i < 7; ++i) {
        out[i] = {left, widths[i]};
        left += widths[i];
    }
    return out;
}

// Sizes a frame of ratio `a` to at most 88 percent of the area. In 200 by 170, 16:9 is set by
// width to 176 by 99, while 9:16 is set by height to about 84 by 150. When the minimum applies,
// the side is cut and the ratio is no longer exact.
std::pair<float, float> framed_size(float a, float W, float H) {
    if (a > 1.2f) {
        return {0.88f * W, std::min(0.88f * W / a, 0.88f * H)};
    }
    return {std::min(0.88f * H * a, 0.88f * W), 0.88f * H};
}

// Blends 12 percent of the accent into the card colour and returns it opaque, so the row does not
// depend on what is painted beneath it.
Color selected_row(bool night) {
    const theme::Palette p = theme::Palette::of(night);
    auto mix = [](std::uint8_t s, std::uint8_t a) {
        return static_cast<std::uint8_t>(std::lround(0.88 * s + 0.12 * a));
    };
    return {mix(p.card.r, p.accent_fill.r), mix(p.card.g, p.accent_fill.g), mix(p.card.b, p.accent_fill.b), 255};
}

void rename_field(app::PageServices& app, const ui::Ui& ui, const Rect& rect, std::string_view id, float size) {
    // Leaving early here is what allows the dereferences of `renaming` further down.
    if (!detail::renaming(app.home_ui(), id)) {
        return;
    }
    const theme::Palette p = app.palette();
    ui::fill_rect(ui, rect, p.card, 8);
    ui::stroke_rect(ui, rect, p.accent_fill, 8, 1.5f);
    const Rect inner{rect.min_x + 6, rect.min_y + 3, rect.max_x - 6, rect.max_y - 3};
    // Edits the text held in the home state directly, so what was typed lasts from one pass to the
    // next.
    const auto edit = widgets::text_edit(ui, inner, ui.id_of("rename", id), app.home_ui().renaming->text,
                                         fonts::jk(700, size), p.text, "Project name", true);
    if (edit.lost_focus) {
        // Copied before the reset destroys it. The edit is closed first and the rename sent
        // afterwards; leaving with Escape drops the new text.
        const app::Renaming done = *app.home_ui().renaming;
        app.home_ui().renaming.reset();
        if (!edit.escaped) {
            app.rename(done.id, done.text);
        }
    }
}

// Draws a tick and reports a click, but keeps no state: the caller changes its own selection. The
// clickable area is 26 wide around an 18 box, which makes it easier to hit.
bool tick(const ui::Ui& ui, bool night, bool ticked, bool mixed, std::string_view label, float cx, float cy) {
    const theme::Palette p = theme::Palette::of(night);
    const Rect box{cx - 9, cy - 9, cx + 9, cy + 9};
    const Rect area{cx - 13, cy - 13, cx + 13, cy + 13};
    const auto id = ui.id_of("tick", label);
    const auto r = widgets::detail::interact(ui, area, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::CheckBox, std::string(label), area, true, ticked});
    if (r.hovered) {
        ui::pointing_hand();
    }
    if (ticked || mixed) {
        ui::fill_rect(ui, box, p.accent_fill, 5);
        // A full tick wins if both flags are set; the dash is for a partial selection.
        if (mixed && !ticked) {
            ui::line(ui, cx - 4, cy, cx + 4, cy, ui::WHITE, 2);
        } else {
            ui::line(ui, cx - 4, cy, cx - 1, cy + 3, ui::WHITE, 2);
            ui::line(ui, cx - 1, cy + 3, cx + 4.5f, cy - 3, ui::WHITE, 2);
        }
    } else {
        ui::stroke_rect(ui, box, p.faint, 5, 1.6f);
    }
    return r.clicked;
}

float section(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    // Taken before the header handles its clicks, so a newly chosen shape filter applies from the
    // next pass.
    const auto shown = app.shown();
    const float top = header_row(app, ui, shown.size(), x, y, width);
    if (shown.empty()) {
        widgets::text(ui, LEFT_TOP, "No project has that shape.", fonts::jk(500, 14), app.palette().muted, x, top, 0);
        return top + 20;
    }
    return app.prefs().list_view ? list(app, ui, shown, x, top, width) : grid(app, ui, shown, x, top, width);
}

}  // namespace kavro_editor::home::projects
