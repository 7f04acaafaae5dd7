/*
 * Finds list items, numbers and names in the script by fixed rules, one sentence at a time. For
 * each sentence list_items, numbers and names fill one candidate list in that order, and
 * items_from_rules accepts candidates first come, first served, so a list item beats a number or
 * name that overlaps it. A candidate must lie within a single line, and a line takes at most
 * eight. Accepted ones go through make_item and are sorted by position at the end.
 */
#include "detail/ends.h"

#include <kavro_core/utf8.h>
#include <kavro_run/items.h>
#include <kavro_run/js.h>

#include <algorithm>
#include <array>
#include <map>

namespace kavro_run::items {

namespace {

using kavro_core::utf8::decode;
using phrases::normalize_token;

// Compared as whole normalized words, so only the listed forms count: "lowers" is an action,
// "decreases" is not.
constexpr std::array<std::string_view, 46> ACTION_VERBS = {
    "reduce",   "reduces", "lower",    "lowers",     "fight",    "fights",    "protect",  "protects",
    "boost",    "boosts",  "improve",  "improves",   "increase", "increases", "decrease", "prevent",
    "prevents", "support", "supports", "strengthen", "heal",     "relieve",   "soothe",   "calm",
    "burn",     "build",   "cut",      "control",    "balance",  "regulate",  "cleanse",  "repair",
    "raise",    "slow",    "stop",     "kill",       "block",    "help",      "helps",    "promote",
    "enhance",  "ease",    "clear",    "detox",      "nourish",  "restore"};

constexpr std::array<std::string_view, 20> UNITS = {
    "percent", "years",   "year",   "months", "month", "days", "day", "hours", "hour",   "minutes",
    "minute",  "seconds", "second", "times",  "mg",    "g",    "kg",  "ml",    "people", "calories"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

bool is_action(std::string_view word) { return among(ACTION_VERBS, normalize_token(word)); }

// These four tests differ only in their marks: a semicolon or colon stops a clause but does not
// end a sentence, and punct_end also takes the comma.
bool sentence_end(std::string_view w) { return detail::ends_with_mark(w, U".!?\u2026", detail::CLOSERS); }
bool comma_end(std::string_view w) { return detail::ends_with_mark(w, U",", detail::CLOSERS); }
bool clause_stop(std::string_view w) { return detail::ends_with_mark(w, U".;:!?\u2026", detail::CLOSERS); }
bool punct_end(std::string_view w) { return detail::ends_with_mark(w, U",.;:!?\u2026", detail::CLOSERS); }

bool all_upper(std::string_view w) {
    if (w.empty()) return false;
    for (std::size_t i = 0; i < w.size();) {
        const auto d = decode(w, i);
        // A digit passes as well as a capital, so "B12" is all upper, while a hyphen or a small
        // letter makes the answer false.
        if (!js::is_digit(d.c) && !(js::starts_upper(w.substr(i, d.next - i)))) return false;
        i = d.next;
    }
    return true;
}

bool name_word(std::string_view w) {
    const std::string_view s = strip_edges(w);
    // Words in capitals throughout are left out, so neither "NASA" nor a lone "I" can be part of a
    // name.
    return js::starts_upper(s) && !all_upper(s);
}

struct Candidate {
    std::uint64_t start = 0, end = 0;
    // A view is enough here because the kinds assigned in this code are string literals, which
    // outlive the candidate.
    std::string_view kind;
};

using Range = std::pair<std::uint64_t, std::uint64_t>;

// The list items (things or actions) of the sentence [s, e), or none.
std::vector<Candidate> list_items(std::span<const std::string> words, std::uint64_t s, std::uint64_t e) {
    // Pieces are split after words that end in a comma. In "It contains calcium, magnesium, and
    // zinc." they are [0, 3), [3, 4) and [4, 6); the last one holds the "and", and the items found
    // are "calcium", "magnesium" and "zinc".
    std::vector<Range> pieces;
    std::uint64_t start = s;
    for (std::uint64_t i = s; i < e; ++i) {
        if (comma_end(words[i]) || i + 1 == e) {
            pieces.emplace_back(start, i + 1);
            start = i + 1;
        }
    }
    // A list needs a comma inside the sentence, so a plain "salt and pepper" gives nothing.
    if (pieces.size() < 2) return {};
    // Starts at the second piece, since the words before the first comma can serve only as the
    // lead-in.
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const auto [ps, pe] = pieces[k];
        std::uint64_t m = pe;
        for (std::uint64_t i = ps; i < pe; ++i) {
            const std::string t = normalize_token(words[i]);
            if (t == "and" || t == "or") {
                m = i;
                break;
            }
        }
        // Skips a piece without "and" or "or", and one where that word comes last and no item
        // follows it.
        if (m == pe || m + 1 == pe) continue;
        std::uint64_t last_end = pe;
        for (std::uint64_t i = m; i < pe; ++i) {
            if (clause_stop(words[i])) {
                last_end = i + 1;
                break;
            }
        }
        const Range last{m + 1, last_end};
        // An item has one to four words. The length is zero when the "and" or "or" itself carries
        // the stop mark.
        if (last.second - last.first < 1 || last.second - last.first > 4) continue;

        std::vector<Range> middle;  // gathered back to front
        // Words between the comma and the conjunction are an item of their own, such as
        // "magnesium" in "calcium, magnesium and zinc".
        if (m > ps) middle.emplace_back(ps, m);
        std::size_t lead = 0;
        std::size_t p = k;
        while (p > 1) {
            --p;
            // Walking back, the first piece of more than four words is too long for an item and
            // becomes the lead-in, whose tail holds the first item. If none is found, piece 0 is
            // the lead-in.
            if (pieces[p].second - pieces[p].first > 4) {
                lead = p;
                break;
            }
            middle.push_back(pieces[p]);
        }
        std::reverse(middle.begin(), middle.end());
        // The pieces from the walk were already measured, so this catches a long run of words
        // right before the conjunction.
        if (std::any_of(middle.begin(), middle.end(), [](const Range& r) { return r.second - r.first > 4; })) continue;
        const Range f = middle.empty() ? last : middle.front();
        const Range lead_in = pieces[lead];
        Range lead_element;
        std::string_view kind;
        // The item after the lead-in decides the kind for the whole list.
        if (is_action(words[f.first])) {
            kind = "action";
            // The verb is sought backwards through at most the last four words of the lead-in. In
            // "Herbs that reduce stress, fight colds, and boost energy" it is "reduce", so the
            // first item is "reduce stress".
            const std::uint64_t from = lead_in.second - std::min<std::uint64_t>(4, lead_in.second - lead_in.first);
            std::optional<std::uint64_t> verb;
            for (std::uint64_t i = lead_in.second; i > from; --i) {
                if (is_action(words[i - 1])) {
                    verb = i - 1;
                    break;
                }
            }
            if (!verb) continue;
            lead_element = {*verb, lead_in.second};
        } else {
            kind = "thing";
            // Nothing marks where the first thing begins, so it is given as many words as the next
            // item: in "We sell green tea, black coffee, and milk" that is two, "green tea".
            const std::uint64_t w = f.second - f.first;
            if (lead_in.second - lead_in.first < w) continue;
            lead_element = {lead_in.second - w, lead_in.second};
        }
        std::vector<Candidate> out;
        out.push_back({lead_element.first, lead_element.second, kind});
        for (const Range& r : middle) out.push_back({r.first, r.second, kind});
        out.push_back({last.first, last.second, kind});
        // The first list that fits is returned, so a sentence gives at most one.
        return out;
    }
    return {};
}

void numbers(std::span<const std::string> words, std::uint64_t s, std::uint64_t e, std::vector<Candidate>& out) {
    for (std::uint64_t i = s; i < e;) {
        if (!js::has_digit(words[i])) {
            ++i;
            continue;
        }
        std::uint64_t n = 1;
        // "30 per cent" takes three words and "10 years" two. The bounds keep a unit from being
        // read out of the next sentence.
        if (i + 2 < e && normalize_token(words[i + 1]) == "per" && normalize_token(words[i + 2]) == "cent")
            n = 3;
        else if (i + 1 < e && among(UNITS, normalize_token(words[i + 1])))
            n = 2;
        out.push_back({i, i + n, "number"});
        i += n;
    }
}

void names(std::span<const std::string> words, std::uint64_t s, std::uint64_t e, std::vector<Candidate>& out) {
    // The first word of the sentence is skipped, since its capital says nothing about a name.
    for (std::uint64_t i = s + 1; i < e;) {
        if (!name_word(words[i])) {
            ++i;
            continue;
        }
        std::uint64_t j = i;
        while (j < e && name_word(words[j])) {
            ++j;
            // A mark ends the run after its word: in "saw Paris, New York" the run "Paris," stops
            // at one word and is dropped, and "New York" is found.
            if (punct_end(words[j - 1])) break;
        }
        if (j - i >= 2) out.push_back({i, j, "name"});
        i = j;
    }
}

LineItem make_item(std::string_view kind, std::string text, std::uint64_t line, std::uint64_t s, std::uint64_t e) {
    LineItem item;
    item.kind = std::string(kind);
    item.query = cap_words(text, 5);
    // cap_words can return nothing for text that is not empty, as with "$ %", where each word
    // strips to nothing. The raw text is used then, and the short query has a similar fallback.
    if (item.query.empty()) item.query = text;
    item.short_query = cap_words(item.query, 4);
    if (item.short_query.empty()) {
        const auto ws = js::words(item.query);
        for (std::size_t i = 0; i < ws.size() && i < 4; ++i) {
            if (i > 0) item.short_query += ' ';
            item.short_query += ws[i];
        }
    }
    // Must come before the text is moved into the item below, because the overlay copies it.
    if (kind == "number") item.overlay = Overlay{text, ""};
    item.text = std::move(text);
    item.line = line;
    item.word_start = s;
    item.word_end = e;
    return item;
}

}  // namespace

std::vector<LineItem> items_from_rules(std::span<const ScriptPhrase> phrases, std::span<const std::string> words) {
    if (words.empty()) return {};
    const auto lines = line_finder(phrases);
    auto line_of = [&](std::uint64_t w) { return w < lines.size() ? lines[w] : std::nullopt; };
    std::map<std::uint64_t, std::vector<Range>> accepted;
    std::vector<LineItem> out;
    std::uint64_t s = 0;
    for (std::uint64_t i = 0; i < words.size(); ++i) {
        // The last word closes a sentence even without an end mark, so trailing words are still
        // searched.
        if (!sentence_end(words[i]) && i + 1 != words.size()) continue;
        const std::uint64_t e = i + 1;
        std::vector<Candidate> candidates = list_items(words, s, e);
        numbers(words, s, e, candidates);
        names(words, s, e, candidates);
        for (const Candidate& c : candidates) {
            const auto first = line_of(c.start);
            // The end is exclusive, so the last word is end - 1. A candidate that runs across two
            // lines, or starts on no line, is dropped.
            if (!first || line_of(c.end - 1) != first) continue;
            std::vector<Range>& taken = accepted[*first];
            if (taken.size() >= 8) continue;
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const Range& r) { return c.start < r.second && r.first < c.end; }))
                continue;
            std::string text = run_text(words, c.start, c.end);
            if (text.empty()) continue;
            // Reserved only after the text proved non-empty, so a rejected candidate blocks no
            // other.
            taken.emplace_back(c.start, c.end);
            out.push_back(make_item(c.kind, std::move(text), *first, c.start, c.end));
        }
        s = e;
    }
    // Items were added by kind within a sentence, so they have to be put back in script order.
    std::stable_sort(out.begin(), out.end(),
                     [](const LineItem& a, const LineItem& b) { return a.word_start < b.word_start; });
    return out;
}

}  // namespace kavro_run::items
