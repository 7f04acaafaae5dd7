// Writing a tree as JSON text, compact or indented, into one buffer sized before it is written.
#include "kavro_core/json.h"

#include "detail/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kavro_core::json {

using detail::append_value;

namespace {

// The longest text `append_double` writes: a sign, "0.", four zeros and 17 digits, or a sign, 17 digits, a point, "e"
// and a three-digit negative exponent.
constexpr std::size_t MAX_DOUBLE_TEXT = 24;

template <class Int>
std::size_t digits_of(Int x) {
    std::size_t n = 1;
    if constexpr (std::is_signed_v<Int>) n += x < 0 ? 1 : 0;
    for (; x / 10 != 0; x /= 10) ++n;
    return n;
}

// The length of the text `append_value` writes, or a little more; strings are counted without escapes, which are
// rare (a text with many of them grows the buffer once more while it is written). A whole document is so written
// into one buffer: growing the buffer while writing a large document copied it over and over, and touched twice
// the memory the text needs.
std::size_t text_size(const Value& v, int indent, int depth) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return 4;
        case boost::json::kind::bool_:
            return 5;
        case boost::json::kind::int64:
            return digits_of(v.get_int64());
        case boost::json::kind::uint64:
            return digits_of(v.get_uint64());
        case boost::json::kind::double_:
            return MAX_DOUBLE_TEXT;
        case boost::json::kind::string:
            return v.get_string().size() + 2;
        case boost::json::kind::array: {
            // Each element: a comma and a line break with its indent; then the closing line.
            const std::size_t line = indent > 0 ? 1 + static_cast<std::size_t>(indent * (depth + 1)) : 0;
            std::size_t n = 2 + line;
            for (const Value& e : v.get_array()) n += 1 + line + text_size(e, indent, depth + 1);
            return n;
        }
        case boost::json::kind::object: {
            const std::size_t line = indent > 0 ? 1 + static_cast<std::size_t>(indent * (depth + 1)) : 0;
            std::size_t n = 2 + line;
            for (const auto& kv : v.get_object()) {
                n += 1 + line + kv.key().size() + 2 + 2 + text_size(kv.value(), indent, depth + 1);
            }
            return n;
        }
    }
    return 0;
}

std::string text_of(const Value& v, int indent) {
    std::string out;
    out.reserve(text_size(v, indent, 0));
    append_value(out, v, indent, 0);
    return out;
}

template <class Int>
void append_integer(std::string& out, Int x) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

void newline(std::string& out, int indent, int depth) {
    if (indent <= 0) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent * depth), ' ');
}

}  // namespace

void detail::append_value(std::string& out, const Value& v, int indent, int depth) {
    switch (v.kind()) {
        case boost::json::kind::null:
            out += "null";
            return;
        case boost::json::kind::bool_:
            out += v.get_bool() ? "true" : "false";
            return;
        case boost::json::kind::int64:
            append_integer(out, v.get_int64());
            return;
        case boost::json::kind::uint64:
            append_integer(out, v.get_uint64());
            return;
        case boost::json::kind::double_: {
            double d = v.get_double();
            if (std::isfinite(d)) {
                append_double(out, d);
            } else {
                out += "null";
            }
            return;
        }
        case boost::json::kind::string:
            append_quoted(out, v.get_string());
            return;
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

void append_double(std::string& out, double x) {
    // Shortest round-trip digits, laid out as decimal for moderate exponents and as d.ddde±x otherwise.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const char* p = buf;
    const char* end = res.ptr;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    char digits[32];
    int n = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits[n++] = *p;
    }
    int exp10 = 0;
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, end, exp10);
    const std::string_view d(digits, static_cast<std::size_t>(n));
    const int point = exp10 + 1;  // the decimal point stands after the first `point` digits
    if (point >= n && point <= 16) {
        out += d;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else if (point > 0 && point < n && point <= 16) {
        out += d.substr(0, static_cast<std::size_t>(point));
        out.push_back('.');
        out += d.substr(static_cast<std::size_t>(point));
    } else if (point <= 0 && point > -5) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += d;
    } else {
        out.push_back(d[0]);
        if (n > 1) {
            out.push_back('.');
            out += d.substr(1);
        }
        out.push_back('e');
        char e[8];
        auto er = std::to_chars(e, e + sizeof e, point - 1);
        out.append(e, er.ptr);
    }
}

std::string to_text(const Value& v) { return text_of(v, 0); }

std::string to_pretty(const Value& v) { return text_of(v, 2); }

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the pending run of characters that need no escape
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

std::string to_text(const Object& o) { return to_text(Value(o)); }

std::string to_pretty(const Object& o) { return to_pretty(Value(o)); }

}  // namespace kavro_core::json
