#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/icu_text.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/guide.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/menu_panel.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/picture.h"

namespace kavro_editor::guide {
namespace {

namespace kui = kavro_editor::ui;
using kui::Rect;

constexpr float SIDEBAR_W = 250;
// Pictures are 800 pixels high; a taller one is scaled down on decoding rather than kept at any size.
constexpr std::uint32_t PICTURE_MAX_HEIGHT = 1600;

std::string_view trimmed_query(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool holds(std::string_view text, const std::string& query) {
    return kavro_core::icu_text::lower(keys_here(text)).find(query) != std::string::npos;
}

// One step row from `y`: its badge (a dot for a tip) and its text; the height used with the space after it.
float step_row(const kui::Ui& ui, const theme::Palette& p, const Step& step, float x, float y, float w) {
    if (step.number != 0) {
        badge(ui, step.number, x + 12, y + 11, 11);
    } else {
        kui::fill_rect(ui, {x + 9, y + 8, x + 15, y + 14}, p.muted, 3);
    }
    const float h = widgets::paragraph(ui, keys_here(step.text), fonts::sf(400, 14), p.text, x + 36, y + 2, w - 40);
    return std::max(h, 24.0f) + 12;
}

// A picture's caption and the steps placed under it, from `y`; the height used.
float under_picture(const kui::Ui& ui, const theme::Palette& p, const Picture& picture,
                    const std::vector<const Step*>& steps, float x, float y, float w) {
    const float top = y;
    y += 6;
    y += widgets::paragraph(ui, picture.caption, fonts::sf(400, 12), p.muted, x, y, w) + 12;
    for (const Step* step : steps) y += step_row(ui, p, *step, x, y, w);
    return y - top + 14;
}

// The chosen topic from the top of its scroll area; its height and the link clicked, if any.
float topic_body(const kui::Ui& ui, GuideUi& state, const theme::Palette& p, const Topic& topic, float x, float y,
                 float w, std::optional<GuideAction>& clicked) {
    const float top = y;
    widgets::text(ui, widgets::LEFT_TOP, topic.title, fonts::jk(700, 22), p.text, x, y, 0);
    y += 38;
    y += widgets::paragraph(ui, topic.lead, fonts::sf(400, 14), p.muted, x, y, w - 60) + 16;
    std::vector<bool> drawn;
    for (const Picture& picture : topic.pictures) drawn.push_back(state.texture(ui, picture).has_value());
    const StepPlaces places = place_steps(topic, drawn);
    for (std::size_t i = 0; i < topic.pictures.size(); ++i) {
        const auto h = state.picture(ui, topic.pictures[i], p.line, x, y, w);
        if (!h) continue;
        y += *h;
        y += under_picture(ui, p, topic.pictures[i], places.under[i], x, y, w);
    }
    for (const Step* step : places.after) y += step_row(ui, p, *step, x, y, w);
    if (!topic.links.empty()) {
        y += 6;
        float bx = x;
        for (const Link& link : topic.links) {
            const float bw = widgets::text_width(ui, link.label, fonts::jk(700, 13.5f)) + 32;
            if (widgets::button(ui, p, {bx, y, bx + bw, y + 34}, link.label, std::nullopt, widgets::ButtonKind::Plain,
                                false, true)
                    .clicked) {
                clicked = link.action;
            }
            bx += bw + 10;
        }
        y += 46;
    }
    return y - top;
}

// The window a link opens, through the command that opens it from the menus.
void act(app::PageServices& app, GuideAction action) {
    static constexpr std::string_view COMMANDS[] = {"check", "shortcuts", "feedback", "whatsnew"};
    (void)app.run_command(COMMANDS[static_cast<std::size_t>(action)], 0);
}

}  // namespace

std::vector<std::size_t> found(std::string_view query) {
    const std::string q = kavro_core::icu_text::lower(trimmed_query(query));
    std::vector<std::size_t> out;
    const auto list = topics();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Topic& t = list[i];
        const bool hit = q.empty() || holds(t.title, q) || holds(t.lead, q) ||
                         std::any_of(t.steps.begin(), t.steps.end(), [&](const Step& s) { return holds(s.text, q); });
        if (hit) out.push_back(i);
    }
    return out;
}

StepPlaces place_steps(const Topic& topic, const std::vector<bool>& drawn) {
    StepPlaces out;
    out.under.resize(topic.pictures.size());
    for (const Step& step : topic.steps) {
        bool placed = false;
        for (std::size_t i = 0; i < topic.pictures.size() && step.number != 0 && !placed; ++i) {
            const auto& marks = topic.pictures[i].marks;
            if (i < drawn.size() && drawn[i] &&
                std::any_of(marks.begin(), marks.end(), [&](const Mark& m) { return m.number == step.number; })) {
                out.under[i].push_back(&step);
                placed = true;
            }
        }
        if (!placed) out.after.push_back(&step);
    }
    return out;
}

float badge_radius(float width) { return std::clamp(width / 820 * 13, 10.0f, 15.0f); }

std::optional<kui::Texture> GuideUi::texture(const kui::Ui& ui, const Picture& picture) {
    const auto known = textures.find(picture.name);
    if (known != textures.end()) return known->second;
    std::optional<kui::Texture> loaded;
    if (const auto decoded = kavro_media::picture::load_picture(picture.bytes, PICTURE_MAX_HEIGHT)) {
        kavro_os::window::Image image{static_cast<int>(decoded->width), static_cast<int>(decoded->height),
                                      decoded->rgba};
        if (const auto id = ui.gui().window().load_texture(fmt::format("guide-{}", picture.name), image)) {
            loaded = kui::Texture{*id, image.width, image.height};
        }
    }
    textures.emplace(std::string(picture.name), loaded);
    return loaded;
}

std::optional<float> GuideUi::picture(const kui::Ui& ui, const Picture& picture, kui::Color frame, float x, float y,
                                      float width) {
    const auto tex = texture(ui, picture);
    if (!tex) return std::nullopt;
    const float h = width * static_cast<float>(tex->height) / static_cast<float>(std::max(tex->width, 1));
    const Rect rect{x, y, x + width, y + h};
    kui::fill_rect(ui, {x - 1, y - 1, x + width + 1, y + h + 1}, frame, 10);
    kui::image(ui, *tex, rect, 0, 0, 1, 1, kui::Color{255, 255, 255, 255}, 9);
    ui.gui().a11y().add(
        {ui.id_of("guide-pic", picture.name), kui::a11y::Role::Image, std::string(picture.caption), rect, true, {}});
    const float s = width / MARK_SPACE_WIDTH;
    const float r = badge_radius(width);
    for (const Mark& m : picture.marks) badge(ui, m.number, x + m.x * s, y + m.y * s, r);
    return h;
}

std::string keys_here(std::string_view text) {
    struct Mark {
        std::string_view mark;
        std::string_view word;
        bool joins;  // a key mark joins the key after it
    };
#ifdef __APPLE__
    static constexpr Mark MARKS[] = {{"{Mod}", "\u2318", false},
                                     {"{Shift}", "\u21E7", false},
                                     {"{Alt}", "\u2325", false},
                                     {"{Backspace}", "\u232B", false},
                                     {"{Files}", "Finder", false}};
#else
    static constexpr Mark MARKS[] = {{"{Mod}", "Ctrl", true},
                                     {"{Shift}", "Shift", true},
                                     {"{Alt}", "Alt", true},
                                     {"{Backspace}", "Backspace", false},
                                     {"{Files}", "Files", false}};
#endif
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Mark* hit = nullptr;
        for (const Mark& m : MARKS) {
            if (text.substr(i, m.mark.size()) == m.mark) hit = &m;
        }
        if (hit == nullptr) {
            out += text[i++];
            continue;
        }
        out += hit->word;
        i += hit->mark.size();
        // "{Mod}B" reads "Ctrl+B"; "{Mod} and scroll" keeps its space.
        if (hit->joins && i < text.size() && text[i] != ' ') out += '+';
    }
    return out;
}

void badge(const kui::Ui& ui, unsigned number, float cx, float cy, float r) {
    kui::fill_rect(ui, {cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2}, kui::Color{0, 0, 0, 90}, r + 2);
    kui::fill_rect(ui, {cx - r, cy - r, cx + r, cy + r}, kui::Color{0xF1, 0x5C, 0x29, 255}, r);
    kui::stroke_rect(ui, {cx - r, cy - r, cx + r, cy + r}, kui::Color{255, 255, 255, 255}, r, 2);
    widgets::text(ui, widgets::CENTER, fmt::format("{}", number), fonts::jk(700, r * 1.15f),
                  kui::Color{255, 255, 255, 255}, cx, cy, 0);
}

void window(app::PageServices& app, GuideUi& state, const kui::Ui& ui, const Rect& screen) {
    if (!state.open) return;
    const bool escaped = menu_panel::take_escape(app.gui());
    const theme::Palette p = app.palette();
    const auto list = topics();
    const float w = std::min(screen.width() - 120, 1180.0f);
    const float h = std::min(screen.height() - 120, 820.0f);
    const Rect card{screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2,
                    screen.center_y() + h / 2};

    const kui::Ui area = kui::begin_floating(ui.gui(), "kavro-guide", screen);
    const bool outside =
        widgets::modal_card(area, screen, card, {"kavro-guide", "Close", "kavro-guide-card", "", p.card, 16}).clicked;
    kui::fill_rect(area, {card.min_x, card.min_y, card.min_x + SIDEBAR_W, card.max_y}, p.bg_soft, 16);
    kui::fill_rect(area, {card.min_x + SIDEBAR_W - 16, card.min_y, card.min_x + SIDEBAR_W, card.max_y}, p.bg_soft);
    widgets::text(area, widgets::LEFT_CENTER, "Kavro Guide", fonts::jk(700, 17), p.text, card.min_x + 20,
                  card.min_y + 30, 0);

    const Rect box{card.min_x + 14, card.min_y + 54, card.min_x + 236, card.min_y + 86};
    kui::fill_rect(area, box, p.field, 8);
    icons::paint(area, {box.min_x + 9, box.center_y() - 7, box.min_x + 23, box.center_y() + 7}, "search", p.muted, 14);
    (void)widgets::text_edit(area, {box.min_x + 30, box.min_y + 4, box.max_x - 8, box.max_y - 4},
                             area.id_of("guide-search"), state.search, fonts::sf(400, 13), p.text, "Search the guide",
                             false, false, widgets::FieldHint{"Search the guide", p.muted});

    const std::vector<std::size_t> shown = found(state.search);
    if (!shown.empty() && std::find(shown.begin(), shown.end(), state.topic) == shown.end())
        state.topic = shown.front();
    float y = card.min_y + 98;
    for (const std::size_t i : shown) {
        const Topic& t = list[i];
        const Rect row{card.min_x + 10, y, card.min_x + SIDEBAR_W - 10, y + 34};
        const auto hit = widgets::hit(area, row, area.id_of("guide-topic", t.key), t.title, widgets::Sense::Click);
        const bool on = i == state.topic;
        kui::Color pick = p.control;
        if (on || hit.hovered) {
            if (!on) pick.a = static_cast<std::uint8_t>(pick.a / 2);
            kui::fill_rect(area, row, pick, 8);
        }
        const kui::Color ink = on ? p.accent : p.text;
        icons::paint(area, {row.min_x + 10.5f, row.center_y() - 7.5f, row.min_x + 25.5f, row.center_y() + 7.5f}, t.icon,
                     ink, 15);
        widgets::text(area, widgets::LEFT_CENTER, t.title, fonts::sf(on ? 590 : 400, 13), ink, row.min_x + 36,
                      row.center_y(), 0);
        if (hit.clicked) state.topic = i;
        y += 36;
    }
    if (shown.empty()) {
        widgets::text(area, widgets::LEFT_CENTER, "Nothing found", fonts::sf(400, 12.5f), p.muted, card.min_x + 20,
                      card.min_y + 108, 0);
    }

    const Topic& topic = list[std::min<std::size_t>(state.topic, list.size() - 1)];
    // The topic scrolls under the close button's row, so the button stays clickable over it.
    const Rect body{card.min_x + SIDEBAR_W + 28, card.min_y + 56, card.max_x - 28, card.max_y - 16};
    std::optional<GuideAction> link;
    const kui::Scroll scroll = kui::begin_scroll(area, fmt::format("guide-scroll-{}", topic.key), body);
    const float used = topic_body(scroll.ui, state, p, topic, scroll.left, scroll.top, body.width() - 14, link);
    kui::end_scroll(used + 10);

    const bool close =
        widgets::icon_button(area, p, {card.max_x - 48, card.min_y + 14, card.max_x - 14, card.min_y + 48}, "x",
                             "Close the guide", false)
            .clicked;
    kui::stroke_rect(area, card, p.line, 16, 1);
    kui::end_floating();

    if (close || outside || escaped || link) state.open = false;
    if (link) act(app, *link);
}

}  // namespace kavro_editor::guide
