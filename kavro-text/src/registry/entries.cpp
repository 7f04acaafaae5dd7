// Reading library items into look presets, motion entries and template entries. Items of the wrong shape give
// nothing; optional keys of the wrong type take their defaults.
#include "kavro_text/model.h"
#include "kavro_text/registry.h"

#include "registry/tables.h"

#include <kavro_core/json.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <unicode/unistr.h>

#include <array>
#include <cmath>

namespace kavro_text::registry {

namespace json = boost::json;

namespace {

constexpr std::array<std::string_view, 5> PREVIEWS{"dark", "light", "media", "checker", "gradient"};
constexpr std::string_view MOTION_PREFIX = "anim:text:";

std::optional<std::string_view> text_at(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

std::string cut_or_empty(const json::object& o, std::string_view key, std::size_t max) {
    const auto s = text_at(o, key);
    return s ? cut(*s, max) : std::string();
}

std::optional<std::string> preview_of(const json::object& o) {
    const auto s = text_at(o, "preview");
    if (!s) return std::nullopt;
    for (const auto p : PREVIEWS) {
        if (*s == p) return std::string(p);
    }
    return std::nullopt;
}

// A finite number above 0.
bool positive(const json::value* v) {
    if (v == nullptr) return false;
    const auto x = kavro_core::json::as_number(*v);
    return x && std::isfinite(*x) && *x > 0;
}

std::string_view phase_of_id(std::string_view mid) {
    if (mid.starts_with("in-")) return "in";
    if (mid.starts_with("out-")) return "out";
    if (mid.starts_with("loop-")) return "loop";
    return "";
}

// The look and typography of a definition make a readable text item.
bool readable_look(const json::object& def) {
    const auto* look = def.if_contains("look");
    if (look == nullptr) return false;
    json::object typography;
    if (const auto* t = def.if_contains("typography"); t != nullptr && t->is_object()) typography = t->get_object();
    typography["fontSize"] = 96;
    json::object probe;
    probe["kind"] = "glyphworks";
    probe["text"] = "Aa";
    probe["typography"] = std::move(typography);
    probe["look"] = *look;
    return model::glyphworks_graphic_of(probe).has_value();
}

}  // namespace

std::string cut(std::string_view text, std::size_t max) {
    const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (static_cast<std::size_t>(u.length()) <= max) return std::string(text);
    std::string out;
    // toUTF8String writes an unpaired surrogate as U+FFFD.
    u.tempSubString(0, static_cast<std::int32_t>(max)).toUTF8String(out);
    return out;
}

std::vector<std::string> words(const json::value* value) {
    std::vector<std::string> out;
    if (value == nullptr || !value->is_array()) return out;
    for (const auto& v : value->get_array()) {
        if (out.size() == MAX_WORDS) break;
        if (v.is_string()) out.emplace_back(v.get_string());
    }
    return out;
}

std::optional<LookPreset> look_preset_of(std::string_view id, std::string_view name, std::string_view category,
                                         const json::value& definition) {
    const auto* def = definition.if_object();
    if (def == nullptr) return std::nullopt;
    const auto kind = text_at(*def, "kind");
    if (kind != "effect" && kind != "style") return std::nullopt;
    if (!label_of(LOOK_CATEGORIES, category)) return std::nullopt;
    if (!readable_look(*def)) return std::nullopt;
    LookPreset p;
    p.id = std::string(id);
    p.name = std::string(name);
    p.kind = std::string(*kind);
    p.category = std::string(category);
    const auto family = text_at(*def, "family");
    p.family = family ? cut(*family, 60) : p.name;
    p.tags = words(def->if_contains("tags"));
    p.trending = kavro_core::json::flag_of(*def, "trending");
    p.description = cut_or_empty(*def, "description", 400);
    if (const auto* t = def->if_contains("typography"); t != nullptr && t->is_object()) {
        json::object typography = t->get_object();
        kavro_core::json::remove(typography, "fontSize");
        p.typography = json::value(std::move(typography));
    }
    p.look = def->at("look");
    if (const auto sample = text_at(*def, "sample")) p.sample = cut(*sample, 40);
    p.preview = preview_of(*def);
    return p;
}

std::optional<MotionEntry> motion_entry_of(std::string_view id, const json::value& definition) {
    const auto* def = definition.if_object();
    if (def == nullptr) return std::nullopt;
    const auto* mv = def->if_contains("motion");
    if (mv == nullptr || !mv->is_object()) return std::nullopt;
    const auto& m = mv->get_object();
    const auto mid = text_at(m, "id");
    if (!mid || !id.starts_with(MOTION_PREFIX) || id.substr(MOTION_PREFIX.size()) != *mid) return std::nullopt;
    const std::string_view phase = phase_of_id(*mid);
    if (text_at(m, "phase") != phase) return std::nullopt;
    const auto name = text_at(m, "name");
    if (!name) return std::nullopt;
    if (phase == "loop") {
        const auto* props = m.if_contains("props");
        if (!positive(m.if_contains("period")) || props == nullptr || !props->is_object()) return std::nullopt;
    } else {
        const auto* keys = m.if_contains("keyframes");
        if (!positive(m.if_contains("duration")) || keys == nullptr || !keys->is_array() || keys->get_array().empty())
            return std::nullopt;
    }
    MotionEntry e;
    e.id = std::string(*mid);
    e.phase = std::string(phase);
    e.name = std::string(*name);
    if (const auto c = text_at(m, "category")) e.category = std::string(*c);
    if (const auto t = text_at(m, "target")) e.target = std::string(*t);
    e.tags = words(m.if_contains("tags"));
    e.description = std::string(text_at(m, "description").value_or(""));
    e.motion = *mv;
    return e;
}

std::optional<TemplateEntry> template_entry_of(std::string_view id, std::string_view name,
                                               const json::value& definition) {
    const auto* def = definition.if_object();
    if (def == nullptr) return std::nullopt;
    const auto* tv = def->if_contains("template");
    if (tv == nullptr || !tv->is_object()) return std::nullopt;
    const auto& tp = tv->get_object();
    const auto category = text_at(tp, "category");
    if (text_at(tp, "id") != id || !category || !label_of(TEMPLATE_CATEGORIES, *category)) return std::nullopt;
    const auto* scene = tp.if_contains("scene");
    if (scene == nullptr) return std::nullopt;
    TemplateEntry e;
    e.id = std::string(id);
    const auto own_name = text_at(tp, "name");
    e.name = own_name ? cut(*own_name, 80) : std::string(name);
    e.category = std::string(*category);
    e.tags = words(tp.if_contains("tags"));
    e.description = cut_or_empty(tp, "description", 400);
    e.preview = preview_of(tp);
    e.scene = *scene;
    return e;
}

}  // namespace kavro_text::registry
