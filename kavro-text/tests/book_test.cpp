#include "kavro_text/fonts/book.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_text::fonts::book {
namespace {

using face::Fixed;
using face::Range;

TEST(FamilyKey, TrimsUnquotesDropsCaptionPrefixAndLowers) {
    EXPECT_EQ(key("  \"Kavro Caption Inter\"  "), "inter");
    EXPECT_EQ(key("KAVRO CAPTION Inter"), "kavro caption inter");
    EXPECT_EQ(key("'Ünïcode Fámily'"), "ünïcode fámily");
}

/// A book whose one family "F" holds copies of DejaVu Sans filed with the given weights and styles.
FontBook book_of(std::vector<std::pair<face::FaceWeight, bool>> faces) {
    FontBook b;
    auto bytes = test::read_bytes(test::DEJAVU);
    for (auto [w, italic] : faces) {
        b.add(*face::Face::create(bytes, 0, "F", w, italic));
    }
    return b;
}

float weight_of(const FaceUse& u) { return face::weight_bounds(u.face->weight).first; }

TEST(Matched, FollowsCssWeightRules) {
    FontBook b = book_of({{Fixed{300}, false}, {Fixed{400}, false}, {Fixed{700}, false}});
    struct Case {
        float asked;
        float got;
    } cases[] = {{400, 400}, {450, 400}, {500, 400}, {600, 700}, {250, 300}, {800, 700}};
    for (auto c : cases) {
        SCOPED_TRACE(c.asked);
        auto u = b.matched("F", false, c.asked);
        ASSERT_TRUE(u);
        EXPECT_EQ(weight_of(*u), c.got);
        EXPECT_FALSE(u->bold);
        EXPECT_FALSE(u->oblique);
    }
    EXPECT_FALSE(b.matched("F", false, NAN));
    EXPECT_FALSE(b.matched("Missing", false, 400));
}

TEST(RemoveFamily, TakesEveryFaceOfTheFamilyOutAndChangesTheSerial) {
    FontBook b = book_of({{Fixed{400}, false}, {Fixed{700}, true}});
    const std::uint64_t serial = b.serial();
    EXPECT_TRUE(b.remove_family(" 'f' ")) << "by the family key, as look-ups find it";
    EXPECT_FALSE(b.has_family("F"));
    EXPECT_TRUE(b.faces_of("F").empty());
    EXPECT_FALSE(b.matched("F", false, 400));
    EXPECT_NE(b.serial(), serial) << "text shaped with the family is shaped again";
    const std::uint64_t after = b.serial();
    EXPECT_FALSE(b.remove_family("F"));
    EXPECT_EQ(b.serial(), after) << "nothing removed, nothing changed";
}

TEST(Matched, SyntheticBoldAndOblique) {
    FontBook one = book_of({{Fixed{400}, false}});
    EXPECT_TRUE(one.matched("f", false, 700)->bold);
    EXPECT_TRUE(one.matched("f", true, 400)->oblique);

    FontBook two = book_of({{Fixed{400}, false}, {Fixed{700}, false}});
    auto u = two.matched("F", true, 700);
    EXPECT_EQ(weight_of(*u), 700);
    EXPECT_TRUE(u->oblique);
    EXPECT_FALSE(u->bold);

    FontBook italic_only = book_of({{Fixed{400}, true}});
    EXPECT_FALSE(italic_only.matched("F", false, 400)->oblique);
}

TEST(Matched, TiesPreferLaterLighterAndEarlierHeavier) {
    FontBook b = book_of({{Fixed{400}, false}, {Fixed{400}, false}});
    EXPECT_EQ(b.matched("F", false, 800)->face, b.faces_of("F")[1]);
    FontBook h = book_of({{Fixed{700}, false}, {Fixed{700}, false}});
    EXPECT_EQ(h.matched("F", false, 600)->face, h.faces_of("F")[0]);
    // Exact matches prefer the earlier face.
    EXPECT_EQ(b.matched("F", false, 400)->face, b.faces_of("F")[0]);
}

TEST(Matched, RangesClampWeightAndAxis) {
    FontBook b;
    b.add(test::load_face(test::INTER, "Inter", Range{100, 900}));
    auto u = b.matched("Inter", false, 950);
    ASSERT_TRUE(u && u->wght);
    EXPECT_EQ(*u->wght, 900);
    EXPECT_FALSE(u->bold);

    FontBook narrow;
    narrow.add(test::load_face(test::INTER, "Inter", Range{100, 500}));
    u = narrow.matched("Inter", false, 700);
    EXPECT_EQ(*u->wght, 500);
    EXPECT_TRUE(u->bold);

    // A fixed 700 face of a variable font is shown at 700 on its axis; a face without the axis has no value.
    FontBook fixed;
    fixed.add(test::load_face(test::INTER, "Inter", Fixed{700}));
    EXPECT_EQ(*fixed.matched("Inter", false, 400)->wght, 700);
    EXPECT_FALSE(book_of({{Fixed{400}, false}}).matched("F", false, 400)->wght);

    // A range written backwards is taken as its minimum and never trips the clamp.
    FontBook backwards = book_of({{Range{700, 300}, false}});
    EXPECT_EQ(weight_of(*backwards.matched("F", false, 500)), 700);
}

TEST(Stack, AskedFamiliesThenFallbacksEachFaceOnce) {
    FontBook b;
    b.add(test::load_face(test::DEJAVU, "Helvetica"));
    b.add(test::load_face(test::LOHIT, "Devanagari"));
    b.set_generic("sans-serif", "Helvetica");
    b.add_fallback("Devanagari");
    b.add_fallback("Helvetica");
    FontSpec spec{{"Helvetica", "sans-serif", "Nothing"}, 400, 16, false};
    auto s = b.stack(spec);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].face->family, "Helvetica");
    EXPECT_EQ(s[1].face->family, "Devanagari");
    EXPECT_TRUE(FontBook().stack(spec).empty());
}

TEST(NearestWeight, RangesClampFixedFacesPickClosest) {
    FontBook b = book_of({{Fixed{300}, false}, {Fixed{700}, false}, {Fixed{500}, true}});
    EXPECT_EQ(b.nearest_weight("F", false, 450), 300);  // tie between 300 and 700 keeps the earlier
    EXPECT_EQ(b.nearest_weight("F", false, 600), 700);
    EXPECT_EQ(b.nearest_weight("F", true, 900), 500);
    EXPECT_EQ(b.nearest_weight("Unknown", false, 321), 321);
    FontBook v;
    v.add(test::load_face(test::INTER, "Montserrat", Range{100, 800}));
    EXPECT_EQ(v.nearest_weight("  ", false, 950), 800);  // blank means the default family
}

TEST(ParseFont, ReadsShorthand) {
    auto a = parse_font("bold 16px Arial");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (FontSpec{{"Arial"}, 700, 16, false}));
    EXPECT_FALSE(parse_font("16px"));
    EXPECT_FALSE(parse_font("12pt Arial"));
    EXPECT_FALSE(parse_font("xpx Arial"));
    auto b = parse_font("italic 600 20px/1.2 'A, B', serif");
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, (FontSpec{{"A, B", "serif"}, 600, 20, true}));
    // A line height after a space is dropped when the slash touches it, kept as a name when it does not.
    EXPECT_EQ(parse_font("20px /1.5 Inter")->families, std::vector<std::string>{"Inter"});
    EXPECT_EQ(parse_font("20px / 1.5 Inter")->families, std::vector<std::string>{"1.5 Inter"});
    auto d = parse_font("lighter normal 10px \"Unterminated, Quote");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->weight, 100);
    EXPECT_EQ(d->families, std::vector<std::string>{"Unterminated, Quote"});
}

TEST(ParseFont, HugeInputIsLinearAndSafe) {
    std::string families(100000, 'a');
    for (std::size_t i = 7; i < families.size(); i += 8) {
        families[i] = ',';
    }
    auto spec = parse_font("bold 12px " + families);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->families.size(), 12500u);
    std::string keywords;
    for (int i = 0; i < 20000; ++i) {
        keywords += "bold ";
    }
    EXPECT_FALSE(parse_font(keywords));
}

}  // namespace
}  // namespace kavro_text::fonts::book
