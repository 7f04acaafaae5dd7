// The pictures look tiles are drawn from: the drawn scene, a picture's centred square reduced by box averaging, and
// base pixels through a look's table.
#include <gtest/gtest.h>

#include <cmath>

#include "kavro_editor/editor/colour/look_tiles.h"
#include "kavro_render/colour/looks.h"

namespace look_tiles_test {
namespace {

using namespace kavro_editor::editor::colour;
using Rgba = std::array<int, 4>;

Rgba at(const std::vector<std::uint8_t>& px, int row, int column) {
    const std::size_t i = (static_cast<std::size_t>(row) * TILE_SIDE + static_cast<std::size_t>(column)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(LookTiles, TheSceneHasItsSkySunGroundAndRamp) {
    const BasePicture s = scene();
    EXPECT_EQ(s.key, "scene");
    ASSERT_EQ(s.pixels.size(), std::size_t{TILE_SIDE} * TILE_SIDE * 4);
    const struct {
        int row, column;
        Rgba colour;
    } cases[] = {
        {0, 0, {90, 150, 235, 255}},     // the sky at the top
        {46, 65, {213, 159, 129, 255}},  // inside the sun, just above its centre line
        {70, 0, {60, 120, 50, 255}},     // the ground at the left
        {70, 95, {100, 220, 50, 255}},   // the ground at the right
        {95, 0, {0, 0, 0, 255}},         // the bottom ramp from black
        {95, 95, {255, 255, 255, 255}},  // … to white
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        EXPECT_EQ(at(s.pixels, c.row, c.column), c.colour);
    }
}

TEST(LookTiles, APictureGivesItsCentredSquareBoxAveraged) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        int row, column;
        Rgba expected;
    };
    // Each source pixel holds (x, y, x + y, 200) — so an average names the pixels it took.
    const auto picture = [](std::uint32_t w, std::uint32_t h) {
        kavro_media::picture::Picture p{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::size_t i = (std::size_t{y} * w + x) * 4;
                p.rgba[i] = static_cast<std::uint8_t>(x);
                p.rgba[i + 1] = static_cast<std::uint8_t>(y);
                p.rgba[i + 2] = static_cast<std::uint8_t>(x + y);
                p.rgba[i + 3] = 200;
            }
        }
        return p;
    };
    const Case cases[] = {
        // 4 × 2: the square is columns 1–2; each source pixel fills a 48 × 48 block.
        {"wide and small", 4, 2, 0, 0, {1, 0, 1, 200}},
        {"wide and small", 4, 2, 95, 95, {2, 1, 3, 200}},
        {"wide and small", 4, 2, 47, 48, {2, 0, 2, 200}},
        // 240 × 192: the square starts at column 24; each cell averages 2 × 2 pixels (rounded down).
        {"wide", 240, 192, 0, 0, {24, 0, 25, 200}},
        {"wide", 240, 192, 10, 20, {64, 20, 85, 200}},
        // 1 × 3: the square is the middle pixel.
        {"tall and thin", 1, 3, 50, 50, {0, 1, 1, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.row << ", " << c.column);
        const auto square = centred_square(picture(c.w, c.h));
        ASSERT_EQ(square.size(), std::size_t{TILE_SIDE} * TILE_SIDE * 4);
        EXPECT_EQ(at(square, c.row, c.column), c.expected);
    }
    // Pixels short of the picture's size give an empty square.
    const auto broken = centred_square(kavro_media::picture::Picture{std::vector<std::uint8_t>(12), 4, 2});
    EXPECT_EQ(at(broken, 50, 50), (Rgba{0, 0, 0, 0}));
}

TEST(LookTiles, ALooksTableColoursTheBaseAndKeepsItsAlpha) {
    const auto lut = kavro_render::colour::looks::builtin_lut("kavro:mono");
    ASSERT_TRUE(lut);
    std::vector<std::uint8_t> base(std::size_t{TILE_SIDE} * TILE_SIDE * 4);
    for (std::size_t i = 0; i < base.size(); i += 4) {
        base[i] = 0, base[i + 1] = 200, base[i + 2] = 0, base[i + 3] = 128;
    }
    const auto mono = through_lut(base, lut.get());
    const auto rgb = kavro_render::colour::lut::apply_lut({0, 200 / 255.0, 0}, *lut);
    const int grey = static_cast<int>(std::lround(rgb[1] * 255));
    EXPECT_EQ(at(mono, 10, 10), (Rgba{grey, grey, grey, 128})) << "mono makes green grey";
    EXPECT_NE(grey, 200);
    EXPECT_EQ(through_lut(base, nullptr), base) << "without a table the base is shown as it is";
}

}  // namespace
}  // namespace look_tiles_test
