// Vertical text in columns, and the layout estimated from proportions of the font size.
#include "kavro_text/layout/vertical.h"

#include "kavro_core/text.h"
#include "kavro_text/layout/segment.h"
#include "kavro_text/model.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::layout::vertical {

namespace {

// One box in a column: a single unit, or a whole word that is kept in one piece.
struct Cell {
    std::string text;
    bool rtl = false;
    bool whole = false;
};

struct Word {
    // The word's number in the whole text. It does not restart at a new line or column.
    std::size_t counter = 0;
    std::vector<Cell> cells;
};

// The words in columns, top to bottom: a column breaks before a word that would pass the limit, and at each line.
std::vector<std::vector<Word>> vertical_columns(std::string_view text, const model::Typography& typo, double step,
                                                double limit) {
    std::vector<std::vector<Word>> columns;
    std::size_t counter = 0;
    for (const auto& line : segment::segment_text(text, typo.text_case)) {
        std::vector<Word> column;
        double fill = 0;
        for (const auto& w : line) {
            Word word{counter++, {}};
            for (const auto& u : w.units) word.cells.push_back({u, w.rtl, w.whole});
            // A word kept whole is one cell and so takes one step, however many characters it
            // holds.
            const double len = static_cast<double>(word.cells.size()) * step;
            // The gap of one step belongs between words, so the first word of a column gets none.
            // That word is also never checked against the limit, so one longer than the column
            // stays there and runs past its end. With a step of 10 and a limit of 50, a word of
            // three cells fills 30; a word of two more needs 30 + 10 + 20 = 60 and opens a new
            // column.
            if (!column.empty()) {
                fill += step;
                if (fill + len > limit) {
                    columns.push_back(std::move(column));
                    // A moved-from vector has no promised content, so it is emptied before it is
                    // used again.
                    column.clear();
                    fill = 0;
                }
            }
            column.push_back(std::move(word));
            fill += len;
        }
        // Added even when the line has no words, so an empty line takes up a column.
        columns.push_back(std::move(column));
    }
    return columns;
}

}  // namespace

// Here width is the length a column may fill from top to bottom, and it becomes the layout's
// height. The layout's width follows from the number of columns.
Layout vertical_layout(const BaseFont& base, std::string_view text, const model::Typography& typo, double width) {
    const double box = base.ascent + base.descent;
    const double ls = typo.font_size * typo.letter_spacing;
    const double step = box + ls;
    // The small surplus lets a word that fits exactly stay in its column despite floating-point
    // rounding.
    const double limit = width + 1.0 / 128;
    const std::vector<std::vector<Word>> columns = vertical_columns(text, typo, step, limit);
    // The column width is held in whole 64ths of a unit, rounded down, so each column sits at an
    // exact multiple of it. A size of 20 with a line height of 1.2 gives 24, which is 1536.
    const auto colw = static_cast<long long>(std::floor(typo.font_size * typo.line_height * 64));
    const double width2 =
        static_cast<double>(std::max<std::size_t>(columns.size(), 1)) * static_cast<double>(colw) / 64;
    const long long half = (colw - static_cast<long long>(std::floor(box * 64))) / 2;
    // The distance from a column's right edge to the middle of its cells. With a column of 24 and
    // a box of 23, half is (1536 - 1472) / 2 = 32, which is half a unit and floors to 0, so the
    // inset is 11.5.
    const double inset = box / 2 + std::floor(static_cast<double>(half) / 64);
    LayoutBase out;
    out.font = base.font;
    std::size_t index = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Columns run from right to left, the first at the right edge. With two columns of 24 and
        // an inset of 11.5, the cells start at x = 25 and then x = 1.
        const double x = width2 - static_cast<double>(c) * static_cast<double>(colw) / 64 - inset - box / 2;
        double length = 0;
        for (const auto& w : columns[c]) length += static_cast<double>(w.cells.size()) * step;
        // The gaps must be counted the same way as in vertical_columns. The check for an empty
        // column keeps the unsigned size() - 1 from wrapping round.
        if (!columns[c].empty()) length += static_cast<double>(columns[c].size() - 1) * step;
        double y = 0;
        // A column longer than the width gets a negative y here and sticks out at the top: evenly
        // at both ends for Middle, only at the top for Bottom.
        if (typo.vertical == model::Vertical::Middle) y = (width - length) * 0.5;
        if (typo.vertical == model::Vertical::Bottom) y = width - length;
        for (std::size_t wi = 0; wi < columns[c].size(); ++wi) {
            if (wi > 0) y += step;
            for (const auto& cell : columns[c][wi].cells) {
                LayoutPiece p;
                p.text = cell.text;
                p.index = index++;
                p.word = columns[c][wi].counter;
                p.line = c;
                p.rect = {x, y, box, step};
                // The letter spacing makes a step taller or shorter than the box, so half the
                // difference is added to centre the box in its step.
                p.baseline = y + (step - box) / 2 + base.ascent;
                p.rtl = cell.rtl;
                p.whole_word = cell.whole;
                out.pieces.push_back(std::move(p));
                y += step;
            }
        }
    }
    out.width = width2;
    out.height = width;
    out.font_size = typo.font_size;
    out.ascent = base.ascent;
    out.descent = base.descent;
    out.rtl = false;
    out.measured = true;
    return build_layout(std::move(out));
}

namespace {

// The guessed measures of a typeface not loaded yet: each unit a fixed share of the size.
struct Guess {
    double s, ascent, space, n, line_h;

    // A whole word has only one unit, so its width is guessed from its UTF-16 length at three
    // quarters of the usual share. At size 100 without letter spacing a unit is 58 wide: four
    // units give 232, a whole word of length four gives 174.
    [[nodiscard]] double word_width(const segment::SegmentWord& w) const {
        return w.whole ? n * static_cast<double>(kavro_core::text::utf16_length(w.text)) * 0.75
                       : n * static_cast<double>(w.units.size());
    }
};

using GuessLine = std::vector<const segment::SegmentWord*>;

// The line's words wrapped to the width: a word that would pass it starts the next visual line.
std::vector<GuessLine> guess_wrap(const segment::SegmentLine& line, const Guess& g, double width) {
    // One visual line exists from the start, so a line without words still takes up height.
    std::vector<GuessLine> visual(1);
    double line_w = 0;
    for (const auto& w : line) {
        const double p = g.word_width(w);
        // The first word of a visual line is never wrapped, so a word wider than the width stands
        // alone and no empty visual line is made.
        if (!visual.back().empty() && width < line_w + g.space + p) {
            visual.emplace_back();
            // The result points into the line passed in, which must outlive it.
            visual.back().push_back(&w);
            line_w = p;
        } else {
            line_w += p + (visual.back().empty() ? 0 : g.space);
            visual.back().push_back(&w);
        }
    }
    return visual;
}

// One visual line's pieces, aligned in the width and laid right to left for a right-to-left line.
void guess_place(const GuessLine& v, const Guess& g, const model::Typography& typo, double width, bool rtl,
                 std::size_t j, std::size_t& piece, std::size_t& word_counter, LayoutBase& out) {
    // The full width of the visual line, with spaces only between words. If it is wider than the
    // space given, the offset below turns negative for centred and right-aligned text.
    double o = 0;
    for (const auto* w : v) o += g.word_width(*w);
    if (!v.empty()) o += g.space * static_cast<double>(v.size() - 1);
    double offset = 0;
    if (typo.align == model::Align::Center) offset = (width - o) * 0.5;
    if (typo.align == model::Align::Right) offset = width - o;
    const double top = (g.line_h - g.s) * 0.5 + g.line_h * static_cast<double>(j);
    // In a right-to-left line the pen starts at the right end and moves left by a word and a space
    // each time. In both directions x is the word's left edge.
    double pen = rtl ? offset + o : offset;
    for (const auto* w : v) {
        const double ww = g.word_width(*w);
        double x = 0;
        if (rtl) {
            x = pen - ww;
            pen = x - g.space;
        } else {
            x = pen;
            pen = x + ww + g.space;
        }
        for (std::size_t k = 0; k < w->units.size(); ++k) {
            LayoutPiece p;
            p.text = w->units[k];
            // The piece and word counters belong to the caller and run on across all visual lines.
            p.index = piece++;
            p.word = word_counter;
            p.line = j;
            // The units of a right-to-left word are placed from its right edge, so the first unit
            // ends at x + ww. This depends on the word, not on the line's direction.
            const double px = w->whole ? x
                              : w->rtl ? x + ww - g.n * static_cast<double>(k + 1)
                                       : x + g.n * static_cast<double>(k);
            p.rect = {px, top, w->whole ? ww : g.n, g.s};
            p.baseline = top + g.ascent;
            p.rtl = w->rtl;
            p.whole_word = w->whole;
            out.pieces.push_back(std::move(p));
        }
        ++word_counter;
    }
}

}  // namespace

Layout estimate(const fonts::book::FontBook& book, std::string_view text, const model::Typography& typo, double width) {
    const double s = typo.font_size;
    const Guess g{s, 0.8 * s, 0.3 * s, s * (typo.letter_spacing + 0.58), s * typo.line_height};
    const double descent = 0.2 * s;
    LayoutBase out;
    out.font = canvas_font(book, typo.font_family, typo.italic, typo.font_weight, s);
    std::size_t j = 0, piece = 0, word_counter = 0;
    for (const auto& line : segment::segment_text(text, typo.text_case)) {
        std::string joined;
        for (const auto& w : line) joined += (joined.empty() ? "" : " ") + w.text;
        // The direction is decided once for the typed line and shared by all visual lines it wraps
        // into, so a wrapped part that starts with a word of the other direction keeps the line's
        // order.
        const bool rtl = segment::first_strong_direction(joined) == std::optional<bool>(true);
        for (const auto& v : guess_wrap(line, g, width)) {
            guess_place(v, g, typo, width, rtl, j, piece, word_counter, out);
            ++j;
        }
    }
    out.width = width;
    out.height = g.line_h * static_cast<double>(std::max<std::size_t>(j, 1));
    out.font_size = s;
    out.ascent = g.ascent;
    out.descent = descent;
    // Taken from the whole text, so it can differ from the direction of a single line.
    out.rtl = segment::first_strong_direction(text) == std::optional<bool>(true);
    // Marks the sizes as guesses, where vertical_layout sets true.
    out.measured = false;
    return build_layout(std::move(out));
}

}  // namespace kavro_text::layout::vertical
