/*
 * Maps timeline time to source time for clips that play at a constant speed or along a speed
 * curve. A stored curve is first checked and copied into a stack buffer; source time is then the
 * area under its straight segments, scaled by the clip length. A valid curve takes precedence over
 * the constant speed, and a missing or rejected one falls back to it. The inverse mapping, the
 * spare and missing source time and the audio pieces are all derived from that same offset
 * calculation, so they agree with each other.
 */
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

namespace kavro_core::speed {

namespace {

// Only the first n of the six slots are filled; points() hides the rest, which would otherwise
// read as extra points at position 0.
struct PresetData {
    std::string_view name;
    std::size_t n;
    std::array<CurvePoint, 6> at;

    [[nodiscard]] constexpr std::span<const CurvePoint> points() const { return {at.data(), n}; }
};

// The names also decide which stored curves are accepted.
constexpr PresetData PRESETS[] = {
    {"montage", 6, {{{0, 1.5}, {0.2, 3}, {0.45, 0.6}, {0.7, 0.6}, {0.85, 3}, {1, 1.5}}}},
    {"hero", 6, {{{0, 2}, {0.3, 2}, {0.45, 0.3}, {0.6, 0.3}, {0.75, 2}, {1, 2}}}},
    {"bullet", 6, {{{0, 3}, {0.3, 3}, {0.4, 0.25}, {0.75, 0.25}, {0.85, 3}, {1, 3}}}},
    {"jumpCut", 6, {{{0, 1}, {0.4, 1}, {0.45, 4}, {0.55, 4}, {0.6, 1}, {1, 1}}}},
    {"flashIn", 3, {{{0, 4}, {0.4, 1}, {1, 1}}}},
    {"flashOut", 3, {{{0, 1}, {0.6, 1}, {1, 4}}}},
};

// A cleaned curve held on the stack, so the per-frame answers read a clip's curve without allocating.
struct CurveBuf {
    // An index into PRESETS stands in for the name, so the buffer needs no string.
    std::size_t preset = 0;
    std::array<CurvePoint, MAX_CURVE_POINTS> at{};
    std::size_t n = 0;

    [[nodiscard]] std::span<const CurvePoint> points() const { return {at.data(), n}; }
};

// A curve with no points (only reachable through a hand-made `SpeedCurve`) plays at speed 1.
constexpr CurvePoint FLAT[] = {{0, 1}, {1, 1}};

// The span views the curve's own vector, so the curve must outlive it and stay unchanged
// meanwhile.
std::span<const CurvePoint> points_of(const SpeedCurve& c) {
    if (c.points.empty()) return FLAT;
    return c.points;
}

// On false, out may be partly filled, so callers read it only after true. Positions must rise
// strictly from exactly 0 to exactly 1 or the curve is refused, while a speed out of range is
// clamped.
bool clean_into(const json::Value& v, CurveBuf& out) {
    if (!v.is_object()) return false;
    const json::Object& o = v.get_object();

    auto name = json::str_of(o, "name");
    if (!name) return false;
    // Only the name is matched with a preset; the points may differ from that preset's own, as
    // they do after a split.
    auto preset =
        std::find_if(std::begin(PRESETS), std::end(PRESETS), [&](const PresetData& p) { return p.name == *name; });
    if (preset == std::end(PRESETS)) return false;
    out.preset = static_cast<std::size_t>(preset - std::begin(PRESETS));

    auto points = o.find("points");
    if (points == o.end() || !points->value().is_array()) return false;
    const json::Array& list = points->value().get_array();
    if (list.size() < MIN_CURVE_POINTS || list.size() > MAX_CURVE_POINTS) return false;

    out.n = 0;
    for (const json::Value& e : list) {
        if (!e.is_array() || e.get_array().size() != 2) return false;
        auto position = json::as_number(e.get_array()[0]);
        auto speed = json::as_number(e.get_array()[1]);
        if (!position || !speed) return false;
        // Written so that NaN fails every test.
        if (!(*position >= 0 && *position <= 1)) return false;
        // Strictly rising positions keep the divisor b.position - a.position above zero in
        // speed_at and area.
        if (out.n > 0 && !(*position > out.at[out.n - 1].position)) return false;
        // Clamping would let NaN through, so it is refused separately.
        if (std::isnan(*speed)) return false;
        out.at[out.n++] = {*position, std::clamp(*speed, MIN_CURVE_SPEED, MAX_CURVE_SPEED)};
    }
    return out.at[0].position == 0 && out.at[out.n - 1].position == 1;
}

// Interpolates linearly between neighbouring points and holds the end speeds outside 0 to 1. For
// "hero" at 0.375, halfway from 2 to 0.3, the result is 1.15.
double speed_at(std::span<const CurvePoint> pts, double p) {
    if (p <= 0) return pts.front().speed;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        const CurvePoint& a = pts[k - 1];
        const CurvePoint& b = pts[k];
        if (p <= b.position) return a.speed + (b.speed - a.speed) * (p - a.position) / (b.position - a.position);
    }
    return pts.back().speed;
}

// Integrates speed from 0 to x by adding up trapezoids. The whole of "flashIn" gives 0.4 * (4 + 1)
// / 2 + 0.6 * 1 = 1.6. Outside 0 to 1 the end speeds continue, so a negative x yields a negative
// area.
double area(std::span<const CurvePoint> pts, double x) {
    if (x <= 0) return x * pts.front().speed;
    double sum = 0;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        const CurvePoint& a = pts[k - 1];
        const CurvePoint& b = pts[k];
        if (x > b.position) {
            sum += (b.position - a.position) * (a.speed + b.speed) / 2;
            continue;
        }
        // The segment holding x is cut there: for "flashIn" at 0.2, sx is 2.5 and the part adds
        // 0.2 * (4 + 2.5) / 2 = 0.65.
        double sx = a.speed + (b.speed - a.speed) * (x - a.position) / (b.position - a.position);
        return sum + (x - a.position) * (a.speed + sx) / 2;
    }
    return sum + (x - pts.back().position) * pts.back().speed;
}

// Source seconds played by time t of a curved clip of timeline length `len`.
double curve_offset(std::span<const CurvePoint> pts, double len, double t) {
    // The area is per unit of clip length, hence the multiplication: "flashIn" over 10 s has
    // played 6.5 source seconds at t = 2. A length of zero or less gives 0 instead of a division
    // by zero.
    return len > 0 ? len * area(pts, t / len) : 0;
}

bool clip_curve(const model::Shown& clip, CurveBuf& out) {
    if (!clip.is_clip()) return false;
    auto it = clip.extra().find("curve");
    return it != clip.extra().end() && clean_into(it->value(), out);
}

// The media length of footage: its visual's "durationSeconds" when greater than 0.
std::optional<double> media_seconds(const model::Shown& clip) {
    if (!clip.is_clip()) return std::nullopt;
    auto d = json::num_of(clip.visual()->extra, "durationSeconds");
    if (!d || !(*d > 0)) return std::nullopt;
    return d;
}

SpeedCurve make_curve(std::string_view name, std::span<const CurvePoint> pts) {
    return SpeedCurve{std::string(name), std::vector<CurvePoint>(pts.begin(), pts.end())};
}

}  // namespace

const std::array<SpeedCurve, 6>& curve_presets() {
    // Built once on first use, so the returned reference stays valid for later calls.
    static const std::array<SpeedCurve, 6> table = [] {
        std::array<SpeedCurve, 6> t;
        // Each table slot reads the PRESETS entry of the same index, so the two counts must change
        // together.
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = make_curve(PRESETS[i].name, PRESETS[i].points());
        return t;
    }();
    return table;
}

std::optional<SpeedCurve> clean_curve(const json::Value& v) {
    CurveBuf buf;
    if (!clean_into(v, buf)) return std::nullopt;
    return make_curve(PRESETS[buf.preset].name, buf.points());
}

json::Object write_curve(const SpeedCurve& curve) {
    json::Array points;
    points.reserve(curve.points.size());
    for (const CurvePoint& p : curve.points) points.push_back(json::Array{p.position, p.speed});
    json::Object o;
    o["name"] = curve.name;
    o["points"] = std::move(points);
    return o;
}

double speed_at(const SpeedCurve& curve, double position) { return speed_at(points_of(curve), position); }

double curve_area(const SpeedCurve& curve, double x) { return area(points_of(curve), x); }

// Cuts a curve at position x and stretches both parts back to 0 to 1, meeting at the same speed
// sx. "jumpCut" at 0.5 gives a first half of (0, 1), (0.8, 1), (0.9, 4), (1, 4). Both halves keep
// the name, which clean_into requires.
std::pair<SpeedCurve, SpeedCurve> split_curve(const SpeedCurve& curve, double x) {
    constexpr double EPS = 0.000000001;
    auto pts = points_of(curve);
    const double sx = speed_at(pts, x);
    auto inner = [&](const CurvePoint& p) {
        // Points at the ends or at the cut are left out because the end points are added
        // explicitly; a duplicate position would break the strictly rising order.
        return p.position > EPS && p.position < 1 - EPS && std::abs(p.position - x) > EPS;
    };

    SpeedCurve first{curve.name, {{0, pts.front().speed}}};
    SpeedCurve second{curve.name, {{0, sx}}};
    for (const CurvePoint& p : pts) {
        if (!inner(p)) continue;
        if (p.position < x) first.points.push_back({p.position / x, p.speed});
        if (p.position > x) second.points.push_back({(p.position - x) / (1 - x), p.speed});
    }
    first.points.push_back({1, sx});
    second.points.push_back({1, pts.back().speed});
    return {std::move(first), std::move(second)};
}

// Takes n evenly spaced speeds and scales them so the highest is 1, rounded to three decimals.
// "flashIn" with n = 3 reads 4, 1, 1 and returns 1, 0.25, 0.25. A single sample takes the starting
// speed, which avoids dividing by n - 1 = 0.
std::vector<double> curve_samples(const SpeedCurve& curve, std::size_t n) {
    auto pts = points_of(curve);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = n < 2 ? pts.front().speed : speed_at(pts, static_cast<double>(i) / static_cast<double>(n - 1));
    }
    double peak = 0;
    for (double s : out) {
        if (!std::isnan(s)) peak = std::max(peak, s);
    }
    // With no sample above zero the divisor becomes 1, so the scaling below never divides by zero.
    if (!(peak > 0)) peak = 1;
    for (double& s : out) s = std::floor(s / peak * 1000 + 0.5) / 1000;
    return out;
}

double speed_of(const model::Shown& clip) {
    if (!clip.is_clip()) return 1;
    auto s = json::num_of(clip.extra(), "speed");
    // NaN cannot come from a parsed document; treated as unset rather than spread into every answer.
    if (!s || std::isnan(*s)) return 1;
    return stored_speed(*s);
}

// Clamps first, then rounds to hundredths: 1.256, if within the limits, becomes 1.26.
double stored_speed(double speed) { return std::floor(std::clamp(speed, MIN_SPEED, MAX_SPEED) * 100 + 0.5) / 100; }

std::optional<SpeedCurve> curve_of(const model::Shown& clip) {
    CurveBuf buf;
    if (!clip_curve(clip, buf)) return std::nullopt;
    return make_curve(PRESETS[buf.preset].name, buf.points());
}

// Reads the name without checking it or the points, so it can return a name for a curve that
// curve_of refuses.
std::optional<std::string_view> stored_curve_name(const json::Object& clip_extra) {
    const json::Value* curve = clip_extra.if_contains("curve");
    const json::Object* o = curve != nullptr ? curve->if_object() : nullptr;
    return o != nullptr ? json::str_of(*o, "name") : std::nullopt;
}

// Any curve value other than null counts here, even a malformed one that would play at the
// constant speed.
bool asks_other_speed(const json::Object& clip_extra) {
    const json::Value* curve = clip_extra.if_contains("curve");
    const auto speed = json::num_of(clip_extra, "speed");
    return (curve != nullptr && !curve->is_null()) || (speed && *speed != 1);
}

double clip_offset_at(const model::Shown& clip, double t) {
    CurveBuf buf;
    if (clip_curve(clip, buf)) return curve_offset(buf.points(), clip.end() - clip.start(), t);
    if (!clip.is_clip()) return t;
    return t * speed_of(clip);
}

// Inverse of clip_offset_at, limited to the clip: a source time that is zero, negative or NaN
// gives 0, and one at or past the end of what is played gives the full length.
double clip_time_at(const model::Shown& clip, double source) {
    const double length = clip.end() - clip.start();
    if (!(length > 0) || !(source > 0)) return 0;
    if (!(source < clip_offset_at(clip, length))) return length;
    CurveBuf buf;
    // Without a curve a division is enough: 6 source seconds at speed 2 are reached after 3 s.
    if (!clip_curve(clip, buf)) return std::min(length, clip.is_clip() ? source / speed_of(clip) : source);
    // The played source grows with time (every speed is above 0): halved down to the nearest representable step,
    // ending on the side where all of `source` has played.
    double lo = 0, hi = length;
    for (int i = 0; i < 80; ++i) {
        const double mid = lo + (hi - lo) / 2;
        // Once no representable value lies between lo and hi, further halving cannot narrow the
        // range.
        if (!(mid > lo && mid < hi)) break;
        (curve_offset(buf.points(), length, mid) < source ? lo : hi) = mid;
    }
    return hi;
}

// The area over the whole curve is its average speed, 1.6 for "flashIn", which makes it comparable
// with a constant speed.
double rate_of(const model::Shown& clip) {
    CurveBuf buf;
    if (clip_curve(clip, buf)) return area(buf.points(), 1);
    return speed_of(clip);
}

// Source seconds left over once the cut's length has played, less the end margin and never
// negative. Footage without a known media length reports none.
double start_room(const model::Item& cut) {
    auto clip = model::shown(cut);
    auto media = media_seconds(clip);
    if (!media) return 0;
    double room = *media - clip_offset_at(clip, cut.end - cut.start) - MEDIA_END_MARGIN;
    return std::max(room, 0.0);
}

// Tells how many timeline seconds at the end have no source left. Starting at source second 4,
// playing 10 of a 12 s file overruns by 2 source seconds, which at an end speed of 2 is 1 s on the
// timeline.
double hold_seconds(const model::Shown& clip) {
    auto media = media_seconds(clip);
    if (!media) return 0;
    double over = clip.video_offset() + clip_offset_at(clip, clip.end() - clip.start()) - *media;
    // An overrun of a millionth of a second or less is treated as rounding noise.
    if (!(over > 0.000001)) return 0;
    CurveBuf buf;
    double end_speed = clip_curve(clip, buf) ? buf.points().back().speed : speed_of(clip);
    return over / end_speed;
}

// Splits a curved clip into equal stretches of constant rate. Each rate is the source advance
// divided by the stretch's duration, so a piece ends at the source time where the next begins. The
// result is empty without a valid curve or a finite positive length.
std::vector<sound::mix::CurvePiece> curve_pieces(const model::Shown& clip) {
    const double len = clip.end() - clip.start();
    CurveBuf buf;
    if (!clip_curve(clip, buf) || !(len > 0) || !std::isfinite(len)) return {};
    // The small subtraction keeps a whole number of tenths from gaining a piece through rounding noise.
    double count = std::max(1.0, std::ceil(len / CURVE_PIECE_SECONDS - 0.000000001));
    // Compared while still a double, before the cast, since a huge count might not fit an integer.
    // Too many pieces give an empty result, not a shortened one.
    if (count > static_cast<double>(MAX_CURVE_PIECES)) return {};
    const auto n = static_cast<std::size_t>(count);
    const auto pts = buf.points();

    std::vector<sound::mix::CurvePiece> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double t0 = len * static_cast<double>(i) / static_cast<double>(n);
        // The last piece ends on len itself, not on a product that could round slightly off.
        double t1 = i + 1 == n ? len : len * static_cast<double>(i + 1) / static_cast<double>(n);
        double src = curve_offset(pts, len, t0);
        double rate = (curve_offset(pts, len, t1) - src) / (t1 - t0);
        out.push_back({t0, t1, src, rate});
    }
    return out;
}

bool pitch_flag(const model::Shown& clip) { return json::flag_of(clip.extra(), "pitch"); }

// Looks at the constant speed alone, even when the clip has a curve. The flag has no effect at
// speed 1 or outside the curve speed limits.
bool changes_pitch(const model::Shown& clip) {
    double s = speed_of(clip);
    return pitch_flag(clip) && s != 1 && s >= MIN_CURVE_SPEED && s <= MAX_CURVE_SPEED;
}

}  // namespace kavro_core::speed
