/*
 * Turns untrusted JSON into a Grade by reading each setting through small helpers that fall back
 * to a default when the value is missing, not a number or not finite, and otherwise clamp it or
 * wrap it into its range. resolve_grade starts from neutral(), so a value that is not an object
 * still gives a usable grade with four straight curves. Nested groups are looked up as objects
 * first, and a missing group reaches the helpers as a null pointer, which they answer with the
 * fallback. is_neutral tells whether a finished grade holds anything but zero amounts and straight
 * curves.
 */
#include "kavro_qm/grade/params.h"

#include <algorithm>
#include <cmath>

namespace kavro_qm::grade::params {

namespace json = kavro_core::json;

namespace {

const Curve IDENTITY = {{0, 0}, {1, 1}};

// Lets through only finite numbers. std::clamp would hand a NaN straight back, since its
// comparisons with NaN are all false, so the readers below filter here first.
std::optional<double> finite(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    auto n = json::as_number(*v);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

// The pointer leads into the JSON value that was passed in, so it is valid only as long as that
// value is alive and unchanged.
const json::Object* object_at(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

double clamped(const json::Object* o, std::string_view key, double lo, double hi, double fallback) {
    if (o == nullptr) return fallback;
    auto n = finite(o->if_contains(key));
    return n ? std::clamp(*n, lo, hi) : fallback;
}

// Brings an angle into 0 up to but not including 360. The inner fmod keeps the sign of its input,
// so 360 is added before the second one: -30 stays -30, becomes 330 and stays 330, while 725
// becomes 5, then 365, then 5 again.
double wrapped(const json::Object* o, std::string_view key, double fallback) {
    if (o == nullptr) return fallback;
    auto n = finite(o->if_contains(key));
    if (!n) return fallback;
    return std::fmod(std::fmod(*n, 360.0) + 360.0, 360.0);
}

// A curve counts as straight when each point has y equal to x within a millionth, however many
// points it has. So {0, 0}, {0.5, 0.5}, {1, 1} is as neutral as IDENTITY.
bool diagonal(const Curve& c) {
    return std::all_of(c.begin(), c.end(), [](const auto& p) { return std::abs(p.first - p.second) < 0.000001; });
}

}  // namespace

// Only amounts, curves and the presence of a mixer are looked at. Hues, split balance, mono
// weights, grain size and the vignette's shape are not, so a grade that differs from neutral() in
// those alone is still neutral. A mixer that is set counts as a change even when its rows are
// those of the identity matrix.
bool Grade::is_neutral() const {
    for (double v : {exposure, brightness, contrast, highlights, shadows, whites, blacks, temperature, tint, saturation,
                     vibrance}) {
        if (v != 0) return false;
    }
    for (const auto& band : hsl) {
        for (double v : band) {
            if (v != 0) return false;
        }
    }
    if (!std::all_of(curves.begin(), curves.end(), diagonal)) return false;
    for (const auto& w : wheels) {
        if (w.amount != 0 || w.lum != 0) return false;
    }
    if (split_shadow_amount != 0 || split_highlight_amount != 0 || mixer) return false;
    return mono_amount == 0 && fade == 0 && grain_amount == 0 && vignette_amount == 0;
}

Grade neutral() {
    Grade g;
    g.curves = {IDENTITY, IDENTITY, IDENTITY, IDENTITY};
    return g;
}

// Returns a curve of at least two points, sorted by x, with both coordinates in 0 to 1 and
// neighbouring x values more than 0.0001 apart. Entries that are not pairs of finite numbers are
// dropped one by one; if fewer than two points remain, the whole curve becomes IDENTITY.
Curve clean_curve(const json::Value* value) {
    if (value == nullptr || !value->is_array()) return IDENTITY;
    Curve points;
    for (const auto& e : value->get_array()) {
        if (!e.is_array() || e.get_array().size() < 2) continue;
        auto x = finite(&e.get_array()[0]), y = finite(&e.get_array()[1]);
        if (!x || !y) continue;
        points.emplace_back(std::clamp(*x, 0.0, 1.0), std::clamp(*y, 0.0, 1.0));
    }
    // The sort is stable so that among points with the same x the one listed first stays first,
    // and the loop below then keeps that one. With {0.5, 0.6} listed before {0.5, 0.9}, the curve
    // passes through 0.6. Clamping comes earlier because it can create such ties: x values of -1
    // and 0 both become 0.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Curve kept;
    for (const auto& p : points) {
        if (kept.empty() || p.first > kept.back().first + 0.0001) kept.push_back(p);
    }
    return kept.size() < 2 ? IDENTITY : kept;
}

namespace {

// A 3 × 3 mixer, each factor within ±2 (0 when not a number); the grade's own when any row is not three long.
void read_mixer(const json::Object& o, Grade& g) {
    const auto* m = o.if_contains("mixer");
    if (!m || !m->is_array() || m->get_array().size() != 3) return;
    // Filled on the side and assigned only after all three rows have passed, so a mixer with a bad
    // last row leaves g.mixer untouched instead of half written.
    std::array<std::array<double, 3>, 3> rows{};
    for (std::size_t r = 0; r < 3; ++r) {
        const auto& row = m->get_array()[r];
        if (!row.is_array() || row.get_array().size() != 3) return;
        for (std::size_t k = 0; k < 3; ++k) {
            auto n = json::as_number(row.get_array()[k]);
            rows[r][k] = n && std::isfinite(*n) ? std::clamp(*n, -2.0, 2.0) : 0;
        }
    }
    g.mixer = rows;
}

// The black-and-white weights, scaled to add up to 1 (left as they are when all are 0).
void read_mono_weights(const json::Object* mono, Grade& g) {
    // Each missing weight takes its own default, even if the others are given: red 1 and green 1
    // without blue add up to 2.0722, not 2. Without a mono object the three defaults already add
    // up to 1.
    g.mono_weights = {clamped(mono, "red", 0, 2, 0.2126), clamped(mono, "green", 0, 2, 0.7152),
                      clamped(mono, "blue", 0, 2, 0.0722)};
    double s = g.mono_weights[0] + g.mono_weights[1] + g.mono_weights[2];
    // Dividing by 1 keeps three zero weights at zero, where dividing by their sum would make them
    // NaN.
    if (s == 0) s = 1;
    for (double& w : g.mono_weights) w /= s;
}

void read_curves_and_wheels(const json::Object& o, Grade& g) {
    if (const auto* curves = object_at(o, "curves")) {
        const char* keys[] = {"master", "red", "green", "blue"};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto* v = curves->if_contains(keys[i]);
            g.curves[i] = v != nullptr && !v->is_null() ? clean_curve(v) : IDENTITY;
        }
    }
    if (const auto* wheels = object_at(o, "wheels")) {
        const char* keys[] = {"shadows", "midtones", "highlights"};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* w = object_at(*wheels, keys[i]);
            // A wheel that is missing gives a null w, and the helpers then return 0 for all three
            // numbers.
            g.wheels[i] = {wrapped(w, "hue", 0), clamped(w, "amount", 0, 1, 0), clamped(w, "lum", -1, 1, 0)};
        }
    }
}

}  // namespace

Grade resolve_grade(const json::Value& value) {
    Grade g = neutral();
    if (!value.is_object()) return g;
    const auto& o = value.get_object();
    if (const auto* hsl = object_at(o, "hsl")) {
        for (std::size_t i = 0; i < BANDS.size(); ++i) {
            const auto* band = object_at(*hsl, BANDS[i]);
            // Once there is an hsl object all bands are written, and a band it lacks becomes three
            // zeros.
            g.hsl[i] = {clamped(band, "hue", -1, 1, 0), clamped(band, "sat", -1, 1, 0), clamped(band, "lum", -1, 1, 0)};
        }
    }
    read_mixer(o, g);
    const auto* mono = object_at(o, "mono");
    read_mono_weights(mono, g);
    g.exposure = clamped(&o, "exposure", -3, 3, 0);
    g.brightness = clamped(&o, "brightness", -1, 1, 0);
    g.contrast = clamped(&o, "contrast", -1, 1, 0);
    g.highlights = clamped(&o, "highlights", -1, 1, 0);
    g.shadows = clamped(&o, "shadows", -1, 1, 0);
    g.whites = clamped(&o, "whites", -1, 1, 0);
    g.blacks = clamped(&o, "blacks", -1, 1, 0);
    g.temperature = clamped(&o, "temperature", -1, 1, 0);
    g.tint = clamped(&o, "tint", -1, 1, 0);
    g.saturation = clamped(&o, "saturation", -1, 1, 0);
    g.vibrance = clamped(&o, "vibrance", -1, 1, 0);
    read_curves_and_wheels(o, g);
    const auto* split = object_at(o, "split");
    g.split_shadow_hue = wrapped(split, "shadowHue", 220);
    g.split_shadow_amount = clamped(split, "shadowAmount", 0, 1, 0);
    g.split_highlight_hue = wrapped(split, "highlightHue", 40);
    g.split_highlight_amount = clamped(split, "highlightAmount", 0, 1, 0);
    g.split_balance = clamped(split, "balance", -1, 1, 0);
    g.mono_amount = clamped(mono, "amount", 0, 1, 0);
    g.fade = clamped(&o, "fade", 0, 1, 0);
    const auto* grain = object_at(o, "grain");
    g.grain_amount = clamped(grain, "amount", 0, 1, 0);
    g.grain_size = clamped(grain, "size", 0.5, 4, 1.2);
    g.grain_roughness = clamped(grain, "roughness", 0, 1, 0.4);
    // Rounds to the nearest whole number with halves going up, so 2.5 becomes 3. Clamping comes
    // first, so the seed stays a whole number from 0 to 1000000.
    g.grain_seed = std::floor(clamped(grain, "seed", 0, 1000000, 1) + 0.5);
    const auto* vig = object_at(o, "vignette");
    g.vignette_amount = clamped(vig, "amount", -1, 1, 0);
    g.vignette_midpoint = clamped(vig, "midpoint", 0, 1, 0.45);
    g.vignette_feather = clamped(vig, "feather", 0.05, 1, 0.6);
    g.vignette_roundness = clamped(vig, "roundness", -1, 1, 0.4);
    return g;
}

}  // namespace kavro_qm::grade::params
