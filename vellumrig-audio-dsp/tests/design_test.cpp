/*
 * Checks filter design in two stages: design::prototype describes a family and order, and
 * design::realize turns that into sections for a mode, edge frequencies and sample rate. The
 * magnitude of the result is compared with closed-form curves where these exist, and otherwise
 * with the limits a family must meet at its edges. The last test closes the loop by sending sines
 * through the scientific_filter effect and comparing the measured gain with the curve it reports.
 */
#include "vellumrig_audio_dsp/design.h"
#include "signals.h"
#include "vellumrig_audio_dsp/effects/registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace vellumrig_audio_dsp {
namespace {

// warped_ratio has this rate built in, so designs compared with it must be realized and evaluated
// at the same rate.
constexpr double RATE = 48000;

// The prewarped analog frequency ratio of a digital frequency to the cutoff, as the bilinear design sees it.
double warped_ratio(double f, double fc) {
    // Equal frequencies give 1, but the scale stretches towards half the rate: 9000 Hz against a
    // cutoff of 1000 Hz gives about 10.2, not 9. Both arguments must stay below 24000 Hz, where
    // the tangent has its pole.
    return std::tan(std::numbers::pi * f / RATE) / std::tan(std::numbers::pi * fc / RATE);
}

double chebyshev_poly(unsigned n, double x) {
    // The cosine form holds within -1 to 1, and beyond that acos has no real value, so the
    // hyperbolic form takes over. For example, n = 2 and x = 2 give 7, the same as 2x² - 1. Odd
    // orders are negative for negative x.
    if (std::fabs(x) <= 1) return std::cos(n * std::acos(x));
    return std::cosh(n * std::acosh(std::fabs(x))) * (x < 0 && n % 2 == 1 ? -1 : 1);
}

// Declared ahead because the next test uses it before its definition.
std::string fmt_trace(int family, int mode, unsigned order);

// Butterworth and Chebyshev low and high passes of every order against their closed-form magnitudes.
TEST(FilterDesign, ButterworthAndChebyshevFollowTheirClosedForms) {
    const double fc = 1000, ripple = 1;
    // The ripple as a power ratio: 1 dB gives about 0.259. Where the Chebyshev polynomial reaches
    // 1, the response is then -10 * log10(1.259) = -1 dB, the bottom of the ripple.
    const double eps2 = std::pow(10.0, ripple / 10) - 1;
    for (std::uint8_t family : {design::BUTTERWORTH, design::CHEBYSHEV}) {
        for (std::uint8_t mode : {design::LOW_PASS, design::HIGH_PASS}) {
            for (unsigned order = 1; order <= 12; ++order) {
                SCOPED_TRACE(fmt_trace(family, mode, order));
                const auto s = design::realize(design::prototype(family, order, ripple, 60), mode, fc, fc, RATE);
                // Two poles fit in a section and an odd order needs one more for the pole left
                // over: order 5 gives 3 sections.
                EXPECT_EQ(s.count, (order + 1) / 2);
                for (double f : {50.0, 300.0, 700.0, 1000.0, 1400.0, 3000.0, 9000.0}) {
                    double x = warped_ratio(f, fc);
                    // A high pass is the low pass mirrored about the cutoff, so the same formulas
                    // apply to the inverse ratio.
                    if (mode == design::HIGH_PASS) x = 1 / x;
                    const double t = family == design::BUTTERWORTH ? std::pow(x, order) : chebyshev_poly(order, x);
                    const double e = family == design::BUTTERWORTH ? 1 : eps2;
                    const double want = -10 * std::log10(1 + e * t * t);
                    // Points deeper than 100 dB are left out: a Butterworth of order 12 would be
                    // near -242 dB at 9000 Hz, too deep for an absolute tolerance of 0.01 dB to be
                    // useful.
                    if (want < -100) continue;
                    EXPECT_NEAR(s.magnitude_db(f, RATE), want, 0.01) << f << " Hz";
                }
            }
        }
    }
}

std::string fmt_trace(int family, int mode, unsigned order) {
    return "family " + std::to_string(family) + " mode " + std::to_string(mode) + " order " + std::to_string(order);
}

TEST(FilterDesign, BesselAndEllipticMeetTheirEdges) {
    for (unsigned order = 1; order <= 12; ++order) {
        SCOPED_TRACE(order);
        const auto bessel =
            design::realize(design::prototype(design::BESSEL, order, 1, 60), design::LOW_PASS, 2000, 2000, RATE);
        // The Bessel cutoff is the half-power point at every order, whereas the elliptic cutoff
        // below is the edge of the ripple band, at -0.5 dB.
        EXPECT_NEAR(bessel.magnitude_db(2000, RATE), -3.0103, 0.01);
        EXPECT_NEAR(bessel.magnitude_db(20, RATE), 0, 0.01);
        // A Bessel response falls monotonically.
        double last = 1;
        for (double f = 100; f < 20000; f *= 1.2) {
            const double m = bessel.magnitude_db(f, RATE);
            // `last` starts at 1 dB, above anything expected, so the first point passes. The slack
            // of 1e-9 absorbs rounding where the curve is almost flat.
            EXPECT_LT(m, last + 1e-9) << f;
            last = m;
        }
        const double ripple = 0.5, atten = 60;
        const auto ell = design::realize(design::prototype(design::ELLIPTIC, order, ripple, atten), design::LOW_PASS,
                                         2000, 2000, RATE);
        EXPECT_NEAR(ell.magnitude_db(2000, RATE), -ripple, 0.01);
        for (double f = 20; f < 2000; f *= 1.05) {
            const double m = ell.magnitude_db(f, RATE);
            EXPECT_LE(m, 0.01) << f;
            EXPECT_GE(m, -ripple - 0.01) << f;
        }
        // Lower orders fall off more slowly and are not held to the limit of 6000 Hz.
        if (order >= 4) {
            // Once the response reaches the attenuation (within three times the cutoff), it never rises above it.
            double edge = 2000;
            while (edge < 23000 && ell.magnitude_db(edge, RATE) > -atten) edge *= 1.01;
            // The search gives up near 23000 Hz if the attenuation is never reached, and this
            // check then fails.
            EXPECT_LT(edge, 6000);
            for (double f = edge; f < 23000; f *= 1.01) EXPECT_LE(ell.magnitude_db(f, RATE), -atten + 0.01) << f;
        }
    }
}

TEST(FilterDesign, BandModesAndSectionShapes) {
    const auto proto = design::prototype(design::BUTTERWORTH, 6, 1, 60);
    const auto bp = design::realize(proto, design::BAND_PASS, 500, 2000, RATE);
    // A band transform doubles the order: 6 poles become 12, which fill 6 sections.
    EXPECT_EQ(bp.count, 6u);
    // 1000 Hz is the geometric mean of the edges, √(500 * 2000), so the band pass is at its peak
    // here and the band stop below at its deepest.
    EXPECT_NEAR(bp.magnitude_db(1000, RATE), 0, 0.05);
    EXPECT_NEAR(bp.magnitude_db(500, RATE), -3.0103, 0.01);
    EXPECT_NEAR(bp.magnitude_db(2000, RATE), -3.0103, 0.01);
    EXPECT_LT(bp.magnitude_db(100, RATE), -60);
    const auto bs = design::realize(proto, design::BAND_STOP, 500, 2000, RATE);
    EXPECT_EQ(bs.count, 6u);
    EXPECT_LT(bs.magnitude_db(1000, RATE), -100);
    EXPECT_NEAR(bs.magnitude_db(50, RATE), 0, 0.01);
    // Equal edges still design a narrow band.
    const auto narrow = design::realize(proto, design::BAND_PASS, 1000, 1000, RATE);
    EXPECT_NEAR(narrow.magnitude_db(1000.5, RATE), 0, 0.1);
    for (std::uint8_t family = 0; family < 4; ++family) {
        SCOPED_TRACE(int(family));
        const auto one = design::realize(design::prototype(family, 1, 1, 60), design::LOW_PASS, 1000, 0, RATE);
        ASSERT_EQ(one.count, 1u);
        // A first-order section must have exact zeros in its second-order terms, since leftover
        // rounding would add a pole or a zero.
        EXPECT_EQ(one.sections[0].b2, 0);
        EXPECT_EQ(one.sections[0].a2, 0);
        // An odd elliptic high pass puts its first-order section first.
        const auto hp = design::realize(design::prototype(family, 5, 1, 60), design::HIGH_PASS, 1000, 0, RATE);
        EXPECT_EQ(hp.sections[0].a2, 0);
        EXPECT_NE(hp.sections[1].a2, 0);
    }
    // A cutoff past 0.49 of the rate is designed there.
    const auto high = design::realize(design::prototype(design::BUTTERWORTH, 2, 1, 60), design::LOW_PASS, 1e6, 0, RATE);
    const auto at =
        design::realize(design::prototype(design::BUTTERWORTH, 2, 1, 60), design::LOW_PASS, 0.49 * RATE, 0, RATE);
    // Equality is exact because both designs must start from the same frequency, 0.49 * 48000 =
    // 23520 Hz.
    EXPECT_EQ(high.sections[0], at.sections[0]);
}

// The scientific filter's measured steady response matches its design curve in the pass band and near it.
TEST(ScientificFilter, MeasuredResponseMatchesTheDesign) {
    struct Case {
        float type, mode, order, cutoff, high;
    };
    // Together the rows cover types 0 to 3, modes 0 to 3 and orders from 2 to 12.
    const std::array<Case, 8> cases{{
        {1, 0, 6, 1000, 4000},
        {1, 1, 4, 80, 4000},
        {0, 0, 8, 3000, 4000},
        {2, 0, 4, 2000, 4000},
        {3, 1, 5, 500, 4000},
        {3, 0, 12, 5000, 4000},
        {1, 2, 3, 400, 3000},
        {2, 3, 2, 700, 1500},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << "/" << c.mode << "/" << c.order);
        auto fx = effects::find_effect("scientific_filter")->make(48000, 1);
        fx->set_param("type", c.type);
        fx->set_param("mode", c.mode);
        fx->set_param("order", c.order);
        fx->set_param("cutoff", c.cutoff);
        fx->set_param("high_cutoff", c.high);
        fx->reset();
        for (double f : {60.0, 250.0, 800.0, 1500.0, 2500.0, 6000.0, 12000.0}) {
            const double want = *fx->response_db(f);
            // More than 3 dB down the point is skipped, so the tolerance of 0.1 dB applies to the
            // pass band and its edge.
            if (want < -3) continue;
            // A reset before each frequency keeps the ringing of the previous sine out of this
            // measurement.
            fx->reset();
            auto x = testing::sine(f, 0.25, RATE, 48000);
            const auto dry = x;
            const std::array<std::span<float>, 1> runs{x};
            fx->process(runs);
            // Only the second half second is measured, after the filter's start-up transient has
            // died away. Using the same window for the dry sine cancels its amplitude.
            const double got = testing::db(testing::rms(x, 24000) / testing::rms(dry, 24000));
            EXPECT_NEAR(got, want, 0.1) << f << " Hz";
        }
    }
    auto fx = effects::find_effect("scientific_filter")->make(48000, 2);
    EXPECT_NEAR(*fx->response_db(1000), -3.0103, 0.001);
    EXPECT_NEAR(*fx->response_db(20), 0, 0.001);
    fx->set_param("gain", 6);
    // The gain shifts the reported curve at once, without a reset: 0 dB at 20 Hz becomes 6 dB.
    EXPECT_NEAR(*fx->response_db(20), 6, 0.001);
}

}  // namespace
}  // namespace vellumrig_audio_dsp
