// The names of projects. Short ids live in names.cpp.
#include "kavro_core/names.h"

#include "detail/text.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/text.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace kavro_core::names {

namespace {

using kavro_core::detail::char_at;
using kavro_core::detail::is_white;

// Compares bytes, so names differing only in case count as different.
bool taken(std::span<const std::string> existing, std::string_view candidate) {
    return std::find(existing.begin(), existing.end(), candidate) != existing.end();
}

/// Cuts one " (digits)" suffix.
std::string_view without_number(std::string_view name) {
    // The last match is used, so "A (1) (2)" loses only " (2)". "A ()" stays whole, as at least
    // one digit is needed.
    std::size_t at = name.rfind(" (");
    if (at == std::string_view::npos) return name;
    std::string_view after = name.substr(at + 2);
    if (after.size() < 2 || after.back() != ')') return name;
    std::string_view digits = after.substr(0, after.size() - 1);
    bool all_digits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    return all_digits ? name.substr(0, at) : name;
}

/// Cuts one " (copy)" or " (copy digits)" suffix.
std::string_view without_copy(std::string_view name) {
    const std::size_t at = name.rfind(" (copy");
    // The search result is tested first: a match means the name isn't empty, which back() relies
    // on.
    if (at == std::string_view::npos || name.back() != ')') return name;
    // Skips the six bytes of " (copy" and leaves out the closing bracket: "A (copy 3)" gives " 3".
    // The bracket lies beyond the matched bytes, so the length can't drop below zero.
    std::string_view after = name.substr(at + 6, name.size() - at - 7);
    if (after.empty()) return name.substr(0, at);
    if (after.front() != ' ' || after.size() < 2) return name;
    after.remove_prefix(1);
    const bool all_digits = std::all_of(after.begin(), after.end(), [](char c) { return c >= '0' && c <= '9'; });
    return all_digits ? name.substr(0, at) : name;
}

/// The first `base` + `suffix_of(n)`, n = 1, 2, …, that `existing` lacks, the base cut to keep within `max` units.
template <class Suffix>
std::string first_free(std::string_view base, std::span<const std::string> existing, std::size_t max,
                       const Suffix& suffix_of) {
    // Ends because the suffix differs for each n while the existing names are finite in number.
    for (std::uint64_t n = 1;; ++n) {
        const std::string suffix = suffix_of(n);
        // With a max of 100 and the suffix " (1)", the base gets 96 units. At least one unit is
        // kept for it, so a max no longer than the suffix is exceeded.
        const std::size_t room = std::max<std::size_t>(max > suffix.size() ? max - suffix.size() : 1, 1);
        const std::string stem = kavro_core::text::utf16_prefix(base, room);
        // The cut may land just after a space, which would leave two spaces before the bracket.
        std::string candidate = std::string(kavro_core::text::trim_end(stem)) + suffix;
        if (!taken(existing, candidate)) return candidate;
    }
}

// Device names that Windows reserves in any letter case. "com1" to "com9" match; "com0" and
// "com10" don't.
bool is_reserved(std::string_view stem) {
    std::string lower(stem);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

}  // namespace

// 7 March gives "0307", then "0307 (1)" if that is taken.
std::string month_day_name(std::chrono::year_month_day date, std::span<const std::string> existing) {
    std::string candidate =
        fmt::format("{:02}{:02}", static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    if (!taken(existing, candidate)) return candidate;
    return next_copy_name(candidate, existing, 100);
}

// Adds a number even when the plain name is free. An old number is cut first, so "Trip (2)" leads
// to "Trip (1)" if that is free, not to "Trip (2) (1)".
std::string next_copy_name(std::string_view name, std::span<const std::string> existing, std::size_t max) {
    return first_free(without_number(kavro_core::text::trim(name)), existing, max,
                      [](std::uint64_t n) { return fmt::format(" ({})", n); });
}

// Only a copy suffix is cut, so "Trip (2)" becomes "Trip (2) (copy)", while "Trip (copy)" becomes
// "Trip (copy 2)" when the first copy exists.
std::string copy_name(std::string_view name, std::span<const std::string> existing, std::size_t max) {
    return first_free(without_copy(kavro_core::text::trim(name)), existing, max,
                      [](std::uint64_t n) { return n == 1 ? std::string(" (copy)") : fmt::format(" (copy {})", n); });
}

std::string slugify(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu_text::from_utf8(name);
    // Decomposing splits an accented letter into a plain one and a mark, so the plain letter gets
    // through the ASCII filter below. If ICU fails, the text is used as it is.
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfkd->normalize(u, status);
        if (U_SUCCESS(status)) u = decomposed;
    }
    u.toLower(icu::Locale::getRoot());
    std::string folded;
    u.toUTF8String(folded);

    std::string out;
    bool separated = false;
    for (char c : folded) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The hyphen waits for the next letter or digit, so a run of other characters gives
            // one hyphen and those at the start give none: " A -- B!" becomes "a-b".
            if (separated && !out.empty()) out.push_back('-');
            separated = false;
            out.push_back(c);
        } else {
            separated = true;
        }
    }
    out = kavro_core::text::utf16_prefix(out, 60);
    // A name with no ASCII letter or digit after folding ends up here.
    return out.empty() ? std::string("project") : out;
}

std::string export_file_name(std::string_view name) {
    static constexpr std::string_view UNSAFE = "<>:\"/\\|?*";
    std::string cleaned;
    cleaned.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        auto c = char_at(name, i);
        // Control characters and those Windows forbids in file names become spaces, so the words
        // on either side stay apart.
        if (c.cp < 0x20 || (c.cp < 0x80 && UNSAFE.find(static_cast<char>(c.cp)) != std::string_view::npos)) {
            cleaned.push_back(' ');
        } else {
            cleaned.append(name.substr(i, c.len));
        }
        i += c.len;
    }
    // Split on white space and join with single spaces.
    std::string joined;
    bool pending_space = false;
    for (std::size_t i = 0; i < cleaned.size();) {
        auto c = char_at(cleaned, i);
        if (is_white(c.cp)) {
            // Stays false until something has been written, which drops leading white space;
            // trailing white space is never written out.
            pending_space = !joined.empty();
        } else {
            if (pending_space) joined.push_back(' ');
            pending_space = false;
            joined.append(cleaned.substr(i, c.len));
        }
        i += c.len;
    }
    // The cut comes before the trimming, since it can itself leave a dot or space at the end.
    std::string stem = kavro_core::text::utf16_prefix(joined, 80);
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty()) {
        stem = "project";
    } else if (is_reserved(stem)) {
        // Tested after trimming, because "nul." only becomes the reserved "nul" once its dot is
        // gone.
        stem = fmt::format("{} project", stem);
    }
    return fmt::format("{}{}", stem, PACKAGE_EXTENSION);
}

}  // namespace kavro_core::names
