// Beat finding for music files: spectral-flux onsets and a steady beat grid fitted to them.
//
// The sound-processing library has no beat finder yet; this is the part of it the media layer needs, written
// to move there unchanged.
#pragma once

#include <span>
#include <vector>

namespace kavro_media::beats {

/// One detected onset.
struct Beat {
    double time = 0;      ///< seconds, rounded to three decimals
    double strength = 0;  ///< 0..1, relative to the strongest onset, rounded to three decimals
    double bass = 0;      ///< 0..1, the share of the onset's rise below 200 Hz, rounded to three decimals
    bool operator==(const Beat&) const = default;
};

/// Onsets of mono samples by spectral flux (1024-point frames every 10 ms), in time order.
[[nodiscard]] std::vector<Beat> find_beats(std::span<const float> samples, double rate);

/// A steady grid (60 to 180 beats per minute) fitted to the onsets, snapped to nearby onsets, in seconds
/// rounded to milliseconds, at most 4,000 points; empty for fewer than 4 onsets.
[[nodiscard]] std::vector<double> beat_grid(std::span<const Beat> beats, double duration);

}  // namespace kavro_media::beats
