/*
 * Splits a caption animation's JSON into optional parts without judging them. A missing or wrongly
 * typed field leaves its part empty, so the caller decides what is required. The object pointers
 * in the result refer into the given JSON, which must outlive them.
 */
#include "kavro_core/library/caption_anims.h"

namespace kavro_core::library::caption_anims {
namespace {

// Any JSON number, converted; a definition's reader decides which numbers must be finite.
std::optional<double> stored_number(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    // The type is tested first because to_number fails on a value that is no number. An integer 2
    // comes back as 2.0.
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->to_number<double>();
}

std::vector<ParameterParts> parameters_of(const json::Object& d) {
    std::vector<ParameterParts> out;
    const json::Value* list = d.if_contains("parameters");
    if (list == nullptr || !list->is_array()) return out;
    for (const json::Value& e : list->get_array()) {
        const json::Object* o = e.if_object();
        // Entries that are no objects are dropped, so positions can shift: in ["x", {...}] the
        // object becomes entry 0. An object lacking some fields still gives an entry, with those
        // parts empty.
        if (o == nullptr) continue;
        out.push_back({json::str_of(*o, "key"), json::str_of(*o, "label"), stored_number(*o, "min"),
                       stored_number(*o, "max"), stored_number(*o, "step"), stored_number(*o, "default")});
    }
    return out;
}

}  // namespace

DefinitionParts definition_parts_of(const json::Value& item) {
    DefinitionParts p;
    const json::Object* o = item.if_object();
    const json::Value* dv = o != nullptr ? o->if_contains("definition") : nullptr;
    p.definition = dv != nullptr ? dv->if_object() : nullptr;
    // One null test covers three cases: the item is no object, it has no "definition", or that
    // member is no object.
    if (p.definition == nullptr) return p;
    const json::Object& d = *p.definition;
    p.id = json::str_of(d, "id");
    p.type = json::str_of(d, "type");
    p.impl = json::str_of(d, "impl");
    p.name = json::str_of(d, "name");
    p.status = json::str_of(d, "status");
    p.description = json::str_of(d, "description");
    p.duration = stored_number(d, "duration");
    if (const json::Value* params = d.if_contains("params"); params != nullptr) p.params = params->if_object();
    p.parameters = parameters_of(d);
    return p;
}

}  // namespace kavro_core::library::caption_anims
