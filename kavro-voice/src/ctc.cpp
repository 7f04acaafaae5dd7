#include <kavro_voice/ctc.h>

#include <algorithm>
#include <cmath>

namespace kavro_voice::ctc {

namespace {

constexpr double INITIAL = -1e30;
constexpr double UNREACHABLE = -5e29;

}  // namespace

std::optional<CtcPath> ctc_align(std::span<const float> log_probs, std::size_t frames, std::size_t width,
                                 std::span<const std::uint32_t> tokens, std::uint32_t blank, bool open_end) {
    const std::size_t t_count = frames;
    const std::size_t l = tokens.size();
    if (t_count == 0 || l == 0) return std::nullopt;
    if (width == 0 || log_probs.size() / width != t_count || log_probs.size() % width != 0) return std::nullopt;
    if (blank >= width) return std::nullopt;
    for (std::uint32_t id : tokens)
        if (id >= width) return std::nullopt;
    if (t_count > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    if (!open_end) {
        std::size_t repeats = 0;
        for (std::size_t i = 1; i < l; ++i)
            if (tokens[i] == tokens[i - 1]) ++repeats;
        if (t_count < l + repeats) return std::nullopt;
    }

    const std::size_t states = 2 * l + 1;
    // Per state, the column of its emission and whether the skip from two states back is allowed.
    std::vector<std::uint32_t> column(states);
    std::vector<std::uint8_t> can_skip(states, 0);
    for (std::size_t s = 0; s < states; ++s) {
        column[s] = s % 2 == 0 ? blank : tokens[(s - 1) / 2];
        if (s % 2 == 1 && s >= 3 && tokens[(s - 1) / 2] != tokens[(s - 3) / 2]) can_skip[s] = 1;
    }

    std::vector<double> prev(states, INITIAL);
    std::vector<double> cur(states, INITIAL);
    std::vector<std::uint8_t> back(t_count * states, 0);
    prev[0] = log_probs[blank];
    prev[1] = log_probs[column[1]];

    for (std::size_t t = 1; t < t_count; ++t) {
        const float* row = log_probs.data() + t * width;
        std::uint8_t* bp = back.data() + t * states;
        cur[0] = prev[0] + row[blank];
        bp[0] = 0;
        {
            const bool from_blank = prev[0] > prev[1];
            cur[1] = (from_blank ? prev[0] : prev[1]) + row[column[1]];
            bp[1] = from_blank ? 1 : 0;
        }
        for (std::size_t s = 2; s < states; ++s) {
            double best = prev[s];
            std::uint8_t step = 0;
            if (prev[s - 1] > best) {
                best = prev[s - 1];
                step = 1;
            }
            if (can_skip[s] && prev[s - 2] > best) {
                best = prev[s - 2];
                step = 2;
            }
            cur[s] = best + row[column[s]];
            bp[s] = step;
        }
        std::swap(prev, cur);
    }

    std::size_t end = 0;
    if (open_end) {
        for (std::size_t s = 1; s < states; ++s)
            if (prev[s] > prev[end]) end = s;
    } else {
        end = prev[states - 2] > prev[states - 1] ? states - 2 : states - 1;
    }
    const double end_score = prev[end];
    if (!(end_score > UNREACHABLE)) return std::nullopt;

    CtcPath path;
    path.first_frame.assign(l, -1);
    path.last_frame.assign(l, -1);
    std::size_t s = end;
    for (std::size_t t = t_count; t-- > 0;) {
        if (s % 2 == 1) {
            const std::size_t token = (s - 1) / 2;
            path.first_frame[token] = static_cast<std::int32_t>(t);
            if (path.last_frame[token] < 0) path.last_frame[token] = static_cast<std::int32_t>(t);
        }
        if (t > 0) s -= back[t * states + s];
    }
    path.mean_score = end_score / static_cast<double>(t_count);
    return path;
}

}  // namespace kavro_voice::ctc
