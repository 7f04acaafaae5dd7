// The text of a caption file's bytes and the clock of a timing line.
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <charconv>
#include <cstdint>

#include "detail/text.h"
#include "vellumrig_captions/model.h"

namespace vellumrig_captions {
namespace {

// Stands in for a UTF-16 surrogate without its partner, which has no UTF-8 form.
constexpr UChar32 REPLACEMENT = 0xFFFD;

// Windows-1252 for 0x80–0x9F; the five bytes the code page leaves undefined stand for the C1 control of that value.
constexpr std::array<std::uint16_t, 32> CP1252_HIGH{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Builds the 16-bit units first and reads them by code point afterwards, so that a surrogate pair
// becomes one character: D83D DE00 gives U+1F600. The caller has already cut off the byte order
// mark.
std::string utf16_text(std::string_view s, bool little_endian) {
    std::u16string units;
    units.reserve(s.size() / 2);
    // Testing i + 1 drops an odd last byte instead of reading past the end.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        units.push_back(static_cast<char16_t>(little_endian ? a | (b << 8) : (a << 8) | b));
    }
    std::string out;
    out.reserve(units.size());
    const auto n = static_cast<std::int32_t>(units.size());
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c = 0;
        U16_NEXT(units.data(), i, n, c);
        // U16_NEXT joins a proper pair, so a surrogate it still returns is a lone one.
        detail::append_utf8(out, U_IS_SURROGATE(c) ? REPLACEMENT : c);
    }
    return out;
}

bool valid_utf8(std::string_view s) {
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, n, c);
        // U8_NEXT sets a negative value for an ill-formed sequence, and a single one makes the
        // whole text invalid.
        if (c < 0) return false;
    }
    return true;
}

std::string cp1252_text(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        // Byte 0x80 takes entry 0, U+20AC; a byte outside the table is its own code point, as 0xE9
        // is U+00E9. Every byte has a character, so this decoding cannot fail.
        detail::append_utf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b);
    }
    return out;
}

// Turns both CR LF and a lone CR into one LF: "a\r\nb\rc" becomes "a\nb\nc".
std::string lf_only(std::string text) {
    if (text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
        } else {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

// One to nine ASCII digits.
std::optional<std::uint64_t> digits(std::string_view s) {
    // The limit keeps the value below 10^9, which also bounds the sums and the scale in
    // parse_clock.
    if (s.empty() || s.size() > 9) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

std::string decode_text(std::string_view bytes) {
    std::string text;
    // A byte order mark settles the encoding before the content is looked at, so damaged bytes
    // after this one become U+FFFD and do not send the file to Windows-1252.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        text = detail::utf8_repaired(bytes.substr(3));
    else if (bytes.starts_with("\xFF\xFE"))
        text = utf16_text(bytes.substr(2), true);
    else if (bytes.starts_with("\xFE\xFF"))
        text = utf16_text(bytes.substr(2), false);
    else if (valid_utf8(bytes))
        text = std::string(bytes);
    else
        text = cp1252_text(bytes);
    // Drops a mark that is still there after the first was cut, including one that came through
    // the UTF-16 conversion as these three bytes.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return lf_only(std::move(text));
}

std::optional<Tick> parse_clock(std::string_view text) {
    text = detail::trim(text);
    std::string_view whole = text;
    std::string_view fraction;
    if (const std::size_t sep = text.find_first_of(",."); sep != std::string_view::npos) {
        whole = text.substr(0, sep);
        fraction = text.substr(sep + 1);
    }
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    for (std::size_t from = 0;;) {
        const std::size_t colon = whole.find(':', from);
        // Tested before the store, so a fourth field is refused and never written past the array.
        if (count == parts.size()) return std::nullopt;
        parts[count++] = whole.substr(from, colon == std::string_view::npos ? colon : colon - from);
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    if (count < 2) return std::nullopt;
    std::uint64_t fields[3] = {0, 0, 0};  // hours, minutes, seconds
    for (std::size_t k = 0; k < count; ++k) {
        const auto v = digits(parts[k]);
        if (!v) return std::nullopt;
        // Fields are aligned to the right: "01:02" has a count of 2 and fills minutes and seconds,
        // leaving hours at 0.
        fields[3 - count + k] = *v;
    }
    // The cap on hours keeps the multiplication by ticks per second within a signed 64-bit range.
    if (fields[0] > 9999 ||
        !vellumrig_time::clock_fields(static_cast<std::int64_t>(fields[1]), static_cast<std::int64_t>(fields[2])))
        return std::nullopt;
    Tick t = static_cast<Tick>(fields[0] * 3600 + fields[1] * 60 + fields[2]) * vellumrig_time::TICKS_PER_SECOND;
    // A separator with nothing after it is accepted as no fraction.
    if (!fraction.empty()) {
        const auto f = digits(fraction);
        if (!f) return std::nullopt;
        __int128 scale = 1;
        for (std::size_t k = 0; k < fraction.size(); ++k) scale *= 10;
        // The scale follows the digits as written, so ",5" is 5/10 and ",05" is 5/100 of a second.
        // Nine digits times the ticks per second can pass 64 bits, hence the wider type; the
        // division rounds down.
        t += static_cast<Tick>(static_cast<__int128>(*f) * vellumrig_time::TICKS_PER_SECOND / scale);
    }
    return t;
}

}  // namespace vellumrig_captions
