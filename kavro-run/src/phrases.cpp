/*
 * Splits a script into words at white space, and tells whether a token has a plain letter or digit
 * to align on.
 */
#include <kavro_core/icu_text.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>

#include <unicode/normalizer2.h>

namespace kavro_run::phrases {

// Offsets are half-open and count UTF-16 units, not UTF-8 bytes: "é a" gives 0 to 1 and 2 to 3.
std::vector<ScriptWord> tokenize_words(std::string_view text) {
    const std::u16string units = kavro_core::text::utf16(text);
    std::vector<ScriptWord> out;
    std::size_t i = 0;
    while (i < units.size()) {
        while (i < units.size() && js::is_space(units[i])) ++i;
        if (i == units.size()) break;
        const std::size_t start = i;
        while (i < units.size() && !js::is_space(units[i])) ++i;
        out.push_back({js::utf8_of(std::u16string_view(units).substr(start, i - start)), start, i});
    }
    return out;
}

// Decomposing first lets accented letters count: "é" becomes "e" plus an accent and passes, a lone
// dash does not. An ICU failure also answers false.
bool is_alignable_token(std::string_view token) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString decomposed = nfkd->normalize(kavro_core::icu_text::from_utf8(token), status);
    if (U_FAILURE(status)) return false;
    for (int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t c = decomposed.charAt(i);
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    }
    return false;
}

}  // namespace kavro_run::phrases
