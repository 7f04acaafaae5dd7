/*
 * Supplies the text primitives for UTF-8: character classes, trimming, splitting, slicing and
 * Unicode normalization. The scanning functions step from one decoded character to the next, so a
 * multi-byte character is tested and cut as a whole. slice16 and tail16 count in UTF-16 units
 * instead, and go through utf8_of to get back to UTF-8. Functions that return string_view point
 * into the caller's text, which has to outlive the result.
 */
#include <kavro_core/icu_text.h>
#include <kavro_core/text.h>
#include <kavro_core/utf8.h>
#include <kavro_run/js.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace kavro_run::js {

namespace {

using kavro_core::utf8::decode;

// The character that ends at byte `end` of well-formed text, with its first byte.
kavro_core::utf8::Decoded decode_back(std::string_view text, std::size_t end) {
    // Steps back over at most three continuation bytes (10xxxxxx), since a UTF-8 character has at
    // most four bytes. The end must be above 0; the callers ensure this by looping while b > a.
    std::size_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const auto d = decode(text, at);
    // Here the next field carries the character's first byte, not the byte after it, so the caller
    // can move its end leftwards with it.
    if (d.next == end) return {d.c, at};
    // Bytes that do not form a character ending here count as one replacement character of one
    // byte, so a backward loop still advances.
    return {0xFFFD, end - 1};
}

std::string normalized(std::string_view text, const icu::Normalizer2* (*instance)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = instance(status);
    icu::UnicodeString u = kavro_core::icu_text::from_utf8(text);
    // If ICU reports an error, at either step, the text comes back without normalization and not
    // empty. The instance may be used only after this test.
    if (U_SUCCESS(status)) {
        icu::UnicodeString out = n->normalize(u, status);
        if (U_SUCCESS(status)) u = out;
    }
    std::string out;
    u.toUTF8String(out);
    return out;
}

const icu::Normalizer2* nfc_instance(UErrorCode& status) { return icu::Normalizer2::getNFCInstance(status); }

}  // namespace

bool is_space(char32_t c) {
    // Together with the cases below, this is the white-space set of JavaScript's trim. It includes
    // the no-break space and U+FEFF but not U+0085.
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    switch (c) {
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return false;
    }
}

bool is_alnum(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Beyond ASCII any letter or number category counts, so accented letters and signs such as "½"
    // are accepted.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool is_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    // Takes all number categories, not just decimal digits: "²" and "½" count as digits too, so a
    // caller cannot assume that the character converts to a value of 0 to 9.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool has_digit(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = decode(text, i);
        if (is_digit(d.c)) return true;
        i = d.next;
    }
    return false;
}

bool has_alnum(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = decode(text, i);
        if (is_alnum(d.c)) return true;
        i = d.next;
    }
    return false;
}

std::string utf8_of(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: for D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The low half is then skipped so that it is not read again as a lone unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // UTF-8 cannot hold a surrogate on its own, so a half without its partner becomes
            // U+FFFD.
            c = 0xFFFD;
        }
        kavro_core::utf8::append(out, c);
    }
    return out;
}

std::string tail16(std::string_view text, std::size_t count) {
    const std::u16string units = kavro_core::text::utf16(text);
    // The test avoids a wrap below zero and keeps a short text whole. A cut in the middle of a
    // surrogate pair leaves half of it in front, which utf8_of turns into U+FFFD.
    const std::size_t from = units.size() > count ? units.size() - count : 0;
    return utf8_of(std::u16string_view(units).substr(from));
}

std::u16string_view trim(std::u16string_view units) {
    // Every white-space character of the set lies in the Basic Multilingual Plane, so one unit is one character.
    while (!units.empty() && is_space(units.front())) units.remove_prefix(1);
    while (!units.empty() && is_space(units.back())) units.remove_suffix(1);
    return units;
}

std::string_view trim(std::string_view text) {
    std::size_t a = 0;
    while (a < text.size()) {
        const auto d = decode(text, a);
        if (!is_space(d.c)) break;
        a = d.next;
    }
    std::size_t b = text.size();
    // For text that is all white space a has already reached the end, so this loop does not run
    // and the result is empty.
    while (b > a) {
        const auto d = decode_back(text, b);
        if (!is_space(d.c)) break;
        b = d.next;
    }
    return text.substr(a, b - a);
}

std::string collapse_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_space = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = decode(text, i);
        if (is_space(d.c)) {
            // A run of any white space becomes one plain space, at the edges too: "  a", a line
            // break and "b " give " a b ".
            if (!in_space) out += ' ';
            in_space = true;
        } else {
            out.append(text.substr(i, d.next - i));
            in_space = false;
        }
        i = d.next;
    }
    return out;
}

// Unlike strip_edges in the items code, this also removes currency and percent signs: "$5%"
// becomes "5".
std::string_view strip_non_alnum_edges(std::string_view text) {
    std::size_t a = 0;
    while (a < text.size()) {
        const auto d = decode(text, a);
        if (is_alnum(d.c)) break;
        a = d.next;
    }
    std::size_t b = text.size();
    while (b > a) {
        const auto d = decode_back(text, b);
        if (is_alnum(d.c)) break;
        b = d.next;
    }
    return text.substr(a, b - a);
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    // npos means that no word is open. Runs of white space therefore give no empty words, and the
    // last word is added after the loop.
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = decode(text, i);
        if (is_space(d.c)) {
            if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i = d.next;
    }
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

bool starts_upper(std::string_view text) {
    if (text.empty()) return false;
    const char32_t c = decode(text, 0).c;
    // Only the uppercase letter category counts, so a digit, a mark or a titlecase letter such as
    // "ǅ" at the front gives false.
    return U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_LU_MASK;
}

std::string slice16(std::string_view text, std::size_t count) {
    const std::u16string units = kavro_core::text::utf16(text);
    if (count >= units.size()) return utf8_of(units);
    // Cutting between the halves of a surrogate pair leaves the first half at the end, and it
    // turns into U+FFFD.
    return utf8_of(std::u16string_view(units).substr(0, count));
}

// The two K forms also replace compatibility characters, such as the ligature "ﬁ" with "fi", so
// they can change more than accents; nfc keeps those characters.
std::string nfkd(std::string_view text) { return normalized(text, &icu::Normalizer2::getNFKDInstance); }

std::string nfkc(std::string_view text) { return normalized(text, &icu::Normalizer2::getNFKCInstance); }

std::string nfc(std::string_view text) { return normalized(text, &nfc_instance); }

std::string lower(std::string_view text) { return kavro_core::icu_text::lower(text); }

std::size_t char_count(std::string_view text) { return kavro_core::utf8::decoded_count(text); }

}  // namespace kavro_run::js
