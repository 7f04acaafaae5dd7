// Caption paging: caption words from source words, their punctuation and their marks.
#include "kavro_text/captions/paging.h"

#include "captions/paging_chars.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kavro_text::captions::paging {
namespace {

constexpr std::array<std::string_view, 32> WEAK = {
    "a",    "an",   "the",   "of",   "to",    "in",   "on",    "at",    "for",     "from", "by",
    "with", "into", "onto",  "over", "under", "and",  "or",    "but",   "nor",     "so",   "as",
    "if",   "that", "which", "who",  "whose", "when", "where", "while", "because", "than",
};

bool letter_or_digit(UChar32 c) {
    const auto mask = U_GET_GC_MASK(c);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool has_word(std::string_view s) {
    bool found = false;
    each_char(s, [&](UChar32 c) {
        found = found || letter_or_digit(c) || u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
    });
    return found;
}

// The last character of the text once closing quotes and brackets are passed over, or 0: the last character that
// is not one of them (read forwards, so that a word's characters are not gathered into a list for each word).
UChar32 last_mark(std::string_view s) {
    constexpr std::u32string_view CLOSERS = U"\"'\u201D\u2019)]}\u00BB";
    UChar32 last = 0;
    each_char(s, [&](UChar32 c) {
        if (CLOSERS.find(static_cast<char32_t>(c)) == std::u32string_view::npos) last = c;
    });
    return last;
}

bool sentence_mark(UChar32 c) {
    constexpr std::u32string_view MARKS = U".!?\u2026\u06D4\u061F";
    return c != 0 && MARKS.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
}

bool clause_mark(UChar32 c) {
    constexpr std::u32string_view MARKS = U",;:\u2014\u2013\u060C\u061B";
    return c != 0 && MARKS.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
}

// Whether the text, lower-cased and with everything but letters, digits and apostrophes removed, is a weak word.
bool weak_word(std::string_view s) {
    // No weak word is longer than this, so a longer text is read no further.
    constexpr std::size_t LONGEST = 7;
    static_assert(std::all_of(WEAK.begin(), WEAK.end(), [](std::string_view w) { return w.size() <= LONGEST; }));
    char bare[LONGEST + 4];
    std::size_t size = 0;
    for (std::size_t i = 0; i < s.size() && size <= LONGEST;) {
        const auto d = kavro_core::utf8::decode(s, i);
        i = d.next;
        const auto c = static_cast<UChar32>(d.c);
        if (!letter_or_digit(c) && c != '\'') continue;
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(bare + size, n, u_tolower(c));
        size += static_cast<std::size_t>(n);
    }
    return size <= LONGEST && std::find(WEAK.begin(), WEAK.end(), std::string_view(bare, size)) != WEAK.end();
}

struct Folded {
    std::size_t first = 0;
    std::size_t end = 0;
    std::string text;
    double start = 0;
    double stop = 0;
    bool exact = true;
};

}  // namespace

bool ends_sentence(std::string_view s) { return sentence_mark(last_mark(s)); }

const PageLayout& plain_layout() {
    static const PageLayout layout{
        {{Splitter::Kind::Sentence, 0}, {Splitter::Kind::Pause, 700}, {Splitter::Kind::MaxChars, 42}},
        2,
        800,
        5000,
        150,
        300,
        std::nullopt,
        "keep"};
    return layout;
}

PageLayout shown_layout(PageLayout layout, std::uint64_t group, bool one_line) {
    if (group == 0) return layout;
    std::erase_if(layout.splitters, [](const Splitter& s) { return s.kind == Splitter::Kind::MaxWords; });
    layout.splitters.push_back({Splitter::Kind::MaxWords, static_cast<double>(group)});
    if (one_line) layout.max_lines = 1;
    return layout;
}

std::vector<CaptionWord> caption_words(std::span<const TimedWord> words, const std::vector<bool>& exact,
                                       const std::optional<std::vector<bool>>& starts) {
    std::vector<Folded> folded;
    folded.reserve(words.size());
    // Punctuation waiting for the word it leads into; `opens` when it is the first of a caption of its own.
    std::optional<Folded> lead;
    bool lead_opens = false;
    // A caption made only of punctuation ("...", "♪") is a word of its own: the next caption or the end comes
    // before any word it could lead into, and folding it anywhere would move it to another caption's time.
    const auto settle_lead = [&] {
        if (lead && lead_opens) folded.push_back(std::move(*lead));
        lead.reset();
    };
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string t(kavro_core::text::trim_white_or_bom(words[k].text));
        if (t.empty() || words[k].cut) continue;
        const bool e = k >= exact.size() || exact[k];
        const bool opens = starts && k < starts->size() && (*starts)[k];
        if (opens) settle_lead();
        if (has_word(t)) {
            Folded f;
            f.first = lead ? lead->first : k;
            f.end = k + 1;
            f.text = lead ? lead->text + " " + t : t;
            // A caption that opens with a dash or "..." is shown from its own start, not from its first word's.
            f.start = lead && lead_opens ? std::min(lead->start, words[k].start) : words[k].start;
            f.stop = std::max(words[k].end, words[k].start);
            f.exact = e && (!lead || lead->exact);
            folded.push_back(std::move(f));
            lead.reset();
        } else if (!folded.empty() && !opens && !lead) {
            Folded& last = folded.back();
            last.text += " " + t;
            last.stop = std::max(last.stop, words[k].end);
            last.end = k + 1;
            last.exact = last.exact && e;
        } else if (lead) {
            lead->text += " " + t;
            lead->end = k + 1;
            lead->stop = std::max(lead->stop, words[k].end);
            lead->exact = lead->exact && e;
        } else {
            lead = Folded{k, k + 1, t, words[k].start, std::max(words[k].end, words[k].start), e};
            lead_opens = opens;
        }
    }
    settle_lead();
    std::vector<CaptionWord> out;
    out.reserve(folded.size());
    for (Folded& f : folded) {
        CaptionWord w;
        w.source = {f.first, f.end};
        const UChar32 mark = last_mark(f.text);
        w.sentence_end = sentence_mark(mark);
        w.clause_end = w.sentence_end || clause_mark(mark);
        w.weak = !w.clause_end && weak_word(f.text);
        w.text = std::move(f.text);
        w.start = f.start;
        w.end = f.stop;
        w.exact = f.exact;
        out.push_back(std::move(w));
    }
    return out;
}

namespace {

bool letter_digit_or_emoji(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0 ||
           u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
}

bool kept_in_front(UChar32 c) {
    return letter_digit_or_emoji(c) || c == '$' || c == U'€' || c == U'£' || c == U'¥' || c == '#' || c == '@' ||
           c == '&' || c == '+';
}

bool kept_behind(UChar32 c) {
    return letter_digit_or_emoji(c) || c == '%' || c == U'°' || c == '$' || c == U'€' || c == U'£' || c == U'¥' ||
           c == '+';
}

bool is_dash(UChar32 c) { return c == U'—' || c == U'–' || c == '-'; }

bool trailing_mark(UChar32 c) {
    return u_isUWhiteSpace(c) || is_dash(c) || c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
           c == U'…';
}

// The byte offsets at which each character of `s` begins, and its code point.
std::vector<std::pair<std::size_t, UChar32>> placed_chars(std::string_view s) {
    std::vector<std::pair<std::size_t, UChar32>> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = kavro_core::utf8::decode(s, i);
        out.emplace_back(i, static_cast<UChar32>(d.c));
        i = d.next;
    }
    return out;
}

// `s` without its leading characters for which `drop` holds.
std::string_view drop_front(std::string_view s, const std::function<bool(UChar32)>& drop) {
    for (const auto& [at, c] : placed_chars(s))
        if (!drop(c)) return s.substr(at);
    return {};
}

// `s` without its trailing characters for which `drop` holds.
std::string_view drop_back(std::string_view s, const std::function<bool(UChar32)>& drop) {
    const auto chars = placed_chars(s);
    std::size_t end = s.size();
    for (auto it = chars.rbegin(); it != chars.rend() && drop(it->second); ++it) end = it->first;
    return s.substr(0, end);
}

}  // namespace

std::string punctuated(std::string_view text, std::string_view rule) {
    std::string_view s = text;
    if (rule == "stripAll") {
        s = drop_front(s, [](UChar32 c) { return !kept_in_front(c); });
        s = drop_back(s, [](UChar32 c) { return !kept_behind(c); });
    } else if (rule == "stripTrailing") {
        s = drop_back(s, trailing_mark);
        // A leading dash run counts only with white space after it.
        const std::string_view rest = drop_front(s, is_dash);
        if (rest.size() < s.size()) {
            const std::string_view after = drop_front(rest, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
            if (after.size() < rest.size()) s = after;
        }
    }
    return std::string(kavro_core::text::trim_white_or_bom(s));
}

bool is_emoji_word(std::string_view text) {
    bool emoji = false, letters = false;
    each_char(text, [&](UChar32 c) {
        emoji = emoji || u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
        letters = letters || letter_or_digit(c);
    });
    return emoji && !letters;
}

}  // namespace kavro_text::captions::paging
