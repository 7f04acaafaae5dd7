#include "kavro_editor/editor/text/motion.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/json.h"
#include "kavro_core/library/registry.h"
#include "kavro_core/motion_slot.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/edits.h"
#include "kavro_text/live.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::text::motion {
namespace {

namespace json = kavro_core::json;
namespace reg = kavro_text::registry;

struct Phase {
    std::string_view key, name, heading;
};
constexpr std::array<Phase, 3> PHASES = {
    {{"in", "In", "In motion"}, {"out", "Out", "Out motion"}, {"loop", "Loop", "Loop"}}};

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

// One layer's motion slots as the page reads and writes them: a title's, or a live shape's (which keeps the same
// slots in its own graphic and moves only whole).
struct Layer {
    Session& state;
    std::string_view id;
    const json::Object& graphic;
    double length;  ///< seconds on the timeline
    bool shape = false;

    const json::Object* slot(std::string_view phase) const {
        const json::Value* v = graphic.if_contains(phase);
        return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
    }
    // Puts `slot` (or null, taking the phase off) into the phase: one step.
    bool put(std::string_view phase, json::Value slot, std::optional<std::string_view> merge_key = std::nullopt) const {
        if (shape) {
            std::optional<json::Value> kept;
            if (!slot.is_null()) kept = std::move(slot);
            return shapes::change_shape(state, id, {{std::string(phase), std::move(kept)}}, merge_key);
        }
        kavro_text::edits::TextPatch p;
        (phase == "loop" ? p.loop : phase == "out" ? p.out : p.in) = std::move(slot);
        return titles::change_text(state, id, p, merge_key);
    }
    // The phase's slot with one key set.
    void set(std::string_view phase, std::string_view key, json::Value value,
             std::optional<std::string_view> merge_key = std::nullopt) const {
        json::Object copy = slot(phase) != nullptr ? *slot(phase) : json::Object{};
        copy[key] = std::move(value);
        (void)put(phase, json::Value(std::move(copy)), merge_key);
    }
};

// "None" (takes the phase off); the height used.
float none_button(const ui::Ui& ui, const tokens::Ed& ed, const Layer& layer, const Phase& phase, float x, float y) {
    const ui::Rect r{x, y, x + 80, y + 28};
    const bool has = layer.slot(phase.key) != nullptr || layer.graphic.contains(phase.key);
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-gw-anim-none", phase.key), "None", widgets::Sense::Click);
    ui::fill_rect(ui, r, !has ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.control, 6);
    icons::paint(ui, {x + 9.5f, r.center_y() - 6.5f, x + 22.5f, r.center_y() + 6.5f}, "ban", ed.text, 13);
    widgets::text(ui, widgets::LEFT_CENTER, "None", fonts::sf(400, 12), ed.text, x + 30, r.center_y(), 0);
    if (hit.clicked && has) (void)layer.put(phase.key, json::Value(nullptr));
    return 38;
}

// The library look a motion's sample text is drawn in.
kavro_text::cards::FindLook find_look(std::shared_ptr<const kavro_text::live::TextCatalogue> catalogue) {
    return [catalogue = std::move(catalogue)](std::string_view look) -> std::optional<reg::LookPreset> {
        for (const auto& l : catalogue->looks) {
            if (l.id == look) return l;
        }
        return std::nullopt;
    };
}

// What was clicked on the motion grid, acted on once the grid is drawn: a motion, or a motion of the library not
// on this computer.
// A motion of the phase fetched for a click on its waiting tile, now in the library, taken off the fetched list.
const reg::MotionEntry* fetched_motion(TextUi& tui, const std::vector<reg::MotionEntry>& of_phase) {
    for (auto it = tui.fetched.begin(); it != tui.fetched.end(); ++it) {
        if (it->first != "animation") continue;
        const auto m = std::find_if(of_phase.begin(), of_phase.end(), [&](const reg::MotionEntry& e) {
            return e.id == it->second || fmt::format("anim:text:{}", e.id) == it->second;
        });
        if (m == of_phase.end()) continue;
        tui.fetched.erase(it);
        return &*m;
    }
    return nullptr;
}

struct GridClick {
    const reg::MotionEntry* motion = nullptr;
    const kavro_text::live::Waiting* waiting = nullptr;
};

// The tiles of the phase's motions, four a row, then those of the library's motions not on this computer.
GridClick motion_grid(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui,
                      const std::shared_ptr<const kavro_text::live::TextCatalogue>& catalogue,
                      const std::vector<const reg::MotionEntry*>& shown,
                      const std::vector<const kavro_text::live::Waiting*>& waiting, const Phase& phase,
                      std::optional<std::string_view> current, float x, float& y, float w) {
    if (shown.empty() && waiting.empty()) {
        view::text(ui, widgets::LEFT_CENTER, "Nothing matches", 400, ed.text_muted, x, y + 10, 12);
        y += 30 + 6;  // the line, then the empty grid's own bottom margin
        return {};
    }
    const float t = (w - 24) / 4;
    GridClick clicked;
    const std::size_t count = shown.size() + waiting.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool here = i < shown.size();
        const std::string& id = here ? shown[i]->id : waiting[i - shown.size()]->id;
        const std::string& name = here ? shown[i]->name : waiting[i - shown.size()]->name;
        const float tx = x + (t + 8) * static_cast<float>(i % 4);
        const float ty = y + (t + 26) * static_cast<float>(i / 4);
        const ui::Rect square{tx, ty, tx + t, ty + t};
        const std::string key = fmt::format("anim:{}", id);
        const auto hit = widgets::hit(ui, {tx, ty, tx + t, ty + t + 20}, ui.id_of("ed-gw-anim-tile", key),
                                      fmt::format("{}: {}", phase.heading, name), widgets::Sense::Click);
        if (here) {
            const bool loop = phase.key == "loop";
            tiles::paint_square(
                ui, ed, *tui.tiles, square, key,
                [motion = shown[i]->motion, loop, look = find_look(catalogue)] {
                    return loop ? kavro_text::cards::loop_card(motion, look)
                                : kavro_text::cards::phase_card(motion, look);
                },
                hit.hovered);
        } else {
            library::tiles::waiting_square(ui, ed, *tui.waiting_pictures, square, key,
                                           waiting[i - shown.size()]->picture, hit.hovered, tui.library, "animation",
                                           waiting[i - shown.size()]->id);
        }
        if (here && current == std::optional<std::string_view>(id)) {
            ui::stroke_rect(ui, square, ed.accent, 6, 2);
        } else if (hit.hovered) {
            ui::stroke_rect(ui, square, ed.accent, 6, 1);
        }
        widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(400, 11), ed.text, tx + 2, ty + t + 10, t - 2);
        if (hit.clicked) clicked = here ? GridClick{shown[i], nullptr} : GridClick{nullptr, waiting[i - shown.size()]};
    }
    y += (t + 26) * static_cast<float>((count + 3) / 4) + 6;
    return clicked;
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

// The chosen motion's settings under its name; the height used.
float settings(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step, const Layer& layer, const Phase& phase,
               const reg::MotionEntry& m, const json::Object& slot, float x, float y, float w) {
    const float top = y;
    const bool loop = phase.key == "loop";
    const kavro_core::motion_slot::Slot read = kavro_core::motion_slot::read_slot(slot);
    const kavro_core::library::registry::MotionParts definition = kavro_core::library::registry::motion_of(m.motion);
    const inspector::Colours c = details::kit_colours(ed);
    // Slider labels name their phase, so each phase's sliders are told apart (the settings keep a view of them).
    // A drag folds into one step within its phase: a phase's merge keys name it.
    const struct {
        std::string duration, intensity, duration_key, intensity_key, stagger_key;
    } labels{fmt::format("{} duration", phase.name), fmt::format("{} intensity", phase.name),
             fmt::format("gw-anim-duration-{}", phase.key), fmt::format("gw-anim-intensity-{}", phase.key),
             fmt::format("gw-anim-stagger-{}", phase.key)};
    view::text(ui, widgets::LEFT_CENTER, m.name, 590, ed.text_strong, x, y + 10, 13);
    y += 26;
    if (loop) {
        const auto speed = details::slider_spec(shift_step, "Loop speed", "\u00d7", 2, 0.25, 4, 0.05);
        if (const auto v = inspector::slider_with(ui, c, speed, x, y, w, read.speed)) {
            layer.set(phase.key, kavro_core::motion_slot::SPEED, json::Value(rounded(std::clamp(*v, 0.25, 4.0), 2)),
                      "gw-anim-speed");
        }
    } else {
        const double most = std::clamp(std::floor(layer.length * 10) / 10, 0.2, 10.0);
        const auto duration = details::slider_spec(shift_step, labels.duration, " s", 1, 0.1, most, 0.1);
        const double shown = std::min(read.duration, layer.length);
        if (const auto v = inspector::slider_with(ui, c, duration, x, y, w, shown)) {
            layer.set(phase.key, kavro_core::motion_slot::DURATION, json::Value(rounded(std::clamp(*v, 0.1, most), 1)),
                      labels.duration_key);
        }
    }
    y += details::PANEL_ROW;

    const std::vector<Option> targets = targets_of(definition, layer.shape);
    std::string_view target = read.target;
    if (std::none_of(targets.begin(), targets.end(), [&](const Option& o) { return o.key == target; })) {
        target = targets.front().key;
    }
    const auto moves = choices(ui, ed, "Moves", target, targets, x, y, w, fmt::format("{}-target", phase.key));
    if (moves.key) layer.set(phase.key, kavro_core::motion_slot::TARGET, json::Value(*moves.key));
    y += moves.height + 6;

    // In and Out keep their order inside "stagger" with the amount; a loop keeps its own "order".
    const std::string_view order = loop ? read.order : read.stagger.order;
    const auto ordered = choices(ui, ed, "Order", order, ORDERS, x, y, w, fmt::format("{}-order", phase.key));
    if (ordered.key) {
        if (loop) {
            layer.set(phase.key, kavro_core::motion_slot::ORDER, json::Value(*ordered.key));
        } else {
            layer.set(phase.key, kavro_core::motion_slot::STAGGER,
                      kavro_core::motion_slot::stagger_with(slot, *ordered.key, std::nullopt));
        }
    }
    y += ordered.height + 6;

    if (!loop) {
        const auto apart = details::slider_spec(shift_step, "One after another", " %", 0, 0, 95, 1);
        const double amount = std::round(read.stagger.amount * 100);
        // A text moving whole has nothing to stagger.
        if (const auto v = inspector::slider_with(ui, c, apart, x, y, w, amount); v && target != "object") {
            const double apart_by = std::clamp(std::round(*v), 0.0, 95.0) / 100;
            layer.set(phase.key, kavro_core::motion_slot::STAGGER,
                      kavro_core::motion_slot::stagger_with(slot, std::nullopt, apart_by), labels.stagger_key);
        }
        y += details::PANEL_ROW;
    }
    const auto strength = details::slider_spec(shift_step, labels.intensity, " %", 0, 0, 200, 1);
    const double intensity = std::round(read.intensity * 100);
    if (const auto v = inspector::slider_with(ui, c, strength, x, y, w, intensity)) {
        layer.set(phase.key, kavro_core::motion_slot::INTENSITY,
                  json::Value(std::clamp(std::round(*v), 0.0, 200.0) / 100), labels.intensity_key);
    }
    y += details::PANEL_ROW;

    if (!loop && definition.cursor) {
        const bool cursor = read.cursor;
        if (inspector::switch_busy(ui, c, {x, y, x + w, y + details::PANEL_ROW}, "Cursor", cursor, std::nullopt,
                                   false)) {
            layer.set(phase.key, kavro_core::motion_slot::CURSOR, json::Value(!cursor));
        }
        y += details::PANEL_ROW;
        const bool blinks = read.cursor_blink;
        y += inspector::cards::smooth(
            ui, "text-cursor", phase.key, x, y, w, [&](const ui::Ui& inner, float bx, float by, float bw) {
                if (!cursor) return 0.0f;
                if (inspector::switch_busy(inner, c, {bx, by, bx + bw, by + details::PANEL_ROW}, "Cursor blinks",
                                           blinks, std::nullopt, false)) {
                    layer.set(phase.key, kavro_core::motion_slot::CURSOR_BLINK, json::Value(!blinks));
                }
                return details::PANEL_ROW;
            });
    }
    return y - top;
}

}  // namespace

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

float motion_tab(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                 std::string_view id, float x, float y, float w) {
    const kavro_core::overlays::Overlay* overlay = nullptr;
    for (const auto& o : state.doc.overlays) {
        if (o.id == id) overlay = &o;
    }
    if (overlay == nullptr) return 0;
    const json::Value* graphic = kavro_core::edits::live_text::title_recipe(*overlay);
    std::optional<json::Value> shape;
    if (graphic == nullptr && (shape = shapes::shape_graphic(state, id))) graphic = &*shape;
    if (graphic == nullptr || !graphic->is_object()) return 0;
    const Layer layer{state, id, graphic->get_object(), std::max(overlay->end - overlay->start, 0.1),
                      shape.has_value()};
    const float top = y;

    std::array<std::string, 3> names;
    std::array<std::string_view, 3> labels;
    for (std::size_t i = 0; i < PHASES.size(); ++i) {
        names[i] = layer.graphic.contains(PHASES[i].key) ? fmt::format("{} \u2022", PHASES[i].name)
                                                         : std::string(PHASES[i].name);
        labels[i] = names[i];
    }
    tui.motion_phase = std::min<std::size_t>(tui.motion_phase, PHASES.size() - 1);
    if (const auto seg = editor::colour::seg(ui, ed, labels, tui.motion_phase, "ed-text-motion-seg", x, y, w)) {
        tui.motion_phase = *seg;
    }
    y += 40;
    const std::size_t p = tui.motion_phase;
    const Phase& phase = PHASES[p];
    y += none_button(ui, ed, layer, phase, x, y);

    const auto world = kavro_text::live::world();
    if (!world || !world->catalogue) {
        view::text(ui, widgets::LEFT_CENTER, "Reading the library\u2026", 400, ed.text_muted, x, y + 10, 12);
        return y + 30 - top;
    }
    std::vector<reg::MotionEntry> of_phase;
    for (const auto& m : world->catalogue->motions) {
        if (m.phase == phase.key) of_phase.push_back(m);
    }
    const auto& waiting_motions = world->catalogue->waiting_motions;
    const auto waiting_groups =
        kavro_text::live::groups_of(kavro_text::live::waiting_of(waiting_motions, phase.key, {}, {}));
    y += search_and_chips(ui, ed, tui.motion_search[p], reg::motion_categories(of_phase, waiting_groups),
                          tui.motion_cat[p], "animations", x, y, x + w);
    const json::Object* slot = layer.slot(phase.key);
    const auto read = slot != nullptr ? std::optional(kavro_core::motion_slot::read_slot(*slot)) : std::nullopt;
    const auto current = read && read->id ? std::optional<std::string_view>(*read->id) : std::nullopt;
    const auto shown = reg::filter_motions(of_phase, tui.motion_cat[p], tui.motion_search[p]);
    const auto waiting =
        kavro_text::live::waiting_of(waiting_motions, phase.key, tui.motion_cat[p], tui.motion_search[p]);
    tui.waiting_pictures->pump(ui.gui());
    const GridClick click = motion_grid(ui, ed, tui, world->catalogue, shown, waiting, phase, current, x, y, w);
    if (click.waiting != nullptr) {
        // Fetched first; once kept it is an ordinary tile.
        if (tui.library != nullptr) {
            library::tiles::download_then(
                *tui.library, state, "animation", click.waiting->id, click.waiting->name,
                [tab = &tui, id = click.waiting->id](Session&) { tab->fetched.emplace_back("animation", id); });
        } else {
            state.say(effects::not_downloaded({}, click.waiting->name));
        }
    } else if (const reg::MotionEntry* picked = click.motion ? click.motion : fetched_motion(tui, of_phase)) {
        // A pick gives the phase the motion's own defaults, also when it was the chosen motion already.
        json::Value fresh = phase.key == "loop" ? kavro_text::build::loop_slot_for(picked->motion)
                                                : kavro_text::build::phase_slot_for(picked->motion);
        (void)layer.put(phase.key, std::move(fresh));
        return y - top;
    }
    if (slot == nullptr || !current) return y - top;
    const auto chosen =
        std::find_if(of_phase.begin(), of_phase.end(), [&](const reg::MotionEntry& m) { return m.id == *current; });
    if (chosen == of_phase.end()) return y - top;  // a motion no longer in the library keeps its slot, unshown
    return y - top + settings(ui, ed, shift_step, layer, phase, *chosen, *slot, x, y, w);
}

}  // namespace kavro_editor::editor::text::motion
