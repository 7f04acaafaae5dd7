// One-click colour: sampling of pictures, the corrections of measured statistics by fixed rules, matching a clip to
// another, and the corrections written over a clip's adjustments.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kavro_render/colour/auto_look.h"

namespace auto_look_test {
namespace {

namespace al = kavro_render::colour::auto_look;
using al::Corrections;
using al::LookStats;

// Sets only the three brightness percentiles and the chroma; the clipped, crushed and muted
// figures keep their defaults, so each case can switch on one rule at a time.
LookStats stats(double p2, double p50, double p98, double chroma) {
    LookStats s;
    s.p2 = p2;
    s.p50 = p50;
    s.p98 = p98;
    s.chroma = chroma;
    return s;
}

// Fills a picture with one colour, four bytes to a pixel and with no padding between rows.
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                  std::uint8_t a = 255) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    return px;
}

TEST(AutoValues, EachRuleOnItsOwn) {
    struct Case {
        const char* what;
        LookStats st;
        Corrections want;
    };
    LookStats limited = stats(0.02, 0.2, 0.9, 0.2);
    LookStats clipped = stats(0.1, 0.5, 0.9, 0.2);
    clipped.clipped = 0.3;
    LookStats few_clipped = clipped;
    // Together with 0.3 above and 0.02 below, this brackets the clipping rule: 0.02 gives no
    // correction, 0.03 gives -10 and 0.3 gives -40.
    few_clipped.clipped = 0.03;
    LookStats barely = clipped;
    barely.clipped = 0.02;
    LookStats cast = stats(0.1, 0.5, 0.9, 0.2);
    // Blue stands above equal red and green, which is what makes a cast; `no_cast` evens out the
    // channels and must give nothing.
    cast.muted = {0.2, 0.2, 0.3};
    cast.muted_share = 0.5;
    LookStats no_cast = cast;
    no_cast.muted = {0.2, 0.2, 0.2};
    // In the expected corrections exposure comes first, contrast second, the shadow lift fourth
    // and the colour boost last. With p50 at 0.2 a p98 of 0.6 leaves room for the full 50 of
    // exposure, but 0.9 allows only 12 and the shadows are lifted instead. Chroma of exactly 0.02
    // or 0.12 gives no boost, so both bounds are exclusive. A spread from p2 to p98 of 0.4 earns
    // contrast, and one of 0.8 does not.
    const Case cases[] = {
        {"a flat picture needs nothing", stats(0.5, 0.5, 0.52, 0.2), {}},
        {"a dark picture is brightened", stats(0.02, 0.2, 0.6, 0.2), {50, 0, 0, 0, 0, 0, 0}},
        {"the headroom limits the exposure and lifts the shadows", limited, {12, 0, 0, 12, 0, 0, 0}},
        {"much clipped", clipped, {0, 0, -40, 0, 0, 0, 0}},
        {"a little clipped", few_clipped, {0, 0, -10, 0, 0, 0, 0}},
        {"hardly clipped", barely, {}},
        {"a blue cast", cast, {0, 0, 0, 0, 24, -20, 0}},
        {"muted without a cast and too little grey", no_cast, {}},
        {"dull colours", stats(0.1, 0.5, 0.9, 0.05), {0, 0, 0, 0, 0, 0, 23}},
        {"colour at the upper bound", stats(0.1, 0.5, 0.9, 0.12), {}},
        {"colour at the lower bound", stats(0.1, 0.5, 0.9, 0.02), {}},
        {"a narrow range gets contrast", stats(0.3, 0.5, 0.7, 0.05), {0, 21, 0, 0, 0, 0, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(al::auto_values(c.st), c.want);
    }
}

TEST(AutoValues, AnExposureAbove20HalvesTheShadowLift) {
    // Crushed blacks lift the shadows by 20; the headroom under p98 holds the exposure at 21 or 20.
    struct Case {
        double p98;
        Corrections want;
    };
    // The two values of p98 sit on either side of the limit: at 21 the lift of 20 is halved to 10,
    // while at exactly 20 it stays whole.
    for (const Case c : {Case{0.851, {21, 0, 0, 10, 0, 0, 0}}, Case{0.856, {20, 0, 0, 20, 0, 0, 0}}}) {
        SCOPED_TRACE(c.p98);
        LookStats st = stats(0.02, 0.2, c.p98, 0.2);
        st.crushed = 0.3;
        EXPECT_EQ(al::auto_values(st), c.want);
    }
}

TEST(MatchValues, AClipAgainstItselfOrAFlatOneNeedsNothing) {
    LookStats a = stats(0.1, 0.4, 0.8, 0.1);
    // Uneven channels show that a cast shared by both clips cancels out instead of being
    // corrected.
    a.muted = {0.2, 0.25, 0.3};
    EXPECT_EQ(al::match_values(a, a), Corrections{});
    // A reference spanning only 0.01 from p2 to p98 counts as flat, so nothing is matched to it
    // although its middle differs.
    EXPECT_EQ(al::match_values(a, stats(0.5, 0.5, 0.51, 0.1)), Corrections{});
    LookStats darker = a;
    darker.p50 = 0.2;
    // Only the direction of the exposure is checked, not its size, so the strength of the matching
    // can be tuned without touching this test.
    const Corrections c = al::match_values(a, darker);
    EXPECT_LT(c[0], 0) << "towards a darker reference the exposure goes down";
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 0);
}

TEST(MeasureLook, SamplesOpaquePixelsOfEachPicture) {
    const auto grey = picture(400, 100, 128, 128, 128);
    const al::Rgba one{grey, 400, 100};
    const auto st = al::measure_look({&one, 1});
    ASSERT_TRUE(st);
    // The tight tolerance means a byte level must come back as exactly its value over 255, with no
    // error from coarser histogram steps.
    EXPECT_NEAR(st->p50, 128.0 / 255, 1e-9);
    EXPECT_EQ(st->grey_share, 1);
    EXPECT_EQ(al::auto_values(*st), Corrections{}) << "a uniform grey is flat";

    // An alpha of 100 out of 255 is just under half, so every sample is skipped and there is
    // nothing to measure; an empty list of pictures ends the same way.
    const auto clear = picture(40, 40, 255, 0, 0, 100);
    const al::Rgba transparent{clear, 40, 40};
    EXPECT_FALSE(al::measure_look({&transparent, 1})) << "no sample is at least half opaque";
    EXPECT_FALSE(al::measure_look({}));

    // Half black, half white: the middle and the ends of the histogram, and the shares of each end.
    auto split = picture(800, 600, 0, 0, 0);
    // Half the bytes is exactly 300 full rows, so no pixel is split between black and white. Alpha
    // is already 255 in both halves.
    for (std::size_t i = split.size() / 2; i < split.size(); ++i) split[i] = 255;
    const al::Rgba halves{split, 800, 600};
    const auto s = al::measure_look({&halves, 1});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->p2, 0);
    EXPECT_EQ(s->p98, 1);
    // The shares get a tolerance because they come from samples, which need not split the picture
    // perfectly evenly.
    EXPECT_NEAR(s->clipped, 0.5, 0.001);
    EXPECT_NEAR(s->crushed, 0.5, 0.001);
    EXPECT_EQ(s->chroma, 0) << "no mid-tone samples";
}

TEST(WithAutoValues, ReplacesTheSevenAndKeepsTheRest) {
    kavro_core::adjust::Adjust a;
    a.values[*kavro_core::adjust::index("exposure")] = 5;
    a.values[*kavro_core::adjust::index("fade")] = 10;
    const auto out = al::with_auto_values(a, {0, 12, 0, 0, 0, 0, 0});
    // A correction of 0 overwrites the 5 that was there rather than being added to it, so earlier
    // values of the seven do not linger. Fade is not one of them and is kept.
    EXPECT_EQ(out.values[*kavro_core::adjust::index("exposure")], 0);
    EXPECT_EQ(out.values[*kavro_core::adjust::index("contrast")], 12);
    EXPECT_EQ(out.values[*kavro_core::adjust::index("fade")], 10);
    // Exposure, now 0, is left out of the JSON.
    EXPECT_EQ(kavro_core::json::to_text(kavro_core::adjust::adjust_json(out)), R"({"contrast":12,"fade":10})");
}

}  // namespace
}  // namespace auto_look_test
