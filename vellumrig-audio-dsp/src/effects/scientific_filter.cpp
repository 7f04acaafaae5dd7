#include "vellumrig_audio_dsp/effects/filters.h"

#include <cmath>

namespace vellumrig_audio_dsp::effects::filters {

namespace {

constexpr std::array<std::string_view, 4> FAMILY_LABELS{"Bessel", "Butterworth", "Chebyshev", "Elliptical"};
constexpr std::array<std::string_view, 4> MODE_LABELS{"Low Pass", "High Pass", "Band Pass", "Band Stop"};

constexpr std::array<ParamSpec, 8> TABLE{{
    {"type", "Type", FAMILY_LABELS, 0, 3, 1, Unit::Choice, false},
    {"mode", "Mode", MODE_LABELS, 0, 3, 0, Unit::Choice, false},
    {"order", "Order", {}, 1, 12, 6, Unit::None, false},
    {"cutoff", "Cutoff", {}, 20, 20000, 1000, Unit::Hz, true},
    {"high_cutoff", "High Cutoff", {}, 20, 20000, 4000, Unit::Hz, true},
    {"ripple", "Passband Ripple", {}, 0.01f, 6, 1, Unit::Db, false},
    {"stop_atten", "Stopband Attenuation", {}, 20, 120, 60, Unit::Db, false},
    {"gain", "Master Gain", {}, -30, 30, 0, Unit::Db, false},
}};

// A block of C channels through the sections with their states in locals: the steps of `Biquad::step`, with the
// flush of tiny states done without branches and the check for a state that is no longer finite made once at
// the end of the block (the input is cleaned before it gets here, so only a runaway state could fail it). Two
// channels go through one loop so that their independent recursions overlap.
template <std::size_t C, class States>
void run_at_rest(const design::SectionList& list, std::array<States*, C> states, std::array<std::span<float>, C> x,
                 double g) {
    const std::size_t count = list.count;
    std::array<std::array<double, design::MAX_SECTIONS>, C> s1{}, s2{};
    for (std::size_t c = 0; c < C; ++c) {
        for (std::size_t s = 0; s < count; ++s) s1[c][s] = (*states[c])[s].s1, s2[c][s] = (*states[c])[s].s2;
    }
    const std::size_t n = x[0].size();
    for (std::size_t i = 0; i < n; ++i) {
        std::array<double, C> y;
        for (std::size_t c = 0; c < C; ++c) y[c] = x[c][i];
        for (std::size_t s = 0; s < count; ++s) {
            const biquad::Coeffs& k = list.sections[s];
            for (std::size_t c = 0; c < C; ++c) {
                const double out = k.b0 * y[c] + s1[c][s];
                const double n1 = s2[c][s] + k.b1 * y[c] - k.a1 * out;
                const double n2 = k.b2 * y[c] - k.a2 * out;
                s1[c][s] = std::fabs(n1) < 1e-30 ? 0.0 : n1;
                s2[c][s] = std::fabs(n2) < 1e-30 ? 0.0 : n2;
                y[c] = out;
            }
        }
        for (std::size_t c = 0; c < C; ++c) x[c][i] = static_cast<float>(y[c] * g);
    }
    for (std::size_t c = 0; c < C; ++c) {
        for (std::size_t s = 0; s < count; ++s) {
            const bool finite = std::isfinite(s1[c][s]) && std::isfinite(s2[c][s]);
            (*states[c])[s].s1 = finite ? s1[c][s] : 0.0;
            (*states[c])[s].s2 = finite ? s2[c][s] : 0.0;
        }
    }
}

double hz_of(double log2_hz) { return std::exp2(static_cast<double>(static_cast<float>(log2_hz))); }

}  // namespace

ParamTable ScientificFilter::table() { return TABLE; }

ScientificFilter::ScientificFilter(std::size_t channels, float sample_rate)
    : Effect(TABLE),
      states_(std::max<std::size_t>(channels, 1)),
      prototype_(design::prototype(design::BUTTERWORTH, 1, 1, 60)),
      cutoff_(std::log2(1000.0), ramp_ticks(sample_rate, 30)),
      high_cutoff_(std::log2(1000.0), ramp_ticks(sample_rate, 30)),
      output_gain_(1.0, ramp_ticks(sample_rate, 30)),
      sample_rate_(sample_rate) {
    sections_ = design::realize(prototype_, design::LOW_PASS, 1000, 1000, sample_rate_);
    apply_params(true);
}

void ScientificFilter::apply_params(bool snap) {
    const DesignKey key{static_cast<std::uint64_t>(std::max(values.get("type"), 0.0f)),
                        static_cast<std::uint64_t>(std::round(values.get("order"))), values.get("ripple"),
                        values.get("stop_atten")};
    if (!(key == key_)) {
        key_ = key;
        prototype_ = design::prototype(static_cast<std::uint8_t>(std::min<std::uint64_t>(key.family, 3)),
                                       static_cast<unsigned>(key.order), key.ripple, key.attenuation);
    }
    mode_ = static_cast<std::uint8_t>(std::min(static_cast<int>(std::max(values.get("mode"), 0.0f)), 3));
    cutoff_.set_target(static_cast<double>(std::log2(values.get("cutoff"))));
    high_cutoff_.set_target(static_cast<double>(std::log2(values.get("high_cutoff"))));
    output_gain_.set_target(static_cast<double>(db_to_gain(values.get("gain"))));
    dirty_ = true;
    if (snap) {
        cutoff_.snap();
        high_cutoff_.snap();
        output_gain_.snap();
        realize_current();
        dirty_ = false;
    }
}

void ScientificFilter::realize_current() {
    sections_ = design::realize(prototype_, mode_, hz_of(cutoff_.current), hz_of(high_cutoff_.current), sample_rate_);
}

void ScientificFilter::reset() {
    cutoff_.snap();
    high_cutoff_.snap();
    output_gain_.snap();
    for (auto& s : states_) s.fill(biquad::Biquad{});
    refresh_phase_ = 0;
    realize_current();
    dirty_ = false;
}

void ScientificFilter::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), states_.size());
    if (!dirty_ && !cutoff_.gliding() && !high_cutoff_.gliding() && !output_gain_.gliding()) {
        // At rest the glides' bookkeeping does nothing per sample: the same steps without it, a channel at a time
        // (the glides are checked once per block).
        refresh_phase_ = static_cast<std::uint32_t>((refresh_phase_ + n) % 32);
        const auto g = static_cast<double>(static_cast<float>(output_gain_.current));
        std::size_t c = 0;
        for (; c + 1 < used; c += 2) {
            run_at_rest<2>(sections_, std::array{&states_[c], &states_[c + 1]},
                           std::array{channels[c].first(n), channels[c + 1].first(n)}, g);
        }
        if (c < used) run_at_rest<1>(sections_, std::array{&states_[c]}, std::array{channels[c].first(n)}, g);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (refresh_phase_ == 0 && dirty_) {
            realize_current();
            dirty_ = cutoff_.gliding() || high_cutoff_.gliding();
        }
        refresh_phase_ = (refresh_phase_ + 1) % 32;
        cutoff_.tick();
        high_cutoff_.tick();
        if (cutoff_.gliding() || high_cutoff_.gliding()) dirty_ = true;
        const auto g = static_cast<double>(static_cast<float>(output_gain_.tick()));
        for (std::size_t c = 0; c < used; ++c) {
            double y = channels[c][i];
            auto& st = states_[c];
            for (std::size_t s = 0; s < sections_.count; ++s) y = st[s].step(sections_.sections[s], y);
            channels[c][i] = static_cast<float>(y * g);
        }
    }
}

std::optional<double> ScientificFilter::response_db(double frequency_hz) const {
    const design::SectionList s =
        design::realize(prototype_, mode_, values.get("cutoff"), values.get("high_cutoff"), sample_rate_);
    return s.magnitude_db(frequency_hz, sample_rate_) + values.get("gain");
}

}  // namespace vellumrig_audio_dsp::effects::filters
