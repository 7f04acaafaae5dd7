// Golden pictures: straight-alpha RGBA pictures compared with PNG files stored beside the tests, within a
// tolerance. A missing file is written when KAVRO_WRITE_GOLDEN is set (look at it before keeping it) and is a
// failure otherwise.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kavro_test/paths.h"

namespace kavro_text::test {

// Pixels lie row by row without padding, four bytes each in the order R, G, B, A, so rgba must
// hold width * height * 4 bytes. Both PNG functions and the comparison index it on that basis.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  ///< straight alpha
};

inline std::filesystem::path golden_dir() { return std::filesystem::path(kavro_test::paths::TEXT_DATA) / "golden"; }

// Turns straight alpha into cairo's premultiplied ARGB32 and saves that. The result is false when
// cairo reports that the file could not be written.
inline bool write_png(const Picture& p, const std::filesystem::path& path) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(p.width), static_cast<int>(p.height)),
        cairo_surface_destroy);
    cairo_surface_flush(s.get());
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (std::uint32_t y = 0; y < p.height; ++y) {
        // Cairo may pad its rows, so each row is found by the stride in bytes and not by width *
        // 4.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const auto* c = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
            const std::uint32_t a = c[3];
            // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre(c[0]) << 16) | (pre(c[1]) << 8) | pre(c[2]);
        }
    }
    // The pixels were written behind cairo's back, so it has to be told before it reads the
    // surface again.
    cairo_surface_mark_dirty(s.get());
    return cairo_surface_write_to_png(s.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

inline std::optional<Picture> read_png(const std::filesystem::path& path) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    // Cairo reports a missing or unreadable file through the surface's status, not through a null
    // pointer.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    Picture p;
    p.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(s.get()));
    p.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(s.get()));
    const auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    p.rgba.resize(std::size_t{p.width} * p.height * 4);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t v = row[x], a = v >> 24;
            // Undoes the premultiplication: 100 at alpha 128 gives (25500 + 64) / 128 = 199, where
            // 200 was stored, so a round trip can lose a step. Alpha 0 has no colour to recover
            // and must not reach the division.
            auto un = [a](std::uint32_t c) { return a == 0 ? 0U : std::min(255U, (c * 255 + a / 2) / a); };
            auto* c = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
            c[0] = static_cast<std::uint8_t>(un((v >> 16) & 0xff));
            c[1] = static_cast<std::uint8_t>(un((v >> 8) & 0xff));
            c[2] = static_cast<std::uint8_t>(un(v & 0xff));
            c[3] = static_cast<std::uint8_t>(a);
        }
    }
    return p;
}

/// Compares with the stored picture `name`.png: a pixel differs when a channel (colour weighted by alpha) is off by
/// more than 32; at most 0.5 % of the pixels may differ.
inline void expect_golden(const Picture& got, const std::string& name) {
    // The ASSERT, SKIP and FAIL macros below return from this function only; the calling test runs
    // on after it.
    const auto path = golden_dir() / (name + ".png");
    const auto want = read_png(path);
    if (!want) {
        if (std::getenv("KAVRO_WRITE_GOLDEN") != nullptr) {
            std::filesystem::create_directories(golden_dir());
            ASSERT_TRUE(write_png(got, path));
            GTEST_SKIP() << "wrote " << path << ": look at it before keeping it";
        }
        FAIL() << "no stored picture " << path << " (set KAVRO_WRITE_GOLDEN to make it)";
    }
    // The loop reads both pictures at the same offsets, so equal sizes are a precondition and not
    // just a check.
    ASSERT_EQ(want->width, got.width) << name;
    ASSERT_EQ(want->height, got.height) << name;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.rgba.size(); i += 4) {
        bool off = std::abs(got.rgba[i + 3] - want->rgba[i + 3]) > 32;
        for (int k = 0; k < 3 && !off; ++k) {
            // Weighting hides colour nobody can see: 255 against 0 at alpha 25 in both pictures
            // counts as 25 and passes.
            const int a = got.rgba[i + k] * got.rgba[i + 3] / 255, b = want->rgba[i + k] * want->rgba[i + 3] / 255;
            off = std::abs(a - b) > 32;
        }
        differ += off ? 1 : 0;
    }
    const std::size_t pixels = got.rgba.size() / 4;
    // Half a percent in whole numbers: 40000 pixels allow 200 to differ.
    EXPECT_LE(differ * 200, pixels) << name << ": " << differ << " of " << pixels << " pixels differ";
    // Leaves the drawn picture in the temporary folder so that a failure can be looked at.
    if (differ * 200 > pixels) write_png(got, std::filesystem::temp_directory_path() / (name + "-got.png"));
}

}  // namespace kavro_text::test
