// The clip Sound page: it reads the clip's sound once from the kept values it was given (the volume and pan as shown
// at the playhead) and hands every change to the session's sound setters.
#include "kavro_editor/editor/details/sound_page.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/clip_sound.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/media_files.h"
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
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

// The word that keeps a clip's chain controls apart from another clip's: the cut's index or the layer's id.
std::string scope_of(const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return std::to_string(cut->index);
    if (const auto* layer = std::get_if<Layer>(&target)) return layer->id;
    return "effect";
}

float title(const ui::Ui& ui, const inspector::Colours& c, std::string_view icon, std::string_view text, float x,
            float y) {
    inspector::cards::card_title(ui, c, icon, text, x, y);
    return 30;
}

// "Separate audio": starts the job, and while it runs says so under the button.
float separate_button(const ui::Ui& ui, const tokens::Ed& ed, Session& state, DetailsUi& details, const Target& target,
                      const ui::Rect& rect) {
    auto& work = sound_work(details);
    if (view::btn(ui, ed, rect, "Separate audio", "audio-lines", "ed-clip-sound-separate").clicked && !work.busy()) {
        (void)work.separate(state, target);
    }
    if (!work.busy()) return 0;
    widgets::text(ui, widgets::LEFT_CENTER, "Separating the sound\u2026", fonts::sf(510, 12), ed.text_muted, rect.min_x,
                  rect.max_y + 14, 0);
    return 24;
}

float track_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, DetailsUi& details, const Target& target,
                const ClipSound& sound, float x, float y, float w) {
    const auto tracks = sp::sound_tracks_of(state, target, details.sound_tracks);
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

float basic_silent(const ui::Ui& ui, const tokens::Ed& ed, Session& state, DetailsUi& details, const Target& target,
                   float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    inspector::cards::card_title(ui, c, "volume-2", "Clip sound", x, y);
    y += 24;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Play its sound", false, std::nullopt, false)) {
        (void)sp::turn_clip_sound(state, target, true);
    }
    y += 40;
    y += separate_button(ui, ed, state, details, target, {x, y, x + 150, y + 28});
    return y + 38 - top;
}

// The Clean up card: noise, voice enhance and the voice isolation; its height.
float clip_clean_up(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundPageParts& parts,
                    const Target& target, const ClipSound& sound, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    y += title(ui, c, "audio-waveform", "Clean up", x, y);
    const auto strengths = kavro_core::clip_sound::switch_strengths_of(sound.chain);
    const std::string which = describe(target);
    const SoundRows& rows = parts.rows;
    y += strength_row(
        ui, ed, rows, strengths.denoise,
        {"Reduce noise", DENOISE_TIP, "Strength", "Reducing noise\u2026", "clip-denoise", which, sp::DENOISE_START, 0},
        x, y, w, [&](bool on, double v) { (void)sp::set_clip_denoise(state, target, on, v); });
    y += strength_row(ui, ed, rows, strengths.voice_enhance,
                      {"Enhance voice", ENHANCE_TIP, "Enhance strength", "Enhancing the voice\u2026", "clip-enhance",
                       which, sp::ENHANCE_START, 1},
                      x, y, w, [&](bool on, double v) { (void)sp::set_clip_enhance(state, target, on, v); });
    y += inspector::cards::smooth(
        ui, "clip-isolate", which, x, y, w, [&](const ui::Ui& in, float sx, float sy, float sw) {
            return isolate::section(in, ed, state, parts.isolate, isolate::Clip{target}, sx, sy, sw);
        });
    return y - top;
}

// The Audio tools card: separating the sound and syncing it with the voice; its height.
float clip_audio_tools(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundPageParts& parts,
                       const Target& target, float x, float y, float w) {
    const float top = y;
    y += title(ui, kit_colours(ed), "scissors", "Audio tools", x, y);
    const float half = (w - 8) / 2;
    const float separating = separate_button(ui, ed, state, parts.details, target, {x, y, x + half, y + 30});
    auto& work = sound_work(parts.details);
    if (view::btn(ui, ed, {x + half + 8, y, x + w, y + 30},
                  work.syncing() ? "Matching with the voice\u2026" : "Sync with the voice", "audio-waveform",
                  "ed-clip-sound-sync")
            .clicked &&
        !work.syncing()) {
        (void)work.sync_with_voice(state, target);
    }
    y += 34 + separating;
    return y - top;
}

float basic_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundPageParts& parts,
                 const Target& target, const ClipSound& sound, float x, float y, float w) {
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
    y += track_row(ui, ed, state, parts.details, target, sound, x, y, w);
    const double volume = shown ? shown->volume_db : sound.volume_db;
    const auto volume_spec = slider_spec(parts.rows.shift_step, "Volume", " dB", 1, -60, 20, 0.1);
    if (const auto v = inspector::slider_with(ui, c, volume_spec, x, y, w, volume)) {
        (void)sp::set_clip_volume(state, target, *v);
    }
    key_controls(ui, ed, {x + w - 54, y + 4, x + w, y + 30}, state, target, "volume", "Volume");
    y += 38;

    y = inspector::cards::split(ui, c, x, w, y);
    y += clip_clean_up(ui, ed, state, parts, target, sound, x, y, w);
    y = inspector::cards::split(ui, c, x, w, y);
    y += clip_audio_tools(ui, ed, state, parts, target, x, y, w);
    y = inspector::cards::split(ui, c, x, w, y);
    y += title(ui, c, "speaker", "Balance", x, y);
    const double pan = shown ? kavro_core::clip_sound::sound_settings_of(shown->chain).pan * 100 : 0;
    const auto pan_spec = slider_spec(parts.rows.shift_step, "Pan", "", 0, -100, 100, 1);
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

}  // namespace

float strength_row(const ui::Ui& ui, const tokens::Ed& ed, const SoundRows& rows, std::optional<double> strength,
                   const StrengthRow& row, float x, float y, float w, const std::function<void(bool, double)>& set) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const bool on = strength.has_value();
    const bool busy = on && rows.mix.installed_mix() < rows.mix.remixes();
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, row.label, on, row.tip, busy)) {
        set(!on, row.start);
    }
    y += 34;
    y += inspector::cards::smooth(ui, row.key, row.which, x, y, w, [&](const ui::Ui& in, float sx, float sy, float sw) {
        if (!on) return 0.0f;
        const auto spec = slider_spec(rows.shift_step, row.slider, "", 0, row.lowest, 100, 1);
        if (const auto v = inspector::slider_with(in, c, spec, sx, sy, sw, *strength)) {
            set(true, *v);
        }
        return 34.0f;
    });
    y += working(ui, ed, rows.mix, on, row.busy, x, y);
    // Noise removal (also the first step of voice enhancement) says which remover cleans the sound.
    if (on && rows.mix.installed_mix() >= rows.mix.remixes()) {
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

float working(const ui::Ui& ui, const tokens::Ed& ed, const sound::Sound& mix, bool on, std::string_view text, float x,
              float y) {
    if (!on || mix.installed_mix() >= mix.remixes()) return 0;
    // A spinner of 13 points in the 16-point square left of the text: an open arc turning 6 radians a second.
    const float cx = x + 8, cy = y + 10, r = 6.5f;
    const double turn = 6 * ImGui::GetTime();
    for (int i = 0; i < 12; ++i) {
        const double a0 = turn + 0.35 * i, a1 = a0 + 0.35;
        ui::line(ui, cx + r * static_cast<float>(std::cos(a0)), cy + r * static_cast<float>(std::sin(a0)),
                 cx + r * static_cast<float>(std::cos(a1)), cy + r * static_cast<float>(std::sin(a1)), ed.accent, 1.8f);
    }
    widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(510, 12), ed.text_muted, x + 22, y + 10, 0);
    widgets::readable(ui, {x, y, x + 220, y + 20}, text);
    // Drawn again while the premix is behind, so the page shows the finished sound without waiting for input.
    ui.gui().window().repaint_after(std::chrono::milliseconds(120));
    return 24;
}

float clip_sound_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundPageParts& parts,
                      const Target& target, const json::Object& values, float x, float y, float w) {
    const float top = y;
    const auto sound = kavro_core::clip_sound::clip_sound_of(json::Kept(values));
    const theme::Palette p = theme::Palette::of(ed.night);
    const std::size_t sub = std::min<std::size_t>(parts.details.sound_page, SUB_PAGES.size() - 1);
    if (const auto picked = widgets::pills(ui, p, SUB_PAGES, sub, "ed-audio-sub", x, y).clicked) {
        parts.details.sound_page = *picked;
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
        if (const auto change = chain_section(ui, ed, parts.rows.shift_step, steps, sound.has_value(), scope_of(target),
                                              true, x, y, w, h, sound ? chain::left_out(sound->chain) : 0)) {
            (void)sp::set_clip_chain(state, target, change->steps, change->label, change->word);
        }
        return y + h - top;
    }
    if (!sound) return y + basic_silent(ui, ed, state, parts.details, target, x, y, w) - top;
    return y + basic_page(ui, ed, state, parts, target, *sound, x, y, w) - top;
}

}  // namespace kavro_editor::editor::details
