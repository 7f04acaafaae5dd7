#pragma once
// Numbers as the program's sentences say them: `fmt::format("Playhead at {:.2f} s.", spoken(t))` formats as the
// form asks, except that no number is said as a negative zero ("-0.00", "-0"): -0.0, and a negative number that
// rounds to zero at the precision asked, read as zero.

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace kavro_core::format {

/// A number to be put into words by `fmt`.
struct Spoken {
    double value = 0;
};
[[nodiscard]] inline Spoken spoken(double x) { return Spoken{x}; }

/// `x` formatted with the format `form` (what follows the colon in "{:.2f}"; empty for "{}"), never as a
/// negative zero.
[[nodiscard]] std::string spoken_text(std::string_view form, double x);

}  // namespace kavro_core::format

template <>
struct fmt::formatter<kavro_core::format::Spoken> {
    std::string_view form;
    constexpr auto parse(fmt::format_parse_context& ctx) {
        auto end = ctx.begin();
        while (end != ctx.end() && *end != '}') ++end;
        form = std::string_view(ctx.begin(), static_cast<std::size_t>(end - ctx.begin()));
        return end;
    }
    template <class Context>
    auto format(const kavro_core::format::Spoken& n, Context& ctx) const {
        const std::string text = kavro_core::format::spoken_text(form, n.value);
        return std::copy(text.begin(), text.end(), ctx.out());
    }
};
