/*
 * Turns runs of script words into clean text and maps word positions to script lines. strip_edges
 * trims a piece of text for run_text and cap_words, while line_finder builds the table from word
 * to line that both mark functions use. marked_texts first asks broken_mark_lines which lines to
 * leave out, then puts brackets around the marked words of the rest. Word ranges are half open:
 * the end is one past the last word.
 */
#include <kavro_core/utf8.h>
#include <kavro_run/items.h>
#include <kavro_run/js.h>

#include <boost/json.hpp>

#include <algorithm>
#include <set>

namespace kavro_run::items {

namespace {

// The sets for the two edges differ on purpose: a currency sign counts at the front and a percent
// sign at the back, so "$5" and "50%" stay whole while "%5" becomes "5".
bool head_char(char32_t c) { return js::is_alnum(c) || c == U'$' || c == U'\u20AC' || c == U'\u00A3'; }
bool tail_char(char32_t c) { return js::is_alnum(c) || c == U'%'; }

// The byte where the word's first letter, digit or currency sign starts (the word's size when none).
std::size_t head_end(std::string_view w) {
    for (std::size_t i = 0; i < w.size();) {
        const auto d = kavro_core::utf8::decode(w, i);
        if (head_char(d.c)) return i;
        i = d.next;
    }
    return w.size();
}

// The byte just after the word's last letter, digit or percent sign (0 when none).
std::size_t tail_start(std::string_view w) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < w.size();) {
        const auto d = kavro_core::utf8::decode(w, i);
        // Overwritten at each match, so the last one stands. It holds the offset after the whole
        // character, which keeps a cut from splitting a multi-byte letter.
        if (tail_char(d.c)) end = d.next;
        i = d.next;
    }
    return end;
}

}  // namespace

boost::json::value overlay_json(const std::optional<Overlay>& overlay) {
    if (!overlay) return nullptr;
    return boost::json::object{{"big", overlay->big}, {"label", overlay->label}};
}

// The result is a view into the given text and is valid only as long as that text lives.
// "($5.50)," gives "$5.50".
std::string_view strip_edges(std::string_view text) {
    const std::size_t a = head_end(text);
    if (a == text.size()) return {};
    const std::size_t b = tail_start(text);
    // The two edges can cross, because a currency sign counts only at the front: "$" gives a = 0
    // and b = 0, and "-$" gives a = 1 and b = 0. Without this test b - a would wrap around.
    if (b <= a) return {};
    return text.substr(a, b - a);
}

std::string run_text(std::span<const std::string> words, std::uint64_t start, std::uint64_t end) {
    // The end is limited first and the start then to that end, so a range beyond the list gives
    // empty text instead of a read out of bounds.
    end = std::min<std::uint64_t>(end, words.size());
    start = std::min(start, end);
    std::string joined;
    for (std::uint64_t i = start; i < end; ++i) {
        if (i > start) joined += ' ';
        joined += words[i];
    }
    // Only the outer edges are stripped: "(one," and "two)" become "one, two".
    return std::string(strip_edges(joined));
}

std::string cap_words(std::string_view text, std::size_t n) {
    std::string out;
    std::size_t kept = 0;
    for (std::string_view w : js::words(text)) {
        if (kept == n) break;
        const std::string_view s = strip_edges(w);
        // A word of pure punctuation does not use up the limit: "the - big, red dog" with n = 3
        // gives "the big red".
        if (s.empty()) continue;
        if (kept > 0) out += ' ';
        out += s;
        ++kept;
    }
    return out;
}

std::vector<std::optional<std::uint64_t>> line_finder(std::span<const ScriptPhrase> phrases) {
    std::uint64_t n = 0;
    for (const ScriptPhrase& p : phrases) n = std::max(n, p.word_end);
    // A damaged phrase list must not make the table huge: no script has more words than this.
    n = std::min<std::uint64_t>(n, std::uint64_t{1} << 24);
    std::vector<std::optional<std::uint64_t>> out(n);
    // Words that no phrase covers stay empty, and where phrases overlap the later one wins. The
    // inner limit n keeps the writes inside the capped table.
    for (const ScriptPhrase& p : phrases)
        for (std::uint64_t w = p.word_start; w < std::min(p.word_end, n); ++w) out[w] = p.index;
    return out;
}

std::vector<std::uint64_t> broken_mark_lines(std::span<const ScriptPhrase> phrases,
                                             std::span<const marks::WordRange> ranges,
                                             std::span<const marks::WordRange> broken) {
    const auto lines = line_finder(phrases);
    auto line_of = [&](std::uint64_t w) { return w < lines.size() ? lines[w] : std::nullopt; };
    // A set gives each line once and in rising order, which the binary search in marked_texts
    // depends on.
    std::set<std::uint64_t> out;
    for (const marks::WordRange& b : broken)
        if (const auto l = line_of(b.word_start)) out.insert(*l);
    for (const marks::WordRange& r : ranges) {
        const auto l = line_of(r.word_start);
        // An end of 0 is skipped because the subtraction below would wrap around.
        if (!l || r.word_end == 0) continue;
        if (line_of(r.word_end - 1) != l) out.insert(*l);
    }
    return {out.begin(), out.end()};
}

std::map<std::uint64_t, std::string> marked_texts(std::span<const ScriptPhrase> phrases,
                                                  std::span<const std::string> words,
                                                  std::span<const marks::WordRange> ranges,
                                                  std::span<const marks::WordRange> broken) {
    const auto lines = line_finder(phrases);
    auto line_of = [&](std::uint64_t w) { return w < lines.size() ? lines[w] : std::nullopt; };
    const std::vector<std::uint64_t> bad = broken_mark_lines(phrases, ranges, broken);
    std::map<std::uint64_t, std::string> out;
    for (const ScriptPhrase& p : phrases) {
        // Lines with a broken mark are absent from the result, and so are lines without marks.
        if (std::binary_search(bad.begin(), bad.end(), p.index)) continue;
        std::vector<marks::WordRange> mine;
        for (const marks::WordRange& r : ranges)
            if (line_of(r.word_start) == p.index) mine.push_back(r);
        if (mine.empty()) continue;
        std::string text;
        for (std::uint64_t w = p.word_start; w < std::min<std::uint64_t>(p.word_end, words.size()); ++w) {
            std::string word = words[w];
            // Brackets go inside the punctuation: "(five)," marked on its own becomes "([five]),".
            // Several ranges that end on the same word still give one bracket.
            if (std::any_of(mine.begin(), mine.end(), [&](const auto& r) { return r.word_end == w + 1; }))
                word.insert(tail_start(word) == 0 ? 0 : tail_start(word), "]");
            if (std::any_of(mine.begin(), mine.end(), [&](const auto& r) { return r.word_start == w; }))
                word.insert(std::min(head_end(word), word.size()), "[");
            if (!text.empty()) text += ' ';
            text += word;
        }
        out[p.index] = std::move(text);
    }
    return out;
}

}  // namespace kavro_run::items
