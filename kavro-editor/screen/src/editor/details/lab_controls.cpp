/*
 * Draws one 34-high row per program parameter and reports edits through the caller's write
 * callback. The parameter's kind picks the control: slider, switch, colour box or drop-down. A
 * stored JSON value that is missing or of the wrong type gives way to the parameter's default, so
 * a row can be drawn from an empty object. The param_ helpers turn edited values back into JSON in
 * the form that number_in and colour_in read. With a key target, the two number kinds also get
 * keyframe controls at their right end.
 */
#include "kavro_editor/editor/details/lab_controls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/drop_down.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

namespace json = kavro_core::json;
namespace pr = kavro_core::programs;

// Accepts the three JSON number forms because param_number stores whole values as integers: a
// slider left at 2.0 comes back as the integer 2. A null pointer or another type gives nothing,
// and callers then use their default.
std::optional<double> number_in(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_double()) return v->get_double();
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    return std::nullopt;
}

// The colour is taken whole or not at all: a wrong length, or a single component that is not a
// finite number from 0 to 1, returns the fallback instead of a mix of both.
std::array<double, 3> colour_in(const json::Value* v, const std::array<double, 3>& fallback) {
    const json::Array* a = v != nullptr ? v->if_array() : nullptr;
    if (a == nullptr || a->size() != 3) return fallback;
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto n = number_in(&(*a)[i]);
        if (!n || !std::isfinite(*n) || *n < 0 || *n > 1) return fallback;
        out[i] = *n;
    }
    return out;
}

// Labels stop at 92 because the control beside them starts at x + 96.
void label_at(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, float x, float y, float w) {
    widgets::text(ui, widgets::LEFT_CENTER, label, fonts::sf(400, 12), ed.text_muted, x, y + 17, std::min(w, 92.0f));
}

}  // namespace

// Whole numbers become JSON integers, so 3.0 is stored as 3 and 0.5 stays a double. The 9e15 bound
// lies below 2^53, where a double still holds whole numbers exactly and the cast to int64 cannot
// overflow. The finite test keeps NaN and infinity away from that cast.
json::Value param_number(double value) {
    if (std::isfinite(value) && value == std::round(value) && std::abs(value) < 9e15) {
        return json::Value(static_cast<std::int64_t>(value));
    }
    return json::Value(value);
}

// Stores bytes as fractions with three decimals: #ff8000 becomes [1, 0.502, 0]. The rounding error
// is at most 0.0005, about 0.13 of a byte step, so 0.502 * 255 = 128.01 rounds back to 128. Text
// that does not parse gives nothing.
std::optional<json::Value> param_colour(std::string_view hex) {
    const auto rgb = text::colour::parse_hex(hex);
    if (!rgb) return std::nullopt;
    json::Array out;
    for (const std::uint8_t c : *rgb) out.push_back(param_number(std::round(c / 255.0 * 1000) / 1000));
    return json::Value(std::move(out));
}

std::uint16_t param_decimals(double step) {
    if (step >= 1) return 0;
    if (step >= 0.1) return 1;
    return 2;
}

// Returns the height used, 34 for each parameter. The id made of prefix and key names the row's
// widgets and is also handed to write, so prefixes have to differ where two lists share a key.
float lab_controls(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& text, std::uint32_t shift_step,
                   std::span<const pr::Param> params, const json::Object& values, std::string_view prefix, float x,
                   float y, float w, const WriteParam& write, const std::optional<Target>& keys) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    // A number row of a clip ends in the keyframe controls of its parameter.
    const float number_w = keys ? w - 58 : w;
    // y is captured by reference, so this must run before the row's y is advanced; called later,
    // the controls would land on the next row.
    const auto key_row = [&](const pr::Param& p, const std::string& id) {
        if (keys) {
            key_controls(ui.child(fmt::format("lab-key-{}", id)), ed, {x + w - 54, y + 4, x + w, y + 30}, state, *keys,
                         fmt::format("param.{}", p.key), p.label);
        }
    };
    for (const pr::Param& p : params) {
        const std::string id = fmt::format("{}-{}", prefix, p.key);
        const json::Value* value = values.if_contains(p.key);
        if (const auto* f = std::get_if<pr::FloatParam>(&p.kind)) {
            // A step of zero or less means a hundredth of the range: 0 to 1 gives 0.01, shown with
            // two decimals.
            const double step = f->step > 0 ? f->step : (f->max - f->min) / 100;
            const auto spec = slider_spec(shift_step, p.label, "", param_decimals(step), f->min, f->max, step);
            if (const auto v =
                    inspector::slider_with(ui, c, spec, x, y, number_w, number_in(value).value_or(f->default_value))) {
                write(state, p.key, param_number(*v), id);
            }
            key_row(p, id);
        } else if (const auto* n = std::get_if<pr::IntParam>(&p.kind)) {
            const auto spec = slider_spec(shift_step, p.label, "", 0, n->min, n->max, 1);
            if (const auto v =
                    inspector::slider_with(ui, c, spec, x, y, number_w, number_in(value).value_or(n->default_value))) {
                write(state, p.key, json::Value(static_cast<std::int64_t>(std::round(*v))), id);
            }
            key_row(p, id);
        } else if (const auto* b = std::get_if<pr::BoolParam>(&p.kind)) {
            const bool on = value != nullptr && value->is_bool() ? value->get_bool() : b->default_value;
            if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, p.label, on, std::nullopt, false)) {
                write(state, p.key, json::Value(!on), id);
            }
        } else if (const auto* col = std::get_if<pr::ColorParam>(&p.kind)) {
            label_at(ui, ed, p.label, x, y, w);
            const auto rgb = colour_in(value, col->default_value);
            std::array<int, 3> bytes{};
            for (std::size_t i = 0; i < 3; ++i) {
                // colour_in checks stored colours, but hands the default back unchecked; the clamp
                // keeps such a default within two hex digits per channel.
                bytes[i] = std::min(static_cast<int>(std::round(std::clamp(rgb[i], 0.0, 1.0) * 255)), 255);
            }
            const std::string hex = fmt::format("#{:02x}{:02x}{:02x}", bytes[0], bytes[1], bytes[2]);
            const auto picked =
                text::colour::colour_box(ui, ed, {x + 96, y + 4, x + 206, y + 30}, id, p.label, hex, text, true);
            // A pick equal to the colour shown is not written, so it makes no edit.
            if (picked.kind != text::colour::ColourPick::Kind::None && picked.hex != hex) {
                if (auto v = param_colour(picked.hex)) write(state, p.key, std::move(*v), id);
            }
        } else if (const auto* sel = std::get_if<pr::SelectParam>(&p.kind)) {
            label_at(ui, ed, p.label, x, y, w);
            const std::string now =
                value != nullptr && value->is_string() ? std::string(value->get_string()) : sel->default_value;
            std::vector<inspector::Pill> choices;
            for (const auto& o : sel->options) choices.push_back({o.value, o.label});
            const ui::Rect face = ui::Rect::xywh(x + 96, y + 4, std::min(w - 96, 180.0f), 26);
            if (const auto chosen = inspector::drop_down(ui, c, face, choices, now, p.label, id)) {
                write(state, p.key, json::Value(*chosen), id);
            }
        }
        // The row height is added even for a kind that no branch above handles, which leaves an
        // empty row.
        y += 34;
    }
    return y - top;
}

}  // namespace kavro_editor::editor::details
