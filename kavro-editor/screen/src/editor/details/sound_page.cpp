// The clip Sound page: it reads the clip's sound once from the kept values it was given (the volume and pan as shown
// at the playhead) and hands every change to the session's sound setters.
#include "kavro_editor/editor/details/sound_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_core/clip_sound.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/media_files.h"
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/audio.h"

namespace kavro_editor::editor::details {
namespace {

namespace json = kavro_core::json;
namespace chain = kavro_core::sound::chain;
namespace sp = sound_panels;
using kavro_core::clip_sound::ClipSound;

constexpr std::array<std::string_view, 2> SUB_PAGES = {"Basic", "Voice changer"};
constexpr std::array<std::string_view, 2> FILL_SIDES = {"Left to both", "Right to both"};

// The families of the step tiles, in the order the catalogue shows them.
struct Family {
    chain::Kind::Tag tag;
    std::size_t count;
    std::string_view title;
};
constexpr std::array<Family, 3> FAMILIES = {{
    {chain::Kind::Tag::Voice, kavro_core::sound::voice_fx::VOICE_KIND_COUNT, "Voice"},
    {chain::Kind::Tag::Treatment, kavro_core::sound::treatments::TREATMENT_KIND_COUNT, "Treatments"},
    {chain::Kind::Tag::Clean, kavro_core::sound::clean::CLEAN_KIND_COUNT, "Clean up"},
}};

// What a step's value slider says: the amount of a voice effect or room, the gain of a tone step, the mix of a clean
// step; none for a step without a value.
std::optional<std::pair<std::string_view, std::string_view>> value_words(const chain::Kind& kind) {
    const std::string_view key = kind.key();
    if (key == "normalize") return std::nullopt;
    if (kind.tag() == chain::Kind::Tag::Clean) return std::pair{"mix", " %"};
    if (key == "bass" || key == "treble") return std::pair{"gain", " dB"};
    if (key == "pitch") return std::pair{"semitones", ""};
    return std::pair{"strength", ""};
}

float title(const ui::Ui& ui, const inspector::Colours& c, std::string_view icon, std::string_view text, float x,
            float y) {
    inspector::cards::card_title(ui, c, icon, text, x, y);
    return 30;
}

// "Separate audio": starts the job, and while it runs says so under the button.
float separate_button(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target,
                      const ui::Rect& rect) {
    auto& work = sound_work(state);
    if (view::btn(ui, ed, rect, "Separate audio", "audio-lines", "ed-clip-sound-separate").clicked && !work.busy()) {
        (void)work.separate(state, target);
    }
    if (!work.busy()) return 0;
    widgets::text(ui, widgets::LEFT_CENTER, "Separating the sound\u2026", fonts::sf(510, 12), ed.text_muted, rect.min_x,
                  rect.max_y + 14, 0);
    return 24;
}

// The labels of the clip's sound tracks, probed once per file while the editor is open.
const std::vector<std::string>& sound_tracks(EditorState& state, const Target& target) {
    static const std::vector<std::string> none;
    const kavro_core::model::Visual* visual = nullptr;
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto& items = state.doc.project.items;
        if (cut->index < items.size() && items[cut->index].visual) visual = &*items[cut->index].visual;
    } else if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : state.doc.overlays) {
            if (o.id == layer->id) visual = &o.visual;
        }
    }
    if (visual == nullptr) return none;
    const auto file = kavro_core::media_files::local_file(state.doc.folder, *visual);
    if (!file) return none;
    auto& cache = state.details_ui.sound_tracks;
    const auto [it, fresh] = cache.try_emplace(file->string());
    if (fresh) it->second = kavro_media::audio::sound_tracks(*file);
    return it->second;
}

float track_row(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target,
                const ClipSound& sound, float x, float y, float w) {
    const auto& tracks = sound_tracks(state, target);
    if (tracks.size() < 2) return 0;
    std::size_t index = 0;
    if (const auto n = kavro_core::clip_sound::sound_settings_of(sound.chain).track) {
        index = std::min(static_cast<std::size_t>(*n), tracks.size() - 1);
    }
    widgets::text(ui, widgets::LEFT_CENTER, "Sound track", fonts::sf(400, 12), ed.text_muted, x, y + 13, 88);
    if (view::icon_btn(ui, ed, {x + 92, y, x + 116, y + 26}, "chevron-left", "The track before", ed.text, 14, index > 0)
            .clicked) {
        (void)sp::set_clip_track(state, target, index - 1);
    }
    const std::string name = tracks[index].substr(0, 30);
    widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(510, 12), ed.text_strong, x + 122, y + 13, w - 150);
    if (view::icon_btn(ui, ed, {x + w - 24, y, x + w, y + 26}, "chevron-right", "The track after", ed.text, 14,
                       index + 1 < tracks.size())
            .clicked) {
        (void)sp::set_clip_track(state, target, index + 1);
    }
    return 34;
}

float basic_silent(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target, float x, float y,
                   float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    inspector::cards::card_title(ui, c, "volume-2", "Clip sound", x, y);
    y += 24;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Play its sound", false, std::nullopt, false)) {
        (void)sp::turn_clip_sound(state, target, true);
    }
    y += 40;
    y += separate_button(ui, ed, state, target, {x, y, x + 150, y + 28});
    return y + 38 - top;
}

float basic_page(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target,
                 const ClipSound& sound, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const auto shown_values = state.shown_extra(target);
    const auto shown = shown_values ? kavro_core::clip_sound::clip_sound_of(json::Kept(*shown_values)) : std::nullopt;

    inspector::cards::card_title(ui, c, "volume-2", "Clip sound", x, y);
    y += 24;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Play its sound", true, std::nullopt, false)) {
        (void)sp::turn_clip_sound(state, target, false);
    }
    y += 34;
    y += track_row(ui, ed, state, target, sound, x, y, w);
    const double volume = shown ? shown->volume_db : sound.volume_db;
    const auto volume_spec = slider_spec(state.shift_step, "Volume", " dB", 1, -60, 20, 0.1);
    if (const auto v = inspector::slider_with(ui, c, volume_spec, x, y, w, volume)) {
        (void)sp::set_clip_volume(state, target, *v);
    }
    key_controls(ui, ed, {x + w - 54, y + 4, x + w, y + 30}, state, target, "volume", "Volume");
    y += 38;

    y = inspector::cards::split(ui, c, x, w, y);
    y += title(ui, c, "audio-waveform", "Clean up", x, y);
    const auto strengths = kavro_core::clip_sound::switch_strengths_of(sound.chain);
    const std::string which = describe(target);
    y += strength_row(
        ui, ed, state, strengths.denoise,
        {"Reduce noise", DENOISE_TIP, "Strength", "Reducing noise\u2026", "clip-denoise", which, sp::DENOISE_START, 0},
        x, y, w, [&](bool on, double v) { (void)sp::set_clip_denoise(state, target, on, v); });
    y += strength_row(ui, ed, state, strengths.voice_enhance,
                      {"Enhance voice", ENHANCE_TIP, "Enhance strength", "Enhancing the voice\u2026", "clip-enhance",
                       which, sp::ENHANCE_START, 1},
                      x, y, w, [&](bool on, double v) { (void)sp::set_clip_enhance(state, target, on, v); });
    y += inspector::cards::smooth(ui, "clip-isolate", which, x, y, w,
                                  [&](const ui::Ui& in, float sx, float sy, float sw) {
                                      return isolate::section(in, ed, state, isolate::Clip{target}, sx, sy, sw);
                                  });

    y = inspector::cards::split(ui, c, x, w, y);
    y += title(ui, c, "scissors", "Audio tools", x, y);
    const float half = (w - 8) / 2;
    const float separating = separate_button(ui, ed, state, target, {x, y, x + half, y + 30});
    auto& work = sound_work(state);
    if (view::btn(ui, ed, {x + half + 8, y, x + w, y + 30},
                  work.syncing() ? "Matching with the voice\u2026" : "Sync with the voice", "audio-waveform",
                  "ed-clip-sound-sync")
            .clicked &&
        !work.syncing()) {
        (void)work.sync_with_voice(state, target);
    }
    y += 34 + separating;

    y = inspector::cards::split(ui, c, x, w, y);
    y += title(ui, c, "speaker", "Balance", x, y);
    const double pan = shown ? kavro_core::clip_sound::sound_settings_of(shown->chain).pan * 100 : 0;
    const auto pan_spec = slider_spec(state.shift_step, "Pan", "", 0, -100, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, pan_spec, x, y, w, pan)) {
        (void)sp::set_clip_pan(state, target, *v);
    }
    key_controls(ui, ed, {x + w - 54, y + 4, x + w, y + 30}, state, target, "pan", "Pan");
    y += 38;

    const auto fill = kavro_core::clip_sound::sound_settings_of(sound.chain).fill;
    float fill_h = 0;
    if (const auto asked = fill_row(ui, ed, fill, "ed-clip-fill", x, y, w, fill_h)) {
        (void)sp::set_clip_fill(state, target, *asked);
    }
    y += fill_h;
    return y - top;
}

// One step's row: its name, then bypass, move and remove buttons; its value slider below.
std::optional<ChainChange> step_row(const ui::Ui& ui, const tokens::Ed& ed, const EditorState& state,
                                    const chain::Chain& steps, std::size_t i, bool enabled, float x, float y, float w,
                                    float& used) {
    const inspector::Colours c = kit_colours(ed);
    const chain::SoundFx& step = steps[i];
    const std::string_view key = step.kind.key();
    const std::string name(sp::kind_name(key));
    std::optional<ChainChange> out;
    widgets::text(ui, widgets::LEFT_CENTER, step.off ? fmt::format("{} (off)", name) : name, fonts::sf(510, 12.5f),
                  step.off ? ed.text_muted : ed.text_strong, x, y + 13, w - 112);
    const float b = x + w - 104;
    const std::string bypass = step.off ? fmt::format("Turn on {}", name) : fmt::format("Turn off {}", name);
    if (view::icon_btn(ui, ed, {b, y, b + 24, y + 26}, step.off ? "eye-off" : "eye", bypass, ed.text, 14, enabled)
            .clicked) {
        out = ChainChange{chain::toggle_step(steps, i), bypass, std::nullopt};
    }
    const std::string up = fmt::format("Move {} up", name);
    if (view::icon_btn(ui, ed, {b + 26, y, b + 50, y + 26}, "arrow-up", up, ed.text, 14, enabled && i > 0).clicked) {
        out = ChainChange{chain::move_step(steps, i, i - 1), fmt::format("Move {}", name), std::nullopt};
    }
    const std::string down = fmt::format("Move {} down", name);
    if (view::icon_btn(ui, ed, {b + 52, y, b + 76, y + 26}, "arrow-down", down, ed.text, 14,
                       enabled && i + 1 < steps.size())
            .clicked) {
        out = ChainChange{chain::move_step(steps, i, i + 1), fmt::format("Move {}", name), std::nullopt};
    }
    const std::string remove = fmt::format("Remove {}", name);
    if (view::icon_btn(ui, ed, {b + 80, y, b + 104, y + 26}, "x", remove, ed.text, 14, enabled).clicked) {
        out = ChainChange{chain::remove_step(steps, i), remove, std::nullopt};
    }
    float h = 30;
    if (const auto words = value_words(step.kind)) {
        const auto range = chain::value_range(step.kind);
        const std::string label = fmt::format("{} {}", name, words->first);
        const auto spec = slider_spec(state.shift_step, label, words->second, range.grid < 1 ? 1 : 0, range.low,
                                      range.high, range.grid);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y + h, w, step.value); v && enabled) {
            out = ChainChange{chain::set_step_value(steps, i, *v), name, fmt::format("fx-{}", key)};
        }
        h += 34;
    }
    used = h + 6;
    return out;
}

}  // namespace

float strength_row(const ui::Ui& ui, const tokens::Ed& ed, const EditorState& state, std::optional<double> strength,
                   const StrengthRow& row, float x, float y, float w, const std::function<void(bool, double)>& set) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const bool on = strength.has_value();
    const bool busy = on && state.sound.installed_mix() < state.sound.remixes();
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, row.label, on, row.tip, busy)) {
        set(!on, row.start);
    }
    y += 34;
    y += inspector::cards::smooth(ui, row.key, row.which, x, y, w, [&](const ui::Ui& in, float sx, float sy, float sw) {
        if (!on) return 0.0f;
        const auto spec = slider_spec(state.shift_step, row.slider, "", 0, row.lowest, 100, 1);
        if (const auto v = inspector::slider_with(in, c, spec, sx, sy, sw, *strength)) {
            set(true, *v);
        }
        return 34.0f;
    });
    y += working(ui, ed, state, on, row.busy, x, y);
    // Noise removal (also the first step of voice enhancement) says which remover cleans the sound.
    if (on && state.sound.installed_mix() >= state.sound.remixes()) {
        namespace ai = kavro_core::sound::denoise::ai;
        y += widgets::paragraph(ui, ai::remover_sentence(ai::remover_outlook()), fonts::sf(400, 11.5f), ed.text_muted,
                                x, y, w) +
             6;
    }
    return y - top;
}

std::optional<sp::Fill> fill_row(const ui::Ui& ui, const tokens::Ed& ed, std::uint8_t fill, std::string_view id,
                                 float x, float y, float w, float& height) {
    const inspector::Colours c = kit_colours(ed);
    const bool fill_on = fill == 0 || fill == 1;
    const std::size_t side = fill == 0 ? 0 : 1;
    std::optional<sp::Fill> out;
    bool side_picked = false;
    if (fill_on) {
        const theme::Palette p = theme::Palette::of(ed.night);
        if (const auto picked = widgets::pills(ui, p, FILL_SIDES, side, id, x, y + 34).clicked) {
            side_picked = true;
            if (*picked != side) out = *picked == 0 ? sp::Fill::Left : sp::Fill::Right;
        }
    }
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Fill channel", fill_on, std::nullopt, false) &&
        !side_picked) {
        out = fill_on ? sp::Fill::None : sp::Fill::Left;
    }
    height = 34 + (fill_on ? 36 : 0);
    return out;
}

float working(const ui::Ui& ui, const tokens::Ed& ed, const EditorState& state, bool on, std::string_view text, float x,
              float y) {
    if (!on || state.sound.installed_mix() >= state.sound.remixes()) return 0;
    widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(510, 12), ed.text_muted, x + 22, y + 10, 0);
    widgets::readable(ui, {x, y, x + 220, y + 20}, text);
    return 24;
}

std::optional<ChainChange> chain_section(const ui::Ui& ui, const tokens::Ed& ed, const EditorState& state,
                                         const chain::Chain& steps, bool enabled, float x, float y, float w,
                                         float& height) {
    const float top = y;
    std::optional<ChainChange> out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        float used = 0;
        if (auto change = step_row(ui, ed, state, steps, i, enabled, x, y, w, used)) out = std::move(change);
        y += used;
    }
    if (!steps.empty()) {
        if (view::btn(ui, ed, {x, y, x + 150, y + 28}, "Clear sound steps", "trash-2", "ed-chain-clear").clicked &&
            enabled) {
            out = ChainChange{{}, "Clear sound steps", std::nullopt};
        }
        y += 38;
    }
    const bool full = steps.size() >= chain::MAX_STEPS;
    if (full) {
        y += widgets::paragraph(ui, fmt::format("A chain holds at most {} steps.", chain::MAX_STEPS),
                                fonts::sf(400, 11.5f), ed.text_muted, x, y, w) +
             8;
    }
    const float tile = (w - 16) / 3;
    for (const Family& family : FAMILIES) {
        widgets::text(ui, widgets::LEFT_CENTER, family.title, fonts::sf(590, 12), ed.text_soft, x, y + 9, w);
        y += 22;
        std::size_t shown = 0;
        for (std::size_t k = 0; k < family.count; ++k) {
            const auto kind = chain::Kind::make(family.tag, static_cast<std::uint8_t>(k));
            if (!kind || std::any_of(steps.begin(), steps.end(), [&](const auto& s) { return s.kind == *kind; })) {
                continue;
            }
            const float tx = x + static_cast<float>(shown % 3) * (tile + 8);
            const float ty = y + static_cast<float>(shown / 3) * 34;
            const std::string name(sp::kind_name(kind->key()));
            const std::string id = fmt::format("ed-chain-add-{}", kind->key());
            if (view::btn(ui, ed, {tx, ty, tx + tile, ty + 28}, name, std::nullopt, id).clicked && enabled && !full) {
                out = ChainChange{chain::add_step(steps, family.tag, static_cast<std::uint8_t>(k)),
                                  fmt::format("Add {}", name), std::nullopt};
            }
            ++shown;
        }
        y += static_cast<float>((shown + 2) / 3) * 34 + 6;
    }
    height += y - top;
    return out;
}

float clip_sound_page(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target,
                      const json::Object& values, float x, float y, float w) {
    const float top = y;
    const auto sound = kavro_core::clip_sound::clip_sound_of(json::Kept(values));
    const theme::Palette p = theme::Palette::of(ed.night);
    const std::size_t sub = std::min<std::size_t>(state.details_ui.sound_page, SUB_PAGES.size() - 1);
    if (const auto picked = widgets::pills(ui, p, SUB_PAGES, sub, "ed-audio-sub", x, y).clicked) {
        state.details_ui.sound_page = *picked;
    }
    y += 40;
    if (sub == 1) {
        chain::Chain steps;
        if (sound) {
            steps = chain::chain_of(sound->chain);
        } else {
            widgets::text(ui, widgets::LEFT_CENTER, "The clip's sound is off", fonts::sf(400, 12), ed.text_muted, x,
                          y + 10, w);
            y += 24;
        }
        float h = 0;
        if (const auto change = chain_section(ui, ed, state, steps, sound.has_value(), x, y, w, h)) {
            (void)sp::set_clip_chain(state, target, change->steps, change->label, change->word);
        }
        return y + h - top;
    }
    if (!sound) return y + basic_silent(ui, ed, state, target, x, y, w) - top;
    return y + basic_page(ui, ed, state, target, *sound, x, y, w) - top;
}

}  // namespace kavro_editor::editor::details
