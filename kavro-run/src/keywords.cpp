/*
 * Reads, writes, locates and makes up the keyword of a script line. clean_keyword_text and
 * beat_from_json take JSON of uncertain shape and bring it within fixed limits, falling back to
 * defaults or nothing where a value does not fit. find_keyword_word_index looks a keyword up among
 * a line's words, and fallback_keyword_for_phrase derives one from the line alone. Words are
 * compared in normalized form, through normalize_token or, for the emphasis, beat_words.
 */
#include <kavro_core/json.h>
#include <kavro_core/text.h>
#include <kavro_core/utf8.h>
#include <kavro_run/js.h>
#include <kavro_run/keywords.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kavro_run::keywords {

namespace {

using phrases::normalize_token;

const std::unordered_set<std::string_view>& stop_words() {
    static const std::unordered_set<std::string_view> set = [] {
        // The set stores views into this text, so it has to be static: a local array would be gone
        // once the set is built. The set itself is made once, on the first call.
        static constexpr std::string_view TEXT =
            "a an the and or but if then so of to in on at by for with from as into onto over under about is are was "
            "were be been being am do does did have has had will would can could should may might must shall it its "
            "this that these those there here i you he she we they me him her us them my your his their our what "
            "which who whom whose when where why how not no yes just very really also too than all any some every "
            "each more most much many such own same other only even ever never always again still because while until "
            "unless although though since before after going get got let make made like one ones thing things way "
            "today now i'm you're it's don't can't won't that's";
        std::unordered_set<std::string_view> s;
        for (std::string_view w : js::words(TEXT)) s.insert(w);
        return s;
    }();
    return set;
}

}  // namespace

boost::json::value keyword_json(const PhraseKeyword& k) {
    boost::json::object o;
    o["phraseIndex"] = k.phrase_index;
    o["keyword"] = k.keyword;
    o["query"] = k.query;
    o["fallbackQuery"] = k.fallback_query;
    // A missing beat, emphasis or section leaves its key out of the object instead of writing
    // null.
    if (k.beat) {
        boost::json::object b;
        b["kind"] = k.beat->kind;
        b["energy"] = kavro_core::json::num(k.beat->energy);
        if (k.beat->emphasis) b["emphasis"] = *k.beat->emphasis;
        if (k.beat->section) b["section"] = *k.beat->section;
        o["beat"] = std::move(b);
    }
    return o;
}

std::string clean_keyword_text(const boost::json::value& value, std::size_t max_words) {
    // Anything but a string gives empty text, so a caller sees a wrong type and a blank keyword
    // alike.
    if (!value.is_string()) return {};
    const std::string text = kavro_core::utf8::lossy(std::string_view(value.get_string()));
    std::string out;
    std::size_t kept = 0;
    for (std::string_view w : js::words(text)) {
        if (kept == max_words) break;
        const std::string_view s = js::strip_non_alnum_edges(w);
        // Words without a letter or digit are skipped before they count: "Fresh, *** mint! tea"
        // with a limit of 2 gives "Fresh mint".
        if (s.empty()) continue;
        if (kept > 0) out += ' ';
        out += s;
        ++kept;
    }
    return out;
}

std::vector<std::string> beat_words(std::string_view text) {
    const std::string l = js::lower(text);
    std::string spaced;
    spaced.reserve(l.size());
    for (std::size_t i = 0; i < l.size();) {
        const auto d = kavro_core::utf8::decode(l, i);
        // The straight apostrophe stays, so "Don't" is one word, "don't". Other marks turn into a
        // space and split: "well-known" gives "well" and "known".
        if (js::is_alnum(d.c) || js::is_space(d.c) || d.c == '\'')
            spaced.append(l, i, d.next - i);
        else
            spaced += ' ';
        i = d.next;
    }
    std::vector<std::string> out;
    for (std::string_view w : js::words(spaced)) out.emplace_back(w);
    return out;
}

std::optional<LineBeat> beat_from_json(const boost::json::object& item, std::string_view line_text) {
    const auto beat = kavro_core::json::str_of(item, "beat");
    // The beat string decides whether there is a beat at all; energy, emphasis and section are
    // ignored without it.
    if (!beat) return std::nullopt;
    LineBeat out;
    out.kind = js::lower(js::trim(kavro_core::utf8::lossy(*beat)));
    // An unknown kind does not reject the beat: it becomes "fact", and the other fields are still
    // read.
    if (std::find(BEATS.begin(), BEATS.end(), out.kind) == BEATS.end()) out.kind = "fact";
    const auto* energy = item.if_contains("energy");
    const auto e = energy ? kavro_core::json::as_number(*energy) : std::nullopt;
    // Rounds halves up and limits the result to 1 to 5: 2.5 gives 3 and 9 gives 5. A missing,
    // non-numeric or infinite energy gives 3.
    out.energy = e && std::isfinite(*e) ? std::clamp(std::floor(*e + 0.5), 1.0, 5.0) : 3.0;
    if (const auto emphasis = kavro_core::json::str_of(item, "emphasis")) {
        const auto want = beat_words(kavro_core::utf8::lossy(*emphasis));
        // An empty list has to be refused here, because std::search finds an empty sequence at the
        // start and would set a blank emphasis.
        if (!want.empty() && want.size() <= 3) {
            const auto line = beat_words(line_text);
            // The emphasis counts only if its words stand side by side in the line. It is stored
            // as beat_words gives it, so "BIG Win!" becomes "big win".
            const auto it = std::search(line.begin(), line.end(), want.begin(), want.end());
            if (it != line.end()) {
                std::string joined;
                for (const std::string& w : want) joined += (joined.empty() ? "" : " ") + w;
                out.emphasis = std::move(joined);
            }
        }
    }
    // Set only when true, so a false flag and a missing one look the same to the reader.
    if (kavro_core::json::flag_of(item, "section")) out.section = true;
    return out;
}

std::optional<std::size_t> find_keyword_word_index(std::span<const std::string> words, std::string_view keyword) {
    std::vector<std::string> key;
    for (std::string_view w : js::words(keyword)) {
        std::string t = normalize_token(w);
        // Empty tokens are dropped from the keyword but kept in the line below, because the
        // returned position must count the caller's words.
        if (!t.empty()) key.push_back(std::move(t));
    }
    if (key.empty() || words.size() < key.size()) return std::nullopt;
    std::vector<std::string> line;
    line.reserve(words.size());
    for (const std::string& w : words) line.push_back(normalize_token(w));
    for (std::size_t s = 0; s + key.size() <= line.size(); ++s) {
        bool all = true;
        // A possessive in the line matches as well: the keyword "dog" finds "dog's", but the
        // keyword "dog's" does not find "dog". The first full match wins.
        for (std::size_t k = 0; k < key.size() && all; ++k) all = line[s + k] == key[k] || line[s + k] == key[k] + "'s";
        if (all) return s;
    }
    return std::nullopt;
}

PhraseKeyword fallback_keyword_for_phrase(const ScriptPhrase& line) {
    std::vector<std::string> all;
    for (const auto& w : phrases::tokenize_words(line.text)) {
        const std::string_view s = js::strip_non_alnum_edges(w.text);
        if (!s.empty()) all.emplace_back(s);
    }
    std::vector<std::string> content;
    for (const std::string& w : all)
        if (!stop_words().contains(normalize_token(w))) content.push_back(w);
    // If the line has nothing but stop words, they are used after all, so a keyword is found
    // whenever the line has a word with a letter or digit.
    const std::vector<std::string>& pool = content.empty() ? all : content;
    std::string best;
    std::size_t best_len = 0;
    for (const std::string& w : pool) {
        const std::size_t n = kavro_core::text::utf16_length(w);
        // Only a longer word replaces the best one, so the earliest wins a tie. For "the best of
        // the garden" the choice is between "best" and "garden", and "garden" wins with 6 to 4.
        if (best.empty() || n > best_len) {
            best = w;
            best_len = n;
        }
    }
    // One word fills the keyword and both queries. It is empty when the line has no usable word,
    // and no beat is set.
    return {line.index, best, best, best, std::nullopt};
}

}  // namespace kavro_run::keywords
