/*
 * Reads and writes picture frames as "width:height" text, where a text counts as a frame if it
 * names a preset or passes the bounds for custom terms. Presets are looked up before the custom
 * parser runs, so a preset name counts even where custom_terms would refuse it. Text that is
 * neither falls back to 16:9 in ratio, and picture_size builds on that, so neither of them can
 * fail.
 */
#include "kavro_core/frames.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kavro_core::frames {

namespace {

const Preset* find_preset(std::string_view text) {
    for (const Preset& p : PRESETS) {
        if (p.name == text) return &p;
    }
    return nullptr;
}

// One term of a custom frame: 1 to 5 digits, no leading zero, at most 10,000.
std::optional<std::uint32_t> term(std::string_view s) {
    // Five digits keep the sum below far from overflow, and refusing a leading zero also refuses
    // 0, so a custom ratio never divides by zero.
    if (s.empty() || s.size() > 5 || s.front() == '0') return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > 10000) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Terms> custom_terms(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto a = term(text.substr(0, colon));
    auto b = term(text.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    // Terms are at most 10,000, so eight times one fits easily.
    if (*a * 8 < *b || *b * 8 < *a) return std::nullopt;
    return Terms{*a, *b};
}

bool is_video_frame(std::string_view text) { return find_preset(text) != nullptr || custom_terms(text).has_value(); }

bool is_custom_frame(std::string_view text) { return find_preset(text) == nullptr && custom_terms(text).has_value(); }

std::pair<std::uint32_t, std::uint32_t> picture_size(std::uint32_t short_side, std::string_view frame) {
    const auto [rw, rh] = ratio(frame);
    // Halving, rounding and doubling gives the nearest even length: 1080 at 11:7 is 1697.14, half
    // of that rounds to 849, and the result is 1698. The short side is passed on as given.
    const double long_side = std::floor(short_side * std::max(rw, rh) / std::min(rw, rh) * 0.5 + 0.5) * 2;
    const auto l = static_cast<std::uint32_t>(std::clamp(long_side, 2.0, 1e9));
    if (rw < rh) return {short_side, l};
    return {l, short_side};
}

std::uint32_t project_short_side(std::string_view quality) { return quality == "720p" ? 720 : 1080; }

Ratio ratio(std::string_view text) {
    if (const Preset* p = find_preset(text)) return {static_cast<double>(p->width), static_cast<double>(p->height)};
    if (auto t = custom_terms(text)) return {static_cast<double>(t->a), static_cast<double>(t->b)};
    return {16.0, 9.0};
}

std::optional<std::string> custom_frame(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    // Reducing first gives one text per shape: 1920 by 1080 divides by 120 into 16:9.
    std::uint32_t g = std::gcd(width, height);
    std::string text = fmt::format("{}:{}", width / g, height / g);
    if (find_preset(text) != nullptr) return text;
    if (!custom_terms(text)) return std::nullopt;
    return text;
}

bool is_frame_rate(double fps) {
    return std::any_of(FRAME_RATES.begin(), FRAME_RATES.end(), [fps](double r) { return r == fps; });
}

std::optional<std::string> original_frame(double width, double height) {
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    // Logarithms make the distance even-handed: a shape twice as wide and one half as wide are
    // equally far away.
    double c = std::log(width / height);
    auto distance = [&](const Preset& p) { return std::abs(std::log(static_cast<double>(p.width) / p.height) - c); };
    const Preset* best = &PRESETS[0];
    for (const auto& p : PRESETS) {
        if (distance(p) < distance(*best)) best = &p;
    }
    // A log distance of 0.005 is about half a percent, so 1366 by 768 would still match a 16:9
    // preset.
    if (distance(*best) < 0.005) return std::string(best->name);
    auto side = [](double x) {
        double r = std::round(x);
        // Capped before the cast, since converting a double beyond the integer's range is
        // undefined.
        return static_cast<std::uint32_t>(std::min(r, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    };
    return custom_frame(side(width), side(height));
}

double nearest_rate(double fps) {
    double best = FRAME_RATES[0];
    for (double r : FRAME_RATES) {
        // The strict comparison keeps the earlier entry when two rates are equally near.
        if (std::abs(r - fps) < std::abs(best - fps)) best = r;
    }
    return best;
}

}  // namespace kavro_core::frames
