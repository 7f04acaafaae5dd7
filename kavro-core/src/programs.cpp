#include "kavro_core/programs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kavro_core::programs {

namespace {

constexpr std::array<std::string_view, 13> TRANSITION_GROUPS = {
    "basic",      "camera", "glitch", "trending", "overlay", "light", "split",
    "distortion", "blur",   "social", "slide",    "mg",      "mask",
};
constexpr std::array<std::string_view, 9> EFFECT_GROUPS = {
    "part", "basic", "light", "retro", "frame", "party", "motion", "glitch", "distort",
};
constexpr std::size_t SHADER_MAX = 65536;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

template <std::size_t N>
std::string group_in(const std::array<std::string_view, N>& list, const std::string& group) {
    return one_of(list, group) ? group : std::string("basic");
}

bool is_lab_name(std::string_view id) {
    if (!id.starts_with("lab:")) return false;
    const std::string_view rest = id.substr(4);
    return !rest.empty() && rest.size() <= 80 && std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

double number_or(const json::Object& o, std::string_view key, double fallback) {
    return json::num_of(o, key).value_or(fallback);
}

std::string text_or(const json::Object& o, std::string_view key, std::string fallback) {
    if (auto s = json::str_of(o, key)) return std::string(*s);
    return fallback;
}

std::optional<double> finite_of(const json::Object& o, std::string_view key) {
    auto n = json::num_of(o, key);
    if (n && std::isfinite(*n)) return n;
    return std::nullopt;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::vector<ParamOption>> options_of(const json::Value* v) {
    if (v == nullptr || !v->is_array()) return std::nullopt;
    std::vector<ParamOption> out;
    for (const json::Value& e : v->get_array()) {
        if (!e.is_object()) continue;
        const json::Object& o = e.get_object();
        const auto value = json::str_of(o, "value");
        if (!value) continue;
        ParamOption opt;
        opt.value = std::string(*value);
        opt.label = text_or(o, "label", opt.value);
        if (const json::Value* u = o.if_contains("uniform")) opt.uniform = *u;
        out.push_back(std::move(opt));
    }
    return out;
}

}  // namespace

std::string effect_group(const std::string& group) { return group_in(EFFECT_GROUPS, group); }

std::optional<std::array<double, 3>> colour_of(const json::Value& v) {
    if (!v.is_array() || v.get_array().size() != 3) return std::nullopt;
    std::array<double, 3> c{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto n = json::as_number(v.get_array()[i]);
        if (!n || !std::isfinite(*n) || *n < 0 || *n > 1) return std::nullopt;
        c[i] = *n;
    }
    return c;
}

std::optional<Param> Param::of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    const auto key = json::str_of(o, "key");
    const auto type = json::str_of(o, "type");
    if (!key || !type) return std::nullopt;
    Param p;
    p.key = std::string(*key);
    p.label = text_or(o, "label", p.key);
    if (auto g = json::str_of(o, "group")) p.group = std::string(*g);
    if (*type == "float") {
        p.kind = FloatParam{number_or(o, "min", 0), number_or(o, "max", 1), number_or(o, "step", 0.01),
                            number_or(o, "default", 0)};
    } else if (*type == "int") {
        p.kind = IntParam{number_or(o, "min", 0), number_or(o, "max", 1), number_or(o, "default", 0)};
    } else if (*type == "bool") {
        const json::Value* d = o.if_contains("default");
        p.kind = BoolParam{d != nullptr && d->is_bool() && d->get_bool()};
    } else if (*type == "color") {
        const json::Value* d = o.if_contains("default");
        const auto c = d ? colour_of(*d) : std::nullopt;
        p.kind = ColorParam{c.value_or(std::array<double, 3>{1, 1, 1})};
    } else if (*type == "select") {
        auto options = options_of(o.if_contains("options"));
        if (!options) return std::nullopt;
        std::string chosen;
        if (auto d = json::str_of(o, "default")) {
            chosen = std::string(*d);
        } else if (!options->empty()) {
            chosen = options->front().value;
        } else {
            return std::nullopt;
        }
        p.kind = SelectParam{std::move(*options), std::move(chosen)};
    } else {
        return std::nullopt;
    }
    return p;
}

json::Value Param::default_value() const {
    if (const auto* f = std::get_if<FloatParam>(&kind)) return json::num_value(f->default_value);
    if (const auto* i = std::get_if<IntParam>(&kind)) return json::num_value(i->default_value);
    if (const auto* b = std::get_if<BoolParam>(&kind)) return json::Value(b->default_value);
    if (const auto* c = std::get_if<ColorParam>(&kind)) {
        json::Array a;
        for (double v : c->default_value) a.push_back(json::num_value(v));
        return a;
    }
    return json::Value(std::get<SelectParam>(kind).default_value);
}

std::optional<LabImpl> LabImpl::of(const json::Value& data, std::uint64_t version) {
    if (!data.is_object()) return std::nullopt;
    const json::Object& d = data.get_object();
    const auto shader = json::str_of(d, "shader");
    if (!shader || shader->empty() || shader->size() > SHADER_MAX) return std::nullopt;
    const json::Value* impl = d.if_contains("impl");
    if (impl == nullptr || !impl->is_object()) return std::nullopt;
    const json::Object& i = impl->get_object();
    const auto kind = json::str_of(i, "kind");
    const auto id = json::str_of(i, "id");
    const json::Value* parameters = i.if_contains("parameters");
    if (!kind || *kind != "webgl" || !id || parameters == nullptr || !parameters->is_array()) return std::nullopt;
    LabImpl out;
    out.id = version < 2 ? std::string(*id) : fmt::format("{}@lib{}", *id, version);
    out.glsl = std::string(*shader);
    if (const json::Value* h = i.if_contains("helpers"); h != nullptr && h->is_bool()) out.helpers = h->get_bool();
    for (const json::Value& p : parameters->get_array()) {
        if (auto param = Param::of(p)) out.parameters.push_back(std::move(*param));
    }
    if (const json::Value* f = i.if_contains("fixedUniforms"); f != nullptr && f->is_object())
        out.fixed = f->get_object();
    return out;
}

std::optional<LabEntry> lab_entry_of(const kavro_core::library::KeptItem& item) {
    if (!item.app_id || !is_lab_name(*item.app_id)) return std::nullopt;
    auto imp = LabImpl::of(item.data, item.version);
    if (!imp) return std::nullopt;
    const json::Object& d = item.data.get_object();  // LabImpl::of read it as an object
    LabEntry e;
    e.id = *item.app_id;
    e.name = item.name;
    e.group = group_in(TRANSITION_GROUPS, item.group);
    e.imp = std::make_shared<const LabImpl>(std::move(*imp));
    if (const json::Value* t = d.if_contains("trending"); t != nullptr && t->is_bool()) e.trending = t->get_bool();
    const double length = std::clamp(finite_of(d, "length").value_or(0.5), 0.2, 5.0);
    e.length = std::floor(length * 10 + 0.5) / 10;
    const auto easing = json::str_of(d, "easing").value_or("");
    e.easing = easing == "easeIn"      ? Easing::In
               : easing == "easeOut"   ? Easing::Out
               : easing == "easeInOut" ? Easing::InOut
                                       : Easing::Linear;
    if (const json::Value* p = d.if_contains("params"); p != nullptr && p->is_object()) e.params = p->get_object();
    e.thumb = std::clamp(finite_of(d, "thumb").value_or(0.35), 0.0, 1.0);
    e.words = text_or(d, "words", lower(item.name));
    return e;
}

}  // namespace kavro_core::programs
