#include "kavro_ai/json.h"

#include <fmt/format.h>
#include <algorithm>
#include <boost/json/parse.hpp>
#include <cmath>

#include "kavro_ai/jstext.h"
#include "kavro_core/json.h"
#include "kavro_core/pattern.h"
#include "kavro_core/text.h"

namespace kavro_ai::json {

namespace bj = boost::json;

std::optional<double> number_of(const bj::value& v) {
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    if (v.is_double()) return v.get_double();
    return std::nullopt;
}

namespace {

constexpr std::size_t MAX_TEXT_UNITS = 2'000'000;
constexpr int MAX_SPAN_PARSES = 25;

bool kind_fits(std::string_view type, const bj::value& v) {
    const auto n = number_of(v);
    if (type == "null") return v.is_null();
    if (type == "boolean") return v.is_bool();
    if (type == "string") return v.is_string();
    if (type == "array") return v.is_array();
    if (type == "object") return v.is_object();
    if (type == "number") return n && std::isfinite(*n);
    if (type == "integer") return n && std::isfinite(*n) && std::trunc(*n) == *n;
    return false;
}

// Equal as a model's answer is read: an integer and a number with a fraction never match.
bool same_scalar(const bj::value& a, const bj::value& b) {
    const bool ai = a.is_int64() || a.is_uint64(), bi = b.is_int64() || b.is_uint64();
    if (ai != bi) return false;
    return a == b;
}

// A bound: a whole number without a point below 1e21, otherwise the shortest plain decimal.
std::string bound_text(double b) { return jstext::num(b); }

const bj::object* object_member(const bj::object& s, std::string_view key) {
    const auto* v = s.if_contains(key);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

void validate(const bj::value& v, const bj::value& schema, const std::string& path, std::vector<std::string>& out);

void validate_object(const bj::object& o, const bj::object& s, const std::string& path, std::vector<std::string>& out) {
    if (const auto* required = s.if_contains("required"); required != nullptr && required->is_array()) {
        for (const auto& r : required->get_array()) {
            if (r.is_string() && !o.contains(r.get_string()))
                out.push_back(fmt::format("{}.{} is missing", path, std::string_view(r.get_string())));
        }
    }
    const bj::object* props = object_member(s, "properties");
    if (props != nullptr) {
        for (const auto& [k, sk] : *props) {
            if (const auto* member = o.if_contains(k))
                validate(*member, sk, fmt::format("{}.{}", path, std::string_view(k)), out);
        }
    }
    if (const auto* extra = s.if_contains("additionalProperties");
        extra != nullptr && extra->is_bool() && !extra->get_bool()) {
        for (const auto& m : o) {
            if (props == nullptr || !props->contains(m.key()))
                out.push_back(fmt::format("{}.{} is not allowed", path, std::string_view(m.key())));
        }
    }
}

void validate(const bj::value& v, const bj::value& schema, const std::string& path, std::vector<std::string>& out) {
    if (!schema.is_object()) return;
    const bj::object& s = schema.get_object();
    if (const auto* type = s.if_contains("type"); type != nullptr && type->is_string()) {
        if (!kind_fits(type->get_string(), v)) {
            out.push_back(fmt::format("{} should be {}", path, std::string_view(type->get_string())));
            return;
        }
    }
    if (const auto* choices = s.if_contains("enum"); choices != nullptr && choices->is_array()) {
        const auto& list = choices->get_array();
        const bool found = std::any_of(list.begin(), list.end(), [&](const bj::value& c) {
            return !c.is_array() && !c.is_object() && same_scalar(c, v);
        });
        if (!found) out.push_back(fmt::format("{} should be one of {}", path, jstext::stringify(*choices)));
    }
    if (const auto x = number_of(v)) {
        if (const auto* m = s.if_contains("minimum"); m != nullptr && number_of(*m) && *x < *number_of(*m)) {
            out.push_back(fmt::format("{} should be \u2265 {}", path, bound_text(*number_of(*m))));
        }
        if (const auto* m = s.if_contains("maximum"); m != nullptr && number_of(*m) && *x > *number_of(*m)) {
            out.push_back(fmt::format("{} should be \u2264 {}", path, bound_text(*number_of(*m))));
        }
    }
    if (v.is_array()) {
        const auto n = static_cast<double>(v.get_array().size());
        if (const auto* m = s.if_contains("minItems"); m != nullptr && number_of(*m) && n < *number_of(*m)) {
            out.push_back(fmt::format("{} should have at least {} items", path, bound_text(*number_of(*m))));
        }
        if (const auto* m = s.if_contains("maxItems"); m != nullptr && number_of(*m) && n > *number_of(*m)) {
            out.push_back(fmt::format("{} should have at most {} items", path, bound_text(*number_of(*m))));
        }
        if (const auto* items = s.if_contains("items"); items != nullptr && items->is_object()) {
            std::size_t i = 0;
            for (const auto& e : v.get_array()) validate(e, *items, fmt::format("{}[{}]", path, i++), out);
        }
    }
    if (v.is_object()) validate_object(v.get_object(), s, path, out);
}

std::optional<bj::value> parse_whole(std::string_view text) {
    // The shared reader: bounded depth, numbers read exactly.
    auto v = kavro_core::json::parse(text);
    if (!v) return std::nullopt;
    return std::move(*v);
}

bool kind_wanted(const bj::value& v, const std::optional<std::string>& want) {
    if (!v.is_object() && !v.is_array()) return false;
    return !want || (*want == "object" ? v.is_object() : *want == "array" && v.is_array());
}

const kavro_core::pattern::Pattern& fence() {
    static const kavro_core::pattern::Pattern p("(?s)```(?:json|JSON)?\\s*\\n?(.*?)```");
    return p;
}

}  // namespace

std::vector<std::string> validate_at(const bj::value& value, const bj::value& schema, std::string_view path) {
    std::vector<std::string> out;
    validate(value, schema, std::string(path), out);
    return out;
}

std::string repair_prompt(std::string_view prompt, const bj::value& schema, std::string_view answer,
                          const std::vector<std::string>& errors) {
    std::string shown =
        kavro_core::text::utf16_length(answer) <= 2000 ? std::string(answer) : jstext::slice(answer, 2000) + "\u2026";
    std::string error_line;
    for (std::size_t i = 0; i < errors.size() && i < 5; ++i) error_line += (i > 0 ? "; " : "") + errors[i];
    if (errors.empty()) error_line = "no JSON found";
    return fmt::format(
        "{}\n\nYour previous answer was not valid JSON for the required schema ({}).\nPrevious answer:\n{}\n\n"
        "Return only valid JSON that matches this JSON Schema, with no other text:\n{}",
        prompt, error_line, shown, jstext::stringify(schema));
}

bj::value prune_nulls(const bj::value& value, const bj::value& schema) {
    const bj::object* s = schema.is_object() ? &schema.get_object() : nullptr;
    if (s != nullptr && value.is_array()) {
        if (const auto* items = object_member(*s, "items")) {
            bj::array out;
            for (const auto& e : value.get_array()) out.push_back(prune_nulls(e, *items));
            return out;
        }
    }
    if (s != nullptr && value.is_object()) {
        if (const auto* props = object_member(*s, "properties")) {
            std::vector<std::string_view> required;
            if (const auto* r = s->if_contains("required"); r != nullptr && r->is_array()) {
                for (const auto& e : r->get_array())
                    if (e.is_string()) required.push_back(e.get_string());
            }
            bj::object out;
            for (const auto& m : value.get_object()) {
                const auto* ps = props->if_contains(m.key());
                if (ps == nullptr) {
                    out.emplace(m.key(), m.value());
                } else if (!m.value().is_null() ||
                           std::find(required.begin(), required.end(), m.key()) != required.end()) {
                    out.emplace(m.key(), prune_nulls(m.value(), *ps));
                }
            }
            return out;
        }
    }
    return value;
}

std::optional<std::string> top_kind(const bj::value& schema) {
    if (!schema.is_object()) return std::nullopt;
    const auto* t = schema.get_object().if_contains("type");
    if (t != nullptr && t->is_string() && (t->get_string() == "object" || t->get_string() == "array")) {
        return std::string(t->get_string());
    }
    return std::nullopt;
}

std::vector<std::pair<std::size_t, std::size_t>> json_spans(std::string_view text) {
    struct Open {
        char closer;
        std::size_t at;
    };
    std::vector<Open> stack;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (stack.empty()) {
            if (c == '[' || c == '{') stack.push_back({c == '[' ? ']' : '}', i});
            continue;
        }
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            stack.push_back({c == '[' ? ']' : '}', i});
        } else if (c == ']' || c == '}') {
            const Open top = stack.back();
            stack.pop_back();
            if (top.closer == c) {
                spans.emplace_back(top.at, i);
            } else {
                stack.clear();
            }
        }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    return spans;
}

std::optional<bj::value> extract_first_json(std::string_view text, const std::optional<std::string>& want) {
    const std::string cut = jstext::slice(kavro_core::text::trim(text), MAX_TEXT_UNITS);
    if (cut.empty()) return std::nullopt;
    if (auto whole = parse_whole(cut); whole && kind_wanted(*whole, want)) return whole;
    std::vector<std::string_view> candidates;
    fence().each(cut, [&](const kavro_core::pattern::Pattern::Match& m) {
        if (m.groups[0]) candidates.push_back(*m.groups[0]);
    });
    candidates.emplace_back(cut);
    int attempts = 0;
    for (const auto candidate : candidates) {
        for (const auto& [first, last] : json_spans(candidate)) {
            const char opener = candidate[first];
            if (want && ((*want == "object" && opener != '{') || (*want == "array" && opener != '['))) continue;
            if (++attempts > MAX_SPAN_PARSES) return std::nullopt;
            if (auto v = parse_whole(candidate.substr(first, last - first + 1))) return v;
        }
    }
    return std::nullopt;
}

}  // namespace kavro_ai::json
