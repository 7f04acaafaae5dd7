/*
 * Checks the generated texture tiles: which ids exist, that repeated requests share one tile, and
 * which colours and alphas the pixels hold. Tiles are fetched by id and read as four bytes per
 * pixel, while the noise function is also called directly to show that it repeats.
 */
#include "kavro_text/engine/textures.h"

#include <gtest/gtest.h>

#include <set>

#include "support.h"

namespace kavro_text::engine::textures {
namespace {

// Rows are stored one after another, so the pixel starts at byte (y × width + x) × 4. Nothing
// checks the range: x and y must lie inside the tile.
std::array<int, 4> at(const canvas::Pixmap& p, int x, int y) {
    const auto* d = p.data.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {d[0], d[1], d[2], d[3]};
}

TEST(Textures, KnownIdsOnlyAndSharedOnce) {
    for (const char* id : {"glow", "Grain", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(texture_tile(id, test::test_book()));
        EXPECT_FALSE(texture_tile(id, test::test_book()));
    }
    const auto a = texture_tile("grain", test::test_book()), b = texture_tile("grain", test::test_book());
    ASSERT_TRUE(a);
    // Compares addresses, not pixels: a second tile with equal content would fail.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->width, TILE);
    EXPECT_EQ(a->height, TILE);
}

TEST(Textures, SpeckleTexturesAreBlackWithFewAlphas) {
    struct Case {
        const char* id;
        std::set<int> alphas;
    } cases[] = {{"chalk", {0, 255}}, {"grunge", {0, 120, 255}}, {"ink", {0, 90, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto tile = texture_tile(c.id, test::test_book());
        ASSERT_TRUE(tile);
        std::set<int> seen;
        for (std::size_t i = 0; i < tile->data.size(); i += 4) {
            // The bytes are unsigned, so a sum of 0 means that red, green and blue are each 0.
            ASSERT_EQ(tile->data[i] + tile->data[i + 1] + tile->data[i + 2], 0);
            seen.insert(tile->data[i + 3]);
        }
        // Set equality fails on an unexpected alpha and also on an expected one that never occurs.
        EXPECT_EQ(seen, c.alphas);
    }
}

TEST(Textures, CanvasTexturesAndTileableNoise) {
    const auto halftone = texture_tile("halftone", test::test_book());
    ASSERT_TRUE(halftone);
    EXPECT_EQ(at(*halftone, 8, 8), (std::array{0, 0, 0, 255}));
    EXPECT_EQ(at(*halftone, 0, 0), (std::array{255, 255, 255, 255}));
    const auto lines = texture_tile("scanlines", test::test_book());
    ASSERT_TRUE(lines);
    for (const int y : {0, 2, 8, 250}) EXPECT_EQ(at(*lines, 40, y)[0], 0) << y;
    for (const int y : {3, 7, 11}) EXPECT_EQ(at(*lines, 40, y)[0], 255) << y;
    for (const double p : {4.0, 8.0, 16.0}) {
        // A shift of 256 on either axis must give the same value, so the noise joins without a
        // seam at that distance.
        EXPECT_DOUBLE_EQ(value_noise(13, 77, p, 3), value_noise(13 + 256, 77, p, 3));
        EXPECT_DOUBLE_EQ(value_noise(13, 77, p, 3), value_noise(13, 77 + 256, p, 3));
    }
    // At the origin the coordinates add nothing to the hash input, leaving only the last argument
    // times 131071.
    EXPECT_DOUBLE_EQ(value_noise(0, 0, 4, 3), texture_hash(3 * 131071.0));
    for (const char* id : {"noise", "brushed", "paper", "stripes", "sparkle", "frost", "holo"})
        EXPECT_TRUE(texture_tile(id, test::test_book())) << id;
}

}  // namespace
}  // namespace kavro_text::engine::textures
