// Caption line layout: word direction and display order, wrapping, fitting (shrinking, splitting, balancing) and
// placement, measured with a fixed-pitch measurer so the numbers can be worked by hand.
#include <gtest/gtest.h>

#include "kavro_text/captions/bidi.h"
#include "kavro_text/captions/layout.h"
#include "kavro_text/captions/templates.h"

#include <functional>
#include <string>
#include <vector>

namespace kavro_text::captions {
namespace {

using bidi::Direction;

// Every byte is half the font size wide (a space too); ascent 0.8 and descent 0.2 of the size.
class PitchMeasure final : public layout::Measure {
  public:
    // At size 100 the text "aaaa" is 4 × 100 / 2 = 200 pixels wide. Non-ASCII letters count once
    // per byte, so a four-letter Arabic word of eight bytes is 400 wide.
    double width(std::string_view text, const layout::CaptionFont& font) override {
        ++calls;
        return static_cast<double>(text.size()) * font.size / 2;
    }
    layout::Metrics metrics(const layout::CaptionFont& font) override { return {0.8 * font.size, 0.2 * font.size}; }
    // Deliberately taller than `metrics`, 0.9 against 0.8 of the size, so a test can tell from a
    // page's ascent which of the two the layout used.
    std::optional<layout::Metrics> text_metrics(std::string_view, const layout::CaptionFont& font) override {
        return layout::Metrics{0.9 * font.size, 0.3 * font.size};
    }
    // Counts width requests. The relayout test sets it back to zero between layouts to compare how
    // much each one measured.
    int calls = 0;
};

// Word i starts at `step` × i and lasts nine tenths of a step. With the default step, word 1 runs
// from 0.3 to 0.57 s and word 2 starts at 0.6 s, which leaves a short pause of 0.03 s between
// neighbours.
std::vector<paging::CaptionWord> words_of(std::vector<std::string> texts, double step = 0.3) {
    std::vector<paging::CaptionWord> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        paging::CaptionWord w;
        w.source = {i, i + 1};
        w.text = texts[i];
        w.start = step * static_cast<double>(i);
        w.end = w.start + step * 0.9;
        out.push_back(std::move(w));
    }
    return out;
}

// A template of one rule: pages of at most `per_page` words, `lines` lines, text 10 vmin, lines at most 50 %.
types::CaptionTemplate look(double per_page, double lines) {
    types::CaptionTemplate t = *templates::plain_template();
    // Without the template's own word spacing a space is exactly what the measurer says, 50 pixels
    // at size 100, and the sums in the tests below hold.
    t.text.word_spacing_em.reset();
    t.text.stroke.reset();
    t.layout.splitters = {{paging::Splitter::Kind::MaxWords, per_page}};
    t.layout.max_lines = lines;
    t.text.size_vmin = 10;
    // Puts the middle of the text block at the middle of the picture, 500 by 500 in a picture of
    // 1000 × 1000.
    t.position.wide = {50, 50, std::nullopt};
    return t;
}

// Reduces a page to its words line by line, in the order the lines hold them, so a failing
// comparison prints readable text.
std::vector<std::vector<std::string>> lines_of(const layout::LaidPage& p) {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : p.lines) {
        out.emplace_back();
        for (const auto& w : l.words) out.back().push_back(w.text);
    }
    return out;
}

TEST(WordDirection, FirstLetterDecides) {
    // Digits and punctuation decide nothing. A word of digits followed by Hebrew letters is right
    // to left because the search goes on to the first real letter, and a word without any letter
    // stays neutral.
    const std::pair<const char*, Direction> cases[] = {
        {"hello", Direction::Ltr},        {"مرحبا", Direction::Rtl},  {"42", Direction::Neutral},
        {"?!", Direction::Neutral},       {"12שלום", Direction::Rtl}, {"", Direction::Neutral},
        {"\xff\xfe", Direction::Neutral},  // not UTF-8
    };
    for (const auto& [text, dir] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(bidi::word_direction(text), dir);
    }
}

TEST(VisualOrder, ReversesRunsOfTheOtherDirection) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        Direction paragraph;
        std::vector<std::size_t> order;
    };
    // Each order lists word indices from left to right on the screen. For "English phrase kept in
    // Arabic" the whole line is reversed to 3, 2, 1, 0 and the English run 2, 1 is then turned
    // back, giving 3, 1, 2, 0. A number takes the direction of the words it follows, so "42" after
    // "cat" stays on its right.
    const Case cases[] = {
        {"two Arabic words after English", {"one", "two", "واحد", "اثنان"}, Direction::Ltr, {0, 1, 3, 2}},
        {"Arabic line reversed", {"واحد", "اثنان", "ثلاثة"}, Direction::Rtl, {2, 1, 0}},
        {"English phrase kept in Arabic", {"واحد", "big", "cat", "اثنان"}, Direction::Rtl, {3, 1, 2, 0}},
        {"number between Arabic words", {"واحد", "42", "اثنان"}, Direction::Rtl, {2, 1, 0}},
        {"number after English joins it", {"واحد", "cat", "42", "اثنان"}, Direction::Rtl, {3, 1, 2, 0}},
        {"one word", {"واحد"}, Direction::Rtl, {0}},
        {"none", {}, Direction::Rtl, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bidi::visual_order(c.words, c.paragraph), c.order);
    }
}

TEST(LayoutCaptions, WrapsFitsAndBalancesPages) {
    // 1000 × 1000: size 100 px, line limit 500 px = 10 bytes; a space is 50 px.
    struct Case {
        const char* what;
        std::vector<std::string> words;
        double per_page, lines;
        std::optional<double> min_vmin;
        std::vector<std::vector<std::vector<std::string>>> pages;
        std::vector<double> sizes;
    };
    // The balanced row has 13 bytes, too many for one line; filling the first line would give 8
    // and 4 bytes, balancing gives 6 and 6. The six words of the split row are cut 3 and 3, still
    // 14 bytes a part, then 1 and 2. The shrunk row has 12 bytes, 600 pixels at size 100, so it
    // fits 500 at 100 / 1.2. The 20-byte word needs size 50 although the smallest size is 90,
    // because a single word cannot be wrapped.
    const Case cases[] = {
        {"one line", {"ab", "cd"}, 9, 2, std::nullopt, {{{"ab", "cd"}}}, {100}},
        {"balanced two lines", {"aaaa", "b", "c", "dddd"}, 9, 2, std::nullopt, {{{"aaaa", "b"}, {"c", "dddd"}}}, {100}},
        {"split in halves, the earliest even cut first",
         {"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff"},
         9,
         1,
         std::nullopt,
         {{{"aaaa"}}, {{"bbbb", "cccc"}}, {{"dddd"}}, {{"eeee", "ffff"}}},
         {100, 100, 100, 100}},
        {"shrunk to one line", {"aaaa", "bbbb", "cc"}, 9, 1, 5, {{{"aaaa", "bbbb", "cc"}}}, {100 / 1.2}},
        {"long word shrinks below the smallest size",
         {"aaaaaaaaaaaaaaaaaaaa"},
         9,
         2,
         9,
         {{{"aaaaaaaaaaaaaaaaaaaa"}}},
         {50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = look(c.per_page, c.lines);
        if (c.min_vmin) t.text.auto_fit = types::AutoFit{*c.min_vmin};
        PitchMeasure m;
        const auto words = words_of(c.words);
        const auto laid = layout::layout_captions(words, t, m, {}, 1000, 1000);
        ASSERT_EQ(laid.pages.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(lines_of(laid.pages[i]), c.pages[i]) << "page " << i;
            EXPECT_NEAR(laid.pages[i].size, c.sizes[i], 1e-9) << "page " << i;
            // No line may pass half the picture's width, whichever way the page was made to fit:
            // wrapped, shrunk or split. The extra hundredth of a pixel allows for rounding.
            for (const auto& l : laid.pages[i].lines) EXPECT_LE(l.width, 500 + 0.011);
        }
    }
}

TEST(LayoutCaptions, PagesTheWordsAsTheAnimationsShowThem) {
    // 1000 × 1000: a one-letter word is 50 px, a space 50 px, a line at most 500 px: six words take two lines.
    struct Case {
        const char* what;
        std::size_t words;
        std::uint64_t group;
        bool one_line;
        std::vector<bool> breaks;
        std::vector<std::size_t> per_page;  // words of each page
        std::vector<std::size_t> lines;     // lines of each page
        std::vector<bool> continued;        // the page goes on from the one before
    };
    // Twelve words under a limit of nine become 6 and 6, not 9 and 3. Six words measure 550 pixels
    // and take two lines, so with `one_line` a group of six turns into pages of three, and
    // `continued` goes back to false at the seventh word, where the second six begins. Eight words
    // in threes come out as 3, 3 and 2.
    const Case cases[] = {
        {"no group: the template's nine words dealt out", 12, 0, true, {}, {6, 6}, {2, 2}, {false, false}},
        {"a group of four, one line each", 12, 4, false, {}, {4, 4, 4}, {1, 1, 1}, {false, true, true}},
        {"a group of six, line by line", 12, 6, true, {}, {3, 3, 3, 3}, {1, 1, 1, 1}, {false, true, false, true}},
        {"a group of three dealt out evenly", 8, 3, true, {}, {3, 3, 2}, {1, 1, 1}, {false, true, true}},
        {"the user's breaks, cut by the group",
         8,
         3,
         true,
         {true, false, false, false, false, true, false, false},
         {3, 2, 3},
         {1, 1, 1},
         {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PitchMeasure m;
        const auto words = words_of(std::vector<std::string>(c.words, "a"));
        layout::LayoutExtras extras;
        extras.group = c.group;
        extras.one_line = c.one_line;
        // The breaks stay unset unless a row lists some. A true flag starts a page at that word:
        // with flags at words 0 and 5 there are runs of five and three words, and the group of
        // three then cuts the five into 3 and 2.
        if (!c.breaks.empty()) extras.breaks = c.breaks;
        const auto laid = layout::layout_captions(words, look(9, 2), m, extras, 1000, 1000);
        std::vector<std::size_t> per_page, lines;
        std::vector<bool> continued;
        for (const auto& p : laid.pages) {
            std::size_t n = 0;
            // A page holds its words only through its lines, so the words of a page are the sum
            // over them.
            for (const auto& l : p.lines) n += l.words.size();
            per_page.push_back(n);
            lines.push_back(p.lines.size());
            continued.push_back(p.continued);
        }
        EXPECT_EQ(per_page, c.per_page);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(continued, c.continued);
    }
}

TEST(LayoutCaptions, PlacesLinesByAlignmentAndClampsToThePicture) {
    PitchMeasure m;
    // Sixteen bytes with the spaces, so two lines: "aaaa bb" at 350 pixels and "cccccccc" at 400.
    // The other break would make a second line of 550, over the limit of 500.
    const auto words = words_of({"aaaa", "bb", "cccccccc"});
    for (const std::string align : {"left", "right", "center"}) {
        SCOPED_TRACE(align);
        auto t = look(9, 2);
        t.text.align = align;
        const auto laid = layout::layout_captions(words, t, m, {}, 1000, 1000);
        ASSERT_EQ(laid.pages.size(), 1U);
        const auto& p = laid.pages[0];
        ASSERT_EQ(p.lines.size(), 2U);
        const double widest = std::max(p.lines[0].width, p.lines[1].width);
        // The block is as wide as its widest line and centred on 500, so its left edge is at 300.
        // Left alignment puts both lines there, right alignment starts the shorter one at 350 and
        // centring starts it at 325.
        const double left = 500 - widest / 2;
        for (const auto& l : p.lines) {
            const double want = align == "left" ? left : align == "right" ? left + widest - l.width : 500 - l.width / 2;
            EXPECT_DOUBLE_EQ(l.x, want);
        }
        EXPECT_DOUBLE_EQ(p.lines[1].baseline - p.lines[0].baseline, 115);  // line height 1.15
        EXPECT_DOUBLE_EQ((p.top + p.bottom) / 2, 500);
    }
    auto low = look(9, 2);
    low.position.wide.y_pct = 120;  // below the picture: kept inside
    const auto laid = layout::layout_captions(words, low, m, {}, 1000, 1000);
    // The position asks for a middle below the picture, yet the bottom may reach 1000 - 20 - 4 =
    // 976 at most.
    EXPECT_LE(laid.pages[0].bottom, 1000 - 20 - 0.04 * 100 + 1e-9);
}

TEST(CaptionBoxAt, TheShownPagesLinesWithRoomForTheirDecorations) {
    PitchMeasure m;
    auto t = look(2, 1);
    t.text.stroke = types::TextStroke{"#000000", 0.1};
    t.text.shadow = types::TextShadow{"#000000", 1, 0, 0.15, 0.05};  // reaches 0.2 em: the widest decoration
    // Two pages: "aaaa bb" from 0 to 0.57 s and "cc" from 0.6 s on; each word is 5 × its letters wide.
    auto laid = layout::layout_captions(words_of({"aaaa", "bb", "cc"}), t, m, {}, 1000, 1000);
    ASSERT_EQ(laid.pages.size(), 2U);
    const auto& p = laid.pages[0];
    // The stroke reaches 0.1 em and the shadow 0.15 + 0.05 = 0.2 em. The larger of them counts,
    // not their sum, so at size 100 the margin is 24 pixels on each side and the box is 350 + 48 =
    // 398 wide.
    const double margin = 100 * (0.2 + 0.04);
    const auto box = layout::caption_box_at(laid, 0.1);
    // An assertion that stops the test, since the lines below read through the optional.
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->left, p.lines[0].x - margin);
    EXPECT_DOUBLE_EQ(box->right, p.lines[0].x + p.lines[0].width + margin);
    EXPECT_DOUBLE_EQ(box->top, p.top - margin);
    EXPECT_DOUBLE_EQ(box->bottom, p.bottom + margin);
    EXPECT_DOUBLE_EQ(box->right - box->left, 350 + 2 * margin);  // seven letters of 50 pixels
    // At a page's end exactly the next page shows, and past the last one nothing does.
    const auto next = layout::caption_box_at(laid, laid.pages[0].end);
    // The first page's last word ends at 0.57 s, but the page lasts until the next one starts at
    // 0.6 s. Without that shared instant the lookup at the page's end would not test which of the
    // two pages wins.
    ASSERT_EQ(laid.pages[1].start, laid.pages[0].end);
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->right - next->left, 100 + 2 * margin);
    EXPECT_FALSE(layout::caption_box_at(laid, laid.pages[1].end + 1));
    EXPECT_FALSE(layout::caption_box_at(laid, -1));
    // A page without lines has no box (and no infinite one).
    laid.pages[1].lines = {};
    EXPECT_FALSE(layout::caption_box_at(laid, laid.pages[1].start));
}

TEST(LayoutCaptions, OrdersRightToLeftWordsInEachLine) {
    PitchMeasure m;
    const auto words = words_of({"واحد", "two", "ثلاثة"});
    // The size follows the shorter side, so the text is still 100 pixels, while the line limit
    // grows to 2000. The 23 bytes take 1150 pixels and stay on one line, which the comparison of
    // positions below needs.
    const auto laid = layout::layout_captions(words, look(9, 2), m, {}, 4000, 1000);
    ASSERT_EQ(laid.pages.size(), 1U);
    const auto& p = laid.pages[0];
    EXPECT_TRUE(p.rtl);
    // The words keep their spoken order in the line; their `x` alone carries the order on the
    // screen.
    const auto& ws = p.lines[0].words;
    EXPECT_GT(ws[0].x, ws[1].x);  // first word rightmost
    EXPECT_GT(ws[1].x, ws[2].x);
    // 0.9 × 100 from the measurer's `text_metrics`; the font's general ascent would give 80.
    EXPECT_DOUBLE_EQ(p.ascent, 90);  // the right-to-left text's own ink is taller
}

// Ten pixels a byte, less three for each "AV" in the text (a kerned pair); counts the bytes it measures.
class KernMeasure final : public layout::Measure {
  public:
    // Adds up the length of each text it is asked about, so measuring ever longer beginnings of a
    // word shows up as a total that grows with the square of its length.
    double width(std::string_view text, const layout::CaptionFont&) override {
        bytes += text.size();
        double w = 10 * static_cast<double>(text.size());
        // Searches on from one byte past each match, so each pair in a longer text takes off its
        // three pixels.
        for (std::size_t at = text.find("AV"); at != std::string_view::npos; at = text.find("AV", at + 1)) w -= 3;
        return w;
    }
    layout::Metrics metrics(const layout::CaptionFont& font) override { return {0.8 * font.size, 0.2 * font.size}; }
    std::optional<layout::Metrics> text_metrics(std::string_view, const layout::CaptionFont&) override {
        return std::nullopt;
    }
    std::size_t bytes = 0;
};

TEST(LettersOf, PlacesEachLetterByTheTextBeforeIt) {
    struct Case {
        const char* text;
        std::vector<layout::LaidChar> chars;
    };
    // The beginnings of "WAVE" measure 10, 20, 27 and 37, so V starts at 20 and is 7 wide, and E
    // starts at 27. Measured alone V would be 10 wide and the letters would no longer add up to
    // the word. The accent takes two bytes of its own, so the accented letter is 30 wide as one
    // unit.
    const Case cases[] = {
        {"WAVE", {{"W", 0, 10}, {"A", 10, 10}, {"V", 20, 7}, {"E", 27, 10}}},  // the pair keeps its kerning
        {"ne\u0301", {{"n", 0, 10}, {"e\u0301", 10, 30}}},                     // a letter with its accent is one
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KernMeasure m;
        EXPECT_EQ(layout::letters_of(c.text, layout::CaptionFont{}, m), c.chars);
    }
    // A long word: past its first letters each is placed after the one before, so measuring stays linear.
    KernMeasure m;
    const std::string long_word(5000, 'x');
    const auto chars = layout::letters_of(long_word, layout::CaptionFont{}, m);
    ASSERT_EQ(chars.size(), 5000U);
    EXPECT_DOUBLE_EQ(chars.back().x, 49990);
    EXPECT_DOUBLE_EQ(chars.back().width, 10);
    // Measuring each beginning of the word in full would read 5000 × 5001 / 2 bytes, about 12.5
    // million. The limit of 10,000 leaves room for measuring the letters about once, plus some
    // longer beginnings at the start.
    EXPECT_LT(m.bytes, 10000U);
}

TEST(LayoutCaptions, WordsCarryTheirLettersOnlyWhenTheAnimationsWorkOnLetters) {
    PitchMeasure m;
    const auto words = words_of({"واحد", "two"});
    for (const bool letters : {false, true}) {
        SCOPED_TRACE(letters);
        layout::LayoutExtras extras;
        extras.letters = letters;
        const auto laid = layout::layout_captions(words, look(9, 2), m, extras, 4000, 1000);
        ASSERT_EQ(laid.pages.size(), 1U);
        // The layout records whether letters were asked for, even though some of its words carry
        // none.
        EXPECT_EQ(laid.letters, letters);
        const auto& ws = laid.pages[0].lines[0].words;
        // Arabic letters join and change shape with their neighbours, so drawing them one at a
        // time would break the word. The English word on the same page still gets its three
        // letters.
        EXPECT_TRUE(ws[0].chars.empty());  // right to left: drawn as a whole
        EXPECT_EQ(ws[1].chars.size(), letters ? 3U : 0U);
    }
}

TEST(LayoutCaptions, BadInputGivesAClearFallback) {
    PitchMeasure m;
    struct Case {
        const char* what;
        std::vector<paging::CaptionWord> words;
        double size_vmin, w, h;
        std::size_t pages;
    };
    // After these changes the starts run 0.6, 0.3, 0 and the middle word ends at -5, so the words
    // are out of order and two of them end before they start.
    auto reversed = words_of({"a", "b", "c"});
    std::swap(reversed[0].start, reversed[2].start);
    reversed[1].end = -5;
    // A picture with a zero or NaN side gives no pages, but a bad text size still gives one page
    // at a usable size. The 100,000-byte word would be five million pixels wide at size 100 and
    // has to shrink to about a hundredth of a pixel to fit, so a valid size may be tiny but is
    // above zero.
    const Case cases[] = {
        {"no words", {}, 10, 1000, 1000, 0},
        {"empty picture", words_of({"a"}), 10, 0, 1000, 0},
        {"NaN picture", words_of({"a"}), 10, NAN, 1000, 0},
        {"absurd size", words_of({"a", "b"}), 1e300, 1000, 1000, 1},
        {"negative size", words_of({"a", "b"}), -4, 1000, 1000, 1},
        {"NaN size", words_of({"a", "b"}), NAN, 1000, 1000, 1},
        {"reversed times", reversed, 10, 1000, 1000, 1},
        {"100,000-byte word", words_of({std::string(100000, 'x')}), 10, 1000, 1000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = look(9, 2);
        t.text.size_vmin = c.size_vmin;
        const auto laid = layout::layout_captions(c.words, t, m, {}, c.w, c.h);
        ASSERT_EQ(laid.pages.size(), c.pages);
        for (const auto& p : laid.pages) {
            EXPECT_TRUE(std::isfinite(p.size) && p.size > 0);
            EXPECT_TRUE(std::isfinite(p.top) && std::isfinite(p.bottom));
            for (const auto& l : p.lines) EXPECT_LE(l.width, c.w * 0.5 + 0.011);
        }
    }
}

// A long track of words with sentence ends, clauses and pauses, so pages are cut by several rules.
std::vector<paging::CaptionWord> long_track(std::size_t n) {
    const char* texts[] = {"Well,",  "this", "is",     "a",    "caption", "track",     "with",
                           "plenty", "of",   "words.", "Some", "longer",  "sentences", "follow",
                           "here,",  "and",  "then",   "a",    "pause."};
    std::vector<std::string> all;
    for (std::size_t i = 0; i < n; ++i) all.push_back(texts[i % 19]);
    auto words = words_of(all);
    // After each nineteenth word the rest of the track moves 0.8 s later, so the pause there is
    // 0.83 s instead of 0.03 s. The shifts add up: word 19 is 0.8 s late and word 38 is 1.6 s
    // late.
    for (std::size_t i = 0; i < n; ++i)
        if (i % 19 == 18)
            for (std::size_t k = i + 1; k < n; ++k) words[k].start += 0.8, words[k].end += 0.8;
    return words;
}

TEST(RelayoutCaptions, EqualsAWholeLayoutAndMeasuresOnlyTheTouchedPages) {
    const auto t = *templates::plain_template();
    const auto before = long_track(400);
    struct Case {
        const char* what;
        std::function<void(std::vector<paging::CaptionWord>&)> edit;
    };
    // Each edit works on its own copy of the track. They cover the two ends, where a changed page
    // has a neighbour on one side only, changes in the number of words, which shift the indices of
    // the words after them, and changes in time.
    const Case cases[] = {
        {"a word in the middle", [](auto& w) { w[200].text = "edited"; }},
        {"the first word", [](auto& w) { w[0].text = "So,"; }},
        {"the last word", [](auto& w) { w.back().text = "end."; }},
        {"a much longer word", [](auto& w) { w[150].text = std::string(40, 'x'); }},
        {"a sentence end added", [](auto& w) { w[101].text = "stop."; }},
        {"a word inserted",
         [](auto& w) {
             // The copy keeps the times of the word it stands before, so two neighbours share one
             // start and end.
             auto copy = w[120];
             copy.text = "new";
             w.insert(w.begin() + 120, copy);
         }},
        {"a word removed", [](auto& w) { w.erase(w.begin() + 300); }},
        {"a word moved later", [](auto& w) { w[250].start += 0.2, w[250].end += 0.2; }},
        {"a pause closed",
         [](auto& w) {
             // Word 56 is the third "pause.", so everything from word 57 on moves back by the 0.8
             // s that `long_track` added there. The two later pauses of this kind and all others
             // stay as they were.
             for (std::size_t k = 57; k < w.size(); ++k) w[k].start -= 0.8, w[k].end -= 0.8;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto after = before;
        c.edit(after);
        PitchMeasure m;
        const auto previous = layout::layout_captions(before, t, m, {}, 1920, 1080);
        // The layout of the old words was counted too and has to be cleared before the full layout
        // is counted.
        m.calls = 0;
        const auto whole = layout::layout_captions(after, t, m, {}, 1920, 1080);
        const int whole_calls = m.calls;
        m.calls = 0;
        // Needs the earlier layout together with the very words it was made from: comparing those
        // with the new words is what shows which part changed.
        const auto again = layout::relayout_captions(previous, before, after, t, m, {}, 1920, 1080);
        EXPECT_EQ(again.pages, whole.pages);
        EXPECT_EQ(again.blocks, whole.blocks);
        ASSERT_EQ(whole.blocks.size(), whole.pages.size());
        // Closing the pause moves each later word in time, so this row promises an equal result
        // but no saving in measuring.
        if (std::string_view(c.what) != "a pause closed") {
            // The partial layout may ask for less than a tenth of the widths that the full one
            // needs.
            EXPECT_LT(m.calls * 10, whole_calls);
        }
    }
    // Another template or picture size is laid out whole.
    PitchMeasure m;
    const auto previous = layout::layout_captions(before, t, m, {}, 1920, 1080);
    auto bigger = t;
    // The words are the same here, so a relayout that looked at the words alone would wrongly hand
    // back pages in the old size.
    bigger.text.size_vmin *= 2;
    EXPECT_EQ(layout::relayout_captions(previous, before, before, bigger, m, {}, 1920, 1080).pages,
              layout::layout_captions(before, bigger, m, {}, 1920, 1080).pages);
    EXPECT_EQ(layout::relayout_captions(previous, before, before, t, m, {}, 1080, 1920).pages,
              layout::layout_captions(before, t, m, {}, 1080, 1920).pages);
    EXPECT_TRUE(layout::relayout_captions(previous, before, {}, t, m, {}, 1920, 1080).pages.empty());
}

TEST(RaiseZones, CardsPushPagesUpWhileTheyShow) {
    using layout::NumberCut;
    const std::vector<NumberCut> cuts{{10, 14, true, "Title", 1, 0.5},
                                      {20, 22, true, std::nullopt, 0, 0},
                                      {30, 32, false, "Title", 0, 0},
                                      {40, 42, false, std::nullopt, 0, 0}};
    // The first zone runs from 9.5 to 14.25 s for a card shown from 10 to 14 s, half a second
    // early and a quarter late. A title makes the card taller: its top is at 669.6 rather than 756
    // for the low cards, and for the centred ones the zone is 331 pixels high rather than 213.
    const auto wide = layout::number_zones(cuts, 1920, 1080);
    ASSERT_EQ(wide.size(), 4U);
    EXPECT_NEAR(wide[0].top, 669.6, 1e-9);
    EXPECT_EQ(wide[0].bottom, 1080);
    EXPECT_DOUBLE_EQ(wide[0].start, 9.5);
    EXPECT_DOUBLE_EQ(wide[0].end, 14.25);
    EXPECT_NEAR(wide[1].top, 1080 * 0.88 - 0.18 * 1080, 1e-9);
    EXPECT_NEAR(wide[2].top, 540 - 0.56 * 0.26 * 1080, 1e-9);
    EXPECT_NEAR(*wide[2].bottom, 540 + 0.62 * 0.26 * 1080, 1e-9);
    EXPECT_NEAR(*wide[3].bottom - wide[3].top, 2 * 0.38 * 0.26 * 1080, 1e-9);
    EXPECT_NEAR(layout::number_zones(cuts, 1080, 1920)[0].top, 1341.6, 1e-9);

    PitchMeasure m;
    auto t = look(4, 2);
    t.position.wide = {85, 50, std::nullopt};
    // Four words a page and one second a word, so the second page starts with "five", the fifth
    // word.
    const auto words = words_of({"one", "two", "three", "four", "five", "six", "seven", "eight"}, 1.0);
    const auto free = layout::layout_captions(words, t, m, {}, 1920, 1080);
    ASSERT_EQ(free.pages.size(), 2U);
    struct Case {
        const char* what;
        layout::RaiseZone zone;
        bool first_moves, second_moves;
    };
    const double page2 = free.pages[1].start;
    // A zone gives its bottom, start, end and top, and the bottom may be left open. A page moves
    // when the zone overlaps it both in time and in height: the third zone covers the right time
    // but lies between 100 and 300, and the fourth lies at the right height but comes long after
    // the words.
    const Case cases[] = {
        {"a card during the first page", {1080.0, 0, 1, 700}, true, false},
        {"a card during the second page", {std::nullopt, page2 + 0.1, page2 + 1, 700}, false, true},
        {"a card above the captions", {300.0, 0, 100, 100}, false, false},
        {"a card between the pages' times", {1080.0, 100, 200, 700}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layout::LayoutExtras extras;
        extras.raise_zones = {c.zone};
        const auto l = layout::layout_captions(words, t, m, extras, 1920, 1080);
        ASSERT_EQ(l.pages.size(), 2U);
        for (std::size_t i = 0; i < 2; ++i) {
            const bool moves = i == 0 ? c.first_moves : c.second_moves;
            if (moves) {
                const double margin = l.pages[i].size * layout::decoration_pad_em(t);
                // The decorations have to clear the card as well, so the margin is added to the
                // page's bottom. With the zone's top at 700 the sum must be 700 - 43.2 = 656.8.
                EXPECT_NEAR(l.pages[i].bottom + margin, c.zone.top - 0.04 * 1080, 1e-9);
            } else {
                // Compares the whole page, not just its position, so a zone that does not apply
                // may change nothing about it.
                EXPECT_EQ(l.pages[i], free.pages[i]);
            }
        }
        // A layout made again under other zones is laid out whole.
        EXPECT_EQ(layout::relayout_captions(free, words, words, t, m, extras, 1920, 1080).pages, l.pages);
    }
}

TEST(CaptionFontCss, ListsFamiliesOnceWithTheTail) {
    auto style = templates::plain_template()->text;
    // The second name repeats the template's own family, which is already first in the list, so it
    // must not appear again among the fallbacks.
    style.fallback_families = std::vector<std::string>{"Inter", "Montserrat"};
    style.italic = true;
    EXPECT_EQ(layout::caption_font_css(layout::caption_font(style, 64.5)),
              "italic 800 64.5px \"Montserrat\", \"Inter\", \"Noto Nastaliq Urdu\", system-ui, -apple-system, "
              "\"Segoe UI\", sans-serif");
    // The plain font has a weight of its own, 700, although the style asks for 800.
    EXPECT_EQ(layout::plain_font(style, 10).weight, 700);
}

}  // namespace
}  // namespace kavro_text::captions
