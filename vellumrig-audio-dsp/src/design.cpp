/*
 * Turns an analogue low-pass prototype into a cascade of digital second-order sections.
 * SectionList realize moves the band edges to their analogue places, maps the prototype's roots to
 * the wanted response, carries them to the z plane with bilinear and groups them in pair_sections.
 * The overall gain travels beside the roots and is multiplied into the first section at the end.
 * The order is fixed: the frequency maps work on analogue roots, and the pairing expects digital
 * ones in conjugate pairs.
 */
#include "vellumrig_audio_dsp/design.h"

#include "detail/design_roots.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumrig_audio_dsp::design {

namespace {

// Frequency transformations of the prototype; `g` follows each.
struct Roots {
    RootList z, p;
    double g = 1;
};

// Replaces s by s / wc. Each factor leaves a 1 / wc behind, so the surplus of poles over zeros
// goes into the gain: four poles and no zeros give wc to the 4th.
void to_low_pass(Roots& r, double wc) {
    for (std::size_t i = 0; i < r.z.count; ++i) r.z[i] *= wc;
    for (std::size_t i = 0; i < r.p.count; ++i) r.p[i] *= wc;
    r.g *= std::pow(wc, static_cast<double>(r.p.count) - static_cast<double>(r.z.count));
}

void to_high_pass(Roots& r, double wc) {
    // Must be read from the roots before they are inverted below. It gives the high-pass the gain
    // at high frequencies that the prototype has at 0 Hz.
    r.g *= (product_of_negated(r.z) / product_of_negated(r.p)).real();
    for (std::size_t i = 0; i < r.z.count; ++i) r.z[i] = wc / r.z[i];
    for (std::size_t i = 0; i < r.p.count; ++i) r.p[i] = wc / r.p[i];
    // Zeros the prototype has at infinity land at 0 when inverted, so they are added by hand.
    const std::size_t missing = r.p.count > r.z.count ? r.p.count - r.z.count : 0;
    for (std::size_t i = 0; i < missing; ++i) r.z.push({0, 0});
}

// Each root r becomes the two solutions of s * s - bandwidth * r * s + centre * centre = 0, so the
// list doubles in length.
void band_pass_map(RootList& list, double bandwidth, double centre) {
    RootList out;
    for (std::size_t i = 0; i < list.count; ++i) {
        const Complex a = bandwidth / 2 * list[i];
        const Complex s = principal_sqrt(a * a - centre * centre);
        out.push(a + s);
        out.push(a - s);
    }
    list = out;
}

void to_band_pass(Roots& r, double bandwidth, double centre) {
    // The counts are saved before the maps double them; the zeros added and the gain's exponent
    // both go by the prototype's order.
    const std::size_t nz = r.z.count, np = r.p.count;
    band_pass_map(r.z, bandwidth, centre);
    band_pass_map(r.p, bandwidth, centre);
    // Each missing zero yields one at 0 and one at infinity. The latter is left for bilinear,
    // which puts it at -1.
    for (std::size_t i = nz; i < np; ++i) r.z.push({0, 0});
    r.g *= std::pow(bandwidth, static_cast<double>(np) - static_cast<double>(nz));
}

void to_band_stop(Roots& r, double bandwidth, double centre) {
    const std::size_t nz = r.z.count, np = r.p.count;
    r.g *= (product_of_negated(r.z) / product_of_negated(r.p)).real();
    lp_to_bs(r.z, bandwidth, centre);
    lp_to_bs(r.p, bandwidth, centre);
    // A missing zero becomes a conjugate pair on the imaginary axis at the centre, where the
    // response is to vanish. Four missing zeros add eight.
    for (std::size_t i = nz; i < np; ++i) {
        r.z.push({0, centre});
        r.z.push({0, -centre});
    }
}

// Maps s to (c + s) / (c - s), which takes the left half plane inside the unit circle. The gain
// comes first because it needs the analogue roots.
void bilinear(Roots& r, double c) {
    Complex num{1, 0}, den{1, 0};
    for (std::size_t i = 0; i < r.z.count; ++i) num *= c - r.z[i];
    for (std::size_t i = 0; i < r.p.count; ++i) den *= c - r.p[i];
    r.g *= (num / den).real();
    for (std::size_t i = 0; i < r.z.count; ++i) r.z[i] = (c + r.z[i]) / (c - r.z[i]);
    for (std::size_t i = 0; i < r.p.count; ++i) r.p[i] = (c + r.p[i]) / (c - r.p[i]);
    const std::size_t nz = r.z.count, np = r.p.count;
    // Zeros still at infinity land at -1, half the sample rate, which makes zeros and poles equal
    // in number.
    for (std::size_t i = nz; i < np; ++i) r.z.push({-1, 0});
}

struct Split {
    RootList complex, real;
};

// Keeps one root of each conjugate pair, the upper one, and drops its mirror image, so complex
// roots must arrive in pairs. A root of size 1 counts as real up to an imaginary part of 2e-7.
Split classify(const RootList& l) {
    Split s;
    for (std::size_t i = 0; i < l.count; ++i) {
        const Complex r = l[i];
        if (std::fabs(r.imag()) <= (std::abs(r) + 1) * 1e-7) {
            s.real.push(r);
        } else if (r.imag() > 0) {
            s.complex.push(r);
        }
    }
    return s;
}

// Index of the entry with the largest key; the later of equal ones.
template <class Key>
std::size_t largest(const RootList& l, Key key) {
    // An empty list also gives 0, so callers check the count first.
    std::size_t best = 0;
    for (std::size_t i = 1; i < l.count; ++i) {
        if (key(l[i]) >= key(l[best])) best = i;
    }
    return best;
}

// Removes and returns the entry nearest to q.
Complex take_nearest(RootList& l, Complex q) {
    // The list must not be empty, as the result of closest is used unchecked.
    const std::size_t i = *closest(l, q);
    const Complex r = l[i];
    l.remove(i);
    return r;
}

// Fills b1 and b2 with the zeros nearest the pole q and removes them from the pool, so that no
// zero is used twice.
void choose_zeros(Split& zeros, Complex q, biquad::Coeffs& s) {
    const auto real_pair = [&] {
        const double z1 = take_nearest(zeros.real, q).real();
        const double z2 = take_nearest(zeros.real, q).real();
        s.b1 = -(z1 + z2);
        s.b2 = z1 * z2;
    };
    if (zeros.complex.count > 0) {
        const std::size_t ci = *closest(zeros.complex, q);
        const Complex zc = zeros.complex[ci];
        // With fewer than two real zeros no real pair can be made, so the complex pair is taken
        // whatever its distance.
        bool use_complex = zeros.real.count < 2;
        if (!use_complex) {
            const Complex zr = zeros.real[*closest(zeros.real, q)];
            use_complex = std::abs(q - zc) <= std::abs(q - zr);
        }
        if (use_complex) {
            zeros.complex.remove(ci);
            s.b1 = -2 * zc.real();
            // A zero at 0.6 + 0.8j and its conjugate give b1 = -1.2 and b2 = 1.
            s.b2 = std::norm(zc);
        } else {
            real_pair();
        }
    } else if (zeros.real.count >= 2) {
        real_pair();
    } else if (zeros.real.count == 1) {
        s.b1 = -zeros.real[0].real();
        s.b2 = 0;
        zeros.real.remove(0);
    } else {
        s.b1 = s.b2 = 0;
    }
}

SectionList pair_sections(const Roots& r) {
    Split poles = classify(r.p);
    Split zeros = classify(r.z);
    SectionList out;
    const auto add = [&](const biquad::Coeffs& c) {
        // Sections beyond the array's capacity are not stored.
        if (out.count < MAX_SECTIONS) out.sections[out.count++] = c;
    };
    // An odd real pole gets a first-order section of its own, which leaves an even number for the
    // last loop.
    if (poles.real.count % 2 == 1) {
        const std::size_t i = largest(poles.real, [](Complex c) { return std::fabs(c.real()); });
        const Complex p = poles.real[i];
        poles.real.remove(i);
        biquad::Coeffs s{1, 0, 0, -p.real(), 0};
        if (zeros.real.count > 0) s.b1 = -take_nearest(zeros.real, p).real();
        add(s);
    }
    // The poles nearest the unit circle, with the sharpest resonance, choose their zeros first.
    while (poles.complex.count > 0) {
        const std::size_t i = largest(poles.complex, [](Complex c) { return std::abs(c); });
        const Complex p = poles.complex[i];
        poles.complex.remove(i);
        biquad::Coeffs s{1, 0, 0, -2 * p.real(), std::norm(p)};
        choose_zeros(zeros, p, s);
        add(s);
    }
    while (poles.real.count >= 2) {
        const double p1 = poles.real[0].real();
        poles.real.remove(0);
        const double p2 = poles.real[0].real();
        poles.real.remove(0);
        biquad::Coeffs s{1, 0, 0, -(p1 + p2), p1 * p2};
        choose_zeros(zeros, {(p1 + p2) / 2, 0}, s);
        add(s);
    }
    if (out.count > 0) {
        out.sections[0].b0 *= r.g;
        out.sections[0].b1 *= r.g;
        out.sections[0].b2 *= r.g;
    }
    return out;
}

}  // namespace

double SectionList::magnitude_db(double frequency_hz, double sample_rate) const {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += sections[i].magnitude_db(frequency_hz, sample_rate);
    return sum;
}

SectionList realize(const Prototype& p, std::uint8_t mode, double fa_hz, double fb_hz, double sample_rate) {
    const double fs = sample_rate;
    const double fmax = fs * 0.5 * 0.98;
    const double c = 2 * fs;
    const auto warp = [&](double f) {
        // Staying below half the rate keeps the tangent finite. At 48 kHz, 12 kHz becomes 96000
        // rather than 75398 rad/s, which bilinear brings back to exactly 12 kHz.
        const double clamped = std::min(fmax, std::max(std::isnan(f) ? 1.0 : f, 1.0));
        return c * std::tan(PI * clamped / fs);
    };
    Roots r{p.zeros, p.poles, p.gain};
    if (mode == LOW_PASS) {
        to_low_pass(r, warp(fa_hz));
    } else if (mode == HIGH_PASS) {
        to_high_pass(r, warp(fa_hz));
    } else {
        const double lo = std::min(fa_hz, fb_hz), hi = std::max(fa_hz, fb_hz);
        const double w1 = warp(lo);
        const double w2 = warp(std::max(hi, 1.001 * lo));
        // Edges that both exceed fmax warp to the same value despite the 1.001 above, so the width
        // needs its own floor.
        const double bandwidth = std::max(w2 - w1, 1e-6);
        const double centre = std::sqrt(w1 * w2);
        if (mode == BAND_PASS) {
            to_band_pass(r, bandwidth, centre);
        } else {
            to_band_stop(r, bandwidth, centre);
        }
    }
    bilinear(r, c);
    return pair_sections(r);
}

std::optional<std::size_t> closest(const RootList& list, Complex point) {
    if (list.count == 0) return std::nullopt;
    std::size_t best = 0;
    double best_d = std::abs(list[0] - point);
    for (std::size_t i = 1; i < list.count; ++i) {
        const double d = std::abs(list[i] - point);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Like band_pass_map but with the root inverted, so no root may be 0.
void lp_to_bs(RootList& list, double bandwidth, double centre) {
    RootList out;
    for (std::size_t i = 0; i < list.count; ++i) {
        const Complex a = bandwidth / 2 / list[i];
        const Complex s = principal_sqrt(a * a - centre * centre);
        out.push(a + s);
        out.push(a - s);
    }
    list = out;
}

}  // namespace vellumrig_audio_dsp::design
