// Reading library items into look presets, motion entries and template entries. Items of the wrong shape give
// nothing; optional keys of the wrong type take their defaults.
#include "kavro_text/model.h"
#include "kavro_text/registry.h"

#include "kavro_core/icu_text.h"
#include "registry/tables.h"

#include <kavro_core/json.h>
#include <kavro_core/library/registry.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <unicode/unistr.h>

#include <array>
#include <cmath>

namespace kavro_text::registry {

namespace json = boost::json;

namespace {

// Checks library items and copies the accepted ones into structs that own their data. The three
// readers follow one course: the definition must be an object, a parts function splits it into
// views and pointers, the required parts are tested, and then the result is filled. The tests come
// first because later lines dereference what they have proved present. Look presets are also tried
// out as a text item before they are accepted.
constexpr std::array<std::string_view, 5> PREVIEWS{"dark", "light", "media", "checker", "gradient"};
constexpr std::string_view MOTION_PREFIX = "anim:text:";

namespace parts = kavro_core::library::registry;

std::string cut_or_empty(std::optional<std::string_view> s, std::size_t max) {
    return s ? cut(*s, max) : std::string();
}

std::optional<std::string> preview_of(std::optional<std::string_view> s) {
    if (!s) return std::nullopt;
    // The match is exact and case-sensitive: "dark" is kept, while "Dark" leaves the preview
    // unset.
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

// The hyphen is part of the prefix, so "in-fade" gives "in" but "inward" gives an empty phase. The
// views returned are of literals and do not depend on the argument.
std::string_view phase_of_id(std::string_view mid) {
    if (mid.starts_with("in-")) return "in";
    if (mid.starts_with("out-")) return "out";
    if (mid.starts_with("loop-")) return "loop";
    return "";
}

// The look and typography of a definition make a readable text item.
bool readable_look(const parts::LookParts& def) {
    if (def.look == nullptr) return false;
    json::object typography;
    if (def.typography != nullptr) typography = *def.typography;
    // Replaces any size in the definition, so the probe is judged at a fixed size. That fits
    // look_preset_of, which drops the size from the typography it keeps.
    typography["fontSize"] = 96;
    json::object probe;
    probe["kind"] = "glyphworks";
    probe["text"] = "Aa";
    probe["typography"] = std::move(typography);
    probe["look"] = *def.look;
    // The model's own reader is the judge, so a look is accepted here just when a text item
    // carrying it could be read.
    return model::glyphworks_graphic_of(probe).has_value();
}

}  // namespace

// The limit counts UTF-16 units, not bytes or characters. An emoji outside the basic plane takes
// two: an "a", such an emoji and a "b" make 4 units, and a limit of 3 keeps the first two
// characters. Text within the limit is returned as its original bytes.
std::string cut(std::string_view text, std::size_t max) {
    const auto u = kavro_core::icu_text::from_utf8(text);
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
        // Counts the strings kept, not the elements seen, so five numbers followed by 20 strings
        // still give 20 words.
        if (out.size() == MAX_WORDS) break;
        if (v.is_string()) out.emplace_back(v.get_string());
    }
    return out;
}

std::optional<LookPreset> look_preset_of(std::string_view id, std::string_view name, std::string_view category,
                                         const json::value& definition) {
    const auto* object = definition.if_object();
    if (object == nullptr) return std::nullopt;
    const auto def = parts::look_parts_of(*object);
    // An absent kind differs from both names and is refused here too, which is what allows the
    // dereference further down.
    if (def.kind != "effect" && def.kind != "style") return std::nullopt;
    if (!label_of(LOOK_CATEGORIES, category)) return std::nullopt;
    if (!readable_look(def)) return std::nullopt;
    LookPreset p;
    p.id = std::string(id);
    p.name = std::string(name);
    p.kind = std::string(*def.kind);
    p.category = std::string(category);
    p.family = def.family ? cut(*def.family, 60) : p.name;
    p.tags = words(def.tags);
    p.trending = def.trending;
    p.description = cut_or_empty(def.description, 400);
    if (def.typography != nullptr) {
        // The definition is const, so the size is removed from a copy.
        json::object typography = *def.typography;
        kavro_core::json::remove(typography, "fontSize");
        p.typography = json::value(std::move(typography));
    }
    // Not null at this point, since readable_look refuses a definition without a look.
    p.look = *def.look;
    if (def.sample) p.sample = cut(*def.sample, 40);
    p.preview = preview_of(def.preview);
    return p;
}

std::optional<MotionEntry> motion_entry_of(std::string_view id, const json::value& definition) {
    const auto* def = definition.if_object();
    if (def == nullptr) return std::nullopt;
    const auto m = parts::motion_parts_of(*def);
    if (m.motion == nullptr) return std::nullopt;
    // The item id must be the prefix followed by the inner id: "anim:text:in-fade" goes with
    // "in-fade". The prefix test comes before substr, which throws when its start lies past the
    // end.
    if (!m.id || !id.starts_with(MOTION_PREFIX) || id.substr(MOTION_PREFIX.size()) != *m.id) return std::nullopt;
    const std::string_view phase = phase_of_id(*m.id);
    // The declared phase must agree with the id, so "out-fade" marked as "in" is refused.
    if (m.phase != phase) return std::nullopt;
    if (!m.name) return std::nullopt;
    // A loop needs a period above 0 and its props; other motions need a duration above 0 and at
    // least one keyframe.
    if (phase == "loop") {
        if (!positive(m.period) || m.props == nullptr) return std::nullopt;
    } else {
        if (!positive(m.duration) || m.keyframes == nullptr || m.keyframes->empty()) return std::nullopt;
    }
    MotionEntry e;
    e.id = std::string(*m.id);
    e.phase = std::string(phase);
    e.name = std::string(*m.name);
    if (m.category) e.category = std::string(*m.category);
    if (m.target) e.target = std::string(*m.target);
    e.tags = words(m.tags);
    e.description = std::string(m.description.value_or(""));
    e.motion = *m.motion;
    return e;
}

std::optional<TemplateEntry> template_entry_of(std::string_view id, std::string_view name,
                                               const json::value& definition) {
    const auto* def = definition.if_object();
    if (def == nullptr) return std::nullopt;
    const auto tp = parts::template_parts_of(*def);
    if (tp.template_object == nullptr) return std::nullopt;
    // The category is tested for presence before it is dereferenced for the look-up. Unlike a look
    // preset, a template takes its category from the definition and not from the caller.
    if (tp.id != id || !tp.category || !label_of(TEMPLATE_CATEGORIES, *tp.category)) return std::nullopt;
    if (tp.scene == nullptr) return std::nullopt;
    TemplateEntry e;
    e.id = std::string(id);
    e.name = tp.name ? cut(*tp.name, 80) : std::string(name);
    e.category = std::string(*tp.category);
    e.tags = words(tp.tags);
    e.description = cut_or_empty(tp.description, 400);
    e.preview = preview_of(tp.preview);
    e.scene = *tp.scene;
    return e;
}

}  // namespace kavro_text::registry
