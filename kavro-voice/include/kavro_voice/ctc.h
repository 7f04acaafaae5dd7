// Viterbi forced alignment on the per-frame letter log-probabilities of a CTC speech model: the single most likely
// way a known token sequence is laid over the frames, with blanks allowed between and around the tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavro_voice::ctc {

/// The frames the best path spends on each token.
struct CtcPath {
    std::vector<std::int32_t> first_frame;  ///< per token, the earliest frame on it; -1 when never reached
    std::vector<std::int32_t> last_frame;   ///< per token, the latest frame on it; -1 when never reached
    double mean_score = 0;                  ///< the path's total log-probability divided by the frame count
};

/// Aligns `tokens` (vocabulary ids) to `log_probs`, a row-major matrix of `frames` rows of `width` columns. In
/// closed mode the path must end on the last token or the blank after it; with `open_end` it may end anywhere.
/// Gives nothing when no path exists: no frames or no tokens, fewer frames than the tokens and their repeats need,
/// and also a matrix whose size is not frames × width or a token or blank id outside the row.
[[nodiscard]] std::optional<CtcPath> ctc_align(std::span<const float> log_probs, std::size_t frames, std::size_t width,
                                               std::span<const std::uint32_t> tokens, std::uint32_t blank,
                                               bool open_end);

}  // namespace kavro_voice::ctc
