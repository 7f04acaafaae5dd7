/*
 * Draws the details of one effect clip: a tab strip, then a scrolled card with either its controls
 * or its mask. effect_panel copies the clip out of the document and hands the copy down; rows read
 * the clip's fields from it and send edits to the session by the clip's id. The section functions
 * return the height they used, which places the next one and at last sizes the card and the scroll
 * area. Drop-downs are the exception to the drawing order: control_row queues them, and basic_page
 * runs the queue after its last row.
 */
#include "kavro_editor/editor/details/effect_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include "kavro_core/effects.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/lab_controls.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/effects/effects_ui.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/drop_down.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::details {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace fx = kavro_editor::editor::effects;
namespace qm = kavro_qm::effects;
using kavro_core::effects::EffectClip;

// The height one row takes, shared by the sliders, the switches and the engine controls. Drop-down
// and colour faces run from y + 4 to y + 30 and so fit inside it.
constexpr float FX_ROW = 34;

// `value` is what the clip stores and what a click writes, `label` is what the pill shows; a
// change to `value` would stop existing clips from matching their pill.
struct ApplyTo {
    std::string_view value;
    std::string_view label;
};
constexpr std::array<ApplyTo, 2> APPLY_TO = {{{"all", "Everything under it"}, {"main", "Main track only"}}};

// The decimals a slider of `step` shows.
std::uint16_t decimals_of(double step) { return step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3; }

// The value a control shows: the stored one when it reads, else the preset's default, else the definition's.
qm::Value current(const fx::QmSettings& settings, const qm::Values& defaults, const qm::ParamDef& def,
                  const std::string& key) {
    if (const auto* stored = settings.values.if_contains(key)) {
        // A stored value that can't be read is passed over rather than treated as an error, and
        // the search goes on to the defaults.
        if (auto v = qm::value_from_json(*stored)) {
            return *v;
        }
    }
    if (const auto it = defaults.find(key); it != defaults.end()) {
        return it->second;
    }
    return def.default_value();
}

// Null when the value holds another type. The callers then show the definition's default, so a
// stored value of the wrong type doesn't break its row.
template <class T>
const T* as(const qm::Value& v) {
    return std::get_if<T>(&v);
}

// Drop-downs are drawn after the page's other rows, so that an open list lies over the rows under it.
using Later = std::vector<std::function<void()>>;

// One engine control row at y: a slider, a switch, a drop-down of choices or a colour box with the shared popup.
[[gnu::noinline]] void control_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                   const EffectClip& clip, const std::string& key, const qm::ParamDef& def,
                                   const qm::Value& now, float x, float y, float w, Later& later) {
    const inspector::Colours c = kit_colours(ed);
    // Built from the clip and the key, so the same control on two clips has two ids. It names the
    // row's child scope and also goes along with each write.
    const std::string id = fx::qm_control_id(clip.id, key);
    const ui::Ui row = ui.child(id);
    const std::string label = def.label.empty() ? key : def.label;
    // The branch is chosen at compile time by the definition's type. The last one takes whatever
    // the others don't and treats it as a colour with three default numbers, so a new kind of
    // definition needs a branch of its own before it.
    std::visit(
        [&](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, qm::FloatDef> || std::is_same_v<D, qm::IntDef>) {
                constexpr bool whole = std::is_same_v<D, qm::IntDef>;
                double step = 1;
                std::string unit;
                if constexpr (!whole) {
                    // A float definition with a step of 0 or less falls back to 0.01, which also
                    // gives its slider two decimals; whole numbers keep the step of 1.
                    step = d.step > 0 ? d.step : 0.01;
                    unit = d.unit.value_or("");
                }
                // Both number kinds are read as double, whole ones included.
                const double* shown = as<double>(now);
                const auto spec = slider_spec(parts.shift_step, label, unit, decimals_of(step), d.min, d.max, step);
                // Whole controls are rounded before the write, so a slider position of 3.6 is
                // stored as 4.
                if (const auto v = inspector::slider_with(row, c, spec, x, y, w, shown ? *shown : d.default_value)) {
                    (void)fx::set_qm_value(state, clip.id, key, whole ? std::round(*v) : *v, id);
                }
            } else if constexpr (std::is_same_v<D, qm::BoolDef>) {
                const bool* shown = as<bool>(now);
                const bool on = shown ? *shown : d.default_value;
                if (inspector::switch_busy(row, c, {x, y, x + w, y + FX_ROW}, label, on, std::nullopt, false)) {
                    (void)fx::set_qm_value(state, clip.id, key, !on, id);
                }
            } else if constexpr (std::is_same_v<D, qm::SelectDef>) {
                const std::string* shown = as<std::string>(now);
                std::string value = shown ? *shown : d.default_value;
                widgets::text(row, widgets::LEFT_CENTER, label, fonts::sf(400, 12), ed.text_muted, x, y + 17, 96);
                // The face starts after the 96 points kept for the label and is at most 180 wide:
                // a row of 262 leaves 166, so it ends at the row's right edge.
                const ui::Rect face{x + 96, y + 4, x + 96 + std::min(w - 96, 180.0f), y + 30};
                // This runs after engine_rows has returned, when its settings, defaults and
                // current values are gone, so all it needs from them is copied. Only the session
                // is held by reference, and it outlives the queue.
                later.push_back([row, c, face, &state, clip_id = clip.id, key, label, id, options = d.options,
                                 value = std::move(value)] {
                    std::vector<inspector::Pill> choices;
                    // An option without a label shows its stored name.
                    for (const auto& o : options) choices.push_back({o.first, o.second.empty() ? o.first : o.second});
                    // The face shows a stored value no option names as it is.
                    if (const auto picked = inspector::drop_down(row, c, face, choices, value, label, id)) {
                        (void)fx::set_qm_value(state, clip_id, key, *picked, id);
                    }
                });
            } else {
                const auto* shown = as<std::vector<double>>(now);
                text::colour::Rgb rgb{};
                for (std::size_t i = 0; i < 3; ++i) {
                    // A colour with fewer than three numbers is ignored as a whole, not filled up
                    // from the default one channel at a time.
                    const double v = shown && shown->size() >= 3 ? (*shown)[i] : d.default_value[i];
                    // Shares from 0 to 1 become bytes: 0.5 gives 127.5, which rounds to 128, and
                    // values outside the range are clamped first.
                    rgb[i] = static_cast<std::uint8_t>(std::min(std::round(std::clamp(v, 0.0, 1.0) * 255), 255.0));
                }
                widgets::text(row, widgets::LEFT_CENTER, label, fonts::sf(400, 12), ed.text_muted, x, y + 17, 96);
                const auto pick = text::colour::colour_box(row, ed, {x + 96, y + 4, x + 206, y + 30}, id, label,
                                                           text::colour::hex_of(rgb), parts.text, true);
                if (pick.kind != text::colour::ColourPick::Kind::None) {
                    // Text that doesn't parse as a colour writes nothing and leaves the stored
                    // value. A parsed one goes back to shares of 255, so 128 is stored as about
                    // 0.502.
                    if (const auto picked = text::colour::parse_hex(pick.hex)) {
                        const std::vector<double> value{(*picked)[0] / 255.0, (*picked)[1] / 255.0,
                                                        (*picked)[2] / 255.0};
                        (void)fx::set_qm_value(state, clip.id, key, value, id);
                    }
                }
            }
        },
        def.kind);
}

// The engine controls and the new-variation button; the height used.
[[gnu::noinline]] float engine_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                    const EffectClip& clip, float x, float y, float w, Later& later) {
    const auto library = kavro_qm::library::library();
    const auto preset = library->effect(clip.effect);
    // Without the preset there is no list of controls to draw. basic_page makes the same test
    // first, to show a message in their place.
    if (!preset) {
        return 0;
    }
    const float top = y;
    const fx::QmSettings settings = fx::settings_of(clip);
    const qm::Values defaults = qm::resolve::preset_defaults(*preset);
    for (const auto& [key, def] : qm::resolve::controls(*preset)) {
        // Each drop-down row only queues its list here, yet its FX_ROW is counted at once, so the
        // space is kept for it.
        control_row(ui, ed, state, parts, clip, key, def, current(settings, defaults, def, key), x, y, w, later);
        y += FX_ROW;
    }
    // Offered only for presets that report randomness; the button and its gaps take 38 points.
    if (preset->random()) {
        const auto variation =
            view::btn(ui, ed, {x, y + 4, x + 132, y + 32}, "New variation", "dices", "ed-qm-variation-" + clip.id);
        if (variation.hovered) {
            ui::tooltip(ui, "A different random look — the same each time it plays");
        }
        if (variation.clicked) {
            (void)fx::new_variation(state, clip.id);
        }
        y += 38;
    }
    if (preset->flashing) {
        const std::string_view note = "This effect flashes. Keep it short for viewers who are sensitive to light.";
        widgets::paint_wrapped(ui, fonts::FontId{11.5f, "sf400"}, x, y + 2, ed.text_muted, note, w);
        widgets::readable(ui.child(fmt::format("ed-qm-flashing-{}", clip.id)), {x, y + 2, x + w, y + 32}, note);
        y += 2 * 15 + 10;  // the note wraps to two lines at the panel's widths
    }
    return y - top;
}

// A library effect's own parameters, shown at the playhead (keyed ones as their keys give them); the height used.
[[gnu::noinline]] float library_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                     const EffectClip& clip, const std::optional<kavro_core::json::Object>& shown,
                                     float x, float y, float w) {
    // The installed library is held while its parameter list is read.
    const auto installed = kavro_render::lab::library();
    const auto* kept = installed->effect(clip.effect);
    // basic_page calls this for each effect, so a name the installed library lacks, or an entry
    // without `imp`, is an ordinary case and takes no height.
    if (kept == nullptr || !kept->imp) {
        return 0;
    }
    // Left empty when the clip has no values or no parameters to show; lab_controls is still
    // called and gets the empty object.
    kavro_core::json::Object values;
    if (const auto* params = shown ? kavro_core::effects::params_of(*shown) : nullptr; params != nullptr) {
        values = params->get_object();
    }
    // The clip's id is copied into the callback, and edits go to the session that lab_controls
    // passes in, so it holds no reference to the clip.
    const auto write = [clip_id = clip.id](Session& s, std::string_view key, kavro_core::json::Value value,
                                           std::string_view row) {
        (void)fx::set_effect_param(s, clip_id, key, value, row);
    };
    return lab_controls(ui, ed, state, parts.text, parts.shift_step, kept->imp->parameters, values,
                        fmt::format("fx-{}", clip.id), x, y, w, write, Target{Effect{clip.id}});
}

// Draws the label and one pill per choice from left to right, each as wide as its text plus 20,
// with gaps of 6. A stored value that matches neither choice lights no pill, and both can then be
// clicked.
[[gnu::noinline]] float apply_to_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const EffectClip& clip,
                                     float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, "Apply to", 400, ed.text_muted, x, y + 14, 12);
    float px = x;
    for (const ApplyTo& a : APPLY_TO) {
        const float pw =
            widgets::text_width(ui, a.label, fonts::sf(590, 12)) + 20;  // the chosen pill's face is the widest
        const ui::Rect r{px, y + 28, px + pw, y + 54};
        const bool on = clip.apply_to == a.value;
        const auto pressed = on ? view::btn_primary_named(ui, ed, r, a.label, a.label, std::nullopt, a.value)
                                : view::btn(ui, ed, r, a.label, std::nullopt, a.value);
        // A click on the lit pill is ignored, so it doesn't write the same value again.
        if (pressed.clicked && !on) {
            (void)fx::set_effect_apply_to(state, clip.id, a.value);
        }
        px += pw + 6;
    }
    // The delete row's line lies 40 points below the pills' top.
    return 28 + 40;
}

// Takes no clip id: it deletes the session's selection, so the panel must be showing the selected
// effect. The rows drawn after it in the same frame still work from the copied clip.
[[gnu::noinline]] float delete_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, float x, float y) {
    if (view::btn(ui, ed, {x, y + 6, x + 116, y + 34}, "Delete effect", "trash-2", "ed-fx-delete").clicked) {
        (void)state.delete_selection();
    }
    return 44;
}

// Lays out the rows in a fixed order: name and times, intensity, speed, the effect's own controls,
// the apply-to pills and the delete button. y carries the running position, and the difference
// from top is the card's content height.
[[gnu::noinline]] float basic_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                   const EffectClip& clip, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const std::string name = fx::effect_name(clip.effect);
    widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(590, 13), ed.text_strong, x, y + 8, w);
    widgets::text(ui, widgets::LEFT_CENTER, fmt::format("{:.1f}–{:.1f} s", clip.start, clip.end), fonts::sf(400, 11.5f),
                  ed.text_muted, x, y + 28, w);
    y += 44;
    const auto shown = state.shown_extra(Effect{clip.id});
    const auto keyed = shown ? kavro_core::effects::shown_intensity(*shown) : std::nullopt;
    // A keyed strength at the playhead takes the place of the clip's own number: with 80 stored on
    // the clip and keys giving 35 here, the slider stands at 35.
    const double intensity = keyed.value_or(clip.intensity);
    Later later;
    // The strength is keyable: its keyframe controls sit at the row's right end.
    if (const auto v = inspector::slider_with(ui, c, slider_spec(parts.shift_step, "Intensity", "", 0, 0, 100, 1), x, y,
                                              w - 60, intensity)) {
        (void)fx::set_effect_intensity(state, clip.id, *v);
    }
    // Sits in the 60 points the slider gave up: the controls take the last 54 and leave a gap of
    // 6.
    key_controls(ui, ed, {x + w - 54, y + 4, x + w, y + 30}, state, Effect{clip.id}, "intensity", "Intensity");
    y += FX_ROW;
    // Speed has no keyframe controls, so its slider gets the full width and shows the clip's
    // stored percentage, from 10 to 300.
    if (const auto v = inspector::slider_with(ui, c, slider_spec(parts.shift_step, "Speed", "%", 0, 10, 300, 1), x, y,
                                              w, clip.speed)) {
        (void)fx::set_effect_speed(state, clip.id, *v);
    }
    y += FX_ROW;
    if (kavro_render::effects::is_engine_name(clip.effect)) {
        // An engine name whose preset isn't installed gets a message of 28 points in place of its
        // controls; intensity, speed and delete stay usable.
        if (kavro_qm::library::library()->effect(clip.effect)) {
            y += engine_rows(ui, ed, state, parts, clip, x, y, w, later);
        } else {
            // The clip is kept as it is and draws nothing until its preset is back.
            widgets::text(ui, widgets::LEFT_CENTER,
                          fmt::format("“{}” isn’t on this computer, so it draws nothing.", name), fonts::sf(400, 11.5f),
                          ed.text_muted, x, y + 10, w);
            y += 28;
        }
    }
    y += library_rows(ui, ed, state, parts, clip, shown, x, y, w);
    y += apply_to_row(ui, ed, state, clip, x, y);
    y += delete_row(ui, ed, state, x, y);
    // Adds nothing to y, because each row's height was counted when it was queued. It must run
    // before this function returns, while the scroll area is still open.
    for (const auto& draw : later) draw();
    return y - top;
}

[[gnu::noinline]] float mask_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                  const EffectClip& clip, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    // Read from the copy, so after a click on the switch the words and the mask card follow in the
    // next frame.
    const bool masked = kavro_core::effects::masked(clip);
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + FX_ROW}, "Only part of the picture", masked, std::nullopt,
                               false)) {
        (void)fx::set_effect_masked(state, clip.id, !masked);
    }
    y += FX_ROW + 6;
    const std::string_view words = masked ? "The effect draws inside the mask below; it comes back whole when "
                                            "the switch is off."
                                          : "The effect draws over the whole picture.";
    widgets::paint_wrapped(ui, fonts::FontId{11.5f, "sf400"}, x, y, ed.text_muted, words, w);
    // Both wordings get the same two lines and gap, 40 points, so the delete row doesn't jump when
    // the switch is turned.
    y += 2 * 15 + 10;
    y += delete_row(ui, ed, state, x, y);
    // The mask card is long; the delete row stays where it is without it, above the card.
    if (masked) {
        const Target target = Effect{clip.id};
        // Without values the card is left out and its gap isn't counted. Otherwise the 10 points
        // appear both in the card's y and in the height, to keep the two in step.
        if (const auto values = state.target_extra(target)) {
            y += 10 + mask_card(ui, ed, state, parts, target, *values, MaskScope::Clip, x, y + 10, w);
        }
    }
    return y - top;
}

}  // namespace

void effect_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, EffectsUi& tab,
                  const MaskParts& parts, std::string_view id) {
    // A reference into the live document: the delete button further down can remove the very clip
    // found here, so the rows must use a copy and not the iterator.
    const auto& list = state.doc.effects;
    const auto it = std::find_if(list.begin(), list.end(), [&](const EffectClip& e) { return e.id == id; });
    // An id that is no longer in the list draws nothing.
    if (it == list.end()) {
        return;
    }
    // The values shown are the ones before this frame's change.
    const EffectClip clip = *it;
    const inspector::Colours c = kit_colours(ed);
    constexpr std::array<std::string_view, 2> TABS = {"Basic", "Mask"};
    // A remembered page other than 0 shows the mask, so the index stays inside TABS.
    const std::size_t shown = tab.page == 0 ? 0 : 1;
    if (const auto picked = inspector::tabs(ui, c, rect, TABS, shown)) {
        // Takes effect in the next frame; the page below still follows `shown`.
        tab.page = static_cast<std::uint8_t>(*picked);
    }
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    // The name holds both the clip and the tab, so each pair has its own scroll area and one clip
    // doesn't take over another's position.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-fx-page-{}-{}", clip.id, shown), area);
    const float top = scroll.top + 10;
    const float first = inspector::cards::begin(scroll.ui, scroll.left + 14, top, rect.width() - 30);
    // The content is inset by 14 inside the card on both sides: a panel 320 wide gives a card of
    // 290 and rows of 262.
    const float x = scroll.left + 28, w = rect.width() - 58;
    const float h = shown == 0 ? basic_page(scroll.ui, ed, state, parts, clip, x, first, w)
                               : mask_page(scroll.ui, ed, state, parts, clip, x, first, w);
    const float bottom = inspector::cards::end(scroll.ui, c, first + h);
    // end returned the card's bottom edge, so the height is taken from top; the 24 covers the 10
    // points above the card and leaves 14 below.
    ui::end_scroll(bottom - top + 24);
}

}  // namespace kavro_editor::editor::details
