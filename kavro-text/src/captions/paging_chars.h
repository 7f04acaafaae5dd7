// Reading a caption word character by character, shared by the word rules and the page groups.
#pragma once

#include "kavro_core/utf8.h"

#include <unicode/utf8.h>

#include <string_view>

namespace kavro_text::captions::paging {

// Each byte that starts no well-formed sequence is one U+FFFD, as the UTF-16 text holds it.
template <class Fn>
void each_char(std::string_view s, Fn fn) {
    for (std::size_t i = 0; i < s.size();) {
        const auto d = kavro_core::utf8::decode(s, i);
        fn(static_cast<UChar32>(d.c));
        i = d.next;
    }
}

}  // namespace kavro_text::captions::paging
