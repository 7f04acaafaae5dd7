#include "kavro_core/kept_options.h"

#include "kavro_core/caption_tracks.h"
#include "kavro_core/music.h"
#include "kavro_core/sound/chain.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace kavro_core::kept_options {
namespace {

constexpr std::string_view KEYS[] = {CAPTIONS, CAPTION_LANGUAGES, VOICE_AUDIO, LANE_VOLUME};

Value copy_of(const model::Options& options, std::string_view key) {
    const json::Value* v = options.extra.if_contains(key);
    return v != nullptr ? Value(json::Value(*v)) : std::nullopt;
}

// The three members of `values` held as trees, in the order of `KEYS` after the captions.
std::array<Value*, 3> trees(Values& values) {
    return {&values.caption_languages, &values.voice_audio, &values.lane_volume};
}

bool kept(std::string_view key) { return std::find(std::begin(KEYS), std::end(KEYS), key) != std::end(KEYS); }

bool same(const Value& v, const json::Value* now) {
    return v ? now != nullptr && json::equal(**v, *now) : now == nullptr;
}

}  // namespace

Values values_of(const model::Options& options) {
    return {caption_tracks::main_captions(options), copy_of(options, CAPTION_LANGUAGES), copy_of(options, VOICE_AUDIO),
            copy_of(options, LANE_VOLUME)};
}

Values put_values(model::Options& options, Values&& values) {
    json::Kept& extra = options.extra;
    if (!extra.sole()) {
        // Another copy of the project shares the options' tree: a new one is made of its other members, with the four
        // keys left empty in their places rather than copied.
        json::Object fresh(extra.size());
        for (const auto& kv : extra) {
            fresh.emplace(kv.key(), kept(kv.key()) ? json::Value() : kv.value());
        }
        extra = json::Kept(std::move(fresh));
    }
    Values before;
    // The captions: their place holds null while the options hold them in runs.
    if (values.captions || extra.contains(CAPTIONS)) {
        json::Value& at = extra[CAPTIONS];
        if (const caption_runs::Captions* held = model::held_captions(options)) {
            before.captions = *held;
        } else if (!at.is_null()) {
            before.captions = caption_runs::Captions(std::move(at));
        }
        options.main_captions = std::move(values.captions);
        if (options.main_captions) {
            at = nullptr;
        } else {
            extra.erase(CAPTIONS);
        }
    }
    const auto next = trees(values);
    const auto old = trees(before);
    for (std::size_t k = 1; k < std::size(KEYS); ++k) {
        const std::string_view key = KEYS[k];
        if (!*next[k - 1] && !extra.contains(key)) {
            continue;
        }
        // A null in its place is nothing to give back (nor one the copy above left for a value it did not copy).
        json::Value& at = extra[key];
        if (!at.is_null()) {
            *old[k - 1] = json::Shared<json::Value>(std::move(at));
        }
        if (*next[k - 1]) {
            at = (*next[k - 1])->take();
        } else {
            extra.erase(key);
        }
    }
    return before;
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
