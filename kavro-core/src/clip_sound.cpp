#include "kavro_core/clip_sound.h"

#include <algorithm>

namespace kavro_core::clip_sound {

namespace {

std::optional<ClipSound> read_member(const json::Kept& extra, std::string_view key) {
    auto it = extra.find(key);
    if (it == extra.end() || !it->value().is_object()) return std::nullopt;
    const json::Object& stored = it->value().get_object();

    auto volume = json::num_of(stored, "volumeDb");
    // Written so that NaN is refused too.
    if (!volume || !(*volume >= MIN_VOLUME_DB && *volume <= MAX_VOLUME_DB)) return std::nullopt;

    ClipSound sound;
    sound.volume_db = *volume;
    for (const auto& member : stored) {
        if (std::find(CHAIN_KEYS.begin(), CHAIN_KEYS.end(), std::string_view(member.key())) != CHAIN_KEYS.end()) {
            sound.chain.emplace(member.key(), member.value());
        }
    }
    return sound;
}

}  // namespace

std::optional<ClipSound> clip_sound_of(const json::Kept& extra) { return read_member(extra, "sound"); }

std::optional<ClipSound> clip_sound_off_of(const json::Kept& extra) { return read_member(extra, "soundOff"); }

}  // namespace kavro_core::clip_sound
