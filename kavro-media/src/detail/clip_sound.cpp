/*
 * Prepares the sound and the encoder settings of a clip and feeds the sound to its writer.
 * clip_sound decodes the track and shapes it to an exact number of samples, and push_clip_sound
 * then sends any range of it in blocks, so that a caller can alternate sound with pictures.
 */
#include "detail/clip_sound.h"

#include <algorithm>
#include <span>

#include "kavro_media/audio.h"

namespace kavro_media::detail {

encode::EncodeSpec copy_spec(const CopyVideo& v) {
    encode::EncodeSpec spec;
    spec.width = v.width;
    spec.height = v.height;
    std::tie(spec.fps_num, spec.fps_den) = encode::rate_fraction(v.fps);
    // The cast makes the whole product a double, so large sizes cannot overflow an integer. For
    // 1280 by 720 at 30 frames and 0.1 bits per pixel this is 2,764,800, then held between the two
    // limits; the minimum must not exceed the maximum.
    const double bits = static_cast<double>(v.width) * v.height * v.fps * v.bits_per_pixel;
    spec.bitrate = static_cast<std::int64_t>(std::clamp(bits, v.min_bitrate, v.max_bitrate));
    spec.keyframe_seconds = v.key_seconds;
    return spec;
}

std::optional<std::vector<std::vector<float>>> clip_sound(const std::filesystem::path& source, std::size_t samples,
                                                          bool backwards) {
    auto sound = audio::decode_sound_track(source, std::nullopt, CLIP_SOUND_RATE, std::nullopt);
    // A failed decode and a file without sound both give nullopt; the caller cannot tell them
    // apart.
    if (!sound || !*sound || (*sound)->channels.empty() || (*sound)->channels[0].empty()) return std::nullopt;
    auto& channels = (*sound)->channels;
    channels.resize(std::min<std::size_t>(channels.size(), 2));
    for (auto& c : channels) {
        // Cuts or pads with silence before reversing, so padding ends up in front: samples 1, 2, 3
        // stretched to five and played backwards become 0, 0, 3, 2, 1.
        c.resize(samples, 0.0f);
        if (backwards) std::reverse(c.begin(), c.end());
    }
    return std::move(channels);
}

tl::expected<void, MediaError> push_clip_sound(encode::VideoWriter& writer,
                                               const std::vector<std::vector<float>>& sound,
                                               const std::atomic<bool>* stop, const MediaError& stopped,
                                               std::size_t from, std::size_t to) {
    encode::Sound* out = writer.sound();
    if (out == nullptr || sound.empty()) return {};
    // The first channel's length stands for all, so no other channel may be shorter. A `from` at
    // or past this end pushes nothing and succeeds.
    const std::size_t total = std::min(sound[0].size(), to);
    for (std::size_t at = from; at < total; at += CLIP_SOUND_RATE) {
        // Checked before each block, so a stop takes effect after at most one more block.
        if (stop != nullptr && stop->load()) return tl::make_unexpected(stopped);
        const std::size_t n = std::min<std::size_t>(CLIP_SOUND_RATE, total - at);
        std::vector<std::span<const float>> block;
        for (const auto& c : sound) block.emplace_back(c.data() + at, n);
        if (auto pushed = out->push(writer.output(), block); !pushed) return pushed;
    }
    return {};
}

}  // namespace kavro_media::detail
