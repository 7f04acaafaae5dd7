#include "kavro_core/text.h"

#include "detail/text.h"

#include <unicode/uchar.h>

namespace kavro_core::text {

std::string utf16_prefix(std::string_view s, std::size_t limit) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const detail::Char c = detail::char_at(s, i);
        const std::size_t w = c.cp >= 0x10000 ? 2 : 1;
        if (units + w > limit) break;
        units += w;
        i += c.len;
    }
    return std::string(s.substr(0, i));
}

std::string_view trim(std::string_view s) { return detail::trim_white(s); }

bool is_font_family_name(std::string_view s) {
    if (detail::trim_white(s).empty() || detail::utf16_length(s) > 60) return false;
    for (std::size_t i = 0; i < s.size();) {
        const detail::Char c = detail::char_at(s, i);
        i += c.len;
        if (c.cp == ' ' || c.cp == '\'' || c.cp == '&' || c.cp == '.' || c.cp == '-') continue;
        // A byte that starts no well-formed character reads as U+FFFD, which is no letter: refused.
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c.cp));
        if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) == 0) return false;
    }
    return true;
}

}  // namespace kavro_core::text
