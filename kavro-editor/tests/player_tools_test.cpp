// The player tools' arithmetic: the scope sample of a preview picture and the three scope pictures made from it,
// the rulers' ticks and where a guide dropped from them lands.
#include "kavro_editor/editor/player_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace kavro_editor::editor::player_tools;

// Repeats the four channel bytes over the whole picture. A zero side gives an empty buffer, which
// the sample cases below rely on. The width is widened first so that the product is not worked out
// in 32 bits.
std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = rgba[i % 4];
    return px;
}

// Scope pictures are PICTURE_W pixels wide with four bytes a pixel. The coordinates are not
// checked, so they must lie inside the picture.
std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& pic, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * PICTURE_W + x) * 4;
    return {pic[i], pic[i + 1], pic[i + 2], pic[i + 3]};
}

// Only the width is limited to 256; the height follows the shape and may be larger, as 1920 × 256
// / 1080 = 455 shows. Smaller pictures are not enlarged. Neither side falls below 1, so 1000 × 3
// gives one row (3 × 256 / 1000 is under 1) and an empty picture still has pixels to index.
TEST(ScopeSample, KeepsTheAspectWithinTwoHundredFiftySixColumns) {
    struct Case {
        std::uint32_t w, h, sw, sh;
    };
    for (const Case c : {Case{1920, 1080, 256, 144}, Case{1080, 1920, 256, 455}, Case{200, 100, 200, 100},
                         Case{1000, 3, 256, 1}, Case{0, 100, 1, 100}, Case{300, 0, 256, 1}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const auto px = flat(c.w, c.h, {90, 20, 200, 255});
        const ScopeSample s = sample(px, c.w, c.h);
        EXPECT_EQ(s.width, c.sw);
        EXPECT_EQ(s.height, c.sh);
        ASSERT_EQ(s.pixels.size(), std::size_t{c.sw} * c.sh * 4);
        const bool empty = c.w == 0 || c.h == 0;
        EXPECT_EQ(s.pixels[0], empty ? 0 : 90) << "boxes of a flat picture average to its colour; empty ones are 0";
        EXPECT_EQ(s.pixels.back(), empty ? 0 : 255);
    }
}

TEST(ScopeSample, AveragesEachBoxTruncatingAndReadsNoFurtherThanTheBuffer) {
    // 512 × 1: each output pixel averages two source pixels, red 10 and 11.
    std::vector<std::uint8_t> px;
    // Alternating reds of 10 and 11 average 10.5 in each pair, which tells truncating (10) from
    // rounding (11).
    for (int i = 0; i < 512; ++i) px.insert(px.end(), {static_cast<std::uint8_t>(10 + i % 2), 0, 0, 255});
    const ScopeSample s = sample(px, 512, 1);
    ASSERT_EQ(s.width, 256u);
    EXPECT_EQ(s.pixels[0], 10);
    // The same size with only half a row of data: the boxes past it hold nothing.
    const ScopeSample short_buffer = sample(std::span(px).first(256 * 4), 512, 2);
    // 512 × 2 scales to 256 × 1, so the output has its full size although only 256 of the 1,024
    // source pixels exist.
    EXPECT_EQ(short_buffer.pixels.size(), std::size_t{256} * 1 * 4);
}

// Every output byte is the truncated mean of its box, box by box as the rule states, on pictures whose sizes give
// boxes of two widths and two heights (1920 columns give boxes 7 and 8 wide, from x = 0, 7, 15, 22, ...).
TEST(ScopeSample, EachByteIsTheTruncatedMeanOfItsBox) {
    // 1001 × 37 becomes 256 × 9 with boxes 3 or 4 wide and 4 or 5 high. 97 × 203 is narrow enough
    // to keep its size, so there each box is a single pixel.
    for (const auto& [W, H] : {std::pair{1920u, 1080u}, std::pair{1001u, 37u}, std::pair{97u, 203u}}) {
        SCOPED_TRACE(testing::Message() << W << "x" << H);
        std::vector<std::uint8_t> px(std::size_t{W} * H * 4);
        // Bits 24 to 31 of the product give bytes that vary from pixel to pixel yet are the same
        // on every run, so a box read one pixel off is likely to show.
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
        const ScopeSample s = sample(px, W, H);
        // Mismatches are counted and checked once for each picture, so a wrong box rule gives one
        // failure and not one for every byte.
        std::size_t wrong = 0;
        for (std::uint64_t j = 0; j < s.height; ++j) {
            const std::uint64_t y0 = H * j / s.height;
            // A box ends where the next one starts, but holds at least one row and stops at the
            // picture's edge. Neighbouring boxes therefore share no row and skip none when the
            // picture shrinks. The columns below follow the same rule.
            const std::uint64_t y1 = std::min<std::uint64_t>(std::max(H * (j + 1) / s.height, y0 + 1), H);
            for (std::uint64_t i = 0; i < s.width; ++i) {
                const std::uint64_t x0 = W * i / s.width;
                const std::uint64_t x1 = std::min<std::uint64_t>(std::max(W * (i + 1) / s.width, x0 + 1), W);
                for (std::size_t c = 0; c < 4; ++c) {
                    // 32 bits are plenty: the largest boxes here are 8 × 8, and 64 × 255 is
                    // 16,320.
                    std::uint32_t sum = 0;
                    for (std::uint64_t y = y0; y < y1; ++y) {
                        for (std::uint64_t x = x0; x < x1; ++x) sum += px[(y * W + x) * 4 + c];
                    }
                    const auto want = static_cast<std::uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
                    wrong += s.pixels[(j * s.width + i) * 4 + c] != want;
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ScopePictures, PlaceFlatPicturesWhereTheirLevelsAndHuesAre) {
    const auto grey = flat(16, 9, {128, 128, 128, 255});
    const ScopeSample s = sample(grey, 16, 9);

    const auto wave = waveform_picture(s);
    // The sample is 16 columns wide and the picture 256, so the trace has to reach from the first
    // column to the last.
    for (const std::uint32_t x : {0u, 100u, 255u}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel(wave, x, 75), (std::array<std::uint8_t, 4>{255, 230, 220, 255}));
        EXPECT_EQ(pixel(wave, x, 76), (std::array<std::uint8_t, 4>{255, 230, 220, 127}));
        EXPECT_EQ(pixel(wave, x, 74)[3], 0);
    }
    struct Level {
        std::array<std::uint8_t, 4> colour;
        std::uint32_t row;
    };
    // White sits at row 4 and black at 146, with brightness spread over the 142 rows between.
    // Green, red and blue lie 101, 30 and 10 rows above black, which is about 0.71, 0.21 and 0.07
    // of the range: the waveform weighs the channels as the eye does instead of averaging them.
    for (const Level l : {Level{{255, 255, 255, 255}, 4}, Level{{0, 0, 0, 255}, 146}, Level{{255, 0, 0, 255}, 116},
                          Level{{0, 255, 0, 255}, 45}, Level{{0, 0, 255, 255}, 136}}) {
        SCOPED_TRACE(l.row);
        const auto pic = waveform_picture(sample(flat(4, 4, l.colour), 4, 4));
        EXPECT_EQ(pixel(pic, 10, l.row)[3], 255);
    }

    const auto vs = vectorscope_picture(s);
    EXPECT_EQ(pixel(vs, 128, 75), (std::array<std::uint8_t, 4>{160, 240, 190, 255})) << "neutral lands in the centre";
    // Counts the pixels whose alpha is not 0. All 144 grey samples have to fall on one spot, since
    // a flat picture has a single hue and saturation.
    std::size_t lit = 0;
    for (std::size_t i = 3; i < vs.size(); i += 4) lit += vs[i] != 0 ? 1 : 0;
    EXPECT_EQ(lit, 1u);

    const auto hist = histogram_picture(s);
    // The bar of value 128 has its top at row 5, with background directly above it. Column 60 is
    // background down to the bottom row because no sample has that value.
    EXPECT_EQ(pixel(hist, 128, 5), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << "three channels add up";
    EXPECT_EQ(pixel(hist, 128, 4), (std::array<std::uint8_t, 4>{11, 11, 13, 255}));
    EXPECT_EQ(pixel(hist, 60, 149), (std::array<std::uint8_t, 4>{11, 11, 13, 255}));
    // An all-black picture has no other value to set the scale, and its bar still shows, with its
    // top at row 77.
    const auto black = histogram_picture(sample(flat(4, 4, {0, 0, 0, 255}), 4, 4));
    EXPECT_EQ(pixel(black, 0, 77), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << "value 0 is off the scale";
    EXPECT_EQ(pixel(black, 0, 76), (std::array<std::uint8_t, 4>{11, 11, 13, 255}));
}

TEST(ScopePanel, SitsInThePlayersTopRightAtItsWidthLimits) {
    struct Case {
        float player_w;
        bool rulers;
        float width, top;
    };
    // These widths fit 0.55 of the player's width held between 200 and 264: 300 would give 165 and
    // is raised, 400 gives 220, 480 just reaches 264 and 1000 is held there. Rulers push the panel
    // 18 points down, from 8 to 26.
    for (const Case c :
         {Case{300, false, 200, 8}, Case{400, true, 220, 26}, Case{480, false, 264, 8}, Case{1000, false, 264, 8}}) {
        SCOPED_TRACE(c.player_w);
        const kavro_editor::ui::Rect r = panel_rect({0, 0, c.player_w, 500}, c.rulers);
        EXPECT_FLOAT_EQ(r.max_x, c.player_w - 8);
        EXPECT_FLOAT_EQ(r.width(), c.width);
        EXPECT_FLOAT_EQ(r.min_y, c.top);
        // The picture keeps its 256 × 150 shape inside 4-point side margins, under 30 points of
        // header and above 4 of margin: at full width 30 + 150 + 4 = 184.
        EXPECT_FLOAT_EQ(r.height(), 30 + (c.width - 8) * 150 / 256 + 4);
    }
}

TEST(RulerTicks, LabelsStayApartAndTheCountIsBounded) {
    // Half a point a pixel: majors every 200 px (100 px would be 50 points apart), minors every 40.
    const auto plain = ruler_ticks(0, 200, 0.5);
    ASSERT_EQ(plain.size(), 11u);
    EXPECT_EQ(plain[0], (RulerTick{0.5f, 0, true}));
    EXPECT_EQ(plain[1], (RulerTick{20.5f, 40, false}));
    EXPECT_EQ(plain[5], (RulerTick{100.5f, 200, true}));
    EXPECT_EQ(plain[10], (RulerTick{200.5f, 400, true}));

    // The picture 30 points into the band: the ticks start left of pixel 0, at -40.
    const auto moved = ruler_ticks(30, 200, 0.5);
    // Pixel -40 lies at 30 - 20 = 10 points, plus the half point that each position carries. The
    // next one left, -80, would fall at -10, outside the band. At the other end 320 is the last,
    // as 360 would be at 210 of 200.
    EXPECT_EQ(moved.front(), (RulerTick{10.5f, -40, false}));
    EXPECT_EQ(moved.back().value, 320);

    struct Case {
        double scale;
        long long major;
    };
    // In the first three cases the majors are 100 points apart, such as 2000 × 0.05. In the last
    // they are only 10 apart, because the step grows no further than 1,000,000 pixels.
    for (const Case c : {Case{2, 50}, Case{0.05, 2000}, Case{0.001, 100000}, Case{0.00001, 1000000}}) {
        SCOPED_TRACE(c.scale);
        const auto ticks = ruler_ticks(0, 1000, c.scale);
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_TRUE(ticks[0].major);
        EXPECT_FALSE(ticks[1].major);
        EXPECT_EQ(ticks[1].value * 5, c.major) << "five minor steps to a major one";
    }
    // Minor steps of 200,000 pixels would be 0.0002 points apart here, five million ticks over the
    // band, so the cap is what ends the list.
    EXPECT_EQ(ruler_ticks(0, 1000, 1e-9).size(), 2000u) << "never more than 2,000 ticks";
    EXPECT_TRUE(ruler_ticks(0, 1000, 0).empty());
}

TEST(GuideFraction, SnapsToTheEdgesAndTheMiddleAndDropsOutside) {
    struct Case {
        double offset;
        std::optional<double> want;
    };
    // A picture 512 points across.
    const Case cases[] = {
        {262, 0.5}, {250, 0.5},         {262.5, 0.5127},     {5, 0.0}, {6.5, 0.0127}, {507, 1.0},
        {512, 1.0}, {-1, std::nullopt}, {513, std::nullopt},
    };
    // A drop 6 points from the middle (250 or 262) snaps and one at 6.5 does not. Otherwise the
    // fraction is rounded to four decimals, 262.5 / 512 = 0.5127, which is why plain equality
    // works. Both edges still count as inside the picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(guide_fraction(c.offset, 512), c.want);
    }
    // A picture without a size has no fraction to give, and nothing is divided by zero.
    EXPECT_EQ(guide_fraction(10, 0), std::nullopt);
}

TEST(LoudnessRows, DashesEllipsesAndTheTargetColours) {
    using kavro_core::sound::meter::Programme;
    // Minus infinity stands for no level at all; a level of -70 is shown as a dash in the same
    // way.
    const double none = -std::numeric_limits<double>::infinity();
    const auto summary = [](double integrated, double peak) {
        Programme p;
        p.integrated = integrated;
        p.true_peak_db = peak;
        return p;
    };
    using V = LoudnessRows::Value;
    struct Case {
        const char* what;
        kavro_editor::editor::sound::Loudness in;
        std::array<V, 4> want;
    };
    // Tones come from the unrounded numbers: -15.0 is green and -15.01 amber though both read
    // -15.0, and a peak of -0.95 is red though it reads -0.9. That text ends in 9 because the
    // nearest double to 0.95 lies slightly below it. A missing summary gives muted ellipses, while
    // a measured silence gives dashes.
    const Case cases[] = {
        {"silence before the mix is measured",
         {none, none, std::nullopt},
         {V{"— LUFS"}, V{"— LUFS"}, V{"… LUFS", Tone::Muted}, V{"… dBTP", Tone::Muted}}},
        {"on target, peak at the limit",
         {-13.96, -70, summary(-15.0, -1.0)},
         {V{"-14.0 LUFS"}, V{"— LUFS"}, V{"-15.0 LUFS", Tone::Green}, V{"-1.0 dBTP"}}},
        {"just off target, peak over",
         {-20, -19.95, summary(-15.01, -0.95)},
         {V{"-20.0 LUFS"}, V{"-19.9 LUFS"}, V{"-15.0 LUFS", Tone::Amber}, V{"-0.9 dBTP", Tone::Red}}},
        {"a silent mix measured",
         {none, none, summary(-70, none)},
         {V{"— LUFS"}, V{"— LUFS"}, V{"— LUFS", Tone::Amber}, V{"— dBTP"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loudness_rows(c.in).values, c.want);
    }
}

}  // namespace
