// Reading a font file the user adds: its format and names checked, and its family name cleaned.
#include "kavro_text/fonts/own.h"

#include "detail/files.h"
#include "detail/unicode.h"
#include "fonts/sfnt.h"
#include "kavro_core/text.h"
#include "kavro_text/fonts/face.h"

#include <kavro_core/json.h>
#include <unicode/uchar.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <tuple>

namespace kavro_text::fonts::own {

namespace json = kavro_core::json;

std::string_view message(OwnFontError e) {
    switch (e) {
        case OwnFontError::NotFont:
            return "This file is not a font (TTF, OTF, WOFF or WOFF2).";
        case OwnFontError::Collection:
            return "This is a font collection (.ttc) — export one font from it first.";
        case OwnFontError::Damaged:
            return "This font file is damaged.";
        case OwnFontError::TooBig:
            return "This font file is too big (15 MB at most).";
    }
    return "This font file is damaged.";
}

tl::expected<FontFileInfo, OwnFontError> read_font_file(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > MAX_OWN_FONT) {
        return tl::make_unexpected(OwnFontError::TooBig);
    }
    if (bytes.size() < 4) {
        return tl::make_unexpected(OwnFontError::NotFont);
    }
    FontFileInfo info;
    auto starts = [&](const char* magic) { return std::memcmp(bytes.data(), magic, 4) == 0; };
    if (starts("\x00\x01\x00\x00") || starts("true")) {
        info.format = "ttf";
    } else if (starts("OTTO")) {
        info.format = "otf";
    } else if (starts("wOFF")) {
        info.format = "woff";
    } else if (starts("wOF2")) {
        info.format = "woff2";
    } else if (starts("ttcf")) {
        return tl::make_unexpected(OwnFontError::Collection);
    } else {
        return tl::make_unexpected(OwnFontError::NotFont);
    }
    auto sfnt = face::sfnt_of(bytes);
    if (!sfnt || sfnt->size() < 4) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    std::span<const std::uint8_t> d(*sfnt);
    if (std::memcmp(d.data(), "ttcf", 4) == 0) {
        return tl::make_unexpected(OwnFontError::Collection);
    }
    if (d.size() < 12 || sfnt::check(d, 0)) {
        return tl::make_unexpected(OwnFontError::Damaged);
    }
    info.family = face::Face::name_family(d, 0);
    auto os2 = sfnt::table(d, 0, "OS/2");
    if (auto axis = sfnt::wght_axis(sfnt::table(d, 0, "fvar"))) {
        auto whole = [](float v) { return std::clamp(std::round(static_cast<double>(v)), 1.0, 1000.0); };
        info.weight = boost::json::array{whole(axis->first), whole(axis->second)};
    } else if (os2.size() >= 78) {
        int w = sfnt::u16(os2, 4);
        info.weight = static_cast<std::int64_t>(std::clamp(w, 1, 1000));
    } else {
        info.weight = std::int64_t{400};
    }
    auto head = sfnt::table(d, 0, "head");
    if (os2.size() >= 78) {
        info.italic = sfnt::u16(os2, 62) & 1;
    } else if (head.size() >= 54) {
        info.italic = sfnt::u16(head, 44) & 2;
    }
    return info;
}

std::optional<std::string> clean_family(std::string_view text) {
    std::string spaced;
    for (std::size_t at = 0; at < text.size();) {
        auto d = detail::decode(text, at);
        auto c = static_cast<UChar32>(d.c);
        int8_t type = u_charType(c);
        bool number = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        bool keep = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || number || d.c == ' ' || d.c == '\'' || d.c == '&' ||
                    d.c == '.' || d.c == '-';
        if (keep && d.c != 0xFFFD) {
            spaced.append(text.substr(at, d.next - at));
        } else {
            spaced.push_back(' ');
        }
        at = d.next;
    }
    std::string joined;
    for (std::size_t at = 0; at < spaced.size();) {
        auto d = detail::decode(spaced, at);
        if (detail::is_white_space(d.c)) {
            if (!joined.empty() && joined.back() != ' ') {
                joined.push_back(' ');
            }
        } else {
            joined.append(spaced, at, d.next - at);
        }
        at = d.next;
    }
    std::string out(kavro_core::text::trim(detail::first_chars(joined, 60)));
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace kavro_text::fonts::own
