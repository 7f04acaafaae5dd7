#include "kavro_core/icu_text.h"

#include "kavro_core/text.h"

#include <cstdint>

namespace kavro_core::icu_text {

icu::UnicodeString from_utf8(std::string_view s) {
    const std::u16string units = text::utf16(s);
    return icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size()));
}

}  // namespace kavro_core::icu_text
