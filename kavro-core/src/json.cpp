/*
 * Supplies the shared rules for JSON values: comparing them, choosing how a number is stored, and
 * reading them as C++ types. There are two styles of reading. The read_ functions return an error
 * whose text names what was found and what was expected, while num_of, str_of and flag_of quietly
 * give nothing or false. Both styles get their numbers from as_number, apart from read_u32, which
 * accepts integers alone.
 */
#include "kavro_core/json.h"

#include "detail/member.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kavro_core::json {

namespace {

// From 2^53 on, a double can no longer tell every whole number from its neighbour.
constexpr double TWO_POW_53 = 9007199254740992.0;
constexpr double NINE_E15 = 9000000000000000.0;

// Whole numbers below the bound become integers, so 12.0 is stored as 12 and 12.5 stays a double.
// The bound is exclusive: 9e15 becomes an integer through num but stays a double through
// num_value. NaN and the infinities become null.
Value number_form(double x, double bound) {
    if (std::isfinite(x) && std::fabs(x) < bound && x - std::trunc(x) == 0.0) {
        return Value(static_cast<std::int64_t>(x));  // -0.0 becomes 0
    }
    if (std::isfinite(x)) return Value(x);
    return Value(nullptr);
}

}  // namespace

bool equal(const Object& a, const Object& b) {
    if (a.size() != b.size()) return false;
    // Members are looked up by key, so their order doesn't matter. Keys are unique and the sizes
    // already match, so checking one direction is enough.
    for (const auto& kv : a) {
        const Value* other = b.if_contains(kv.key());
        if (other == nullptr || !equal(kv.value(), *other)) return false;
    }
    return true;
}

bool equal(const Array& a, const Array& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!equal(a[i], b[i])) return false;
    }
    return true;
}

bool equal(const Value& a, const Value& b) {
    if (a.is_object() && b.is_object()) return equal(a.get_object(), b.get_object());
    if (a.is_array() && b.is_array()) return equal(a.get_array(), b.get_array());
    // Anything else is compared without a copy by the library (and a container never equals a value of another kind).
    return a == b;
}

Value num(double x) { return number_form(x, TWO_POW_53); }

Value num_value(double x) { return number_form(x, NINE_E15); }

// Names a value for an error message. Scalars show their content, as in integer `5`, while arrays
// and objects give just their kind, which keeps messages short.
std::string describe(const Value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return "null";
        case boost::json::kind::bool_:
            return v.get_bool() ? "boolean `true`" : "boolean `false`";
        case boost::json::kind::int64:
            return fmt::format("integer `{}`", v.get_int64());
        case boost::json::kind::uint64:
            return fmt::format("integer `{}`", v.get_uint64());
        case boost::json::kind::double_: {
            std::string s = "floating point `";
            double d = v.get_double();
            if (std::isfinite(d)) {
                append_double(s, d);
            } else {
                // These have no JSON spelling, so they are named here instead of going through
                // append_double.
                s += std::isnan(d) ? "NaN" : (d > 0 ? "inf" : "-inf");
            }
            s += "`";
            return s;
        }
        case boost::json::kind::string: {
            std::string s = "string ";
            append_quoted(s, v.get_string());
            return s;
        }
        case boost::json::kind::array:
            return "sequence";
        case boost::json::kind::object:
            return "map";
    }
    return "value";
}

// Reading 5 where text is wanted gives "invalid type: integer `5`, expected a string".
ReadError wrong_type(const Value& found, std::string_view expected) {
    return ReadError{fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}

ReadError missing_field(std::string_view key) { return ReadError{fmt::format("missing field `{}`", key)}; }

ReadError duplicate_field(std::string_view key) { return ReadError{fmt::format("duplicate field `{}`", key)}; }

// The wording follows the number of choices: `a` alone, `a` or `b` for two, and one of `a`, `b`,
// `c` from three on.
ReadError unknown_variant(std::string_view text, std::initializer_list<std::string_view> variants) {
    std::string list;
    std::size_t n = variants.size();
    std::size_t i = 0;
    if (n > 2) list = "one of ";
    for (std::string_view v : variants) {
        if (i > 0) list += n == 2 ? " or " : ", ";
        fmt::format_to(std::back_inserter(list), "`{}`", v);
        ++i;
    }
    if (n == 0) list = "no variants";
    return ReadError{fmt::format("unknown variant `{}`, expected {}", text, list)};
}

ReadError invalid_length(std::size_t n, std::string_view expected) {
    return ReadError{fmt::format("invalid length {}, expected {}", n, expected)};
}

std::optional<double> as_number(const Value& v) {
    switch (v.kind()) {
        case boost::json::kind::int64:
            return static_cast<double>(v.get_int64());
        case boost::json::kind::uint64:
            return static_cast<double>(v.get_uint64());
        case boost::json::kind::double_:
            // NaN and the infinities have no JSON form: a document holding one would be written with `null` in
            // its place and read back differently, so every reader treats them as a wrong value.
            if (!std::isfinite(v.get_double())) return std::nullopt;
            return v.get_double();
        default:
            return std::nullopt;
    }
}

// A double that is NaN or infinite fails here too, and the message then shows it as the value
// found.
Read<double> read_f64(const Value& v) {
    if (auto n = as_number(v)) return *n;
    return tl::make_unexpected(wrong_type(v, "f64"));
}

Read<std::string> read_string(const Value& v) {
    if (v.is_string()) return std::string(v.get_string());
    return tl::make_unexpected(wrong_type(v, "a string"));
}

Read<bool> read_bool(const Value& v) {
    if (v.is_bool()) return v.get_bool();
    return tl::make_unexpected(wrong_type(v, "a boolean"));
}

// Returns a copy of the array, so the result doesn't depend on the document staying alive.
Read<Array> read_array(const Value& v) {
    if (v.is_array()) return v.get_array();
    return tl::make_unexpected(wrong_type(v, "a sequence"));
}

Read<std::uint32_t> read_u32(const Value& v) {
    // The same number may be held as a signed or an unsigned integer, so both kinds are checked.
    // 4294967295 is the largest value accepted.
    if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 0xFFFFFFFFLL) {
        return static_cast<std::uint32_t>(v.get_int64());
    }
    if (v.is_uint64() && v.get_uint64() <= 0xFFFFFFFFULL) return static_cast<std::uint32_t>(v.get_uint64());
    // An integer out of range is reported as an invalid value, such as -1, and any other kind as
    // an invalid type. A double is refused even when whole, so 3.0 fails.
    if (v.is_int64() || v.is_uint64()) {
        std::string found =
            v.is_int64() ? fmt::format("integer `{}`", v.get_int64()) : fmt::format("integer `{}`", v.get_uint64());
        return tl::make_unexpected(ReadError{fmt::format("invalid value: {}, expected u32", found)});
    }
    return tl::make_unexpected(wrong_type(v, "u32"));
}

Read<std::vector<std::string>> read_strings(const Value& v) {
    if (!v.is_array()) return tl::make_unexpected(wrong_type(v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.get_array().size());
    for (const Value& e : v.get_array()) {
        // One wrong element fails the whole list, and the error describes that element rather than
        // the array.
        if (!e.is_string()) return tl::make_unexpected(wrong_type(e, "a string"));
        out.emplace_back(e.get_string());
    }
    return out;
}

// A missing key, a value that is no number and a double that isn't finite all give the same empty
// result.
std::optional<double> num_of(const Object& o, std::string_view key) {
    const Value* v = detail::member(o, key);
    if (v == nullptr) return std::nullopt;
    return as_number(*v);
}

std::optional<std::string_view> str_of(const Object& o, std::string_view key) {
    const Value* v = detail::member(o, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    const boost::json::string& s = v->get_string();
    // The view points into the stored string, so it must not be used after that value is changed
    // or destroyed.
    return std::string_view(s.data(), s.size());
}

// Just a real true counts: a missing key, the number 1 and the text "true" all read as false.
bool flag_of(const Object& o, std::string_view key) {
    const Value* v = detail::member(o, key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

std::uint64_t to_count(double x) {
    // The negated test sends NaN to 0 together with zero and negative numbers.
    if (!(x > 0)) return 0;
    // The limit is 2^64, the first value too large for the result; casting it would be undefined.
    // Below it the fraction is cut off, so 2.9 gives 2.
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// Adds the key or replaces the value it already has.
void set(Object& o, std::string_view key, Value v) { o[key] = std::move(v); }

// Tells whether the key was there; removing an absent one is harmless.
bool remove(Object& o, std::string_view key) { return o.erase(key) > 0; }

void set(Kept& o, std::string_view key, Value v) { o[key] = std::move(v); }

bool remove(Kept& o, std::string_view key) { return o.erase(key) > 0; }

}  // namespace kavro_core::json
