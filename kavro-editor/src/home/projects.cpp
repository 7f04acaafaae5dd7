#include "kavro_editor/home/projects.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "detail/interact.h"
#include "kavro_core/frames.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/home/cards.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::home::projects {
namespace {

using ui::Color;
using ui::Rect;
using view::HomeProject;
using widgets::CENTER;
using widgets::LEFT_CENTER;
using widgets::LEFT_TOP;
using widgets::RIGHT_CENTER;
constexpr Color BLACK{0, 0, 0, 255};
constexpr Color CHIP_FILL{0, 0, 0, 148};

bool menu_open_for(const app::HomeUi& home, std::string_view id) {
    if (!home.home_menu) {
        return false;
    }
    const auto* card = std::get_if<app::menu::Card>(&*home.home_menu);
    return card != nullptr && card->id == id;
}

bool renaming(const app::HomeUi& home, std::string_view id) { return home.renaming && home.renaming->id == id; }

// Opens the card menu at the pointer, or at `fallback` when the pointer is not known.
void open_card_menu(app::HomeUi& home, std::string_view id, float fx, float fy) {
    const auto at = ui::pointer();
    home.home_menu = app::menu::Card{std::string(id), at ? at->first : fx, at ? at->second : fy};
}

// A dark chip with white text: width = text + 14.
void dark_label(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, float left, float top,
                float height) {
    const float w = widgets::text_width(ui, text, font) + 14;
    const Rect box = Rect::xywh(left, top, w, height);
    ui::fill_rect(ui, box, CHIP_FILL, 6);
    widgets::text(ui, CENTER, text, font, ui::WHITE, box.center_x(), box.center_y(), 0);
}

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
    const auto filter = widgets::pills(ui, p, labels, static_cast<std::size_t>(app.home_ui().shape_filter), "filter",
                                       badge.max_x + 22, y);
    if (filter.clicked) {
        app.home_ui().shape_filter = view::FILTER_LABELS[*filter.clicked].filter;
    }

    // View switch.
    const Rect frame{R - 66, y, R, y + 34};
    ui::fill_rect(ui, frame, p.card, 10);
    for (int v = 0; v < 2; ++v) {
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
    const float sw = widgets::text_width(ui, sort_label, fonts::jk(600, 12.5f)) + 24 + 20;
    const Rect sort{frame.min_x - 8 - sw, y, frame.min_x - 8, y + 34};
    const auto sr =
        widgets::hit(ui, sort, ui.id_of("sort"), fmt::format("Sort by: {}", sort_label), widgets::Sense::Click);
    ui::fill_rect(ui, sort, p.card, 10);
    const Color sort_ink = sr.hovered ? p.text : p.muted;
    widgets::text(ui, LEFT_CENTER, sort_label, fonts::jk(600, 12.5f), sort_ink, sort.min_x + 12, mid, 0);
    icons::paint(ui, Rect{sort.max_x - 25, mid - 7, sort.max_x - 11, mid + 7}, "chevron-down", sort_ink, 14);
    if (sr.clicked) {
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

void selection_bar(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>&) {
    const theme::Palette p = app.palette();
    const Rect visible = ui::visible_rect();
    const std::string label = fmt::format("{} selected", app.home_ui().picked.size());
    const fonts::FontId button_font = fonts::jk(700, 13.5f);
    struct Button {
        std::string_view label;
        std::optional<std::string_view> icon;
        widgets::ButtonKind kind;
        float width = 0;
    };
    Button buttons[] = {{"Export", "upload", widgets::ButtonKind::Plain},
                        {"Delete", "trash-2", widgets::ButtonKind::DangerSoft},
                        {"Done", std::nullopt, widgets::ButtonKind::Plain}};
    const float label_w = widgets::text_width(ui, label, fonts::jk(700, 13));
    float width = label_w + 20 + 24 + 16;
    for (auto& b : buttons) {
        b.width = widgets::text_width(ui, b.label, button_font) + 32 + (b.icon ? 24.0f : 0.0f);
        width += b.width;
    }
    width += 8.0f * (std::size(buttons) - 1);
    const Rect bar{visible.center_x() - width / 2, visible.max_y - 24 - 52, visible.center_x() + width / 2,
                   visible.max_y - 24};
    const ui::Ui area = ui::begin_floating(ui.gui(), "selection-bar",
                                           Rect{bar.min_x - 40, bar.min_y - 40, bar.max_x + 40, bar.max_y + 40});
    ui::shadow(area, bar, p.shadow, 12, 0, 12, 32);
    ui::fill_rect(area, bar, p.card, 12);
    ui::stroke_rect(area, bar, p.line, 12, 1);
    widgets::text(area, LEFT_CENTER, label, fonts::jk(700, 13), p.text, bar.min_x + 18, bar.center_y(), 0);
    float bx = bar.min_x + 18 + label_w + 10;
    int clicked = -1;
    for (int i = 0; i < 3; ++i) {
        const Rect box = Rect::xywh(bx, bar.min_y + 8, buttons[i].width, 36);
        if (widgets::button(area, p, box, buttons[i].label, buttons[i].icon, buttons[i].kind, false, true).clicked) {
            clicked = i;
        }
        bx += buttons[i].width + 8;
    }
    ui::end_floating();
    if (clicked == 0) {
        for (const auto& id : std::vector<std::string>(app.home_ui().picked.begin(), app.home_ui().picked.end())) {
            app.export_project(id);
        }
    } else if (clicked == 1) {
        app.home_ui().confirm =
            app::confirm::Trash{std::vector<std::string>(app.home_ui().picked.begin(), app.home_ui().picked.end())};
    } else if (clicked == 2) {
        app.home_ui().picked.clear();
    }
}

}  // namespace

GridShape grid_shape(float width) {
    const int n = std::max(static_cast<int>(std::floor((width + 18) / 214)), 1);
    return {n, (width - 18.0f * static_cast<float>(n - 1)) / static_cast<float>(n)};
}

float grid_height(std::size_t count, int columns) {
    const auto rows =
        static_cast<float>((count + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
    return rows == 0 ? 0 : 217 * rows + 22 * (rows - 1);
}

std::array<Column, 7> list_columns(float x, float W) {
    const float widths[7] = {40, 76, W - 606, 120, 110, 110, 150};
    std::array<Column, 7> out{};
    float left = x;
    for (std::size_t i = 0; i < 7; ++i) {
        out[i] = {left, widths[i]};
        left += widths[i];
    }
    return out;
}

std::pair<float, float> framed_size(float a, float W, float H) {
    if (a > 1.2f) {
        return {0.88f * W, std::min(0.88f * W / a, 0.88f * H)};
    }
    return {std::min(0.88f * H * a, 0.88f * W), 0.88f * H};
}

Color selected_row(bool night) {
    const theme::Palette p = theme::Palette::of(night);
    auto mix = [](std::uint8_t s, std::uint8_t a) {
        return static_cast<std::uint8_t>(std::lround(0.88 * s + 0.12 * a));
    };
    return {mix(p.card.r, p.accent_fill.r), mix(p.card.g, p.accent_fill.g), mix(p.card.b, p.accent_fill.b), 255};
}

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
        if (const auto soft = app.textures().blurred(app.gui(), *project.thumbnail)) {
            const Rect big{r.min_x - 0.1f * W, r.min_y - 0.1f * H, r.max_x + 0.1f * W, r.max_y + 0.1f * H};
            const auto uv = textures::cover_range(static_cast<float>(soft->width), static_cast<float>(soft->height),
                                                  big.width(), big.height());
            ui::push_clip(ui, r);
            ui::image(ui, *soft, big, uv.u0, uv.v0, uv.u1, uv.v1, Color{56, 56, 56, 56});
            ui::pop_clip(ui);
        }
        const auto ratio = kavro_core::frames::ratio(project.frame.value_or("16:9"));
        const auto [fw, fh] = framed_size(static_cast<float>(ratio.width / ratio.height), W, H);
        const Rect framed{r.center_x() - fw / 2, r.center_y() - fh / 2, r.center_x() + fw / 2, r.center_y() + fh / 2};
        ui::fill_rect(ui, framed, BLACK, 6);
        textures::paint_cover(ui, *tex, framed, 6, 1);
    } else {
        icons::paint(ui, Rect{r.center_x() - 12, r.center_y() - 22, r.center_x() + 12, r.center_y() + 2}, "scissors",
                     p.faint, 24);
        if (project.clips.value_or(0) == 0) {
            widgets::text(ui, CENTER, "Empty \xE2\x80\x94 add clips", fonts::jk(600, 12), p.faint, r.center_x(),
                          r.center_y() + 16, 0);
        }
    }
    dark_label(ui, cards::shape_text(project), fonts::jk(700, 10.5f), r.min_x + 10, r.min_y + 10, 19);
    const std::string length = view::clock_words(project.duration);
    const fonts::FontId length_font = fonts::jk(700, 11);
    const float lw = widgets::text_width(ui, length, length_font) + 14;
    dark_label(ui, length, length_font, r.max_x - 10 - lw, r.max_y - 10 - 20, 20);
}

void rename_field(app::PageServices& app, const ui::Ui& ui, const Rect& rect, std::string_view id, float size) {
    if (!renaming(app.home_ui(), id)) {
        return;
    }
    const theme::Palette p = app.palette();
    ui::fill_rect(ui, rect, p.card, 8);
    ui::stroke_rect(ui, rect, p.accent_fill, 8, 1.5f);
    const Rect inner{rect.min_x + 6, rect.min_y + 3, rect.max_x - 6, rect.max_y - 3};
    const auto edit = widgets::text_edit(ui, inner, ui.id_of("rename", id), app.home_ui().renaming->text,
                                         fonts::jk(700, size), p.text, "Project name", true);
    if (edit.lost_focus) {
        const app::Renaming done = *app.home_ui().renaming;
        app.home_ui().renaming.reset();
        if (!edit.escaped) {
            app.rename(done.id, done.text);
        }
    }
}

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

float grid(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>& shown, float x, float top,
           float width) {
    const theme::Palette p = app.palette();
    const GridShape g = grid_shape(width);
    const auto now = std::chrono::system_clock::now();
    const Rect visible = ui::visible_rect();
    std::optional<std::string> hovered;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const HomeProject& project = shown[i];
        const auto row_top = top + static_cast<float>(i / static_cast<std::size_t>(g.columns)) * 239;
        // Cards out of sight are not drawn: a long list would overflow the painter's vertex limit.
        if (row_top > visible.max_y || row_top + 217 < visible.min_y) {
            continue;
        }
        const int col = static_cast<int>(i % static_cast<std::size_t>(g.columns));
        const auto row = static_cast<float>(i / static_cast<std::size_t>(g.columns));
        const float cx = x + static_cast<float>(col) * (g.card_width + 18);
        const float cy = top + row * 239;
        const Rect cover_rect = Rect::xywh(cx, cy, g.card_width, 170);
        const Rect card = Rect::xywh(cx, cy, g.card_width, 217);

        const auto hover = widgets::detail::interact(ui, card, ui.id_of("card-area", project.id), widgets::Sense::Hover,
                                                     widgets::detail::Overlap::Yes);
        const auto r = widgets::hit_below(ui, cover_rect, ui.id_of("card", project.id), project.name);
        const bool card_hovered = hover.hovered || r.hovered;
        if (card_hovered) {
            ui::pointing_hand();
            hovered = project.id;
        }
        const bool menu_open = menu_open_for(app.home_ui(), project.id);
        cover(app, ui, cover_rect, project, 12, false);
        if (card_hovered || menu_open) {
            ui::stroke_rect(ui, cover_rect, p.accent_fill, 12, 2);
        } else {
            ui::stroke_rect(ui, cover_rect, p.line, 12, 1);
        }
        bool more_clicked = false;
        Rect more{cover_rect.max_x - 10 - 30, cover_rect.min_y + 10, cover_rect.max_x - 10, cover_rect.min_y + 36};
        if (card_hovered || menu_open) {
            const auto mr = widgets::hit(ui, more, ui.id_of("more", project.id),
                                         fmt::format("More for {}", project.name), widgets::Sense::Click);
            ui::fill_rect(ui, more, CHIP_FILL, 7);
            icons::paint(ui, more, "ellipsis", ui::WHITE, 16);
            more_clicked = mr.clicked;
        }
        const bool editing = renaming(app.home_ui(), project.id);
        if (editing) {
            rename_field(app, ui, Rect::xywh(cx, cy + 178, g.card_width, 26), project.id, 13.5f);
        } else {
            widgets::text(ui, LEFT_TOP, project.name, fonts::jk(700, 13.5f), p.text, cx, cy + 180, g.card_width);
        }
        widgets::text(ui, LEFT_TOP,
                      fmt::format("{} \xC2\xB7 {}", view::when_words(project.updated_at, now),
                                  view::size_words(project.folder_size)),
                      fonts::jk(500, 12), p.muted, cx, cy + (editing ? 206 : 200), g.card_width);
        if (more_clicked) {
            app.home_ui().home_menu = app::menu::Card{project.id, more.min_x, more.max_y + 6};
        } else if (r.clicked) {
            app.open(project.id);
        } else if (r.secondary_clicked) {
            open_card_menu(app.home_ui(), project.id, card.center_x(), card.center_y());
        }
    }
    app.home_ui().hovered = hovered;
    return top + grid_height(shown.size(), g.columns);
}

// The "All" tick over the list: picks every shown project, or none when all are picked.
void all_tick(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>& shown, float left, float top) {
    const std::size_t picked_shown = static_cast<std::size_t>(std::count_if(
        shown.begin(), shown.end(), [&](const HomeProject& pr) { return app.home_ui().picked.contains(pr.id); }));
    const bool all = !shown.empty() && picked_shown == shown.size();
    if (tick(ui, app.night(), all, picked_shown > 0 && !all, "All", left + 21, top + 9)) {
        app.home_ui().picked.clear();
        if (!all) {
            for (const auto& pr : shown) {
                app.home_ui().picked.insert(pr.id);
            }
        }
    }
}

// The column titles; a sortable title sorts by its column, a second click turns the order round.
void column_titles(app::PageServices& app, const ui::Ui& ui, const std::array<Column, 7>& cols, float top) {
    const theme::Palette p = app.palette();
    struct Title {
        std::string_view label;
        std::size_t column;
        std::optional<view::SortKey> key;
        bool right;
    };
    const Title titles[] = {{"Name", 2, view::SortKey::Name, false},
                            {"Shape", 3, std::nullopt, false},
                            {"Length", 4, view::SortKey::Length, true},
                            {"Size", 5, view::SortKey::Size, true},
                            {"Last edited", 6, view::SortKey::Edited, true}};
    const fonts::FontId title_font = fonts::jk(600, 12);
    for (const auto& t : titles) {
        std::string text(t.label);
        if (t.key && *t.key == app.prefs().sort) {
            text += app.prefs().sort_asc ? " \xE2\x86\x91" : " \xE2\x86\x93";
        }
        const float tw = widgets::text_width(ui, text, title_font);
        const Column& c = cols[t.column];
        const float left = t.right ? c.left + c.width - 12 - tw : c.left + 12;
        const Rect box{left, top, left + tw, top + 18};
        Color ink = p.faint;
        if (t.key) {
            const auto r = widgets::hit(ui, box, ui.id_of("th", t.label), t.label, widgets::Sense::Click);
            ink = r.hovered ? p.text : p.faint;
            if (r.clicked) {
                if (app.prefs().sort == *t.key) {
                    app.prefs().sort_asc = !app.prefs().sort_asc;
                } else {
                    app.prefs().sort = *t.key;
                    app.prefs().sort_asc = view::starts_ascending(*t.key);
                }
                app.save_prefs();
            }
        }
        widgets::text(ui, LEFT_CENTER, text, title_font, ink, left, top + 9, 0);
    }
}

// One project's row at `rt`: its tick, cover, name (or the rename field) and facts; a click opens the project,
// a secondary click its menu. Returns whether the pointer is over the row.
bool list_row(app::PageServices& app, const ui::Ui& ui, const HomeProject& project, const std::array<Column, 7>& cols,
              const Rect& row, std::chrono::system_clock::time_point now) {
    const theme::Palette p = app.palette();
    const bool night = app.night();
    const fonts::FontId cell = fonts::jk(500, 13);
    const float c = row.min_y + 30;
    const auto r = widgets::hit_below(ui, row, ui.id_of("row", project.id), project.name);
    const bool selected = app.home_ui().picked.contains(project.id);
    ui::fill_rect(ui, row, selected ? selected_row(night) : r.hovered ? p.control : p.card, 12);
    const bool ticked_now =
        tick(ui, night, selected, false, fmt::format("Pick {}", project.name), cols[0].left + 21, c);
    if (ticked_now) {
        if (selected) {
            app.home_ui().picked.erase(project.id);
        } else {
            app.home_ui().picked.insert(project.id);
        }
    }
    cover(app, ui, Rect::xywh(cols[1].left + 12, row.min_y + 10, 56, 40), project, 8, true);
    if (renaming(app.home_ui(), project.id)) {
        rename_field(app, ui, Rect::xywh(cols[2].left + 8, c - 13, cols[2].width - 16, 26), project.id, 13);
    } else {
        widgets::text(ui, LEFT_CENTER, project.name, fonts::jk(700, 13), p.text, cols[2].left + 12, c,
                      std::max(1.0f, cols[2].width - 24));
    }
    widgets::text(ui, LEFT_CENTER, cards::shape_text(project), cell, p.text, cols[3].left + 12, c, 0);
    widgets::text(ui, RIGHT_CENTER, view::clock_words(project.duration), cell, p.text,
                  cols[4].left + cols[4].width - 12, c, 0);
    widgets::text(ui, RIGHT_CENTER, view::size_words(project.folder_size), cell, p.text,
                  cols[5].left + cols[5].width - 12, c, 0);
    widgets::text(ui, RIGHT_CENTER, view::when_words(project.updated_at, now), cell, p.text,
                  cols[6].left + cols[6].width - 12, c, 0);
    if (!ticked_now) {
        if (r.clicked) {
            app.open(project.id);
        } else if (r.secondary_clicked) {
            open_card_menu(app.home_ui(), project.id, (row.min_x + row.max_x) / 2, c);
        }
    }
    return r.hovered;
}

float list(app::PageServices& app, const ui::Ui& ui, const std::vector<HomeProject>& shown, float x, float top,
           float width) {
    const auto cols = list_columns(x, width);
    const auto now = std::chrono::system_clock::now();
    const Rect visible = ui::visible_rect();

    all_tick(app, ui, shown, cols[0].left, top);
    column_titles(app, ui, cols, top);

    std::optional<std::string> hovered;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float rt = top + 24 + 66.0f * static_cast<float>(i);
        if (rt > visible.max_y || rt + 60 < visible.min_y) {
            continue;  // out of sight
        }
        if (list_row(app, ui, shown[i], cols, Rect{x, rt, x + width, rt + 60}, now)) {
            hovered = shown[i].id;
        }
    }
    app.home_ui().hovered = hovered;
    if (!app.home_ui().picked.empty()) {
        selection_bar(app, ui, shown);
    }
    return top + 24 + 66.0f * static_cast<float>(shown.size());
}

float section(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    const auto shown = app.shown();
    const float top = header_row(app, ui, shown.size(), x, y, width);
    if (shown.empty()) {
        widgets::text(ui, LEFT_TOP, "No project has that shape.", fonts::jk(500, 14), app.palette().muted, x, top, 0);
        return top + 20;
    }
    return app.prefs().list_view ? list(app, ui, shown, x, top, width) : grid(app, ui, shown, x, top, width);
}

}  // namespace kavro_editor::home::projects
