// The chosen motion's settings on the text Motion tab: the target (whole text, lines, words or letters), the order,
// and each of the motion's own numbers and choices.
#include "editor/text/motion_parts.h"

#include "kavro_editor/editor/text/motion.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/library/registry.h"
#include "kavro_core/motion_slot.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/edits.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::text::motion {
namespace {

namespace json = kavro_core::json;

using parts::Layer;
using parts::Phase;

constexpr std::array<Option, 4> TARGETS = {
    {{"object", "Whole text"}, {"line", "Each line"}, {"word", "Each word"}, {"char", "Each letter"}}};
constexpr std::array<Option, 7> ORDERS = {{{"forward", "Reading order"},
                                           {"reverse", "Backwards"},
                                           {"ltr", "Left to right"},
                                           {"rtl", "Right to left"},
                                           {"center-out", "From the middle"},
                                           {"edges-in", "From the edges"},
                                           {"random", "Random"}}};

double rounded(double v, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(v * scale) / scale;
}

// The targets a motion offers, in their order: those its "targets" list names, or all four; a shape only moves
// whole.
std::vector<Option> targets_of(const kavro_core::library::registry::MotionParts& motion, bool shape) {
    std::vector<Option> out;
    if (shape) return {TARGETS[0]};
    const auto& listed = motion.targets;
    for (const Option& o : TARGETS) {
        if (!listed || std::find(listed->begin(), listed->end(), o.key) != listed->end()) out.push_back(o);
    }
    if (out.empty()) out.push_back(TARGETS[0]);  // a motion naming no known target still moves whole
    return out;
}

}  // namespace

namespace {

// Slider labels name their phase, so each phase's sliders are told apart (the settings keep a view of them).
// A drag folds into one step within its phase: a phase's merge keys name it.
struct PhaseLabels {
    std::string duration, intensity, duration_key, intensity_key, stagger_key;
};

PhaseLabels labels_of(const Phase& phase) {
    return {fmt::format("{} duration", phase.name), fmt::format("{} intensity", phase.name),
            fmt::format("gw-anim-duration-{}", phase.key), fmt::format("gw-anim-intensity-{}", phase.key),
            fmt::format("gw-anim-stagger-{}", phase.key)};
}

// What every row of one phase's settings draws with and writes to.
struct SettingsRow {
    const ui::Ui& ui;
    const tokens::Ed& ed;
    std::uint32_t shift_step;
    const Layer& layer;
    const Phase& phase;
    const json::Object& slot;
    const kavro_core::motion_slot::Slot& read;
    const inspector::Colours& c;
    const PhaseLabels& labels;
    float x, w;
    bool loop;
};

// A loop's speed, or an in or out motion's duration (at most the layer's length).
void time_row(const SettingsRow& r, float& y) {
    if (r.loop) {
        const auto speed = details::slider_spec(r.shift_step, "Loop speed", "\u00d7", 2, 0.25, 4, 0.05);
        if (const auto v = inspector::slider_with(r.ui, r.c, speed, r.x, y, r.w, r.read.speed)) {
            r.layer.set(r.phase.key, kavro_core::motion_slot::SPEED, json::Value(rounded(std::clamp(*v, 0.25, 4.0), 2)),
                        "gw-anim-speed");
        }
    } else {
        const double most = std::clamp(std::floor(r.layer.length * 10) / 10, 0.2, 10.0);
        const auto duration = details::slider_spec(r.shift_step, r.labels.duration, " s", 1, 0.1, most, 0.1);
        const double shown = std::min(r.read.duration, r.layer.length);
        if (const auto v = inspector::slider_with(r.ui, r.c, duration, r.x, y, r.w, shown)) {
            r.layer.set(r.phase.key, kavro_core::motion_slot::DURATION,
                        json::Value(rounded(std::clamp(*v, 0.1, most), 1)), r.labels.duration_key);
        }
    }
    y += details::PANEL_ROW;
}

// What moves (the whole text or its parts) and in which order. Returns the shown target.
std::string_view target_and_order(const SettingsRow& r, const kavro_core::library::registry::MotionParts& definition,
                                  float& y) {
    const std::vector<Option> targets = targets_of(definition, r.layer.shape);
    std::string_view target = r.read.target;
    if (std::none_of(targets.begin(), targets.end(), [&](const Option& o) { return o.key == target; })) {
        target = targets.front().key;
    }
    const auto moves =
        choices(r.ui, r.ed, "Moves", target, targets, r.x, y, r.w, fmt::format("{}-target", r.phase.key));
    if (moves.key) r.layer.set(r.phase.key, kavro_core::motion_slot::TARGET, json::Value(*moves.key));
    y += moves.height + 6;

    // In and Out keep their order inside "stagger" with the amount; a loop keeps its own "order".
    const std::string_view order = r.loop ? r.read.order : r.read.stagger.order;
    const auto ordered = choices(r.ui, r.ed, "Order", order, ORDERS, r.x, y, r.w, fmt::format("{}-order", r.phase.key));
    if (ordered.key) {
        if (r.loop) {
            r.layer.set(r.phase.key, kavro_core::motion_slot::ORDER, json::Value(*ordered.key));
        } else {
            r.layer.set(r.phase.key, kavro_core::motion_slot::STAGGER,
                        kavro_core::motion_slot::stagger_with(r.slot, *ordered.key, std::nullopt));
        }
    }
    y += ordered.height + 6;
    return target;
}

// How far apart the parts start (not for a loop), and the motion's strength.
void stagger_and_strength(const SettingsRow& r, std::string_view target, float& y) {
    if (!r.loop) {
        const auto apart = details::slider_spec(r.shift_step, "One after another", " %", 0, 0, 95, 1);
        const double amount = std::round(r.read.stagger.amount * 100);
        // A text moving whole has nothing to stagger.
        if (const auto v = inspector::slider_with(r.ui, r.c, apart, r.x, y, r.w, amount); v && target != "object") {
            const double apart_by = std::clamp(std::round(*v), 0.0, 95.0) / 100;
            r.layer.set(r.phase.key, kavro_core::motion_slot::STAGGER,
                        kavro_core::motion_slot::stagger_with(r.slot, std::nullopt, apart_by), r.labels.stagger_key);
        }
        y += details::PANEL_ROW;
    }
    const auto strength = details::slider_spec(r.shift_step, r.labels.intensity, " %", 0, 0, 200, 1);
    const double intensity = std::round(r.read.intensity * 100);
    if (const auto v = inspector::slider_with(r.ui, r.c, strength, r.x, y, r.w, intensity)) {
        r.layer.set(r.phase.key, kavro_core::motion_slot::INTENSITY,
                    json::Value(std::clamp(std::round(*v), 0.0, 200.0) / 100), r.labels.intensity_key);
    }
    y += details::PANEL_ROW;
}

// A typing motion's cursor, and whether it blinks (shown while the cursor is on).
void cursor_rows(const SettingsRow& r, float& y) {
    const bool cursor = r.read.cursor;
    if (inspector::switch_busy(r.ui, r.c, {r.x, y, r.x + r.w, y + details::PANEL_ROW}, "Cursor", cursor, std::nullopt,
                               false)) {
        r.layer.set(r.phase.key, kavro_core::motion_slot::CURSOR, json::Value(!cursor));
    }
    y += details::PANEL_ROW;
    const bool blinks = r.read.cursor_blink;
    y += inspector::cards::smooth(
        r.ui, "text-cursor", r.phase.key, r.x, y, r.w, [&](const ui::Ui& inner, float bx, float by, float bw) {
            if (!cursor) return 0.0f;
            if (inspector::switch_busy(inner, r.c, {bx, by, bx + bw, by + details::PANEL_ROW}, "Cursor blinks", blinks,
                                       std::nullopt, false)) {
                r.layer.set(r.phase.key, kavro_core::motion_slot::CURSOR_BLINK, json::Value(!blinks));
            }
            return details::PANEL_ROW;
        });
}

}  // namespace

float parts::settings(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step, const Layer& layer,
                      const Phase& phase, const kavro_text::registry::MotionEntry& m, const json::Object& slot, float x,
                      float y, float w) {
    const float top = y;
    const bool loop = phase.key == "loop";
    const kavro_core::motion_slot::Slot read = kavro_core::motion_slot::read_slot(slot);
    const kavro_core::library::registry::MotionParts definition = kavro_core::library::registry::motion_of(m.motion);
    const inspector::Colours c = details::kit_colours(ed);
    const PhaseLabels labels = labels_of(phase);
    const SettingsRow row{ui, ed, shift_step, layer, phase, slot, read, c, labels, x, w, loop};
    view::text(ui, widgets::LEFT_CENTER, m.name, 590, ed.text_strong, x, y + 10, 13);
    y += 26;
    time_row(row, y);
    const std::string_view target = target_and_order(row, definition, y);
    stagger_and_strength(row, target, y);
    if (!loop && definition.cursor) {
        cursor_rows(row, y);
    }
    return y - top;
}

Chosen choices(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, std::string_view current,
               std::span<const Option> options, float left, float top, float width, std::string_view id_part) {
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, left, top + 12, 12);
    const auto font = fonts::sf(510, 11.5f);
    Chosen out;
    float cx = left + 96;
    float row = top;
    for (const Option& o : options) {
        const float cw = widgets::text_width(ui, o.label, font) + 16;
        if (cx + cw > left + width && cx > left + 96) {
            cx = left + 96;
            row += 28;
        }
        const ui::Rect r{cx, row + 1, cx + cw, row + 23};
        const bool on = o.key == current;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-gw-anim", id_part, o.key), o.label, widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.control, 11);
        widgets::text(ui, widgets::CENTER, o.label, font, on ? ed.text_strong : ed.text, r.center_x(), r.center_y(),
                      r.width());
        if (hit.clicked) out.key = o.key;
        cx += cw + 6;
    }
    out.height = row + 28 - top;
    return out;
}

}  // namespace kavro_editor::editor::text::motion
