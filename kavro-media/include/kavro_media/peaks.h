// Waveform peaks: per bucket of samples the lowest and highest sample over all channels, flat or as a pyramid
// of ever coarser levels for zoomed-out timelines.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavro_media::peaks {

/// The peaks of one sound at one bucket length. Bucket j covers [j, j + 1) × `bucket_seconds`; the last may
/// be shorter.
struct Peaks {
    std::vector<float> mins;  ///< never above 0
    std::vector<float> maxs;  ///< never below 0
    double bucket_seconds = 0;
    bool operator==(const Peaks&) const = default;
};

/// Samples: one list per channel, full scale ±1.
using Channels = std::span<const std::vector<float>>;

/// Buckets of round(rate × bucket_seconds) samples (at least 1) over the first channel's length; NaN samples
/// are ignored and a shorter channel adds nothing past its end.
[[nodiscard]] Peaks compute_peaks(Channels channels, std::uint32_t rate, double bucket_seconds);

/// Builds the same `Peaks` as `compute_peaks` block by block, for sound that arrives in pieces (every block
/// gives all channels the same length).
class PeakBuilder {
  public:
    PeakBuilder(std::uint32_t rate, double bucket_seconds);
    void add(std::span<const std::span<const float>> channels);
    [[nodiscard]] Peaks finish() &&;

  private:
    Peaks peaks_;
    std::size_t size_ = 1;    // samples per bucket
    std::size_t filled_ = 0;  // samples in the last bucket so far
};

struct PeakPyramid {
    std::vector<Peaks> levels;  ///< level 0 finest; each next has half the buckets (rounded up); at most 25
    std::uint64_t samples_per_bucket = 0;
    std::uint32_t rate = 0;

    /// Level 0 at `samples_per_bucket` samples, then halved levels until one bucket is left or 25 exist.
    [[nodiscard]] static PeakPyramid build(Channels channels, std::uint32_t rate, std::uint64_t samples_per_bucket);
    /// The same from level 0 alone (`compute_peaks` at `samples_per_bucket`, or a `PeakBuilder`'s), for sound read
    /// in blocks.
    [[nodiscard]] static PeakPyramid from_finest(Peaks level0, std::uint32_t rate, std::uint64_t samples_per_bucket);
    bool operator==(const PeakPyramid&) const = default;
};

}  // namespace kavro_media::peaks
