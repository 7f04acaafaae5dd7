/*
 * Bridges UTF-8 text and ICU strings by way of UTF-16.
 */
#include "kavro_core/icu_text.h"

#include "kavro_core/text.h"

#include <unicode/locid.h>

#include <cstdint>

namespace kavro_core::icu_text {

icu::UnicodeString from_utf8(std::string_view s) {
    const std::u16string units = text::utf16(s);
    return icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size()));
}

std::string lower(std::string_view s) {
    icu::UnicodeString u = from_utf8(s);
    // The root locale keeps the result independent of the user's language; Turkish rules, for
    // example, would lower "I" to a dotless letter.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace kavro_core::icu_text
