/*
 * Turns loosely typed JSON parameter values into checked ones, and those into named lists of
 * numbers for a program's uniforms. params_for goes by a declared parameter list, while
 * clean_param_values has none and goes by the shape of the key and the type of the value.
 * resolve_uniforms lays down the program's fixed values first, then lets a parameter replace or
 * append its own, using defaults where a value is absent or unfit. No state is kept between calls.
 */
#include "kavro_render/lab/params.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kavro_render::lab::params {

namespace {

std::optional<double> number(const json::Value& v) { return json::as_number(v); }

// Accepts ASCII names of 1 to 40 bytes that do not start with a digit: "blur_2" passes, "2blur"
// does not. The empty test has to come first, since key[0] is read next.
bool is_key(std::string_view key) {
    if (key.empty() || key.size() > 40) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(key[0])) return false;
    return std::all_of(key.begin(), key.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Unicode scalar values of a UTF-8 text: every byte that does not continue a sequence.
std::size_t scalar_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

json::Value colour_value(const std::array<double, 3>& c) {
    json::Array a;
    for (double v : c) a.push_back(num(v));
    return a;
}

// Replaces a uniform where it stands or appends it.
void set_uniform(Uniforms& out, std::string_view name, std::vector<double> values) {
    for (auto& [n, v] : out) {
        if (n == name) {
            v = std::move(values);
            return;
        }
    }
    out.emplace_back(std::string(name), std::move(values));
}

// Zero, null, false and the empty text are false; arrays and objects count as true even when
// empty.
double truth(const json::Value& v) {
    if (v.is_bool()) return v.get_bool() ? 1 : 0;
    if (auto n = number(v)) return *n != 0 ? 1 : 0;
    if (v.is_null()) return 0;
    if (v.is_string()) return v.get_string().empty() ? 0 : 1;
    return 1;
}

}  // namespace

json::Value num(double x) { return json::num_value(x); }

std::optional<std::vector<double>> numbers(const json::Value& v) {
    if (v.is_bool()) return std::vector<double>{v.get_bool() ? 1.0 : 0.0};
    if (auto n = number(v)) return std::vector<double>{*n};
    if (v.is_array()) {
        std::vector<double> out;
        out.reserve(v.get_array().size());
        // An element that is not a number becomes 0 instead of being dropped, so the ones after it
        // keep their places: [1, null, 3] gives 1, 0, 3.
        for (const json::Value& e : v.get_array()) out.push_back(number(e).value_or(0));
        return out;
    }
    return std::nullopt;
}

double clamp_param(const Param& param, double v) {
    // std::clamp is undefined when its low bound exceeds the high one, so bounds declared the
    // wrong way round are put in order first.
    auto between = [](double x, double lo, double hi) { return std::clamp(x, std::min(lo, hi), std::max(lo, hi)); };
    // Halves round up: 2.5 gives 3 and -2.5 gives -2.
    if (const auto* i = std::get_if<IntParam>(&param.kind)) return std::floor(between(v, i->min, i->max) + 0.5);
    if (const auto* f = std::get_if<FloatParam>(&param.kind)) return between(v, f->min, f->max);
    return v;
}

// Unknown, missing and unfit entries are left out without a default; resolve_uniforms supplies
// those later.
json::Object params_for(const std::vector<Param>& parameters, const json::Value* values) {
    json::Object out;
    if (values == nullptr || !values->is_object()) return out;
    const json::Object& in = values->get_object();
    for (const Param& p : parameters) {
        const json::Value* v = in.if_contains(p.key);
        if (v == nullptr) continue;
        if (std::holds_alternative<FloatParam>(p.kind) || std::holds_alternative<IntParam>(p.kind)) {
            const auto n = number(*v);
            if (n && std::isfinite(*n)) out[p.key] = num(clamp_param(p, *n));
        } else if (std::holds_alternative<BoolParam>(p.kind)) {
            if (v->is_bool()) out[p.key] = *v;
        } else if (std::holds_alternative<ColorParam>(p.kind)) {
            // A colour is stored as three numbers whatever form it came in, because
            // resolve_uniforms takes a colour only as an array.
            if (auto c = colour_of(*v)) out[p.key] = colour_value(*c);
        } else if (const auto* s = std::get_if<SelectParam>(&p.kind)) {
            if (!v->is_string()) continue;
            const std::string_view text = v->get_string();
            if (std::any_of(s->options.begin(), s->options.end(), [&](const auto& o) { return o.value == text; }))
                out[p.key] = *v;
        }
    }
    return out;
}

// Numbers are used as they come, with no clamping to the parameter's range; params_for is where
// that happens.
Uniforms resolve_uniforms(const LabImpl& program, const json::Object& values) {
    Uniforms out;
    for (const auto& [key, value] : program.fixed) {
        if (auto n = numbers(value)) set_uniform(out, key, std::move(*n));
    }
    for (const Param& p : program.parameters) {
        const json::Value* found = values.if_contains(p.key);
        const json::Value value = found ? *found : p.default_value();
        if (const auto* f = std::get_if<FloatParam>(&p.kind)) {
            set_uniform(out, p.key, {number(value).value_or(f->default_value)});
        } else if (const auto* i = std::get_if<IntParam>(&p.kind)) {
            set_uniform(out, p.key, {number(value).value_or(i->default_value)});
        } else if (std::holds_alternative<BoolParam>(p.kind)) {
            set_uniform(out, p.key, {truth(value)});
        } else if (const auto* c = std::get_if<ColorParam>(&p.kind)) {
            if (value.is_array()) {
                set_uniform(out, p.key, *numbers(value));
            } else {
                set_uniform(out, p.key, {c->default_value.begin(), c->default_value.end()});
            }
        } else if (const auto* s = std::get_if<SelectParam>(&p.kind)) {
            if (s->options.empty()) continue;
            auto named = [&](std::string_view v) {
                return std::find_if(s->options.begin(), s->options.end(), [&](const auto& o) { return o.value == v; });
            };
            auto chosen = value.is_string() ? named(value.get_string()) : s->options.end();
            // An unknown choice falls back to the declared default, and a default that names no
            // option falls back to the first.
            if (chosen == s->options.end()) chosen = named(s->default_value);
            if (chosen == s->options.end()) chosen = s->options.begin();
            if (auto n = numbers(chosen->uniform)) set_uniform(out, p.key, std::move(*n));
        }
    }
    return out;
}

std::optional<json::Object> clean_param_values(const json::Value* v) {
    if (v == nullptr || !v->is_object()) return std::nullopt;
    json::Object out;
    for (const auto& [key, value] : v->get_object()) {
        // The limit counts entries kept, so rejected ones do not use it up.
        if (out.size() >= 24) break;
        if (!is_key(key)) continue;
        if (value.is_bool() || value.is_number()) {
            out[key] = value;
        } else if (value.is_string() && scalar_count(value.get_string()) <= 40) {
            // Text is kept as it stands, even if it spells a colour; text over 40 characters is
            // still tried as a colour below.
            out[key] = value;
        } else if (auto c = colour_of(value)) {
            out[key] = colour_value(*c);
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace kavro_render::lab::params
