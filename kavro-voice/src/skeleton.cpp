#include <kavro_core/icu_text.h>
#include <kavro_voice/skeleton.h>

#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <array>
#include <string_view>

namespace kavro_voice::skeleton {

namespace {

/// Any character of the Arabic or Devanagari script, built once on first use and only read afterwards (a frozen
/// set is safe to read from many threads); empty when ICU could not build it.
const icu::UnicodeSet& script_set() {
    static const icu::UnicodeSet SCRIPT = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet set(icu::UnicodeString(u"[[:Script=Arabic:][:Script=Devanagari:]]"), status);
        if (U_FAILURE(status)) set.clear();
        set.freeze();
        return set;
    }();
    return SCRIPT;
}

struct ClassRow {
    char letter;
    std::u16string_view chars;  ///< its Arabic-script characters, then its Devanagari ones
};

constexpr std::array<ClassRow, 14> CLASSES = {{
    {'b', u"\u0628\u092C\u092D"},
    {'p', u"\u067E\u0641\u092A\u092B"},
    {'t', u"\u062A\u0637\u0679\u0629\u0924\u0925\u091F\u0920"},
    {'s', u"\u062B\u0633\u0635\u0938"},
    {'j', u"\u062C\u0632\u0630\u0636\u0638\u0698\u091C\u091D"},
    {'c', u"\u0686\u091A\u091B"},
    {'h', u"\u062D\u06C1\u0647\u06BE\u0939"},
    {'k', u"\u062E\u06A9\u0643\u0642\u06AF\u063A\u0915\u0916\u0917\u0918"},
    {'d', u"\u062F\u0688\u0926\u0927\u0921\u0922"},
    {'r', u"\u0631\u0691\u0930"},
    {'S', u"\u0634\u0936\u0937"},
    {'l', u"\u0644\u0932"},
    {'m', u"\u0645\u092E"},
    {'n', u"\u0646\u06BA\u0928\u0923\u091E\u0919\u0902\u0901"},
}};

/// The consonant class of a character, or 0 for a character without one.
char class_of(UChar32 c) {
    if (c > 0xFFFF) return 0;
    for (const auto& row : CLASSES)
        if (row.chars.find(static_cast<char16_t>(c)) != std::u16string_view::npos) return row.letter;
    return 0;
}

std::string nfkc_of(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    std::string out;
    if (U_FAILURE(status)) return out;
    const icu::UnicodeString composed = nfkc->normalize(text, status);
    if (U_FAILURE(status)) return out;
    composed.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::string> sound_skeleton(std::string_view text) {
    const icu::UnicodeString given = kavro_core::icu_text::from_utf8(text);
    if (!script_set().containsSome(given)) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return nfkc_of(given);
    icu::UnicodeString split = nfd->normalize(given, status);
    if (U_FAILURE(status)) return nfkc_of(given);
    // Dda and ddha with a nukta are flapped r sounds; the second keeps its aspiration.
    split.findAndReplace(icu::UnicodeString(u"\u0921\u093C"), icu::UnicodeString(u"\u0930"));
    split.findAndReplace(icu::UnicodeString(u"\u0922\u093C"), icu::UnicodeString(u"\u0930\u0939"));

    std::string out;
    for (int32_t i = 0; i < split.length();) {
        const UChar32 c = split.char32At(i);
        i += U16_LENGTH(c);
        const char letter = class_of(c);
        if (letter != 0 && (out.empty() || out.back() != letter)) out.push_back(letter);
    }
    if (out.empty()) return nfkc_of(given);
    return out;
}

}  // namespace kavro_voice::skeleton
