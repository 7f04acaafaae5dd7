// How a word ends: one of a set of marks followed by any number of closing quotes and brackets, as the
// sentence and clause tests of the script analysis read it.
#pragma once

#include <kavro_core/utf8.h>

#include <string_view>

namespace kavro_run::detail {

/// Closers after a sentence or clause mark: " ' ” ’ ) ].
inline constexpr std::u32string_view CLOSERS = U"\"'\u201D\u2019)]";
/// The same with } and » as well.
inline constexpr std::u32string_view WIDE_CLOSERS = U"\"'\u201D\u2019)]}\u00BB";

/// True when the word ends with one of `marks`, then any number of `closers`.
[[nodiscard]] inline bool ends_with_mark(std::string_view word, std::u32string_view marks,
                                         std::u32string_view closers) {
    std::size_t end = word.size();
    while (end > 0) {
        std::size_t at = end - 1;
        while (at > 0 && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) --at;
        const char32_t c = kavro_core::utf8::decode(word, at).c;
        if (marks.find(c) != std::u32string_view::npos) return true;
        if (closers.find(c) == std::u32string_view::npos) return false;
        end = at;
    }
    return false;
}

}  // namespace kavro_run::detail
