/*
 * Checks text layout from segmentation up to placed pieces, mostly with DejaVu Sans at 50 px so
 * that expected positions can be worked out by hand. Text is cut into lines, words and units;
 * get_layout turns the units into pieces with a rectangle, a line and an optional style, and
 * build_layout groups pieces into characters, words and lines. Pieces stay in typed order even
 * where they are drawn from right to left, and spaces get no piece, which the indices used in the
 * tests depend on. Layouts come from a shared cache, so some tests compare the returned pointers
 * themselves.
 */
#include "kavro_text/layout.h"
#include "kavro_text/layout/inline.h"
#include "kavro_text/layout/segment.h"
#include "kavro_text/registry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support.h"

namespace {

using namespace kavro_text;
using layout::get_layout;
using model::Typography;

// The default size of 50 is built into many expected numbers below, such as the 75 px line and the
// "700 50px" font.
Typography dejavu(double size = 50) {
    Typography t;
    t.font_family = "DejaVu Sans";
    t.font_size = size;
    t.font_weight = 400;
    return t;
}

// The advance of a word as the layout measures it alone, and of the space between words.
double advance_of(std::string_view word, const Typography& t) {
    // The width is large enough that a short word never wraps. Adding up the piece widths leaves
    // out any gap between words, so this suits single words.
    const auto l = get_layout(test::test_book(), word, t, {}, 20000);
    double w = 0;
    for (const auto& p : l->pieces) w += p.rect.w;
    return w;
}

// Gives the line number of every piece, one entry per letter for plain Latin text.
std::vector<std::size_t> lines_of(const layout::Layout& l) {
    std::vector<std::size_t> out;
    for (const auto& p : l.pieces) out.push_back(p.line);
    return out;
}

TEST(Layout, BreaksLinesAtTheWidth) {
    auto t = dejavu();
    t.align = model::Align::Left;
    const double a = advance_of("aaa", t), b = a;
    const auto two = get_layout(test::test_book(), "aaa aaa", t, {}, 20000);
    // Pieces 0 to 2 are the first word and 3 to 5 the second, so the space is the distance from
    // the right edge of piece 2 to the left edge of piece 3.
    const double gap = two->pieces[3].rect.x - (two->pieces[2].rect.x + two->pieces[2].rect.w);
    ASSERT_GT(gap, 5);
    struct Case {
        double width;
        std::vector<std::size_t> lines;
    };
    // The width is rounded to whole pixels before breaking; a line may reach it by 1/128 px.
    const double fit = std::ceil(a + gap + b);
    // At the fitting width two words share a line and the third goes below. One pixel less is
    // always under the exact width of two words, because ceil(x) - 1 < x, so each word gets its
    // own line.
    for (const Case& c : {Case{fit, {0, 0, 0, 0, 0, 0, 1, 1, 1}}, Case{fit - 1, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
                          Case{40, {0, 0, 1, 2, 2, 3, 4, 4, 5}}}) {
        SCOPED_TRACE(c.width);
        const auto l = get_layout(test::test_book(), "aaa aaa aaa", t, {}, c.width);
        if (c.width == 40) {
            // A word wider than the line is cut into chunks that each fit; at least one letter each.
            for (const auto& p : l->pieces) EXPECT_LE(p.rect.x + p.rect.w, 40 + 1.0 / 128);
            // Three uncut words would need three lines, so more than three shows that words were
            // cut.
            EXPECT_GT(l->lines.size(), 3U);
            continue;
        }
        EXPECT_EQ(lines_of(*l), c.lines);
    }
}

TEST(Layout, AlignsLetterSpacesAndStacksLines) {
    auto t = dejavu();
    for (const auto align : {model::Align::Left, model::Align::Center, model::Align::Right}) {
        SCOPED_TRACE(static_cast<int>(align));
        t.align = align;
        const auto l = get_layout(test::test_book(), "Hi", t, {}, 400);
        const double left = l->pieces.front().rect.x;
        const double right = l->pieces.back().rect.x + l->pieces.back().rect.w;
        if (align == model::Align::Left) {
            EXPECT_EQ(left, 0);
        } else if (align == model::Align::Right) {
            EXPECT_NEAR(right, 400, 1.0 / 64);
        } else {
            // Centred text has equal margins: the left edge is as far from 0 as the right edge is
            // from 400.
            EXPECT_NEAR(left, 400 - right, 1.0 / 64);
        }
    }
    t.align = model::Align::Left;
    const double plain = advance_of("ab", t);
    t.letter_spacing = 0.2;
    // Letter spacing is a fraction of the font size and follows every letter, the last one too: 2
    // * 0.2 * 50 adds 20 px to "ab". The tolerance leaves 1/64 px of rounding per letter.
    EXPECT_NEAR(advance_of("ab", t), plain + 2 * 0.2 * 50, 2.0 / 64);

    // Back to zero, so that the line height is tested alone.
    t.letter_spacing = 0;
    t.line_height = 1.5;
    const auto l = get_layout(test::test_book(), "a\n\nb", t, {}, 400);
    ASSERT_EQ(l->pieces.size(), 2U);
    // The empty line between keeps its height but not a line number.
    EXPECT_NEAR(l->pieces[1].baseline - l->pieces[0].baseline, 2 * std::floor(50 * 1.5 * 64) / 64, 1.0);
    EXPECT_EQ(lines_of(*l), (std::vector<std::size_t>{0, 1}));
    // Three lines count towards the height, the empty one included: 225 px.
    EXPECT_NEAR(l->height, 3 * 75, 1.0);
}

TEST(Layout, MixedHebrewAndLatinLineRunsWordsInBidiOrder) {
    auto t = dejavu();
    // abc, two Hebrew words, xyz: the Hebrew block is reversed as a whole and each Hebrew word runs leftwards.
    const auto l = get_layout(test::test_book(), "abc \u05d0\u05d1\u05d2 \u05d3\u05d4\u05d5 xyz", t, {}, 2000);
    // Four words of three letters. In typed order abc is 0 to 2, the Hebrew words are 3 to 5 and 6
    // to 8, and xyz is 9 to 11; on screen the two Hebrew words change places.
    ASSERT_EQ(l->pieces.size(), 12U);
    EXPECT_FALSE(l->rtl);
    auto x = [&](std::size_t i) { return l->pieces[i].rect.x; };
    EXPECT_LT(x(0), x(9));  // abc first
    EXPECT_LT(x(6), x(5));  // the second Hebrew word stands left of the first
    EXPECT_LT(x(3), x(9));  // xyz last
    EXPECT_GT(x(3), x(4));  // letters of a Hebrew word run right to left
    EXPECT_GT(x(4), x(5));
    EXPECT_TRUE(l->pieces[3].rtl);
    EXPECT_FALSE(l->pieces[0].rtl);
    // The line takes its direction from its first strong letter, so the same mix starting with
    // Hebrew runs right to left.
    EXPECT_TRUE(get_layout(test::test_book(), "\u05e9\u05dc\u05d5\u05dd abc", t, {}, 2000)->rtl);
}

TEST(Layout, SpansStyleTheirPieces) {
    auto t = dejavu();
    // Span ends are exclusive: 1 to 3 covers b and c, and 3 to 4 covers only d.
    model::TextSpan bold{1, 3, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt};
    model::TextSpan colour{3, 4, "#ff0000", 2.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const auto l = get_layout(test::test_book(), "abcd", t, {bold, colour}, 2000);
    ASSERT_EQ(l->pieces.size(), 4U);
    // A piece outside every span carries no style of its own.
    EXPECT_FALSE(l->pieces[0].style);
    ASSERT_TRUE(l->pieces[1].style);
    EXPECT_TRUE(l->pieces[1].style->font->starts_with("700 50px"));
    EXPECT_EQ(l->pieces[3].style->color, "#ff0000");
    // The span's scale of 2.0 multiplies the base size: 2 * 50 = 100.
    EXPECT_EQ(l->pieces[3].style->size, 100);
    EXPECT_GT(l->pieces[3].rect.h, l->pieces[0].rect.h * 1.8) << "the scaled piece has the bigger font's box";
    // A piece is styled by the span holding its first UTF-16 unit: the emoji takes units 1 and 2.
    model::TextSpan second{2, 4, "#00ff00", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const auto e = get_layout(test::test_book(), "a\U0001F600bc", t, {second}, 2000);
    EXPECT_FALSE(e->pieces[1].style);
    EXPECT_EQ(e->pieces[2].style->color, "#00ff00");
}

TEST(Layout, VerticalTextStandsInColumns) {
    auto t = dejavu();
    t.vertical = model::Vertical::Top;
    const auto one = get_layout(test::test_book(), "a", t, {}, 40);
    const double step = one->pieces[0].rect.h;
    // For vertical text the last argument limits the column's length, not the width. Seven steps
    // leave room for "a b c", which takes five, so nothing wraps.
    const auto l = get_layout(test::test_book(), "a b c", t, {}, std::floor(7 * step));
    ASSERT_EQ(l->pieces.size(), 3U);
    EXPECT_EQ(l->pieces[0].rect.y, 0);
    // A space takes a full step as well, hence 0, 2 and 4 steps for the three letters.
    EXPECT_NEAR(l->pieces[1].rect.y, 2 * step, 1e-9);
    EXPECT_NEAR(l->pieces[2].rect.y, 4 * step, 1e-9);
    const auto two = get_layout(test::test_book(), "a\nb", t, {}, 400);
    // A column is 1.12 times the font size, rounded down to 64ths: 56 px here, so two columns are
    // 112 px wide.
    const double colw = std::floor(50 * 1.12 * 64) / 64;
    EXPECT_NEAR(two->width, 2 * colw, 1e-9);
    EXPECT_EQ(two->height, 400);
    EXPECT_NEAR(two->pieces[0].rect.x - two->pieces[1].rect.x, colw, 1e-9) << "the second column lies to the left";
    t.vertical = model::Vertical::Bottom;
    const auto bottom = get_layout(test::test_book(), "a", t, {}, 400);
    // With Bottom the text ends at the column's far end instead of starting at 0.
    EXPECT_NEAR(bottom->pieces[0].rect.y + bottom->pieces[0].rect.h, 400, 1e-9);
}

TEST(Layout, EstimatesWithoutFonts) {
    // A book without fonts cannot measure anything, so widths are estimated from the font size and
    // the layout says so through measured.
    const auto empty = std::make_shared<const fonts::book::FontBook>();
    auto t = dejavu(100);
    t.align = model::Align::Left;
    const auto l = get_layout(empty, "hello", t, {}, 928);
    EXPECT_FALSE(l->measured);
    // Five letters at 0.58 of the size: 5 * 58 = 290.
    EXPECT_NEAR(l->bounds.w, 290, 1e-9);
    const auto thai = get_layout(empty, "\u0e2a\u0e27\u0e31\u0e2a\u0e14", t, {}, 928);
    // The Thai word is estimated at three quarters of the Latin one, 217.5 px.
    EXPECT_NEAR(thai->bounds.w, 290 * 0.75, 1e-9);
    EXPECT_NEAR(get_layout(empty, "a\nb", t, {}, 928)->height, 2 * 112, 1e-9);
    const auto hebrew = get_layout(empty, "\u05d0\u05d1 \u05d2", t, {}, 928);
    EXPECT_GT(hebrew->pieces[0].rect.x, hebrew->pieces[2].rect.x) << "the first word sits at the right";
}

TEST(Layout, CacheKeysOnEveryInputAndEmptiesWhenFull) {
    const auto t = dejavu();
    // Comparing pointers shows that the cached layout was reused: 100.2 and 99.6 both round to
    // 100.
    EXPECT_EQ(get_layout(test::test_book(), "cache", t, {}, 100.2),
              get_layout(test::test_book(), "cache", t, {}, 99.6));
    // 39.4 rounds to 39 and is then raised to the smallest width, 40. NaN ends up at the same
    // minimum.
    EXPECT_EQ(get_layout(test::test_book(), "cache", t, {}, 39.4)->width, 40);
    EXPECT_EQ(get_layout(test::test_book(), "cache", t, {}, std::nan(""))->width, 40);
    // Halves round up.
    EXPECT_EQ(get_layout(test::test_book(), "cache", t, {}, 100.5)->width, 101);
    // This copy differs from the shared book by its fallback, so it must not be handed a layout
    // cached for the other book.
    const auto other = std::make_shared<fonts::book::FontBook>(*test::test_book());
    other->add_fallback("DejaVu Sans");
    EXPECT_NE(get_layout(test::test_book(), "cache", t, {}, 100), get_layout(other, "cache", t, {}, 100));
    const auto kept = get_layout(test::test_book(), "kept", t, {}, 100);
    for (int i = 0; i < 450; ++i) (void)get_layout(test::test_book(), std::to_string(i), t, {}, 100);
    // With 450 different texts the limit of 400 is passed, so entries must have been dropped on
    // the way.
    EXPECT_LE(layout::layout_cache_size(), 400U);
    EXPECT_EQ(kept->pieces.size(), 4U) << "a layout handed out stays usable";
}

TEST(Layout, GroupsOfAnEmptyAndAGappedLayout) {
    layout::LayoutBase base;
    base.width = 100;
    base.font_size = 20;
    base.ascent = 15;
    const auto empty = layout::build_layout(base);
    EXPECT_TRUE(empty.chars.empty() && empty.words.empty() && empty.lines.empty());
    // Without pieces the bounds shrink to a point in the middle of the width, 100 / 2 = 50, but
    // keep one font size of height.
    EXPECT_EQ(empty.bounds, (layout::Rect{50, 0, 0, 20}));
    EXPECT_EQ(empty.whole.baseline, 15);
    EXPECT_EQ(empty.whole.center, 0.5);
    EXPECT_DOUBLE_EQ(empty.whole.random, 0.5363422832451761);

    // Word numbers may skip values. Groups are numbered by position, so words 3, 7 and 9 become
    // groups 0, 1 and 2, and the first holds pieces 0 and 1.
    for (const std::size_t w : {3, 3, 7, 9}) {
        layout::LayoutPiece p;
        p.word = w;
        p.index = base.pieces.size();
        // The index and the x position both come from the current count, so they must be set
        // before the piece is added.
        p.rect = {static_cast<double>(base.pieces.size()) * 10, 0, 10, 20};
        base.pieces.push_back(p);
    }
    const auto l = layout::build_layout(base);
    ASSERT_EQ(l.words.size(), 3U);
    EXPECT_EQ(l.words[0].members, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(l.words[2].index, 2U);
    EXPECT_EQ(l.words[1].random, layout::unit_hash(7921));
    EXPECT_LT(l.chars[0].center, 0.5);
    EXPECT_EQ(l.whole.center, 0.5);
}

TEST(Layout, CanvasFont) {
    const auto& book = *test::test_book();
    EXPECT_TRUE(
        layout::canvas_font(book, "DejaVu Sans", false, 700, 96).starts_with("700 96px \"Kavro Caption DejaVu Sans\""));
    // Sizes below one pixel are raised to 1, while fractions above it are kept.
    EXPECT_TRUE(layout::canvas_font(book, "X", false, 400, 0.5).starts_with("400 1px "));
    EXPECT_TRUE(layout::canvas_font(book, "X", false, 400, 12.5).starts_with("400 12.5px "));
    // A family name of spaces alone counts as none and gets the default family.
    EXPECT_NE(layout::canvas_font(book, "   ", false, 400, 12).find("\"Kavro Caption Montserrat\""), std::string::npos);
    EXPECT_TRUE(layout::canvas_font(book, "X", true, 400, 12).starts_with("italic "));
}

// Malformed bytes before a word: case mapping, the units of a word and their offsets read each bad byte as one
// U+FFFD, one UTF-16 unit, as the typed text's offsets count them, so the letters after them keep their places.
TEST(Segment, MalformedBytesAreOneUnitEach) {
    using namespace layout::segment;
    using Offsets = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        const char* what;
        std::string bad;
        std::size_t units;  // U+FFFD characters the bad bytes read as
    };
    // The unit count equals the number of bad bytes in every row: a cut-off sequence is not folded
    // into a single replacement character.
    const Case cases[] = {
        {"cut-off two-byte sequence", "\xC3", 1},
        {"cut-off three-byte sequence", "\xE2\x82", 2},
        {"cut-off four-byte sequence", "\xF0\x9F\x98", 3},
        {"lone continuation bytes", "\x80\xBF", 2},
        {"lead bytes F5 and FF", "\xF5\xFF", 2},
        {"overlong form", "\xE0\x80\xAF", 3},
        {"surrogate", "\xED\xA0\x80", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string replaced;
        for (std::size_t i = 0; i < c.units; ++i) replaced += "\uFFFD";
        const std::string text = c.bad + "ab";
        EXPECT_EQ(apply_case(text, TextCase::Upper), replaced + "AB");
        EXPECT_EQ(apply_case(text, TextCase::Lower), replaced + "ab");
        // A replacement character is not a letter, so the a behind it still starts the word and is
        // the one capitalised.
        EXPECT_EQ(apply_case(text, TextCase::Title), replaced + "Ab");
        Offsets each;
        for (std::size_t i = 0; i < c.units + 2; ++i) each.emplace_back(i, i + 1);
        for (const TextCase mode : {TextCase::None, TextCase::Upper}) {
            // The bad bytes belong to the same word as the letters, so the first word of the first
            // line holds them all.
            EXPECT_EQ(segment_text(text, mode)[0][0].units.size(), c.units + 2);
            EXPECT_EQ(piece_offsets(text, mode), each);
        }
        // A cut by UTF-16 units keeps the bad bytes' units and then the letters.
        EXPECT_EQ(registry::cut(text + "c", c.units + 1), replaced + "a");
    }
}

TEST(Segment, LinesWordsUnitsAndOffsets) {
    using namespace layout::segment;
    using Offsets = std::vector<std::pair<std::size_t, std::size_t>>;
    // Empty text still has one line, though it has no pieces.
    EXPECT_EQ(segment_text("", TextCase::None).size(), 1U);
    EXPECT_TRUE(piece_offsets("", TextCase::None).empty());
    // A carriage return with line feed is one break but two units, so b starts at 3. A lone
    // carriage return breaks the line too.
    EXPECT_EQ(piece_offsets("a\r\nb", TextCase::None), (Offsets{{0, 1}, {3, 4}}));
    EXPECT_EQ(piece_offsets("a\rb", TextCase::None), (Offsets{{0, 1}, {2, 3}}));
    // Both inner spaces use up units 2 and 3 without getting a piece, and the trailing space gets
    // none either.
    EXPECT_EQ(piece_offsets("hi  there ", TextCase::None),
              (Offsets{{0, 1}, {1, 2}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}));
    // The thumb and its skin tone are two surrogate pairs drawn as one picture, so one piece
    // covers all four units.
    EXPECT_EQ(piece_offsets("\U0001F44D\U0001F3FD", TextCase::None), (Offsets{{0, 4}}));
    // STRASSE has seven units where the typed word has six: each unit takes the whole word.
    EXPECT_EQ(piece_offsets("stra\u00dfe", TextCase::Upper), Offsets(7, {0, 6}));
    const auto arabic = segment_text("\u0645\u0631\u062d\u0628\u0627", TextCase::None)[0][0];
    // Arabic letters join, so the word stays one unit. Hebrew runs the same way but its letters
    // stand alone and are split.
    EXPECT_TRUE(arabic.rtl && arabic.whole);
    EXPECT_EQ(arabic.units.size(), 1U);
    const auto hebrew = segment_text("\u05e9\u05dc\u05d5\u05dd", TextCase::None)[0][0];
    EXPECT_TRUE(hebrew.rtl && !hebrew.whole);
    EXPECT_EQ(hebrew.units.size(), 4U);
    EXPECT_EQ(segment_text("a\u00a0b c", TextCase::None)[0].size(), 2U) << "a no-break space joins";
    EXPECT_EQ(apply_case("\u00c9COLE d'\u00e9t\u00e9", TextCase::Title), "\u00c9cole D'\u00e9t\u00e9");
    // Title case lowers the rest of a word, and a letter after a digit counts as a start: "1st"
    // becomes "1St". An apostrophe does not, as the case above shows.
    EXPECT_EQ(apply_case("hello wORLD 1st", TextCase::Title), "Hello World 1St");
    // True means right to left. Digits, spaces and punctuation decide nothing, so text made of
    // them alone has no direction.
    EXPECT_EQ(first_strong_direction("123 \u05e9\u05dc\u05d5\u05dd"), std::optional<bool>(true));
    EXPECT_EQ(first_strong_direction("123 abc \u05e9"), std::optional<bool>(false));
    EXPECT_EQ(first_strong_direction("123 !"), std::nullopt);
}

}  // namespace
