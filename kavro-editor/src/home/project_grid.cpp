// The home's projects as a grid of cards: each card's cover (its picture framed to the project's shape, its shape
// and length chips), its name, its menu and its tick.
#include "kavro_core/format.h"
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

using detail::open_card_menu;
using detail::renaming;
constexpr Color BLACK{0, 0, 0, 255};
// Black at 148 of 255, a bit under 60 percent opaque. The text chips and the menu button share it
// so that they look alike on a picture.
constexpr Color CHIP_FILL{0, 0, 0, 148};

// The home has one menu slot, which can also hold the sort menu. get_if gives null for any other
// kind of menu, so an open sort menu marks no card.
bool menu_open_for(const app::HomeUi& home, std::string_view id) {
    if (!home.home_menu) {
        return false;
    }
    const auto* card = std::get_if<app::menu::Card>(&*home.home_menu);
    return card != nullptr && card->id == id;
}

// A dark chip with white text: width = text + 14.
void dark_label(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, float left, float top,
                float height) {
    // The 14 is 7 on each side, as the text is centred. cover() repeats this sum to right-align
    // the length chip, so the two must change together.
    const float w = widgets::text_width(ui, text, font) + 14;
    const Rect box = Rect::xywh(left, top, w, height);
    ui::fill_rect(ui, box, CHIP_FILL, 6);
    widgets::text(ui, CENTER, text, font, ui::WHITE, box.center_x(), box.center_y(), 0);
}

}  // namespace

// Paints a project's picture into `r` in one of two ways. List rows pass `small` and get just the
// picture on black; grid cards get the blurred backdrop, the framed picture and the chips.
void cover(app::PageServices& app, const ui::Ui& ui, const Rect& r, const HomeProject& project, float radius,
           bool small) {
    const theme::Palette p = app.palette();
    const auto tex = project.thumbnail ? app.textures().data_url(app.gui(), *project.thumbnail) : std::nullopt;
    if (small) {
        ui::fill_rect(ui, r, BLACK, radius);
        if (tex) {
            textures::paint_cover(ui, *tex, r, radius, 1);
        }
        return;
    }
    ui::fill_rect(ui, r, p.card, radius);
    const float W = r.width();
    const float H = r.height();
    if (tex) {
        // The thumbnail can be dereferenced here because `tex` is set only when the project has
        // one. If there is no blurred copy, the plain card colour stays as the backdrop.
        if (const auto soft = app.textures().blurred(app.gui(), *project.thumbnail)) {
            // The backdrop reaches a tenth past each edge: a 200 by 170 cover gets a 240 by 204
            // image. The clip pushed below keeps that overhang off the neighbouring cards.
            const Rect big{r.min_x - 0.1f * W, r.min_y - 0.1f * H, r.max_x + 0.1f * W, r.max_y + 0.1f * H};
            const auto uv = textures::cover_range(static_cast<float>(soft->width), static_cast<float>(soft->height),
                                                  big.width(), big.height());
            ui::push_clip(ui, r);
            ui::image(ui, *soft, big, uv.u0, uv.v0, uv.u1, uv.v1, Color{56, 56, 56, 56});
            ui::pop_clip(ui);
        }
        // A project without a frame counts as 16:9, the same default shape_class() uses, so the
        // card and the shape filter agree.
        const auto ratio = kavro_core::frames::ratio(project.frame.value_or("16:9"));
        const auto [fw, fh] = framed_size(static_cast<float>(ratio.width / ratio.height), W, H);
        const Rect framed{r.center_x() - fw / 2, r.center_y() - fh / 2, r.center_x() + fw / 2, r.center_y() + fh / 2};
        ui::fill_rect(ui, framed, BLACK, 6);
        textures::paint_cover(ui, *tex, framed, 6, 1);
    } else {
        icons::paint(ui, Rect{r.center_x() - 12, r.center_y() - 22, r.center_x() + 12, r.center_y() + 2}, "scissors",
                     p.faint, 24);
        // An absent clip count is treated as zero, so the hint shows for it too.
        if (project.clips.value_or(0) == 0) {
            widgets::text(ui, CENTER, "Empty \xE2\x80\x94 add clips", fonts::jk(600, 12), p.faint, r.center_x(),
                          r.center_y() + 16, 0);
        }
    }
    dark_label(ui, cards::shape_text(project), fonts::jk(700, 10.5f), r.min_x + 10, r.min_y + 10, 19);
    const std::string length = kavro_core::format::length_text(project.duration);
    const fonts::FontId length_font = fonts::jk(700, 11);
    // The chip's width has to be known before its left edge can be set 10 in from the right, so it
    // is measured with the same font and padding as dark_label().
    const float lw = widgets::text_width(ui, length, length_font) + 14;
    dark_label(ui, length, length_font, r.max_x - 10 - lw, r.max_y - 10 - 20, 20);
}

// Lays out, draws and handles input for the cards in one pass, then returns the y just below the
// last row. Clicks are acted on as each card is reached.
float grid(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>& shown, float x, float top,
           float width) {
    const theme::Palette p = app.palette();
    const GridShape g = grid_shape(width);
    const auto now = std::chrono::system_clock::now();
    const Rect visible = ui::visible_rect();
    std::optional<std::string> hovered;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const HomeProject& project = shown[i];
        // A row step is the 217 card height plus a 22 gap, the same figures grid_height() uses.
        // With 3 columns, card 7 is in row 2, at top + 478.
        const auto row_top = top + static_cast<float>(i / static_cast<std::size_t>(g.columns)) * 239;
        // Cards out of sight are not drawn: a long list would overflow the painter's vertex limit.
        if (row_top > visible.max_y || row_top + 217 < visible.min_y) {
            // A skipped card takes no hover or click either. The returned height still counts it,
            // so the scroll length does not depend on what is visible.
            continue;
        }
        const int col = static_cast<int>(i % static_cast<std::size_t>(g.columns));
        const auto row = static_cast<float>(i / static_cast<std::size_t>(g.columns));
        const float cx = x + static_cast<float>(col) * (g.card_width + 18);
        const float cy = top + row * 239;
        const Rect cover_rect = Rect::xywh(cx, cy, g.card_width, 170);
        const Rect card = Rect::xywh(cx, cy, g.card_width, 217);

        // Hover is tested over the whole 217-high card, but clicks only over the 170-high cover,
        // so a click on the name or the line under it does not open the project.
        const auto hover = widgets::detail::interact(ui, card, ui.id_of("card-area", project.id), widgets::Sense::Hover,
                                                     widgets::detail::Overlap::Yes);
        const auto r = widgets::hit_below(ui, cover_rect, ui.id_of("card", project.id), project.name);
        const bool card_hovered = hover.hovered || r.hovered;
        if (card_hovered) {
            ui::pointing_hand();
            hovered = project.id;
        }
        // An open menu keeps the accent outline and the menu button in place after the pointer has
        // left the card.
        const bool menu_open = menu_open_for(app.home_ui(), project.id);
        cover(app, ui, cover_rect, project, 12, false);
        if (card_hovered || menu_open) {
            ui::stroke_rect(ui, cover_rect, p.accent_fill, 12, 2);
        } else {
            ui::stroke_rect(ui, cover_rect, p.line, 12, 1);
        }
        // The click is only noted here and acted on at the end of the card, where it can be
        // weighed against a click on the cover beneath it.
        bool more_clicked = false;
        Rect more{cover_rect.max_x - 10 - 30, cover_rect.min_y + 10, cover_rect.max_x - 10, cover_rect.min_y + 36};
        if (card_hovered || menu_open) {
            const auto mr = widgets::hit(ui, more, ui.id_of("more", project.id),
                                         fmt::format("More for {}", project.name), widgets::Sense::Click);
            ui::fill_rect(ui, more, CHIP_FILL, 7);
            icons::paint(ui, more, "ellipsis", ui::WHITE, 16);
            more_clicked = mr.clicked;
        }
        // Read once, before rename_field(), which may end the edit in this very frame. The name
        // and the line below it then use the same layout.
        const bool editing = renaming(app.home_ui(), project.id);
        if (editing) {
            rename_field(app, ui, Rect::xywh(cx, cy + 178, g.card_width, 26), project.id, 13.5f);
        } else {
            widgets::text(ui, LEFT_TOP, project.name, fonts::jk(700, 13.5f), p.text, cx, cy + 180, g.card_width);
        }
        // The rename field ends at cy + 204, so this line moves down from 200 to 206 while the
        // name is edited.
        widgets::text(ui, LEFT_TOP,
                      fmt::format("{} \xC2\xB7 {}", view::when_words(project.updated_at, now),
                                  view::size_words(project.folder_size)),
                      fonts::jk(500, 12), p.muted, cx, cy + (editing ? 206 : 200), g.card_width);
        // The menu button lies inside the cover, so it is checked first; otherwise one press could
        // also open the project.
        if (more_clicked) {
            app.home_ui().home_menu = app::menu::Card{project.id, more.min_x, more.max_y + 6};
        } else if (r.clicked) {
            app.open(project.id);
        } else if (r.secondary_clicked) {
            open_card_menu(app.home_ui(), project.id, card.center_x(), card.center_y());
        }
    }
    // Written on each pass, also when empty, so the id of a card the pointer has left does not
    // linger.
    app.home_ui().hovered = hovered;
    return top + grid_height(shown.size(), g.columns);
}

}  // namespace kavro_editor::home::projects
