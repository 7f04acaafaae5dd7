#include "kavro_core/voices.h"

#include "detail/text.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace kavro_core::voices {

namespace {

using json::Object;
using json::Value;

constexpr std::array<std::string_view, 4> OUTPUT_FORMATS = {"mp3_44100_128", "mp3_44100_192", "mp3_44100_64",
                                                            "mp3_44100_96"};
constexpr std::array<std::string_view, 7> PROVIDERS = {"edge",      "vbee",    "clone",     "kokoro",
                                                       "fishaudio", "minimax", "elevenlabs"};

// The members of the stored settings; an empty object stands for settings that are absent or not an object.
const Object& members(const Value* settings) {
    static const Object none;
    return settings != nullptr && settings->is_object() ? settings->get_object() : none;
}

std::string_view trimmed_text(const Object& o, std::string_view key) {
    auto s = json::str_of(o, key);
    return s ? kavro_core::text::trim(*s) : std::string_view();
}

// Numbers are written as floating-point JSON numbers, so 1 is stored as 1.0.
double clamped(const Object& o, std::string_view key, double lo, double hi, double fallback) {
    auto x = json::num_of(o, key);
    if (!x || std::isnan(*x)) return fallback;
    return std::clamp(*x, lo, hi);
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::optional<std::string_view> s) {
    return s && std::find(list.begin(), list.end(), *s) != list.end();
}

}  // namespace

Object eleven_labs(const Value* settings) {
    const Object& o = members(settings);
    Object out(8);
    out.emplace("voiceId", trimmed_text(o, "voiceId"));
    std::string_view model = trimmed_text(o, "modelId");
    out.emplace("modelId", model.empty() ? std::string_view("eleven_multilingual_v2") : model);
    auto format = json::str_of(o, "outputFormat");
    out.emplace("outputFormat", one_of(OUTPUT_FORMATS, format) ? *format : OUTPUT_FORMATS[0]);
    out.emplace("stability", clamped(o, "stability", 0, 1, 0.5));
    out.emplace("similarityBoost", clamped(o, "similarityBoost", 0, 1, 0.75));
    out.emplace("style", clamped(o, "style", 0, 1, 0));
    out.emplace("speed", clamped(o, "speed", 0.5, 2, 1));
    const Value* boost = o.if_contains("useSpeakerBoost");
    out.emplace("useSpeakerBoost", boost != nullptr && boost->is_bool() ? boost->get_bool() : true);
    return out;
}

Object ai33(const Value* settings) {
    const Object& o = members(settings);
    Object out(3);
    auto provider = json::str_of(o, "sourceProvider");
    out.emplace("sourceProvider", one_of(PROVIDERS, provider) ? *provider : std::string_view("elevenlabs"));
    out.emplace("voiceId", trimmed_text(o, "voiceId"));
    out.emplace("speed", clamped(o, "speed", 0.5, 1.5, 1));
    return out;
}

}  // namespace kavro_core::voices
