#include "kavro_text/captions/bidi.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kavro_text::captions::bidi {
namespace {

bool rtl_letter(UChar32 c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool has_digit(std::string_view s) {
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(s.size(), INT32_MAX));
    for (std::int32_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, n, c);
        if (c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) return true;
    }
    return false;
}

}  // namespace

Direction word_direction(std::string_view s) {
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(s.size(), INT32_MAX));
    for (std::int32_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, n, c);
        if (c >= 0 && u_isalpha(c)) return rtl_letter(c) ? Direction::Rtl : Direction::Ltr;
    }
    return Direction::Neutral;
}

std::vector<std::size_t> visual_order(std::span<const std::string> words, Direction paragraph) {
    std::vector<Direction> dirs;
    std::vector<bool> digits;
    for (const auto& w : words) {
        dirs.push_back(word_direction(w));
        digits.push_back(has_digit(w));
    }
    return visual_order(dirs, digits, paragraph);
}

std::vector<std::size_t> visual_order(std::span<const Direction> dirs, const std::vector<bool>& digit,
                                      Direction paragraph) {
    const std::size_t n = dirs.size();
    std::vector<int> level(n, 0);
    const bool rtl = paragraph == Direction::Rtl;
    for (std::size_t i = 0; i < n; ++i) {
        if (!rtl) {
            level[i] = dirs[i] == Direction::Rtl ? 1 : 0;
            continue;
        }
        if (dirs[i] == Direction::Ltr) {
            level[i] = 2;
        } else if (dirs[i] == Direction::Rtl) {
            level[i] = 1;
        } else {
            const int by_digit = i < digit.size() && digit[i] ? 2 : 1;
            std::optional<Direction> before;
            for (std::size_t k = i; k-- > 0;)
                if (dirs[k] != Direction::Neutral) {
                    before = dirs[k];
                    break;
                }
            if (before.value_or(Direction::Rtl) == Direction::Ltr) {
                level[i] = by_digit;
                continue;
            }
            std::optional<Direction> after;
            for (std::size_t k = i + 1; k < n; ++k)
                if (dirs[k] != Direction::Neutral) {
                    after = dirs[k];
                    break;
                }
            level[i] = after == Direction::Ltr ? by_digit : 1;
        }
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    if (n == 0) return order;
    const int max = *std::max_element(level.begin(), level.end());
    int lowest_odd = max + 1;
    for (const int l : level)
        if (l % 2 == 1) lowest_odd = std::min(lowest_odd, l);
    if (max <= 0) return order;
    const int stop = std::max(1, std::min(max, lowest_odd));
    for (int L = max; L >= stop; --L) {
        std::size_t i = 0;
        while (i < n) {
            if (level[order[i]] < L) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < n && level[order[j]] >= L) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

}  // namespace kavro_text::captions::bidi
