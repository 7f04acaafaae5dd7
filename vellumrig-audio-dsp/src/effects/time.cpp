/*
 * Echo and algorithmic reverb built on circular delay lines. The delay keeps one line per channel
 * and switches to a faster loop whenever none of its ramps are moving, so both loops must compute
 * the same result. The reverb averages its input to mono, runs it through a pre-delay into eight
 * lines that feed back into each other, and derives two wet signals from them. Parameters set ramp
 * targets that are ticked per sample, and resets clear the lines as well as finishing the ramps.
 */
#include "vellumrig_audio_dsp/effects/time.h"

#include <cmath>

namespace vellumrig_audio_dsp::effects::time {

namespace {

constexpr std::array<std::string_view, 2> MODES{"Time", "Tempo"};
constexpr std::array<std::string_view, 9> DIVISIONS{"1/1",        "1/2",        "1/4",         "1/8",        "1/16",
                                                    "1/4 dotted", "1/8 dotted", "1/4 triplet", "1/8 triplet"};
// Lengths in quarter-note beats, index for index with DIVISIONS.
constexpr std::array<float, 9> DIVISION_BEATS{4, 2, 1, 0.5f, 0.25f, 1.5f, 0.75f, 2.0f / 3, 1.0f / 3};

constexpr std::array<ParamSpec, 6> DELAY_TABLE{{
    {"mode", "Mode", MODES, 0, 1, 0, Unit::Choice, false},
    {"time", "Delay Time", {}, 1, 2000, 250, Unit::Ms, true},
    {"bpm", "Tempo", {}, 20, 300, 120, Unit::Bpm, false},
    {"division", "Division", DIVISIONS, 0, 8, 3, Unit::Choice, false},
    {"feedback", "Feedback", {}, 0, 95, 30, Unit::Percent, false},
    {"mix", "Mix", {}, 0, 100, 30, Unit::Percent, false},
}};

constexpr std::array<ParamSpec, 5> REVERB_TABLE{{
    {"predelay", "Pre-delay", {}, 0, 200, 20, Unit::Ms, false},
    {"decay", "Decay (RT60)", {}, 0.1f, 20, 2, Unit::Seconds, true},
    {"damping", "HF Damping", {}, 0, 100, 40, Unit::Percent, false},
    {"size", "Room Size", {}, 0, 100, 50, Unit::Percent, false},
    {"mix", "Mix", {}, 0, 100, 25, Unit::Percent, false},
}};

constexpr std::array<float, 8> LINE_BASE_MS{29.7f, 37.1f, 41.1f, 43.7f, 53.9f, 59.3f, 67.1f, 73.3f};

std::size_t samples_of(double seconds, float rate) {
    // The cap keeps the conversion in range, and the 4 extra slots leave room for interpolation
    // even at a sample rate of 0.
    const double n = std::floor(seconds * std::max(rate, 0.0f));
    return static_cast<std::size_t>(std::min(n, 1e9)) + 4;
}

// A line read d frames back before this frame's write: the line's read counts from its newest sample.
float read_back(const util::DelayLine& line, float d) { return line.read(d - 1); }

// `Delay::process` over one channel's block while nothing glides: the same reads, writes and blend with the read
// and write positions stepped along instead of worked out again for every sample.
void echo_at_rest(util::DelayLine& line, std::span<float> x, float delay, float feedback, float mix) {
    const std::size_t len = line.buffer.size();
    const float back_by = delay - 1;  // as `read_back`
    // NaN becomes 0, and the upper limit keeps both interpolation points off the slot about to be
    // written: the older one is at most len - 1 slots behind.
    const float d = std::clamp(std::isnan(back_by) ? 0.0f : back_by, 0.0f, static_cast<float>(len - 3));
    const float whole = std::floor(d);
    const float frac = d - whole;
    // position is the next slot to write, so the newest sample is one slot behind it. A delay of
    // 10.25 gives d = 9.25 and back = 10, and the output is 0.75 of the sample 10 back plus 0.25
    // of the one 11 back.
    const std::size_t back = static_cast<std::size_t>(whole) + 1;
    const auto next = [len](std::size_t i) { return i + 1 == len ? 0 : i + 1; };
    std::size_t w = line.position;
    // Adding len before subtracting avoids unsigned wraparound.
    std::size_t r = w >= back ? w - back : w + len - back;
    std::size_t older = r == 0 ? len - 1 : r - 1;
    float* buf = line.buffer.data();
    for (float& v : x) {
        const float in = v;
        const float y = buf[r] + frac * (buf[older] - buf[r]);
        const float fed = in + y * feedback;
        // Tiny values are stored as 0, so a fading echo ends instead of lingering as subnormal
        // numbers.
        buf[w] = std::fabs(fed) < 1e-25f ? 0.0f : fed;
        v = in + (y - in) * mix;
        w = next(w), r = next(r), older = next(older);
    }
    // Written back so that a later block, in either loop, continues from the right slot.
    line.position = w;
}

}  // namespace

// ---- Delay

ParamTable Delay::table() { return DELAY_TABLE; }

// Four seconds per line matches the cap in apply_params. At least one line exists even for zero
// channels.
Delay::Delay(std::size_t channels, float sample_rate)
    : Effect(DELAY_TABLE),
      lines_(std::max<std::size_t>(channels, 1), util::DelayLine(samples_of(4, sample_rate))),
      delay_samples_(1.0, ramp_ticks(sample_rate, 100)),
      feedback_(0.0, ramp_ticks(sample_rate, 20)),
      mix_(0.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

void Delay::apply_params(bool snap) {
    float ms = values.get("time");
    if (static_cast<int>(values.get("mode")) == 1) {
        const auto d = std::min(static_cast<std::size_t>(std::max(values.get("division"), 0.0f)), std::size_t{8});
        // 120 bpm with 1/8 gives 500 * 0.5 = 250 ms. A whole note at 20 bpm would take 12 s and is
        // cut to 4 s below.
        ms = 60000 / std::max(values.get("bpm"), 1.0f) * DIVISION_BEATS[d];
    }
    delay_samples_.set_target(std::min(ms, 4000.0f) * 0.001f * sample_rate_);
    feedback_.set_target(values.get("feedback") / 100);
    mix_.set_target(values.get("mix") / 100);
    if (snap) {
        delay_samples_.snap();
        feedback_.snap();
        mix_.snap();
    }
}

void Delay::reset() {
    for (auto& l : lines_) l.clear();
    delay_samples_.snap();
    feedback_.snap();
    mix_.snap();
}

void Delay::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), lines_.size());
    // The lines share one write position: lines without a buffer this call are neither read nor written, but
    // their position moves on with the others.
    for (std::size_t c = used; c < lines_.size(); ++c) {
        util::DelayLine& spare = lines_[c];
        spare.position = (spare.position + n) % spare.buffer.size();
    }
    // All three ramps must be at rest, because the fast loop takes their values once for the whole
    // block.
    if (!delay_samples_.gliding() && !feedback_.gliding() && !mix_.gliding()) {
        for (std::size_t c = 0; c < used; ++c) {
            echo_at_rest(lines_[c], channels[c].first(n), static_cast<float>(delay_samples_.current),
                         static_cast<float>(feedback_.current), static_cast<float>(mix_.current));
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Ticked once per frame, outside the channel loop, so that all channels share the same
        // glide.
        const auto d = static_cast<float>(delay_samples_.tick());
        const auto fb = static_cast<float>(feedback_.tick());
        const auto mix = static_cast<float>(mix_.tick());
        for (std::size_t c = 0; c < used; ++c) {
            const float x = channels[c][i];
            const float y = read_back(lines_[c], d);
            lines_[c].write(x + y * fb);
            channels[c][i] = x + (y - x) * mix;
        }
    }
}

// ---- Reverb

ParamTable Reverb::table() { return REVERB_TABLE; }

// 0.1466 s is the longest base length, 73.3 ms, at the largest size factor of 2. Raising either
// means enlarging these lines.
Reverb::Reverb(std::size_t, float sample_rate)
    : Effect(REVERB_TABLE),
      lines_{util::DelayLine(samples_of(0.1466, sample_rate)), util::DelayLine(samples_of(0.1466, sample_rate)),
             util::DelayLine(samples_of(0.1466, sample_rate)), util::DelayLine(samples_of(0.1466, sample_rate)),
             util::DelayLine(samples_of(0.1466, sample_rate)), util::DelayLine(samples_of(0.1466, sample_rate)),
             util::DelayLine(samples_of(0.1466, sample_rate)), util::DelayLine(samples_of(0.1466, sample_rate))},
      predelay_buf_(samples_of(0.2, sample_rate)),
      damping_(0.0, ramp_ticks(sample_rate, 50)),
      decay_(1.0, ramp_ticks(sample_rate, 50)),
      mix_(0.0, ramp_ticks(sample_rate, 50)),
      predelay_(1.0, ramp_ticks(sample_rate, 100)),
      sample_rate_(sample_rate) {
    for (auto& l : line_len_) l = smooth::Smoothed(1.0, ramp_ticks(sample_rate, 50));
    apply_params(true);
}

void Reverb::apply_params(bool snap) {
    // Size 0, 50 and 100 give factors of 0.35, 1.175 and 2.
    const float s = 0.35f + (values.get("size") * 1.65f) / 100;
    for (std::size_t k = 0; k < LINES; ++k) line_len_[k].set_target(sample_rate_ * (s * LINE_BASE_MS[k] * 0.001f));
    predelay_.set_target(std::max(sample_rate_ * values.get("predelay") * 0.001f, 1.0f));
    // Staying below 1 matters: at 1 the damping filter in step would hold its old state and ignore
    // the line.
    damping_.set_target(values.get("damping") / 100 * 0.85f);
    decay_.set_target(values.get("decay"));
    mix_.set_target(values.get("mix") / 100);
    if (snap) {
        for (auto& l : line_len_) l.snap();
        predelay_.snap();
        damping_.snap();
        decay_.snap();
        mix_.snap();
        // Must follow the snaps, since the gains are computed from the current ramp values, not
        // the targets.
        update_gains();
    }
}

// Sets each line's gain so that the loop loses 60 dB in the decay time, whatever the line's
// length. A 34.9 ms line with a 2 s decay gets 10^(-3 * 0.0349 / 2), about 0.886 per pass. The
// cached key skips the pow calls while lengths and decay stand still.
void Reverb::update_gains() {
    std::array<float, LINES + 1> key{};
    for (std::size_t k = 0; k < LINES; ++k) key[k] = static_cast<float>(line_len_[k].current);
    const float t = std::max(static_cast<float>(decay_.current), 0.01f);
    key[LINES] = t;
    if (key == gain_cache_) return;
    gain_cache_ = key;
    for (std::size_t k = 0; k < LINES; ++k) gains_[k] = std::pow(10.0f, -3 * key[k] / (t * sample_rate_));
}

void Reverb::reset() {
    for (auto& l : lines_) l.clear();
    predelay_buf_.clear();
    damp_state_.fill(0);
    refresh_count_ = 0;
    apply_params(true);
}

Wet Reverb::step(float mono, float& mix) {
    // Gains are refreshed every 32 samples, which limits the cost of pow during a glide.
    if (refresh_count_ == 0) update_gains();
    refresh_count_ = (refresh_count_ + 1) % 32;
    std::array<float, LINES> len{};
    for (std::size_t k = 0; k < LINES; ++k) len[k] = static_cast<float>(line_len_[k].tick());
    // The result isn't needed here, but the tick moves decay_.current on for update_gains.
    decay_.tick();
    const auto damping = static_cast<float>(damping_.tick());
    mix = static_cast<float>(mix_.tick());
    const auto pre = static_cast<float>(predelay_.tick());
    predelay_buf_.write(mono);
    const float p = predelay_buf_.read(pre);
    std::array<float, LINES> o{};
    float sum = 0;
    for (std::size_t k = 0; k < LINES; ++k) {
        const float y = read_back(lines_[k], len[k]);
        // A one-pole low-pass inside the loop, so highs die away faster than lows on every pass.
        float v = y + (damp_state_[k] - y) * damping;
        if (std::fabs(v) < 1e-25f) v = 0;
        damp_state_[k] = v;
        o[k] = gains_[k] * v;
        sum += o[k];
    }
    // Subtracting a quarter of the sum, 2 / 8 for eight lines, is a Householder reflection that
    // mixes the lines without changing their energy: a lone 1 becomes 0.75 and seven times -0.25,
    // whose squares sum to 1. Decay thus comes from the gains and damping alone. The sum must be
    // complete before the first write, hence the separate loop.
    for (std::size_t k = 0; k < LINES; ++k) lines_[k].write(0.5f * p + (o[k] - 0.25f * sum));
    // Each side adds four lines and subtracts four, and the two sign patterns are orthogonal,
    // which keeps left and right decorrelated.
    return {0.35f * (o[0] - o[1] + o[2] - o[3] + o[4] + o[5] - o[6] - o[7]),
            0.35f * (o[0] + o[1] - o[2] - o[3] + o[4] - o[5] + o[6] - o[7])};
}

void Reverb::process(Channels channels) {
    const std::size_t n = frames(channels);
    if (channels.empty()) return;
    const auto count = static_cast<float>(channels.size());
    for (std::size_t i = 0; i < n; ++i) {
        float m = 0;
        for (const std::span<float>& c : channels) m += c[i];
        float mix = 0;
        // The average is taken over all channels before any is overwritten, and mix comes back
        // through the reference because step ticks its ramp.
        const Wet w = step(m / count, mix);
        if (channels.size() == 1) {
            float& x = channels[0][i];
            x = x + ((w.left + w.right) * 0.5f - x) * mix;
        } else {
            for (std::size_t c = 0; c < channels.size(); ++c) {
                float& x = channels[c][i];
                // Even channels get the left wet signal and odd ones the right.
                x = x + ((c % 2 == 0 ? w.left : w.right) - x) * mix;
            }
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::time
