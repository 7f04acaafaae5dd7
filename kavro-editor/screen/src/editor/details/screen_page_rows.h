#pragma once
// What the Screen page's sections share: the page being drawn (`Page`, its rows and chips) and the sections
// themselves, ZOOM (screen_page_zoom.cpp), POINTER and KEYSTROKES (screen_page.cpp) and FRAME AND BACKGROUND
// (screen_page_frame.cpp).

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_core/recording/screen.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/screen_page.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details::screen_tab {

namespace rs = kavro_core::recording::screen;
namespace zoom = kavro_core::recording::zoom;
using rs::ScreenLook;

constexpr float LABEL_COLUMN = 96;

// What one draw of the page works with.
struct Page {
    const ui::Ui& ui;
    const tokens::Ed& ed;
    Session& session;
    const Parts& parts;
    const Target& target;
    const ScreenLook& look;
    const kavro_core::recording::track::PointerTrack* track;
    float x, width;
    float y;

    [[nodiscard]] float cx() const { return x + 12; }
    [[nodiscard]] float cw() const { return width - 24; }
    [[nodiscard]] float right() const { return x + width - 12; }

    void put(std::string_view label, std::optional<std::string_view> key, const ScreenLook& changed) const {
        (void)screen_look::put_look(session, target, label, key, changed);
    }

    void heading(std::string_view text) {
        widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(590, 11), ed.text_muted, x + 2, y + 11, 0);
        widgets::readable(ui, ui::Rect{x, y, x + width, y + 22}, text);
    }

    // A heading with an on/off switch at its right end; true when the switch was clicked.
    bool title(std::string_view text, bool on) {
        heading(text);
        std::string name(text.substr(0, 1));
        for (const char c : text.substr(1)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const ui::Rect sw{x + width - 46, y + 1, x + width - 12, y + 21};
        const auto r = widgets::hit(ui, sw, ui.id_of("ed-screen-title", text), name, widgets::Sense::Click);
        inspector::knob(ui, kit_colours(ed), sw, r, on, true);
        return r.clicked;
    }

    // A labelled row of chips; the chip clicked when it is not the current one.
    std::optional<std::size_t> chips(std::string_view label, std::string_view id,
                                     std::span<const std::string_view> texts, std::size_t current) {
        widgets::text(ui, widgets::LEFT_CENTER, label, fonts::sf(400, 12), ed.text_muted, cx(), y + 17, 0);
        widgets::readable(ui, ui::Rect{cx(), y + 4, cx() + LABEL_COLUMN - 4, y + 30}, label);
        const auto n = static_cast<float>(texts.size());
        const float chip = (cw() - LABEL_COLUMN - 6 * (n - 1)) / n;
        std::optional<std::size_t> out;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const float left = cx() + LABEL_COLUMN + static_cast<float>(i) * (chip + 6);
            const ui::Rect r{left, y + 4, left + chip, y + 30};
            const auto hit = widgets::hit(ui, r, ui.id_of(id, i), texts[i], widgets::Sense::Click);
            const bool now = i == current;
            ui::fill_rect(ui, r, now ? ed.control : hit.hovered ? ed.control_hover : ed.field, 13);
            if (now) ui::stroke_rect(ui, r, ed.line, 13, 1);
            widgets::text(ui, widgets::CENTER, texts[i], fonts::sf(now ? 590 : 400, 11.5f),
                          now ? ed.text_strong : ed.text_muted, r.center_x(), r.center_y(), 0);
            if (hit.clicked && !now) out = i;
        }
        y += 36;
        return out;
    }

    std::optional<double> slider(std::string_view label, std::string_view unit, std::uint16_t decimals, double lo,
                                 double hi, double step, double value) {
        const auto spec = inspector::slider_spec(label, unit, decimals, lo, hi, step);
        const auto got = inspector::slider_with(ui, kit_colours(ed), spec, cx(), y, cw(), value);
        y += 34;
        return got;
    }

    bool toggle(std::string_view label, bool on) {
        const ui::Rect row{cx(), y, right(), y + 34};
        y += 34;
        return inspector::switch_busy(ui, kit_colours(ed), row, label, on, std::nullopt, false);
    }

    void rule() {
        ui::line(ui, cx(), y + 4, right(), y + 4, ed.line, 1);
        y += 9;
    }
};

inline std::size_t index_of(std::span<const std::string_view> values, std::string_view v) {
    const auto it = std::find(values.begin(), values.end(), v);
    return it == values.end() ? 0 : static_cast<std::size_t>(it - values.begin());
}

// ZOOM: the two buttons, a row per zoom and the picked zoom's editor. False when a zoom was deleted (the draw
// ends there).
bool zoom_section(Page& p);

// FRAME AND BACKGROUND (a cut's): its switch, the backdrop tiles, the device and the frame's sliders.
void frame_section(Page& p);

}  // namespace kavro_editor::editor::details::screen_tab
