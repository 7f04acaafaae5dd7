#include "kavro_editor/editor/text/colour.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "kavro_core/json.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::text::colour {
namespace {

namespace json = kavro_core::json;
using ui::Color;
using ui::Rect;

constexpr float WIDTH = 244;
constexpr float BASE_HEIGHT = 318;
constexpr float AREA_W = 216;
constexpr float AREA_H = 132;
constexpr float CELL = 20;
constexpr float PITCH = 24;
constexpr std::size_t PER_ROW = 9;
constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb BLACK = {0, 0, 0};

struct Brand {
    std::shared_mutex lock;
    std::optional<std::vector<std::pair<std::string, std::string>>> colours;
};
Brand& brand() {
    static Brand b;
    return b;
}
struct BrandAdd {
    std::mutex lock;
    std::optional<std::string> hex;
};
BrandAdd& brand_add() {
    static BrandAdd b;
    return b;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

Color color_of(const Rgb& c) { return Color{c[0], c[1], c[2], 255}; }

// The top-left corner of cell `i` of a swatch grid whose first row starts at `top` (popup coordinates).
std::pair<float, float> cell_at(std::size_t i, float top) {
    return {14 + PITCH * static_cast<float>(i % PER_ROW), top + PITCH * static_cast<float>(i / PER_ROW)};
}

void swatch(const ui::Ui& ui, const tokens::Ed& ed, const Rect& r, const Rgb& c) {
    ui::fill_rect(ui, r, color_of(c), 4);
    ui::stroke_rect(ui, r, ed.line, 4, 1);
}

// An outlined cell with a "+" in it.
ui::Response plus_cell(const ui::Ui& ui, const tokens::Ed& ed, const Rect& r, std::uint32_t id, std::string_view label,
                       Color outline) {
    const ui::Response hit = widgets::hit(ui, r, id, label, widgets::Sense::Click);
    ui::stroke_rect(ui, r, outline, 4, 1);
    widgets::text(ui, widgets::CENTER, "+", fonts::sf(510, 13), ed.text, r.center_x(), r.center_y(), 0);
    return hit;
}

// Sets the popup's colour from a picked swatch: its stored text as it stands, the HSV from what it reads as.
ColourPick take_swatch(ColourPop& pop, const std::string& hex) {
    const Hsv hsv = to_hsv(parse_hex(hex).value_or(BLACK));
    pop.hue = hsv.hue;
    pop.sat = hsv.sat;
    pop.val = hsv.val;
    pop.hex = hex;
    return {ColourPick::Kind::Done, hex};
}

// The saturation and brightness area, clicked or dragged.
void colour_area(const ui::Ui& ui, ColourPop& pop, float x, float y, ColourPick& out) {
    const Rect area = Rect::xywh(x + 14, y + 14, AREA_W, AREA_H);
    const ui::Response a =
        widgets::hit(ui, area, ui.id_of("ed-colour-area", pop.id), "Saturation and brightness", widgets::Sense::Click);
    const Color pure = color_of(to_rgb({pop.hue, 1, 1}));
    ui::gradient_rect(ui, area, Color{255, 255, 255, 255}, pure, pure, Color{255, 255, 255, 255});
    ui::gradient_rect(ui, area, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 255}, Color{0, 0, 0, 255});
    const auto pointer = ui::pointer();
    if ((a.pressed || a.clicked || a.dragged) && pointer) {
        pop.sat = std::clamp((pointer->first - area.min_x) / AREA_W, 0.0f, 1.0f);
        pop.val = 1 - std::clamp((pointer->second - area.min_y) / AREA_H, 0.0f, 1.0f);
        pop.hex = hex_of(to_rgb({pop.hue, pop.sat, pop.val}));
        pop.drag = 1;
        out = {ColourPick::Kind::Live, pop.hex};
    }
    const float mx = area.min_x + pop.sat * AREA_W;
    const float my = area.min_y + (1 - pop.val) * AREA_H;
    ui::stroke_rect(ui, {mx - 6, my - 6, mx + 6, my + 6}, Color{255, 255, 255, 255}, 6, 2);
}

// Hue strip: six equal spans from red round to red.
void hue_strip(const ui::Ui& ui, ColourPop& pop, float x, float y, ColourPick& out) {
    const Rect strip = Rect::xywh(x + 14, y + 158, AREA_W, 12);
    const ui::Response h = widgets::hit(ui, {strip.min_x - 4, strip.min_y - 4, strip.max_x + 4, strip.max_y + 4},
                                        ui.id_of("ed-colour-hue", pop.id), "Hue", widgets::Sense::Click);
    for (int i = 0; i < 6; ++i) {
        const Color from = color_of(to_rgb({60.0f * static_cast<float>(i), 1, 1}));
        const Color to = color_of(to_rgb({std::fmod(60.0f * static_cast<float>(i + 1), 360.0f), 1, 1}));
        const float x0 = strip.min_x + AREA_W * static_cast<float>(i) / 6;
        const float x1 = strip.min_x + AREA_W * static_cast<float>(i + 1) / 6;
        ui::gradient_rect(ui, {x0, strip.min_y, x1, strip.max_y}, from, to, to, from);
    }
    const auto pointer = ui::pointer();
    if ((h.pressed || h.clicked || h.dragged) && pointer) {
        pop.hue = std::min(std::clamp((pointer->first - strip.min_x) / AREA_W, 0.0f, 1.0f) * 360, 359.9f);
        pop.hex = hex_of(to_rgb({pop.hue, pop.sat, pop.val}));
        pop.drag = 2;
        out = {ColourPick::Kind::Live, pop.hex};
    }
    const float hx = strip.min_x + pop.hue / 360 * AREA_W;
    ui::stroke_rect(ui, {hx - 3, y + 156, hx + 3, y + 172}, Color{255, 255, 255, 255}, 3, 2);
}

// Preview chip and hex field; a typed colour is taken when the field loses focus.
void hex_field(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out) {
    const Rgb shown = parse_hex(pop.hex).value_or(to_rgb({pop.hue, pop.sat, pop.val}));
    swatch(ui, ed, Rect::xywh(x + 14, y + 182, 28, 28), shown);
    const Rect field = Rect::xywh(x + 50, y + 182, 180, 28);
    ui::fill_rect(ui, field, ed.field, 6);
    std::string typed = upper_hex(pop.hex);
    const std::string before = typed;
    const widgets::Edit edit =
        widgets::text_edit(ui, {field.min_x + 6, field.min_y, field.min_x + 174, field.max_y},
                           ui.id_of("ed-colour-hex", pop.id), typed, fonts::sf(400, 12.5f), ed.text, "Hex", false);
    if (typed != before) {
        pop.hex = lower(typed);
    }
    if (edit.lost_focus) {
        if (const auto rgb = parse_hex(pop.hex)) {
            const Hsv hsv = to_hsv(*rgb);
            pop.hue = hsv.hue;
            pop.sat = hsv.sat;
            pop.val = hsv.val;
            pop.hex = hex_of(*rgb);
            out = {ColourPick::Kind::Done, pop.hex};
        }
    }
}

void preset_cells(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out) {
    for (std::size_t i = 0; i < PRESETS.size(); ++i) {
        const Rect r = Rect::xywh(x + 16 + 27 * static_cast<float>(i), y + 222, 21, 20);
        const std::string hex(PRESETS[i]);
        if (widgets::hit(ui, r, ui.id_of("ed-colour-preset", pop.id, i), fmt::format("Use {}", upper_hex(hex)),
                         widgets::Sense::Click)
                .clicked) {
            out = take_swatch(pop, hex);
        }
        swatch(ui, ed, r, *parse_hex(hex));
    }
}

// Brand colours and the cell that adds the colour to them; where the saved colours start under them.
float brand_cells(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out,
                  const std::vector<std::pair<std::string, std::string>>& brand_list) {
    widgets::text(ui, widgets::LEFT_CENTER, "Brand", fonts::sf(510, 11), ed.text_muted, x + 14, y + 260, 0);
    for (std::size_t i = 0; i < brand_list.size(); ++i) {
        const auto& [name, hex] = brand_list[i];
        const auto [cx, cy] = cell_at(i, 270);
        const Rect r = Rect::xywh(x + cx, y + cy, CELL, CELL);
        const ui::Response hit = widgets::hit(ui, r, ui.id_of("ed-colour-brand", pop.id, hex),
                                              fmt::format("Use {}", name), widgets::Sense::Click);
        if (hit.clicked) {
            out = take_swatch(pop, hex);
        }
        if (hit.hovered) {
            ui::tooltip(ui, fmt::format("{} \u00B7 {}", name, upper_hex(hex)));
        }
        swatch(ui, ed, r, parse_hex(hex).value_or(BLACK));
    }
    const auto [ax, ay] = cell_at(brand_list.size(), 270);
    const ui::Response add = plus_cell(ui, ed, Rect::xywh(x + ax, y + ay, CELL, CELL),
                                       ui.id_of("ed-colour-brand-add", pop.id), "Add to brand colours", ed.line);
    if (add.hovered) {
        ui::tooltip(ui, "Add to brand colours");
    }
    if (add.clicked) {
        want_brand_add(pop.hex);
    }
    return ay;
}

// The saved colours from `saved_top` on, with the cell that saves the colour; a secondary click removes one.
void saved_cells(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out,
                 float saved_top, std::vector<std::string>& saved, bool& saved_changed) {
    widgets::text(ui, widgets::LEFT_CENTER, "Saved", fonts::sf(510, 11), ed.text_muted, x + 14, y + saved_top + 38, 0);
    std::optional<std::string> remove;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const std::string& hex = saved[i];
        const auto [cx, cy] = cell_at(i, saved_top + 48);
        const Rect r = Rect::xywh(x + cx, y + cy, CELL, CELL);
        const ui::Response hit = widgets::hit(ui, r, ui.id_of("ed-colour-saved", pop.id, hex),
                                              fmt::format("Use {}", upper_hex(hex)), widgets::Sense::Click);
        if (hit.clicked) {
            out = take_swatch(pop, hex);
        }
        if (hit.secondary_clicked) {
            remove = hex;
        }
        swatch(ui, ed, r, parse_hex(hex).value_or(BLACK));
    }
    const auto [sx, sy] = cell_at(saved.size(), saved_top + 48);
    if (plus_cell(ui, ed, Rect::xywh(x + sx, y + sy, CELL, CELL), ui.id_of("ed-colour-save", pop.id),
                  "Save this colour", ed.text_muted)
            .clicked &&
        save_colour(saved, pop.hex)) {
        saved_changed = true;
    }
    if (remove) {
        std::erase(saved, *remove);
        saved_changed = true;
    }
}

// Draws the open popup for its box and carries out what was clicked; the last value written this frame.
ColourPick popup(const ui::Ui& parent, const tokens::Ed& ed, ColourPop& pop, const Rect& at,
                 const std::optional<std::vector<std::pair<std::string, std::string>>>& brand_list,
                 std::vector<std::string>& saved, bool& saved_changed) {
    ColourPick out;
    const ui::Ui ui = ui::begin_floating(parent.gui(), fmt::format("ed-colour-pop-{}", pop.id), at);
    const float x = at.min_x;
    const float y = at.min_y;
    ui::fill_rect(ui, at, ed.card, 10);
    ui::stroke_rect(ui, at, ed.line, 10, 1);
    colour_area(ui, pop, x, y, out);
    hue_strip(ui, pop, x, y, out);
    hex_field(ui, ed, pop, x, y, out);
    preset_cells(ui, ed, pop, x, y, out);
    const float saved_top = brand_list ? brand_cells(ui, ed, pop, x, y, out, *brand_list) : 222;
    saved_cells(ui, ed, pop, x, y, out, saved_top, saved, saved_changed);
    ui::end_floating();

    // A drag ends with the release of any button: its last colour is the final one.
    const ImGuiIO& io = ImGui::GetIO();
    const bool released =
        std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
    if (released && pop.drag != 0) {
        pop.drag = 0;
        out = {ColourPick::Kind::Done, pop.hex};
    }
    return out;
}

// Whether a pointer button went down in this frame outside both rectangles.
bool pressed_outside(const Rect& a, const Rect& b) {
    const ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < 3; ++i) {
        if (io.MouseClicked[i]) {
            const float px = io.MouseClickedPos[i].x;
            const float py = io.MouseClickedPos[i].y;
            if (!a.contains(px, py) && !b.contains(px, py)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::optional<Rgb> parse_hex(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    std::string six;
    if (text.size() == 3) {
        for (const char c : text) {
            six += c;
            six += c;
        }
    } else if (text.size() >= 6) {
        six = std::string(text.substr(0, 6));
    } else {
        return std::nullopt;
    }
    Rgb out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = hex_digit(six[2 * i]);
        const int lo = hex_digit(six[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

std::string hex_of(const Rgb& c) { return fmt::format("#{:02x}{:02x}{:02x}", c[0], c[1], c[2]); }

std::string upper_hex(std::string_view hex) {
    std::string out(hex);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

Hsv to_hsv(const Rgb& c) {
    const float r = static_cast<float>(c[0]) / 255, g = static_cast<float>(c[1]) / 255,
                b = static_cast<float>(c[2]) / 255;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    const float d = mx - mn;
    float hue = 0;
    if (d != 0) {
        if (mx == r) {
            float m = std::fmod((g - b) / d, 6.0f);
            if (m < 0) m += 6;
            hue = 60 * m;
        } else if (mx == g) {
            hue = 60 * ((b - r) / d + 2);
        } else {
            hue = 60 * ((r - g) / d + 4);
        }
    }
    hue = std::fmod(hue + 360, 360.0f);
    return {hue, mx == 0 ? 0 : d / mx, mx};
}

Rgb to_rgb(const Hsv& hsv) {
    const float c = hsv.val * hsv.sat;
    const float h = hsv.hue / 60;
    const float x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1));
    const int sector = static_cast<int>(h);
    const float m = hsv.val - c;
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    const auto byte = [&](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::round((v + m) * 255), 0.0f, 255.0f));
    };
    return {byte(r), byte(g), byte(b)};
}

float popup_height(std::optional<std::size_t> brand_colours) {
    if (!brand_colours) {
        return BASE_HEIGHT;
    }
    const auto rows = static_cast<float>((*brand_colours + 1 + PER_ROW - 1) / PER_ROW);
    return BASE_HEIGHT + PITCH + PITCH * rows;
}

Rect popup_rect(const Rect& anchor, const Rect& content, float height) {
    float x = anchor.max_x - WIDTH;
    x = std::max(std::min(x, content.max_x - WIDTH - 8), content.min_x + 8);
    float y = anchor.max_y + 4;
    if (y + height > content.max_y - 8) {
        y = anchor.min_y - height - 4;
    }
    y = std::max(y, content.min_y + 8);
    return Rect::xywh(x, y, WIDTH, height);
}

bool save_colour(std::vector<std::string>& saved, std::string_view hex) {
    if (!parse_hex(hex)) {
        return false;
    }
    std::erase(saved, std::string(hex));
    saved.insert(saved.begin(), std::string(hex));
    if (saved.size() > MAX_SAVED) {
        saved.resize(MAX_SAVED);
    }
    return true;
}

ColourPick colour_box(const ui::Ui& ui, const tokens::Ed& ed, const Rect& rect, std::string_view id,
                      std::string_view label, std::string_view hex, std::optional<ColourPop>& pop,
                      std::vector<std::string>& saved, bool& saved_changed, bool enabled) {
    Rgb colour = parse_hex(hex).value_or(WHITE);
    const bool mine = pop && pop->id == id;
    if (mine) {
        if (const auto live = parse_hex(pop->hex)) {
            colour = *live;
        }
    }
    const ui::Response r = widgets::hit(ui, rect, ui.id_of("ed-colour", id), label,
                                        enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, rect, r.hovered && enabled ? ed.control_hover : ed.field, 6);
    const Rect chip = Rect::xywh(rect.min_x + 5, rect.center_y() - 8, 16, 16);
    ui::fill_rect(ui, chip, color_of(colour), 4);
    ui::stroke_rect(ui, chip, ed.line, 4, 1);
    const std::string shown = upper_hex(hex_of(colour));
    widgets::text(ui, widgets::LEFT_CENTER, shown, fonts::sf(400, 11.5f), ed.text, rect.min_x + 28, rect.center_y(), 0);

    if (enabled && r.clicked) {
        if (mine) {
            pop.reset();
        } else {
            const Hsv hsv = to_hsv(colour);
            pop = ColourPop{std::string(id), hex_of(colour), rect, hsv.hue, hsv.sat, hsv.val, 0};
        }
        return {};
    }
    if (!mine) {
        return {};
    }
    pop->anchor = rect;
    std::optional<std::vector<std::pair<std::string, std::string>>> brand_list = brand_colours();
    const Rect at = popup_rect(rect, ui::content_rect(),
                               popup_height(brand_list ? std::optional(brand_list->size()) : std::nullopt));
    ColourPick out = popup(ui, ed, *pop, at, brand_list, saved, saved_changed);
    const auto keys = ui.gui().window().pressed_keys();
    const bool escape = std::find(keys.begin(), keys.end(), "Escape") != keys.end();
    if (escape || pressed_outside(at, rect)) {
        pop.reset();
    }
    return out;
}

ColourPick colour_box(const ui::Ui& ui, const tokens::Ed& ed, const Rect& rect, std::string_view id,
                      std::string_view label, std::string_view hex, TextUi& text, bool enabled) {
    std::vector<std::string> saved = saved_colours(text);
    bool changed = false;
    ColourPick out = colour_box(ui, ed, rect, id, label, hex, text.colour_pop, saved, changed, enabled);
    if (changed) {
        set_saved_colours(text, saved);
    }
    return out;
}

std::vector<std::string> saved_colours(const TextUi& text) {
    return kavro_core::preferences::saved_colours_of(text.prefs.lists, MAX_SAVED);
}

void set_saved_colours(TextUi& text, const std::vector<std::string>& saved) {
    if (!text.prefs.lists.is_object()) {
        text.prefs.lists = json::Object();
    }
    json::Array list;
    for (const auto& s : saved) {
        list.emplace_back(s);
    }
    text.prefs.lists.as_object()["savedColours"] = std::move(list);
    text.prefs.changed = true;
}

void set_brand_colours(std::vector<std::pair<std::string, std::string>> colours) {
    Brand& b = brand();
    const std::unique_lock lock(b.lock);
    b.colours = std::move(colours);
}

void brand_kit_gone() {
    Brand& b = brand();
    const std::unique_lock lock(b.lock);
    b.colours.reset();
}

std::optional<std::vector<std::pair<std::string, std::string>>> brand_colours() {
    Brand& b = brand();
    const std::shared_lock lock(b.lock);
    return b.colours;
}

void want_brand_add(std::string_view hex) {
    BrandAdd& b = brand_add();
    const std::lock_guard lock(b.lock);
    b.hex = std::string(hex);
}

std::optional<std::string> take_brand_add() {
    BrandAdd& b = brand_add();
    const std::lock_guard lock(b.lock);
    return std::exchange(b.hex, std::nullopt);
}

}  // namespace kavro_editor::editor::text::colour
