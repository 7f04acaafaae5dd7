// The built-in backgrounds: every entry drawn at the thumbnail, full-picture and smallest sizes, gradients running
// the way their angle says, and patterns whose cells follow the picture's short side.
#include "kavro_text/backgrounds.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using namespace kavro_text::backgrounds;

namespace {

using Pixel = std::array<int, 4>;

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    [[nodiscard]] Pixel at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

Picture drawn(std::string_view id, std::uint32_t w, std::uint32_t h) { return {w, h, draw(find(id).look, w, h)}; }

Pixel hex(std::string_view h) {
    const auto v = std::stoul(std::string(h.substr(1)), nullptr, 16);
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), 255};
}

bool near(const Pixel& a, const Pixel& b, int within) {
    for (std::size_t k = 0; k < 4; ++k)
        if (std::abs(a[k] - b[k]) > within) return false;
    return true;
}

std::string text(const Pixel& p) { return fmt::format("({}, {}, {}, {})", p[0], p[1], p[2], p[3]); }

}  // namespace

TEST(Backgrounds, EveryEntryDrawsOpaqueAtEachSize) {
    ASSERT_EQ(LIBRARY.size(), 25U);
    std::set<std::string_view> ids;
    for (const auto& entry : LIBRARY) {
        SCOPED_TRACE(std::string(entry.id));
        EXPECT_TRUE(ids.insert(entry.id).second) << "ids are unique";
        for (const auto& [w, h] : {std::pair{160U, 90U}, std::pair{1920U, 1080U}, std::pair{50U, 50U}}) {
            SCOPED_TRACE(testing::Message() << w << " × " << h);
            const Picture p = drawn(entry.id, w, h);
            ASSERT_EQ(p.rgba.size(), std::size_t{w} * h * 4);
            std::set<Pixel> colours;
            for (std::uint32_t y = 0; y < h; y += 7) {
                for (std::uint32_t x = 0; x < w; x += 3) {
                    const Pixel px = p.at(x, y);
                    ASSERT_EQ(px[3], 255) << "opaque at " << x << ", " << y;
                    colours.insert(px);
                }
            }
            if (const auto* solid = std::get_if<Solid>(&entry.look)) {
                EXPECT_EQ(colours, std::set<Pixel>{hex(solid->colour)});
            } else {
                EXPECT_GT(colours.size(), 1U) << "gradients and patterns are not one flat colour";
            }
        }
    }
    EXPECT_EQ(drawn("chroma-green", 4, 4).at(3, 3), hex("#00B140"));
}

TEST(Backgrounds, GradientsRunAsTheirAngleSays) {
    const Picture sunset = drawn("sunset", 160, 90);
    EXPECT_TRUE(near(sunset.at(0, 0), hex("#FF7E5F"), 3)) << text(sunset.at(0, 0));
    EXPECT_TRUE(near(sunset.at(159, 89), hex("#FEB47B"), 3)) << text(sunset.at(159, 89));

    const Picture peach = drawn("peach", 160, 90);
    const Picture night = drawn("night", 160, 90);
    for (std::uint32_t y = 0; y < 90; y += 11) {
        for (std::uint32_t x = 0; x < 160; x += 13) {
            EXPECT_EQ(peach.at(x, y), peach.at(x, 0)) << "90° changes only from left to right";
            EXPECT_EQ(night.at(x, y), night.at(0, y)) << "180° changes only from top to bottom";
        }
    }
    EXPECT_NE(peach.at(0, 0), peach.at(159, 0));
    EXPECT_TRUE(near(night.at(80, 0), hex("#0F2027"), 3)) << text(night.at(80, 0));
    EXPECT_TRUE(near(night.at(80, 45), hex("#203A43"), 3)) << "three stops, the middle one at 0.5";
    EXPECT_TRUE(near(night.at(80, 89), hex("#2C5364"), 3)) << text(night.at(80, 89));

    const Picture glow = drawn("warm-glow", 160, 90);
    EXPECT_TRUE(near(glow.at(80, 45), hex("#FFD89B"), 3)) << text(glow.at(80, 45));
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{159U, 0U}, std::pair{0U, 89U}, std::pair{159U, 89U}})
        EXPECT_TRUE(near(glow.at(x, y), hex("#7A2E0E"), 4)) << text(glow.at(x, y));
}

TEST(Backgrounds, PatternCellsFollowTheShortSide) {
    // Checks start with an ink square at the top-left corner; its width is the cell.
    struct Case {
        std::uint32_t w, h, cell;
    };
    const Pixel ink = hex("#D1D5DB");
    const Pixel ground = hex("#E5E7EB");
    for (const auto& c : {Case{1920, 1080, 60}, Case{160, 90, 5}, Case{50, 50, 4}}) {
        SCOPED_TRACE(testing::Message() << c.w << " × " << c.h);
        const Picture p = drawn("checker-grey", c.w, c.h);
        EXPECT_EQ(p.at(0, 0), ink);
        EXPECT_EQ(p.at(c.cell - 1, 0), ink);
        EXPECT_EQ(p.at(c.cell, 0), ground) << "a ground square to its right";
        EXPECT_EQ(p.at(0, c.cell), ground) << "the next row starts one cell in";
        EXPECT_EQ(p.at(c.cell, c.cell), ink);
    }

    const Picture paper = drawn("grid-paper", 1920, 1080);
    const Pixel white = hex("#FFFFFF");
    EXPECT_EQ(paper.at(0, 30), white) << "no line at the left edge";
    EXPECT_EQ(paper.at(30, 30), white);
    for (std::uint32_t x = 60; x < 1920; x += 60) {
        SCOPED_TRACE(x);
        EXPECT_NE(paper.at(x - 1, 30), white) << "a line two pixels wide on either side of x";
        EXPECT_NE(paper.at(x, 30), white);
        EXPECT_EQ(paper.at(x + 2, 30), white);
    }

    const Picture dots = drawn("dots-dark", 160, 90);
    EXPECT_EQ(dots.at(0, 0), hex("#111827")) << "the ground between the dots is exact";
    const Pixel dot = dots.at(2, 2);  // the centre of the first 5-pixel cell
    EXPECT_EQ(dot[3], 255);
    EXPECT_TRUE(near(
        dot, {int(0x11 + (255 - 0x11) * 0.35), int(0x18 + (255 - 0x18) * 0.35), int(0x27 + (255 - 0x27) * 0.35), 255},
        3))
        << text(dot);

    const Picture candy = drawn("stripes-candy", 160, 90);
    EXPECT_NE(candy.at(0, 89), candy.at(2, 89)) << "stripes rise to the right from each cell's start";
}

TEST(Backgrounds, StopsSizesAndUnknownIds) {
    const auto one = stops({"#FF0000"});
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].first, 0.0F);
    const auto three = stops({"#000", "not a colour", "#fff"});
    ASSERT_EQ(three.size(), 3U);
    EXPECT_EQ(three[1].first, 0.5F);
    EXPECT_EQ(three[1].second, (kavro_text::canvas::color::Rgba{0, 0, 0, 1})) << "an unreadable stop is black";
    EXPECT_EQ(three[2].first, 1.0F);

    EXPECT_EQ(find("no-such-background").id, "black");
    EXPECT_EQ(find("chroma-green").name, "Chroma green");
    EXPECT_EQ(draw(find("white").look, 0, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(draw(find("coral").look, 3, 0).size(), 12U) << "a side of 0 is one pixel";
}
