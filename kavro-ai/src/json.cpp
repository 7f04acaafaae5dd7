/*
 * Digs a JSON value out of a model's free-form answer and words what is wrong with it against a
 * schema. extract_first_json tries the whole text first, then the spans that json_spans finds in
 * fenced blocks, then those in the full text. The other functions take that value or the raw
 * answer further: prune_nulls drops optional nulls, validate_at lists breaches as sentences, and
 * repair_prompt builds the next request from them. No mutable state is shared, so the order of
 * these steps is the caller's.
 */
#include "kavro_ai/json.h"

#include <fmt/format.h>
#include <algorithm>
#include <boost/json/parse.hpp>
#include <cmath>

#include "kavro_ai/jstext.h"
#include "kavro_core/json.h"
#include "kavro_core/json_schema.h"
#include "kavro_core/pattern.h"
#include "kavro_core/text.h"

namespace kavro_ai::json {

namespace bj = boost::json;

// A whole number beyond 2^53 may be rounded by the cast: 9007199254740993 becomes
// 9007199254740992.
std::optional<double> number_of(const bj::value& v) {
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    if (v.is_double()) return v.get_double();
    return std::nullopt;
}

namespace {

// Counted in UTF-16 units, not bytes, because the cut is made by jstext::slice.
constexpr std::size_t MAX_TEXT_UNITS = 2'000'000;
// Nested spans overlap, so each failed parse may read nearly the whole text again; this caps that
// cost.
constexpr int MAX_SPAN_PARSES = 25;

// A bound: a whole number without a point below 1e21, otherwise the shortest plain decimal.
std::string bound_text(const bj::object& s, std::string_view keyword) {
    const auto* b = s.if_contains(keyword);
    // An absent or non-numeric bound gives an empty string, so the sentence is still built but
    // ends after its sign or words.
    return b != nullptr && number_of(*b) ? jstext::num(*number_of(*b)) : std::string{};
}

const bj::object* object_member(const bj::object& s, std::string_view key) {
    const auto* v = s.if_contains(key);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

// "string", or "string or null" for a list of kinds.
std::string kinds_text(const bj::value& types) {
    if (types.is_string()) return std::string(types.get_string());
    std::string out;
    if (const auto* list = types.if_array()) {
        // Entries that aren't strings are skipped: ["string", 5, "null"] gives "string or null".
        for (const auto& t : *list) {
            if (!t.is_string()) continue;
            out += (out.empty() ? "" : " or ") + std::string(t.get_string());
        }
    }
    return out;
}

// One breach in the words a model is shown when it is asked again.
std::string breach_text(const kavro_core::json_schema::Breach& b) {
    const std::string_view k = b.keyword;
    // Must come before the dereference below: a breach may carry no schema object, and then only
    // its path can be told.
    if (b.schema == nullptr) return fmt::format("{} is not allowed", b.path);
    const bj::object& s = *b.schema;
    // at() throws on an absent key, so this relies on a "type" breach carrying the very schema
    // object that holds "type"; "enum" and "pattern" rely on the same.
    if (k == "type") return fmt::format("{} should be {}", b.path, kinds_text(s.at("type")));
    if (k == "enum") return fmt::format("{} should be one of {}", b.path, jstext::stringify(s.at("enum")));
    if (k == "minimum") return fmt::format("{} should be \u2265 {}", b.path, bound_text(s, k));
    if (k == "maximum") return fmt::format("{} should be \u2264 {}", b.path, bound_text(s, k));
    if (k == "exclusiveMinimum") return fmt::format("{} should be > {}", b.path, bound_text(s, k));
    if (k == "exclusiveMaximum") return fmt::format("{} should be < {}", b.path, bound_text(s, k));
    if (k == "minLength") return fmt::format("{} should have at least {} characters", b.path, bound_text(s, k));
    if (k == "maxLength") return fmt::format("{} should have at most {} characters", b.path, bound_text(s, k));
    if (k == "pattern") {
        return fmt::format("{} should match the pattern {}", b.path, jstext::stringify(s.at("pattern")));
    }
    if (k == "minItems") return fmt::format("{} should have at least {} items", b.path, bound_text(s, k));
    if (k == "maxItems") return fmt::format("{} should have at most {} items", b.path, bound_text(s, k));
    if (k == "required") return fmt::format("{}.{} is missing", b.path, b.member);
    // Every keyword not handled above ends here and is worded as a member that may not be there.
    return fmt::format("{}.{} is not allowed", b.path, b.member);
}

std::optional<bj::value> parse_whole(std::string_view text) {
    // The shared reader: bounded depth, numbers read exactly.
    auto v = kavro_core::json::parse(text);
    if (!v) return std::nullopt;
    return std::move(*v);
}

bool kind_wanted(const bj::value& v, const std::optional<std::string>& want) {
    // A scalar is refused even when no kind is wanted, so an answer that is just 42 doesn't count
    // as found JSON.
    if (!v.is_object() && !v.is_array()) return false;
    return !want || (*want == "object" ? v.is_object() : *want == "array" && v.is_array());
}

const kavro_core::pattern::Pattern& fence() {
    // Built once, on the first call. The lazy group ends at the nearest closing fence, and (?s)
    // lets it run over line breaks. A language tag other than json or JSON stays in the captured
    // text, where json_spans passes over it as prose.
    static const kavro_core::pattern::Pattern p("(?s)```(?:json|JSON)?\\s*\\n?(.*?)```");
    return p;
}

}  // namespace

std::vector<std::string> validate_at(const bj::value& value, const bj::value& schema, std::string_view path) {
    // The one schema check of the code base, as the standard reads it; every breach is told, so that a model asked
    // again can mend them all at once.
    std::vector<std::string> out;
    for (const auto& breach : kavro_core::json_schema::every_breach(schema, value, {}, std::string(path))) {
        out.push_back(breach_text(breach));
    }
    return out;
}

std::string repair_prompt(std::string_view prompt, const bj::value& schema, std::string_view answer,
                          const std::vector<std::string>& errors) {
    // The ellipsis is added only when something was cut, so an answer of exactly 2000 UTF-16 units
    // is shown as it is.
    std::string shown =
        kavro_core::text::utf16_length(answer) <= 2000 ? std::string(answer) : jstext::slice(answer, 2000) + "\u2026";
    std::string error_line;
    // Of seven errors the first five are joined with "; " and the rest are dropped. An empty list
    // is taken to mean that no JSON was found, so don't call this for an answer that passed.
    for (std::size_t i = 0; i < errors.size() && i < 5; ++i) error_line += (i > 0 ? "; " : "") + errors[i];
    if (errors.empty()) error_line = "no JSON found";
    return fmt::format(
        "{}\n\nYour previous answer was not valid JSON for the required schema ({}).\nPrevious answer:\n{}\n\n"
        "Return only valid JSON that matches this JSON Schema, with no other text:\n{}",
        prompt, error_line, shown, jstext::stringify(schema));
}

// Builds a pruned copy by walking value and schema together. With properties a and b and only a
// required, {"a":null,"b":null,"c":null} becomes {"a":null,"c":null}: b is optional, a is
// required, and c is unknown to the schema.
bj::value prune_nulls(const bj::value& value, const bj::value& schema) {
    const bj::object* s = schema.is_object() ? &schema.get_object() : nullptr;
    if (s != nullptr && value.is_array()) {
        if (const auto* items = object_member(*s, "items")) {
            bj::array out;
            // Null elements stay, since dropping one would shift the positions of those after it.
            for (const auto& e : value.get_array()) out.push_back(prune_nulls(e, *items));
            return out;
        }
    }
    if (s != nullptr && value.is_object()) {
        if (const auto* props = object_member(*s, "properties")) {
            // These views point into the schema's own strings, which outlive the call.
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
    // Scalars end here, and so do containers whose schema has no usable "items" or "properties";
    // nulls inside those are kept.
    return value;
}

std::optional<std::string> top_kind(const bj::value& schema) {
    if (!schema.is_object()) return std::nullopt;
    const auto* t = schema.get_object().if_contains("type");
    // A list such as ["object","null"] gives no kind; extract_first_json without a wanted kind
    // accepts either container.
    if (t != nullptr && t->is_string() && (t->get_string() == "object" || t->get_string() == "array")) {
        return std::string(t->get_string());
    }
    return std::nullopt;
}

// Pairs brackets with a stack and returns the byte positions of opener and closer, both inclusive.
// For x {"a":[1]} the inner pair (7,9) closes first, then (2,10); sorting puts the outer one in
// front.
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
        // Outside all brackets quotes mean nothing, so a stray quote in prose can't hide the JSON
        // after it.
        if (stack.empty()) {
            if (c == '[' || c == '{') stack.push_back({c == '[' ? ']' : '}', i});
            continue;
        }
        if (in_string) {
            if (c == '\\') {
                // Steps over the escaped byte, so that \" doesn't end the string.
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
                // A wrong closer, as in {[1}, discards every open bracket and the scan starts
                // afresh; spans already closed are kept.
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
    // The candidates are views into cut, which therefore has to live until the search ends.
    std::vector<std::string_view> candidates;
    fence().each(cut, [&](const kavro_core::pattern::Pattern::Match& m) {
        if (m.groups[0]) candidates.push_back(*m.groups[0]);
    });
    // The full text comes last, so a fenced block wins over brackets in the prose before it.
    candidates.emplace_back(cut);
    int attempts = 0;
    for (const auto candidate : candidates) {
        for (const auto& [first, last] : json_spans(candidate)) {
            const char opener = candidate[first];
            // Spans of the wrong kind are skipped before counting, so they use up no attempts.
            if (want && ((*want == "object" && opener != '{') || (*want == "array" && opener != '['))) continue;
            // The count runs across all candidates: the 26th attempt ends the whole search, not
            // just this block.
            if (++attempts > MAX_SPAN_PARSES) return std::nullopt;
            if (auto v = parse_whole(candidate.substr(first, last - first + 1))) return v;
        }
    }
    return std::nullopt;
}

}  // namespace kavro_ai::json
