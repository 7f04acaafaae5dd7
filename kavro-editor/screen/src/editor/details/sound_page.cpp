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

// The catalogue of step tiles: its groups in order, each kind with its icon ("none" is the tile that clears).
struct TileKind {
    std::string_view key;
    std::string_view icon;
};
struct TileGroup {
    std::string_view title;
    std::span<const TileKind> tiles;
    bool level = false;  ///< offered only where the host asks for the level steps
};
constexpr std::array<TileKind, 10> VOICE_TILES = {{{"none", "ban"},
                                                   {"chipmunk", "squirrel"},
                                                   {"deep", "arrow-down-to-line"},
                                                   {"robot", "bot"},
                                                   {"echo", "repeat"},
                                                   {"megaphone", "megaphone"},
                                                   {"telephone", "phone"},
                                                   {"radio", "radio"},
                                                   {"underwater", "waves"},
                                                   {"tremble", "activity"}}};
constexpr std::array<TileKind, 7> CLEAN_TILES = {{{"denoise", "kv-denoise"},
                                                  {"dehum", "zap"},
                                                  {"deess", "slice"},
                                                  {"dereverb", "eraser"},
                                                  {"declick", "mouse-pointer-2"},
                                                  {"lowCut", "arrow-up"},
                                                  {"highCut", "arrow-down"}}};
constexpr std::array<TileKind, 4> EQ_TILES = {
    {{"eq", "sliders-horizontal"}, {"graphicEq", "chart-column"}, {"bass", "speaker"}, {"treble", "audio-waveform"}}};
constexpr std::array<TileKind, 3> DYNAMICS_TILES = {
    {{"compressor", "combine"}, {"gate", "volume-x"}, {"limiter", "shield-check"}}};
constexpr std::array<TileKind, 4> ROOM_TILES = {
    {{"room", "door-open"}, {"hall", "church"}, {"cathedral", "landmark"}, {"stadium", "building-2"}}};
constexpr std::array<TileKind, 3> CHARACTER_TILES = {
    {{"vinyl", "disc-3"}, {"whisper", "wind"}, {"pitch", "move-vertical"}}};
constexpr std::array<TileKind, 2> LEVEL_TILES = {{{"enhance", "sparkles"}, {"normalize", "gauge"}}};
constexpr std::array<TileGroup, 7> TILE_GROUPS = {{
    {"Voice", VOICE_TILES},
    {"Clean up", CLEAN_TILES},
    {"EQ", EQ_TILES},
    {"Dynamics", DYNAMICS_TILES},
    {"Rooms", ROOM_TILES},
    {"Character", CHARACTER_TILES},
    {"Level", LEVEL_TILES, true},
}};

// The word that keeps a clip's chain controls apart from another clip's: the cut's index or the layer's id.
std::string scope_of(const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return std::to_string(cut->index);
    if (const auto* layer = std::get_if<Layer>(&target)) return layer->id;
    return "effect";
}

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

    y = inspector::cards::split(ui, c, x, w, y);
    y += title(ui, c, "scissors", "Audio tools", x, y);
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

// One tile of the catalogue: its icon and name, highlighted while its kind is in the chain.
ui::Response step_tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view scope,
                       const TileKind& tile, std::string_view name, bool on, bool enabled) {
    // A disabled tile still takes its click, so that the press never falls through to the panel below it.
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-vfx-tile", scope, tile.key), name, widgets::Sense::Click);
    ui::fill_rect(ui, r, on ? ed.control_hover : ed.control, 6);
    if (on) ui::stroke_rect(ui, r, ed.accent, 6, 1);
    const ui::Color tint = !enabled ? ed.text_disabled : on ? ed.accent : ed.text;
    icons::paint(ui, {r.center_x() - 10, r.min_y + 10, r.center_x() + 10, r.min_y + 30}, tile.icon, tint, 20);
    widgets::text(ui, widgets::CENTER, name, fonts::sf(400, 10.5f), ed.text_muted, r.center_x(), r.min_y + 43,
                  r.width() - 4);
    return hit;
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

std::optional<ChainChange> chain_section(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step,
                                         const chain::Chain& steps, bool enabled, std::string_view scope,
                                         bool show_level, float x, float y, float w, float& height,
                                         std::size_t left_out) {
    const float top = y;
    std::optional<ChainChange> out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        float used = 0;
        if (auto change = step_row(ui, ed, shift_step, steps, i, enabled, scope, x, y, w, used))
            out = std::move(change);
        y += used;
    }
    if (steps.empty()) y += 2;
    if (left_out > 0) {
        y += widgets::paragraph(ui, left_out_sentence(left_out), fonts::sf(400, 11.5f), ed.text_muted, x, y, w) + 8;
    }
    const bool full = steps.size() >= chain::MAX_STEPS;
    const float tile = (w - 18) / 4;
    for (const TileGroup& group : TILE_GROUPS) {
        if (group.level && !show_level) continue;
        widgets::text(ui, widgets::LEFT_CENTER, group.title, fonts::sf(590, 11), ed.text_muted, x, y + 8, w);
        widgets::readable(ui, {x, y, x + w, y + 16}, group.title);
        for (std::size_t k = 0; k < group.tiles.size(); ++k) {
            const TileKind& t = group.tiles[k];
            const float tx = x + static_cast<float>(k % 4) * (tile + 6);
            const float ty = y + 22 + static_cast<float>(k / 4) * 62;
            const ui::Rect r{tx, ty, tx + tile, ty + 56};
            if (t.key == "none") {
                if (step_tile(ui, ed, r, scope, t, "None", steps.empty(), enabled).clicked) {
                    out = ChainChange{{}, "Clear sound effects", std::nullopt};
                }
                continue;
            }
            const auto kind = chain::kind_of(t.key);
            if (!kind) continue;
            const std::string name(sp::kind_name(t.key));
            const auto at = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.kind == *kind; });
            const bool present = at != steps.end();
            const bool usable = enabled && (present || !full);
            const auto hit = step_tile(ui, ed, r, scope, t, name, present, usable);
            if (hit.hovered && enabled && !usable) {
                ui::tooltip(ui, fmt::format("At most {} effects", chain::MAX_STEPS));
            }
            if (!hit.clicked || !usable) continue;
            if (present) {
                out = ChainChange{chain::remove_step(steps, static_cast<std::size_t>(at - steps.begin())),
                                  fmt::format("Remove {}", name), std::nullopt};
            } else {
                out = ChainChange{chain::add_step(steps, kind->tag(), kind->index()), fmt::format("Add {}", name),
                                  std::nullopt};
            }
        }
        y += 22 + 62 * static_cast<float>((group.tiles.size() + 3) / 4) + 6;
    }
    height += y - top;
    return out;
}

std::string left_out_sentence(std::size_t left_out) {
    return fmt::format(
        "{} more sound effect{} stored with this sound {} left out: a chain plays at most {}, each kind "
        "once.",
        left_out, left_out == 1 ? "" : "s", left_out == 1 ? "is" : "are", chain::MAX_STEPS);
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
