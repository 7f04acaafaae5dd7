/*
 * Packs a grade's settings into 24 slots of four floats plus an optional curve table, and turns
 * the result into render passes. pack_stage does the arithmetic that is the same for every pixel,
 * so the per-pixel steps read ready gains, exponents and flags. filter_item wraps a packed grade
 * that has an effect in a FilterPrimitive, whose passes then choose between a colour table and the
 * full grading program. Packed grades and tables are shared through pointers to const data, and
 * the identity tables are built once and reused.
 */
#include "kavro_qm/grade/pack.h"

#include "detail/grade_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kavro_qm::grade::pack {

namespace {

using params::Curve;

// A unit vector of pure chroma for a hue in degrees.
std::array<double, 3> hue_direction(double h) {
    // The double fmod brings negative hues into range: -30 becomes 330, sector position 5.5.
    const double hp = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60;
    const double x = 1 - std::abs((hp - 2 * std::trunc(hp / 2)) - 1);
    std::array<double, 3> c = hp < 1   ? std::array<double, 3>{1, x, 0}
                              : hp < 2 ? std::array<double, 3>{x, 1, 0}
                              : hp < 3 ? std::array<double, 3>{0, 1, x}
                              : hp < 4 ? std::array<double, 3>{0, x, 1}
                              : hp < 5 ? std::array<double, 3>{x, 0, 1}
                                       : std::array<double, 3>{1, 0, x};
    // Taking out the luma leaves a direction whose own luma is 0, so adding a multiple of it tints
    // a colour without changing its luma, until something clips.
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    for (double& v : c) v -= y;
    double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (n == 0) n = 1;
    for (double& v : c) v /= n;
    return c;
}

double srgb_decode(double v) {
    v = std::max(v, 0.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// An empty curve counts as diagonal, which agrees with curve_function returning the identity for
// fewer than two points.
bool on_diagonal(const Curve& c) {
    return std::all_of(c.begin(), c.end(), [](const auto& p) { return std::abs(p.first - p.second) < 0.000001; });
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A small negative such as
// -0.2 gives negative zero, which short_number writes as "0".
double round_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Gives the shortest digits that read back as the same double, with no exponent and whatever the
// locale, so equal numbers yield equal key text.
std::string short_number(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    (void)ec;
    std::string s(buf, end);
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

std::array<double, 3> white_balance_gains(double t, double n) {
    if (t == 0 && n == 0) return {1, 1, 1};
    // Each unit of t halves the colour temperature: t = 1 means 3250 K, which has less blue and so
    // warms the picture. The clamp bounds extreme settings.
    const double k = std::clamp(6500 * std::pow(2.0, -t), 1000.0, 40000.0);
    const double tt = k / 100;
    double r, g, b;
    if (tt <= 66) {
        r = 255;
        g = 99.4708025861 * std::log(tt) - 161.1195681661;
    } else {
        r = 329.698727446 * std::pow(tt - 60, -0.1332047592);
        g = 288.1221695283 * std::pow(tt - 60, -0.0755148492);
    }
    // At 19 and below blue is simply 0, which also keeps the logarithm away from an argument of 0
    // or less.
    b = tt >= 66 ? 255 : tt <= 19 ? 0 : 138.5177312231 * std::log(tt - 10) - 305.0447927307;
    r = srgb_decode(std::clamp(r, 0.0, 255.0) / 255);
    // The divisors here and for blue are the decoded levels these formulas give at 6500 K, where
    // red is already 1. With t = 0 the three therefore start equal and tint alone moves them.
    g = srgb_decode(std::clamp(g, 0.0, 255.0) / 255) / 0.9920793408469926;
    b = srgb_decode(std::clamp(b, 0.0, 255.0) / 255) / 0.9563375706723192;
    // Positive tint lowers green, towards magenta; n = 1 multiplies it by about 0.73.
    g *= std::pow(2.0, -0.45 * n);
    // Dividing by the luma keeps a neutral's linear luma unchanged, leaving brightness to the
    // exposure.
    const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {r / l, g / l, b / l};
}

// Builds a cubic through the points that does not overshoot between them. The points must be in
// strictly rising order of x, since the slopes divide by the gaps. The returned function owns
// copies of the points and tangents, so it may outlive the argument.
std::function<double(double)> curve_function(const Curve& points) {
    const std::size_t n = points.size();
    if (n < 2) return [](double x) { return x; };
    std::vector<double> d(n - 1), m(n);
    for (std::size_t i = 0; i + 1 < n; ++i)
        d[i] = (points[i + 1].second - points[i].second) / (points[i + 1].first - points[i].first);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // A tangent is the mean of the slopes on either side, or 0 where they change sign or one is
    // flat, so that a peak stays at its point.
    for (std::size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            m[k] = m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k];
        // Tangents too steep for their segment are what cause overshoot, so the pair is scaled
        // back to a radius of 3. With a = b = 3 the sum is 18, t is 0.707 and both become about
        // 2.12 times the slope.
        if (a * a + b * b > 9) {
            const double t = 3 / std::sqrt(a * a + b * b);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    return [points, m](double x) {
        const std::size_t n = points.size();
        // Outside the end points the curve holds their levels.
        if (x <= points[0].first) return points[0].second;
        if (x >= points[n - 1].first) return points[n - 1].second;
        std::size_t k = 0;
        while (k + 2 < n && x > points[k + 1].first) ++k;
        const double h = points[k + 1].first - points[k].first, t = (x - points[k].first) / h;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * points[k].second + (t3 - 2 * t2 + t) * h * m[k] +
               (-2 * t3 + 3 * t2) * points[k + 1].second + (t3 - t2) * h * m[k + 1];
    };
}

std::vector<std::uint8_t> curve_lut(const Curve& master, const Curve& red, const Curve& green, const Curve& blue) {
    const auto fm = curve_function(master);
    const std::array<std::function<double(double)>, 3> rows = {curve_function(red), curve_function(green),
                                                               curve_function(blue)};
    // Three rows of 256 texels, four bytes each.
    std::vector<std::uint8_t> out(3072);
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < 256; ++i) {
            // The master curve comes first and its clamped result feeds the channel's own curve;
            // swapping them would change the picture.
            const double mv = std::clamp(fm(i / 255.0), 0.0, 1.0);
            const double v = std::clamp(rows[c](mv), 0.0, 1.0);
            // A level of 0.5 is 32767.5, rounded to 32768 and stored as bytes 128 and 0.
            const auto q = static_cast<std::uint32_t>(round_away(v * 65535));
            std::uint8_t* t = &out[(c * 256 + i) * 4];
            t[0] = static_cast<std::uint8_t>(q / 256), t[1] = static_cast<std::uint8_t>(q % 256), t[2] = 0, t[3] = 255;
        }
    }
    return out;
}

// Points are rounded to four decimals, so smaller differences give the same key. The letters keep
// the curves apart: the same points on red and on green make different keys.
std::string curves_key(const Curve& master, const Curve& red, const Curve& green, const Curve& blue) {
    auto p = [](const Curve& c) {
        std::string s;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (i) s += ';';
            s += short_number(round_away(c[i].first * 10000) / 10000) + "," +
                 short_number(round_away(c[i].second * 10000) / 10000);
        }
        return s;
    };
    return "m" + p(master) + "|r" + p(red) + "|g" + p(green) + "|b" + p(blue);
}

const std::shared_ptr<const std::vector<std::uint8_t>>& identity_lut() {
    // Built on the first call, once even with several threads, and kept for the life of the
    // program, so the reference stays valid.
    static const std::shared_ptr<const std::vector<std::uint8_t>> lut = [] {
        const Curve id = {{0, 0}, {1, 1}};
        return std::make_shared<const std::vector<std::uint8_t>>(curve_lut(id, id, id, id));
    }();
    return lut;
}

// Puts the next entry's level in the two spare bytes of each texel, so a single texel read gives
// both ends of an interpolation. The last entry of a row repeats itself instead of running into
// the next row, matching the limit in `curve`.
std::vector<std::uint8_t> curve_pairs(const std::vector<std::uint8_t>& lut) {
    std::vector<std::uint8_t> out(lut.size());
    for (std::size_t t = 0; t < lut.size() / 4; ++t) {
        const std::size_t next = t % 256 == 255 ? t : t + 1;
        out[t * 4] = lut[t * 4], out[t * 4 + 1] = lut[t * 4 + 1];
        out[t * 4 + 2] = lut[next * 4], out[t * 4 + 3] = lut[next * 4 + 1];
    }
    return out;
}

namespace {

const std::shared_ptr<const std::vector<std::uint8_t>>& identity_pairs() {
    static const std::shared_ptr<const std::vector<std::uint8_t>> pairs =
        std::make_shared<const std::vector<std::uint8_t>>(curve_pairs(*identity_lut()));
    return pairs;
}

}  // namespace

// The slot numbers are those of the Slot enum that the CPU steps read by, so both must change
// together. The work is in double precision and is narrowed to float once at the end.
Packed pack_stage(const params::Grade& g, double strength) {
    std::array<double, 96> s{};
    auto slot = [&s](int i, double x, double y, double z, double w) {
        s[std::size_t(i) * 4] = x, s[std::size_t(i) * 4 + 1] = y, s[std::size_t(i) * 4 + 2] = z;
        s[std::size_t(i) * 4 + 3] = w;
    };
    // The shoulder start eases from 1 at no exposure down to 0.8 at 1.5 stops and beyond: 0.75
    // stops give e = 0.5 and a start of 0.9. Negative exposure leaves it at 1, which means no
    // shoulder.
    const double e = std::clamp(g.exposure / 1.5, 0.0, 1.0);
    slot(0, std::pow(2.0, g.exposure), std::pow(2.0, -g.brightness), std::exp(0.9 * g.contrast),
         1 - 0.2 * e * e * (3 - 2 * e));
    slot(1, g.highlights, g.shadows, g.whites, g.blacks);
    const auto wb = white_balance_gains(g.temperature, g.tint);
    slot(2, wb[0], wb[1], wb[2], g.temperature != 0 || g.tint != 0 ? 1 : 0);
    slot(3, g.saturation, g.vibrance, g.fade, g.mono_amount);
    bool any_hsl = false;
    // A single nonzero setting in one band switches the whole hue step on.
    for (const auto& b : g.hsl) any_hsl = any_hsl || b[0] != 0 || b[1] != 0 || b[2] != 0;
    slot(4, g.mono_weights[0], g.mono_weights[1], g.mono_weights[2], any_hsl ? 1 : 0);
    for (int k = 0; k < 8; ++k) {
        const auto& b = g.hsl[std::size_t(k)];
        // A hue setting of 1 turns the band by 30 degrees.
        slot(5 + k, b[0] * 30, b[1], b[2], 0);
    }
    const auto& [sh, mid, hi] = g.wheels;
    const auto ts = hue_direction(sh.hue), tm = hue_direction(mid.hue), th = hue_direction(hi.hue);
    bool wheels = false;
    // A hue alone does not count, because without an amount it has no effect.
    for (const auto& w : g.wheels) wheels = wheels || w.amount != 0 || w.lum != 0;
    std::array<double, 3> lift{}, gamma{}, gain{};
    for (std::size_t c = 0; c < 3; ++c) {
        lift[c] = 0.12 * (sh.lum + sh.amount * ts[c]);
        // The exponential keeps the exponent above 0, with 1 as neutral; raising the midtones
        // takes it below 1, which brightens.
        gamma[c] = std::exp(-(0.6 * mid.lum + 0.45 * mid.amount * tm[c]));
        gain[c] = 1 + 0.25 * hi.lum + 0.22 * hi.amount * th[c];
    }
    slot(13, lift[0], lift[1], lift[2], wheels ? 1 : 0);
    slot(14, gamma[0], gamma[1], gamma[2], 0);
    slot(15, gain[0], gain[1], gain[2], 0);
    const auto tsh = hue_direction(g.split_shadow_hue), thi = hue_direction(g.split_highlight_hue);
    const double sa = 0.18 * g.split_shadow_amount, ha = 0.18 * g.split_highlight_amount;
    slot(16, sa * tsh[0], sa * tsh[1], sa * tsh[2], g.split_balance);
    slot(17, ha * thi[0], ha * thi[1], ha * thi[2],
         std::max(g.split_shadow_amount, g.split_highlight_amount) > 0 ? 1 : 0);
    const std::array<std::array<double, 3>, 3> rows =
        g.mixer.value_or(std::array<std::array<double, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    slot(18, rows[0][0], rows[0][1], rows[0][2], g.mixer ? 1 : 0);
    slot(19, rows[1][0], rows[1][1], rows[1][2], 0);
    slot(20, rows[2][0], rows[2][1], rows[2][2], 0);
    slot(21, g.grain_amount, g.grain_size, g.grain_roughness, g.grain_seed);
    slot(22, g.vignette_amount, g.vignette_midpoint, g.vignette_feather, g.vignette_roundness);
    const bool curves = !std::all_of(g.curves.begin(), g.curves.end(), on_diagonal);
    // clamp would let a NaN through, so it becomes 0 first. The active flag tests the raw
    // strength, and a NaN fails that comparison too.
    const double st = std::isnan(strength) ? 0 : std::clamp(strength, 0.0, 1.0);
    const bool tone =
        g.brightness != 0 || g.contrast != 0 || g.highlights != 0 || g.shadows != 0 || g.whites != 0 || g.blacks != 0;
    slot(23, curves ? 1 : 0, st, tone ? 1 : 0, strength > 0 && !g.is_neutral() ? 1 : 0);
    Packed p;
    for (std::size_t i = 0; i < 96; ++i) p.slots[i] = static_cast<float>(s[i]);
    if (curves) {
        p.lut = std::make_shared<const std::vector<std::uint8_t>>(
            curve_lut(g.curves[0], g.curves[1], g.curves[2], g.curves[3]));
        p.lut_key = curves_key(g.curves[0], g.curves[1], g.curves[2], g.curves[3]);
    }
    return p;
}

// packed must not be null. The pairs are made here once, as passes may be called for many frames
// with the same grade.
FilterPrimitive::FilterPrimitive(std::shared_ptr<const Packed> packed, Way way)
    : packed_(std::move(packed)), way_(way) {
    if (way_ == Way::Program && packed_->lut)
        pairs_ = std::make_shared<const std::vector<std::uint8_t>>(curve_pairs(*packed_->lut));
}

// The static list gives the returned reference something lasting to refer to.
const std::vector<effects::ParamDef>& FilterPrimitive::params() const {
    static const std::vector<effects::ParamDef> none;
    return none;
}

std::vector<effects::PassSpec> FilterPrimitive::passes(const effects::FrameInput& in) const {
    // A grade of the colours alone is one lookup between eight table nodes: a fifth of the full program's time on
    // the software device, which runs all of its paths for every pixel. A grade with a vignette or grain reads its
    // colour steps (about fifteen powers and exponentials a pixel) from the table of those steps at full strength
    // and works out the vignette, the grain and the strength alone. Both give their values as plain uniforms: a
    // program built per grade (as for the full program's block) would be built again for every strength a slider
    // passes, and past a dozen of them the general build, working out every step of both stages, took nine look
    // passes' time.
    if (way_ == Way::Table) {
        // A grade of colours alone uses its own table; otherwise the table comes from the
        // full-strength copy, and add_placed_steps supplies the rest from the original. An
        // inactive grade gets no table and falls through to the full program.
        const auto steps = colour_only(*packed_) ? std::nullopt : colour_steps_of(*packed_);
        const Packed& colours = steps ? *steps : *packed_;
        if (auto table = colour_table(colours)) {
            effects::PassSpec pass{"filterTable", std::nullopt, {}, {}, {}};
            pass.data.emplace_back("uTable", effects::DataTexture{table_key(colours), std::move(table),
                                                                  TABLE_NODES * TABLE_NODES, TABLE_NODES});
            if (steps) add_placed_steps(*packed_, in, pass);
            return {std::move(pass)};
        }
    }
    effects::PassSpec pass{"filterGrade", std::nullopt, {}, {}, {}};
    pass.uniforms.emplace_back("uA", std::vector<float>(packed_->slots.begin(), packed_->slots.end()));
    // The second stage is all zeros, so its active flag is 0 as well.
    pass.uniforms.emplace_back("uB", std::vector<float>(96, 0.0f));
    pass.uniforms.emplace_back("uTermsA", placed_terms(*packed_, in));
    pass.uniforms.emplace_back("uTermsB", std::vector<float>(8, 0.0f));
    // Every texture under a "curve:" key holds its table as `curve_pairs`.
    pass.data.emplace_back(
        "uCurveA", effects::DataTexture{"curve:" + packed_->lut_key, pairs_ ? pairs_ : identity_pairs(), 256, 3});
    pass.data.emplace_back("uCurveB", effects::DataTexture{"curve:identity", identity_pairs(), 256, 3});
    return {std::move(pass)};
}

std::optional<effects::ResolvedItem> filter_item(std::shared_ptr<const Packed> packed, FilterPrimitive::Way way) {
    // Index 95 is the w of slot 23, the active flag. A null, neutral or zero-strength grade gives
    // no item, so no pass is spent on it.
    if (!packed || !(packed->slots[95] > 0.5f)) return std::nullopt;
    effects::ResolvedItem item;
    item.layers.push_back({std::make_shared<const FilterPrimitive>(std::move(packed), way), {}, 1, 1});
    return item;
}

}  // namespace kavro_qm::grade::pack
