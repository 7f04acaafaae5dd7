/*
 * Reduces text to comparable words and uses them to judge script lines and search queries. Text is
 * lowercased with straight apostrophes, split into runs of letters and digits, stemmed, and
 * filtered through fixed word sets. meaningful_words does this work, and both is_meta_text and
 * sanitize_query rest on its result. The sets hold lowercase singular forms where they are checked
 * against stems, so text must pass through lower and stem before a lookup.
 */
#include <kavro_core/pattern.h>
#include <kavro_core/text.h>
#include <kavro_core/utf8.h>
#include <kavro_run/js.h>
#include <kavro_run/words.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace kavro_run::words {

namespace {

using Set = std::unordered_set<std::string_view>;

// The views point at string literals, which live as long as the program. Contractions are stored
// with a straight apostrophe, so a curly one matches only after lower has run.
const Set& stop_words() {
    static const Set set = {
        "the",    "and",    "but",    "for",     "with",  "from",    "its",    "are",      "was",    "were",   "been",
        "being",  "this",   "that",   "these",   "those", "there",   "here",   "you",      "your",   "yours",  "our",
        "ours",   "they",   "their",  "them",    "his",   "her",     "him",    "she",      "not",    "yes",    "just",
        "very",   "really", "also",   "too",     "than",  "all",     "any",    "some",     "every",  "each",   "more",
        "most",   "much",   "many",   "such",    "own",   "same",    "other",  "only",     "even",   "ever",   "never",
        "always", "again",  "still",  "because", "while", "until",   "unless", "although", "though", "since",  "before",
        "after",  "going",  "get",    "got",     "let",   "make",    "made",   "like",     "one",    "ones",   "way",
        "today",  "now",    "into",   "onto",    "over",  "under",   "about",  "what",     "which",  "who",    "whom",
        "whose",  "when",   "where",  "why",     "how",   "will",    "would",  "can",      "could",  "should", "may",
        "might",  "must",   "shall",  "have",    "has",   "had",     "did",    "does",     "don't",  "can't",  "won't",
        "it's",   "i'm",    "you're", "that's",  "we're", "they're", "said",   "says",     "say",    "then"};
    return set;
}

// Looked up by stem, so "photos" is caught by "photo" and plurals need no entry of their own.
const Set& picture_words() {
    static const Set set = {"clip",    "shot",    "idea",      "nice",       "image",       "photo",
                            "stock",   "scene",   "thing",     "stuff",      "visual",      "picture",
                            "footage", "graphic", "beautiful", "photograph", "illustration"};
    return set;
}

// These words are dropped on request only: meaningful_words skips them under StyleWords::Drop, and
// sanitize_query removes them unless the wanted words hold them.
const Set& style_words() {
    static const Set set = {"video",      "symbol",     "screen",       "concept",       "texture",
                            "abstract",   "symbolic",   "metaphor",     "wallpaper",     "conceptual",
                            "background", "transition", "metaphorical", "representation"};
    return set;
}

// Words that may remain in a line once its meta phrase is removed without making it real content.
// A new entry must be in the form stem returns, or it will not match.
const Set& call_words() {
    static const Set set = {"give",         "show",    "tell",   "talk",  "look",  "find",        "learn",
                            "know",         "see",     "watch",  "start", "begin", "end",         "share",
                            "reveal",       "explore", "take",   "list",  "hit",   "bell",        "comment",
                            "notification", "channel", "button", "click", "link",  "description", "below"};
    return set;
}

// An ASCII word boundary on either side of a pattern that begins and ends with a letter.
const std::vector<kavro_core::pattern::Pattern>& meta_patterns() {
    static const std::vector<kavro_core::pattern::Pattern> patterns = [] {
        const std::array<std::string_view, 8> sources = {
            "this video",
            "today,? (?:i|we)(?:'m| am|'re| are) going to",
            "let'?s",
            "let us",
            "subscribe",
            "(?:don(?:'| )?t|do not) forget(?: to)?",
            "stay (?:with (?:me|us) )?(?:till|until|to) the (?:very )?end",
            "before we get to",
        };
        // The patterns are compiled once, on first use. They expect lowercase text with straight
        // apostrophes, as is_meta_text prepares it. The boundaries keep "subscribe" from matching
        // inside "subscribed".
        std::vector<kavro_core::pattern::Pattern> out;
        for (std::string_view s : sources)
            out.emplace_back("(?<![A-Za-z0-9_])(?:" + std::string(s) + ")(?![A-Za-z0-9_])");
        return out;
    }();
    return patterns;
}

std::string_view strip_apostrophes(std::string_view w) {
    while (!w.empty() && w.front() == '\'') w.remove_prefix(1);
    while (!w.empty() && w.back() == '\'') w.remove_suffix(1);
    return w;
}

bool ends_with(std::string_view w, std::string_view tail) {
    return w.size() >= tail.size() && w.substr(w.size() - tail.size()) == tail;
}

// An empty view also gives true, so meaningful_words tests the length first. A plain number such
// as "2024" is filtered out, while "1080p" stays.
bool all_ascii_digits(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_effect(std::string_view token) {
    const std::string l = js::lower(token);
    return l == "effect" || l == "effects";
}

}  // namespace

bool holds(std::span<const std::string> words, std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

// Composing to NFC first makes an accented letter compare equal whether it was typed as one code
// point or two. The curly single quotes then become straight ones, which the stop words and the
// meta patterns rely on.
std::string lower(std::string_view text) {
    std::string t = js::lower(js::nfc(text));
    t = kavro_core::text::replace_every(t, "\u2018", "'");
    return kavro_core::text::replace_every(t, "\u2019", "'");
}

// A light stemmer for English plurals and possessives; it expects lowercase input. "dog's" gives
// "dog", "berries" gives "berry", and "glass" and "cactus" stay whole.
std::string stem(std::string_view word) {
    std::string_view w = strip_apostrophes(word);
    if (w.empty()) return std::string(word.empty() ? word : w);
    if (ends_with(w, "'s")) {
        w.remove_suffix(2);
        if (w.empty()) return {};
    }
    // Length is counted in characters, not bytes, so accented words follow the same limits. "ties"
    // has four characters, misses the "ies" rule and becomes "tie" through the next one; "gas" is
    // too short to lose its s.
    const std::size_t n = js::char_count(w);
    if (n > 4 && ends_with(w, "ies")) return std::string(w.substr(0, w.size() - 3)) + "y";
    if (n > 3 && ends_with(w, "s") && !ends_with(w, "ss") && !ends_with(w, "us")) w.remove_suffix(1);
    return std::string(w);
}

// Returns distinct stems in order of first appearance. "The dogs and a dog's photo" gives just
// "dog": the stop words, the short "a" and the picture word fall out, and the second "dog" is a
// repeat.
Words meaningful_words(std::string_view text, StyleWords style) {
    const std::string l = lower(text);
    Words out;
    auto take = [&](std::string_view run) {
        const std::string_view w = strip_apostrophes(run);
        if (js::char_count(w) < 3 || all_ascii_digits(w) || stop_words().contains(w)) return;
        // The stem is checked again because stemming can uncover a filtered word: "gets" becomes
        // "get", and "he's" shrinks to two characters.
        const std::string s = stem(w);
        if (js::char_count(s) < 3 || stop_words().contains(s) || picture_words().contains(s)) return;
        if (style == StyleWords::Drop && style_words().contains(s)) return;
        if (!holds(out, s)) out.push_back(s);
    };
    std::size_t start = std::string::npos;
    for (std::size_t i = 0; i < l.size();) {
        const auto d = kavro_core::utf8::decode(l, i);
        const bool in = d.c == '\'' || js::is_alnum(d.c);
        if (in && start == std::string::npos) start = i;
        if (!in && start != std::string::npos) {
            take(std::string_view(l).substr(start, i - start));
            start = std::string::npos;
        }
        i = d.next;
    }
    // A run that reaches the end of the text has no separator after it to close it, so it is taken
    // here.
    if (start != std::string::npos) take(std::string_view(l).substr(start));
    return out;
}

// True for a line that talks about the video itself. "Subscribe and hit the bell!" loses
// "subscribe", and the remaining "hit" and "bell" are call words, so it is meta. "Let's look at
// the whales" leaves "whale" and is not.
bool is_meta_text(std::string_view text) {
    const std::string l = lower(text);
    std::string spaced;
    bool in_run = false;
    for (std::size_t i = 0; i < l.size();) {
        const auto d = kavro_core::utf8::decode(l, i);
        const bool word = d.c == '\'' || js::is_alnum(d.c) || js::is_space(d.c);
        if (word) {
            spaced.append(l, i, d.next - i);
        } else if (!in_run) {
            // A row of punctuation becomes one space, so the words on either side do not run
            // together.
            spaced += ' ';
        }
        in_run = !word;
        i = d.next;
    }
    const std::string t(js::trim(std::string_view(js::collapse_spaces(spaced))));
    std::string m = t;
    for (const auto& p : meta_patterns()) m = p.replace_all(m, " ");
    // Without a meta phrase the line is content, even if it holds call words alone, as "click the
    // link below" does.
    if (m == t) return false;
    // An empty rest passes the test below, so a bare "Subscribe" counts as meta.
    const Words rest = meaningful_words(m, StyleWords::Drop);
    return std::all_of(rest.begin(), rest.end(), [](const std::string& w) { return call_words().contains(w); });
}

// Removes style words nobody asked for and keeps the remaining tokens in their order and spelling.
// The wanted words are compared as they stand, so they must be lowercase stems such as
// meaningful_words returns.
std::optional<std::string> sanitize_query(std::string_view query, std::span<const std::string> wanted) {
    std::vector<std::string_view> tokens;
    for (std::string_view w : js::words(query)) {
        const std::string_view t = js::strip_non_alnum_edges(w);
        if (!t.empty()) tokens.push_back(t);
    }
    std::vector<std::string_view> kept;
    bool dropped = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string l = lower(tokens[i]);
        // "light effect" is judged as a pair, since either word alone can be a real subject. Both
        // must be wanted for the pair to stay; otherwise the extra step skips the second word too.
        if (l == "light" && i + 1 < tokens.size() && is_effect(tokens[i + 1])) {
            if (!(holds(wanted, "light") && holds(wanted, "effect"))) {
                dropped = true;
                ++i;
                continue;
            }
        }
        const std::string s = stem(l);
        if (style_words().contains(s) && !holds(wanted, s)) {
            dropped = true;
            continue;
        }
        kept.push_back(tokens[i]);
    }
    std::string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += kept[i];
    }
    const std::size_t k = meaningful_words(joined, StyleWords::Keep).size();
    // One word left after a removal is too little to search with: "abstract whale" is refused when
    // "abstract" is not wanted. "whale" alone passes because nothing was dropped, and "blue whale
    // background" passes as "blue whale".
    if (k == 0 || (k == 1 && dropped)) return std::nullopt;
    return joined;
}

}  // namespace kavro_run::words
