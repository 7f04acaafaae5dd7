// Measuring a clip's pictures and turning the measures into Adjust corrections.
#include "kavro_render/colour/auto_look.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace kavro_render::colour::auto_look {
namespace {

// The sRGB curve to linear light, with enc as its inverse: 0.5 becomes about 0.214. Exposure sums
// must be done on linear values, where one stop is a doubling.
double lin(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double enc(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
double luma(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

// A value on the -50..50 slider scale; small corrections are not worth a slider move.
double slider(double x) {
    // Rounds to whole steps, halves upwards: 0.48 gives 24, while 0.04 gives 2, which is under 3
    // and so becomes 0.
    const double v = std::floor(50 * std::clamp(x, -1.0, 1.0) + 0.5);
    return std::abs(v) < 3 ? 0 : v;
}

// The level v after an exposure slider value E.
double after(double E, double v) { return enc(std::clamp(std::pow(2, E / 50) * lin(v), 0.0, 1.0)); }

double whole(double v) { return std::floor(v + 0.5); }

// No negative zero reaches a stored value.
Corrections tidy(Corrections c) {
    // Adding 0.0 turns -0.0 into 0.0 and leaves other numbers as they are, so this line is not a
    // no-op.
    for (double& v : c) v += 0.0;
    return c;
}

// Temp and tint from a colour source (or a ratio of two) `s`: its blue-red and green-magenta leanings weighed by
// `factor`, each within ±`most`.
std::pair<double, double> temp_tint(const std::array<double, 3>& s, double factor, double most) {
    const auto [r, g, b] = s;
    // Half the mean of red and blue, the scale the lean is measured against. Red 0.2 and blue 0.3
    // give q 0.125; with factor 0.6 that is 0.1 / 0.125 * 0.6 = 0.48, a temp of 24.
    double q = (r + b) * 0.25;
    // A black source would otherwise divide 0 by 0, and the NaN would pass through clamp into the
    // slider. With 1 the temp comes out as 0.
    if (q == 0 || !std::isfinite(q)) q = 1;
    const double temp = slider(std::clamp((b - r) / q * factor, -most, most));
    // Tint is judged after temp: red and blue are first shifted by the temp just chosen, 25% at a
    // full slider, so that tint answers the green lean that remains. With temp 24, t is 0.12 and
    // the example's m becomes 0.244.
    const double t = temp / 50 * 0.25;
    const double m = (r * (1 + t) + b * (1 - t)) * 0.5;
    double d = g * 0.2 + m * 0.1;
    if (d == 0 || !std::isfinite(d)) d = 1;
    const double tint = slider(std::clamp((g - m) / d * factor, -most, most));
    return {temp, tint};
}

}  // namespace

namespace {

// What the sampled pixels add up to: the luma histogram, the clipped and crushed counts, and among the mid tones the
// near-grey and muted colours (in linear light) and the chroma.
struct LookTally {
    std::array<std::uint64_t, 256> bins{};
    std::uint64_t n = 0, clipped = 0, crushed = 0, mid = 0, grey_n = 0, muted_n = 0;
    std::array<double, 3> grey{}, muted{};
    double chroma = 0;

    void add(double r, double g, double b) {
        const double L = luma(r, g, b);
        ++bins[std::min<std::size_t>(static_cast<std::size_t>(std::floor(L * 255 + 0.5)), 255)];
        ++n;
        if (L >= 0.97) ++clipped;
        if (L <= 0.04) ++crushed;
        // Tones past these limits still count in the histogram and in clipped or crushed, but not
        // in the colour sums. Near black, a difference of one step between channels, such as 5
        // against 4, would already read as a saturation of 0.2.
        if (L < 0.1 || L > 0.9) return;
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
        const double c = hi - lo, s = hi > 0 ? c / hi : 0;
        const std::array<double, 3> linear{lin(r), lin(g), lin(b)};
        if (s < 0.2) {
            for (int k = 0; k < 3; ++k) grey[k] += linear[k];
            ++grey_n;
        }
        chroma += c;
        ++mid;
        // Wider than the grey test, so a near-grey pixel is added to both sums and muted_n is
        // never below grey_n.
        if (s < 0.45) {
            for (int k = 0; k < 3; ++k) muted[k] += linear[k];
            ++muted_n;
        }
    }

    // The luma below which `share` of the pixels lie.
    [[nodiscard]] double point(double share) const {
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            total += bins[i];
            // Of 1000 pixels, a share of 0.02 gives the level of the bin that holds the 20th
            // darkest.
            if (static_cast<double>(total) >= share * static_cast<double>(n)) return static_cast<double>(i) / 255;
        }
        return 1.0;
    }
};

LookStats look_stats_of(const LookTally& t) {
    LookStats out;
    out.p2 = t.point(0.02);
    out.p50 = t.point(0.5);
    out.p98 = t.point(0.98);
    // Needs t.n above zero; measure_look returns before this call when no pixel was counted. The
    // averages below keep their defaults when their own count is zero.
    out.clipped = static_cast<double>(t.clipped) / static_cast<double>(t.n);
    out.crushed = static_cast<double>(t.crushed) / static_cast<double>(t.n);
    if (t.grey_n > 0) {
        for (int k = 0; k < 3; ++k) out.grey[k] = t.grey[k] / static_cast<double>(t.grey_n);
    }
    if (t.muted_n > 0) {
        for (int k = 0; k < 3; ++k) out.muted[k] = t.muted[k] / static_cast<double>(t.muted_n);
    }
    if (t.mid > 0) {
        out.grey_share = static_cast<double>(t.grey_n) / static_cast<double>(t.mid);
        out.muted_share = static_cast<double>(t.muted_n) / static_cast<double>(t.mid);
        out.chroma = t.chroma / static_cast<double>(t.mid);
    }
    return out;
}

}  // namespace

std::optional<LookStats> measure_look(std::span<const Rgba> pictures) {
    LookTally tally;
    for (const Rgba& p : pictures) {
        const std::uint64_t count = std::uint64_t{p.width} * p.height;
        // A picture whose buffer is shorter than its size claims is skipped, since the loop below
        // would read past its end.
        if (p.pixels.size() < count * 4) continue;
        // Keeps the cost bounded: 1920 x 1080 gives a step of 51 and about 40,700 samples. A
        // bigger picture therefore weighs little more in the tally than a small one.
        const std::uint64_t step = std::max<std::uint64_t>(1, count / 40000);
        for (std::uint64_t i = 0; i < count; i += step) {
            const std::uint8_t* px = &p.pixels[i * 4];
            // Pixels less than about half opaque do not count towards the look.
            if (px[3] < 128) continue;
            tally.add(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0);
        }
    }
    if (tally.n == 0) return std::nullopt;
    return look_stats_of(tally);
}

Corrections auto_values(const LookStats& st) {
    Corrections out{};
    // An almost flat picture, such as a plain colour card, gives no measure to correct by, so the
    // corrections stay zero.
    if (st.p98 - st.p2 < 0.03) return out;
    // Exposure towards a mid level, held back by the headroom left above the brightest tones.
    double e = 0;
    bool limited = false;
    if (st.p50 < 0.35 || st.p50 > 0.62) {
        const double target = st.p50 < 0.35 ? 0.42 : 0.52;
        // In stops: a median of 0.2 is about 2.15 stops below the 0.42 target. The 0.0001 keeps a
        // black median from dividing by zero.
        e = std::log2(lin(target) / std::max(lin(st.p50), 0.0001));
        if (e > 0) {
            // Stops left before the bright tones reach 0.97. With p98 at 0.8, h is about 0.63, so
            // the 2.15 stops above are cut to 0.63, which is slider 31. The need is compared as at
            // most 1.0, since the slider cannot give more than one stop; 0.63 is below 0.8, so
            // limited is set.
            const double h = std::max(std::log2(lin(0.97) / std::max(lin(st.p98), 0.0001)), 0.0);
            limited = h < std::min(e, 1.0) - 0.2;
            e = std::min(e, h);
        }
    }
    const double E = slider(e);
    // Between -10 and -40 once over 2% of the pixels are clipped: a share of 0.06 gives -16.
    const double highlight = st.clipped > 0.02 ? -std::max(whole(std::min(st.clipped / 0.15, 1.0) * 40), 10.0) : 0;
    double s1 = 0, s2 = 0;
    // Crushed blacks lift the shadows by 8 to 20, but not when the median after exposure is
    // already 0.55 or more.
    if (st.crushed > 0.05 && after(E, st.p50) < 0.55) s1 = std::max(whole(std::min(st.crushed / 0.3, 1.0) * 20), 8.0);
    if (limited) s2 = std::max(whole(std::clamp((0.35 - st.p50) / 0.3, 0.0, 1.0) * 25), 8.0);
    double shadow = std::max(s1, s2);
    // A strong exposure lift raises the shadows too, so their own lift is halved.
    if (E > 20) shadow = whole(shadow * 0.5);
    // Taken after exposure, so that contrast is chosen for the picture as E leaves it.
    const double spread = after(E, st.p98) - after(E, st.p2), m = after(E, st.p50);
    double contrast = 0;
    if (m > 0.3 && m < 0.7 && spread < 0.6) {
        // A spread of 0.45 and a chroma of 0.1 give 0.7 * 0.5 * 0.8 = 0.28, slider 14. Colourful
        // pictures get less, and none from a chroma of 0.18.
        contrast =
            slider(0.7 * std::clamp((0.7 - spread) * 2, 0.0, 1.0) * std::clamp(1 - (st.chroma - 0.08) / 0.1, 0.0, 1.0));
    }
    double temp = 0, tint = 0;
    const auto& mu = st.muted;
    // Just a blue or green lean of over 2% counts as a cast here; a warm one falls through to the
    // grey pixels.
    const bool cast = mu[2] > 1.02 * mu[0] || mu[1] > 1.02 * (mu[0] + mu[2]) / 2;
    if (st.muted_share >= 0.15 && cast) {
        std::tie(temp, tint) = temp_tint(mu, 0.6, 0.6);
    } else if (st.grey_share >= 0.15) {
        std::tie(temp, tint) = temp_tint(st.grey, 0.6, 0.6);
    }
    // A chroma of 0.06 gives 20. At 0.02 or below the picture is nearly monochrome and is left so.
    const double saturation =
        st.chroma > 0.02 && st.chroma < 0.12 ? whole(std::clamp((0.14 - st.chroma) / 0.12, 0.0, 1.0) * 30) : 0;
    // The order must follow AUTO_KEYS, as with_auto_values pairs the two by position.
    out = {E, contrast, highlight, shadow, temp, tint, saturation};
    return tidy(out);
}

Corrections match_values(const LookStats& own, const LookStats& ref) {
    Corrections out{};
    if (own.p98 - own.p2 < 0.03 || ref.p98 - ref.p2 < 0.03) return out;
    // The floor of 0.01 keeps the logarithm finite for black pictures; slider then limits the
    // match to one stop either way.
    const double E = slider(std::log2(lin(std::max(ref.p50, 0.01)) / lin(std::max(own.p50, 0.01))));
    const double spread = after(E, own.p98) - after(E, own.p2);
    const double contrast = slider(0.7 * ((ref.p98 - ref.p2) / std::max(spread, 0.02) - 1));
    std::array<double, 3> q{};
    // Each channel of the own colour relative to the reference. Equal looks give 1, 1, 1, from
    // which temp_tint returns 0 for both.
    for (int k = 0; k < 3; ++k) q[k] = own.muted[k] / std::max(ref.muted[k], 0.0001);
    const auto [temp, tint] = temp_tint(q, 1.0, 0.8);
    const double saturation = own.chroma > 0.01 ? slider((ref.chroma / own.chroma - 1) * 0.8) : 0;
    out = {E, contrast, 0, 0, temp, tint, saturation};
    return tidy(out);
}

kavro_core::adjust::Adjust with_auto_values(const kavro_core::adjust::Adjust& adjust, const Corrections& c) {
    kavro_core::adjust::Adjust out = adjust;
    for (std::size_t k = 0; k < AUTO_KEYS.size(); ++k) {
        // Replaces the slider instead of adding to it, so a correction of 0 also clears an earlier
        // setting. Sliders outside AUTO_KEYS keep their values.
        if (const auto i = kavro_core::adjust::index(AUTO_KEYS[k])) out.values[*i] = c[k];
    }
    return out;
}

}  // namespace kavro_render::colour::auto_look
