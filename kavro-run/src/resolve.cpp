/*
 * Decides how each script line is cut into parts. For each line, resolve_line_parts takes the
 * first source that applies: the owner's marks, then the AI's parts, then the items found by rule.
 * AI parts count only if tile_parts can lay them over the line's words without a gap or a
 * mismatch. Marks and rule items may cover just some of the words, so around_runs fills the rest
 * with idea parts or stretches a neighbour over joining words. Word ranges are half-open
 * throughout.
 */
#include <kavro_run/js.h>
#include <kavro_run/keywords.h>
#include <kavro_run/parts.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace kavro_run::parts {

namespace {

using phrases::normalize_token;

// A position past the end reads as an empty token, which joiner_run treats like a joining word.
std::string token_at(std::span<const std::string> words, std::uint64_t p) {
    return p < words.size() ? normalize_token(words[p]) : std::string();
}

// True for an empty range too. Words that normalize to nothing count as joiners, so they never
// earn a part of their own.
bool joiner_run(std::span<const std::string> words, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t p = from; p < to; ++p) {
        const std::string t = token_at(words, p);
        if (!(t.empty() || t == "&" || t == "or" || t == "and" || t == "then" || t == "plus")) return false;
    }
    return true;
}

bool same_range(const marks::WordRange& r, std::uint64_t start, std::uint64_t end) {
    return r.word_start == start && r.word_end == end;
}

}  // namespace

// Succeeds only if the parts' tokens, read in order, equal the line's tokens exactly. A missing,
// extra, changed or reordered word rejects the whole set, as does a part with no tokens, so there
// is no partly tiled line.
std::optional<std::vector<Tile>> tile_parts(std::span<const AiPart> parts, const ScriptPhrase& line,
                                            std::span<const std::string> words) {
    if (parts.empty() || parts.size() > 8) return std::nullopt;
    std::vector<std::uint64_t> positions;
    std::vector<std::string> tokens;
    for (std::uint64_t p = line.word_start; p < line.word_end; ++p) {
        std::string t = token_at(words, p);
        if (t.empty()) continue;
        // Keeps the real word position beside each token, since skipped words make token numbers
        // and word positions drift apart.
        positions.push_back(p);
        tokens.push_back(std::move(t));
    }
    std::vector<std::uint64_t> starts;
    std::size_t next = 0;
    for (const AiPart& part : parts) {
        std::vector<std::string> mine;
        for (std::string_view w : js::words(part.words)) {
            std::string t = normalize_token(w);
            if (!t.empty()) mine.push_back(std::move(t));
        }
        if (mine.empty()) return std::nullopt;
        if (next >= tokens.size()) return std::nullopt;
        starts.push_back(positions[next]);
        for (const std::string& t : mine) {
            if (next >= tokens.size() || tokens[next] != t) return std::nullopt;
            ++next;
        }
    }
    // All parts matched, but words left over at the end would belong to no part.
    if (next != tokens.size()) return std::nullopt;
    std::vector<Tile> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Each tile runs up to the start of the next, and the first and last reach the line's
        // edges, so skipped words fall inside a tile. With a line of words 0 to 5, an empty token
        // at 1 and parts starting at 0 and 2, the tiles are 0 to 2 and 2 to 5.
        const std::uint64_t start = i == 0 ? line.word_start : starts[i];
        const std::uint64_t end = i + 1 < parts.size() ? starts[i + 1] : line.word_end;
        out.push_back({parts[i], start, end});
    }
    return out;
}

std::vector<LinePart> around_runs(std::vector<LinePart> parts, const ScriptPhrase& line,
                                  std::span<const std::string> words, const PhraseKeyword* keyword) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const LinePart& a, const LinePart& b) { return a.word_start < b.word_start; });
    std::vector<LinePart> out;
    std::uint64_t cursor = line.word_start;
    for (LinePart& part : parts) {
        if (cursor < part.word_start) {
            // When the gap holds only joiners the cursor stays put, and the step below pulls the
            // part's start back over them.
            if (!joiner_run(words, cursor, part.word_start)) {
                out.push_back(idea_part(line.index, cursor, part.word_start, words, keyword));
                cursor = part.word_start;
            }
        } else {
            cursor = part.word_start;
        }
        // `out` is still empty here only if no idea part was needed in front, so the first part
        // begins at the line's first word.
        const std::uint64_t start = out.empty() ? line.word_start : cursor;
        if (start != part.word_start) {
            part.word_start = start;
            // Only the text follows the wider range; the brief and the overlay stay as made from
            // the original words.
            part.text = items::run_text(words, part.word_start, part.word_end);
        }
        cursor = part.word_end;
        out.push_back(std::move(part));
    }
    if (cursor < line.word_end) {
        // Trailing joiners go to the last part. If there is none, even a line of joiners becomes
        // one idea part, so a line with words does not vanish.
        if (!out.empty() && joiner_run(words, cursor, line.word_end)) {
            out.back().word_end = line.word_end;
            out.back().text = items::run_text(words, out.back().word_start, out.back().word_end);
        } else {
            out.push_back(idea_part(line.index, cursor, line.word_end, words, keyword));
        }
    }
    return out;
}

namespace {

// The marks of each line, leaving out marks on lines with a broken mark.
std::map<std::uint64_t, std::vector<marks::WordRange>> marks_by_line(std::span<const ScriptPhrase> lines,
                                                                     std::span<const marks::WordRange> marks,
                                                                     std::span<const marks::WordRange> broken) {
    const auto finder = items::line_finder(lines);
    const std::vector<std::uint64_t> bad = items::broken_mark_lines(lines, marks, broken);
    std::map<std::uint64_t, std::vector<marks::WordRange>> line_marks;
    for (const marks::WordRange& m : marks) {
        // A mark belongs to the line of its first word; one that starts outside every line is
        // dropped.
        if (m.word_start >= finder.size() || !finder[m.word_start]) continue;
        const std::uint64_t l = *finder[m.word_start];
        // binary_search relies on `bad` being in ascending order.
        if (std::binary_search(bad.begin(), bad.end(), l)) continue;
        line_marks[l].push_back(m);
    }
    return line_marks;
}

// The first keyword for the line wins. The pointer leads into the caller's `keywords`, and null
// means the line has none, which the part builders accept.
const PhraseKeyword* keyword_of_line(std::span<const PhraseKeyword> keywords, std::uint64_t index) {
    for (const PhraseKeyword& k : keywords)
        if (k.phrase_index == index) return &k;
    return nullptr;
}

// A marked line: the AI's tiles when every mark is one of them, else the marks (as tiled where one matches) with
// the rule's parts around them.
std::vector<LinePart> marked_line_parts(const std::vector<marks::WordRange>& ms,
                                        const std::optional<std::vector<Tile>>& tiles, const ScriptPhrase& line,
                                        std::span<const std::string> words, const PhraseKeyword* keyword) {
    // Only an exact match of both ends counts; a tile that merely overlaps or contains the mark
    // does not.
    auto tile_of = [&](const marks::WordRange& m) -> const Tile* {
        if (!tiles) return nullptr;
        for (const Tile& t : *tiles)
            if (same_range(m, t.word_start, t.word_end)) return &t;
        return nullptr;
    };
    // `ms` is not empty here, because marks_by_line creates an entry only when it adds a mark.
    const bool all_tiled =
        tiles && std::all_of(ms.begin(), ms.end(), [&](const auto& m) { return tile_of(m) != nullptr; });
    std::vector<LinePart> parts;
    if (all_tiled) {
        // Every tile is kept, marked or not, and since tiles already cover the line nothing needs
        // filling in around them.
        for (const Tile& t : *tiles) {
            const bool marked = std::any_of(ms.begin(), ms.end(),
                                            [&](const auto& m) { return same_range(m, t.word_start, t.word_end); });
            parts.push_back(from_ai(t.part, t.word_start, t.word_end, words, keyword, marked ? "mark" : "ai"));
        }
        return parts;
    }
    // One mark without a tile is enough to give up the unmarked tiles: their words go to
    // around_runs as gaps.
    std::vector<LinePart> given;
    for (const marks::WordRange& m : ms) {
        if (const Tile* t = tile_of(m))
            given.push_back(from_ai(t->part, t->word_start, t->word_end, words, keyword, "mark"));
        else
            given.push_back(mark_part(line.index, m, words, keyword));
    }
    return around_runs(std::move(given), line, words, keyword);
}

}  // namespace

// Parts come out line by line in the order of `lines`. Each AI part is tied to its line by
// phrase_index, and a note is added for each line whose AI parts were refused.
Resolved resolve_line_parts(std::span<const ScriptPhrase> lines, std::span<const std::string> words,
                            std::span<const marks::WordRange> marks, std::span<const marks::WordRange> broken,
                            std::span<const AiPart> ai_parts, std::span<const std::uint64_t> parted_lines,
                            std::span<const PhraseKeyword> keywords) {
    const auto line_marks = marks_by_line(lines, marks, broken);
    const std::vector<items::LineItem> found = items::items_from_rules(lines, words);

    Resolved out;
    for (const ScriptPhrase& line : lines) {
        const PhraseKeyword* keyword = keyword_of_line(keywords, line.index);
        std::vector<AiPart> mine;
        for (const AiPart& p : ai_parts)
            if (p.phrase_index == line.index) mine.push_back(p);
        std::optional<std::vector<Tile>> tiles;
        // A line in `parted_lines` whose AI parts were all discarded also ends in a note, as
        // tile_parts refuses an empty list. Lines not listed are not tiled and get no note.
        if (std::find(parted_lines.begin(), parted_lines.end(), line.index) != parted_lines.end()) {
            tiles = tile_parts(mine, line, words);
            if (!tiles)
                out.notes.push_back(fmt::format(
                    "Line {}: the AI's parts don't match its words, so the line is cut by the rule.", line.index + 1));
        }
        const auto lm = line_marks.find(line.index);
        std::vector<LinePart> parts;
        // Marks win over everything else, yet tiles are still passed along so that a mark can use
        // the AI's queries where the ranges agree.
        if (lm != line_marks.end()) {
            parts = marked_line_parts(lm->second, tiles, line, words, keyword);
        } else if (tiles) {
            for (const Tile& t : *tiles)
                parts.push_back(from_ai(t.part, t.word_start, t.word_end, words, keyword, "ai"));
        } else {
            // With no items found, `given` stays empty and around_runs turns the whole line into
            // one idea part.
            std::vector<LinePart> given;
            for (const items::LineItem& item : found)
                if (item.line == line.index) given.push_back(item_part(item, keyword));
            parts = around_runs(std::move(given), line, words, keyword);
        }
        out.parts.insert(out.parts.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    }
    return out;
}

}  // namespace kavro_run::parts
