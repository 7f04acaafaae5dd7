// One row of the Sound page's chain section: a step's head (bypass, name, move and remove), its value slider and
// its settings.
#include "editor/details/sound_chain_step.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {
namespace chain = kavro_core::sound::chain;
namespace sp = sound_panels;

constexpr std::string_view NORMALIZE_GUIDE = "Brings this clip to \u221214 LUFS, the level of the voice.";

// What a step's value slider says and shows: its label and suffix; none for a step without a value.
std::optional<std::pair<std::string_view, std::string_view>> value_words(const chain::Kind& kind) {
    const std::string_view key = kind.key();
    if (key == "normalize") return std::nullopt;
    if (kind.tag() == chain::Kind::Tag::Clean) return std::pair{"Mix", " %"};
    if (key == "bass" || key == "treble") return std::pair{"Gain", " dB"};
    if (key == "pitch") return std::pair{"Semitones", ""};
    return std::pair{"Strength", ""};
}

// The label of a voice effect's setting.
std::string_view setting_label(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> LABELS = {{
        {"pitch", "Pitch"},
        {"tone", "Tone"},
        {"metal", "Metal"},
        {"delay", "Delay"},
        {"feedback", "Feedback"},
        {"low", "Low cut"},
        {"high", "High cut"},
        {"drive", "Drive"},
        {"size", "Room size"},
        {"damp", "Damping"},
        {"cut", "Cut-off"},
        {"depth", "Depth"},
        {"rate", "Rate"},
    }};
    for (const auto& [k, label] : LABELS) {
        if (k == key) return label;
    }
    return "Setting";
}

// The decimals a slider of this grid shows.
std::uint16_t decimals_of(double step) { return step >= 1 ? 0 : step >= 0.1 ? 1 : 2; }

// The suffix shown after a setting's value: " {unit}", ":1" as it is, nothing for no unit.
std::string suffix_of(std::string_view unit) {
    if (unit.empty()) return {};
    if (unit == ":1") return std::string(unit);
    return fmt::format(" {}", unit);
}

double param_of(const chain::SoundFx& step, std::string_view key, double otherwise) {
    if (step.params) {
        for (const auto& [k, v] : *step.params) {
            if (k == key) return v;
        }
    }
    return otherwise;
}

// A step's head row: bypass at the left, its name, then move and remove buttons at the right. The change asked,
// the last button pressed winning.
std::optional<ChainChange> step_head(const ui::Ui& ui, const tokens::Ed& ed, const chain::Chain& steps, std::size_t i,
                                     bool enabled, const std::string& name, float x, float y, float w) {
    const chain::SoundFx& step = steps[i];
    const std::string_view key = step.kind.key();
    std::optional<ChainChange> out;
    const std::string bypass = step.off ? fmt::format("Hear {}", name) : fmt::format("Bypass {}", name);
    if (view::icon_btn(ui, ed, {x, y + 1, x + 24, y + 25}, step.off ? "eye-off" : "eye", bypass, ed.text, 14, enabled)
            .clicked) {
        out = ChainChange{chain::toggle_step(steps, i),
                          step.off ? fmt::format("Turn {} on", name) : fmt::format("Bypass {}", name), std::nullopt};
    }
    widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(510, 12), step.off ? ed.text_muted : ed.text, x + 30,
                  y + 13, w - 110);
    widgets::readable(ui, {x + 30, y, x + w - 78, y + 26}, name);
    const auto range = chain::value_range(step.kind);
    if (range.high <= range.low) inspector::cards::guide(ui, {x + 30, y, x + w - 78, y + 26}, key, NORMALIZE_GUIDE);
    const float right = x + w - 24;
    const std::string remove = fmt::format("Remove {}", name);
    if (view::icon_btn(ui, ed, {right, y + 1, right + 24, y + 25}, "x", remove, ed.text, 14, enabled).clicked) {
        out = ChainChange{chain::remove_step(steps, i), remove, std::nullopt};
    }
    const std::string down = fmt::format("Move {} down", name);
    if (view::icon_btn(ui, ed, {right - 24, y + 1, right, y + 25}, "arrow-down", down, ed.text, 14,
                       enabled && i + 1 < steps.size())
            .clicked) {
        out = ChainChange{chain::move_step(steps, i, i + 1), fmt::format("Move {}", name), std::nullopt};
    }
    const std::string up = fmt::format("Move {} up", name);
    if (view::icon_btn(ui, ed, {right - 48, y + 1, right - 24, y + 25}, "arrow-up", up, ed.text, 14, enabled && i > 0)
            .clicked) {
        out = ChainChange{chain::move_step(steps, i, i - 1), fmt::format("Move {}", name), std::nullopt};
    }
    return out;
}

// A cleaning step's settings below its value slider, from `h` down (which grows by what they use); a change is
// taken only while `live`.
void clean_rows(const ui::Ui& ui, const tokens::Ed& ed, const inspector::Colours& c, std::uint32_t shift_step,
                const chain::Chain& steps, std::size_t i, const kavro_core::sound::clean::CleanKind& clean, bool live,
                std::string_view scope, const std::string& settings, float x, float y, float w, float& h,
                std::optional<ChainChange>& out) {
    const chain::SoundFx& step = steps[i];
    const std::string_view key = step.kind.key();
    const chain::Params none;
    const chain::Params& params = step.params ? *step.params : none;
    for (const auto& s : kavro_core::sound::clean::clean_settings(clean)) {
        const double now = kavro_core::sound::clean::clean_setting_of(clean, params, s.key);
        if (!s.options.empty()) {
            widgets::text(ui, widgets::LEFT_CENTER, s.label, fonts::sf(400, 12), ed.text_muted, x, y + h + 9, w);
            std::vector<std::string> values;
            for (std::size_t k = 0; k < s.options.size(); ++k) values.push_back(std::to_string(k));
            std::vector<SegOption> options;
            for (std::size_t k = 0; k < s.options.size(); ++k) options.emplace_back(values[k], s.options[k]);
            const auto picked = static_cast<std::size_t>(std::max(0.0, std::trunc(now)));
            const std::string current = std::to_string(picked);
            if (const auto v = seg(ui, ed, {x, y + h + 20, x + w, y + h + 48}, s.key, s.label, options, current);
                v && live) {
                out = ChainChange{chain::set_step_param(steps, i, s.key, std::stod(std::string(*v))), settings,
                                  std::nullopt};
            }
            h += 54;
        } else if (s.toggle) {
            if (inspector::switch_busy(ui, c, {x, y + h, x + w, y + h + 34}, s.label, now >= 0.5, std::nullopt,
                                       false) &&
                live) {
                out = ChainChange{chain::set_step_param(steps, i, s.key, now < 0.5 ? 1 : 0), settings, std::nullopt};
            }
            h += 34;
        } else {
            const std::string suffix = suffix_of(s.unit);
            const auto spec = slider_spec(shift_step, s.label, suffix, decimals_of(s.step), s.min, s.max, s.step);
            if (const auto v = inspector::slider_with(ui, c, spec, x, y + h, w, now); v && live) {
                out = ChainChange{chain::set_step_param(steps, i, s.key, *v), settings,
                                  fmt::format("{}-{}-{}", scope, key, s.key)};
            }
            h += 34;
        }
    }
}

}  // namespace

// One step's row: its head (`step_head`), below it its value slider and its settings. A change is taken only while
// the step is on and the section enabled.
std::optional<ChainChange> step_row(const ui::Ui& outer, const tokens::Ed& ed, std::uint32_t shift_step,
                                    const chain::Chain& steps, std::size_t i, bool enabled, std::string_view scope,
                                    float x, float y, float w, float& used) {
    const inspector::Colours c = kit_colours(ed);
    const chain::SoundFx& step = steps[i];
    const std::string_view key = step.kind.key();
    const ui::Ui ui = outer.child(fmt::format("ed-chain-step-{}", key));
    const std::string name(sp::kind_name(key));
    const bool live = enabled && !step.off;
    std::optional<ChainChange> out = step_head(ui, ed, steps, i, enabled, name, x, y, w);
    const auto range = chain::value_range(step.kind);
    float h = 28;
    if (const auto words = value_words(step.kind)) {
        const auto spec = slider_spec(shift_step, words->first, words->second, range.grid < 1 ? 1 : 0, range.low,
                                      range.high, range.grid);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y + h, w, step.value); v && live) {
            out = ChainChange{chain::set_step_value(steps, i, *v), fmt::format("{} amount", name),
                              fmt::format("{}-{}", scope, key)};
        }
        h += 34;
    }
    const std::string settings = fmt::format("{} settings", name);
    if (const auto* voice = std::get_if<kavro_core::sound::voice_fx::VoiceKind>(&step.kind.sub)) {
        for (const auto& s : kavro_core::sound::voice_fx::voice_settings(*voice)) {
            const std::string suffix = suffix_of(s.unit);
            const auto spec =
                slider_spec(shift_step, setting_label(s.key), suffix, decimals_of(s.step), s.min, s.max, s.step);
            const double now = param_of(step, s.key, s.default_value);
            if (const auto v = inspector::slider_with(ui, c, spec, x, y + h, w, now); v && live) {
                out = ChainChange{chain::set_step_param(steps, i, s.key, *v), settings,
                                  fmt::format("{}-{}-{}", scope, key, s.key)};
            }
            h += 34;
        }
    } else if (const auto* clean = std::get_if<kavro_core::sound::clean::CleanKind>(&step.kind.sub)) {
        clean_rows(ui, ed, c, shift_step, steps, i, *clean, live, scope, settings, x, y, w, h, out);
    }
    ui::fill_rect(ui, {x, y + h + 4, x + w, y + h + 5}, ed.line, 0);
    used = h + 12;
    return out;
}

}  // namespace kavro_editor::editor::details
