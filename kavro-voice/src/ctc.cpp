#include <kavro_voice/ctc.h>

#include <algorithm>
#include <cmath>

namespace kavro_voice::ctc {

namespace {

constexpr double INITIAL = -1e30;
constexpr double UNREACHABLE = -5e29;

// The inputs describe a path that can exist: a frame count and width that match the emissions, known token ids,
// and without an open end enough frames for every token and the blank between repeats.
bool ctc_fits(std::span<const float> log_probs, std::size_t frames, std::size_t width,
              std::span<const std::uint32_t> tokens, std::uint32_t blank, bool open_end) {
    const std::size_t l = tokens.size();
    if (frames == 0 || l == 0) return false;
    if (width == 0 || log_probs.size() / width != frames || log_probs.size() % width != 0) return false;
    if (blank >= width) return false;
    for (std::uint32_t id : tokens)
        if (id >= width) return false;
    if (frames > static_cast<std::size_t>(INT32_MAX)) return false;
    if (!open_end) {
        std::size_t repeats = 0;
        for (std::size_t i = 1; i < l; ++i)
            if (tokens[i] == tokens[i - 1]) ++repeats;
        if (frames < l + repeats) return false;
    }
    return true;
}

// The states: a blank before, between and after the tokens. Per state, the column of its emission and whether the
// skip from two states back is allowed.
struct CtcStates {
    std::vector<std::uint32_t> column;
    std::vector<std::uint8_t> can_skip;
};

CtcStates ctc_states(std::span<const std::uint32_t> tokens, std::uint32_t blank) {
    const std::size_t states = 2 * tokens.size() + 1;
    CtcStates out{std::vector<std::uint32_t>(states), std::vector<std::uint8_t>(states, 0)};
    for (std::size_t s = 0; s < states; ++s) {
        out.column[s] = s % 2 == 0 ? blank : tokens[(s - 1) / 2];
        if (s % 2 == 1 && s >= 3 && tokens[(s - 1) / 2] != tokens[(s - 3) / 2]) out.can_skip[s] = 1;
    }
    return out;
}

// The best score of each state after the last frame; `back` gets each frame's step back (0, 1 or 2 states).
std::vector<double> ctc_forward(std::span<const float> log_probs, std::size_t frames, std::size_t width,
                                const CtcStates& st, std::uint32_t blank, std::vector<std::uint8_t>& back) {
    const std::size_t states = st.column.size();
    std::vector<double> prev(states, INITIAL);
    std::vector<double> cur(states, INITIAL);
    prev[0] = log_probs[blank];
    prev[1] = log_probs[st.column[1]];
    for (std::size_t t = 1; t < frames; ++t) {
        const float* row = log_probs.data() + t * width;
        std::uint8_t* bp = back.data() + t * states;
        cur[0] = prev[0] + row[blank];
        bp[0] = 0;
        {
            const bool from_blank = prev[0] > prev[1];
            cur[1] = (from_blank ? prev[0] : prev[1]) + row[st.column[1]];
            bp[1] = from_blank ? 1 : 0;
        }
        for (std::size_t s = 2; s < states; ++s) {
            double best = prev[s];
            std::uint8_t step = 0;
            if (prev[s - 1] > best) {
                best = prev[s - 1];
                step = 1;
            }
            if (st.can_skip[s] && prev[s - 2] > best) {
                best = prev[s - 2];
                step = 2;
            }
            cur[s] = best + row[st.column[s]];
            bp[s] = step;
        }
        std::swap(prev, cur);
    }
    return prev;
}

// Each token's first and last frame on the path that ends in state `end`.
CtcPath ctc_trace(const std::vector<std::uint8_t>& back, std::size_t frames, std::size_t states, std::size_t end,
                  std::size_t tokens) {
    CtcPath path;
    path.first_frame.assign(tokens, -1);
    path.last_frame.assign(tokens, -1);
    std::size_t s = end;
    for (std::size_t t = frames; t-- > 0;) {
        if (s % 2 == 1) {
            const std::size_t token = (s - 1) / 2;
            path.first_frame[token] = static_cast<std::int32_t>(t);
            if (path.last_frame[token] < 0) path.last_frame[token] = static_cast<std::int32_t>(t);
        }
        if (t > 0) s -= back[t * states + s];
    }
    return path;
}

}  // namespace

std::optional<CtcPath> ctc_align(std::span<const float> log_probs, std::size_t frames, std::size_t width,
                                 std::span<const std::uint32_t> tokens, std::uint32_t blank, bool open_end) {
    if (!ctc_fits(log_probs, frames, width, tokens, blank, open_end)) return std::nullopt;
    const CtcStates st = ctc_states(tokens, blank);
    const std::size_t states = st.column.size();
    std::vector<std::uint8_t> back(frames * states, 0);
    const std::vector<double> last = ctc_forward(log_probs, frames, width, st, blank, back);

    // With an open end the path may stop at any state; else it ends on the last token or the blank after it.
    std::size_t end = 0;
    if (open_end) {
        for (std::size_t s = 1; s < states; ++s)
            if (last[s] > last[end]) end = s;
    } else {
        end = last[states - 2] > last[states - 1] ? states - 2 : states - 1;
    }
    const double end_score = last[end];
    if (!(end_score > UNREACHABLE)) return std::nullopt;

    CtcPath path = ctc_trace(back, frames, states, end, tokens.size());
    path.mean_score = end_score / static_cast<double>(frames);
    return path;
}

}  // namespace kavro_voice::ctc
