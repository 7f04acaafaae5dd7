/*
 * Checks a Boost.JSON value against a schema by walking the two trees side by side: a value's own
 * keywords are tested first, then the walk goes down into list items and object members with the
 * part of the schema that governs them. The search for the first breach and the list of every
 * breach share this one walk and differ only in whether a breach ends it or is collected. A second
 * walk picks sub-schemas in much the same way but changes the value, giving strings the spelling
 * their schema lists. Keywords not looked up here have no effect. The one state kept between calls
 * is a table of compiled patterns, guarded by a lock.
 */
#include "kavro_core/json_schema.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

namespace kavro_core::json_schema {

namespace bj = boost::json;

namespace {

// None for an absent keyword (a null pointer) as well as for one that is not a number, so callers
// treat both as no limit set. Integers are converted too, so limits are compared as doubles.
std::optional<double> number_of(const bj::value* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->to_number<double>();
}

// A type name not listed here fits no value, so a schema that uses one refuses everything.
bool of_type(std::string_view type, const bj::value& v) {
    if (type == "null") return v.is_null();
    if (type == "boolean") return v.is_bool();
    if (type == "string") return v.is_string();
    if (type == "array") return v.is_array();
    if (type == "object") return v.is_object();
    // An infinity is no JSON number: it stands for one too large to hold.
    if (type == "number") return v.is_number() && !(v.is_double() && !std::isfinite(v.get_double()));
    // A whole number may be kept as a double: 3.0 equals its truncation and passes, 3.5 truncates
    // to 3 and does not. The finiteness test is needed because truncating an infinity gives the
    // same infinity.
    if (type == "integer") {
        if (v.is_int64() || v.is_uint64()) return true;
        return v.is_double() && std::isfinite(v.get_double()) && std::trunc(v.get_double()) == v.get_double();
    }
    return false;
}

// With a list of types, one that fits is enough, and an empty list fits nothing. A `type` that is
// neither a string nor a list sets no limit.
bool of_types(const bj::value& types, const bj::value& v) {
    if (types.is_string()) return of_type(types.get_string(), v);
    if (const auto* list = types.if_array()) {
        return std::any_of(list->begin(), list->end(),
                           [&](const bj::value& t) { return t.is_string() && of_type(t.get_string(), v); });
    }
    return true;
}

// Whether a whole number and another whole number are equal, whatever form each is kept in.
bool same_whole(const bj::value& a, const bj::value& b) {
    // Neither number may be a double here; `same` sees to that before calling.
    if (a.is_int64() && b.is_int64()) return a.get_int64() == b.get_int64();
    if (a.is_uint64() && b.is_uint64()) return a.get_uint64() == b.get_uint64();
    // The two forms differ from here on, so exactly one is signed: `s` is that one and `u` the
    // unsigned one.
    const auto& s = a.is_int64() ? a : b;
    const auto& u = a.is_int64() ? b : a;
    // The sign is tested before the cast because a negative number wraps: -1 would become
    // 18446744073709551615 and equal that unsigned value.
    return s.get_int64() >= 0 && static_cast<std::uint64_t>(s.get_int64()) == u.get_uint64();
}

// The unit matters to the length limits: U+1F600 is two UTF-16 units, so counted that way it
// breaks a `maxLength` of 1.
std::size_t length_of(std::string_view text, Lengths lengths) {
    return lengths == Lengths::Utf16Units ? kavro_core::text::utf16_length(text) : kavro_core::utf8::count(text);
}

// The patterns of the tables' schemas, each compiled once and kept for every later check on any thread.
std::shared_ptr<const pattern::Pattern> compiled(std::string_view source) {
    static std::mutex guard;
    // `std::less<>` lets the lookup take the view as it is; a string is built only when a pattern
    // is added.
    static std::map<std::string, std::shared_ptr<const pattern::Pattern>, std::less<>> known;
    constexpr std::size_t MOST_KEPT = 256;
    // Held through compiling as well, so two threads asking for the same new pattern don't both
    // compile it.
    const std::lock_guard lock(guard);
    if (const auto it = known.find(source); it != known.end()) return it->second;
    std::shared_ptr<const pattern::Pattern> made;
    try {
        made = std::make_shared<const pattern::Pattern>(source, pattern::Pattern::Syntax::EcmaScript);
    } catch (const std::logic_error&) {
        // A pattern that does not compile takes no text.
    }
    // Emptying the table at its bound doesn't disturb a check under way, since the caller's shared
    // pointer keeps its pattern alive.
    if (known.size() >= MOST_KEPT) known.clear();
    // A null is stored too, so a pattern that failed to compile is not tried again while its entry
    // stays.
    known.emplace(std::string(source), made);
    return made;
}

// The root's path is empty and gets no dot before the first key: "a" under the root, then "a.b"
// under that.
std::string member_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string item_path(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

// The looser comparison is for two strings only; other pairs go through `same`, so a listed 1
// takes a given 1.0.
bool listed(const bj::array& words, const bj::value& v, Words how) {
    return std::any_of(words.begin(), words.end(), [&](const bj::value& w) {
        if (how == Words::CaseAndBlanksAside && w.is_string() && v.is_string()) {
            return same_word(w.get_string(), v.get_string());
        }
        return same(w, v);
    });
}

// Walks a value and its schema. With `every` set, each breach is added to it and the walk goes on past it (none is
// returned); without, the first breach ends the walk and is returned.
struct Check {
    // A reference, so the options have to outlive the check.
    const Options& options;
    std::vector<Breach>* every = nullptr;

    // Callers return only when this gives a breach back. That lets the same lines stop at the
    // first one or, when collecting, carry on to the next test.
    std::optional<Breach> said(Breach b) const {
        if (every == nullptr) return b;
        every->push_back(std::move(b));
        return std::nullopt;
    }

    // The order of the tests decides which breach is the first: type, number limits, `enum`,
    // string limits, then what the list or object holds.
    std::optional<Breach> at(const bj::value& schema, const bj::value& v, const std::string& path) const {
        if (schema.is_bool()) {
            if (schema.get_bool()) return std::nullopt;
            return said(Breach{path, "false", &v, nullptr, {}});
        }
        const auto* s = schema.if_object();
        // A schema that is neither a boolean nor an object sets no limit.
        if (s == nullptr) return std::nullopt;
        const auto breach = [&](std::string_view keyword) { return said(Breach{path, keyword, &v, s, {}}); };
        // A value of the wrong kind is said alone: what its schema says below that kind doesn't apply to it.
        if (const auto* types = s->if_contains("type"); types != nullptr && !of_types(*types, v)) {
            // Returns in both modes: when collecting, the breach is already in the list and the
            // empty result just ends the walk of this value.
            return breach("type");
        }
        if (v.is_number()) {
            if (const auto b = number(*s, v.to_number<double>())) {
                if (auto first = breach(*b)) return first;
            }
        }
        if (const auto* words = s->if_contains("enum"); words != nullptr && words->is_array()) {
            if (!listed(words->get_array(), v, options.words)) {
                if (auto first = breach("enum")) return first;
            }
        }
        if (v.is_string()) {
            if (const auto b = text(*s, v.get_string())) {
                if (auto first = breach(*b)) return first;
            }
        }
        // A value is a list or an object, never both, so each branch can end the walk with its own
        // result.
        if (const auto* list = v.if_array()) return array(*s, *list, v, path);
        if (const auto* object = v.if_object()) return members(*s, *object, v, path);
        return std::nullopt;
    }

    // Names one broken limit at most, even when collecting. With `minimum` 0 and
    // `exclusiveMinimum` 0, a value of 0 passes the first (0 < 0 is false) and breaks the second
    // (0 <= 0).
    static std::optional<std::string_view> number(const bj::object& s, double n) {
        if (const auto b = number_of(s.if_contains("minimum")); b && n < *b) return "minimum";
        if (const auto b = number_of(s.if_contains("maximum")); b && n > *b) return "maximum";
        if (const auto b = number_of(s.if_contains("exclusiveMinimum")); b && n <= *b) return "exclusiveMinimum";
        if (const auto b = number_of(s.if_contains("exclusiveMaximum")); b && n >= *b) return "exclusiveMaximum";
        return std::nullopt;
    }

    // Like `number`, gives only the first keyword broken: a text too short is not tried against
    // the pattern.
    std::optional<std::string_view> text(const bj::object& s, std::string_view t) const {
        const auto least = number_of(s.if_contains("minLength"));
        const auto most = number_of(s.if_contains("maxLength"));
        // The text is walked to count its length only if a limit needs it, and then once for both.
        if (least || most) {
            const auto length = static_cast<double>(length_of(t, options.lengths));
            if (least && length < *least) return "minLength";
            if (most && length > *most) return "maxLength";
        }
        if (const auto* p = s.if_contains("pattern"); p != nullptr && p->is_string()) {
            const auto re = compiled(p->get_string());
            // A pattern that did not compile comes back null and counts as not matched.
            if (re == nullptr || !re->find(t)) return "pattern";
        }
        return std::nullopt;
    }

    // When collecting, a list of the wrong size still has its items checked.
    std::optional<Breach> array(const bj::object& s, const bj::array& list, const bj::value& v,
                                const std::string& path) const {
        const auto size = static_cast<double>(list.size());
        if (const auto b = number_of(s.if_contains("minItems")); b && size < *b) {
            if (auto first = said(Breach{path, "minItems", &v, &s, {}})) return first;
        }
        if (const auto b = number_of(s.if_contains("maxItems")); b && size > *b) {
            if (auto first = said(Breach{path, "maxItems", &v, &s, {}})) return first;
        }
        const auto* items = s.if_contains("items");
        if (items == nullptr) return std::nullopt;
        // One schema holds every item; a list of schemas holds the items at their places, the rest are free.
        const auto* places = items->if_array();
        for (std::size_t i = 0; i < list.size(); ++i) {
            // With two places and three items, index 2 is past the last place and gets null. Later
            // indexes would too, so the loop can end there.
            const bj::value* own = places == nullptr ? items : i < places->size() ? &(*places)[i] : nullptr;
            if (own == nullptr) break;
            if (auto why = at(*own, list[i], item_path(path, i))) return why;
        }
        return std::nullopt;
    }

    std::optional<Breach> members(const bj::object& s, const bj::object& given, const bj::value& v,
                                  const std::string& path) const {
        // Stands in for `properties` that are absent or not an object, so the reference below
        // always has something to bind to. Every given member then counts as an extra one.
        static const bj::object NONE;
        const auto* props = s.if_contains("properties");
        const bj::object& properties = props != nullptr && props->is_object() ? props->get_object() : NONE;
        const auto extras = [&]() -> std::optional<Breach> {
            const auto* extra = s.if_contains("additionalProperties");
            if (extra == nullptr) return std::nullopt;
            for (const auto& member : given) {
                if (properties.contains(member.key())) continue;
                // A plain false is handled here rather than by `at`, which would report the
                // keyword "false" at the member's path. This way the breach carries the object's
                // path and the member's name. Other schemas are applied to the extra member as to
                // a listed one.
                if (extra->is_bool() && !extra->get_bool()) {
                    if (auto first = said(Breach{path, "additionalProperties", &v, &s, std::string(member.key())})) {
                        return first;
                    }
                } else if (auto why = at(*extra, member.value(), member_path(path, member.key()))) {
                    return why;
                }
            }
            return std::nullopt;
        };
        const auto inner = [&]() -> std::optional<Breach> {
            // Goes in the schema's order, not the value's, so which breach comes first doesn't
            // depend on how the caller ordered the members.
            for (const auto& property : properties) {
                const auto* member = given.if_contains(property.key());
                // An absent member is no breach here; only `required` asks for it.
                if (member == nullptr) continue;
                if (auto why = at(property.value(), *member, member_path(path, property.key()))) return why;
            }
            return std::nullopt;
        };
        const auto missing = [&]() -> std::optional<Breach> {
            const auto* needed = s.if_contains("required");
            if (needed == nullptr || !needed->is_array()) return std::nullopt;
            for (const auto& key : needed->get_array()) {
                if (key.is_string() && !given.contains(key.get_string())) {
                    if (auto first = said(Breach{path, "required", &v, &s, std::string(key.get_string())})) {
                        return first;
                    }
                }
            }
            return std::nullopt;
        };
        // The first breach is a member not taken before anything else (a caller's misspelt name explains the
        // rest); the list of every breach reads as one mends them: what is missing, then the members' own
        // breaches, then the members not taken.
        if (every != nullptr) {
            (void)missing();
            (void)inner();
            (void)extras();
            return std::nullopt;
        }
        if (auto why = extras()) return why;
        if (auto why = inner()) return why;
        return missing();
    }
};

}  // namespace

// The breach is handed the addresses of the schema and the value, not copies, so keep both alive
// and unchanged while it is in use.
std::optional<Breach> first_breach(const bj::value& schema, const bj::value& value, const Options& options,
                                   const std::string& path) {
    return Check{options}.at(schema, value, path);
}

std::vector<Breach> every_breach(const bj::value& schema, const bj::value& value, const Options& options,
                                 const std::string& path) {
    // With this list set, the walk returns none, so its result can be dropped; the breaches are in
    // the list in the order they were met.
    std::vector<Breach> every;
    (void)Check{options, &every}.at(schema, value, path);
    return every;
}

// Gives a string the spelling of the listed word it matches: with "Red" listed and blanks and case
// set aside, " red " becomes "Red". Nothing is checked or reported, and a string that matches no
// word stays as it is.
void as_listed(const bj::value& schema, bj::value& value, const Options& options) {
    const auto* s = schema.if_object();
    if (s == nullptr) return;
    if (const auto* words = s->if_contains("enum"); words != nullptr && words->is_array() && value.is_string()) {
        for (const auto& w : words->get_array()) {
            // The first word that matches wins. In the exact mode a match equals the value
            // already, so the assignment changes nothing.
            if (w.is_string() &&
                (options.words == Words::CaseAndBlanksAside ? same_word(w.get_string(), value.get_string())
                                                            : w == value)) {
                value = w;
                break;
            }
        }
    }
    if (auto* list = value.if_array()) {
        const auto* items = s->if_contains("items");
        if (items == nullptr) return;
        const auto* places = items->if_array();
        for (std::size_t i = 0; i < list->size(); ++i) {
            // Picks an item's schema as the check does, so both walks apply the same `enum` to the
            // same item.
            const bj::value* own = places == nullptr ? items : i < places->size() ? &(*places)[i] : nullptr;
            if (own == nullptr) break;
            as_listed(*own, (*list)[i], options);
        }
    }
    if (auto* object = value.if_object()) {
        const auto* props = s->if_contains("properties");
        const auto* properties = props != nullptr ? props->if_object() : nullptr;
        const auto* extra = s->if_contains("additionalProperties");
        // Only the members' values change, never their keys, so the object can be walked while it
        // is edited.
        for (auto& member : *object) {
            const auto* own = properties != nullptr ? properties->if_contains(member.key()) : nullptr;
            // `additionalProperties` applies only to a member without a schema of its own. If it
            // is a boolean, the call below returns at once.
            if (own == nullptr) own = extra;
            if (own != nullptr) as_listed(*own, member.value(), options);
        }
    }
}

bool same(const bj::value& a, const bj::value& b) {
    // Has to come before the comparison of kinds: 1 may be signed, unsigned or a double, and these
    // are different kinds but equal numbers.
    if (a.is_number() && b.is_number()) {
        // Whole numbers are compared as integers because a double can't tell all of them apart:
        // 9007199254740993 would round to 9007199254740992.
        if (!a.is_double() && !b.is_double()) return same_whole(a, b);
        return a.to_number<double>() == b.to_number<double>();
    }
    if (a.kind() != b.kind()) return false;
    if (const auto* x = a.if_array()) {
        const auto& y = b.get_array();
        // The sizes are compared first, since `std::equal` reads as many elements of `y` as `x`
        // has.
        return x->size() == y.size() && std::equal(x->begin(), x->end(), y.begin(), same);
    }
    if (const auto* x = a.if_object()) {
        const auto& y = b.get_object();
        // The order of members doesn't matter. Keys within an object are unique, so equal sizes
        // and each key of `x` found in `y` leave no member of `y` over.
        return x->size() == y.size() && std::all_of(x->begin(), x->end(), [&](const auto& m) {
                   const auto* other = y.if_contains(m.key());
                   return other != nullptr && same(m.value(), *other);
               });
    }
    // Only nulls, booleans and strings of one kind get this far.
    return a == b;
}

// Blanks are dropped from the ends of the given text only; the listed word is taken as written,
// and blanks inside either one count. Letters are compared byte by byte, with case folded by the C
// locale in force.
bool same_word(std::string_view listed, std::string_view given) {
    // The cast is needed because `std::isspace` is undefined for a negative `char`, which a byte
    // of non-ASCII text can be; the same goes for `std::tolower` below.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!given.empty() && blank(given.front())) given.remove_prefix(1);
    while (!given.empty() && blank(given.back())) given.remove_suffix(1);
    return listed.size() == given.size() && std::equal(listed.begin(), listed.end(), given.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace kavro_core::json_schema
