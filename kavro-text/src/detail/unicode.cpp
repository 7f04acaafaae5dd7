#include "detail/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

namespace kavro_text::detail {

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string lower(std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toLower()
        .toUTF8String(out);
    return out;
}

std::u16string utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const Decoded d = decode(s, at);
        if (d.c >= 0x10000) {
            const char32_t v = d.c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.c));
        }
        at = d.next;
    }
    return out;
}

std::u16string lower(std::u16string_view s) {
    icu::UnicodeString u(s.data(), static_cast<int32_t>(s.size()));
    u.toLower(icu::Locale::getRoot());
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

namespace {

struct BreakCache {
    std::unique_ptr<icu::BreakIterator> it;
};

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
    UErrorCode err = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &err);
    if (!it || U_FAILURE(err)) {
        if (ut) {
            utext_close(ut);
        }
        for (std::size_t at = 0; at < s.size(); at = decode(s, at).next) {
            out.push_back(at);
        }
        return out;
    }
    it->setText(ut, err);
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE && static_cast<std::size_t>(p) < s.size();
         p = it->next()) {
        out.push_back(static_cast<std::size_t>(p));
    }
    // Leave the iterator without a pointer into `s`.
    it->setText(icu::UnicodeString());
    utext_close(ut);
    return out;
}

std::size_t char_count(std::string_view s) { return kavro_core::utf8::decoded_count(s); }

std::string_view first_chars(std::string_view s, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n && at < s.size(); ++i) {
        at = decode(s, at).next;
    }
    return s.substr(0, at);
}

}  // namespace kavro_text::detail
