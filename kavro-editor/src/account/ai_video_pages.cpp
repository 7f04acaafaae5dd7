// The assistant's Video and Voice pages: what a new video starts with (its questions' preselection, the length of
// its cuts and transitions) and the voice settings of the two voice services, both kept in the preferences that
// a chat video run reads when it starts.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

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
using ui::Rect;

constexpr float VALUE_BOX_W = 210;
constexpr float SLIDER_W = 200;

std::string seconds_text(double s) { return fmt::format("{:.1f} s", s); }

// A value shown in a box at the right of a row, centred on `middle`: what the setting holds, not a menu.
void value_box(const ui::Ui& ui, const theme::Palette& p, std::string_view text, std::string_view label, float right,
               float middle, float width) {
    const Rect r{right - width, middle - 15, right, middle + 15};
    ui::fill_rect(ui, r, p.field, 8);
    ui::stroke_rect(ui, r, p.line, 8, 1);
    widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(400, 12.5f), p.text, r.min_x + 10, middle, width - 20);
    widgets::readable(ui, r, fmt::format("{}: {}", label, text));
}

// A slider from `low` to `high` ending at `right`, centred on `middle`, with its value (two decimals and `unit`)
// to its left; pressing or dragging on it sets the value. True when it changed.
bool slider(const ui::Ui& ui, const theme::Palette& p, std::string_view name, double& value, double low, double high,
            std::string_view unit, float right, float middle) {
    const Rect track{right - SLIDER_W, middle - 10, right, middle + 10};
    const ui::Response hit = widgets::hit(ui, track, ui.id_of("ai-slider", name), name, widgets::Sense::Click);
    bool changed = false;
    if ((hit.pressed || hit.dragged || hit.clicked) && ui::pointer()) {
        const double at = std::clamp((ui::pointer()->first - track.min_x - 6) / (track.width() - 12), 0.0f, 1.0f);
        const double next = std::round((low + at * (high - low)) * 100) / 100;
        changed = std::abs(next - value) > 1e-9;
        value = next;
    }
    const double part = high > low ? std::clamp((value - low) / (high - low), 0.0, 1.0) : 0.0;
    const float knob = track.min_x + 6 + static_cast<float>(part) * (track.width() - 12);
    ui::fill_rect(ui, {track.min_x + 6, middle - 2, track.max_x - 6, middle + 2}, p.control, 2);
    ui::fill_rect(ui, {track.min_x + 6, middle - 2, knob, middle + 2}, p.accent, 2);
    ui::fill_rect(ui, {knob - 7, middle - 7, knob + 7, middle + 7}, p.text, 7);
    const std::string shown = fmt::format("{:.2f}{}", value, unit);
    const float w = widgets::text_width(ui, shown, fonts::sf(510, 12.5f));
    widgets::text(ui, widgets::LEFT_CENTER, shown, fonts::sf(510, 12.5f), p.muted, track.min_x - 10 - w, middle, 0);
    widgets::readable(ui, {track.min_x - 10 - w, middle - 8, track.min_x - 10, middle + 8},
                      fmt::format("{}: {}", name, shown));
    return changed;
}

// A card with one row and a plain "Reset" button; true when it was clicked.
float reset_card(const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                 bool& clicked, float x, float y, float width) {
    return prefs_pages::group(
        ui, p, "", "",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            clicked = small(u, p, "Reset", label, 1, cx + cw, cy + 12).first;
            return std::max(prefs_pages::label_tip(u, p, label, second, "", cx, cy, cw), prefs_pages::BUTTON_ROW);
        },
        x, y, width);
}

// ---- Video ------------------------------------------------------------------------------------------------------

float format_card(const ui::Ui& ui, const theme::Palette& p, prefs::AiVideo& v, bool& changed, float x, float y,
                  float width) {
    const float intro = widgets::paragraph(ui, "What the chat preselects. Each project keeps its own.",
                                           fonts::sf(400, 12.5f), p.muted, x, y, width);
    prefs_pages::Rows rows(ui, p, x, y + intro + 14, width);
    {
        static constexpr std::array<std::string_view, 2> FRAMES = {"16:9", "9:16"};
        const float top = rows.next();
        const auto [h, picked] =
            prefs_pages::choice_row_tip(ui, p, "Frame", "16:9 for YouTube, 9:16 for Shorts and Reels.", "", x, top,
                                        width, FRAMES, v.frame, "ai-frame");
        if (picked && *picked != v.frame) {
            v.frame = static_cast<std::uint32_t>(*picked);
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    {
        static constexpr std::array<std::string_view, 2> QUALITIES = {"720p", "1080p \u00b7 Recommended"};
        const float top = rows.next();
        const auto [h, picked] = prefs_pages::choice_row_tip(ui, p, "Quality", "Stock footage and export.", "", x, top,
                                                             width, QUALITIES, v.quality, "ai-quality");
        if (picked && *picked != v.quality) {
            v.quality = static_cast<std::uint32_t>(*picked);
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    return intro + 14 + rows.height();
}

float cuts_card(const ui::Ui& ui, const theme::Palette& p, prefs::AiVideo& v, bool& changed, float x, float y,
                float width) {
    const float right = x + width;
    const float h =
        prefs_pages::label_tip(ui, p, "From \u2013 to", "Long parts are split into cuts of this length, on the words.",
                               "", x, y, width * 0.9f);
    const auto longer = prefs_pages::stepper(ui, p, "Longest cut", seconds_text(v.longest),
                                             v.longest > v.shortest + 0.5 + 1e-6, v.longest < 10 - 1e-6, right, y);
    widgets::text(ui, widgets::CENTER, "to", fonts::sf(400, 12.5f), p.muted, right - 128 - 14, y + 12, 0);
    const auto shorter =
        prefs_pages::stepper(ui, p, "Shortest split length", seconds_text(v.shortest), v.shortest > 0.5 + 1e-6,
                             v.shortest < v.longest - 0.5 - 1e-6, right - 156, y);
    if (longer) {
        v.longest = std::clamp(v.longest + 0.1 * *longer, v.shortest + 0.5, 10.0);
    }
    if (shorter) {
        v.shortest = std::clamp(v.shortest + 0.1 * *shorter, 0.5, v.longest - 0.5);
    }
    if (longer || shorter) {
        v.cuts_set = true;
        v = v.clean();
        changed = true;
    }
    return std::max(h, prefs_pages::CHOICE_ROW);
}

float transitions_card(const ui::Ui& ui, const theme::Palette& p, prefs::AiVideo& v, bool& changed, float x, float y,
                       float width) {
    prefs_pages::Rows rows(ui, p, x, y, width);
    {
        static constexpr std::array<std::string_view, 3> BETWEEN = {"Off", "Dissolve", "Fade through black"};
        const float top = rows.next();
        const auto [h, picked] = prefs_pages::choice_row_tip(
            ui, p, "Between lines", "Added where each new line starts. Projects keep their own.", "", x, top, width,
            BETWEEN, v.between, "ai-between");
        if (picked && *picked != v.between) {
            v.between = static_cast<std::uint32_t>(*picked);
            changed = true;
        }
        rows.end(h, prefs_pages::CHOICE_ROW);
    }
    {
        const float top = rows.next();
        const auto step = prefs_pages::stepper(ui, p, "Transition length", seconds_text(v.transition),
                                               v.transition > 0.2 + 1e-6, v.transition < 1.2 - 1e-6, x + width, top);
        if (step) {
            v.transition = std::clamp(v.transition + 0.1 * *step, 0.2, 1.2);
            v = v.clean();
            changed = true;
        }
        rows.end(prefs_pages::label_tip(ui, p, "Length", "How long each transition lasts.", "", x, top, width),
                 prefs_pages::CHOICE_ROW);
    }
    return rows.height();
}

// ---- Voice ------------------------------------------------------------------------------------------------------

double number_in(const json::Value& settings, std::string_view key, double fallback) {
    const auto* o = settings.if_object();
    const auto n = o ? json::num_of(*o, key) : std::nullopt;
    return n ? *n : fallback;
}

void set_in(json::Value& settings, std::string_view key, json::Value value) {
    if (!settings.is_object()) settings = json::Object{};
    settings.get_object()[key] = std::move(value);
}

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
    return "ElevenLabs";
}

// The voice a service speaks with: the chosen voice's name for the default service, else the id kept for it.
std::string chosen_voice(const prefs::AiVoice& voice, bool ai33) {
    if (voice.is_ai33() == ai33 && !voice.name.empty()) return voice.name;
    std::string id = text_in(ai33 ? voice.ai33 : voice.eleven, "voiceId");
    return id.empty() ? std::string("None chosen yet") : id;
}

// The two services side by side, the one whose controls show underlined, the default one marked.
float service_strip(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, bool ai33_default, float x, float y,
                    float width) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> SERVICES = {
        {{"elevenlabs", "ElevenLabs"}, {"ai33pro", "AI33 Pro"}}};
    float cx = x;
    for (std::uint8_t i = 0; i < SERVICES.size(); ++i) {
        const auto& [brand, name] = SERVICES[i];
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
            fill.r = static_cast<std::uint8_t>(fill.r * 0.18f + 0.5f);
            fill.g = static_cast<std::uint8_t>(fill.g * 0.18f + 0.5f);
            fill.b = static_cast<std::uint8_t>(fill.b * 0.18f + 0.5f);
            ui::fill_rect(ui, {bx, y + 9, bx + badge_w, y + 25}, fill, 8);
            widgets::text(ui, widgets::CENTER, "Default", fonts::sf(590, 10.5f), p.accent, bx + badge_w / 2, y + 17, 0);
        }
        if (shown) ui::fill_rect(ui, {chip.min_x, y + 32, chip.max_x, y + 34}, p.accent, 1);
        if (hit.clicked) state.voice_tab = i;
        cx += w + 6;
    }
    ui::line(ui, x, y + 34, x + width, y + 34, p.line, 1);
    return 34 + 14;
}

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
    boxed("Model", "Your account\u2019s text-to-speech models.", "Model", text_in(voice.eleven, "modelId"), 260);
    boxed("Output", "128 kbps on every plan; 192 kbps needs Creator or higher.", "Output",
          text_in(voice.eleven, "outputFormat"), 260);
    struct Slide {
        std::string_view label, second, key;
        double low, high, fallback;
        std::string_view unit;
    };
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
    eleven["voiceId"] = text_in(voice.eleven, "voiceId");
    voice.eleven = std::move(eleven);
    set_in(voice.ai33, "speed", 1.0);
}

}  // namespace

PageResult video_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, prefs::AiVideo& video, float x,
                      float y, float width) {
    PageResult out;
    const float top = y;
    y += prefs_pages::lead(ui, p, "Video", "", x, y, width);
    static constexpr std::array<std::string_view, 3> TABS = {"Format", "Cuts", "Transitions"};
    const auto tabs = widgets::pills(ui, p, TABS, state.video_tab, "ai-video-tabs", x, y);
    if (tabs.clicked) state.video_tab = static_cast<std::uint8_t>(*tabs.clicked);
    y += 46;
    bool changed = false;
    switch (state.video_tab) {
        case 0:
            y += prefs_pages::group(
                ui, p, "clapperboard", "Format",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return format_card(u, p, video, changed, cx, cy, cw);
                },
                x, y, width);
            break;
        case 1:
            y += prefs_pages::group(
                ui, p, "scissors", "Cuts",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return cuts_card(u, p, video, changed, cx, cy, cw);
                },
                x, y, width);
            break;
        default:
            y += prefs_pages::group(
                ui, p, "blend", "Transitions",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return transitions_card(u, p, video, changed, cx, cy, cw);
                },
                x, y, width);
            break;
    }
    bool reset = false;
    y += reset_card(ui, p, "Reset video defaults", "16:9 \u00b7 1080p \u00b7 1.5\u20133.0 s \u00b7 Dissolve 0.5 s",
                    reset, x, y, width);
    if (reset) {
        video = prefs::AiVideo{};
        changed = true;
        out.act = AiAct::say("Video defaults reset.");
    }
    out.changed = changed;
    out.height = y - top;
    return out;
}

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
                state.voice_tab = static_cast<std::uint8_t>(*picked);
            }
            return std::max(h, prefs_pages::CHOICE_ROW);
        },
        x, y, width);
    y += prefs_pages::group(
        ui, p, "", "",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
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
        reset_voice(voice);
        changed = true;
        out.act = AiAct::say("Voice defaults reset.");
    }
    out.changed = changed;
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
