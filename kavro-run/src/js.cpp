#include <kavro_core/text.h>
#include <kavro_run/js.h>

#include <unicode/uchar.h>

namespace kavro_run::js {

bool is_space(char32_t c) {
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

bool is_alnum(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

std::string utf8_of(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string slice16(std::string_view text, std::size_t count) {
    const std::u16string units = kavro_core::text::utf16(text);
    return utf8_of(std::u16string_view(units).substr(0, count));
}

std::string tail16(std::string_view text, std::size_t count) {
    const std::u16string units = kavro_core::text::utf16(text);
    const std::size_t from = units.size() > count ? units.size() - count : 0;
    return utf8_of(std::u16string_view(units).substr(from));
}

std::u16string_view trim(std::u16string_view units) {
    // Every white-space character of the set lies in the Basic Multilingual Plane, so one unit is one character.
    while (!units.empty() && is_space(units.front())) units.remove_prefix(1);
    while (!units.empty() && is_space(units.back())) units.remove_suffix(1);
    return units;
}

}  // namespace kavro_run::js
