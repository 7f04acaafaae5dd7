/*
 * Checks that a title is drawn into a picture at the right place of a video frame, and that a
 * world of fonts can be loaded while others ask for it. The drawing tests use one solid block
 * character, a placement in a 640 by 360 frame, and pixel reads in frame coordinates. The returned
 * picture covers only the item's surroundings and carries its own offset, so frame_pixel
 * translates between the two. The last test works on the shared world and puts the earlier one
 * back.
 */
#include "kavro_text/live.h"
#include "kavro_text/layout.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <cmath>
#include <filesystem>
#include <thread>

#include "support.h"

namespace {

using namespace kavro_text;

// The full block character fills its box with plain colour, so a pixel read inside it does not
// depend on a letter's shape. The look is pasted into the recipe as raw JSON.
model::GlyphworksGraphic title(std::string_view look = R"({"fill":{"kind":"solid","color":"#00ff00"}})") {
    auto g = model::glyphworks_graphic_of(boost::json::parse(
        std::string(R"({"kind":"glyphworks","text":"\u2588","typography":{"fontFamily":"DejaVu Sans","fontSize":100},)"
                    R"("look":)") +
        std::string(look) + "}"));
    EXPECT_TRUE(g);
    return *g;
}

// The item's box centred on (cx, cy) of a 640 × 360 frame at scale 1.
live::Placement at(double cx, double cy, double t = 0, double duration = 2) {
    live::Placement p;
    // No scaling or rotation, only a shift that moves the item's centre to (cx, cy).
    p.place = canvas::Affine{1, 0, 0, 1, cx, cy};
    p.frame_width = 640;
    p.frame_height = 360;
    // The scale is the box width divided by the rest width, so equal values draw at size 1.
    p.rest_width = 200;
    p.box_width = 200;
    p.t = t;
    p.duration = duration;
    return p;
}

// Reads a pixel by its frame position, using the picture's own offset. Anything outside the
// picture is reported as clear, which is what the frame would show there.
std::array<int, 4> frame_pixel(const live::LiveRaster& r, int x, int y) {
    const int px = x - r.x, py = y - r.y;
    if (px < 0 || py < 0 || px >= static_cast<int>(r.width) || py >= static_cast<int>(r.height)) return {0, 0, 0, 0};
    const auto* p = r.rgba.data() + (static_cast<std::size_t>(py) * r.width + px) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(RasterText, PictureSitsAtItsFramePosition) {
    const auto r = live::raster_text(test::test_book(), {}, title(), at(320, 180));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->rgba.size(), std::size_t{r->width} * r->height * 4);
    // The block is centred on the placement point, about 60 px wide and 100 px high.
    EXPECT_EQ(frame_pixel(*r, 320, 180), (std::array{0, 255, 0, 255}));
    EXPECT_EQ(frame_pixel(*r, 300, 150)[3], 255);
    EXPECT_EQ(frame_pixel(*r, 320, 60)[3], 0);
    EXPECT_EQ(frame_pixel(*r, 200, 180)[3], 0);
    EXPECT_LT(r->width, 640U) << "the picture covers the item, not the frame";
    const auto moved = live::raster_text(test::test_book(), {}, title(), at(200, 180));
    ASSERT_TRUE(moved);
    // Moving the item by 120 whole pixels moves the picture's offset by exactly that.
    EXPECT_EQ(moved->x, r->x - 120);
    EXPECT_EQ(frame_pixel(*moved, 200, 180)[1], 255);
    // Twice the box width doubles the picture.
    auto big = at(320, 180);
    // 400 / 200 doubles the scale.
    big.box_width = 400;
    const auto doubled = live::raster_text(test::test_book(), {}, title(), big);
    ASSERT_TRUE(doubled);
    EXPECT_NEAR(doubled->width, 2.0 * r->width, 12);
}

TEST(RasterText, NothingOutsideItsTimeOrTheFrame) {
    struct Case {
        live::Placement p;
        const char* what;
    };
    // The item lasts from 0 to 2 seconds. A zero length yields no picture even at time 0, and
    // neither does an item wholly beyond the frame.
    const Case cases[] = {{at(320, 180, -0.01), "before its start"},
                          {at(320, 180, 2.01), "after its end"},
                          {at(320, 180, 0, 0), "zero length"},
                          {at(2000, 180), "far right of the frame"},
                          {at(320, -900), "far above the frame"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(live::raster_text(test::test_book(), {}, title(), c.p));
    }
    // Half outside: the picture reaches at most its allowance beyond the frame edge.
    const auto edge = live::raster_text(test::test_book(), {}, title(), at(0, 180));
    ASSERT_TRUE(edge);
    EXPECT_GE(edge->x, -520);
    EXPECT_LT(edge->x, 0);
}

TEST(RasterText, ClipAndZeroRestWidth) {
    auto p = at(320, 180);
    // The clip is given in frame coordinates and covers the left half, so the block is cut at x =
    // 320, between the two pixels read below.
    p.clip = live::Quad{{{0, 0}, {320, 0}, {320, 360}, {0, 360}}};
    const auto clipped = live::raster_text(test::test_book(), {}, title(), p);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(frame_pixel(*clipped, 310, 180)[3], 255);
    EXPECT_EQ(frame_pixel(*clipped, 330, 180)[3], 0);
    p.clip = live::Quad{{{1000, 1000}, {1001, 1000}, {1001, 1001}, {1000, 1001}}};
    const auto hidden = live::raster_text(test::test_book(), {}, title(), p);
    ASSERT_TRUE(hidden) << "a clip outside still returns the picture";
    EXPECT_TRUE(std::all_of(hidden->rgba.begin(), hidden->rgba.end(), [](auto v) { return v == 0; }));
    // A rest width of 0 or NaN scales by the box width alone.
    for (const double rest : {0.0, std::nan("")}) {
        // Dividing by this rest width would give no usable scale. The box width of 1 then serves
        // as the scale itself, and the block appears at its normal size.
        auto q = at(320, 180);
        q.rest_width = rest;
        q.box_width = 1;
        const auto r = live::raster_text(test::test_book(), {}, title(), q);
        ASSERT_TRUE(r);
        EXPECT_EQ(frame_pixel(*r, 320, 180)[1], 255);
    }
}

TEST(RasterText, MeasuredBoxIsPaddedAndWhole) {
    const auto [w, h] = live::measure_live_text(test::test_book(), title());
    const auto laid = layout::get_layout(test::test_book(), "\u2588", title().typography, {}, 928);
    // At size 100 the padding is 12 px on each side, 24 in all. Adding 0.5 before the floor rounds
    // to the nearest whole pixel.
    EXPECT_EQ(w, std::max(std::floor(laid->bounds.w + 24 + 0.5), 1.0)) << "0.12 × size on each side";
    EXPECT_EQ(h, std::floor(laid->bounds.h + 24 + 0.5));
    // Explicit padding replaces the default even when the background paints nothing: 50 on each
    // side adds 100 to the width, and 0 adds nothing to the height.
    const auto padded = title(R"({"background":{"paint":{"kind":"none"},"padX":50,"padY":0}})");
    const auto [pw, ph] = live::measure_live_text(test::test_book(), padded);
    EXPECT_EQ(pw, std::floor(laid->bounds.w + 100 + 0.5));
    EXPECT_EQ(ph, std::floor(laid->bounds.h + 0.5));
}

}  // namespace

// A world loaded beside the caller: whoever asks for the world meanwhile (a frame's title on another thread) waits
// for it instead of getting none and drawing nothing, and every later caller gets the same world.
TEST(LoadWorldBeside, CallersMeanwhileWaitForTheWorld) {
    // The world is shared by the whole process, so the one in place is kept and restored for other
    // tests.
    const auto before = live::world();
    // No font is put into this folder, so DejaVu Sans has to come from elsewhere.
    const auto folder = std::filesystem::temp_directory_path() / "kavro-text-beside-fonts";
    std::filesystem::create_directories(folder);
    const auto loaded = live::load_world_beside(folder, {});
    std::shared_ptr<const live::TextWorld> seen_beside;
    // Asks from a second thread before the load has been waited for. The result may be read only
    // after the join below.
    std::thread drawer([&] { seen_beside = live::world(); });
    const auto seen_here = live::world();
    drawer.join();
    ASSERT_TRUE(seen_here);
    ASSERT_TRUE(seen_here->fonts);
    EXPECT_TRUE(seen_here->fonts->has_family("DejaVu Sans"));
    // Equal pointers show that both callers got the same world, not two equal ones.
    EXPECT_EQ(seen_beside, seen_here);
    loaded.wait();
    EXPECT_EQ(live::world(), seen_here);
    live::set_world(before);
    std::filesystem::remove_all(folder);
}
