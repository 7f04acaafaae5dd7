/*
 * Picks the fields of caption templates, lab styles and fonts out of stored JSON, leaving a part
 * empty where the field is missing or has the wrong type. Nested objects and arrays are handed out
 * as pointers into the JSON, so the value passed in must outlive the parts.
 */
#include "kavro_core/library/captions.h"

namespace kavro_core::library::captions {
namespace {

const json::Object* object_member(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

// Only a stored boolean true counts; the number 1, the string "true" and an absent member all give
// false.
bool is_true(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

}  // namespace

TemplateParts template_parts_of(const json::Value& data) {
    TemplateParts p;
    const json::Object* o = data.if_object();
    const json::Value* t = o != nullptr ? o->if_contains("template") : nullptr;
    if (t == nullptr || !t->is_object()) return p;
    const json::Object& tpl = t->get_object();
    // Set only after the object test, so a null template_value tells the caller that there was no
    // usable template.
    p.template_value = t;
    p.id = json::str_of(tpl, "id");
    p.text = object_member(tpl, "text");
    p.layout = object_member(tpl, "layout");
    p.position = object_member(tpl, "position");
    return p;
}

LabStyleParts lab_style_parts_of(const json::Value& data) {
    const json::Object* o = data.if_object();
    const json::Value* s = o != nullptr ? o->if_contains("style") : nullptr;
    // The style sits one level down here, while lab_style_of takes the style value itself. An
    // absent "style" gives the same empty parts as one that is no object.
    return s != nullptr ? lab_style_of(*s) : LabStyleParts{};
}

LabStyleParts lab_style_of(const json::Value& style) {
    LabStyleParts p;
    const json::Object* s = style.if_object();
    if (s == nullptr) return p;
    p.style = &style;
    p.id = json::str_of(*s, "id");
    p.family = json::str_of(*s, "family");
    p.name = json::str_of(*s, "name");
    p.source = json::str_of(*s, "source");
    p.notes = json::str_of(*s, "notes");
    p.description = json::str_of(*s, "description");
    if (const json::Value* looks = s->if_contains("looks"); looks != nullptr) p.looks = looks->if_array();
    p.shadow = object_member(*s, "shadow");
    // The colour is passed on as the raw value, whatever its type, so the caller has to check it.
    if (p.shadow != nullptr) p.shadow_color = p.shadow->if_contains("color");
    return p;
}

FontParts font_parts_of(const json::Value& data) {
    FontParts p;
    const json::Object* o = data.if_object();
    if (o == nullptr) return p;
    p.family = json::str_of(*o, "family");
    // An empty array still gives a non-null pointer; null means the member is absent or no array.
    if (const json::Value* w = o->if_contains("weights"); w != nullptr && w->is_array()) p.weights = &w->get_array();
    p.variable = is_true(*o, "variable");
    p.rtl = is_true(*o, "rtl");
    return p;
}

std::optional<std::string_view> props_font_family(const json::Object& props) {
    return json::str_of(props, "fontFamily");
}

const json::Object* props_shadow(const json::Object& props) { return object_member(props, "shadow"); }

}  // namespace kavro_core::library::captions
