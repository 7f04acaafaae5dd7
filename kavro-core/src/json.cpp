#include "kavro_core/json.h"

#include "detail/exact_number.h"
#include "detail/member.h"
#include "detail/pieces.h"

#include <fmt/format.h>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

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

// Builds the tree as Boost.JSON's own parser does, except for floating-point numbers, which are read correctly
// rounded (`detail::ExactNumber`). With a charge, the parse stops once the tree would take more than its limit.
struct TreeBuilder {
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    boost::json::value_stack st;
    detail::ExactNumber number;
    std::optional<detail::Charge> charge;

    explicit TreeBuilder(std::optional<detail::Charge> c) : charge(c) { st.reset(); }

    using ec_t = boost::system::error_code;
    using sv_t = boost::json::string_view;

    // Whether the charge, if any, still holds; sets the error that ends the parse when it does not.
    template <class Add>
    bool within(ec_t& ec, Add add) {
        if (!charge || add(*charge)) return true;
        ec = boost::json::error::exception;
        return false;
    }

    bool on_document_begin(ec_t&) { return true; }
    bool on_document_end(ec_t&) { return true; }
    bool on_object_begin(ec_t&) { return true; }
    bool on_object_end(std::size_t n, ec_t& ec) {
        if (!within(ec, [n](detail::Charge& c) { return c.object(n); })) return false;
        st.push_object(n);
        return true;
    }
    bool on_array_begin(ec_t&) { return true; }
    bool on_array_end(std::size_t n, ec_t& ec) {
        if (!within(ec, [n](detail::Charge& c) { return c.array(n); })) return false;
        st.push_array(n);
        return true;
    }
    bool on_key_part(sv_t s, std::size_t, ec_t& ec) {
        if (!within(ec, [&s](detail::Charge& c) { return c.chars(s.size()); })) return false;
        st.push_chars(s);
        return true;
    }
    bool on_key(sv_t s, std::size_t n, ec_t& ec) {
        if (!within(ec, [n](detail::Charge& c) { return c.key(n); })) return false;
        st.push_key(s);
        return true;
    }
    bool on_string_part(sv_t s, std::size_t, ec_t& ec) {
        if (!within(ec, [&s](detail::Charge& c) { return c.chars(s.size()); })) return false;
        st.push_chars(s);
        return true;
    }
    bool on_string(sv_t s, std::size_t n, ec_t& ec) {
        if (!within(ec, [n](detail::Charge& c) { return c.string(n); })) return false;
        st.push_string(s);
        return true;
    }
    bool on_number_part(sv_t s, ec_t&) {
        number.part({s.data(), s.size()});
        return true;
    }
    bool on_int64(std::int64_t i, sv_t, ec_t& ec) {
        number.integer();
        if (!within(ec, [](detail::Charge& c) { return c.scalar(); })) return false;
        st.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, sv_t, ec_t& ec) {
        number.integer();
        if (!within(ec, [](detail::Charge& c) { return c.scalar(); })) return false;
        st.push_uint64(u);
        return true;
    }
    bool on_double(double rough, sv_t s, ec_t& ec) {
        const auto x = number.finish(rough, {s.data(), s.size()});
        if (!x) {
            ec = boost::json::error::exponent_overflow;
            return false;
        }
        if (!within(ec, [](detail::Charge& c) { return c.scalar(); })) return false;
        st.push_double(*x);
        return true;
    }
    bool on_bool(bool b, ec_t& ec) {
        if (!within(ec, [](detail::Charge& c) { return c.scalar(); })) return false;
        st.push_bool(b);
        return true;
    }
    bool on_null(ec_t& ec) {
        if (!within(ec, [](detail::Charge& c) { return c.scalar(); })) return false;
        st.push_null();
        return true;
    }
    bool on_comment_part(sv_t, ec_t&) { return true; }
    bool on_comment(sv_t, ec_t&) { return true; }
};

Read<Value> parse_with(std::string_view text, int max_depth, std::optional<detail::Charge> charge) {
    boost::json::parse_options opts;
    opts.max_depth = max_depth;
    boost::json::basic_parser<TreeBuilder> p(opts, charge);
    boost::system::error_code ec;
    const std::size_t n = p.write_some(false, text.data(), text.size(), ec);
    if (auto& c = p.handler().charge) {
        c->flush();
        if (c->over()) return tl::make_unexpected(detail::over_memory(c->limit()));
    }
    if (auto e = p.handler().number.error()) return tl::make_unexpected(std::move(*e));
    if (!ec && n < text.size()) ec = boost::json::error::extra_data;
    if (ec) return tl::make_unexpected(ReadError{ec.message()});
    return p.handler().st.release();
}

void append_value(std::string& out, const Value& v, int indent, int depth);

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

void append_value(std::string& out, const Value& v, int indent, int depth) {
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

}  // namespace

bool equal(const Object& a, const Object& b) {
    if (a.size() != b.size()) return false;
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

ReadError detail::over_memory(std::size_t limit) {
    return ReadError{fmt::format("the text would take more than the {} bytes of memory allowed here", limit), true};
}

Read<Value> detail::parse_whole(std::string_view text, int max_depth, Budget* budget) {
    if (budget == nullptr) return parse_with(text, max_depth, std::nullopt);
    auto v = parse_with(text, max_depth, Charge(*budget));
    if (!v && v.error().too_large) budget->over = true;
    return v;
}

std::optional<ReadError> detail::too_long(std::string_view text, const Bounds& bounds) {
    if (text.size() <= bounds.max_bytes) return std::nullopt;
    return ReadError{fmt::format("the text is {} bytes, more than the {} read here", text.size(), bounds.max_bytes),
                     true};
}

std::size_t detail::memory_of(const Bounds& bounds) {
    return bounds.max_memory != 0 ? bounds.max_memory : std::max(bounds.max_bytes * MEMORY_PER_BYTE, MIN_MEMORY);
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
        if (!e.is_string()) return tl::make_unexpected(wrong_type(e, "a string"));
        out.emplace_back(e.get_string());
    }
    return out;
}

std::optional<double> num_of(const Object& o, std::string_view key) {
    const Value* v = detail::member(o, key);
    if (v == nullptr) return std::nullopt;
    return as_number(*v);
}

std::optional<std::string_view> str_of(const Object& o, std::string_view key) {
    const Value* v = detail::member(o, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    const boost::json::string& s = v->get_string();
    return std::string_view(s.data(), s.size());
}

bool flag_of(const Object& o, std::string_view key) {
    const Value* v = detail::member(o, key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

std::uint64_t to_count(double x) {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

void set(Object& o, std::string_view key, Value v) { o[key] = std::move(v); }

bool remove(Object& o, std::string_view key) { return o.erase(key) > 0; }

void set(Kept& o, std::string_view key, Value v) { o[key] = std::move(v); }

bool remove(Kept& o, std::string_view key) { return o.erase(key) > 0; }

std::string to_text(const Object& o) { return to_text(Value(o)); }

void TextPieces::open(const Value& v) {
    if (v.is_array()) {
        pending_.push_back('[');
        stack_.push_back({&v, 0});
    } else if (v.is_object()) {
        pending_.push_back('{');
        stack_.push_back({&v, 0});
    } else {
        append_value(pending_, v, 0, 0);
    }
}

bool TextPieces::more() {
    if (!started_) {
        started_ = true;
        open(*root_);
        return true;
    }
    if (stack_.empty()) return false;
    Frame& top = stack_.back();
    const Value& c = *top.container;
    if (c.is_array()) {
        const Array& a = c.get_array();
        if (top.next == a.size()) {
            pending_.push_back(']');
            stack_.pop_back();
            return true;
        }
        if (top.next > 0) pending_.push_back(',');
        const Value& e = a[top.next++];
        open(e);
        return true;
    }
    const Object& o = c.get_object();
    if (top.next == o.size()) {
        pending_.push_back('}');
        stack_.pop_back();
        return true;
    }
    if (top.next > 0) pending_.push_back(',');
    const auto& kv = *(o.begin() + static_cast<std::ptrdiff_t>(top.next++));
    append_quoted(pending_, kv.key());
    pending_.push_back(':');
    open(kv.value());
    return true;
}

std::size_t TextPieces::read(char* out, std::size_t n) {
    std::size_t put = 0;
    while (put < n) {
        if (given_ == pending_.size()) {
            pending_.clear();
            given_ = 0;
            if (!more()) break;
            continue;
        }
        const std::size_t take = std::min(n - put, pending_.size() - given_);
        std::memcpy(out + put, pending_.data() + given_, take);
        given_ += take;
        put += take;
    }
    return put;
}

std::size_t text_length(const Value& v) {
    // Containers are counted by their shape; each leaf by writing it into a small scratch text.
    std::string scratch;
    std::vector<const Value*> todo{&v};
    std::size_t n = 0;
    while (!todo.empty()) {
        const Value* at = todo.back();
        todo.pop_back();
        if (const Array* a = at->if_array()) {
            n += 2 + (a->empty() ? 0 : a->size() - 1);
            for (const Value& e : *a) todo.push_back(&e);
        } else if (const Object* o = at->if_object()) {
            n += 2 + (o->empty() ? 0 : o->size() - 1);
            for (const auto& kv : *o) {
                scratch.clear();
                append_quoted(scratch, kv.key());
                n += scratch.size() + 1;
                todo.push_back(&kv.value());
            }
        } else {
            scratch.clear();
            append_value(scratch, *at, 0, 0);
            n += scratch.size();
        }
    }
    return n;
}

std::string to_pretty(const Object& o) { return to_pretty(Value(o)); }

}  // namespace kavro_core::json
