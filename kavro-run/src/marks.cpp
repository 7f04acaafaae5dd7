/*
 * Splits a script at spaces, removes the square brackets and reports which word ranges they
 * enclosed. Parser takes one piece at a time and keeps the bracket depth between pieces, so a mark
 * can span several words. Ranges are half-open word positions: "[red wine] glass" gives the text
 * "red wine glass" and the range 0 to 2. Faulty marks are collected as broken ranges instead of
 * stopping the parse.
 */
#include "detail/ends.h"

#include <kavro_core/utf8.h>
#include <kavro_run/js.h>
#include <kavro_run/marks.h>

#include <fmt/format.h>

#include <algorithm>

namespace kavro_run::marks {

namespace {

bool sentence_end(std::string_view word) { return detail::ends_with_mark(word, U".!?\u2026", detail::CLOSERS); }

std::string without_brackets(std::string_view piece) {
    std::string out;
    for (char c : piece)
        if (c != '[' && c != ']') out += c;
    return out;
}

struct Parser {
    ScriptMarks out;
    std::vector<std::string> words;
    std::uint64_t depth = 0;
    std::uint64_t opening = 0;
    bool nested = false;

    std::uint64_t next() const { return words.size(); }

    // One character read with reference position `p`.
    void read(char c, std::uint64_t p) {
        if (c == '[') {
            if (depth == 0) {
                opening = p;
                nested = false;
            } else {
                nested = true;
            }
            ++depth;
        } else if (c == ']') {
            if (depth == 0) {
                // A head character's reference is the word it opens, a tail character's the word after it:
                // either way the stray bracket breaks the word before the reference.
                out.broken.push_back(p == 0 ? WordRange{0, 1} : WordRange{p - 1, p});
            } else if (depth >= 2) {
                --depth;
            } else {
                depth = 0;
                // A mark that held another mark, or that closes before any word was added as in
                // "[]", is broken; the maximum keeps its range at least one word long.
                if (nested || opening >= p) {
                    out.broken.push_back({opening, std::max(p, opening + 1)});
                } else {
                    out.ranges.push_back({opening, p});
                    nested = false;
                }
            }
        }
    }

    void piece(std::string_view piece) {
        // Byte offsets of the first and last letter or digit.
        std::size_t first = std::string_view::npos;
        std::size_t last_end = 0;
        for (std::size_t i = 0; i < piece.size();) {
            const auto d = kavro_core::utf8::decode(piece, i);
            if (js::is_alnum(d.c)) {
                if (first == std::string_view::npos) first = i;
                last_end = d.next;
            }
            i = d.next;
        }
        const std::uint64_t j = next();
        // A piece without letters or digits, such as a dash, still counts as a word, but a lone
        // bracket adds none, so "[ red ]" marks word 0.
        if (first == std::string_view::npos) {
            for (char c : piece) read(c, j);
            std::string kept = without_brackets(piece);
            if (!kept.empty()) words.push_back(std::move(kept));
            return;
        }
        for (char c : piece.substr(0, first)) read(c, j);
        const std::string_view core = piece.substr(first, last_end - first);
        if (core.find_first_of("[]") != std::string_view::npos) out.broken.push_back({j, j + 1});
        words.push_back(without_brackets(piece));
        for (char c : piece.substr(last_end)) read(c, j + 1);
        // A mark may not run past the end of a sentence. The closing characters are read first, so
        // "[wine.]" is complete while "[wine." is broken.
        if (depth > 0 && sentence_end(words.back())) {
            out.broken.push_back({opening, j + 1});
            depth = 0;
        }
    }
};

}  // namespace

ScriptMarks parse_script_marks(std::string_view script) {
    Parser p;
    std::size_t at = 0;
    while (at <= script.size()) {
        const std::size_t space = std::min(script.find(' ', at), script.size());
        if (space > at) p.piece(script.substr(at, space - at));
        at = space + 1;
    }
    if (p.depth > 0) p.out.broken.push_back({p.opening, std::max<std::uint64_t>(p.words.size(), p.opening + 1)});
    // This waits until the end because a later stray bracket can break a range already accepted:
    // in "[red] ]" the second closing bracket breaks word 0.
    std::erase_if(p.out.ranges, [&](const WordRange& r) {
        return std::any_of(p.out.broken.begin(), p.out.broken.end(), [&](const WordRange& b) { return overlap(r, b); });
    });
    for (std::size_t i = 0; i < p.words.size(); ++i) {
        if (i > 0) p.out.text += ' ';
        p.out.text += p.words[i];
    }
    return std::move(p.out);
}

// Gives for example [{"wordStart":0,"wordEnd":2}], or [] for no ranges.
std::string ranges_json(std::span<const WordRange> ranges) {
    std::string out = "[";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) out += ',';
        out += fmt::format(R"({{"wordStart":{},"wordEnd":{}}})", ranges[i].word_start, ranges[i].word_end);
    }
    return out + "]";
}

}  // namespace kavro_run::marks
