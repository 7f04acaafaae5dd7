// The voiceover page: reads the stored settings once a frame (the defaults when none are stored), and every control
// hands a complete new record with only its field changed to `edit_voice`.
#include "kavro_editor/editor/details/voice_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/music_panel.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

namespace sp = sound_panels;
using sp::VoiceAudio;

// The order matters: `voice_panel` keeps the chosen tab as an index into this array and draws
// `basic` for 0 and `changer` for the other.
constexpr std::array<std::string_view, 2> VOICE_TABS = {"Basic", "Voice changer"};
constexpr std::string_view NORMALIZE_TIP = "Brings the voice to \u221214 LUFS, the level YouTube plays at.";

// Rounds to one decimal, so 3.14 becomes 3.1. Adding 0.0 turns a negative zero into a plain one:
// -0.04 rounds to -0.0, which could otherwise be shown with a minus sign.
double tenth(double v) { return std::round(v * 10) / 10 + 0.0; }

// Stores the voice's sound as `change` leaves a copy of `now`, as one step `label`.
template <typename Change>
void store_voice(Session& state, const VoiceAudio& now, std::string_view label, std::optional<std::string_view> key,
                 Change change) {
    // `now` is what this frame was drawn from and stays untouched; the change is made on a copy,
    // which carries the other fields along unchanged.
    VoiceAudio next = now;
    change(next);
    (void)sp::edit_voice(state, label, next, key);
}

// The voice's volume and fades; their height.
float voice_levels(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundRows& rows, const VoiceAudio& now,
                   float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    // The limits -60 and 20 stand here and again in the clamp below; change them together, or the
    // slider would offer values that are then cut off when stored.
    const auto volume = slider_spec(rows.shift_step, "Volume", " dB", 1, -60, 20, 0.1);
    if (const auto v = inspector::slider_with(ui, c, volume, x, y, w, now.volume_db)) {
        store_voice(state, now, "Voice volume", "voice-volume",
                    [v](VoiceAudio& a) { a.volume_db = tenth(std::clamp(*v, -60.0, 20.0)); });
    }
    y += 34;
    const double duration = state.length();
    // The upper end is worked out from the length and the other fade, so moving one fade can
    // change how far the other's slider reaches. The stored value is also held to 0 to 10 seconds
    // below.
    const auto fade_in = slider_spec(rows.shift_step, "Fade in", " s", 1, 0, fade_limit(duration, now.fade_out), 0.1);
    if (const auto v = inspector::slider_with(ui, c, fade_in, x, y, w, now.fade_in)) {
        store_voice(state, now, "Voice fade in", "voice-fade-in",
                    [v](VoiceAudio& a) { a.fade_in = tenth(std::clamp(*v, 0.0, 10.0)); });
    }
    y += 34;
    const auto fade_out = slider_spec(rows.shift_step, "Fade out", " s", 1, 0, fade_limit(duration, now.fade_in), 0.1);
    if (const auto v = inspector::slider_with(ui, c, fade_out, x, y, w, now.fade_out)) {
        store_voice(state, now, "Voice fade out", "voice-fade-out",
                    [v](VoiceAudio& a) { a.fade_out = tenth(std::clamp(*v, 0.0, 10.0)); });
    }
    y += 38;
    // The rows add up to 34 + 34 + 38 = 106 points, which `basic` adds to its own `y`.
    return y - top;
}

// The Clean up card: loudness and the noise and enhance strengths; its height.
float voice_clean_up(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundRows& rows,
                     const VoiceAudio& now, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    inspector::cards::card_title(ui, c, "audio-waveform", "Clean up", x, y);
    y += 30;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Normalize loudness", now.normalize, NORMALIZE_TIP,
                               false)) {
        // Flips the value in the copy and passes no key, unlike the sliders above, which name one.
        store_voice(state, now, "Normalize loudness", std::nullopt, [](VoiceAudio& a) { a.normalize = !a.normalize; });
    }
    y += 34;
    // A switch turned on starts at its usual strength; a strength change while on is merged while dragged.
    const auto strength = [&](std::optional<double> VoiceAudio::*field, std::string_view words, std::string_view key,
                              double lowest) {
        // `field`, `words`, `key` and `lowest` are captured by value because they are parameters
        // of the outer lambda and are gone once it returns, while `strength_row` gets the inner
        // one afterwards. `now` and `state` outlive both, so references do for them.
        return [&, field, words, key, lowest](bool on, double v) {
            // Read from the record before the change, which separates turning the switch on from
            // moving the strength of one that is already on.
            const bool was = (now.*field).has_value();
            const std::string label = !on   ? fmt::format("{} off", words)
                                      : was ? fmt::format("{} strength", words)
                                            : fmt::format("{} on", words);
            std::optional<std::string_view> merge;
            // Turning on or off gets no key, so only changes of strength while on are offered for
            // merging.
            if (on && was) merge = key;
            store_voice(state, now, label, merge, [&](VoiceAudio& a) {
                // Off is stored as no value, not as zero. On is held to the range and rounded to a
                // whole number: 42.5 becomes 43, and 0.3 with a lowest of 1 becomes 1.
                a.*field = on ? std::optional<double>(std::floor(std::clamp(v, lowest, 100.0) + 0.5)) : std::nullopt;
            });
        };
    };
    y += strength_row(ui, ed, rows, now.denoise,
                      {"Reduce noise", DENOISE_TIP, "Strength", "Reducing noise\u2026", "voice-denoise", "voice",
                       sp::DENOISE_START, 0},
                      x, y, w, strength(&VoiceAudio::denoise, "Reduce noise", "voice-denoise", 0));
    // The lowest strength is 1 here against 0 for noise, given both to the row and to the
    // callback; the two must agree.
    y += strength_row(ui, ed, rows, now.voice_enhance,
                      {"Enhance voice", ENHANCE_TIP, "Enhance strength", "Enhancing the voice\u2026", "voice-enhance",
                       "voice", sp::ENHANCE_START, 1},
                      x, y, w, strength(&VoiceAudio::voice_enhance, "Enhance voice", "voice-enhance", 1));
    return y - top;
}

float basic(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const SoundRows& rows, const VoiceAudio& now,
            bool stored, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    inspector::cards::card_title(ui, c, "sliders-horizontal", "Basic", x, y);
    // The button is live only when a record is stored, and the click is tested against `stored`
    // again. It passes no record at all, where the other controls pass a changed copy.
    if (view::icon_btn(ui, ed, {x + w - 22, y - 3, x + w, y + 19}, "rotate-ccw", "Reset Basic", ed.text_muted, 13,
                       stored)
            .clicked &&
        stored) {
        (void)sp::edit_voice(state, "Reset voice", std::nullopt, std::nullopt);
    }
    y += 26;
    y += voice_levels(ui, ed, state, rows, now, x, y, w);
    // `split` gives back the new `y` itself, while the sections around it return heights that are
    // added. Mixing the two up would shift everything below.
    y = inspector::cards::split(ui, c, x, w, y);
    y += voice_clean_up(ui, ed, state, rows, now, x, y, w);
    return y - top;
}

float changer(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step, const VoiceAudio& now,
              float x, float y, float w) {
    float h = 0;
    // `h` is handed to `chain_section` and then returned as the section's height, so it is passed
    // on whether or not a change came back.
    if (const auto change = chain_section(ui, ed, shift_step, now.chain(), true, "voiceover", false, x, y, w, h,
                                          sp::voice_left_out(state))) {
        // Declared outside the `if` so that the built text is still alive during the call below. A
        // word of "pitch" gives the key "voice-pitch"; a change without a word has no key.
        std::optional<std::string> key;
        if (change->word) key = fmt::format("voice-{}", *change->word);
        (void)sp::edit_voice(state, change->label, now.with_chain(change->steps), key);
    }
    return h;
}

}  // namespace

void voice_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, DetailsUi& page,
                 const SoundRows& rows) {
    const inspector::Colours c = kit_colours(ed);
    // A remembered index past the end falls back to the last tab, so 5 is shown as 1.
    const std::size_t shown = std::min<std::size_t>(page.voice_tab, VOICE_TABS.size() - 1);
    if (const auto picked = inspector::tabs(ui, c, rect, VOICE_TABS, shown)) {
        // Takes effect in the next frame; the rest of this one still draws the tab in `shown`.
        page.voice_tab = *picked;
    }
    const auto stored = sp::voice_now(state);
    // `stored` is kept beside `now` because the defaults alone can't tell a voice without a record
    // from one stored with default values, and Reset depends on that.
    const VoiceAudio now = stored.value_or(VoiceAudio{});
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    // The tab's index is part of the name, so the two tabs do not share one scroll area.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-voice-page-{}", shown), area);
    const float top = scroll.top + 8;
    const float first = inspector::cards::begin(scroll.ui, scroll.left + 14, top, rect.width() - 36);
    const float x = scroll.left + 28;
    // In a 400-point panel the card runs from 14 to 378 and its content from 28 to 364, which
    // leaves 14 points inside the card on either side.
    const float w = rect.width() - 64;
    float h = shown == 0 ? basic(scroll.ui, ed, state, rows, now, stored.has_value(), x, first, w)
                         : changer(scroll.ui, ed, state, rows.shift_step, now, x, first, w);
    if (!rows.mix.ready()) {
        // The line is placed below what was drawn, and its height plus 6 is added to `h`, so the
        // card closes around it.
        h += widgets::paragraph(scroll.ui, "Updating the voice\u2026", fonts::sf(400, 11.5f), ed.text_muted, x,
                                first + h, w) +
             6;
    }
    // The card can be closed only now, since its height depends on the tab and on the line above.
    const float bottom = inspector::cards::end(scroll.ui, c, first + h);
    ui::end_scroll(bottom - top + 24);
}

}  // namespace kavro_editor::editor::details
