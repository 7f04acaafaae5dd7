/*
 * Draws the details panel of one music clip and turns its clicks and drags into changes on the
 * session. music_panel finds the clip by id, copies it and draws one of two tabs: music_basic,
 * which stacks the levels, ducking, beats and music_fill parts, or music_chain. The section
 * functions take a left edge, a top and a width and return the height they used, which the caller
 * adds to y to place what follows. Values come from the copied clip while edits go to the Session
 * under the clip's id, so the sliders show an edit when the panel is next drawn.
 */
#include "kavro_editor/editor/details/music_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_core/clip_sound.h"
#include "kavro_core/separated_sound.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/tool_job.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"

namespace kavro_editor::editor::details {
namespace {

namespace music = kavro_core::music;

// The position in this array is the number kept in parts.page.music_tab. music_panel draws
// music_basic for 0 and music_chain for anything else, so a third name would also need a branch
// there.
constexpr std::array<std::string_view, 2> MUSIC_TABS = {"Basic", "Voice changer"};

}  // namespace

// The most a fade slider may reach, in seconds, given the clip's length and its other fade. What
// the other fade leaves is cut down to a whole tenth, the sliders' step, so the two fades can't
// overlap: 7.28 s with a 2.5 s fade leaves 4.78 and gives 4.7, where rounding to 4.8 would run
// past the space. If the other fade fills the clip or is longer, the result is 0; a long clip
// stops at 10.
double fade_limit(double length, double other) {
    const double s = length - other;
    return std::clamp(std::floor(s * 10) / 10, 0.0, 10.0);
}

float music_fill(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MusicParts& parts,
                 const music::MusicClip& clip, float x, float y, float w) {
    namespace sp = sound_panels;
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const std::string& id = clip.id;
    const kavro_core::json::Object& extra = clip.extra.get();
    const auto settings = kavro_core::clip_sound::sound_settings_of(extra);
    const auto pan_spec = slider_spec(parts.rows.shift_step, "Pan", "", 0, -100, 100, 1);
    // The pan is stored as a fraction and shown as a percentage, so 0.25 stands at 25. The setter
    // is handed the slider's number as it is, not divided back.
    if (const auto v = inspector::slider_with(ui, c, pan_spec, x, y, w, settings.pan * 100)) {
        (void)sp::set_music_pan(state, id, *v);
    }
    y += 34;
    float fill_h = 0;
    // fill_row gives its height through fill_h and keeps its return value for a pick, so y has to
    // move by fill_h whether or not anything was picked.
    if (const auto asked = fill_row(ui, ed, settings.fill, "ed-music-fill", x, y, w, fill_h)) {
        (void)sp::set_music_fill(state, id, *asked);
    }
    y += fill_h;
    const auto enhance = kavro_core::clip_sound::switch_strengths_of(extra).voice_enhance;
    // Turning the switch off passes no value rather than a strength of 0.
    y += strength_row(ui, ed, parts.rows, enhance,
                      {"Enhance voice", std::nullopt, "Enhance strength", "Enhancing the voice\u2026", "music-enhance",
                       id, sp::ENHANCE_START, 1},
                      x, y, w, [&](bool on, double v) {
                          (void)sp::set_music_enhance(state, id, on ? std::optional<double>(v) : std::nullopt);
                      });
    y +=
        inspector::cards::smooth(ui, "music-isolate", id, x, y, w, [&](const ui::Ui& in, float sx, float sy, float sw) {
            return isolate::section(in, ed, state, parts.isolate, isolate::MusicClip{id}, sx, sy, sw);
        });
    return y + 8 - top;
}

// The music clip's own chain of sound steps.
float music_chain(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MusicParts& parts,
                  const music::MusicClip& clip, float x, float y, float w) {
    // chain_section fills h in as an output argument. Its return value tells of an edit, so the
    // height goes back to the caller with or without one.
    float h = 0;
    const auto steps = kavro_core::sound::chain::chain_of(clip.extra.get());
    if (const auto change = chain_section(ui, ed, parts.rows.shift_step, steps, true, fmt::format("music-{}", clip.id),
                                          true, x, y, w, h, kavro_core::sound::chain::left_out(clip.extra.get()))) {
        (void)sound_panels::set_music_chain(state, clip.id, change->steps, change->label, change->word);
    }
    return h;
}

namespace {

// The music's volume and its fades; their height.
float music_levels(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MusicParts& parts,
                   const music::MusicClip& clip, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const std::string& id = clip.id;
    const auto volume = slider_spec(parts.rows.shift_step, "Volume", " dB", 1, -60, 20, 0.1);
    // A keyed volume shows, and is set as, its value at the playhead.
    if (const auto v = inspector::slider_with(ui, c, volume, x, y, w, music::volume_at(clip, state.playhead))) {
        (void)sound_panels::set_music_volume(state, id, *v);
    }
    // The volume's keyframe button, as every keyable row has it: a click adds or removes the key at the playhead.
    if (details::key_button(ui, ed, {x + w - 36, y + 4, x + w - 18, y + 30}, fmt::format("music-volume-{}", id),
                            "Volume", sound_panels::music_volume_key_state(state, id))) {
        (void)sound_panels::toggle_music_volume_key(state, id);
    }
    y += 34;
    // Both limits below are worked out from the copied clip, so moving one fade doesn't shift the
    // other slider's range until the next draw. An 8 s clip with a 3 s fade out lets the fade in
    // reach 5 s.
    const double length = clip.end - clip.start;
    const inspector::SliderSpec fade_in =
        slider_spec(parts.rows.shift_step, "Fade in", " s", 1, 0, fade_limit(length, clip.fade_out), 0.1);
    if (const auto v = inspector::slider_with(ui, c, fade_in, x, y, w, clip.fade_in)) {
        state.change_music(id, "Music fades", "music-fade-in", [v](music::MusicClip& m) { m.fade_in = *v; });
    }
    y += 34;
    const inspector::SliderSpec fade_out =
        slider_spec(parts.rows.shift_step, "Fade out", " s", 1, 0, fade_limit(length, clip.fade_in), 0.1);
    if (const auto v = inspector::slider_with(ui, c, fade_out, x, y, w, clip.fade_out)) {
        state.change_music(id, "Music fades", "music-fade-out", [v](music::MusicClip& m) { m.fade_out = *v; });
    }
    y += 40;
    return y - top;
}

// "Lower under the voice", its depth while on, and the line of what it does; their height.
float music_duck(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MusicParts& parts,
                 const music::MusicClip& clip, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const std::string& id = clip.id;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Lower under the voice", clip.duck, std::nullopt, false)) {
        // The new state is the opposite of what was drawn, worked out before the edit runs,
        // instead of a flip of whatever the session holds by then.
        state.change_music(id, "Lower under the voice", "music-duck",
                           [on = !clip.duck](music::MusicClip& m) { m.duck = on; });
    }
    y += 34;
    // The depth row asks for 34 while ducking is on and 0 while it is off. What y moves by is the
    // height smooth returns, not the 34, so the rows below follow the wrapper.
    y += inspector::cards::smooth(ui, "music-duck", id, x, y, w, [&](const ui::Ui& in, float sx, float sy, float sw) {
        if (!clip.duck) {
            return 0.0f;
        }
        const inspector::SliderSpec depth = slider_spec(parts.rows.shift_step, "Lower by", " dB", 0, 3, 30, 1);
        if (const auto v = inspector::slider_with(in, c, depth, sx, sy, sw, music::duck_depth(clip))) {
            state.change_music(id, "Lower under the voice", "music-duck-db",
                               [v](music::MusicClip& m) { music::set_duck_db(m, *v); });
        }
        return 34.0f;
    });
    const std::string_view hint =
        clip.duck ? "The music drops while anyone speaks \u2014 the voice, a clip's own sound, a recorded take."
                  : "The music drops while anyone speaks.";
    const float ph = widgets::paragraph(ui, hint, fonts::sf(400, 11.5f), ed.text_muted, x, y + 2, w);
    // The hint counts for at least 16 high, however short its text, and 14 is left free beneath
    // it.
    y += std::max(ph, 16.0f) + 14;
    return y - top;
}

}  // namespace

float music_basic(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MusicParts& parts,
                  const music::MusicClip& clip, float x, float y, float w) {
    const float top = y;
    const std::string& id = clip.id;
    widgets::text(ui, widgets::LEFT_CENTER, clip.track.title, fonts::sf(590, 13), ed.text_strong, x, y + 8, w);
    y += 20;
    // Without an author the row is left out altogether and the levels move up by its 20.
    if (!clip.track.author.empty()) {
        widgets::text(ui, widgets::LEFT_CENTER, fmt::format("By {}", clip.track.author), fonts::sf(400, 11.5f),
                      ed.text_muted, x, y + 8, w);
        y += 20;
    }
    y += 6;
    y += music_levels(ui, ed, state, parts, clip, x, y, w);
    y += music_duck(ui, ed, state, parts, clip, x, y, w);
    ui::line(ui, x, y, x + w, y, ed.line, 1);
    // The section is drawn 10 below the line, and the same 10 is counted into y here. Changing one
    // without the other would make the rows below overlap or drift.
    y += 10 + clip_tools::beats_section(ui, ed, state, parts.tool_job, clip, x, y + 10, w) + 6;
    y += music_fill(ui, ed, state, parts, clip, x, y, w) + 6;
    if (view::btn(ui, ed, {x, y, x + 84, y + 28}, "Delete", "trash-2", "ed-music-delete").clicked) {
        // This acts on the session's selection and takes no id, so the panel has to be shown for
        // the selected clip.
        state.delete_selection();
    }
    // The test comes before the button call, so a clip that wasn't separated from another doesn't
    // get the button drawn at all.
    if (kavro_core::separated_sound::is_separated(clip.extra) &&
        view::btn(ui, ed, {x + 92, y, x + 262, y + 28}, "Put the sound back", "undo-2", "ed-music-attach").clicked) {
        (void)sound_panels::attach_separated(state, id);
    }
    return y + 36 - top;
}

void music_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, const MusicParts& parts,
                 std::string_view id) {
    const auto& clips = state.doc.music;
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const music::MusicClip& m) { return m.id == id; });
    // An id that matches no clip, for example one deleted since the caller chose it, draws
    // nothing, not even the tabs.
    if (it == clips.end()) {
        return;
    }
    // The values shown are the ones before this frame's change.
    const music::MusicClip clip = *it;
    const inspector::Colours c = kit_colours(ed);
    // A stored number past the last tab falls back to the last one, so 5 shows tab 1.
    const std::size_t shown = std::min<std::size_t>(parts.page.music_tab, MUSIC_TABS.size() - 1);
    if (const auto picked = inspector::tabs(ui, c, rect, MUSIC_TABS, shown)) {
        // The pick is stored but `shown` stays as it was, so the body drawn now still matches the
        // tab that was passed to the tab row.
        parts.page.music_tab = *picked;
    }
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    // The name holds both the tab and the clip id, so the two tabs, and different clips, don't
    // share one scroll area.
    const auto scroll =
        ui::begin_scroll(ui, fmt::format("{}-{}", shown == 0 ? "ed-music-basic" : "ed-music-chain", id), area);
    const float top = scroll.top + 8;
    // The card starts 14 in and is 36 narrower than the panel; the rows keep another 14 on both
    // sides inside it, which gives the 28 and 64 below. A panel 320 wide has a card of 284 and
    // rows of 256.
    const float first = inspector::cards::begin(scroll.ui, scroll.left + 14, top, rect.width() - 36);
    const float x = scroll.left + 28;
    const float w = rect.width() - 64;
    const float h = shown == 0 ? music_basic(scroll.ui, ed, state, parts, clip, x, first, w)
                               : music_chain(scroll.ui, ed, state, parts, clip, x, first, w);
    const float bottom = inspector::cards::end(scroll.ui, c, first + h);
    // The 24 makes up for the 8 skipped above the card and leaves 16 under it.
    ui::end_scroll(bottom - top + 24);
}

}  // namespace kavro_editor::editor::details
