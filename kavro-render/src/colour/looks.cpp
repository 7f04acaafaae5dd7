/*
 * Defines the built-in colour looks as plain formulas on one RGB colour and hands them out as
 * sampled 3D tables. An id is the prefix followed by a look's name; of_id strips the prefix and
 * find searches LOOKS. formula takes the bare name and evaluates the look directly, while
 * builtin_lut and look_name take the full id. Tables are made on first use and kept in a map
 * shared by all threads under a mutex.
 */
#include "kavro_render/colour/looks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace kavro_render::colour::looks {

namespace {

using lut::Rgb;

double luma(const Rgb& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }
// Keeps 0, 0.5 and 1 in place and steepens the middle; it rises steadily only for x within 0 to 1,
// so callers clamp first.
double smooth(double x) { return x * x * (3 - 2 * x); }
double unit(double x) { return std::clamp(x, 0.0, 1.0); }
Rgb clamped(Rgb c) { return {unit(c[0]), unit(c[1]), unit(c[2])}; }
// Moves each channel away from the luma for k above 1 and towards it below. The luma itself stays,
// as its weights sum to 1, but channels can leave 0 to 1.
Rgb saturation(Rgb c, double k) {
    const double l = luma(c);
    for (double& x : c) x = l + k * (x - l);
    return c;
}
// Blends each channel towards its smooth curve: with k = 0.2, 0.25 becomes 0.25 + 0.2 * (0.15625 -
// 0.25) = 0.23125.
Rgb contrast(Rgb c, double k) {
    for (double& x : c) x = x + k * (smooth(x) - x);
    return c;
}
Rgb grey(double v) { return {v, v, v}; }

Rgb warm(const Rgb& c) { return saturation({1.06 * c[0] + 0.03, 1.01 * c[1] + 0.01, 0.86 * c[2]}, 1.05); }
Rgb cool(const Rgb& c) { return saturation({0.9 * c[0], 0.99 * c[1] + 0.01, 1.06 * c[2] + 0.04}, 0.97); }
Rgb golden(const Rgb& c) {
    // The highlight weight s is 0 up to a luma of 0.3, so darker colours get only the small shadow
    // tint of k.
    const double s = smooth(unit((luma(c) - 0.3) / 0.7)), k = 1 - s;
    const Rgb o{c[0] + 0.1 * s + 0.02 * k, c[1] + 0.04 * s, c[2] - 0.1 * s + 0.03 * k};
    return contrast(clamped(saturation(o, 1.1)), 0.15);
}
Rgb vivid(const Rgb& c) { return contrast(clamped(saturation(c, 1.35)), 0.25); }
Rgb faded(const Rgb& c) {
    Rgb o = saturation({0.82 * c[0] + 0.1, 0.82 * c[1] + 0.1, 0.82 * c[2] + 0.1}, 0.82);
    o[0] += 0.015;
    o[2] -= 0.01;
    return o;
}
Rgb vintage(const Rgb& c) {
    const double l = luma(c);
    const double r = c[0] + 0.35 * ((1.07 * l + 0.05) - c[0]);
    const double g = c[1] + 0.35 * ((0.92 * l + 0.02) - c[1]);
    const double b = c[2] + 0.35 * (0.72 * l - c[2]);
    return {0.88 * r + 0.06, 0.88 * g + 0.07, 0.88 * b + 0.06};
}
Rgb matte(const Rgb& c) {
    Rgb o = contrast(clamped(c), 0.2);
    // Squeezes the range so that black lands on 0.08 and white on 0.94.
    for (double& x : o) x = 0.86 * x + 0.08;
    return saturation(o, 0.9);
}
Rgb cinematic(const Rgb& c) {
    const double l = luma(c), k = (1 - l) * (1 - l), s = l * l;
    const Rgb o{c[0] - 0.04 * k + 0.05 * s, c[1] + 0.01 * k + 0.015 * s, c[2] + 0.05 * k - 0.05 * s};
    return saturation(contrast(clamped(o), 0.2), 0.92);
}
Rgb teal_orange(const Rgb& c) {
    // Needs a luma within 0 to 1: pow of a negative base with exponent 1.5 is NaN.
    const double l = luma(c), k = std::pow(1 - l, 1.5), s = std::pow(l, 1.5);
    const Rgb o{c[0] - 0.1 * k + 0.1 * s, c[1] + 0.03 * k + 0.03 * s, c[2] + 0.1 * k - 0.1 * s};
    return contrast(clamped(saturation(o, 1.1)), 0.1);
}
Rgb night(const Rgb& c) {
    const Rgb o{c[0] * 0.72 * 0.85, c[1] * 0.72 * 0.95, c[2] * 0.72 * 1.05 + 0.03};
    return contrast(clamped(saturation(o, 0.65)), 0.1);
}
Rgb mono(const Rgb& c) {
    const double v = unit(luma(c));
    return grey(v + 0.1 * (smooth(v) - v));
}
Rgb noir(const Rgb& c) {
    const double v = unit(luma(c));
    // Values at or below 0.04 after the contrast step become black, while 1 stays 1.
    return grey(unit((v + 0.6 * (smooth(v) - v) - 0.04) / 0.96));
}
// White gives a red of 1.351; the overshoot is left in here and clamped by sample_lut.
Rgb sepia(const Rgb& c) {
    return {0.393 * c[0] + 0.769 * c[1] + 0.189 * c[2], 0.349 * c[0] + 0.686 * c[1] + 0.168 * c[2],
            0.272 * c[0] + 0.534 * c[1] + 0.131 * c[2]};
}

struct Look {
    std::string_view name;
    std::string_view label;
    Rgb (*f)(const Rgb&);
};

constexpr std::array<Look, 13> LOOKS = {{
    {"warm", "Warm", warm},
    {"cool", "Cool", cool},
    {"golden", "Golden", golden},
    {"vivid", "Vivid", vivid},
    {"faded", "Faded", faded},
    {"vintage", "Vintage", vintage},
    {"matte", "Matte", matte},
    {"cinematic", "Cinematic", cinematic},
    {"teal-orange", "Teal & orange", teal_orange},
    {"night", "Night", night},
    {"mono", "Mono", mono},
    {"noir", "Noir", noir},
    {"sepia", "Sepia", sepia},
}};

constexpr std::string_view PREFIX = "kavro:";
constexpr std::uint32_t SAMPLES = 33;

const Look* find(std::string_view name) {
    for (const Look& l : LOOKS) {
        if (l.name == name) return &l;
    }
    return nullptr;
}

const Look* of_id(std::string_view id) {
    // The prefix alone, with no name after it, is no look either.
    if (id.size() <= PREFIX.size() || !id.starts_with(PREFIX)) return nullptr;
    return find(id.substr(PREFIX.size()));
}

}  // namespace

std::optional<lut::Rgb> formula(std::string_view name, const lut::Rgb& colour) {
    const Look* l = find(name);
    if (l == nullptr) return std::nullopt;
    return l->f(colour);
}

std::shared_ptr<const lut::Lut> builtin_lut(std::string_view id) {
    const Look* look = of_id(id);
    if (look == nullptr) return nullptr;
    static std::mutex lock;
    // std::less<> lets find take the string_view without building a string.
    static std::map<std::string, std::shared_ptr<const lut::Lut>, std::less<>> made;
    // Held while sampling too, so threads asking for the same new look wait and share one table.
    const std::lock_guard guard(lock);
    auto it = made.find(id);
    if (it == made.end()) {
        it = made.emplace(std::string(id), std::make_shared<const lut::Lut>(lut::sample_lut(look->f, SAMPLES))).first;
    }
    return it->second;
}

std::optional<std::string_view> look_name(std::string_view id) {
    const Look* look = of_id(id);
    if (look == nullptr) return std::nullopt;
    return look->label;
}

}  // namespace kavro_render::colour::looks
