#include "kavro_core/kept_options.h"

#include "kavro_core/music.h"
#include "kavro_core/sound/chain.h"

#include <utility>

namespace kavro_core::kept_options {
namespace {

std::optional<json::Value> copy_of(const model::Options& options, std::string_view key) {
    const json::Value* v = options.extra.if_contains(key);
    return v != nullptr ? std::optional<json::Value>(*v) : std::nullopt;
}

void put(json::Kept& options, std::string_view key, std::optional<json::Value>&& v) {
    if (v) {
        json::set(options, key, std::move(*v));
    } else {
        json::remove(options, key);
    }
}

bool same(const std::optional<json::Value>& v, const json::Value* now) {
    return v ? now != nullptr && *now == *v : now == nullptr;
}

}  // namespace

Values values_of(const model::Options& options) {
    return {copy_of(options, CAPTIONS), copy_of(options, CAPTION_LANGUAGES), copy_of(options, VOICE_AUDIO),
            copy_of(options, LANE_VOLUME)};
}

void put_values(model::Options& options, Values&& values) {
    put(options.extra, CAPTIONS, std::move(values.captions));
    put(options.extra, CAPTION_LANGUAGES, std::move(values.caption_languages));
    put(options.extra, VOICE_AUDIO, std::move(values.voice_audio));
    put(options.extra, LANE_VOLUME, std::move(values.lane_volume));
}

bool sound_differs(const Values& values, const model::Options& options) {
    return !same(values.voice_audio, stored_voice_audio(options)) ||
           !same(values.lane_volume, stored_lane_volume(options));
}

void copy_sound(const model::Options& from, model::Options& to) {
    for (const std::string_view key : {VOICE_AUDIO, LANE_VOLUME}) {
        if (const json::Value* v = from.extra.if_contains(key)) json::set(to.extra, key, *v);
    }
}

const json::Value* stored_voice_audio(const model::Options& options) { return options.extra.if_contains(VOICE_AUDIO); }

const json::Value* stored_lane_volume(const model::Options& options) { return options.extra.if_contains(LANE_VOLUME); }

std::optional<sound::voice_audio::VoiceAudio> voice_audio_of(const model::Options& options) {
    const json::Value* stored = stored_voice_audio(options);
    return stored != nullptr ? sound::voice_audio::voice_audio_of(*stored) : std::nullopt;
}

std::size_t voice_left_out(const model::Options& options) {
    const json::Value* stored = stored_voice_audio(options);
    return stored != nullptr && stored->is_object() ? sound::chain::left_out(stored->get_object()) : 0;
}

double lane_volume_db(const model::Options& options, std::uint64_t lane) {
    return music::lane_volume_db(stored_lane_volume(options), lane);
}

}  // namespace kavro_core::kept_options
