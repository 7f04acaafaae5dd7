/*
 * Turns timings given per character into timings per word of a text. Three ways are tried from the
 * most exact to the roughest: by position when the characters spell the text exactly, by counting
 * runs between spaces, and by proportion of length. The first that fits supplies the spans, which
 * are then put in order and shifted by the offset, and its name is returned with the words. There
 * is one result for each word of the text, whatever the timings hold.
 */
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>
#include <kavro_voice/alignment.h>

#include <algorithm>
#include <cmath>

namespace kavro_voice::alignment {

namespace {

using Span = std::pair<double, double>;

double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

// The test goes over UTF-16 units because is_space() takes one unit; one white space unit anywhere
// in the element is enough.
bool holds_space(std::string_view s) {
    const std::u16string units = kavro_core::text::utf16(s);
    return std::any_of(units.begin(), units.end(), [](char16_t c) { return kavro_run::js::is_space(c); });
}

// Needs a start and an end for each character and a joined text equal to the script byte for byte.
// A word's end is exclusive, so a word from 3 to 6 takes starts[3] and ends[5]. A position outside
// the list or a time that isn't finite becomes 0, which the caller's ordering then lifts.
std::optional<std::vector<Span>> direct(std::string_view text, const std::vector<kavro_run::phrases::ScriptWord>& words,
                                        const CharacterAlignment& a, std::size_t n) {
    if (n == 0 || n != a.characters.size()) return std::nullopt;
    std::string joined;
    for (const auto& c : a.characters) joined += c;
    if (joined != text) return std::nullopt;
    std::vector<Span> out;
    out.reserve(words.size());
    for (const auto& w : words) {
        const double start = w.start < n ? finite_or(a.starts[w.start], 0) : 0;
        const double end = w.end >= 1 && w.end - 1 < n ? finite_or(a.ends[w.end - 1], 0) : 0;
        out.emplace_back(start, end);
    }
    return out;
}

// Each run of elements without white space is a word: h, i, space, y, o, u gives two spans. Only
// the number of runs is compared with the script, not the spelling, so rewritten words still match
// while a split or merged word makes it give up.
std::optional<std::vector<Span>> by_words(std::size_t script_words, const CharacterAlignment& a, std::size_t n) {
    std::vector<Span> found;
    bool in_word = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (holds_space(a.characters[i])) {
            in_word = false;
            continue;
        }
        if (!in_word) {
            found.emplace_back(finite_or(a.starts[i], 0), finite_or(a.ends[i], 0));
            in_word = true;
        } else if (std::isfinite(a.ends[i])) {
            // An end that isn't finite is skipped, so the word keeps the last good one.
            found.back().second = a.ends[i];
        }
    }
    if (script_words == 0 || found.size() != script_words) return std::nullopt;
    return found;
}

std::vector<Span> proportional(std::string_view text, const std::vector<kavro_run::phrases::ScriptWord>& words,
                               const CharacterAlignment* a, std::size_t n) {
    // At least 1, so that an empty text can't cause a division by zero.
    const double length = static_cast<double>(std::max<std::size_t>(kavro_core::text::utf16_length(text), 1));
    std::vector<Span> out;
    out.reserve(words.size());
    for (const auto& w : words) {
        // With no timings at all, each word still gets an entry, of no length.
        if (n == 0 || a == nullptr) {
            out.emplace_back(0, 0);
            continue;
        }
        const double count = static_cast<double>(n);
        // Scales the word's place in the text to the list. For 10 timings, a length of 20 and a
        // word from 5 to 8, first is floor(2.5) = 2 and last is ceil(4) - 1 = 3. Both are held to
        // the list, and last is never before first.
        const auto first = std::min(
            n - 1, static_cast<std::size_t>(std::max(std::floor(count * static_cast<double>(w.start) / length), 0.0)));
        const double last_at = std::ceil(count * static_cast<double>(w.end) / length) - 1;
        // The sign is tested before the cast because turning a negative double into an unsigned
        // type is undefined.
        const auto last =
            std::min(n - 1, std::max(last_at < 0 ? std::size_t{0} : static_cast<std::size_t>(last_at), first));
        out.emplace_back(finite_or(a->starts[first], 0), finite_or(a->ends[last], 0));
    }
    return out;
}

}  // namespace

std::pair<std::vector<transcript::TimedWord>, std::string> map_alignment_to_words(
    std::string_view text, const std::optional<CharacterAlignment>& alignment, double offset) {
    const auto words = kavro_run::phrases::tokenize_words(text);
    // The shortest of the three lists sets the count, so an index below n is valid in each of
    // them.
    const std::size_t n =
        alignment ? std::min({alignment->characters.size(), alignment->starts.size(), alignment->ends.size()}) : 0;
    std::vector<Span> spans;
    std::string method;
    if (auto d = alignment ? direct(text, words, *alignment, n) : std::nullopt) {
        spans = std::move(*d);
        method = "direct";
    } else if (auto w = n > 0 ? by_words(words.size(), *alignment, n) : std::nullopt) {
        spans = std::move(*w);
        method = "words";
    } else {
        spans = proportional(text, words, alignment ? &*alignment : nullptr, n);
        method = "proportional";
    }
    std::vector<transcript::TimedWord> out;
    out.reserve(words.size());
    // Keeps words from overlapping or running backwards. Spans 0 to 0.5 and 0.4 to 0.3 become 0 to
    // 0.5 and 0.5 to 0.5. The cursor holds times without the offset, as the spans do; the offset
    // is added only on output.
    double cursor = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double start = std::max(spans[i].first, cursor);
        const double end = std::max(spans[i].second, start);
        cursor = end;
        out.push_back({words[i].text, start + offset, end + offset});
    }
    return {std::move(out), std::move(method)};
}

}  // namespace kavro_voice::alignment
