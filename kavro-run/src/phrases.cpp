#include "detail/ends.h"

#include <kavro_core/json.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>

#include <boost/json.hpp>

#include <algorithm>
#include <array>

namespace kavro_run::phrases {

namespace {

constexpr std::array<std::string_view, 16> CONJUNCTIONS = {"so",     "or",     "if",      "and",     "but",   "when",
                                                           "then",   "which",  "while",   "where",   "until", "since",
                                                           "unless", "though", "because", "although"};

bool dash_only(std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < word.size();) {
        const auto d = kavro_core::utf8::decode(word, i);
        if (d.c != U'\u2014' && d.c != U'\u2013' && d.c != U'-') return false;
        i = d.next;
    }
    return true;
}

bool clause_end(std::string_view word) {
    return detail::ends_with_mark(word, U",;:\u2014\u2013\u060C\u061B-", detail::WIDE_CLOSERS);
}

bool sentence_end(std::string_view word) {
    return detail::ends_with_mark(word, U".!?\u2026\u06D4\u061F", detail::WIDE_CLOSERS);
}

bool is_conjunction(std::string_view word) {
    const std::string t = normalize_token(word);
    return std::find(CONJUNCTIONS.begin(), CONJUNCTIONS.end(), t) != CONJUNCTIONS.end();
}

struct Candidate {
    std::size_t word = 0;
    std::size_t count = 0;
};

// The word indexes after which a phrase ends (the last word excluded: it always closes the last phrase).
std::vector<std::size_t> phrase_ends(const std::vector<ScriptWord>& words, const std::vector<bool>& counts) {
    std::vector<std::size_t> ends;
    std::vector<Candidate> candidates;
    std::size_t count = 0;
    for (std::size_t j = 0; j + 1 < words.size(); ++j) {
        if (counts[j]) ++count;
        const std::string& w = words[j].text;
        const bool candidate = dash_only(w) || clause_end(w) || is_conjunction(words[j + 1].text);
        if (candidate) candidates.push_back({j, count});
        const bool sentence = sentence_end(w);
        if ((sentence && count > 3) || (candidate && count > 8)) {
            ends.push_back(j);
            candidates.clear();
            count = 0;
        } else if (count >= 12) {
            auto chosen = candidates.rend();
            for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
                if (it->count > 3 && count - it->count > 1) {
                    chosen = it;
                    break;
                }
            }
            if (chosen == candidates.rend()) {
                ends.push_back(j);
                candidates.clear();
                count = 0;
            } else {
                const Candidate c = *chosen;
                ends.push_back(c.word);
                std::vector<Candidate> kept;
                for (const Candidate& k : candidates)
                    if (k.word > c.word) kept.push_back({k.word, k.count - c.count});
                candidates = std::move(kept);
                count -= c.count;
            }
        }
    }
    return ends;
}

}  // namespace

std::string normalize_script(std::string_view script) {
    return std::string(js::trim(std::string_view(js::collapse_spaces(script))));
}

std::vector<ScriptWord> tokenize_words(std::string_view text) {
    std::vector<ScriptWord> out;
    std::size_t units = 0;
    std::size_t byte_start = 0;
    std::size_t unit_start = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = kavro_core::utf8::decode(text, i);
        if (js::is_space(d.c)) {
            if (in_word) out.push_back({std::string(text.substr(byte_start, i - byte_start)), unit_start, units});
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            byte_start = i;
            unit_start = units;
        }
        units += kavro_core::text::utf16_units(d.c);
        i = d.next;
    }
    if (in_word) out.push_back({std::string(text.substr(byte_start)), unit_start, units});
    return out;
}

std::vector<std::string> word_texts(std::string_view text) {
    std::vector<std::string> out;
    for (ScriptWord& w : tokenize_words(text)) out.push_back(std::move(w.text));
    return out;
}

std::string normalize_token(std::string_view word) {
    std::string t = kavro_core::text::replace_every(js::lower(js::nfkc(word)), "\u2018", "'");
    t = kavro_core::text::replace_every(t, "\u2019", "'");
    return std::string(js::strip_non_alnum_edges(t));
}

bool is_alignable_token(std::string_view token) {
    const std::string d = js::nfkd(token);
    return std::any_of(d.begin(), d.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::vector<ScriptPhrase> split_script_into_phrases(std::string_view text) {
    const std::vector<ScriptWord> words = tokenize_words(text);
    if (words.empty()) return {};
    std::vector<bool> counts(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) counts[i] = js::has_alnum(words[i].text);

    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t start = 0;
    for (std::size_t e : phrase_ends(words, counts)) {
        ranges.emplace_back(start, e + 1);
        start = e + 1;
    }
    ranges.emplace_back(start, words.size());
    if (ranges.size() >= 2) {
        const auto [s, e] = ranges.back();
        const auto counting = std::count(counts.begin() + static_cast<std::ptrdiff_t>(s),
                                         counts.begin() + static_cast<std::ptrdiff_t>(e), true);
        if (counting <= 2) {
            ranges.pop_back();
            ranges.back().second = e;
        }
    }

    const std::u16string units = kavro_core::text::utf16(text);
    std::vector<ScriptPhrase> out;
    out.reserve(ranges.size());
    for (const auto& [s, e] : ranges) {
        ScriptPhrase p;
        p.index = out.size();
        p.word_start = s;
        p.word_end = e;
        p.char_start = words[s].start;
        p.char_end = words[e - 1].end;
        p.text = js::utf8_of(std::u16string_view(units).substr(p.char_start, p.char_end - p.char_start));
        out.push_back(std::move(p));
    }
    return out;
}

boost::json::value phrase_json(const ScriptPhrase& p) {
    return boost::json::object{{"index", p.index},          {"text", p.text},
                               {"wordStart", p.word_start}, {"wordEnd", p.word_end},
                               {"charStart", p.char_start}, {"charEnd", p.char_end}};
}

boost::json::value phrases_json(std::span<const ScriptPhrase> phrases) {
    boost::json::array out;
    out.reserve(phrases.size());
    for (const ScriptPhrase& p : phrases) out.push_back(phrase_json(p));
    return out;
}

}  // namespace kavro_run::phrases
