// The templates page: the user's kept video templates as cards (scene strip, "Use", remove) and the intros and
// endings tab, with the filling window drawn over everything while a template is being filled.
#include "kavro_editor/templates/page.h"
#include "kavro_core/format.h"
#include "kavro_core/templates.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_core/library/registry.h"
#include "kavro_core/library/title_cards.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/live.h"
#include "kavro_text/template_layers.h"

namespace kavro_editor::templates {
namespace {

using ui::Rect;
using widgets::LEFT_TOP;

constexpr float CARD_H = 198;
constexpr float ROW_STEP = 214;
constexpr float GAP = 16;

double scene_length(const kavro_core::json::Object& slot) { return kavro_core::templates::slot_length(slot); }

bool is_clip(const kavro_core::json::Object& slot) { return kavro_core::templates::slot_takes_clip(slot); }

struct Grid {
    int columns = 1;
    float card_w = 300;
};

Grid grid_of(float cw) {
    Grid g;
    g.columns = std::clamp(static_cast<int>(std::floor((cw + GAP) / 316)), 1, 4);
    g.card_w = std::min((cw - static_cast<float>(g.columns - 1) * GAP) / static_cast<float>(g.columns), 300.0f);
    return g;
}

Rect card_at(const Grid& g, float x0, float top, std::size_t i) {
    const auto col = static_cast<float>(i % static_cast<std::size_t>(g.columns));
    const auto row = static_cast<float>(i / static_cast<std::size_t>(g.columns));
    return Rect::xywh(x0 + col * (g.card_w + GAP), top + row * ROW_STEP, g.card_w, CARD_H);
}

// The first six scenes side by side, each as wide as its share of their length (at least 6 points).
void scene_strip(const ui::Ui& ui, const theme::Palette& p, const Rect& band, const VideoTemplate& t) {
    const std::size_t shown = std::min<std::size_t>(t.slots.size(), 6);
    if (shown == 0) {
        return;
    }
    const float gaps = static_cast<float>(shown - 1) * 4;
    double total = 0;
    for (std::size_t k = 0; k < shown; ++k) {
        total += scene_length(t.slots[k]);
    }
    total = std::max(total, 0.000001);
    float x = band.min_x;
    for (std::size_t k = 0; k < shown; ++k) {
        const float w = std::max(static_cast<float>((band.width() - gaps) * scene_length(t.slots[k]) / total), 6.0f);
        const Rect scene{x, band.min_y, std::min(x + w, band.max_x), band.max_y};
        ui::fill_rect(ui, scene, p.hover, 6);
        const float cx = scene.center_x();
        const float cy = scene.center_y();
        icons::paint(ui, {cx - 8, cy - 8, cx + 8, cy + 8}, is_clip(t.slots[k]) ? "film" : "image", p.muted, 16);
        x += w + 4;
    }
}

// The "Use" button of a card; true when clicked.
bool use_button(const ui::Ui& ui, const theme::Palette& p, const Rect& c, std::uint32_t id, std::string_view label) {
    const Rect b = Rect::xywh(c.max_x - 74, c.min_y + 94, 56, 28);
    const auto r = widgets::hit(ui, b, id, label, widgets::Sense::Click);
    ui::fill_rect(ui, b, r.hovered ? p.accent_fill_hover : p.accent_fill, 8);
    widgets::text(ui, widgets::CENTER, "Use", fonts::jk(700, 12.5f), ui::WHITE, b.center_x(), b.center_y(), 0);
    return r.clicked;
}

struct CardAsk {
    bool use = false;
    bool remove = false;
};

CardAsk own_card(const ui::Ui& ui, const theme::Palette& p, const Rect& c, const VideoTemplate& t) {
    CardAsk ask;
    ui::fill_rect(ui, c, p.card, 12);
    scene_strip(ui, p, Rect::xywh(c.min_x + 10, c.min_y + 10, c.width() - 20, 120), t);
    ask.use = use_button(ui, p, c, ui.id_of("tpl-use", t.id), fmt::format("Use {}", t.name));
    widgets::text(ui, LEFT_TOP, t.name, fonts::jk(700, 14), p.text, c.min_x + 12, c.min_y + 142, c.width() - 50);
    double total = 0;
    for (const auto& slot : t.slots) {
        total += scene_length(slot);
    }
    const std::string facts =
        fmt::format("{} \u00B7 {} {} \u00B7 {}", t.frame, t.slots.size(), t.slots.size() == 1 ? "scene" : "scenes",
                    kavro_core::format::length_text(total));
    widgets::text(ui, LEFT_TOP, facts, fonts::jk(500, 12), p.muted, c.min_x + 12, c.min_y + 164, c.width() - 24);
    const Rect x = Rect::xywh(c.max_x - 34, c.min_y + 140, 24, 24);
    const auto r = widgets::hit(ui, x, ui.id_of("tpl-remove", t.id), fmt::format("Remove the template {}", t.name),
                                widgets::Sense::Click);
    if (r.hovered) {
        ui::fill_rect(ui, x, p.hover, 6);
    }
    icons::paint(ui, {x.min_x + 5, x.min_y + 5, x.max_x - 5, x.max_y - 5}, "x", p.muted, 14);
    ask.remove = r.clicked;
    return ask;
}

// The library's intro and ending templates, in catalogue order; none while the library is not in.
std::vector<kavro_text::registry::TemplateEntry> intros_and_endings() {
    std::vector<kavro_text::registry::TemplateEntry> out;
    const auto world = kavro_text::live::world();
    if (!world) {
        return out;
    }
    for (const auto& t : world->catalogue->templates) {
        if (t.category == "intro" || t.category == "ending") {
            out.push_back(t);
        }
    }
    return out;
}

// The words an intro or ending card shows: its first title's, else its name.
std::string preview_words(const kavro_text::registry::TemplateEntry& t) {
    const auto parts = kavro_core::library::registry::scene_of(t.scene);
    if (parts.elements != nullptr) {
        for (const auto& e : *parts.elements) {
            const auto element = kavro_core::library::title_cards::element_of(e);
            if (element.type == "text" && element.text) return std::string(*element.text);
        }
    }
    return t.name;
}

// One intro or ending card; true when its "Use" was clicked.
bool text_card(const ui::Ui& ui, const theme::Palette& p, const Rect& c, const kavro_text::registry::TemplateEntry& t) {
    ui::fill_rect(ui, c, p.card, 12);
    const bool dark = t.preview == std::optional<std::string>("dark");
    const Rect preview{c.min_x + 10, c.min_y + 10, c.max_x - 10, c.min_y + 130};
    ui::fill_rect(ui, preview, dark ? ui::Color{0x14, 0x14, 0x18, 255} : ui::Color{0xEC, 0xEC, 0xF0, 255}, 8);
    const auto font = fonts::jk(800, 18);
    const std::string words = preview_words(t);
    const auto [w, h] = widgets::wrapped_size(font, words, preview.width() - 24);
    widgets::paint_wrapped(ui, font, preview.center_x() - w / 2, preview.center_y() - 10 - h / 2,
                           dark ? ui::WHITE : ui::Color{0x14, 0x14, 0x18, 255}, words, preview.width() - 24);
    const bool used = use_button(ui, p, c, ui.id_of("tpl-text-use", t.id), fmt::format("Use {}", t.name));
    widgets::text(ui, LEFT_TOP, t.name, fonts::jk(700, 14), p.text, c.min_x + 12, c.min_y + 142, c.width() - 24);
    const std::string facts =
        fmt::format("{} \u00B7 {}", t.category == "ending" ? "Ending" : "Intro",
                    kavro_core::format::length_text(kavro_text::template_layers::scene_duration(t.scene)));
    widgets::text(ui, LEFT_TOP, facts, fonts::jk(500, 12), p.muted, c.min_x + 12, c.min_y + 164, c.width() - 24);
    return used;
}

// Draws the page's content from (x0, top) and returns the height it takes.
float content(app::PageServices& app, const ui::Ui& ui, float left, float top, float width) {
    auto& st = app.templates_page();
    const theme::Palette p = app.palette();
    const float cw = width - 68;
    const float x0 = left + 34;
    widgets::heading(ui, LEFT_TOP, "Templates", 700, p.text, x0, top + 26, 27, 0);
    widgets::text(ui, LEFT_TOP, "Start a video from a layout you saved. Your files fill its scenes.",
                  fonts::jk(500, 14), p.muted, x0, top + 65, 0);
    const auto& kept = app.prefs().templates;
    const std::string own_label = fmt::format("Your templates \u00B7 {}", kept.size());
    // The intros and endings come from the text catalogue: the program's own and the content library's; the tab
    // stays empty while the fonts and the library load.
    const auto texts = intros_and_endings();
    const std::string text_label = fmt::format("Intros & endings \u00B7 {}", texts.size());
    const std::array<std::string_view, 2> labels = {own_label, text_label};
    const auto tabs = widgets::pills(ui, p, labels, st.tab, "tpl-tabs", x0, top + 103);
    if (tabs.clicked) {
        st.tab = static_cast<std::uint8_t>(*tabs.clicked);
    }
    const float list_top = tabs.track.max_y + 18;
    const Grid g = grid_of(cw);

    if (st.tab == 1) {
        widgets::text(ui, LEFT_TOP, "Use asks for your clips; it opens at the start or the end of the new video.",
                      fonts::jk(500, 13), p.muted, x0, list_top, 0);
        const float grid_top = list_top + 30;
        if (texts.empty()) {
            widgets::text(ui, LEFT_TOP, "The intros and endings are loading.", fonts::jk(500, 13), p.faint, x0,
                          grid_top, 0);
            return grid_top + 24 - top;
        }
        std::optional<std::size_t> chosen;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (text_card(ui, p, card_at(g, x0, grid_top, i), texts[i])) {
                chosen = i;
            }
        }
        if (chosen) {
            app.use_template({texts[*chosen].id, texts[*chosen].category == "ending"});
        }
        const float last_row = static_cast<float>((texts.size() - 1) / static_cast<std::size_t>(g.columns));
        return grid_top + last_row * ROW_STEP + CARD_H + 24 - top;
    }
    if (kept.empty()) {
        widgets::text(ui, LEFT_TOP,
                      "No templates yet. In the editor, Details \u203A Save as template keeps a video\u2019s layout "
                      "here.",
                      fonts::jk(500, 14), p.muted, x0, list_top, 0);
        return list_top + 40 - top;
    }
    std::optional<std::size_t> used;
    std::optional<std::string> removed;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto ask = own_card(ui, p, card_at(g, x0, list_top, i), kept[i]);
        if (ask.use) {
            used = i;
        }
        if (ask.remove) {
            removed = kept[i].id;
        }
    }
    const float last_row = static_cast<float>((kept.size() - 1) / static_cast<std::size_t>(g.columns));
    const float bottom = list_top + last_row * ROW_STEP + CARD_H + 24;
    if (used) {
        st.filling = Filling::of(kept[*used]);
    }
    if (removed) {
        app.remove_template(*removed);
    }
    return bottom - top;
}

bool escape_pressed(const ui::Ui& ui) {
    const auto keys = ui.gui().window().pressed_keys();
    return std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
}

// The filling window and what its answer asks for.
void filling(app::PageServices& app, const ui::Ui& ui) {
    auto& st = app.templates_page();
    if (!st.filling) {
        return;
    }
    const Rect screen = ui::content_rect();
    const Rect card = filling_card(screen, st.filling->picks.size());
    const auto answer = filling_window(ui, screen, card, app.night(), *st.filling, escape_pressed(ui));
    if (!answer) {
        return;
    }
    using Action = FillAnswer::Action;
    switch (answer->action) {
        case Action::Clear:
            if (answer->scene < st.filling->picks.size()) {
                st.filling->picks[answer->scene].reset();
            }
            break;
        case Action::Several: {
            const auto files = app.dialogs().pick_media();
            if (st.filling && !files.empty()) {
                fill_several(*st.filling, files);
            }
            break;
        }
        case Action::Choose: {
            const auto files = app.dialogs().pick_media();
            if (st.filling && !files.empty()) {
                choose_for(*st.filling, answer->scene, files);
            }
            break;
        }
        case Action::Make: {
            Filling taken = std::move(*st.filling);
            st.filling.reset();
            app.fill_template(std::move(taken));
            break;
        }
        case Action::Cancel:
            st.filling.reset();
            break;
    }
}

}  // namespace

void page(app::PageServices& app, const ui::Ui& ui, const Rect& rect) {
    const ui::Ui area = ui.child("templates");
    const auto scroll = ui::begin_scroll(area, "templates-scroll", rect);
    const float used = content(app, scroll.ui, scroll.left, scroll.top, scroll.visible.width());
    ui::end_scroll(std::max(used, rect.height()));
    filling(app, ui);
}

}  // namespace kavro_editor::templates
