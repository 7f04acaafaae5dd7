// The assistant's Voice page: the voice settings of the two voice services and the word timing model, kept in the
// preferences that a chat video run reads when it starts.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ai_page_widgets.h"
#include "kavro_core/json.h"
#include "kavro_core/voices.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::ai_pages {
namespace {

namespace json = kavro_core::json;
using detail::reset_card;
using detail::slider;
using detail::SLIDER_W;
using detail::value_box;
using ui::Rect;

// Used both for the box and for the label's width, which ends 12 short of it. Changing only one of
// the two would let the box and the text overlap or drift apart.
constexpr float VALUE_BOX_W = 210;

// Returns fallback when settings is not an object or num_of finds no number under the key. It only
// reads, so showing a missing setting does not store it.
double number_in(const json::Value& settings, std::string_view key, double fallback) {
    const auto* o = settings.if_object();
    const auto n = o ? json::num_of(*o, key) : std::nullopt;
    return n ? *n : fallback;
}

void set_in(json::Value& settings, std::string_view key, json::Value value) {
    // Settings that hold something other than an object are replaced by an empty one here, since
    // get_object() needs an object. An existing object keeps its other keys.
    if (!settings.is_object()) settings = json::Object{};
    settings.get_object()[key] = std::move(value);
}

// Returns a copy, empty when there is no text under the key, so the result stays valid when
// settings is edited later.
std::string text_in(const json::Value& settings, std::string_view key) {
    const auto* o = settings.if_object();
    const auto s = o ? json::str_of(*o, key) : std::nullopt;
    return s ? std::string(*s) : std::string{};
}

std::string_view source_name(std::string_view id) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> NAMES = {{
        {"elevenlabs", "ElevenLabs"},
        {"minimax", "MiniMax"},
        {"clone", "Your cloned voices"},
        {"edge", "Edge"},
        {"kokoro", "Kokoro"},
        {"vbee", "Vbee"},
        {"fishaudio", "Fish Audio"},
    }};
    for (const auto& [key, name] : NAMES) {
        if (key == id) return name;
    }
    // An id that is not in the table, the empty one of an unset source included, is shown as
    // ElevenLabs.
    return "ElevenLabs";
}

// The voice a service speaks with: the chosen voice's name for the default service, else the id kept for it.
std::string chosen_voice(const prefs::AiVoice& voice, bool ai33) {
    // voice.name is used for the default service only. With ElevenLabs as the default, the AI33
    // Pro tab skips it and shows the voiceId kept in voice.ai33, or "None chosen yet" when that is
    // empty.
    if (voice.is_ai33() == ai33 && !voice.name.empty()) return voice.name;
    std::string id = text_in(ai33 ? voice.ai33 : voice.eleven, "voiceId");
    return id.empty() ? std::string("None chosen yet") : id;
}

// The two services side by side, the one whose controls show underlined, the default one marked.
float service_strip(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, bool ai33_default, float x, float y,
                    float width) {
    // The position here is the value of voice_tab, and the test for 1 below stands for AI33 Pro,
    // so the order has to stay in step with voice_page.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> SERVICES = {
        {{"elevenlabs", "ElevenLabs"}, {"ai33pro", "AI33 Pro"}}};
    float cx = x;
    for (std::uint8_t i = 0; i < SERVICES.size(); ++i) {
        const auto& [brand, name] = SERVICES[i];
        // True when both sides agree: with AI33 Pro as the default, chip 0 gives false == true and
        // chip 1 gives true == true.
        const bool is_default = (i == 1) == ai33_default;
        const std::string label = is_default ? fmt::format("{} \u00b7 Default", name) : std::string(name);
        const float name_w = widgets::text_width(ui, name, fonts::sf(590, 13));
        const float badge_w = is_default ? widgets::text_width(ui, "Default", fonts::sf(590, 10.5f)) + 12 : 0;
        const float w = name_w + 40 + (is_default ? badge_w + 8 : 0);
        const Rect chip{cx, y, cx + w, y + 34};
        const auto hit = widgets::hit(ui, chip, ui.id_of("ai-voice-tab", i), label, widgets::Sense::Click);
        const bool shown = state.voice_tab == i;
        icons::brand(ui, {cx + 5, y + 10, cx + 19, y + 24}, brand, p.text, 14);
        widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(590, 13), shown ? p.text : p.muted, cx + 24, y + 17, 0);
        if (is_default) {
            const float bx = cx + 24 + name_w + 8;
            ui::Color fill = p.accent;
            // Takes 18% of each colour channel, and adding 0.5 rounds to nearest where the cast
            // alone would cut off: 210 gives 38.3, so 38, not 37. The alpha stays as it was.
            fill.r = static_cast<std::uint8_t>(fill.r * 0.18f + 0.5f);
            fill.g = static_cast<std::uint8_t>(fill.g * 0.18f + 0.5f);
            fill.b = static_cast<std::uint8_t>(fill.b * 0.18f + 0.5f);
            ui::fill_rect(ui, {bx, y + 9, bx + badge_w, y + 25}, fill, 8);
            widgets::text(ui, widgets::CENTER, "Default", fonts::sf(590, 10.5f), p.accent, bx + badge_w / 2, y + 17, 0);
        }
        if (shown) ui::fill_rect(ui, {chip.min_x, y + 32, chip.max_x, y + 34}, p.accent, 1);
        // voice_page reads this once the strip is done, so the rows below switch in the frame of
        // the click, while this chip was already drawn in its old state.
        if (hit.clicked) state.voice_tab = i;
        cx += w + 6;
    }
    ui::line(ui, x, y + 34, x + width, y + 34, p.line, 1);
    return 34 + 14;
}

// Source and voice are only displayed here; the speed is the one setting this card can edit.
float ai33_rows(const ui::Ui& ui, const theme::Palette& p, prefs::AiVoice& voice, bool& changed, float x, float y,
                float width) {
    prefs_pages::Rows rows(ui, p, x, y, width);
    const float right = x + width;
    {
        const float top = rows.next();
        value_box(ui, p, source_name(text_in(voice.ai33, "sourceProvider")), "Where AI33 Pro\u2019s voices come from",
                  right, top + 12, VALUE_BOX_W);
        rows.end(
            prefs_pages::label_tip(ui, p, "Source", "The engine AI33 Pro uses for its voice list and the voiceover.",
                                   "", x, top, width - VALUE_BOX_W - 12),
            prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        const std::string name = chosen_voice(voice, true);
        value_box(ui, p, name, "Default AI33 Pro voice", right, top + 12, VALUE_BOX_W);
        rows.end(prefs_pages::label_tip(ui, p, "Voice", "From AI33 Pro, for the chosen source. Pick one in a chat.", "",
                                        x, top, width - VALUE_BOX_W - 12),
                 prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        // The slider works on a local copy, and the preference is written only when it reports a
        // move. A missing speed thus shows as 1.0 without being stored.
        double speed = number_in(voice.ai33, "speed", 1.0);
        if (slider(ui, p, "AI33 Pro speed", speed, 0.5, 1.5, "\u00d7", right, top + 12)) {
            set_in(voice.ai33, "speed", speed);
            changed = true;
        }
        rows.end(prefs_pages::label_tip(ui, p, "Speed", "0.5\u00d7 slower \u2013 1.5\u00d7 faster.", "", x, top,
                                        width - SLIDER_W - 60),
                 prefs_pages::CHOICE_ROW);
    }
    return rows.height();
}

float eleven_rows(const ui::Ui& ui, const theme::Palette& p, prefs::AiVoice& voice, bool& changed, float x, float y,
                  float width) {
    prefs_pages::Rows rows(ui, p, x, y, width);
    const float right = x + width;
    const auto boxed = [&](std::string_view label, std::string_view second, std::string_view name,
                           std::string_view shown, float box_w) {
        const float top = rows.next();
        value_box(ui, p, shown, name, right, top + 12, box_w);
        rows.end(prefs_pages::label_tip(ui, p, label, second, "", x, top, width - box_w - 12), prefs_pages::CHOICE_ROW);
    };
    const std::string name = chosen_voice(voice, false);
    boxed("Voice", "From your ElevenLabs account. Pick one in a chat.", "Default ElevenLabs voice", name, VALUE_BOX_W);
    // text_in returns a temporary string that lives until the call is over, which is long enough
    // for the view passed to boxed.
    boxed("Model", "Your account\u2019s text-to-speech models.", "Model", text_in(voice.eleven, "modelId"), 260);
    boxed("Output", "128 kbps on every plan; 192 kbps needs Creator or higher.", "Output",
          text_in(voice.eleven, "outputFormat"), 260);
    struct Slide {
        std::string_view label, second, key;
        double low, high, fallback;
        std::string_view unit;
    };
    // Each key names an entry of voice.eleven. The number before the unit is the fallback, shown
    // while that entry holds no number: with no similarityBoost the slider stands at 0.75.
    static constexpr std::array<Slide, 4> SLIDES = {{
        {"Stability", "More variable \u2194 more stable.", "stability", 0, 1, 0.5, ""},
        {"Clarity + similarity", "How close to the original voice.", "similarityBoost", 0, 1, 0.75, ""},
        {"Style exaggeration", "None \u2194 exaggerated.", "style", 0, 1, 0, ""},
        {"Speed", "0.7\u00d7 slower \u2013 1.3\u00d7 faster.", "speed", 0.7, 1.3, 1, "\u00d7"},
    }};
    for (const Slide& s : SLIDES) {
        const float top = rows.next();
        double value = number_in(voice.eleven, s.key, s.fallback);
        if (slider(ui, p, s.label, value, s.low, s.high, s.unit, right, top + 12)) {
            set_in(voice.eleven, s.key, value);
            changed = true;
        }
        rows.end(prefs_pages::label_tip(ui, p, s.label, s.second, "", x, top, width - SLIDER_W - 60),
                 prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        const auto* o = voice.eleven.if_object();
        const auto* boost = o ? o->if_contains("useSpeakerBoost") : nullptr;
        // Only a stored false turns it off; a missing or non-boolean entry counts as on. The
        // toggle stores the opposite of what is shown, so the first click on a missing entry
        // stores false.
        const bool on = boost == nullptr || !boost->is_bool() || boost->get_bool();
        if (prefs_pages::toggle(ui, p, "Speaker boost", on, right, top)) {
            set_in(voice.eleven, "useSpeakerBoost", !on);
            changed = true;
        }
        rows.end(prefs_pages::label_tip(ui, p, "Speaker boost", "Closer to the original voice; a little slower.", "", x,
                                        top, width),
                 prefs_pages::SWITCH_ROW);
    }
    return rows.height();
}

// Both services' controls back to standard; the chosen voices and the service stay.
void reset_voice(prefs::AiVoice& voice) {
    json::Object eleven = kavro_core::voices::eleven_labs(nullptr);
    // Read from voice.eleven before the next line overwrites it. With no voice chosen this stores
    // empty text, which chosen_voice treats as none.
    eleven["voiceId"] = text_in(voice.eleven, "voiceId");
    voice.eleven = std::move(eleven);
    // Only the speed is touched, so the AI33 Pro source and voice survive the reset.
    set_in(voice.ai33, "speed", 1.0);
}

}  // namespace

// Edits go straight into voice and are reported through out.changed. remove_model is raised here
// but never lowered, so the caller has to clear it before the call.
PageResult voice_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, prefs::AiVoice& voice,
                      const WordModel& model, bool& remove_model, float x, float y, float width) {
    PageResult out;
    const float top = y;
    y += prefs_pages::lead(ui, p, "Voice", "", x, y, width);
    bool changed = false;
    y += prefs_pages::group(
        ui, p, "audio-lines", "Voice service",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            static constexpr std::array<std::string_view, 2> SERVICES = {"ElevenLabs", "AI33 Pro"};
            const auto [h, picked] = prefs_pages::choice_row_tip(
                u, p, "Default service", "Who voices a new script. A new voice always asks first.", "", cx, cy, cw,
                SERVICES, voice.is_ai33() ? 1 : 0, "ai-voice-service");
            if (picked) {
                const std::string service = *picked == 1 ? "ai33pro" : "elevenlabs";
                if (service != voice.service) {
                    voice.service = service;
                    changed = true;
                }
                // Follows each pick, even of the service already in force, so its controls come
                // into view below.
                state.voice_tab = static_cast<std::uint8_t>(*picked);
            }
            return std::max(h, prefs_pages::CHOICE_ROW);
        },
        x, y, width);
    y += prefs_pages::group(
        ui, p, "", "",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            // Drawn in its own statement, ahead of the test of voice_tab. Inside the sum the order
            // of evaluation would be open, and a click could leave the old rows up for a frame.
            const float strip = service_strip(u, p, state, voice.is_ai33(), cx, cy, cw);
            return strip + (state.voice_tab == 1 ? ai33_rows(u, p, voice, changed, cx, cy + strip, cw)
                                                 : eleven_rows(u, p, voice, changed, cx, cy + strip, cw));
        },
        x, y, width);
    y += prefs_pages::group(
        ui, p, "clock", "Word timing",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            prefs_pages::Rows rows(u, p, cx, cy, cw);
            const float top = rows.next();
            const float right = cx + cw;
            // The status text ends at left: at the right side when there is no model to remove,
            // else 8 short of the Remove button.
            float left = right;
            if (model.kept) {
                const auto [clicked, button_left] = small(u, p, "Remove", "Word-timing model", 2, right, top + 12);
                if (clicked) remove_model = true;
                left = button_left - 8;
            }
            const std::string status = model.kept ? fmt::format("Downloaded \u00b7 {}", model.size_text)
                                                  : fmt::format("Not on this computer \u00b7 {}", model.size_text);
            const float w = widgets::text_width(u, status, fonts::sf(510, 12.5f));
            widgets::text(u, widgets::LEFT_CENTER, status, fonts::sf(510, 12.5f), p.muted, left - w, top + 12, 0);
            widgets::readable(u, {left - w, top + 4, left, top + 20}, fmt::format("Word-timing model: {}", status));
            // The label gets what the button, the status and a gap of 16 leave over: of a width of
            // 600, with 78 taken by the button and its gap and 150 by the status, 356 remain.
            rows.end(prefs_pages::label_tip(u, p, "Word-timing model",
                                            "wav2vec2 \u00b7 times English words a voice service left untimed", "", cx,
                                            top, cw - (right - left) - w - 16),
                     prefs_pages::CHOICE_ROW);
            return rows.height();
        },
        x, y, width);
    bool reset = false;
    y += reset_card(ui, p, "Reset voice defaults",
                    "Both services\u2019 controls back to standard. Voices and keys stay.", reset, x, y, width);
    if (reset) {
        // Runs after the cards were drawn, so the standard values show from the next frame. The
        // default service and the tab in view stay as they are.
        reset_voice(voice);
        changed = true;
        out.act = AiAct::say("Voice defaults reset.");
    }
    out.changed = changed;
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
