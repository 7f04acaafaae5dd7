// Parsing one JSON text into a tree, within a depth and, when one is given, a memory bound.
#include "kavro_core/json.h"
#include "kavro_core/json/parse_in.h"

#include "detail/exact_number.h"
#include "detail/member.h"
#include "detail/pieces.h"

#include <fmt/format.h>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace kavro_core::json {

namespace {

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
    TreeBuilder(std::optional<detail::Charge> c, const ParseStorage& storage, HugeNumbers huge)
        : st(storage.stack), number(huge), charge(c) {
        st.reset(storage.tree);
    }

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
        if (std::isinf(*x) && number.huge() == HugeNumbers::Null) {
            st.push_null();
        } else {
            st.push_double(*x);
        }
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

// Boost.JSON stops at an exponent beyond what an int holds ("1e999999999999999999999"), though such a number is JSON
// all the same. A copy of the text with each such exponent written as 1e9 of its sign reads every number as the same
// value: no mantissa a text this long can spell brings a power of ten that large back into a double's range (it stays
// beyond the largest double, or rounds to zero). The copy is made only once a parse met such an exponent.
inline constexpr std::string_view LONG_EXPONENT = "1000000000";

struct ShortExponents {
    std::string text;
    std::string first_huge;  // the first number, as written, that stays beyond the largest double; empty if none
};

ShortExponents shorten_long_exponents(std::string_view text) {
    ShortExponents out;
    out.text.reserve(text.size());
    bool in_string = false;
    std::size_t number_at = std::string_view::npos;  // where the number being read starts
    bool nonzero = false;                            // whether its mantissa has a digit other than 0
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            out.text.push_back(c);
            if (c == '\\' && i + 1 < text.size()) {
                out.text.push_back(text[++i]);
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            number_at = std::string_view::npos;
        } else if (c == '-' || (c >= '0' && c <= '9') || c == '.') {
            if (number_at == std::string_view::npos) {
                number_at = i;
                nonzero = false;
            }
            nonzero = nonzero || (c >= '1' && c <= '9');
        } else if ((c == 'e' || c == 'E') && number_at != std::string_view::npos) {
            std::size_t j = i + 1;
            const bool negative = j < text.size() && text[j] == '-';
            if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
            const std::size_t digits_at = j;
            while (j < text.size() && text[j] == '0') ++j;
            const std::size_t significant_at = j;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            out.text.append(text.substr(i, digits_at - i));
            if (j - significant_at >= LONG_EXPONENT.size()) {
                out.text.append(LONG_EXPONENT);
                if (nonzero && !negative && out.first_huge.empty()) {
                    out.first_huge = text.substr(number_at, j - number_at);
                }
            } else {
                out.text.append(text.substr(digits_at, j - digits_at));
            }
            i = j - 1;
            number_at = std::string_view::npos;
            continue;
        } else {
            number_at = std::string_view::npos;
        }
        out.text.push_back(c);
    }
    return out;
}

// How one parse is made: its nesting bound, what it may take, where it takes it and what it makes of huge numbers.
struct Way {
    int max_depth = MAX_DEPTH;
    std::optional<detail::Charge> charge;
    const ParseStorage* storage = nullptr;
    HugeNumbers huge = HugeNumbers::Refused;
};

Read<Value> parse_with(std::string_view text, const Way& way);

// The parse of a text Boost.JSON stopped in at an exponent too long for it, read again with that exponent shortened.
Read<Value> parse_long_exponents(std::string_view text, const Way& way) {
    auto shortened = shorten_long_exponents(text);
    if (way.huge == HugeNumbers::Refused && !shortened.first_huge.empty()) {
        return tl::make_unexpected(
            ReadError{fmt::format("number out of range: {}", shortened.first_huge), false, true});
    }
    if (shortened.text == text) return tl::make_unexpected(ReadError{"exponent overflow"});
    return parse_with(shortened.text, way);
}

Read<Value> parse_with(std::string_view text, const Way& way) {
    boost::json::parse_options opts;
    opts.max_depth = way.max_depth;
    std::optional<boost::json::basic_parser<TreeBuilder>> p;
    if (way.storage != nullptr) {
        p.emplace(opts, way.charge, *way.storage, way.huge);
    } else {
        p.emplace(opts, way.charge);
    }
    boost::system::error_code ec;
    const std::size_t n = p->write_some(false, text.data(), text.size(), ec);
    if (auto& c = p->handler().charge) {
        c->flush();
        if (c->over()) return tl::make_unexpected(detail::over_memory(c->limit()));
    }
    if (auto e = p->handler().number.error()) return tl::make_unexpected(std::move(*e));
    if (ec == boost::json::error::exponent_overflow) {
        if (auto& c = p->handler().charge) c->give_back();
        p.reset();
        return parse_long_exponents(text, way);
    }
    if (!ec && n < text.size()) ec = boost::json::error::extra_data;
    if (ec) return tl::make_unexpected(ReadError{ec.message()});
    return p->handler().st.release();
}

}  // namespace

ReadError detail::over_memory(std::size_t limit) {
    return ReadError{fmt::format("the text would take more than the {} bytes of memory allowed here", limit), true};
}

Read<Value> detail::parse_whole(std::string_view text, int max_depth, Budget* budget) {
    if (budget == nullptr) return parse_with(text, Way{.max_depth = max_depth, .charge = std::nullopt});
    auto v = parse_with(text, Way{.max_depth = max_depth, .charge = Charge(*budget)});
    if (!v && v.error().too_large) budget->over = true;
    return v;
}

Read<Value> parse(std::string_view text, const Bounds& bounds, const ParseStorage& storage, HugeNumbers huge) {
    if (auto e = detail::too_long(text, bounds)) return tl::make_unexpected(std::move(*e));
    detail::Budget budget(detail::memory_of(bounds));
    return parse_with(text, Way{MAX_DEPTH, detail::Charge(budget), &storage, huge});
}

std::optional<ReadError> detail::too_long(std::string_view text, const Bounds& bounds) {
    if (text.size() <= bounds.max_bytes) return std::nullopt;
    return ReadError{fmt::format("the text is {} bytes, more than the {} read here", text.size(), bounds.max_bytes),
                     true};
}

std::size_t detail::memory_of(const Bounds& bounds) {
    return bounds.max_memory != 0 ? bounds.max_memory : std::max(bounds.max_bytes * MEMORY_PER_BYTE, MIN_MEMORY);
}

}  // namespace kavro_core::json
