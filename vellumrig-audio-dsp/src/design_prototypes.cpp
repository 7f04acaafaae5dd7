// The analogue prototypes of the filter design: Butterworth, Chebyshev, Bessel and elliptic low-pass filters.
#include "vellumrig_audio_dsp/design.h"

#include "detail/design_roots.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumrig_audio_dsp::design {

namespace {

// The fixed arrays in bessel, 13 coefficients and 12 roots, rely on this upper limit; order 0
// becomes 1.
unsigned clamp_order(unsigned order) { return std::clamp(order, 1u, 12u); }

// Spaces the poles evenly on the left half of the unit circle; order 2 puts them at 135 and 225
// degrees. Their negated product is 1, hence the gain.
void butterworth(Prototype& out, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        const double t = (n + 1 + 2.0 * k) * PI / (2.0 * n);
        out.poles.push({std::cos(t), std::sin(t)});
    }
    out.gain = 1;
}

// Puts the poles on an ellipse that narrows as the ripple grows. The ripple must be above 0, or 1
// / eps is infinite.
void chebyshev(Prototype& out, unsigned n, double ripple) {
    const double eps = std::sqrt(std::pow(10.0, ripple / 10) - 1);
    const double mu = std::asinh(1 / eps) / n;
    for (unsigned k = 1; k <= n; ++k) {
        const double t = (2.0 * k - 1) * PI / (2.0 * n);
        out.poles.push({-std::sinh(mu) * std::sin(t), std::cosh(mu) * std::cos(t)});
    }
    out.gain = product_of_negated(out.poles).real();
    // An even order has a trough of the ripple at 0 Hz, so its gain there is lowered to keep the
    // peaks at 1; 1 dB of ripple gives 0.891.
    if (n % 2 == 0) out.gain /= std::sqrt(1 + eps * eps);
}

// Works in double because order 12 needs 24!, which overflows a 64-bit integer.
double factorial(unsigned n) {
    double f = 1;
    for (unsigned i = 2; i <= n; ++i) f *= i;
    return f;
}

// Finds the roots of the Bessel polynomial numerically, then scales them so that the response is 3
// dB down at 1 rad/s.
void bessel(Prototype& out, unsigned n) {
    std::array<double, 13> c{};
    for (unsigned i = 0; i <= n; ++i) {
        // Order 2 gives 3, 3, 1, that is s * s + 3s + 3. The leading coefficient is 1 for each
        // order, which the root search below relies on.
        c[i] = factorial(2 * n - i) / (std::pow(2.0, n - i) * factorial(i) * factorial(n - i));
    }
    double biggest = 0;
    for (unsigned i = 0; i < n; ++i) biggest = std::max(biggest, std::fabs(c[i]));
    const double r = 1 + std::pow(biggest, 1.0 / n);
    std::array<Complex, 12> z{};
    // The starting points must differ, since their differences are divided by; the 0.4 turn keeps
    // them from mirroring each other across the real axis.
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
            // Updated in place, so the later roots of the same sweep already use the new value.
            z[k] -= step;
            largest = std::max(largest, std::abs(step));
        }
        if (largest < 1e-14) break;
    }
    double lo = 0.001, hi = 100;
    for (int i = 0; i < 200; ++i) {
        // Halves the bracket on a logarithmic scale, as its ends lie five decades apart.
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
        // The moduli shrink roughly as their squares, so a few steps suffice: 0.6 gives 0.111,
        // then about 0.003.
        last = std::pow(last / (1 + std::sqrt(std::max(1 - last * last, 0.0))), 2);
        v.push_back(last);
    }
    return v;
}

// Starts from the sine or cosine, the elliptic function's value at modulus 0, and climbs from the
// smallest modulus back to the largest.
Complex ascend(const std::vector<double>& v, Complex w) {
    for (std::size_t n = v.size(); n-- > 0;) w = (1 + v[n]) * w / (1.0 + v[n] * w * w);
    return w;
}

// Here u counts quarter periods, so cd goes from 1 at u = 0 to 0 at u = 1, and sn the other way.
Complex cd(Complex u, const std::vector<double>& v) { return ascend(v, std::cos(u * PI / 2.0)); }
Complex sn(Complex u, const std::vector<double>& v) { return ascend(v, std::sin(u * PI / 2.0)); }

void elliptic(Prototype& out, unsigned n, double ripple, double attenuation) {
    // Keeping the attenuation at least 1 dB above the ripple keeps k1 below 1.
    const double a = std::clamp(attenuation, ripple + 1, 150.0);
    const double ep = std::sqrt(std::pow(10.0, ripple / 10) - 1);
    const double es = std::sqrt(std::pow(10.0, a / 10) - 1);
    const double k1 = ep / es;
    const double k1p = std::sqrt(1 - k1 * k1);
    const unsigned pairs = n / 2;
    const auto u_of = [&](unsigned i) { return (2.0 * i - 1) / n; };

    const std::vector<double> v1p = landen(k1p);
    // Solves the degree equation for the complementary modulus, from which k, the ratio of
    // passband to stopband edge, follows.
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
        // These zeros lie on the imaginary axis, each a frequency the stopband blocks fully. An
        // odd order has one zero fewer than poles.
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
        // Mirrors a pole from the right half plane to the left, which keeps its magnitude response
        // and makes it stable.
        if (out.poles[i].real() > 0) out.poles[i] = {-out.poles[i].real(), out.poles[i].imag()};
    }
    const double h0 = n % 2 == 1 ? 1 : 1 / std::sqrt(1 + ep * ep);
    out.gain = h0 * (product_of_negated(out.poles) / product_of_negated(out.zeros)).real();
}

}  // namespace

// Ripple matters only to the Chebyshev and elliptic families, attenuation only to the elliptic
// one, which also serves unknown family values.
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

}  // namespace vellumrig_audio_dsp::design
