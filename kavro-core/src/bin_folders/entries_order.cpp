// The order the bin shows entries in: names compared naturally, with case and accents folded, or by a fact.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kavro_core/bin_folders.h"

#include "kavro_core/icu_text.h"

namespace kavro_core::bin_folders {
namespace {

// Case and accents folded: decomposed, combining marks dropped, lower-cased.
std::u32string fold(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu_text::from_utf8(s);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // If ICU cannot supply or apply the decomposition, the text goes on as it is. Accents then
    // still count, but sorting does not fail.
    if (U_SUCCESS(status)) {
        icu::UnicodeString d = nfd->normalize(u, status);
        if (U_SUCCESS(status)) {
            u = d;
        }
    }
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        const auto type = u_charType(c);
        // After decomposition "é" is an "e" followed by a combining mark. Dropping the mark leaves
        // the plain letter.
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_COMBINING_SPACING_MARK) {
            kept.append(c);
        }
    }
    // The root locale keeps the result independent of the user's language; under Turkish rules,
    // for one, "I" would not become "i".
    kept.toLower(icu::Locale::getRoot());
    std::u32string out;
    for (std::int32_t i = 0; i < kept.length();) {
        const UChar32 c = kept.char32At(i);
        i += U16_LENGTH(c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Ranks characters of different sorts: space, punctuation, other symbols, digits, letters. So "a
// b" comes before "a-b", then "a1", then "ab". Code points matter only within one class.
int class_of(char32_t c) {
    if (c != 0xFEFF &&
        ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000)) {
        return 0;
    }
    if ((c >= 0x21 && c <= 0x23) || (c >= 0x25 && c <= 0x2A) || (c >= 0x2C && c <= 0x2F) || c == 0x3A || c == 0x3B ||
        c == 0x3F || c == 0x40 || (c >= 0x5B && c <= 0x5D) || c == 0x5F || c == 0x7B || c == 0x7D) {
        return 1;
    }
    if (digit(c)) {
        return 3;
    }
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
        (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))) {
        return 4;
    }
    return 2;
}

// IEEE 754 total order of doubles.
std::int64_t total_key(double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    // Among negative doubles a larger magnitude has larger bits, so everything but the sign is
    // flipped to reverse them. -0.0 becomes -1, just below the 0 of +0.0. NaN gets a fixed place
    // too, which a sort needs for a consistent order.
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// Walks both names side by side. Where both have a digit, the whole digit runs are compared as
// numbers; elsewhere the class decides first and then the code point.
std::strong_ordering folded_cmp(const std::u32string& x, const std::u32string& y) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < x.size() && j < y.size()) {
        if (digit(x[i]) && digit(y[j])) {
            std::size_t ie = i;
            std::size_t je = j;
            while (ie < x.size() && digit(x[ie])) {
                ++ie;
            }
            while (je < y.size() && digit(y[je])) {
                ++je;
            }
            std::size_t is = i;
            // Leading zeros are skipped, so "img007" and "img7" compare as equal.
            std::size_t js = j;
            while (is < ie && x[is] == U'0') {
                ++is;
            }
            while (js < je && y[js] == U'0') {
                ++js;
            }
            // Without leading zeros the longer run is the larger number: "10" beats "9" by 2
            // digits to 1. Nothing is converted, so a run of any length cannot overflow.
            if (ie - is != je - js) {
                return ie - is <=> je - js;
            }
            // Both runs have the same length here, so the bound on `is` covers `js` as well.
            for (; is < ie; ++is, ++js) {
                if (x[is] != y[js]) {
                    return x[is] <=> y[js];
                }
            }
            i = ie;
            j = je;
            continue;
        }
        const int cx = class_of(x[i]);
        const int cy = class_of(y[j]);
        if (cx != cy) {
            return cx <=> cy;
        }
        if (x[i] != y[j]) {
            return x[i] <=> y[j];
        }
        ++i;
        ++j;
    }
    // One name is used up, so the one with more left comes later: "clip" before "clip 2".
    return (x.size() - i) <=> (y.size() - j);
}

}  // namespace

// Equal here does not mean identical: "Résumé" and "resume" compare as equal.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b) { return folded_cmp(fold(a), fold(b)); }

std::vector<BinEntry> sort_entries(std::vector<BinEntry> entries, SortKey key, bool ascending) {
    const auto number = [key](const BinEntry& e) {
        switch (key) {
            case SortKey::Added:
                return total_key(e.added);
            case SortKey::Duration:
                return total_key(e.duration);
            default:
                return total_key(e.bytes);
        }
    };
    // Each name is folded once, not once per comparison.
    std::vector<std::pair<std::u32string, std::size_t>> keyed;
    keyed.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        keyed.emplace_back(key == SortKey::Name ? fold(entries[k].name) : std::u32string(), k);
    }
    // The sort is stable, and descending order tests for "greater" instead of reversing the list.
    // Entries that tie therefore keep their incoming order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const std::strong_ordering c = key == SortKey::Name ? folded_cmp(a.first, b.first)
                                                            : number(entries[a.second]) <=> number(entries[b.second]);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<BinEntry> out;
    out.reserve(entries.size());
    for (const auto& [folded, k] : keyed) {
        // Each index occurs once in `keyed`, so every entry is moved from exactly once.
        out.push_back(std::move(entries[k]));
    }
    return out;
}

}  // namespace kavro_core::bin_folders
