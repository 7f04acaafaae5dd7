// The filling window: a modal card listing a kept template's scenes, where each scene gets a picture or clip.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/templates.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/templates/page.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::templates {
namespace {

using ui::Color;
using ui::Rect;
using widgets::LEFT_TOP;

// The Choose button in the rows uses these two by day and by night, the darker one under the
// pointer.
constexpr Color ACCENT = Color::hex(0xC9441C);
constexpr Color ACCENT_DARK = Color::hex(0xA93716);

struct Colors {
    Color card;
    Color border;
    Color row;
    Color text;
    Color muted;
    // Already multiplied by its alpha: in the light colours blue 6 at alpha 35 becomes 6 * 35 /
    // 255, about 0.8, stored as 1, while 3 and 2 round to 0.
    Color shadow;
};

Colors colors(bool night) {
    if (night) {
        return {Color::hex(0x1C1C1C), Color::hex(0x262626), Color::hex(0x262626),
                Color::hex(0xE0E0E0), Color::hex(0x949494), Color{0, 0, 0, 96}};
    }
    // rgb(3, 2, 6) at alpha 35, premultiplied.
    return {Color::hex(0xFFFFFF), Color::hex(0xE3E3E3), Color::hex(0xEDEDED),
            Color::hex(0x262626), Color::hex(0x666666), Color{0, 0, 1, 35}};
}

// One scene row; sets `answer` when its "Choose…" or clear button was pressed.
void scene_row(const ui::Ui& ui, const Colors& c, const Rect& row, std::size_t i, const kavro_core::json::Object& slot,
               const std::optional<std::filesystem::path>& pick, std::optional<FillAnswer>& answer) {
    ui::fill_rect(ui, row, c.row, 8);
    const float mid = row.center_y();
    const bool clip = kavro_core::templates::slot_takes_clip(slot);
    icons::paint(ui, {row.min_x + 20, mid - 8, row.min_x + 36, mid + 8}, clip ? "film" : "image", c.muted, 16);
    const double seconds = kavro_core::templates::slot_length(slot);
    // The text starts 40 in and is given the row width less 200, so it ends 160 before the right
    // edge, clear of the Choose button that begins at 120.
    widgets::text(ui, LEFT_TOP,
                  fmt::format("Scene {} \u00B7 {} \u00B7 {:.1f} s", i + 1, clip ? "a clip" : "a picture", seconds),
                  fonts::jk(700, 12.5f), c.text, row.min_x + 40, row.min_y + 7, row.width() - 200);
    widgets::text(ui, LEFT_TOP, pick ? file_name(*pick) : std::string("Empty \u2014 repeats another file"),
                  fonts::jk(500, 12), pick ? c.text : c.muted, row.min_x + 40, row.min_y + 25, row.width() - 200);

    const Rect choose = Rect::xywh(row.max_x - 120, mid - 14, 84, 28);
    // The index makes the id differ from row to row. The label counts scenes from 1, while the
    // answer carries i, which counts from 0.
    const auto r = widgets::hit(ui, choose, ui.id_of("tpl-fill-choose", i),
                                fmt::format("Choose a file for scene {}", i + 1), widgets::Sense::Click);
    ui::fill_rect(ui, choose, r.hovered ? ACCENT_DARK : ACCENT, 7);
    widgets::text(ui, widgets::CENTER, "Choose\u2026", fonts::jk(700, 12), ui::WHITE, choose.center_x(),
                  choose.center_y(), 0);
    if (r.clicked) {
        answer = FillAnswer{FillAnswer::Action::Choose, i};
    }
    // An empty scene has nothing to clear, so its row ends here without the x button.
    if (!pick) {
        return;
    }
    const Rect clear = Rect::xywh(row.max_x - 30, mid - 12, 24, 24);
    const auto x = widgets::hit(ui, clear, ui.id_of("tpl-fill-clear", i), fmt::format("Empty scene {}", i + 1),
                                widgets::Sense::Click);
    if (x.hovered) {
        ui::fill_rect(ui, clear, c.card, 6);
    }
    icons::paint(ui, {clear.min_x + 5.5f, clear.min_y + 5.5f, clear.max_x - 5.5f, clear.max_y - 5.5f}, "x", c.muted,
                 13);
    if (x.clicked) {
        answer = FillAnswer{FillAnswer::Action::Clear, i};
    }
}

}  // namespace

Rect filling_card(const Rect& screen, std::size_t scenes) {
    const float w = std::min(screen.width() - 40, 560.0f);
    // At most eight rows count towards the height; further ones are reached by scrolling. Three
    // scenes give 170 + 156 = 326, eight or more give 586.
    const float h = 170 + 52 * static_cast<float>(std::min<std::size_t>(scenes, 8));
    return Rect::xywh(screen.center_x() - w / 2, screen.center_y() - h / 2, w, h);
}

// Draws one frame of the window and reports what was pressed; filling is only read, so acting on
// the answer is up to the caller. An empty result means nothing was pressed. If several answers
// come in one frame the last one written wins, which puts Cancel, or Escape, above Make, Make
// above the rows, and the rows above Choose several.
std::optional<FillAnswer> filling_window(const ui::Ui& ui, const Rect& screen, const Rect& card, bool night,
                                         const Filling& filling, bool escape) {
    const Colors c = colors(night);
    const theme::Palette p = theme::Palette::of(night);
    std::optional<FillAnswer> answer;
    const ui::Ui area = ui::begin_floating(ui.gui(), "tpl-fill", screen);
    backdrop::scrim(area, screen, Color{0, 0, 0, 140});
    ui::shadow(area, card, c.shadow, 12, 0, 12, 32);
    ui::fill_rect(area, card, c.card, 12);
    ui::stroke_rect(area, card, c.border, 12, 1);
    const std::string title = fmt::format("Fill \u201c{}\u201d", filling.video_template.name);
    (void)widgets::hit(area, card, area.id_of("tpl-fill-card"), title, widgets::Sense::Hover);

    const float L = card.min_x;
    const float T = card.min_y;
    const float R = card.max_x;
    const float B = card.max_y;
    widgets::text(area, LEFT_TOP, title, fonts::jk(700, 17), c.text, L + 20, T + 18, card.width() - 40);
    widgets::text(area, LEFT_TOP, "Choose a file for each scene. An empty scene repeats your other files.",
                  fonts::jk(500, 12.5f), c.muted, L + 20, T + 44, card.width() - 40);
    if (widgets::button(area, p, Rect::xywh(R - 160, T + 14, 140, 28), "Choose several\u2026", std::nullopt,
                        widgets::ButtonKind::Outline, true, true)
            .clicked) {
        answer = FillAnswer{FillAnswer::Action::Several, 0};
    }

    // The list gives up 76 to the heading and 64 to the buttons, so for three scenes it is 326 -
    // 140 = 186 high, against 156 of rows.
    const Rect list{L + 20, T + 76, R - 20, B - 64};
    const auto scroll = ui::begin_scroll(area, "tpl-fill-list", list);
    const auto& slots = filling.video_template.slots;
    // Bounded by both lists, so picks may be shorter than slots without being read past its end.
    for (std::size_t i = 0; i < slots.size() && i < filling.picks.size(); ++i) {
        // A row is 46 high in steps of 52, which leaves a gap of 6.
        const Rect row = Rect::xywh(scroll.left, scroll.top + 52 * static_cast<float>(i), list.width() - 8, 46);
        scene_row(scroll.ui, c, row, i, slots[i], filling.picks[i], answer);
    }
    // The content height comes from the number of scenes, not from the card, so those past the
    // eighth can be scrolled to.
    ui::end_scroll(52 * static_cast<float>(slots.size()));

    // An empty scene repeats another file, which takes at least one pick, so the last flag follows
    // any_pick() here.
    if (widgets::button(area, p, Rect::xywh(R - 160, B - 48, 140, 32), "Make the video", std::nullopt,
                        widgets::ButtonKind::Primary, true, filling.any_pick())
            .clicked) {
        answer = FillAnswer{FillAnswer::Action::Make, 0};
    }
    if (widgets::button(area, p, Rect::xywh(R - 258, B - 48, 90, 32), "Cancel", std::nullopt,
                        widgets::ButtonKind::Outline, true, true)
            .clicked ||
        escape) {
        answer = FillAnswer{FillAnswer::Action::Cancel, 0};
    }
    ui::end_floating();
    return answer;
}

}  // namespace kavro_editor::templates
