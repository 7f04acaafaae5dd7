// Text masks drawn with the text world: centred lines 1.2 s apart, moved with the mask, measured by the fonts.
#include "kavro_text/live.h"

#include <kavro_render/bitmap.h>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using namespace kavro_text;
namespace bitmap = kavro_render::bitmap;
using kavro_core::looks::Mask;

struct WithWorld {
    WithWorld() {
        live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld{test::test_book()}));
        live::install_text_masks();
    }
    ~WithWorld() {
        bitmap::set_text_masks(nullptr);
        live::set_world(nullptr);
    }
};

// The coverage-weighted centre (x, y) and the rows that carry any coverage.
struct Ink {
    double x = 0, y = 0;
    int top = -1, bottom = -1;
};
Ink ink_of(const bitmap::Coverage& c, std::uint32_t w) {
    Ink out;
    double sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i] == 0) continue;
        const auto x = static_cast<double>(i % w) + 0.5, y = static_cast<double>(i / w) + 0.5;
        out.x += x * c[i], out.y += y * c[i], sum += c[i];
        if (out.top < 0) out.top = static_cast<int>(i / w);
        out.bottom = static_cast<int>(i / w);
    }
    if (sum > 0) out.x /= sum, out.y /= sum;
    return out;
}

Mask text_mask(std::string text) {
    Mask m = Mask::of_shape("text", 0.5, 0.5);
    m.text = std::move(text);
    m.font = "DejaVu Sans";
    return m;
}

TEST(TextMask, LinesAreCentredOnTheMaskAndMoveWithIt) {
    WithWorld world;
    // 200 × 120: s = 120 · 0.5 / 2 = 30 pixels.
    const auto centred = bitmap::custom_coverage(text_mask("HH"), 200, 120);
    ASSERT_TRUE(centred.has_value());
    const auto a = ink_of(*centred, 200);
    // Centred across; down, the middle baseline puts the font's middle (not the capitals') on the centre.
    EXPECT_NEAR(a.x, 100, 1.5);
    EXPECT_NEAR(a.y, 60, 0.2 * 30);

    Mask moved = text_mask("HH");
    moved.x = 0.25;
    moved.y = -0.125;
    const auto b = ink_of(*bitmap::custom_coverage(moved, 200, 120), 200);
    EXPECT_NEAR(b.x - a.x, 50, 0.5);
    EXPECT_NEAR(b.y - a.y, -15, 0.5);

    // Three lines at −1.2 s, 0 and +1.2 s: the block stays centred and spans about 2.4 s plus a cap height.
    const auto three = ink_of(*bitmap::custom_coverage(text_mask("H\nH\nH"), 200, 120), 200);
    EXPECT_NEAR(three.y, a.y, 0.5);
    EXPECT_GT(three.bottom - three.top, 2.4 * 30);
    EXPECT_LT(three.bottom - three.top, 2.4 * 30 + 30);
}

TEST(TextMask, SizeIsTheWidestLineMeasuredWithTheFonts) {
    WithWorld world;
    const auto one = bitmap::text_mask_size(text_mask("HH"), 200, 120);
    const auto two = bitmap::text_mask_size(text_mask("H\nHHHH"), 200, 120);
    EXPECT_GT(one.first, 30);  // two capitals of 30 pixels, not the 0.2 s floor
    EXPECT_NEAR(two.first, 2 * one.first, 1);
    EXPECT_DOUBLE_EQ(one.second, 1.2 * 30);
    EXPECT_DOUBLE_EQ(two.second, 2 * 1.2 * 30);
}

}  // namespace
