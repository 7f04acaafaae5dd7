// Reading pixels of a canvas in tests.
#pragma once

#include "kavro_text/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace kavro_text::test {

using Px = std::array<int, 4>;

/// The premultiplied RGBA bytes of one pixel.
inline Px px(const canvas::Pixmap& p, std::uint32_t x, std::uint32_t y) {
    // Rows lie top to bottom with no padding, four bytes a pixel. Widening y first does the sum in
    // size_t; x and y are not range-checked here.
    const std::uint8_t* d = p.data.data() + (std::size_t{y} * p.width + x) * 4;
    return {d[0], d[1], d[2], d[3]};
}

// Compares channel by channel, not by overall distance; a difference of exactly the tolerance
// still passes.
inline ::testing::AssertionResult near(const Px& got, const Px& want, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[static_cast<std::size_t>(i)] - want[static_cast<std::size_t>(i)]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") want (" << want[0]
                   << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Passes nullptr as the third argument; the tests that draw text call Canvas::create with
// test::test_book() instead.
inline canvas::Canvas blank(std::uint32_t w, std::uint32_t h) {
    auto c = canvas::Canvas::create(w, h, nullptr);
    EXPECT_TRUE(c.has_value());
    return std::move(*c);
}

}  // namespace kavro_text::test
