#include <algorithm>
#include <cctype>

#include "kavro_ai/json.h"

namespace kavro_ai::json {

namespace bj = boost::json;

namespace {

const bj::object* member_object(const bj::object& s, std::string_view key) {
    const auto* v = s.if_contains(key);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

bool non_empty_string(const bj::value* v) { return v != nullptr && v->is_string() && !v->get_string().empty(); }

}  // namespace

bj::object convert(const bj::value& schema, bool strict, bool nullable) {
    bj::object out;
    if (!schema.is_object()) return out;
    const bj::object& s = schema.get_object();
    const auto* type = s.if_contains("type");
    if (type != nullptr && type->is_string()) {
        if (!nullable) {
            out["type"] = *type;
        } else if (type->get_string() == "null") {
            out["type"] = "null";
        } else {
            out["type"] = bj::array{*type, "null"};
        }
    }
    if (const auto* d = s.if_contains("description"); non_empty_string(d)) out["description"] = *d;
    if (const auto* e = s.if_contains("enum"); e != nullptr && e->is_array()) {
        bj::array choices = e->get_array();
        if (nullable && std::none_of(choices.begin(), choices.end(), [](const bj::value& c) { return c.is_null(); })) {
            choices.emplace_back(nullptr);
        }
        out["enum"] = std::move(choices);
    }
    const bj::object* props = member_object(s, "properties");
    if (props != nullptr || (type != nullptr && type->is_string() && type->get_string() == "object")) {
        std::vector<std::string> required;
        if (const auto* r = s.if_contains("required"); r != nullptr && r->is_array()) {
            for (const auto& e : r->get_array())
                if (e.is_string()) required.emplace_back(e.get_string());
        }
        const auto is_required = [&](std::string_view k) {
            return std::find(required.begin(), required.end(), k) != required.end();
        };
        out["additionalProperties"] = false;
        bj::object converted;
        bj::array names;
        for (const auto& r : required) names.emplace_back(r);
        if (props != nullptr) {
            for (const auto& [k, sk] : *props) {
                converted[k] = convert(sk, strict, strict && !is_required(k));
                if (strict && !is_required(k)) names.emplace_back(k);
            }
        }
        out["properties"] = std::move(converted);
        out["required"] = std::move(names);
    }
    if (const auto* items = member_object(s, "items")) out["items"] = convert(*items, strict, false);
    return out;
}

bj::value codex_strict_schema(const bj::value& schema) {
    if (!schema.is_object()) return schema;
    bj::object out = schema.get_object();
    if (const auto* props = member_object(schema.get_object(), "properties")) {
        bj::object converted;
        bj::array names;
        for (const auto& [k, sk] : *props) {
            converted[k] = codex_strict_schema(sk);
            names.emplace_back(k);
        }
        out["properties"] = std::move(converted);
        out["required"] = std::move(names);
        out["additionalProperties"] = false;
    }
    if (const auto* items = member_object(schema.get_object(), "items")) out["items"] = codex_strict_schema(*items);
    return out;
}

bj::object to_gemini_schema(const bj::value& schema) {
    bj::object out;
    if (!schema.is_object()) return out;
    const bj::object& s = schema.get_object();
    if (const auto* t = s.if_contains("type"); t != nullptr && t->is_string() && t->get_string() != "null") {
        std::string upper(t->get_string());
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out["type"] = upper;
    }
    if (const auto* d = s.if_contains("description"); non_empty_string(d)) out["description"] = *d;
    if (const auto* e = s.if_contains("enum"); e != nullptr && e->is_array()) out["enum"] = *e;
    if (const auto* props = member_object(s, "properties")) {
        bj::object converted;
        for (const auto& [k, sk] : *props) converted[k] = to_gemini_schema(sk);
        out["properties"] = std::move(converted);
    }
    if (const auto* r = s.if_contains("required"); r != nullptr && r->is_array()) out["required"] = *r;
    if (const auto* items = member_object(s, "items")) out["items"] = to_gemini_schema(*items);
    return out;
}

bj::object shallow_schema(const bj::value& schema) {
    bj::object out;
    if (!schema.is_object()) return out;
    const bj::object& s = schema.get_object();
    if (const auto* t = s.if_contains("type")) out["type"] = *t;
    if (const auto* r = s.if_contains("required")) out["required"] = *r;
    if (const auto* props = member_object(s, "properties")) {
        bj::object reduced;
        for (const auto& [k, sk] : *props) {
            const auto* t = sk.is_object() ? sk.get_object().if_contains("type") : nullptr;
            reduced[k] = t != nullptr ? bj::object{{"type", *t}} : bj::object{};
        }
        out["properties"] = std::move(reduced);
    }
    return out;
}

}  // namespace kavro_ai::json
