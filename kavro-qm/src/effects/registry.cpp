/*
 * Joins the primitive descriptions in the embedded JSON with the functions that implement them,
 * and holds the shared helpers those functions use. The registry is built once, on first use, and
 * looked up by id from then on. For a frame, Prim wraps the input and its parameter list in a Cx,
 * calls the matching function and cleans the numbers that come back. Envelopes, noise and random
 * draws are pure functions of time and seed, which keeps frames independent of the order they are
 * rendered in.
 */
#include "kavro_qm/effects/registry.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include <fmt/format.h>

#include "detail/codes.h"
#include "detail/embedded.h"

namespace kavro_qm::effects {

namespace {

// Each step can be undone, so different inputs stay different. Changing a constant or a shift
// changes every random draw in every effect.
std::uint32_t mix32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// floor(v) reduced modulo 2^32 and read as a signed 32-bit integer; 0 when not finite.
std::int64_t wrapped_int(double v) {
    if (!std::isfinite(v)) return 0;
    const double f = std::floor(v);
    // The reduction happens in floating point because casting a double outside the 32-bit range is
    // undefined. An input of -1 becomes 4294967295 and is read back as -1.
    const double m = f - 4294967296.0 * std::floor(f / 4294967296.0);
    const auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}

// Stays at 0 or above for negative input too: -0.25 gives 0.75.
double fract(double x) { return x - std::floor(x); }

// If two lists share an id, the later one wins, since Registry::of overwrites the earlier entry.
std::vector<Code> all_codes() {
    auto codes = detail::color_codes();
    for (auto& c : detail::blur_codes()) codes.push_back(std::move(c));
    for (auto& c : detail::distort_codes()) codes.push_back(std::move(c));
    for (auto& c : detail::retro_codes()) codes.push_back(std::move(c));
    for (auto& c : detail::stylize_codes()) codes.push_back(std::move(c));
    for (auto& c : detail::light_codes()) codes.push_back(std::move(c));
    for (auto& c : detail::graphics_codes()) codes.push_back(std::move(c));
    for (auto& c : detail::time_codes()) codes.push_back(std::move(c));
    return codes;
}

}  // namespace

// Booleans read as 1 or 0, and a value of another type counts as missing. The values pointer must
// be set, as it is followed without a test here and in the other readers.
double Cx::num(std::string_view key, double fallback) const {
    const auto it = input.values->find(key);
    if (it == input.values->end()) return fallback;
    if (const auto* d = std::get_if<double>(&it->second)) return *d;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
    return fallback;
}

// The view points into the stored value or the fallback, so it must not outlive either.
std::string_view Cx::str(std::string_view key, std::string_view fallback) const {
    const auto it = input.values->find(key);
    if (it == input.values->end()) return fallback;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

// Gives the position of the chosen option in the parameter's list, the number shaders take as a
// mode. An unknown key, a parameter that is not a select and an unlisted value all give 0, the
// same as the first option.
double Cx::idx(std::string_view key) const {
    for (const auto& p : params) {
        if (p.key != key) continue;
        const auto* s = std::get_if<SelectDef>(&p.kind);
        if (s == nullptr) return 0;
        const std::string_view value = str(key, "");
        for (std::size_t i = 0; i < s->options.size(); ++i) {
            if (s->options[i].first == value) return static_cast<double>(i);
        }
        return 0;
    }
    return 0;
}

// Returns a stored list as it is, without checking its length; clamp_param is what makes a colour
// three numbers.
std::vector<double> Cx::rgb(std::string_view key, std::vector<double> fallback) const {
    const auto it = input.values->find(key);
    if (it != input.values->end()) {
        if (const auto* l = std::get_if<std::vector<double>>(&it->second)) return *l;
    }
    return fallback;
}

double Cx::envelope(std::string_view shape, double rate) const {
    return effects::envelope(shape, input.time, input.duration, input.progress, rate, input.seed);
}

Prim::Prim(Code code, std::string label, std::vector<ParamDef> params, bool animated, bool random)
    : code_(std::move(code)),
      label_(std::move(label)),
      params_(std::move(params)),
      animated_(animated),
      random_(random) {}

std::vector<PassSpec> Prim::passes(const FrameInput& in) const {
    auto passes = code_.passes(Cx{in, params_});
    // A number that overflowed on its way (an envelope, a product of extreme values) is sent as 0: the GPU never
    // sees NaN or an infinity.
    for (auto& pass : passes) {
        // A bad scale is cleared rather than zeroed, leaving the pass as if none had been given.
        if (pass.scale && !std::isfinite(*pass.scale)) pass.scale.reset();
        for (auto& [name, values] : pass.uniforms) {
            for (auto& v : values) {
                if (!std::isfinite(v)) v = 0;
            }
        }
    }
    return passes;
}

// No value means the effect has no taps function, which differs from an empty list, such as echo
// with zero taps.
std::optional<std::vector<double>> Prim::taps(const FrameInput& in) const {
    if (!code_.taps) return std::nullopt;
    return code_.taps(Cx{in, params_});
}

std::optional<double> Prim::remap(const FrameInput& in) const {
    if (!code_.remap) return std::nullopt;
    return code_.remap(Cx{in, params_});
}

// Returns whether the effect has an overlay function, not whether anything became visible.
bool Prim::overlay(Canvas& canvas, const FrameInput& in) const {
    if (!code_.overlay) return false;
    code_.overlay(canvas, Cx{in, params_}, double(in.size[0]), double(in.size[1]));
    return true;
}

// Pairs each described primitive with its code. Text that does not parse to an object ends the
// program, while a single entry with no usable id or no matching code is skipped. The order of
// prims follows the JSON, not the code list.
Registry Registry::of(std::string_view text, const std::vector<Code>& codes) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) {
        fmt::print(stderr, "primitives.json\n");
        std::abort();
    }
    std::unordered_map<std::string_view, const Code*> by_code;
    for (const auto& c : codes) by_code[c.id] = &c;
    Registry r;
    const auto& root = parsed->get_object();
    if (const auto* list = root.if_contains("primitives"); list && list->is_array()) {
        for (const auto& e : list->get_array()) {
            if (!e.is_object()) continue;
            const auto& o = e.get_object();
            const auto* id = o.if_contains("id");
            if (id == nullptr || !id->is_string()) continue;
            const auto code = by_code.find(std::string_view(id->get_string()));
            if (code == by_code.end()) continue;
            const auto* label = o.if_contains("label");
            std::vector<ParamDef> params;
            if (const auto* ps = o.if_contains("params"); ps && ps->is_array()) {
                for (const auto& p : ps->get_array()) {
                    // A parameter that cannot be read is dropped and the primitive is kept without
                    // it.
                    if (auto d = ParamDef::from_json(p)) params.push_back(std::move(*d));
                }
            }
            auto flag = [&](std::string_view k) {
                const auto* v = o.if_contains(k);
                return v != nullptr && v->is_bool() && v->get_bool();
            };
            // The Code is copied into the Prim because the list it comes from may be a temporary,
            // as it is in registry().
            r.prims.push_back(std::make_shared<const Prim>(
                *code->second,
                label && label->is_string() ? std::string(label->get_string()) : std::string(id->get_string()),
                std::move(params), flag("animated"), flag("random")));
        }
    }
    // Positions are taken once the list is complete. If an id appears twice, the index leads to
    // the later entry.
    for (std::size_t i = 0; i < r.prims.size(); ++i) r.index[std::string(r.prims[i]->id())] = i;
    if (const auto* list = root.if_contains("categories"); list && list->is_array()) {
        for (const auto& e : list->get_array()) {
            if (!e.is_object()) continue;
            const auto& o = e.get_object();
            const auto* id = o.if_contains("id");
            const auto* label = o.if_contains("label");
            if (id == nullptr || !id->is_string() || label == nullptr || !label->is_string()) continue;
            const auto* hint = o.if_contains("hint");
            r.categories.push_back({std::string(id->get_string()), std::string(label->get_string()),
                                    hint && hint->is_string() ? std::string(hint->get_string()) : std::string()});
        }
    }
    return r;
}

// The static local is built on the first call, which the language makes thread-safe, and is only
// read after that.
const Registry& registry() {
    static const Registry r = Registry::of(detail::primitives_json(), all_codes());
    return r;
}

// Gives null for an unknown id, so callers must test the result.
std::shared_ptr<const Primitive> by_id(std::string_view id) {
    const auto& r = registry();
    const auto it = r.index.find(std::string(id));
    if (it == r.index.end()) return nullptr;
    return r.prims[it->second];
}

double env_of(const FrameInput& in) {
    // No shape below carries this name, so it reaches the end of envelope and gives a steady 1.
    std::string_view shape = "constant";
    double rate = 1;
    if (auto it = in.values->find("env"); it != in.values->end()) {
        if (const auto* s = std::get_if<std::string>(&it->second)) shape = *s;
    }
    if (auto it = in.values->find("envRate"); it != in.values->end()) {
        if (const auto* d = std::get_if<double>(&it->second)) rate = *d;
        if (const auto* b = std::get_if<bool>(&it->second)) rate = *b ? 1 : 0;
    }
    return envelope(shape, in.time, in.duration, in.progress, rate, in.seed);
}

// Gives an effect's strength at one moment. Sine, beat, strobe, flicker and bursts repeat with
// time and rate; flash-in, the fades and bell follow progress through the clip. An unknown shape
// gives 1.
double envelope(std::string_view shape, double time, double duration, double progress, double rate, double seed) {
    // The lower bound keeps a zero, negative or NaN rate moving slowly.
    const double r = std::isnan(rate) ? 0.01 : std::max(rate, 0.01);
    const double t = time, p = progress;
    if (shape == "sine") return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * r * t);
    if (shape == "beat") return std::exp(-7 * fract(r * t));
    if (shape == "strobe") return fract(r * t) < 0.35 ? 1 : 0;
    if (shape == "flicker") {
        // At rate 1 there are eight steps a second. About 18% of them dip to between 0.15 and
        // 0.45, and the rest stay between 0.85 and 1.
        const double n = std::floor(std::max(8 * r, 0.000001) * t + 1e-9);
        if (rand({n, 3}, seed) > 0.82) return rand({n, 4}, seed) * 0.3 + 0.15;
        return rand({n, 5}, seed) * 0.15 + 0.85;
    }
    if (shape == "bursts") {
        const double x = r * t, k = std::floor(x + 1e-9);
        // The cycle of three read in floating point: a time or rate past the range of an integer stays defined.
        const double third = std::fmod(std::fmod(k, 3) + 3, 3);
        // Cycles 1, 4, 7 and so on have a burst whatever the draw, so no more than two in a row
        // stay quiet; the others have a 38% chance.
        if (rand({k, 11}, seed) > 0.38 && third != 1) return 0;
        const double f = x - k;
        // Rises over the first tenth of the cycle, holds at 1, then falls over the last quarter.
        return std::clamp(std::min(10 * f, 4 * (1 - f)), 0.0, 1.0);
    }
    // Duration times progress is the elapsed time, so the flash fades at the same pace in short
    // and long clips.
    if (shape == "flash-in") return std::exp(-4.5 * duration * p);
    if (shape == "fade-in") return std::clamp(p, 0.0, 1.0);
    if (shape == "fade-out") return 1 - std::clamp(p, 0.0, 1.0);
    if (shape == "bell") return std::sin(std::numbers::pi * std::clamp(p, 0.0, 1.0));
    return 1;
}

// Splits a two-dimensional blur into two one-dimensional passes, which need far fewer reads than a
// full square. They run in the order returned, and only the first names an input.
std::vector<PassSpec> separable(std::array<double, 2> first, std::array<double, 2> second,
                                std::optional<PassInput> input, double radius, std::optional<double> scale) {
    // Worked out smaller, the picture is smooth enough between taps for each pair of neighbouring taps to be read
    // as one.
    const double paired = scale.value_or(1.0) < 1 ? 1 : 0;
    // Along a row or a column a pass at its input's size reads whole texels.
    const auto axis = [](std::array<double, 2> d) {
        return (d[0] == 1 && d[1] == 0) || (d[0] == 0 && d[1] == 1) ? 1.0 : 0.0;
    };
    PassSpec a{"blur1d", scale, {}, {}, {}};
    a.uv("uDir", {first[0], first[1]}).u("uRadius", radius).u("uPaired", paired).u("uAxis", axis(first));
    if (input) a.input("uInput", *input);
    PassSpec b{"blur1d", scale, {}, {}, {}};
    b.uv("uDir", {second[0], second[1]}).u("uRadius", radius).u("uPaired", paired).u("uAxis", axis(second));
    return {std::move(a), std::move(b)};
}

// The addend absorbs rounding: 0.29 times 100 comes out just under 29 and would otherwise count as
// step 28. The lower bound turns a zero or negative rate into a very slow one.
double step_number(double t, double rate) { return std::floor(t * std::max(rate, 0.000001) + 1e-9); }

// Hashes the seed and then the parts, in order, into a number from 0 up to but not including 1.
// Seed and parts are floored first, so 2.3 and 2.9 draw the same value.
double rand(std::initializer_list<double> parts, double seed) {
    std::uint32_t h = 0x9e3779b9u;
    auto step = [&h](double v) {
        const std::int64_t k = wrapped_int(v);
        // The sum may be negative; masking its unsigned form keeps the low 32 bits, so it wraps
        // the same way everywhere.
        const std::int64_t s = k + 2135587861LL + static_cast<std::int64_t>(h << 6) + static_cast<std::int64_t>(h >> 2);
        const auto reduced = static_cast<std::uint32_t>(static_cast<std::uint64_t>(s) & 0xffffffffu);
        h = mix32(h ^ reduced);
    };
    step(seed);
    for (double v : parts) step(v);
    return h / 4294967296.0;
}

// Blends random values at whole numbers, within -1 to 1. The curve is flat at both ends, so
// neighbouring spans join without a kink; at x = 3.5 the result is the mean of the values at 3 and
// 4.
double noise1(double seed, double x) {
    const double i = std::floor(x), f = x - i;
    const double a = 2 * rand({i}, seed) - 1, b = 2 * rand({i + 1}, seed) - 1;
    return a + (b - a) * f * f * (3 - 2 * f);
}

// Each octave doubles the frequency and halves the weight, with its own seed so that the layers do
// not line up. Dividing by the total weight, 0.875 for three octaves, keeps the range at -1 to 1.
// It needs at least one octave.
double fbm1(int octaves, double seed, double x) {
    double sum = 0, weights = 0;
    for (int o = 0; o < octaves; ++o) {
        const double w = std::pow(0.5, o + 1);
        sum += w * noise1(seed + 1013.0 * o, x * std::pow(2.0, o));
        weights += w;
    }
    return sum / weights;
}

}  // namespace kavro_qm::effects
