#include "kavro_core/json.h"

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kavro_core::json {

namespace {

constexpr double TWO_POW_53 = 9007199254740992.0;
constexpr double NINE_E15 = 9000000000000000.0;

Value number_form(double x, double bound) {
    if (std::isfinite(x) && std::fabs(x) < bound && x - std::trunc(x) == 0.0) {
        return Value(static_cast<std::int64_t>(x));  // -0.0 becomes 0
    }
    if (std::isfinite(x)) return Value(x);
    return Value(nullptr);
}

void append_value(std::string& out, const Value& v, int indent, int depth);

void newline(std::string& out, int indent, int depth) {
    if (indent <= 0) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent * depth), ' ');
}

void append_value(std::string& out, const Value& v, int indent, int depth) {
    switch (v.kind()) {
        case boost::json::kind::null: out += "null"; return;
        case boost::json::kind::bool_: out += v.get_bool() ? "true" : "false"; return;
        case boost::json::kind::int64: fmt::format_to(std::back_inserter(out), "{}", v.get_int64()); return;
        case boost::json::kind::uint64: fmt::format_to(std::back_inserter(out), "{}", v.get_uint64()); return;
        case boost::json::kind::double_: {
            double d = v.get_double();
            if (std::isfinite(d)) {
                append_double(out, d);
            } else {
                out += "null";
            }
            return;
        }
        case boost::json::kind::string: append_quoted(out, v.get_string()); return;
        case boost::json::kind::array: {
            const Array& a = v.get_array();
            out.push_back('[');
            if (a.empty()) {
                out.push_back(']');
                return;
            }
            bool first = true;
            for (const Value& e : a) {
                if (!first) out.push_back(',');
                first = false;
                newline(out, indent, depth + 1);
                append_value(out, e, indent, depth + 1);
            }
            newline(out, indent, depth);
            out.push_back(']');
            return;
        }
        case boost::json::kind::object: {
            const Object& o = v.get_object();
            out.push_back('{');
            if (o.empty()) {
                out.push_back('}');
                return;
            }
            bool first = true;
            for (const auto& kv : o) {
                if (!first) out.push_back(',');
                first = false;
                newline(out, indent, depth + 1);
                append_quoted(out, kv.key());
                out += indent > 0 ? ": " : ":";
                append_value(out, kv.value(), indent, depth + 1);
            }
            newline(out, indent, depth);
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

Value num(double x) { return number_form(x, TWO_POW_53); }

Value num_value(double x) { return number_form(x, NINE_E15); }

void append_double(std::string& out, double x) {
    // Shortest round-trip digits, laid out as decimal for moderate exponents and as d.ddde±x otherwise.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    std::size_t e_pos = sci.find('e');
    std::string_view mant = sci.substr(0, e_pos);
    int exp10 = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
    std::string digits;
    for (char c : mant) {
        if (c != '.') digits.push_back(c);
    }
    int n = static_cast<int>(digits.size());
    int point = exp10 + 1;  // position of the decimal point after the first `point` digits
    if (negative) out.push_back('-');
    if (point >= n && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else if (point > 0 && point < n && point <= 16) {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point));
    } else if (point <= 0 && point > -5) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        fmt::format_to(std::back_inserter(out), "e{}", point - 1);
    }
}

Read<Value> parse(std::string_view text) {
    boost::json::parse_options opts;
    opts.max_depth = MAX_DEPTH;
    boost::system::error_code ec;
    Value v = boost::json::parse(text, ec, boost::json::storage_ptr(), opts);
    if (ec) return tl::make_unexpected(ReadError{ec.message()});
    return v;
}

std::string to_text(const Value& v) {
    std::string out;
    append_value(out, v, 0, 0);
    return out;
}

std::string to_pretty(const Value& v) {
    std::string out;
    append_value(out, v, 2, 0);
    return out;
}

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(HEX[c >> 4]);
                    out.push_back(HEX[c & 15]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

std::string describe(const Value& v) {
    switch (v.kind()) {
        case boost::json::kind::null: return "null";
        case boost::json::kind::bool_: return v.get_bool() ? "boolean `true`" : "boolean `false`";
        case boost::json::kind::int64: return fmt::format("integer `{}`", v.get_int64());
        case boost::json::kind::uint64: return fmt::format("integer `{}`", v.get_uint64());
        case boost::json::kind::double_: {
            std::string s = "floating point `";
            double d = v.get_double();
            if (std::isfinite(d)) {
                append_double(s, d);
            } else {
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
        case boost::json::kind::array: return "sequence";
        case boost::json::kind::object: return "map";
    }
    return "value";
}

ReadError wrong_type(const Value& found, std::string_view expected) {
    return ReadError{fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}

ReadError missing_field(std::string_view key) { return ReadError{fmt::format("missing field `{}`", key)}; }

ReadError duplicate_field(std::string_view key) { return ReadError{fmt::format("duplicate field `{}`", key)}; }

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
        case boost::json::kind::int64: return static_cast<double>(v.get_int64());
        case boost::json::kind::uint64: return static_cast<double>(v.get_uint64());
        case boost::json::kind::double_: return v.get_double();
        default: return std::nullopt;
    }
}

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

Read<Array> read_array(const Value& v) {
    if (v.is_array()) return v.get_array();
    return tl::make_unexpected(wrong_type(v, "a sequence"));
}

Read<std::uint32_t> read_u32(const Value& v) {
    if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 0xFFFFFFFFLL) {
        return static_cast<std::uint32_t>(v.get_int64());
    }
    if (v.is_uint64() && v.get_uint64() <= 0xFFFFFFFFULL) return static_cast<std::uint32_t>(v.get_uint64());
    if (v.is_int64() || v.is_uint64()) {
        std::string found = v.is_int64() ? fmt::format("integer `{}`", v.get_int64())
                                         : fmt::format("integer `{}`", v.get_uint64());
        return tl::make_unexpected(ReadError{fmt::format("invalid value: {}, expected u32", found)});
    }
    return tl::make_unexpected(wrong_type(v, "u32"));
}

Read<std::vector<std::string>> read_strings(const Value& v) {
    if (!v.is_array()) return tl::make_unexpected(wrong_type(v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.get_array().size());
    for (const Value& e : v.get_array()) {
        if (!e.is_string()) return tl::make_unexpected(wrong_type(e, "a string"));
        out.emplace_back(e.get_string());
    }
    return out;
}

std::optional<double> num_of(const Object& o, std::string_view key) {
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    return as_number(it->value());
}

std::optional<std::string_view> str_of(const Object& o, std::string_view key) {
    auto it = o.find(key);
    if (it == o.end() || !it->value().is_string()) return std::nullopt;
    const boost::json::string& s = it->value().get_string();
    return std::string_view(s.data(), s.size());
}

bool flag_of(const Object& o, std::string_view key) {
    auto it = o.find(key);
    return it != o.end() && it->value().is_bool() && it->value().get_bool();
}

std::uint64_t to_count(double x) {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

double round_us(double t) { return std::floor(t * 1000000.0 + 0.5) / 1000000.0; }

void set(Object& o, std::string_view key, Value v) { o[key] = std::move(v); }

bool remove(Object& o, std::string_view key) { return o.erase(key) > 0; }

}  // namespace kavro_core::json
