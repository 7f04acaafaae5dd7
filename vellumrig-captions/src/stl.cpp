// The character set of an EBU subtitling file's text fields (ISO/IEC 6937) and its text fields' codes.
#include "vellumrig_captions/stl.h"

#include "detail/stl_blocks.h"
#include "detail/text.h"

#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <array>
#include <vector>

namespace vellumrig_captions::stl {

using namespace blocks;

namespace {

// The single-byte characters of ISO/IEC 6937 from 0xA0 (code table 00); 0 where the byte has none.
constexpr std::array<char32_t, 96> SINGLE{
    // A0
    0x00A0,
    0x00A1,
    0x00A2,
    0x00A3,
    U'$',
    0x00A5,
    U'#',
    0x00A7,
    0x00A4,
    0x2018,
    0x201C,
    0x00AB,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // B0
    0x00B0,
    0x00B1,
    0x00B2,
    0x00B3,
    0x00D7,
    0x00B5,
    0x00B6,
    0x00B7,
    0x00F7,
    0x2019,
    0x201D,
    0x00BB,
    0x00BC,
    0x00BD,
    0x00BE,
    0x00BF,
    // C0: the diacritics, which are not single characters
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // D0
    0x2015,
    0x00B9,
    0x00AE,
    0x00A9,
    0x2122,
    0x266A,
    0x00AC,
    0x00A6,
    0,
    0,
    0,
    0,
    0x215B,
    0x215C,
    0x215D,
    0x215E,
    // E0
    0x2126,
    0x00C6,
    0x0110,
    0x00AA,
    0x0126,
    0,
    0x0132,
    0x013F,
    0x0141,
    0x00D8,
    0x0152,
    0x00BA,
    0x00DE,
    0x0166,
    0x014A,
    0x0149,
    // F0
    0x0138,
    0x00E6,
    0x0111,
    0x00F0,
    0x0127,
    0x0131,
    0x0133,
    0x0140,
    0x0142,
    0x00F8,
    0x0153,
    0x00DF,
    0x00FE,
    0x0167,
    0x014B,
    0,
};

// Each diacritic byte, the combining mark it stands for and the base letters it composes with.
struct Diacritic {
    // Lead byte of a two-byte character; the base letter comes after it, the reverse of Unicode
    // order, where the mark follows its letter.
    std::uint8_t byte;
    char32_t mark;
    // ASCII letters this byte may precede. A pair outside the list gives 0 from composed, even
    // where Unicode has such a letter.
    std::string_view bases;
};
// Bytes 0xC9 and 0xCC have no row, so composed gives 0 for them and decode_tf passes over the byte
// alone. The same rows drive reading and writing, so a letter added here is at once accepted by
// both.
constexpr std::array<Diacritic, 13> DIACRITICS{{
    {0xC1, 0x0300, "AEIOUaeiou"},
    {0xC2, 0x0301, "ACEILNORSUYZacegilnorsuyz"},
    {0xC3, 0x0302, "ACEGHIJOSUWYaceghijosuwy"},
    {0xC4, 0x0303, "AINOUainou"},
    {0xC5, 0x0304, "AEIOUaeiou"},
    {0xC6, 0x0306, "AGUagu"},
    {0xC7, 0x0307, "CEGIZcegz"},
    {0xC8, 0x0308, "AEIOUYaeiouy"},
    {0xCA, 0x030A, "AUau"},
    {0xCB, 0x0327, "CGKLNRSTcklnrst"},
    {0xCD, 0x030B, "OUou"},
    {0xCE, 0x0328, "AEIUaeiu"},
    {0xCF, 0x030C, "CDELNRSTZcdelnrstz"},
}};

// The composed letter of a diacritic byte and base letter, or 0 when the pair is not in the table.
char32_t composed(std::uint8_t diacritic, char base) {
    for (const Diacritic& d : DIACRITICS) {
        if (d.byte != diacritic || d.bases.find(base) == std::string_view::npos) continue;
        // Must run before the normalizer: g with U+0301 would compose to U+01F5. The row of 0xCB
        // leaves out the small g, so this pair is the one form encode_6937 finds for U+0123.
        if (d.byte == 0xC2 && base == 'g') return 0x0123;  // the table's acute g is g with cedilla below
        UErrorCode err = U_ZERO_ERROR;
        const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
        // The normalizer gives a negative value for a pair without a composite, and a failed
        // instance is mapped to -1 as well, so both end as 0. For 0xC2 and 'e' the mark is U+0301
        // and the result U+00E9.
        const UChar32 c = U_SUCCESS(err) ? unorm2_composePair(nfc, static_cast<UChar32>(base), d.mark) : -1;
        return c > 0 ? static_cast<char32_t>(c) : 0;
    }
    return 0;
}

// One row of the reverse lookup: the letter and the two bytes that write it.
struct Composed {
    char32_t letter;
    std::uint8_t diacritic;
    char base;
};

const std::vector<Composed>& composed_table() {
    // Built on the first call and shared from then on; initialization of a local static is
    // thread-safe. It is filled through composed itself, so what encode_6937 writes as a pair is
    // what decode_tf reads back, the small g case included.
    static const std::vector<Composed> table = [] {
        std::vector<Composed> out;
        for (const Diacritic& d : DIACRITICS)
            for (const char base : d.bases)
                if (const char32_t c = composed(d.byte, base)) out.push_back({c, d.byte, base});
        return out;
    }();
    return table;
}

}  // namespace

std::string ascii_field(std::string_view bytes) { return std::string(detail::trim(detail::utf8_repaired(bytes))); }

std::optional<std::string> encode_6937(char32_t c) {
    // '$' and '#' leave here as 0x24 and 0x23, so their second places at 0xA4 and 0xA6 are read by
    // decode_tf but never written.
    if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    for (std::size_t k = 0; k < SINGLE.size(); ++k)
        if (SINGLE[k] == c && k + 0xA0 != 0xA4 && k + 0xA0 != 0xA6) return std::string(1, static_cast<char>(0xA0 + k));
    // Two bytes, diacritic first: U+00E9 becomes 0xC2 'e'. A caller that cuts the result into
    // fields must keep the two together.
    for (const Composed& x : composed_table())
        if (x.letter == c) return std::string{static_cast<char>(x.diacritic), x.base};
    return std::nullopt;
}

// Appends to sub rather than replacing it. The italic and underline flags live in sub, so a style
// switched on in one block's field stays on into the next field of the same subtitle; closing what
// is still open at the end is left to the caller.
void decode_tf(std::string_view field, Subtitle& sub) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto b = static_cast<unsigned char>(field[i]);
        if (b == ITALIC_ON) {
            // A repeated code writes no second tag, which keeps the opening and closing tags of a
            // style equal in number.
            if (!sub.italic) sub.text += "<i>";
            sub.italic = true;
        } else if (b == ITALIC_OFF) {
            if (sub.italic) sub.text += "</i>";
            sub.italic = false;
        } else if (b == UNDERLINE_ON) {
            if (!sub.underline) sub.text += "<u>";
            sub.underline = true;
        } else if (b == UNDERLINE_OFF) {
            if (sub.underline) sub.text += "</u>";
            sub.underline = false;
        } else if (b == LINE_BREAK) {
            // A run of adjacent breaks gives one line feed, so double-height rows separated by two
            // breaks don't leave an empty line.
            if (!sub.text.ends_with('\n')) sub.text.push_back('\n');
        } else if (b >= 0x20 && b <= 0x7E) {
            detail::append_text_char(sub.text, b);
        } else if (b >= 0xC1 && b <= 0xCF) {
            // A diacritic in the last byte has no letter in this field and is dropped; it is not
            // carried over to the next call.
            if (i + 1 == field.size()) return;
            // The letter is consumed only when the pair composes. Otherwise the mark is lost and
            // the next byte is read by itself: 0xC1 'B' gives "B".
            if (const char32_t c = composed(b, field[i + 1])) {
                detail::append_utf8(sub.text, static_cast<std::int32_t>(c));
                ++i;
            }
        } else if (b >= 0xA0) {
            // Entries of 0, such as 0xC0 or 0xFF, add nothing. Other bytes that match no branch
            // are passed over too.
            if (const char32_t c = SINGLE[b - 0xA0]) detail::append_utf8(sub.text, static_cast<std::int32_t>(c));
        }
    }
}

}  // namespace vellumrig_captions::stl
