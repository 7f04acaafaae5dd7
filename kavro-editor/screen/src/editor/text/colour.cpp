#include "kavro_editor/editor/text/colour.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "editor/text/colour_popup.h"
#include "kavro_core/json.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::text::colour {
namespace {

namespace json = kavro_core::json;
using popup_draw::color_of;
using popup_draw::PER_ROW;
using popup_draw::PITCH;
using popup_draw::popup;
using ui::Color;
using ui::Rect;

constexpr float WIDTH = 244;
constexpr float BASE_HEIGHT = 318;
constexpr Rgb WHITE = {255, 255, 255};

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
