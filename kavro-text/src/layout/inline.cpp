// Measuring horizontal text with the real faces.
#include "kavro_text/layout/inline.h"

#include "kavro_text/fonts/shape.h"
#include "kavro_text/layout/segment.h"
#include "kavro_text/layout/vertical.h"

#include "detail/unicode.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kavro_text::layout::inline_ {

using fonts::book::FontBook;
using fonts::book::FontSpec;

namespace {

// Advances, line heights and line offsets are kept in steps of 1/64 pixel.
constexpr double GRID = 64;

// Rounds up to the grid: 10.01 is 640.64 steps, so it becomes 641/64 = 10.015625. The small
// subtraction keeps a sum that is on the grid, apart from floating-point noise, from gaining a
// whole step.
double snap_up(double sum) { return std::ceil(sum * GRID - 1e-6) / GRID; }

// Whole pixels above and below the baseline. Both count as positive, since their sum is used as
// the height of a piece.
struct Metrics {
    double ascent = 0;
    double descent = 0;
};

// Only the first face of the stack counts, even if other faces end up drawing some of the text.
// There is no result when the stack is empty or its first entry has no face. An ascent of 968 in
// 1000 units at size 40 is 38.72, rounded to 39.
std::optional<Metrics> metrics_of(const FontBook& book, const FontSpec& spec) {
    const auto stack = book.stack(spec);
    if (stack.empty() || !stack.front().face) return std::nullopt;
    const auto& face = *stack.front().face;
    const float scale = spec.size / face.units_per_em;
    return Metrics{static_cast<double>(std::round(face.ascent * scale)),
                   static_cast<double>(std::round(face.descent * scale))};
}

// The smallest part of the text that is placed by itself. Its position in the vector is its
// identity: the looks, the entries and the finished layout pieces all use the same index.
struct Piece {
    std::optional<PieceStyle> style;
    std::string text;
    FontSpec spec;
    // Counts on through the whole text, unlike `Entry::word`, which starts again on each source
    // line.
    std::size_t word = 0;
    double size = 0;
    double ascent = 0;
    double descent = 0;
    // Stays 0 until `measure_runs` has seen the source line this piece is on.
    double advance = 0;
    bool rtl = false;
    bool whole_word = false;
};

// One line of the text before wrapping. `gaps` is as long as `words`, and its first element stays
// 0 because no space precedes the first word.
struct SourceLine {
    bool rtl = false;
    std::vector<std::vector<std::size_t>> words;  // piece indices
    std::vector<double> gaps;                     // advance of the space before each word
};

// A whole word, or part of one that was too wide for a line. The parts of a split word share the
// same `word` and lie on different visual lines.
struct Entry {
    std::size_t word = 0;  // index within the source line
    std::vector<std::size_t> pieces;
};

// Entries stay in reading order here, and `visual_order` works out the drawing order separately.
struct VisualLine {
    std::size_t source = 0;
    std::vector<Entry> entries;
};

// An item shaped in a run: a piece, or the gap before a word.
struct Item {
    // Points at the base font or into the piece vector, so that vector must not reallocate while
    // items are in use.
    const FontSpec* spec = nullptr;
    bool rtl = false;
    bool gap = false;
    std::size_t target = 0;  // piece index, or word index within the line for a gap
};

// Neighbouring items with equal font and direction are shaped as one string, so that kerning and
// joined letters across piece borders show in the widths. The width of each grapheme is then dealt
// back to the items in order, using the grapheme count of each.
void measure_runs(const FontBook& book, std::vector<Piece>& pieces, const std::vector<Item>& items, SourceLine& line,
                  double ls) {
    std::size_t i = 0;
    while (i < items.size()) {
        std::size_t j = i + 1;
        while (j < items.size() && *items[j].spec == *items[i].spec && items[j].rtl == items[i].rtl) ++j;
        std::string run;
        std::vector<std::size_t> counts;
        for (std::size_t k = i; k < j; ++k) {
            const std::string_view t =
                items[k].gap ? std::string_view(" ") : std::string_view(pieces[items[k].target].text);
            run += t;
            counts.push_back(items[k].gap ? 1 : kavro_text::detail::grapheme_starts(t).size());
        }
        const auto widths = grapheme_widths(book, *items[i].spec, run, items[i].rtl, ls);
        std::size_t at = 0;
        for (std::size_t k = i; k < j; ++k) {
            double sum = 0;
            std::size_t took = 0;
            // The joined run may hold fewer graphemes than its parts counted alone, for instance
            // when a piece begins with a combining mark. The bound on `at` stops the read at the
            // end, and an item left with no grapheme gets advance 0.
            for (std::size_t n = 0; n < counts[k - i] && at < widths.size(); ++n, ++at, ++took) sum += widths[at];
            // Rounded once per item, not once per grapheme. Two graphemes of 5.005 give 10.015625,
            // while rounding each first would give 10.03125.
            const double advance = took ? snap_up(sum) : 0;
            if (items[k].gap)
                line.gaps[items[k].target] = advance;
            else
                pieces[items[k].target].advance = advance;
        }
        i = j;
    }
}

double entry_width(const std::vector<Piece>& pieces, const Entry& e) {
    double w = 0;
    for (const std::size_t p : e.pieces) w += pieces[p].advance;
    return w;
}

// Greedy filling: a word joins the current line if it fits together with the gap before it,
// otherwise it starts a new one and that gap is dropped. Source lines never share a visual line.
// Widths must have been measured before this runs.
std::vector<VisualLine> break_lines(const std::vector<Piece>& pieces, const std::vector<SourceLine>& lines,
                                    double width) {
    // Half a grid step of slack, so that a line is not broken over a rounding difference. With a
    // width of 99.995, a line of exactly 100 still fits.
    const double limit = width + 1.0 / 128;
    std::vector<VisualLine> out;
    for (std::size_t s = 0; s < lines.size(); ++s) {
        const auto& src = lines[s];
        VisualLine current{s, {}};
        double line_w = 0;
        for (std::size_t j = 0; j < src.words.size(); ++j) {
            std::vector<std::size_t> rest = src.words[j];
            double w = 0;
            for (const std::size_t p : rest) w += pieces[p].advance;
            if (!current.entries.empty()) {
                // `rest` is moved away only in this branch, so when the word does not fit it is
                // still intact for the new line below.
                if (line_w + src.gaps[j] + w <= limit) {
                    current.entries.push_back({j, std::move(rest)});
                    line_w += src.gaps[j] + w;
                    continue;
                }
                out.push_back(std::move(current));
                current = VisualLine{s, {}};
            }
            // Here `current` is empty, so full chunks can go straight to the output in order. With
            // four pieces of 40 and a width of 100, the first two become a line of 80, and the
            // other two stay in `current`, where the next word may join them. A single piece that
            // is too wide is left to overflow.
            while (rest.size() > 1 && w > limit) {
                std::size_t take = 0;
                double sum = 0;
                while (take < rest.size() && sum + pieces[rest[take]].advance <= limit)
                    sum += pieces[rest[take++]].advance;
                // Takes at least one piece even if it is wider than the limit, otherwise the loop
                // would never end.
                take = std::max<std::size_t>(take, 1);
                VisualLine chunk{s,
                                 {{j, std::vector<std::size_t>(rest.begin(), rest.begin() + static_cast<long>(take))}}};
                out.push_back(std::move(chunk));
                rest.erase(rest.begin(), rest.begin() + static_cast<long>(take));
                w = 0;
                for (const std::size_t p : rest) w += pieces[p].advance;
            }
            current.entries.push_back({j, std::move(rest)});
            // Replaces the old width rather than adding to it, because this word is the first on
            // its line.
            line_w = w;
        }
        // Runs for a source line without words too, so a blank line still takes up height.
        out.push_back(std::move(current));
    }
    return out;
}

// Word order of one visual line: rule L2 of the bidirectional algorithm over whole entries.
std::vector<std::size_t> visual_order(const std::vector<Piece>& pieces, const VisualLine& v, bool rtl_line) {
    const std::size_t n = v.entries.size();
    // Levels are 0 for left-to-right words in a left-to-right line, 1 for right-to-left words, and
    // 2 for left-to-right words inside a right-to-left line. The first piece of an entry decides
    // for all of it.
    std::vector<int> level(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = v.entries[i];
        if (e.pieces.empty())
            level[i] = rtl_line ? 2 : 0;
        else
            level[i] = pieces[e.pieces.front()].rtl ? 1 : (rtl_line ? 2 : 0);
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    const int top = n ? *std::max_element(level.begin(), level.end()) : 0;
    // Reverses each stretch at or above the level, from the highest level down. In a right-to-left
    // line with levels 1, 2, 2, 1 the entries 0 1 2 3 first become 0 2 1 3, then 3 1 2 0, so the
    // two left-to-right words still read in their own order.
    for (int lv = top; lv >= 1; --lv) {
        std::size_t i = 0;
        while (i < n) {
            if (level[order[i]] < lv) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < n && level[order[j]] >= lv) ++j;
            std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
            i = j;
        }
    }
    return order;
}

// Distances from the baseline up and down; together they make the line height.
struct LinePart {
    double top = 0;
    double bottom = 0;
};

// Splits the leading evenly above and below the text. Size 40 with line height 1.5, ascent 39 and
// descent 11 gives L = 3840 and B = 3200, so half is 320, or 5 pixels: top is 44 and bottom 16.
// With line height 1 half is -320, which gives 34 and 6.
LinePart line_part(double size, double ascent, double descent, double line_height) {
    const auto L = static_cast<long long>(std::floor(size * line_height * GRID));
    const auto B = static_cast<long long>(std::floor((ascent + descent) * GRID));
    const long long half = (L - B) / 2;
    const double top = ascent + std::floor(static_cast<double>(half) / GRID);
    // Taken as the remainder, so the two parts add up to the line height whatever rounding went
    // into `top`.
    return {top, static_cast<double>(L) / GRID - top};
}

}  // namespace

// Gives one width per grapheme, in text order, whatever order the glyphs come in. Glyph advances
// belong to clusters of bytes, which need not match graphemes, so each advance is spread over the
// graphemes its cluster covers.
std::vector<double> grapheme_widths(const FontBook& book, const FontSpec& spec, std::string_view text, bool rtl,
                                    double spacing) {
    const auto starts = kavro_text::detail::grapheme_starts(text);
    std::vector<double> widths(starts.size(), 0.0);
    if (starts.empty()) return widths;
    const auto shaped =
        fonts::shape::shape_cached(book, spec, text, rtl ? fonts::shape::Direction::Rtl : fonts::shape::Direction::Ltr,
                                   static_cast<float>(spacing));
    // The distinct cluster starts, sorted, so that the end of a cluster can be found as the start
    // of the next one. The glyph list itself cannot serve for this, as several glyphs may share a
    // cluster.
    std::vector<std::size_t> clusters;
    for (const auto& g : shaped->glyphs) clusters.push_back(g.cluster);
    std::sort(clusters.begin(), clusters.end());
    clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
    // Finds the last grapheme starting at or before `byte`. This relies on the first start being
    // 0, otherwise the subtraction would wrap.
    auto grapheme_at = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), byte) - starts.begin()) - 1;
    };
    for (const auto& g : shaped->glyphs) {
        const auto it = std::upper_bound(clusters.begin(), clusters.end(), g.cluster);
        const std::size_t next = it == clusters.end() ? text.size() : *it;
        const std::size_t a = grapheme_at(std::min(g.cluster, text.size() ? text.size() - 1 : 0));
        const std::size_t b = next >= text.size() ? starts.size() : grapheme_at(next);
        // A cluster that begins and ends inside one grapheme gives b equal to a, and it must still
        // count for that one. A ligature of advance 30 over three graphemes gives each of them 10,
        // and several glyphs in one cluster add up.
        const std::size_t m = std::max(b, a + 1);
        for (std::size_t k = a; k < m && k < widths.size(); ++k) widths[k] += g.advance / static_cast<double>(m - a);
    }
    // Added per grapheme, so each letter under a ligature gets it, and so does the last one of the
    // text.
    for (auto& w : widths) w += spacing;
    return widths;
}

// The result runs parallel to `offsets`, and an empty element means the base look. The number
// beside each style is the font size used for line height.
std::vector<std::optional<std::pair<PieceStyle, double>>> piece_looks(
    const FontBook& book, const model::Typography& typo, const std::vector<model::TextSpan>& spans,
    const std::vector<std::pair<std::size_t, std::size_t>>& offsets) {
    std::vector<std::optional<std::pair<PieceStyle, double>>> out;
    out.reserve(offsets.size());
    for (const auto& [start, end] : offsets) {
        // Only the start of a piece is tested, so a piece reaching past the end of a span still
        // takes its look whole. Where spans overlap, the first in the list wins.
        const auto span = std::find_if(spans.begin(), spans.end(),
                                       [&](const model::TextSpan& s) { return s.start <= start && start < s.end; });
        if (span == spans.end()) {
            out.emplace_back();
            continue;
        }
        PieceStyle style;
        double size = typo.font_size;
        // A span that changes only colour or underline gets no font of its own, so its pieces keep
        // the base font and can be shaped in one run with their neighbours.
        if (span->font || span->bold || span->italic || span->scale) {
            const std::string family = span->font.value_or(typo.font_family);
            // Three cases: unset keeps the weight of the typography, true gives 700, and false
            // forces 400 even if the typography is heavier.
            const double weight = !span->bold ? typo.font_weight : (*span->bold ? 700 : 400);
            const bool italic = span->italic.value_or(typo.italic);
            size = typo.font_size * span->scale.value_or(1);
            style.font = canvas_font(book, family, italic, weight, size);
            style.size = size;
        }
        style.color = span->color;
        style.underline = span->underline;
        // A span that changes nothing counts the same as no span.
        if (!style.font && !style.color && !style.underline) {
            out.emplace_back();
            continue;
        }
        out.emplace_back(std::pair{std::move(style), size});
    }
    return out;
}

namespace {

using Looks = std::vector<std::optional<std::pair<PieceStyle, double>>>;

// The base font of a text and its metrics.
struct Base {
    // A reference, so the font must outlive this struct. `measure` keeps it in a local for the
    // whole call.
    const FontSpec& spec;
    Metrics metrics;
};

// The fonts of styled pieces, parsed once each, with their metrics.
struct StyledFonts {
    // Keyed by the CSS font string. Each key is put into both maps together, so a lookup in
    // `metrics` after one in `specs` finds its entry.
    std::map<std::string, FontSpec> specs;
    std::map<std::string, Metrics> metrics;
};

// The piece `k` of the text with its look from `looks` (none: the base look) and the font and metrics it is drawn
// with.
Piece styled_piece(const FontBook& book, const model::Typography& typo, const Looks& looks, std::size_t k,
                   const Base& base, StyledFonts& styled) {
    Piece p;
    // `looks` is empty when the text has no spans, hence the check on `k`.
    if (k < looks.size() && looks[k]) {
        p.style = looks[k]->first;
        p.size = looks[k]->second;
    } else {
        p.size = typo.font_size;
    }
    p.spec = base.spec;
    p.ascent = base.metrics.ascent;
    p.descent = base.metrics.descent;
    if (p.style && p.style->font) {
        auto it = styled.specs.find(*p.style->font);
        if (it == styled.specs.end()) {
            auto parsed = fonts::book::parse_font(*p.style->font);
            // A font string that does not parse falls back to the base font, and a font without a
            // face to the base metrics, so one bad span does not stop the layout.
            it = styled.specs.emplace(*p.style->font, parsed.value_or(base.spec)).first;
            styled.metrics.emplace(*p.style->font, metrics_of(book, it->second).value_or(base.metrics));
        }
        p.spec = it->second;
        p.ascent = styled.metrics[*p.style->font].ascent;
        p.descent = styled.metrics[*p.style->font].descent;
    }
    return p;
}

// The pieces of the text, word by word, and its source lines, each line's runs measured (letter spacing `ls`).
struct Measured {
    std::vector<Piece> pieces;
    std::vector<SourceLine> lines;
};

Measured measured_lines(const FontBook& book, std::string_view text, const model::Typography& typo, const Looks& looks,
                        const Base& base, double ls) {
    Measured out;
    auto& pieces = out.pieces;
    StyledFonts styled;
    std::size_t word_counter = 0;
    // `piece_offsets` is given the same text and case in `measure`, because the running piece
    // index `k` must select the matching look.
    for (const auto& seg_line : segment::segment_text(text, typo.text_case)) {
        SourceLine line;
        std::string joined;
        for (const auto& w : seg_line) joined += (joined.empty() ? "" : " ") + w.text;
        // A line without any strongly directional character, such as one of digits only, counts as
        // left-to-right.
        line.rtl = segment::first_strong_direction(joined) == std::optional<bool>(true);
        line.gaps.assign(seg_line.size(), 0.0);
        std::vector<Item> items;
        for (std::size_t j = 0; j < seg_line.size(); ++j) {
            const auto& w = seg_line[j];
            std::vector<std::size_t> indices;
            for (const auto& unit : w.units) {
                const std::size_t k = pieces.size();
                Piece p = styled_piece(book, typo, looks, k, base, styled);
                p.text = unit;
                p.word = word_counter;
                p.rtl = w.rtl;
                p.whole_word = w.whole;
                indices.push_back(k);
                pieces.push_back(std::move(p));
            }
            line.words.push_back(std::move(indices));
            ++word_counter;
        }
        // Items point into `pieces`, which no longer grows for this line.
        for (std::size_t j = 0; j < line.words.size(); ++j) {
            // A gap is shaped in the base font with the direction of the word before it, so it
            // joins that word's run if the word uses the base font too. An empty word counts as
            // left-to-right.
            if (j > 0) {
                const bool prev_rtl = line.words[j - 1].empty() ? false : pieces[line.words[j - 1].back()].rtl;
                items.push_back({&base.spec, prev_rtl, true, j});
            }
            for (const std::size_t p : line.words[j]) items.push_back({&pieces[p].spec, pieces[p].rtl, false, p});
        }
        // Must come after all pieces of this line are stored, and before the next line adds more,
        // since that may move the fonts the items point to.
        measure_runs(book, pieces, items, line, ls);
        out.lines.push_back(std::move(line));
    }
    return out;
}

// Where the pieces are placed: each one's rectangle and baseline, and the visual line it is on.
struct Placed {
    std::vector<LayoutPiece> pieces;
    // Counts every visual line, blank ones included; `finished_pieces` closes the holes.
    std::vector<std::size_t> line_of;
    double height = 0;  // of all the lines
};

// The room a visual line takes above and below its baseline: the base's, or more for larger pieces on it.
LinePart room_of(const std::vector<Piece>& pieces, const VisualLine& v, LinePart part, double line_height) {
    for (const auto& e : v.entries) {
        for (const std::size_t p : e.pieces) {
            const auto pp = line_part(pieces[p].size, pieces[p].ascent, pieces[p].descent, line_height);
            part.top = std::max(part.top, pp.top);
            part.bottom = std::max(part.bottom, pp.bottom);
        }
    }
    return part;
}

// Breaks the lines within `width` and places their pieces, each visual line aligned as the typography says and
// in visual order; a space between words not next to each other is `default_space` wide.
Placed placed_lines(const Measured& text, const model::Typography& typo, const Metrics& base, double width,
                    double default_space) {
    const auto& pieces = text.pieces;
    Placed out;
    out.pieces.resize(pieces.size());
    out.line_of.assign(pieces.size(), 0);
    const LinePart base_part = line_part(typo.font_size, base.ascent, base.descent, typo.line_height);
    double y = 0;
    std::size_t counter = 0;
    for (const auto& v : break_lines(pieces, text.lines, width)) {
        const auto& src = text.lines[v.source];
        // Takes the words in either order, as reordering may put the later one first. Words 2 and
        // 3 use the measured `gaps[3]`, while words 0 and 2 have no measured gap between them and
        // use the default.
        auto gap_between = [&](std::size_t a, std::size_t b) {
            const std::size_t hi = std::max(a, b), lo = std::min(a, b);
            return hi - lo == 1 ? src.gaps[hi] : default_space;
        };
        // Summed in reading order, where the words of a line are consecutive, so this uses the
        // same gaps `break_lines` counted.
        double line_w = 0;
        for (std::size_t i = 0; i < v.entries.size(); ++i) {
            line_w += entry_width(pieces, v.entries[i]);
            if (i > 0) line_w += gap_between(v.entries[i - 1].word, v.entries[i].word);
        }
        double offset = 0;
        if (typo.align == model::Align::Center) offset = (width - line_w) * 0.5;
        if (typo.align == model::Align::Right) offset = width - line_w;
        // Rounds to the nearest grid step. An overflowing line has a negative offset when centred
        // or right aligned: 120 in a width of 100, centred, starts at -10.
        const double x0 = std::floor(offset * GRID + 0.5) / GRID;
        const LinePart part = room_of(pieces, v, base_part, typo.line_height);
        const double baseline = y + part.top;
        double x = x0;
        const auto order = visual_order(pieces, v, src.rtl);
        for (std::size_t oi = 0; oi < order.size(); ++oi) {
            const Entry& e = v.entries[order[oi]];
            if (oi > 0) x += gap_between(v.entries[order[oi - 1]].word, e.word);
            const double start = x, end = x + entry_width(pieces, e);
            // Advance of the pieces already placed in this entry, in reading order. Right-to-left
            // pieces are laid from the right edge: advances 10 and 20 in an entry from 0 to 30 put
            // the first at 20 and the second at 0.
            double before = 0;
            for (const std::size_t p : e.pieces) {
                const Piece& pc = pieces[p];
                const double px = pc.rtl ? end - before - pc.advance : start + before;
                before += pc.advance;
                LayoutPiece& lp = out.pieces[p];
                // The box uses the piece's own ascent and descent around the shared baseline, so
                // pieces of different sizes stand on one line.
                lp.rect = {px, baseline - pc.ascent, pc.advance, pc.ascent + pc.descent};
                lp.baseline = baseline;
                out.line_of[p] = counter;
            }
            x = end;
        }
        y += part.top + part.bottom;
        ++counter;
    }
    out.height = y;
    return out;
}

// The placed pieces with what they show (taken from `pieces`), their lines numbered densely: empty visual lines
// leave no gap.
std::vector<LayoutPiece> finished_pieces(std::vector<Piece>& pieces, Placed placed) {
    std::vector<std::size_t> used(placed.line_of.begin(), placed.line_of.end());
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        LayoutPiece& lp = placed.pieces[i];
        lp.style = std::move(pieces[i].style);
        lp.text = std::move(pieces[i].text);
        lp.index = i;
        lp.word = pieces[i].word;
        lp.line =
            static_cast<std::size_t>(std::lower_bound(used.begin(), used.end(), placed.line_of[i]) - used.begin());
        lp.rtl = pieces[i].rtl;
        lp.whole_word = pieces[i].whole_word;
    }
    // A member of a parameter is not moved by a plain return, so the move is spelled out to avoid
    // copying the vector.
    return std::move(placed.pieces);
}

}  // namespace

// Returns nothing when the base font does not parse or has no face, and `get_layout` then falls
// back to an estimate. Otherwise the steps depend on each other: looks, measured runs, broken and
// placed lines, and last the finished pieces, which empty the texts and styles of the measured
// ones.
std::optional<Layout> measure(const FontBook& book, std::string_view text, const model::Typography& typo,
                              const std::vector<model::TextSpan>& spans, double width) {
    const std::string font = canvas_font(book, typo.font_family, typo.italic, typo.font_weight, typo.font_size);
    const auto base_spec = fonts::book::parse_font(font);
    if (!base_spec) return std::nullopt;
    const auto base = metrics_of(book, *base_spec);
    if (!base) return std::nullopt;
    // Vertical text leaves here, before the spans are looked at.
    if (typo.vertical) return vertical::vertical_layout({font, base->ascent, base->descent}, text, typo, width);

    Looks looks;
    if (!spans.empty()) looks = piece_looks(book, typo, spans, segment::piece_offsets(text, typo.text_case));
    // Letter spacing is a fraction of the font size: 0.05 at size 40 is 2 pixels.
    const double ls = typo.font_size * typo.letter_spacing;
    const auto space_widths = grapheme_widths(book, *base_spec, " ", false, ls);
    const double default_space = snap_up(space_widths.empty() ? typo.font_size * 0.3 : space_widths.front());

    Measured lines = measured_lines(book, text, typo, looks, Base{*base_spec, *base}, ls);
    Placed placed = placed_lines(lines, typo, *base, width, default_space);
    LayoutBase out;
    out.font = font;
    out.height = placed.height;
    out.pieces = finished_pieces(lines.pieces, std::move(placed));
    out.width = width;
    out.font_size = typo.font_size;
    out.ascent = base->ascent;
    out.descent = base->descent;
    // Direction of the text as a whole; each source line was given its own for ordering its words.
    out.rtl = segment::first_strong_direction(text) == std::optional<bool>(true);
    out.measured = true;
    return build_layout(std::move(out));
}

}  // namespace kavro_text::layout::inline_
