#include "kavro_editor/trash.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>

#include "detail/interact.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/overlays.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::trash {
namespace {

using ui::Rect;
constexpr widgets::Anchor LEFT_TOP{widgets::HAlign::Left, widgets::VAlign::Top};
constexpr widgets::Anchor LEFT_CENTER{widgets::HAlign::Left, widgets::VAlign::Center};
constexpr widgets::Anchor RIGHT_TOP{widgets::HAlign::Right, widgets::VAlign::Top};

}  // namespace

std::string days_left_words(std::uint64_t days) { return fmt::format("{} day{} left", days, days == 1 ? "" : "s"); }

std::string footer_words(std::size_t count, std::uint64_t bytes) {
    return fmt::format("{} project{} \xC2\xB7 {}", count, count == 1 ? "" : "s", home::view::size_words(bytes));
}

namespace {

// The panel's head: the title, the line under it and the close button.
void drawer_head(app::PageServices& app, const ui::Ui& layer, const theme::Palette& p, const Rect& panel) {
    const float L = panel.min_x;
    const float T = panel.min_y;
    const float R = panel.max_x;
    const float B = panel.max_y;
    ui::shadow(layer, panel, p.shadow, 0, 0, 12, 32);
    widgets::detail::interact(layer, panel, layer.id_of("trash-panel"), widgets::Sense::Click,
                              widgets::detail::Overlap::Yes);
    ui::fill_rect(layer, panel, p.card);
    ui::line(layer, L + 0.5f, T, L + 0.5f, B, p.line, 1);

    widgets::text(layer, LEFT_TOP, "Trash", fonts::jk(700, 19), p.text, L + 24, T + 22, 0);
    widgets::text(layer, LEFT_TOP, "Projects stay here 30 days, then go for good.", fonts::jk(500, 12.5f), p.muted,
                  L + 24, T + 48, R - L - 52);
    const Rect close{R - 24 - 32, T + 18, R - 24, T + 50};
    if (widgets::icon_button(layer, p, close, "x", "Close", false).clicked) {
        app.open_trash(false);
    }
    ui::line(layer, L, T + 82, R, T + 82, p.line, 1);
    ui::line(layer, L, B - 70, R, B - 70, p.line, 1);
}

// One trashed project: its picture, name, days left and when it was deleted, with Restore and Delete forever.
void trashed_row(app::PageServices& app, const ui::Ui& body, const theme::Palette& p,
                 const kavro_core::shelf::Trashed& row, std::chrono::system_clock::time_point now, float sl, float sr,
                 float y) {
    const Rect thumb = Rect::xywh(sl + 24, y + 12, 58, 58);
    ui::fill_rect(body, thumb, p.control, 10);
    const auto tex = row.thumbnail ? app.textures().data_url(app.gui(), *row.thumbnail) : std::nullopt;
    if (tex) {
        textures::paint_cover(body, *tex, thumb, 10, 1);
    } else {
        icons::paint(body, thumb, "film", p.faint, 20);
    }
    const std::string days = days_left_words(row.days_left);
    const auto days_size = widgets::text(body, RIGHT_TOP, days, fonts::jk(500, 12.5f),
                                         row.days_left <= 3 ? p.danger : p.muted, sr - 24, y + 14, 0);
    widgets::text(body, LEFT_TOP, row.name, fonts::jk(700, 13.5f), p.text, sl + 96, y + 14,
                  std::max(1.0f, sr - 24 - days_size.width - 14 - (sl + 96)));
    widgets::text(body, LEFT_TOP,
                  fmt::format("deleted {} \xC2\xB7 {}", home::view::when_words(row.deleted_at, now),
                              home::view::size_words(row.bytes)),
                  fonts::jk(500, 12), p.muted, sl + 96, y + 32, 0);
    const fonts::FontId small = fonts::jk(700, 12);
    const float rw = widgets::text_width(body, "Restore", small) + 24;
    const Rect restore = Rect::xywh(sl + 96, y + 54, rw, 30);
    // Several rows show the same labels: each button's id also holds its place.
    if (widgets::button(body, p, restore, "Restore", std::nullopt, widgets::ButtonKind::Plain, true, true).clicked) {
        app.restore(row.id);
    }
    const float dw = widgets::text_width(body, "Delete forever", small) + 24;
    const Rect forever = Rect::xywh(restore.max_x + 8, y + 54, dw, 30);
    if (widgets::button(body, p, forever, "Delete forever", std::nullopt, widgets::ButtonKind::Danger, true, true)
            .clicked) {
        app.home_ui().confirm = app::confirm::DeleteForever{row.id};
    }
}

// The foot: how many projects and how much space, and Empty Trash.
void drawer_foot(app::PageServices& app, const ui::Ui& layer, const theme::Palette& p, const Rect& panel,
                 const std::vector<kavro_core::shelf::Trashed>& rows) {
    const float L = panel.min_x;
    const float R = panel.max_x;
    const float B = panel.max_y;
    std::uint64_t total = 0;
    for (const auto& row : rows) {
        total += row.bytes;
    }
    widgets::text(layer, LEFT_CENTER, footer_words(rows.size(), total), fonts::jk(500, 12.5f), p.muted, L + 24, B - 35,
                  0);
    const float ew = widgets::text_width(layer, "Empty Trash", fonts::jk(700, 13.5f)) + 32;
    const Rect empty{R - 24 - ew, B - 54, R - 24, B - 16};
    if (widgets::button(layer, p, empty, "Empty Trash", std::nullopt, widgets::ButtonKind::DangerSoft, false,
                        !rows.empty())
            .clicked) {
        app.home_ui().confirm = app::confirm::EmptyTrash{};
    }
}

}  // namespace

void drawer(app::PageServices& app, const ui::Ui& ui, const Rect& area) {
    const theme::Palette p = app.palette();
    const ui::Ui layer = ui::begin_floating(ui.gui(), "trash", area);
    if (overlays::scrim(app.palette(), layer, area, "trash") && !app.home_ui().confirm) {
        app.open_trash(false);
    }
    const float width = std::min(area.width(), 470.0f);
    const Rect panel{area.max_x - width, area.min_y, area.max_x, area.max_y};
    drawer_head(app, layer, p, panel);

    // Rows from a copy: actions in this frame do not change the list being drawn.
    const std::vector<kavro_core::shelf::Trashed> rows = app.trashed();
    const auto scroll =
        ui::begin_scroll(layer, "trash-scroll", Rect{panel.min_x, panel.min_y + 83, panel.max_x, panel.max_y - 70});
    const ui::Ui body = scroll.ui;
    float height = 0;
    if (rows.empty()) {
        widgets::text(body, LEFT_TOP, "Trash is empty", fonts::jk(500, 14), p.muted, scroll.left + 24, scroll.top + 24,
                      0);
        height = 60;
    } else {
        const auto now = std::chrono::system_clock::now();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const float y = scroll.top + 6 + 100.0f * static_cast<float>(i);
            trashed_row(app, body, p, rows[i], now, scroll.left, scroll.visible.max_x, y);
        }
        height = 100.0f * static_cast<float>(rows.size()) + 12;
    }
    ui::end_scroll(height);
    drawer_foot(app, layer, p, panel, rows);
    ui::end_floating();
}

}  // namespace kavro_editor::trash
