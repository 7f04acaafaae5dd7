/*
 * Turns JSON into parameter definitions and values and back, fills the uniform and input lists of
 * a render pass, and numbers the blend modes. A definition is read in two stages:
 * ParamDef::from_json checks the key and the type name, then kind_of reads the fields that type
 * needs. Required data that is absent or of the wrong JSON type gives an empty result, not an
 * exception. A value is a number, a flag, a text or a list of numbers, and the conversions test
 * for these in turn. No state is kept between calls.
 */
#include "kavro_qm/effects/types.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

namespace kavro_qm::effects {

namespace {

// Whole numbers below 9e15, a range in which a double holds each integer exactly, are written as
// integers, so 3.0 becomes 3. NaN and the infinities fail both tests and become null, as JSON has
// no form for them.
json::Value number_json(double x) {
    if (std::abs(x) < 9e15 && std::floor(x) == x) return json::Value(static_cast<std::int64_t>(x));
    if (std::isfinite(x)) return json::Value(x);
    return json::Value(nullptr);
}

// A parser may store a number in any of three forms, so all are accepted. Integers beyond 2^53 are
// rounded to the nearest double.
std::optional<double> number_of(const json::Value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return std::nullopt;
}

std::string text_of(const json::Value* v) {
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

std::optional<ParamDef::Kind> kind_of(const json::Object& o, std::string_view type) {
    auto num = [&](std::string_view key) -> std::optional<double> {
        const auto* v = o.if_contains(key);
        return v ? number_of(*v) : std::nullopt;
    };
    if (type == "int") {
        auto mn = num("min"), mx = num("max"), d = num("default");
        if (!mn || !mx || !d) return std::nullopt;
        // The numbers stay doubles and are taken as given: a fraction is not rounded, nor is the
        // default held to the range.
        return IntDef{*mn, *mx, *d};
    }
    if (type == "float") {
        auto mn = num("min"), mx = num("max"), d = num("default");
        if (!mn || !mx || !d) return std::nullopt;
        // A step that is absent or not a number falls back to 0.01, while the range and the
        // default are required.
        FloatDef f{*mn, *mx, num("step").value_or(0.01), *d, std::nullopt};
        if (const auto* u = o.if_contains("unit"); u && u->is_string()) f.unit = std::string(u->get_string());
        return f;
    }
    if (type == "bool") {
        const auto* d = o.if_contains("default");
        if (d == nullptr || !d->is_bool()) return std::nullopt;
        return BoolDef{d->get_bool()};
    }
    if (type == "color") {
        const auto* d = o.if_contains("default");
        // Elements after the third, such as an alpha, are ignored.
        if (d == nullptr || !d->is_array() || d->get_array().size() < 3) return std::nullopt;
        ColorDef c;
        for (std::size_t i = 0; i < 3; ++i) {
            auto n = number_of(d->get_array()[i]);
            if (!n) return std::nullopt;
            c.default_value[i] = *n;
        }
        return c;
    }
    if (type == "select") {
        const auto* opts = o.if_contains("options");
        if (opts == nullptr || !opts->is_array()) return std::nullopt;
        SelectDef s;
        for (const auto& e : opts->get_array()) {
            // A malformed option is skipped without rejecting the whole definition; one with no
            // label is kept with an empty label.
            if (!e.is_object()) continue;
            const auto* v = e.get_object().if_contains("value");
            if (v == nullptr || !v->is_string()) continue;
            s.options.emplace_back(std::string(v->get_string()), text_of(e.get_object().if_contains("label")));
        }
        // A default given as text is taken without looking it up among the options. Without one
        // the first option read stands in, and with no options either there is no definition.
        if (const auto* d = o.if_contains("default"); d && d->is_string()) {
            s.default_value = std::string(d->get_string());
        } else if (!s.options.empty()) {
            s.default_value = s.options.front().first;
        } else {
            return std::nullopt;
        }
        return s;
    }
    return std::nullopt;
}

}  // namespace

json::Value to_json(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return number_json(*d);
    if (const auto* b = std::get_if<bool>(&v)) return json::Value(*b);
    if (const auto* s = std::get_if<std::string>(&v)) return json::Value(*s);
    json::Array a;
    for (double x : std::get<std::vector<double>>(v)) a.push_back(number_json(x));
    return a;
}

// Undoes to_json: a whole number written as an integer comes back as a double. A null, which
// to_json writes for a NaN, gives no value.
std::optional<Value> value_from_json(const json::Value& v) {
    if (auto n = number_of(v)) return Value(*n);
    if (v.is_bool()) return Value(v.get_bool());
    if (v.is_string()) return Value(std::string(v.get_string()));
    if (v.is_array()) {
        std::vector<double> out;
        for (const auto& e : v.get_array()) {
            auto n = number_of(e);
            // One element that is not a number rejects the whole list, whereas an empty array
            // gives an empty list.
            if (!n) return std::nullopt;
            out.push_back(*n);
        }
        return Value(std::move(out));
    }
    return std::nullopt;
}

std::string debug_text(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return fmt::format("Num({})", *d);
    if (const auto* b = std::get_if<bool>(&v)) return fmt::format("Bool({})", *b);
    if (const auto* s = std::get_if<std::string>(&v)) return fmt::format("Str({})", *s);
    return fmt::format("List([{}])", fmt::join(std::get<std::vector<double>>(v), ", "));
}

std::optional<ParamDef> ParamDef::from_json(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    const auto& o = v.get_object();
    const auto* key = o.if_contains("key");
    if (key == nullptr || !key->is_string()) return std::nullopt;
    const auto* type = o.if_contains("type");
    if (type == nullptr || !type->is_string()) return std::nullopt;
    auto kind = kind_of(o, type->get_string());
    if (!kind) return std::nullopt;
    return ParamDef{std::string(key->get_string()), text_of(o.if_contains("label")), std::move(*kind)};
}

Value ParamDef::default_value() const {
    // std::visit needs an overload for every kind, so a new kind that has none here fails to
    // compile.
    struct Visit {
        Value operator()(const FloatDef& f) const { return f.default_value; }
        Value operator()(const IntDef& i) const { return i.default_value; }
        Value operator()(const BoolDef& b) const { return b.default_value; }
        Value operator()(const ColorDef& c) const {
            return std::vector<double>(c.default_value.begin(), c.default_value.end());
        }
        Value operator()(const SelectDef& s) const { return s.default_value; }
    };
    return std::visit(Visit{}, kind);
}

// Appends without looking for an earlier uniform of the same name, and returns the pass so that
// calls can be chained.
PassSpec& PassSpec::u(std::string name, double v) {
    uniforms.emplace_back(std::move(name), std::vector<float>{static_cast<float>(v)});
    return *this;
}

PassSpec& PassSpec::uv(std::string name, const std::vector<double>& v) {
    uniforms.emplace_back(std::move(name), std::vector<float>(v.begin(), v.end()));
    return *this;
}

PassSpec& PassSpec::input(std::string name, PassInput in) {
    inputs.emplace_back(std::move(name), in);
    return *this;
}

// The number is the name's place in the list, so "overlay" gives 3, and reordering the list would
// renumber the modes. An unknown name gives 0, the same as "normal".
double blend_index(std::string_view name) {
    static constexpr std::array<std::string_view, 10> NAMES = {
        "normal", "screen", "multiply", "overlay", "add", "lighten", "darken", "soft-light", "difference", "dodge"};
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) return static_cast<double>(i);
    }
    return 0;
}

}  // namespace kavro_qm::effects
