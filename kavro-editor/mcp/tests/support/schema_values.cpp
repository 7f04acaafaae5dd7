/*
 * Builds a sample value by recursing through a JSON schema: an enum decides first, then the type,
 * with lists and objects filled from their own subschemas.
 */
#include "support/schema_values.h"

#include <string>

namespace kavro_editor::mcp::testing {

namespace bj = boost::json;

bj::value fitting(const bj::object& schema) {
    // Tested before the type, or a string enum would get "a", which it may not list.
    if (const auto* e = schema.if_contains("enum")) return e->as_array().at(0);
    const auto& type = schema.at("type");
    // For a type list such as ["integer","null"] the first entry decides.
    const std::string kind(type.is_array() ? type.as_array().at(0).as_string() : type.as_string());
    if (kind == "number" || kind == "integer") {
        return schema.contains("minimum") ? schema.at("minimum") : bj::value(1);
    }
    if (kind == "boolean") return true;
    if (kind == "array") return bj::array{fitting(schema.at("items").as_object())};
    if (kind == "object") {
        bj::object o;
        if (const auto* r = schema.if_contains("required")) {
            // Optional members stay out; a required key missing from properties throws.
            for (const auto& k : r->as_array()) {
                o[k.as_string()] = fitting(schema.at("properties").at(k.as_string()).as_object());
            }
        }
        return o;
    }
    const auto* p = schema.if_contains("pattern");
    // The pattern's source is compared as text, never run as a regex.
    return p != nullptr && p->as_string().starts_with("^\\s*#") ? bj::value("#102030") : bj::value("a");
}

}  // namespace kavro_editor::mcp::testing
