/*
 * Provides Unicode helpers over ICU for white space, lower case, and counting and cutting UTF-8
 * text by character. Cluster starts and character prefixes step through the bytes with the same
 * decode, so their offsets agree on malformed input too.
 */
#include "detail/unicode.h"

#include "kavro_core/icu_text.h"
#include "kavro_core/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace kavro_text::detail {

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string lower(std::string_view s) {
    std::string out;
    kavro_core::icu_text::from_utf8(s).toLower().toUTF8String(out);
    return out;
}

std::u16string lower(std::u16string_view s) {
    icu::UnicodeString u(s.data(), static_cast<int32_t>(s.size()));
    // The root locale keeps the result independent of the machine's language: "I" becomes "i"
    // under Turkish settings as well.
    u.toLower(icu::Locale::getRoot());
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

namespace {

struct BreakCache {
    std::unique_ptr<icu::BreakIterator> it;
};

// The iterator holds the text it is working on, so each thread keeps its own. Null when ICU cannot
// create one; the next call tries again.
icu::BreakIterator* characters() {
    thread_local BreakCache cache;
    if (!cache.it) {
        UErrorCode err = U_ZERO_ERROR;
        cache.it.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
        if (U_FAILURE(err)) {
            cache.it.reset();
        }
    }
    return cache.it.get();
}

}  // namespace

std::vector<std::size_t> grapheme_starts(std::string_view s) {
    std::vector<std::size_t> out;
    if (s.empty()) {
        return out;
    }
    icu::BreakIterator* it = characters();
    if (!it) {
        // Without an iterator each decoded character counts as its own cluster.
        for (std::size_t at = 0; at < s.size(); at = decode(s, at).next) {
            out.push_back(at);
        }
        return out;
    }
    // The clusters are found in the text's UTF-16 form by the one reading of malformed bytes (ICU's own UTF-8
    // reading would make one character of a cut-off sequence); `byte_of` maps each unit back to its byte.
    const std::u16string units = utf16(s);
    std::vector<std::size_t> byte_of;
    byte_of.reserve(units.size() + 1);
    for (std::size_t at = 0; at < s.size();) {
        const Decoded d = decode(s, at);
        // A character of two UTF-16 units enters its byte twice: for "a", a four-byte emoji and
        // "b" the map is 0, 1, 1, 5, 6.
        byte_of.insert(byte_of.end(), kavro_core::text::utf16_units(d.c), at);
        at = d.next;
    }
    byte_of.push_back(s.size());
    // This text refers to `units` without copying, so `units` must stay alive while the iterator
    // uses it.
    const icu::UnicodeString text(false, units.data(), static_cast<int32_t>(units.size()));
    it->setText(text);
    // The last boundary is the end of the text, where no cluster starts, so it is left out.
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE && static_cast<std::size_t>(p) < units.size();
         p = it->next()) {
        out.push_back(byte_of[static_cast<std::size_t>(p)]);
    }
    // Leave the iterator without a pointer into `units`.
    it->setText(icu::UnicodeString());
    return out;
}

std::size_t char_count(std::string_view s) { return kavro_core::utf8::decoded_count(s); }

// The cut falls between characters, and an `n` beyond the end gives the whole text.
std::string_view first_chars(std::string_view s, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n && at < s.size(); ++i) {
        at = decode(s, at).next;
    }
    return s.substr(0, at);
}

}  // namespace kavro_text::detail
