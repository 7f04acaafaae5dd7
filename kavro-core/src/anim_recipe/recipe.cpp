// Reading a recipe and evaluating it into a pose.
#include "kavro_core/anim_recipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_core::anim_recipe {

namespace {

struct ChRow {
    std::string_view name;
    ChRange range;
};

constexpr std::array<ChRow, CHANNELS> CH_ROWS{{
    {"alpha", {0, 1, 1}},
    {"dx", {-1.5, 1.5, 0}},
    {"dy", {-1.5, 1.5, 0}},
    {"scale", {0.02, 4, 1}},
    {"rotate", {-1080, 1080, 0}},
    {"sx", {0.02, 4, 1}},
    {"sy", {0.02, 4, 1}},
    {"blur", {0, 0.08, 0}},
}};

constexpr std::array<std::string_view, 10> EASE_NAMES{
    "linear",       "out-quad", "out-cubic", "out-quart",  "out-expo",
    "in-out-cubic", "in-cubic", "out-back",  "out-bounce", "out-elastic",
};

constexpr Ease IN_OUT{Ease::Kind::InOutCubic};

double clamp_to(Ch ch, double v) {
    const ChRange r = range_of(ch);
    return std::clamp(v, r.lo, r.hi);
}

// A finite number, or none.
std::optional<double> finite(const json::Value& v) {
    const auto n = json::as_number(v);
    return n && std::isfinite(*n) ? n : std::nullopt;
}

double finite_or(const json::Object& o, std::string_view key, double fallback) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr ? finite(*v).value_or(fallback) : fallback;
}

std::vector<std::pair<Ch, double>> from_of(const json::Object& o) {
    std::vector<std::pair<Ch, double>> out;
    for (const auto& [name, value] : o) {
        const auto ch = ch_of(name);
        const auto v = finite(value);
        if (ch && v) out.emplace_back(*ch, clamp_to(*ch, *v));
    }
    return out;
}

// The keyframes of one channel, running from time 0 to time 1; empty when none is valid.
std::vector<Keyframe> keyframes_of(Ch ch, const json::Array& list, bool combo) {
    std::vector<Keyframe> out;
    for (const json::Value& element : list) {
        if (out.size() == MAX_KEYFRAMES) break;
        const json::Array* k = element.if_array();
        if (k == nullptr || k->size() < 2) continue;
        const auto time = finite((*k)[0]);
        const auto value = finite((*k)[1]);
        if (!time || !value) continue;
        Keyframe key{std::clamp(*time, 0.0, 1.0), clamp_to(ch, *value), IN_OUT};
        if (k->size() > 2 && (*k)[2].is_string()) {
            const auto& name = (*k)[2].get_string();
            key.ease = Ease::of(std::string_view(name.data(), name.size())).value_or(IN_OUT);
        }
        out.push_back(key);
    }
    if (out.empty()) return out;
    std::stable_sort(out.begin(), out.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    if (out.front().time > 0) {
        out.insert(out.begin(), Keyframe{0, combo ? range_of(ch).rest : out.front().value, IN_OUT});
    }
    // An entrance settles at rest; a whole-clip animation ends where it began, so its loops join up.
    const double end = combo ? out.front().value : range_of(ch).rest;
    if (out.back().time == 1) {
        out.back().value = end;
    } else {
        out.push_back(Keyframe{1, end, IN_OUT});
    }
    return out;
}

std::optional<Wave> wave_of(const json::Value& value, bool combo) {
    const json::Object* o = value.if_object();
    if (o == nullptr) return std::nullopt;
    const auto name = json::str_of(*o, "ch");
    const auto ch = name ? ch_of(*name) : std::nullopt;
    if (!ch) return std::nullopt;
    const ChRange r = range_of(*ch);
    const double half = (r.hi - r.lo) / 2;
    Wave w;
    w.ch = *ch;
    w.freq = std::clamp(finite_or(*o, "freq", 1), 0.0, 30.0);
    // A whole-clip animation oscillates a whole number of times, so that it repeats without a jump.
    if (combo) w.freq = std::max(std::round(w.freq), 1.0);
    w.amp = std::clamp(finite_or(*o, "amp", 0), -half, half);
    w.decay = std::clamp(finite_or(*o, "decay", 1), 0.0, 6.0);
    w.phase = std::clamp(finite_or(*o, "phase", 0), -1.0, 1.0);
    return w;
}

std::optional<Edge> edge_of(std::string_view name) {
    constexpr std::array<std::string_view, 4> NAMES{"left", "right", "top", "bottom"};
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) return static_cast<Edge>(i);
    }
    return std::nullopt;
}

std::optional<RevealFrom> reveal_of(std::string_view name) {
    constexpr std::array<std::string_view, 7> NAMES{"left", "right", "top", "bottom", "h-centre", "v-centre", "circle"};
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) return static_cast<RevealFrom>(i);
    }
    return std::nullopt;
}

using Channels = std::array<double, CHANNELS>;

double& at(Channels& c, Ch ch) { return c[static_cast<std::size_t>(ch)]; }

double curve_at(const std::vector<Keyframe>& keys, double t) {
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        if (t <= b.time)
            return a.value + (b.value - a.value) * a.ease.at((t - a.time) / std::max(b.time - a.time, 1e-9));
    }
    return keys.back().value;
}

}  // namespace

std::optional<Ch> ch_of(std::string_view name) {
    for (std::size_t i = 0; i < CH_ROWS.size(); ++i) {
        if (CH_ROWS[i].name == name) return static_cast<Ch>(i);
    }
    return std::nullopt;
}

ChRange range_of(Ch ch) { return CH_ROWS[static_cast<std::size_t>(ch)].range; }

std::optional<Ease> Ease::of(std::string_view name) {
    for (std::size_t i = 0; i < EASE_NAMES.size(); ++i) {
        if (EASE_NAMES[i] == name) return Ease{static_cast<Kind>(i)};
    }
    return std::nullopt;
}

double Ease::at(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    switch (kind) {
        case Kind::Linear:
            return x;
        case Kind::OutQuad:
            return 1 - (1 - x) * (1 - x);
        case Kind::OutCubic:
            return 1 - std::pow(1 - x, 3);
        case Kind::OutQuart:
            return 1 - std::pow(1 - x, 4);
        case Kind::OutExpo:
            return x == 1 ? 1 : 1 - std::pow(2.0, -10 * x);
        case Kind::InOutCubic:
            return animation::ease_in_out_cubic(x);
        case Kind::InCubic:
            return x * x * x;
        case Kind::OutBack:
            return animation::ease_out_back(x);
        case Kind::OutBounce:
            return animation::ease_out_bounce(x);
        case Kind::OutElastic:
            return x == 0 || x == 1 ? x : animation::ease_out_elastic(x);
    }
    return x;
}

std::optional<Recipe> recipe_of(const json::Value& value) {
    const json::Object* o = value.if_object();
    if (o == nullptr) return std::nullopt;
    const auto kind = json::str_of(*o, "kind");
    if (kind != "move" && kind != "combo") return std::nullopt;
    Recipe r;
    r.combo = kind == "combo";
    if (const auto ease = json::str_of(*o, "ease")) r.ease = Ease::of(*ease).value_or(Ease{});
    if (const json::Value* from = o->if_contains("from"); from != nullptr && from->is_object()) {
        r.from = from_of(from->get_object());
    }
    if (const json::Value* keys = o->if_contains("keys"); keys != nullptr && keys->is_object()) {
        for (const auto& [name, list] : keys->get_object()) {
            const auto ch = ch_of(name);
            if (!ch || !list.is_array()) continue;
            auto frames = keyframes_of(*ch, list.get_array(), r.combo);
            if (!frames.empty()) r.keys.emplace_back(*ch, std::move(frames));
        }
    }
    if (const json::Value* waves = o->if_contains("waves"); waves != nullptr && waves->is_array()) {
        for (const json::Value& w : waves->get_array()) {
            if (r.waves.size() == MAX_WAVES) break;
            if (auto wave = wave_of(w, r.combo)) r.waves.push_back(*wave);
        }
    }
    if (!r.combo) {
        if (const auto exit = json::str_of(*o, "exit")) r.exit = edge_of(*exit);
        if (const auto reveal = json::str_of(*o, "reveal")) r.reveal = reveal_of(*reveal);
    } else {
        r.loops = json::flag_of(*o, "loops");
    }
    if (r.from.empty() && r.keys.empty() && !r.exit && r.waves.empty() && !r.reveal) return std::nullopt;
    return r;
}

ClipPose Recipe::pose(const PoseBox& box, double t) const {
    t = std::clamp(t, 0.0, 1.0);
    const double a = ease.at(t);
    Channels c{};
    for (std::size_t i = 0; i < CHANNELS; ++i) c[i] = CH_ROWS[i].range.rest;
    if (!combo) {
        for (const auto& [ch, v] : from) at(c, ch) = v + a * (range_of(ch).rest - v);
    }
    for (const auto& [ch, frames] : keys) at(c, ch) = curve_at(frames, t);
    for (const Wave& w : waves) {
        const double s = w.amp * std::sin(2 * std::numbers::pi * (t * w.freq + w.phase));
        at(c, w.ch) += combo ? s : std::pow(1 - t, w.decay) * s;
    }
    if (!combo && exit) {
        // The clip starts just outside that edge of the frame.
        const double f = 1 - a;
        switch (*exit) {
            case Edge::Left:
                at(c, Ch::Dx) -= f * box.right;
                break;
            case Edge::Right:
                at(c, Ch::Dx) += f * (1 - box.left);
                break;
            case Edge::Top:
                at(c, Ch::Dy) -= f * box.bottom;
                break;
            case Edge::Bottom:
                at(c, Ch::Dy) += f * (1 - box.top);
                break;
        }
    }
    for (std::size_t i = 0; i < CHANNELS; ++i) c[i] = clamp_to(static_cast<Ch>(i), c[i]);
    ClipPose p{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], std::nullopt};
    if (reveal) p.reveal = std::pair{*reveal, std::clamp(a, 0.0, 1.0)};
    return p;
}

}  // namespace kavro_core::anim_recipe
