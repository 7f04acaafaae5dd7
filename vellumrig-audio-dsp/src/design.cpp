#include "vellumrig_audio_dsp/design.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vellumrig_audio_dsp::design {

namespace {

constexpr double PI = std::numbers::pi;
constexpr Complex J{0, 1};

// The principal square root, written out so its branch cut is the one the design formulas assume.
Complex principal_sqrt(Complex x) {
    const double m = std::abs(x);
    const double re = std::sqrt(std::max((m + x.real()) / 2, 0.0));
    const double im = std::copysign(std::sqrt(std::max((m - x.real()) / 2, 0.0)), x.imag());
    return {re, im};
}

Complex product_of_negated(const RootList& l) {
    Complex p{1, 0};
    for (std::size_t i = 0; i < l.count; ++i) p *= -l[i];
    return p;
}

unsigned clamp_order(unsigned order) { return std::clamp(order, 1u, 12u); }

void butterworth(Prototype& out, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        const double t = (n + 1 + 2.0 * k) * PI / (2.0 * n);
        out.poles.push({std::cos(t), std::sin(t)});
    }
    out.gain = 1;
}

void chebyshev(Prototype& out, unsigned n, double ripple) {
    const double eps = std::sqrt(std::pow(10.0, ripple / 10) - 1);
    const double mu = std::asinh(1 / eps) / n;
    for (unsigned k = 1; k <= n; ++k) {
        const double t = (2.0 * k - 1) * PI / (2.0 * n);
        out.poles.push({-std::sinh(mu) * std::sin(t), std::cosh(mu) * std::cos(t)});
    }
    out.gain = product_of_negated(out.poles).real();
    if (n % 2 == 0) out.gain /= std::sqrt(1 + eps * eps);
}

double factorial(unsigned n) {
    double f = 1;
    for (unsigned i = 2; i <= n; ++i) f *= i;
    return f;
}

void bessel(Prototype& out, unsigned n) {
    std::array<double, 13> c{};
    for (unsigned i = 0; i <= n; ++i) {
        c[i] = factorial(2 * n - i) / (std::pow(2.0, n - i) * factorial(i) * factorial(n - i));
    }
    double biggest = 0;
    for (unsigned i = 0; i < n; ++i) biggest = std::max(biggest, std::fabs(c[i]));
    const double r = 1 + std::pow(biggest, 1.0 / n);
    std::array<Complex, 12> z{};
    for (unsigned k = 0; k < n; ++k) z[k] = std::polar(r, 2 * PI * k / n + 0.4);
    const auto poly = [&](Complex s) {
        Complex v{c[n], 0};
        for (unsigned i = n; i-- > 0;) v = v * s + c[i];
        return v;
    };
    for (int sweep = 0; sweep < 500; ++sweep) {
        double largest = 0;
        for (unsigned k = 0; k < n; ++k) {
            Complex d{1, 0};
            for (unsigned m = 0; m < n; ++m) {
                if (m != k) d *= z[k] - z[m];
            }
            const Complex step = poly(z[k]) / d;
            z[k] -= step;
            largest = std::max(largest, std::abs(step));
        }
        if (largest < 1e-14) break;
    }
    double lo = 0.001, hi = 100;
    for (int i = 0; i < 200; ++i) {
        const double w = std::sqrt(lo * hi);
        Complex p{1, 0};
        for (unsigned k = 0; k < n; ++k) p *= Complex{0, w} - z[k];
        if (c[0] / std::abs(p) > 0.7071067811865476) {
            lo = w;
        } else {
            hi = w;
        }
    }
    const double scale = 1 / std::sqrt(lo * hi);
    for (unsigned k = 0; k < n; ++k) out.poles.push(z[k] * scale);
    out.gain = product_of_negated(out.poles).real();
}

// The descending Landen moduli v1 ... vM of m.
std::vector<double> landen(double m) {
    std::vector<double> v;
    double last = m;
    while (last > 1e-16 && v.size() < 10) {
        last = std::pow(last / (1 + std::sqrt(std::max(1 - last * last, 0.0))), 2);
        v.push_back(last);
    }
    return v;
}

Complex ascend(const std::vector<double>& v, Complex w) {
    for (std::size_t n = v.size(); n-- > 0;) w = (1 + v[n]) * w / (1.0 + v[n] * w * w);
    return w;
}

Complex cd(Complex u, const std::vector<double>& v) { return ascend(v, std::cos(u * PI / 2.0)); }
Complex sn(Complex u, const std::vector<double>& v) { return ascend(v, std::sin(u * PI / 2.0)); }

void elliptic(Prototype& out, unsigned n, double ripple, double attenuation) {
    const double a = std::clamp(attenuation, ripple + 1, 150.0);
    const double ep = std::sqrt(std::pow(10.0, ripple / 10) - 1);
    const double es = std::sqrt(std::pow(10.0, a / 10) - 1);
    const double k1 = ep / es;
    const double k1p = std::sqrt(1 - k1 * k1);
    const unsigned pairs = n / 2;
    const auto u_of = [&](unsigned i) { return (2.0 * i - 1) / n; };

    const std::vector<double> v1p = landen(k1p);
    Complex kp = std::pow(k1p, static_cast<double>(n));
    for (unsigned i = 1; i <= pairs; ++i) kp *= std::pow(sn(u_of(i), v1p), 4);
    const double kpr = kp.real();
    const double k = std::sqrt(std::max(1 - kpr * kpr, 0.0));
    const std::vector<double> vk = landen(k);

    // The zero shift: the inverse sn of j / ep under modulus k1, divided by the order.
    std::vector<double> v1 = landen(k1);
    Complex w = J / ep;
    double previous = k1;
    for (const double vn : v1) {
        w = 2.0 * w / ((1 + vn) * (1.0 + principal_sqrt(1.0 - previous * previous * w * w)));
        previous = vn;
    }
    const Complex acos_w = -J * std::log(w + J * principal_sqrt(1.0 - w * w));
    const Complex u = 1.0 - (2 / PI) * acos_w;
    const Complex nu0 = -J * u / static_cast<double>(n);

    for (unsigned i = 1; i <= pairs; ++i) {
        const Complex zeta = cd(u_of(i), vk);
        const Complex zero = J / (k * zeta);
        out.zeros.push(zero);
        out.zeros.push(std::conj(zero));
    }
    for (unsigned i = 1; i <= pairs; ++i) {
        const Complex zeta = cd(u_of(i) - J * nu0, vk);
        const Complex pole = J * zeta;
        out.poles.push(pole);
        out.poles.push(std::conj(pole));
    }
    if (n % 2 == 1) {
        const Complex p0 = J * sn(J * nu0, vk);
        out.poles.push({-std::fabs(p0.real()), 0});
    }
    for (std::size_t i = 0; i < out.poles.count; ++i) {
        if (out.poles[i].real() > 0) out.poles[i] = {-out.poles[i].real(), out.poles[i].imag()};
    }
    const double h0 = n % 2 == 1 ? 1 : 1 / std::sqrt(1 + ep * ep);
    out.gain = h0 * (product_of_negated(out.poles) / product_of_negated(out.zeros)).real();
}

// Frequency transformations of the prototype; `g` follows each.
struct Roots {
    RootList z, p;
    double g = 1;
};

void to_low_pass(Roots& r, double wc) {
    for (std::size_t i = 0; i < r.z.count; ++i) r.z[i] *= wc;
    for (std::size_t i = 0; i < r.p.count; ++i) r.p[i] *= wc;
    r.g *= std::pow(wc, static_cast<double>(r.p.count) - static_cast<double>(r.z.count));
}

void to_high_pass(Roots& r, double wc) {
    r.g *= (product_of_negated(r.z) / product_of_negated(r.p)).real();
    for (std::size_t i = 0; i < r.z.count; ++i) r.z[i] = wc / r.z[i];
    for (std::size_t i = 0; i < r.p.count; ++i) r.p[i] = wc / r.p[i];
    const std::size_t missing = r.p.count > r.z.count ? r.p.count - r.z.count : 0;
    for (std::size_t i = 0; i < missing; ++i) r.z.push({0, 0});
}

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
    const std::size_t nz = r.z.count, np = r.p.count;
    band_pass_map(r.z, bandwidth, centre);
    band_pass_map(r.p, bandwidth, centre);
    for (std::size_t i = nz; i < np; ++i) r.z.push({0, 0});
    r.g *= std::pow(bandwidth, static_cast<double>(np) - static_cast<double>(nz));
}

void to_band_stop(Roots& r, double bandwidth, double centre) {
    const std::size_t nz = r.z.count, np = r.p.count;
    r.g *= (product_of_negated(r.z) / product_of_negated(r.p)).real();
    lp_to_bs(r.z, bandwidth, centre);
    lp_to_bs(r.p, bandwidth, centre);
    for (std::size_t i = nz; i < np; ++i) {
        r.z.push({0, centre});
        r.z.push({0, -centre});
    }
}

void bilinear(Roots& r, double c) {
    Complex num{1, 0}, den{1, 0};
    for (std::size_t i = 0; i < r.z.count; ++i) num *= c - r.z[i];
    for (std::size_t i = 0; i < r.p.count; ++i) den *= c - r.p[i];
    r.g *= (num / den).real();
    for (std::size_t i = 0; i < r.z.count; ++i) r.z[i] = (c + r.z[i]) / (c - r.z[i]);
    for (std::size_t i = 0; i < r.p.count; ++i) r.p[i] = (c + r.p[i]) / (c - r.p[i]);
    const std::size_t nz = r.z.count, np = r.p.count;
    for (std::size_t i = nz; i < np; ++i) r.z.push({-1, 0});
}

struct Split {
    RootList complex, real;
};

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
    std::size_t best = 0;
    for (std::size_t i = 1; i < l.count; ++i) {
        if (key(l[i]) >= key(l[best])) best = i;
    }
    return best;
}

// Removes and returns the entry nearest to q.
Complex take_nearest(RootList& l, Complex q) {
    const std::size_t i = *closest(l, q);
    const Complex r = l[i];
    l.remove(i);
    return r;
}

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
        bool use_complex = zeros.real.count < 2;
        if (!use_complex) {
            const Complex zr = zeros.real[*closest(zeros.real, q)];
            use_complex = std::abs(q - zc) <= std::abs(q - zr);
        }
        if (use_complex) {
            zeros.complex.remove(ci);
            s.b1 = -2 * zc.real();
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
        if (out.count < MAX_SECTIONS) out.sections[out.count++] = c;
    };
    if (poles.real.count % 2 == 1) {
        const std::size_t i = largest(poles.real, [](Complex c) { return std::fabs(c.real()); });
        const Complex p = poles.real[i];
        poles.real.remove(i);
        biquad::Coeffs s{1, 0, 0, -p.real(), 0};
        if (zeros.real.count > 0) s.b1 = -take_nearest(zeros.real, p).real();
        add(s);
    }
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

Prototype prototype(std::uint8_t family, unsigned order, double ripple_db, double attenuation_db) {
    const unsigned n = clamp_order(order);
    const double ripple = std::clamp(std::isnan(ripple_db) ? 1.0 : ripple_db, 0.01, 10.0);
    const double atten = std::isnan(attenuation_db) ? 60.0 : attenuation_db;
    Prototype out;
    switch (family) {
        case BESSEL:
            bessel(out, n);
            break;
        case BUTTERWORTH:
            butterworth(out, n);
            break;
        case CHEBYSHEV:
            chebyshev(out, n, ripple);
            break;
        default:
            elliptic(out, n, ripple, atten);
            break;
    }
    return out;
}

SectionList realize(const Prototype& p, std::uint8_t mode, double fa_hz, double fb_hz, double sample_rate) {
    const double fs = sample_rate;
    const double fmax = fs * 0.5 * 0.98;
    const double c = 2 * fs;
    const auto warp = [&](double f) {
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
