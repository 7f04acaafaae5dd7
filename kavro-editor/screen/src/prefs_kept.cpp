// The settings kept in the preferences' `kept` object, each read with its default and written back as one key:
// the interface scale, the edit settings, the frames clock, the AI voice, style, video and check, the beta updates,
// the first-start steps and the splash reel.
#include "kavro_editor/prefs.h"

#include <algorithm>
#include <cmath>

#include "kavro_core/json.h"
#include "kavro_core/voices.h"
#include "kavro_export/sound_cache.h"
#include "kavro_media/encode.h"

namespace kavro_editor::prefs {

namespace json = kavro_core::json;
namespace preferences = kavro_core::preferences;

float ui_scale(const Prefs& prefs) {
    const auto kept = json::parse(prefs.kept);
    if (!kept || !kept->is_object()) {
        return 1.0f;
    }
    const auto scale = preferences::ui_scale_of(kept->as_object());
    return scale ? snap_scale(static_cast<float>(*scale)) : 1.0f;
}

namespace {

// The kept keys as an object; an unreadable text gives an empty one.
json::Object kept_object(const Prefs& prefs) {
    auto kept = json::parse(prefs.kept);
    if (kept && kept->is_object()) {
        return std::move(kept->get_object());
    }
    return {};
}

}  // namespace

float snap_scale(float scale) {
    for (const float s : UI_SCALES) {
        if (std::abs(s - scale) < 0.001f) {
            return s;
        }
    }
    return 1.0f;
}

void set_ui_scale(Prefs& prefs, float scale) {
    json::Object kept = kept_object(prefs);
    // Kept to three decimals, so that 0.85 is written as 0.85 and not as the nearest float.
    json::set(kept, preferences::UI_SCALE, std::round(static_cast<double>(snap_scale(scale)) * 1000) / 1000);
    prefs.kept = json::to_text(kept);
}

EditSettings edit_settings(const Prefs& prefs) { return preferences::edit_settings_of(kept_object(prefs)); }

void set_edit_settings(Prefs& prefs, const EditSettings& s) {
    json::Object kept = kept_object(prefs);
    json::set(kept, preferences::EDIT, preferences::edit_group(s));
    prefs.kept = json::to_text(kept);
    publish(s);
}

void publish(const EditSettings& settings) {
    kavro_media::encode::ENCODER_PREFERENCE = kavro_media::encode::encoder_preference_of(settings.encoder);
    kavro_export::sound::VOICE_TARGET_LUFS = static_cast<double>(EditSettings::clean(settings).loudness);
    preferences::publish_edit_settings(EditSettings::clean(settings));
}

bool frames_clock(const Prefs& prefs) { return preferences::frames_clock_of(kept_object(prefs)); }

void set_frames_clock(Prefs& prefs, bool frames) {
    json::Object kept = kept_object(prefs);
    json::set(preferences::editor_group(kept), preferences::FRAMES_CLOCK, frames);
    prefs.kept = json::to_text(kept);
}

AiVoice AiVoice::defaults() {
    AiVoice v;
    v.eleven = kavro_core::voices::eleven_labs(nullptr);
    v.ai33 = json::Object{{"sourceProvider", "elevenlabs"}, {"voiceId", ""}, {"speed", 1.0}};
    return v;
}

json::Object AiVoice::object() const {
    return json::Object{{"service", service}, {"eleven", eleven}, {"ai33", ai33}, {"name", name}};
}

AiVoice ai_voice(const Prefs& prefs) {
    AiVoice v = AiVoice::defaults();
    const json::Object kept = kept_object(prefs);
    const auto* section = kept.if_contains("aiVoice");
    const auto* o = section ? section->if_object() : nullptr;
    if (!o) return v;
    if (const auto service = json::str_of(*o, "service")) v.service = std::string(*service);
    if (const auto* eleven = o->if_contains("eleven")) v.eleven = *eleven;
    if (const auto* ai33 = o->if_contains("ai33")) v.ai33 = *ai33;
    if (const auto name = json::str_of(*o, "name")) v.name = std::string(*name);
    return v;
}

void set_ai_voice(Prefs& prefs, const AiVoice& voice) {
    json::Object kept = kept_object(prefs);
    json::set(kept, "aiVoice", voice.object());
    prefs.kept = json::to_text(kept);
}

bool beta_updates(const Prefs& prefs) {
    const json::Object kept = kept_object(prefs);
    const auto* value = kept.if_contains(BETA_UPDATES);
    return value != nullptr && value->is_bool() && value->get_bool();
}

void set_beta_updates(Prefs& prefs, bool on) {
    json::Object kept = kept_object(prefs);
    json::set(kept, BETA_UPDATES, on);
    prefs.kept = json::to_text(kept);
}

bool onboarded(const Prefs& prefs) {
    const json::Object kept = kept_object(prefs);
    const auto* value = kept.if_contains(ONBOARDED);
    return value != nullptr && value->is_bool() && value->get_bool();
}

void set_onboarded(Prefs& prefs, bool done) {
    json::Object kept = kept_object(prefs);
    json::set(kept, ONBOARDED, done);
    prefs.kept = json::to_text(kept);
}

std::optional<std::string> ai_style(const Prefs& prefs) {
    const json::Object kept = kept_object(prefs);
    const auto* value = kept.if_contains(AI_STYLE);
    if (value == nullptr || !value->is_string() || value->get_string().empty()) return std::nullopt;
    return std::string(value->get_string());
}

void set_ai_style(Prefs& prefs, std::optional<std::string_view> id) {
    json::Object kept = kept_object(prefs);
    if (id) {
        json::set(kept, AI_STYLE, json::Value(*id));
    } else {
        (void)json::remove(kept, AI_STYLE);
    }
    prefs.kept = json::to_text(kept);
}

std::optional<ChatAi> chat_ai(const Prefs& prefs) {
    const json::Object kept = kept_object(prefs);
    const auto* section = kept.if_contains(CHAT_AI);
    const auto* o = section ? section->if_object() : nullptr;
    if (o == nullptr) return std::nullopt;
    const auto provider = json::str_of(*o, "provider");
    if (!provider || provider->empty()) return std::nullopt;
    return ChatAi{std::string(*provider), std::string(json::str_of(*o, "model").value_or(""))};
}

void set_chat_ai(Prefs& prefs, const ChatAi& pick) {
    json::Object kept = kept_object(prefs);
    json::Object section;
    section.emplace("provider", pick.provider);
    section.emplace("model", pick.model);
    json::set(kept, CHAT_AI, json::Value(std::move(section)));
    prefs.kept = json::to_text(kept);
}

std::string splash_reel(const Prefs& prefs) {
    const json::Object kept = kept_object(prefs);
    const auto* value = kept.if_contains(SPLASH_REEL);
    return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

void set_splash_reel(Prefs& prefs, std::string_view version) {
    json::Object kept = kept_object(prefs);
    json::set(kept, SPLASH_REEL, json::Value(version));
    prefs.kept = json::to_text(kept);
}

namespace {

double tenths(double seconds) { return std::round(seconds * 10) / 10; }

}  // namespace

AiVideo AiVideo::clean() const {
    AiVideo v = *this;
    v.frame = std::min<std::uint32_t>(v.frame, 1);
    v.quality = std::min<std::uint32_t>(v.quality, 1);
    v.between = std::min<std::uint32_t>(v.between, 2);
    const auto finite = [](double x, double fallback) { return std::isfinite(x) ? x : fallback; };
    v.longest = tenths(std::clamp(finite(v.longest, 3.0), 1.0, 10.0));
    v.shortest = tenths(std::clamp(finite(v.shortest, 1.5), 0.5, v.longest - 0.5));
    v.transition = tenths(std::clamp(finite(v.transition, 0.5), 0.2, 1.2));
    return v;
}

json::Object AiVideo::object() const {
    json::Object o{{"frame", frame},
                   {"quality", quality},
                   {"cutFree", cut_free},
                   {"between", between},
                   {"transition", transition}};
    if (cuts_set) {
        o["shortest"] = shortest;
        o["longest"] = longest;
    }
    return o;
}

AiVideo ai_video(const Prefs& prefs) {
    AiVideo v;
    const json::Object kept = kept_object(prefs);
    const auto* section = kept.if_contains("aiVideo");
    const auto* o = section ? section->if_object() : nullptr;
    if (!o) return v;
    const auto index = [&](std::string_view key, std::uint32_t& into) {
        if (const auto n = json::num_of(*o, key); n && *n >= 0 && *n < 16) into = static_cast<std::uint32_t>(*n);
    };
    index("frame", v.frame);
    index("quality", v.quality);
    index("between", v.between);
    if (const auto* free = o->if_contains("cutFree"); free && free->is_bool()) v.cut_free = free->get_bool();
    if (const auto n = json::num_of(*o, "transition")) v.transition = *n;
    const auto shortest = json::num_of(*o, "shortest");
    const auto longest = json::num_of(*o, "longest");
    if (shortest && longest) {
        v.shortest = *shortest;
        v.longest = *longest;
        v.cuts_set = true;
    }
    return v.clean();
}

void set_ai_video(Prefs& prefs, const AiVideo& video) {
    json::Object kept = kept_object(prefs);
    json::set(kept, "aiVideo", video.clean().object());
    prefs.kept = json::to_text(kept);
}

AiCheck AiCheck::clean() const {
    AiCheck c = *this;
    c.parts_per_request = std::clamp<std::uint32_t>(c.parts_per_request, 1, 12);
    return c;
}

json::Object AiCheck::object() const {
    return {{"on", on}, {"strongOnly", strong_only}, {"partsPerRequest", parts_per_request}};
}

AiCheck ai_check(const Prefs& prefs) {
    AiCheck c;
    const json::Object kept = kept_object(prefs);
    const auto* section = kept.if_contains("aiCheck");
    const auto* o = section ? section->if_object() : nullptr;
    if (!o) return c;
    const auto flag = [&](std::string_view key, bool& into) {
        if (const auto* v = o->if_contains(key); v && v->is_bool()) into = v->get_bool();
    };
    flag("on", c.on);
    flag("strongOnly", c.strong_only);
    if (const auto n = json::num_of(*o, "partsPerRequest"); n && std::isfinite(*n))
        c.parts_per_request = static_cast<std::uint32_t>(std::clamp(std::round(*n), 1.0, 12.0));
    return c.clean();
}

void set_ai_check(Prefs& prefs, const AiCheck& check) {
    json::Object kept = kept_object(prefs);
    json::set(kept, "aiCheck", check.clean().object());
    prefs.kept = json::to_text(kept);
}

}  // namespace kavro_editor::prefs
