// Version texts, ordered like semantic versions. An unreadable version is never an error: it compares equal to
// everything and is never newer, so a bad feed can neither force nor block an update.
#include "kavro_net/update.h"

#include "update/text.h"

#include <cstdlib>

namespace kavro_net::update {
namespace {

using detail::trim_space;
constexpr auto is_digit = detail::is_ascii_digit;
// The dot is allowed because whole build and pre-release texts are tested before they are split.
bool is_ident_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}
// Empty text passes here and in all_digits, so parse tests for emptiness itself.
bool all_ident(std::string_view s) {
    for (const char c : s) {
        if (!is_ident_char(c)) return false;
    }
    return true;
}
bool all_digits(std::string_view s) {
    for (const char c : s) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// Digits read as a 64-bit float, as the feed's own tools compare them (a long run loses precision, not order).
double number_of(std::string_view digits) { return std::strtod(std::string(digits).c_str(), nullptr); }

// Empty pieces are kept: "1..2" gives three, the middle one empty, which parse then refuses in the
// core. The pieces are views into the argument.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto dot = s.find('.', start);
        out.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

template <class T>
Order order_of(const T& a, const T& b) {
    if (a < b) return Order::Less;
    if (b < a) return Order::Greater;
    return Order::Equal;
}

// A number ranks below any text, so 99 comes before "a"; two texts compare byte by byte. The last
// line is reached only when both are texts, so std::get cannot throw.
Order compare_parts(const Part& a, const Part& b) {
    const auto* na = std::get_if<double>(&a);
    const auto* nb = std::get_if<double>(&b);
    if (na && nb) return order_of(*na, *nb);
    if (na) return Order::Less;
    if (nb) return Order::Greater;
    return order_of(std::get<std::string>(a), std::get<std::string>(b));
}

}  // namespace

std::optional<Parsed> parse(std::string_view input) {
    auto text = trim_space(input);
    if (text.starts_with('v')) text.remove_prefix(1);
    // The build part is cut off first because it may contain "-" itself. "v1.2.3-rc.1+b-5" loses
    // "b-5" here, then splits into "1.2.3" and "rc.1". The build is checked for form but not
    // stored, so it has no say in the order.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const auto build = text.substr(plus + 1);
        if (build.empty() || !all_ident(build)) return std::nullopt;
        text = text.substr(0, plus);
    }
    std::optional<std::string_view> pre;
    // The first dash ends the core; later ones belong to the pre-release text, so "1.2.3-a-b" has
    // the single part "a-b".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        if (pre->empty() || !all_ident(*pre)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto core = split_dots(text);
    if (core.size() != 3) return std::nullopt;
    for (const auto run : core) {
        if (run.empty() || !all_digits(run)) return std::nullopt;
    }
    Parsed out{number_of(core[0]), number_of(core[1]), number_of(core[2]), std::nullopt};
    if (pre) {
        std::vector<Part> parts;
        for (const auto run : split_dots(*pre)) {
            if (!run.empty() && all_digits(run)) {
                parts.emplace_back(number_of(run));
            } else {
                // A run that mixes letters and digits, such as "rc1", stays one text. It is
                // copied, so Parsed does not depend on the input staying alive.
                parts.emplace_back(std::string(run));
            }
        }
        out.pre = std::move(parts);
    }
    return out;
}

Order compare_versions(std::string_view a_text, std::string_view b_text) {
    const auto a = parse(a_text);
    const auto b = parse(b_text);
    if (!a || !b) return Order::Equal;
    for (const auto order :
         {order_of(a->major, b->major), order_of(a->minor, b->minor), order_of(a->patch, b->patch)}) {
        if (order != Order::Equal) return order;
    }
    if (!a->pre && !b->pre) return Order::Equal;
    // With equal cores, the version without a pre-release part is the greater: 1.2.3 comes after
    // 1.2.3-rc.1.
    if (!a->pre) return Order::Greater;
    if (!b->pre) return Order::Less;
    const auto& pa = *a->pre;
    const auto& pb = *b->pre;
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        if (const auto order = compare_parts(pa[i], pb[i]); order != Order::Equal) return order;
    }
    // All shared parts are equal here, so the longer list wins: "rc.1" comes after "rc".
    return order_of(pa.size(), pb.size());
}

// Only strictly greater counts, so the same version, or one that differs just in its build part,
// is not newer.
bool is_newer(std::string_view a, std::string_view b) {
    return parse(a) && parse(b) && compare_versions(a, b) == Order::Greater;
}

}  // namespace kavro_net::update
