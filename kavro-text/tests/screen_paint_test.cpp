/*
 * Checks how the mouse pointer, the badge of pressed keys and the device frame are drawn, by
 * sampling single pixels of the result. The tests fill in a draw description, hand it to a raster
 * function with the DejaVu font book, and compare size, position and colours. A raster carries its
 * own position in the frame, so at() takes frame coordinates and the expected values are worked
 * out in frame pixels as well. png_of and png_header_of build captured cursor pictures in memory,
 * the first complete and the second cut off after its header.
 */
#include "kavro_text/screen.h"

#include "support/dejavu_book.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace screen_paint_test {

using namespace kavro_text;
namespace rs = kavro_render::screen;

struct Pixel {
    int r, g, b, a;
};

// Reads the pixel under a frame position, not a raster position. The position is floored before
// the raster's origin is taken off, so 99.2 reads column 99. Outside the raster it answers fully
// transparent black, which lets a test probe places the sprite does not reach.
Pixel at(const live::LiveRaster& r, double fx, double fy) {
    const int x = static_cast<int>(std::floor(fx)) - r.x, y = static_cast<int>(std::floor(fy)) - r.y;
    if (x < 0 || y < 0 || x >= int(r.width) || y >= int(r.height)) return {0, 0, 0, 0};
    const auto* p = &r.rgba[(std::size_t(y) * r.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A PNG of w × h pixels of one colour, as the recorder stores a captured cursor.
std::shared_ptr<const std::string> png_of(int w, int h, std::uint32_t argb) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    // Cairo's ARGB32 holds one native-endian 32-bit word per pixel with premultiplied colour, so a
    // translucent argb has to be passed in already premultiplied. Opaque values such as 0xFFFF0000
    // need no change.
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.get()));
    // Cairo gives the stride in bytes and may pad rows, so it is divided by 4 to step in whole
    // pixels, and w must not be used in its place.
    const int stride = cairo_image_surface_get_stride(s.get()) / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) data[y * stride + x] = argb;
    // Cairo has to be told about pixels written behind its back before it uses the surface again.
    cairo_surface_mark_dirty(s.get());
    std::string out;
    cairo_surface_write_to_png_stream(
        s.get(),
        [](void* closure, const unsigned char* bytes, unsigned int n) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return std::make_shared<const std::string>(std::move(out));
}

rs::PointerDraw pointer_at(double x, double y, double height) {
    rs::PointerDraw d;
    d.tip = {x, y};
    d.height = height;
    return d;
}

TEST(PointerSprite, SizedAndPlacedAroundTheTip) {
    const auto book = test::dejavu_book();
    struct Case {
        const char* name;
        rs::PointerDraw draw;
        std::uint32_t side;
        std::int32_t x, y;
    };
    rs::PointerDraw corner = pointer_at(3, 2, 40);
    // At height 40 the sprite starts 24 pixels left of and above the tip: 100 - 24 = 76, 3 - 24 =
    // -21 and 2 - 24 = -22. The half pixel in 100.5 is rounded down, as 76.5 gives 76. Negative
    // origins are kept and not clamped to the frame.
    const Case cases[] = {
        {"no ring, no blur, no picture", pointer_at(100.5, 100, 40), 90, 76, 76},
        {"below 4 pixels draws 4", pointer_at(10, 10, 1), 11, 7, 7},
        {"near the corner the sprite starts outside the frame", corner, 90, -21, -22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = screen::raster_pointer(c.draw, book);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->width, c.side);
        EXPECT_EQ(r->height, c.side);
        EXPECT_EQ(r->x, c.x);
        EXPECT_EQ(r->y, c.y);
    }
    // A pointer this tall yields no raster at all, so callers have to handle an empty result.
    EXPECT_FALSE(screen::raster_pointer(pointer_at(0, 0, 3000), book));
}

TEST(PointerSprite, ArrowRingGhostsAndCapturedPictures) {
    const auto book = test::dejavu_book();
    const auto arrow = screen::raster_pointer(pointer_at(100, 100, 40), book);
    ASSERT_TRUE(arrow);
    // A white body inside a black outline, nothing far to the left of the tip.
    const Pixel body = at(*arrow, 104, 120);
    EXPECT_GT(body.r, 240);
    EXPECT_EQ(body.a, 255);
    // Floors to column 99, one pixel left of the tip, where the outline runs. The limits are loose
    // because the edge is blended with what is around it.
    const Pixel edge = at(*arrow, 99.2, 110);
    EXPECT_LT(edge.r, 90);
    EXPECT_GT(edge.a, 150);
    EXPECT_EQ(at(*arrow, 80, 100).a, 0);

    rs::PointerDraw ringed = pointer_at(100, 100, 40);
    // The three ring samples lie 20, 30 and 40 pixels left of the centre: inside the ring, on its
    // outline and beyond it. The inside is expected at 0.28 * 255 = 71.4, give or take 4.
    ringed.ring = rs::Ring{{100, 100}, 30, 1};
    const auto ring = screen::raster_pointer(ringed, book);
    ASSERT_TRUE(ring);
    EXPECT_NEAR(at(*ring, 80, 100).a, 0.28 * 255, 4);  // the ring's filled inside
    EXPECT_GT(at(*ring, 70.2, 100).a, 150);            // its bright outline
    EXPECT_EQ(at(*ring, 60, 100).a, 0);

    rs::PointerDraw fast = pointer_at(100, 100, 40);
    // The sample at (76, 110) lies 24 pixels left of the tip, within the 30 pixel blur. The plain
    // arrow is checked at the same place to show that the paint there comes from the blur.
    fast.blur = {30, 0};
    const auto ghosts = screen::raster_pointer(fast, book);
    ASSERT_TRUE(ghosts);
    EXPECT_GT(at(*ghosts, 76, 110).a, 0);  // a faint arrow where the pointer was
    EXPECT_EQ(at(*arrow, 76, 110).a, 0);
    fast.blur = {6, 0};  // exactly 0.15 of the height: no ghosts
    // 0.15 * 40 = 6, so a blur equal to the limit must still match the plain arrow. The sample is
    // 4 pixels left of the tip, inside the reach of a 6 pixel blur.
    EXPECT_EQ(at(*screen::raster_pointer(fast, book), 96, 110).a, at(*arrow, 96, 110).a);

    rs::PointerDraw own = pointer_at(100, 100, 22);
    // With its hot spot at (0, 0) the picture's top left corner sits on the tip, so (104, 104)
    // falls inside the red square.
    own.own = kavro_core::recording::track::OwnCursor{"c0", png_of(8, 8, 0xFFFF0000), {0, 0}, {8, 8}};
    const auto red = screen::raster_pointer(own, book);
    ASSERT_TRUE(red);
    const Pixel p = at(*red, 104, 104);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.a, 255);
    // Pictures that cannot be used draw the built-in arrow instead.
    const std::shared_ptr<const std::string> unusable[] = {png_of(513, 4, 0xFFFF0000),
                                                           std::make_shared<const std::string>("\x89PNG broken")};
    for (const auto& png : unusable) {
        // Only the PNG is swapped, while hot spot and size stay those that worked above. Green is
        // checked below as well as red, because a red picture would pass the red check alone.
        own.own->png = png;
        const auto fallback = screen::raster_pointer(own, book);
        ASSERT_TRUE(fallback);
        EXPECT_GT(at(*fallback, 102, 111).r, 240);
        EXPECT_GT(at(*fallback, 102, 111).g, 240);
    }
}

// A PNG's first bytes claiming w × h pixels, with nothing after its header.
std::shared_ptr<const std::string> png_header_of(std::uint32_t w, std::uint32_t h) {
    // The length 16 is given because the literal contains zero bytes, at which a plain C string
    // would end. It covers the 8 byte signature, the 4 byte chunk length and the name IHDR.
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the high byte first, so 65535 is written as 00 00 FF FF.
    for (const std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    // Bit depth 8, colour type 6 (RGBA) and three zero method bytes. With the two 4 byte sizes
    // they make up the 13 bytes the chunk length announces.
    out += std::string("\x08\x06\0\0\0", 5);
    return std::make_shared<const std::string>(std::move(out));
}

TEST(PointerSprite, BrokenCapturedPicturesDrawTheBuiltInArrow) {
    const auto book = test::dejavu_book();
    const auto arrow = screen::raster_pointer(pointer_at(100, 100, 22), book);
    ASSERT_TRUE(arrow);
    using kavro_core::recording::track::OwnCursor;
    // The first two cases claim impossible picture sizes in the PNG header. The last two carry a
    // good PNG, so there only the size in points or the hot spot can cause the fallback.
    const struct {
        const char* name;
        OwnCursor own;
    } cases[] = {
        {"0 x 0 pixels", {"c0", png_header_of(0, 0), {0, 0}, {8, 8}}},
        {"65535 x 65535 pixels", {"c0", png_header_of(65535, 65535), {0, 0}, {8, 8}}},
        {"65535 x 65535 points", {"c0", png_of(8, 8, 0xFFFF0000), {0, 0}, {65535, 65535}}},
        {"a hot spot far outside", {"c0", png_of(8, 8, 0xFFFF0000), {1e9, -1e9}, {8, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rs::PointerDraw d = pointer_at(100, 100, 22);
        d.own = c.own;
        const auto drawn = screen::raster_pointer(d, book);
        ASSERT_TRUE(drawn);
        // The same width as the plain arrow shows that the refused picture's size did not leak
        // into the size of the sprite.
        EXPECT_EQ(drawn->width, arrow->width);
        EXPECT_GT(at(*drawn, 102, 111).r, 240);
        EXPECT_GT(at(*drawn, 102, 111).g, 240);
    }
}

TEST(PointerSprite, HandAndBeamShapes) {
    const auto book = test::dejavu_book();
    rs::PointerDraw d = pointer_at(100, 100, 44);
    d.shape = "text";
    const auto beam = screen::raster_pointer(d, book);
    ASSERT_TRUE(beam);
    EXPECT_LT(at(*beam, 100, 100).r, 60);  // the black stem through the tip
    EXPECT_GT(at(*beam, 100, 100).a, 200);
    d.shape = "pointer";
    const auto hand = screen::raster_pointer(d, book);
    ASSERT_TRUE(hand);
    EXPECT_GT(at(*hand, 100, 110).r, 240);  // inside the raised finger
    EXPECT_EQ(at(*hand, 100, 110).a, 255);
}

TEST(KeysBadge, PlacedNearTheChosenEdgeInItsStyle) {
    const auto book = test::dejavu_book();
    rs::KeysDraw d;
    d.shown = {"⌘S", 1, 0};
    const auto bottom = screen::raster_keys(d, book, 1920, 1080);
    ASSERT_TRUE(bottom);
    // The text size is 4.2% of the frame height, times 0.9 while the badge has not popped in: 1080
    // * 0.042 * 0.9 = 40.82. The margin m around the badge is 0.6 of that, 24.49.
    const double fs = 1080 * 0.042 * 0.9, m = 0.6 * fs;
    // The badge is 2 * fs tall and ends 7% above the bottom edge; the raster starts one margin
    // higher: 1080 - 75.6 - 81.65 - 24.49 = 898.26, so 898.
    EXPECT_EQ(bottom->y, std::lround(1080 - 0.07 * 1080 - 2 * fs - m));
    EXPECT_EQ(bottom->x, std::lround(960 - bottom->width / 2.0));
    EXPECT_EQ(bottom->height, static_cast<std::uint32_t>(std::ceil(2 * fs + 2 * m)));
    // Probes the left padding at half the badge's height, away from the letters: m skips the
    // margin, and fs is half of the 2 * fs height.
    const Pixel dark = at(*bottom, bottom->x + m + 0.4 * fs, bottom->y + m + fs);
    EXPECT_NEAR(dark.r, 22, 4);
    EXPECT_GE(dark.a, 0.86 * 255 - 2);  // with its shadow under it
    EXPECT_LE(dark.a, 0.95 * 255);

    d.top = true;
    d.light = true;
    d.shown.pop = 1;
    const auto top = screen::raster_keys(d, book, 1920, 1080);
    ASSERT_TRUE(top);
    const double fs1 = 1080 * 0.042;
    // At the top the 7% is measured down to the badge itself, so the raster with its margin starts
    // higher: 75.6 - 27.2 = 48.4, so 48.
    EXPECT_EQ(top->y, std::lround(0.07 * 1080 - 0.6 * fs1));
    EXPECT_GT(top->width, bottom->width);  // a tenth larger once popped in
    const Pixel light = at(*top, top->x + 0.6 * fs1 + 0.4 * fs1, top->y + 0.6 * fs1 + fs1);
    EXPECT_GT(light.r, 240);
    EXPECT_GE(light.a, 0.94 * 255 - 2);

    d.shown.text = "";
    const auto empty = screen::raster_keys(d, book, 1920, 1080);
    ASSERT_TRUE(empty);
    // An empty text still draws a badge, 1.5 * fs1 wide with a 0.6 * fs1 margin on both sides: 2.7
    // * 45.36 = 122.47, rounded up to 123.
    EXPECT_EQ(empty->width, static_cast<std::uint32_t>(std::ceil(1.5 * fs1 + 1.2 * fs1)));
}

TEST(DeviceFrame, WindowBrowserAndLaptopBodies) {
    const auto book = test::dejavu_book();
    // The rectangle is the screen content, and the frame is painted around it. The bar is
    // therefore sampled above y = 200, and the laptop's bezel left of x = 200.
    const rs::DeviceDraw window{"window", {200, 200, 400, 300}, 0};
    const auto w = screen::raster_device(window, book, 800, 600);
    ASSERT_TRUE(w);
    const double c = 0.055 * 300;  // title bar height
    const Pixel bar = at(*w, 500, 200 - c / 2);
    EXPECT_EQ(bar.r, 0xec);
    EXPECT_EQ(bar.a, 255);
    const Pixel close = at(*w, 200 + 0.45 * c, 200 - c / 2);
    EXPECT_EQ(close.r, 0xff);
    EXPECT_EQ(close.g, 0x5f);

    const auto browser = screen::raster_device({"browser", {200, 200, 400, 300}, 55}, book, 800, 600);
    ASSERT_TRUE(browser);
    EXPECT_EQ(at(*browser, 400, 200 - 0.085 * 300 / 2).r, 0x2c);  // the address bar

    const auto laptop = screen::raster_device({"laptop", {200, 200, 400, 300}, 55}, book, 800, 600);
    ASSERT_TRUE(laptop);
    EXPECT_EQ(at(*laptop, 190, 300).r, 0x1d);  // the dark bezel beside the screen
    // The base starts a little above the lower end of the bezel: 500 + 10.5 - 3.15 = 507.35. It is
    // 0.07 * 300 = 21 tall, so the shadow is sampled just below 528.35.
    const double base_top = 200 + 300 + 0.035 * 300 - 0.15 * 0.07 * 300;
    EXPECT_EQ(at(*laptop, 250, base_top + 0.05 * 0.07 * 300 + 2).r, 0xc9);  // the base
    EXPECT_GT(at(*laptop, 400, base_top + 0.07 * 300 + 2).a, 0);            // its shadow

    // A frame that lies wholly outside the 800 × 600 picture gives no raster.
    EXPECT_FALSE(screen::raster_device({"window", {2000, 2000, 400, 300}, 0}, book, 800, 600));
}

}  // namespace screen_paint_test
