/*
 * Compares text shaping with HarfBuzz's own command line tool and checks what this library adds to
 * it: font fallback, letter spacing, a cache and glyph outlines. A FontBook holds the faces and a
 * FontSpec picks among them. shape() returns placed glyphs, and each glyph names through use_index
 * the entry in uses whose face it came from. Clusters are byte offsets into the whole input text,
 * which lets the tests tie glyphs back to letters. An outline is looked up with such an entry and
 * a glyph id.
 */
#include "kavro_text/fonts/shape.h"
#include "kavro_os/temp_folder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

namespace kavro_text::fonts::shape {
namespace {

// The field names are the keys of the tool's JSON output.
struct HbGlyph {
    std::uint32_t g;
    std::size_t cl;
    int dx, dy, ax;
};

/// HarfBuzz's own hb-shape tool on the same font and text, positions in font units, clusters in bytes.
std::optional<std::vector<HbGlyph>> hb_shape(const std::string& font, const std::string& text, bool rtl) {
    const kavro_os::folders::TempFolder dir("kavro-text-hb");
    auto file = dir / "text.txt";
    // The text goes through a file so that the shell never has to quote it. The file must be
    // closed before the tool starts, or buffered bytes might not be on disk yet.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Glyph names are turned off because the pattern below expects numbers, and clusters are asked
    // for in UTF-8 bytes to match those of shape(). Error output is discarded, so a missing tool
    // leaves no noise in the test log.
    std::string cmd = "hb-shape --output-format=json --no-glyph-names --utf8-clusters " +
                      std::string(rtl ? "--direction=rtl " : "--direction=ltr ") + "--text-file='" + file.string() +
                      "' '" + font + "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
        out.append(buf, n);
    }
    // popen starts a shell, so it succeeds even when hb-shape is missing. The failure shows only
    // here, as a non-zero exit status.
    if (pclose(p) != 0 || out.empty()) {
        return std::nullopt;
    }
    std::vector<HbGlyph> glyphs;
    // Relies on the order in which the tool prints its keys. The closing brace is left out of the
    // pattern, so further keys after "ax" do no harm.
    std::regex item(R"(\{"g":(\d+),"cl":(\d+),"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+))");
    for (std::sregex_iterator it(out.begin(), out.end(), item), end; it != end; ++it) {
        glyphs.push_back({static_cast<std::uint32_t>(std::stoul((*it)[1])), std::stoul((*it)[2]), std::stoi((*it)[3]),
                          std::stoi((*it)[4]), std::stoi((*it)[5])});
    }
    return glyphs;
}

TEST(Shape, MatchesHbShapeAcrossScripts) {
    struct Case {
        const char* name;
        std::string font;
        std::string text;
        bool rtl;
    } cases[] = {
        {"latin kerning and ligatures", test::DEJAVU, "AVATAR Wave office fi", false},
        {"arabic joining, right to left", test::DEJAVU, "السلام عليكم", true},
        {"devanagari reordering", test::LOHIT, "हिन्दी किताब", false},
        {"cjk line", test::WQY, "中文字体排版测试", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reference = hb_shape(c.font, c.text, c.rtl);
        if (!reference) {
            // Leaves the whole test and not just this case, so a missing tool reports a skip and
            // not a failure.
            GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
        }
        FontBook book;
        auto face = book.add(test::load_face(c.font, "F"));
        // At a size equal to units per em one pixel is one font unit, so positions compare exactly.
        FontSpec spec{{"F"}, 400, face->units_per_em, false};
        Shaped s = shape(book, spec, c.text, c.rtl ? Direction::Rtl : Direction::Ltr, 0);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(s.glyphs.size(), reference->size());
        // HarfBuzz reports offsets relative to the pen, while our x is measured from the start of
        // the line. The pen therefore adds up the advances, and each offset is added to it.
        float pen = 0;
        for (std::size_t i = 0; i < s.glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& ours = s.glyphs[i];
            const auto& ref = (*reference)[i];
            EXPECT_EQ(ours.id, ref.g);
            EXPECT_EQ(ours.cluster, ref.cl);
            EXPECT_EQ(ours.advance, static_cast<float>(ref.ax));
            EXPECT_EQ(ours.x, pen + static_cast<float>(ref.dx));
            // HarfBuzz's y points up and ours points down, hence the sign.
            EXPECT_EQ(ours.y, -static_cast<float>(ref.dy));
            pen += static_cast<float>(ref.ax);
        }
        EXPECT_EQ(s.width, pen);
    }
}

TEST(Shape, FallsBackPerGraphemeWithoutTofu) {
    auto book = test::test_book();
    // Latin, Hebrew, CJK and an emoji with a variation selector and a joiner sequence.
    std::string text = "Hi שלום 中文 👍🏽 ❤️ 👨‍👩‍👧";
    Shaped s = shape(*book, FontSpec{{"DejaVu Sans"}, 400, 32, false}, text, Direction::Ltr, 0);
    ASSERT_FALSE(s.glyphs.empty());
    std::set<std::string> faces;
    for (const auto& g : s.glyphs) {
        SCOPED_TRACE(g.cluster);
        // Glyph 0 is the font's "missing glyph" box, the tofu in the test's name.
        EXPECT_NE(g.id, 0u) << "missing glyph at byte " << g.cluster;
        faces.insert(s.uses[g.use_index].face->family);
    }
    // The sets must be equal, so a fourth face fails the test too. Hebrew has no entry of its own
    // because DejaVu Sans covers it.
    EXPECT_EQ(faces, (std::set<std::string>{"DejaVu Sans", "WenQuanYi Micro Hei", "Noto Color Emoji"}));
}

TEST(Shape, MixedScriptsGiveRunsWithWholeStringClusters) {
    auto book = test::test_book();
    std::string text = "ab हिन्दी";
    Shaped s = shape(*book, FontSpec{{"DejaVu Sans"}, 400, 20, false}, text, Direction::Ltr, 0);
    // Starts at 0, which differs from the expected 3, so the check also fails when no glyph came
    // from the Devanagari face.
    std::size_t first_deva = 0;
    for (const auto& g : s.glyphs) {
        if (s.uses[g.use_index].face->family == "Lohit Devanagari") {
            first_deva = g.cluster;
            break;
        }
    }
    EXPECT_EQ(first_deva, 3u);  // "ab " is three bytes
    // A letter with a combining accent the first face lacks goes whole to a face that has both.
    FontBook b;
    b.add(test::load_face(test::WQY, "Han"));  // has Latin letters but not U+0334 (combining tilde overlay)
    b.add(test::load_face(test::DEJAVU, "Dj"));
    // The spec names only "Han", so "Dj" can be reached only as a fallback. Without this line
    // there would be no face for the accent.
    b.add_fallback("Dj");
    Shaped acc = shape(b, FontSpec{{"Han"}, 400, 20, false}, "x\u0334", Direction::Ltr, 0);
    for (const auto& g : acc.glyphs) {
        EXPECT_EQ(acc.uses[g.use_index].face->family, "Dj");
    }
}

TEST(Shape, LetterSpacingFollowsEveryGraphemeAndStopsLigatures) {
    FontBook book;
    book.add(test::load_face(test::DEJAVU, "Dj"));
    FontSpec spec{{"Dj"}, 400, 20, false};
    Shaped plain = shape(book, spec, "offi", Direction::Ltr, 0);
    Shaped spaced = shape(book, spec, "offi", Direction::Ltr, 2);
    EXPECT_LT(plain.glyphs.size(), 4u);  // "ffi" or "fi" is a ligature without spacing
    // Spacing has to go between the letters, so a ligature must break up: four letters give four
    // glyphs.
    ASSERT_EQ(spaced.glyphs.size(), 4u);
    float sum = 0;
    for (const auto& g : spaced.glyphs) {
        sum += g.advance;
    }
    // Spacing is not part of a glyph's advance. It is added after each of the four letters, the
    // last one included: 4 * 2 = 8.
    EXPECT_FLOAT_EQ(spaced.width, sum + 8);
    EXPECT_FLOAT_EQ(spaced.glyphs[1].x, spaced.glyphs[0].advance + 2);

    // Right to left: spacing before each glyph in visual order, x still grows left to right.
    Shaped rtl = shape(book, spec, "abc", Direction::Rtl, 3);
    ASSERT_EQ(rtl.glyphs.size(), 3u);
    // The leftmost glyph already starts 3 pixels in. It is the "c", the last letter of the text,
    // which is why its cluster is 2.
    EXPECT_FLOAT_EQ(rtl.glyphs[0].x, 3);
    EXPECT_LT(rtl.glyphs[0].x, rtl.glyphs[1].x);
    EXPECT_EQ(rtl.glyphs[0].cluster, 2u);
}

TEST(Shape, EmptyInputs) {
    auto book = test::test_book();
    EXPECT_TRUE(shape(*book, FontSpec{{"DejaVu Sans"}, 400, 20, false}, "", Direction::Ltr, 0).glyphs.empty());
    // A book without faces gives an empty result of width 0 and does not fail.
    Shaped none = shape(FontBook(), FontSpec{{"X"}, 400, 20, false}, "abc", Direction::Ltr, 0);
    EXPECT_TRUE(none.glyphs.empty());
    EXPECT_EQ(none.width, 0);
}

TEST(ShapeCache, KeysOnEveryInputAndStaysBounded) {
    auto book = test::test_book();
    FontSpec spec{{"DejaVu Sans"}, 400, 20, false};
    auto a = shape_cached(*book, spec, "cache me", Direction::Ltr, 0);
    EXPECT_EQ(a, shape_cached(*book, spec, "cache me", Direction::Ltr, 0));
    // Only the italic flag differs, so the check below shows that the style is part of the key.
    FontSpec italic = spec;
    italic.italic = true;
    EXPECT_NE(a, shape_cached(*book, italic, "cache me", Direction::Ltr, 0));
    // 4100 different texts are more than the bound of 4001, so entries have to be dropped on the
    // way. The size is checked in each round, so going over the bound for a moment fails as well.
    for (int i = 0; i < 4100; ++i) {
        (void)shape_cached(*book, spec, std::to_string(i), Direction::Ltr, 0);
        ASSERT_LE(cache_sizes().shapes, 4001u);
    }
}

TEST(Outline, GlyphsHaveOutlinesSpaceHasNone) {
    auto book = test::test_book();
    FontSpec spec{{"DejaVu Sans"}, 400, 20, false};
    // The letter is followed by a space to get both kinds of glyph from one call: one with an
    // outline, and one that takes up room but has nothing to draw.
    Shaped s = shape(*book, spec, "O ", Direction::Ltr, 0);
    ASSERT_EQ(s.glyphs.size(), 2u);
    auto o = outline(s.uses[0], s.glyphs[0].id);
    ASSERT_TRUE(o);
    auto b = o->bounds();
    EXPECT_LT(b.top, 0);  // y points down: the letter rises above the baseline
    EXPECT_GT(b.right, b.left);
    // A path has to open with a move, which sets the point the next segment starts from.
    EXPECT_EQ(o->verbs.front(), canvas::Verb::Move);
    EXPECT_FALSE(outline(s.uses[0], s.glyphs[1].id));
    EXPECT_FALSE(outline(s.uses[0], s.glyphs[1].id));  // the cached absence

    // A variable face at two weights gives two different outlines.
    FontBook v;
    v.add(test::load_face(test::INTER, "Inter", face::Range{100, 900}));
    // Both entries come from the same font file, so the glyph id shaped at weight 100 also names
    // the "l" at weight 900.
    auto thin = v.matched("Inter", false, 100), heavy = v.matched("Inter", false, 900);
    Shaped i = shape(v, FontSpec{{"Inter"}, 100, 20, false}, "l", Direction::Ltr, 0);
    auto lt = outline(*thin, i.glyphs[0].id), lh = outline(*heavy, i.glyphs[0].id);
    ASSERT_TRUE(lt && lh);
    // The "l" is little more than a stem, so its width shows the weight directly.
    EXPECT_LT(lt->bounds().right - lt->bounds().left, lh->bounds().right - lh->bounds().left);
}

}  // namespace
}  // namespace kavro_text::fonts::shape
