/*
 * Draws small pictures through the renderer and compares the pixels read back with values worked
 * out on the CPU. Most tests describe a layer with whole_box or LayerDraw::frame_filling, change
 * one property such as blend, crop, turn or mask, record the draw on an encoder and sample the
 * returned RGBA rows. Moving the encoder into finish or finish_read ends the recording, so
 * everything a frame needs must be recorded before that. Expected colours are premultiplied and on
 * a scale of 0 to 255.
 */
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {

using testing::at;
using testing::flat;
using testing::near;

constexpr std::uint32_t W = 16, H = 12;

// Draws `pic` as a layer covering the middle of a W × H frame cleared to `ground`, and reads the frame back.
std::vector<std::uint8_t> over_ground(Renderer& r, const Colour& ground, const Picture& pic, LayerDraw d) {
    auto enc = r.begin();
    auto frame = r.target(enc, W, H);
    // A second target of the frame's size is handed to the draw along with the frame. The blend
    // tests all come through here, while draws elsewhere that keep the normal mode pass nullptr
    // for it.
    auto under = r.target(enc, W, H);
    r.clear_pass(enc, frame, ground);
    auto tex = r.upload(enc, pic, 1);
    r.draw(enc, frame, &under, tex, d, W, H);
    return r.finish_read(std::move(enc), frame);
}

// Picture and kept area both equal the box, so nothing is cropped, and a test changes only the
// field it is about. The centre is in frame pixels: 8 x 6 about (8, 6) covers x 4 to 12 and y 3 to
// 9.
LayerDraw whole_box(double bw, double bh, double cx, double cy) {
    LayerDraw d;
    d.box_w = bw;
    d.box_h = bh;
    d.centre = {cx, cy};
    d.picture = {0, 0, bw, bh};
    d.kept = {0, 0, bw, bh};
    return d;
}

TEST(DrawPicture, SolidLayerOverEachGroundIsPremultipliedSourceOver) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        Colour ground;
        std::array<std::uint8_t, 4> layer;
        double opacity;
    };
    const Case cases[] = {
        {"opaque over black", {0, 0, 0, 1}, {200, 100, 50, 255}, 1.0},
        {"opaque over clear", {0, 0, 0, 0}, {200, 100, 50, 255}, 1.0},
        {"half alpha over colour", {0.2, 0.4, 0.6, 1}, {200, 100, 50, 128}, 1.0},
        {"half opacity over colour", {0.2, 0.4, 0.6, 1}, {255, 255, 255, 255}, 0.5},
        {"half alpha over clear", {0, 0, 0, 0}, {255, 0, 0, 128}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = whole_box(8, 6, 8, 6);
        d.opacity = c.opacity;
        auto frame = over_ground(*rnd, c.ground, flat(1, 4, 4, c.layer), d);
        // Premultiplied on upload with rounding half up, then source-over with the opacity applied to all four.
        const double a = c.layer[3] / 255.0;
        const double k = c.opacity;
        std::array<double, 4> src{};
        // Adding 127 before the division and cutting off the fraction rounds to the nearest whole
        // number: 200 at alpha 128 gives floor(25727 / 255) = 100. The opacity comes afterwards
        // and is not rounded here.
        for (int i = 0; i < 3; ++i) src[i] = std::floor((c.layer[i] * c.layer[3] + 127) / 255.0) * k;
        src[3] = c.layer[3] * k;
        std::array<double, 4> want{};
        // White at half opacity over a red of 0.2 gives 127.5 + 51 * 0.5 = 153.
        for (int i = 0; i < 4; ++i) want[i] = src[i] + c.ground[i] * 255 * (1 - a * k);
        EXPECT_TRUE(near(at(frame, W, 8, 6), want));
        // Outside the box the ground is untouched.
        EXPECT_TRUE(
            near(at(frame, W, 1, 1), {c.ground[0] * 255, c.ground[1] * 255, c.ground[2] * 255, c.ground[3] * 255}));
    }
}

// The separable blend functions on straight colour, as the compositing standard gives them.
double blend_ref(int mode, double cb, double cs) {
    // The first argument is the backdrop and the second the source. The source picks the branch:
    // up to 0.5 it multiplies, above that it screens.
    auto hard = [](double b, double s) { return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1); };
    // The case numbers must follow the values of Blend and the order of the names in the next
    // test, because one counter drives all three. Normal has no case of its own and falls to the
    // default, which returns the source.
    switch (mode) {
        case 1:
            return std::min(cb, cs);
        case 2:
            return std::max(cb, cs);
        case 3:
            return cb * cs;
        case 4:
            return cb + cs - cb * cs;
        case 5:
            // Overlay is hard light with the two colours exchanged, so here the backdrop picks the
            // branch.
            return hard(cs, cb);
        case 6:
            return hard(cb, cs);
        case 7: {
            if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
            // The polynomial and the square root meet at 0.25, where both give 0.5, so the curve
            // has no jump.
            double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            return cb + (2 * cs - 1) * (d - cb);
        }
        case 8:
            // The test for a white backdrop must come before the one for a zero source: with both
            // true the result is 1, not 0. The second test also keeps the division away from zero.
            return cb >= 1 ? 1 : cs <= 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
        case 9:
            // The same order mirrored: a black backdrop stays black even under a full source, for
            // which 1 - cs would be zero.
            return cb <= 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
        case 10:
            return std::abs(cb - cs);
        case 11:
            return cb + cs - 2 * cb * cs;
        default:
            return cs;
    }
}

TEST(DrawPicture, EachBlendModeOnTwoKnownColours) {
    KAVRO_NEED_GPU();
    // Over this ground the three channels take different branches. In soft light, red (0.90 over
    // 0.2) uses the polynomial, green (0.502 over 0.6) the square root, and blue (0.16 over 0.9)
    // the darkening half.
    const std::array<std::uint8_t, 4> top{230, 128, 40, 255};
    const Colour ground{0.2, 0.6, 0.9, 1};
    const char* names[] = {"normal",     "darken",     "lighten",     "multiply",     "screen",     "overlay",
                           "hard light", "soft light", "colour burn", "colour dodge", "difference", "exclusion"};
    for (int mode = 0; mode < 12; ++mode) {
        SCOPED_TRACE(names[mode]);
        auto d = whole_box(8, 6, 8, 6);
        d.blend = static_cast<kavro_core::looks::Blend>(mode);
        auto frame = over_ground(*rnd, ground, flat(2, 4, 4, top), d);
        std::array<double, 4> want{0, 0, 0, 255};
        for (int i = 0; i < 3; ++i) {
            // Both opaque: the result is the blend function itself.
            const double cb = std::round(ground[i] * 255) / 255;
            want[i] = std::clamp(blend_ref(mode, cb, top[i] / 255.0), 0.0, 1.0) * 255;
        }
        EXPECT_TRUE(near(at(frame, W, 8, 6), want, 2.0));
    }
}

// These are the limits of the two formulas. With a white backdrop burn has 1 - 1 = 0 to divide,
// and with a black one dodge has 0, so the layer's colour makes no difference.
TEST(DrawPicture, ColourBurnKeepsWhiteAndDodgeKeepsBlack) {
    KAVRO_NEED_GPU();
    auto burn = whole_box(8, 6, 8, 6);
    burn.blend = kavro_core::looks::Blend::ColorBurn;
    EXPECT_TRUE(near(at(over_ground(*rnd, {1, 1, 1, 1}, flat(3, 2, 2, {10, 20, 30, 255}), burn), W, 8, 6),
                     {255, 255, 255, 255}));
    auto dodge = burn;
    dodge.blend = kavro_core::looks::Blend::ColorDodge;
    EXPECT_TRUE(
        near(at(over_ground(*rnd, {0, 0, 0, 1}, flat(3, 2, 2, {250, 240, 230, 255}), dodge), W, 8, 6), {0, 0, 0, 255}));
}

// A gradient whose red grows with x and green with y, so every pixel says where it came from.
Picture gradient() {
    return testing::picture(4, 8, 8, [](std::uint32_t x, std::uint32_t y) {
        // Steps of 32 starting at 16 give 16 to 240, far enough apart that a sample from the
        // neighbouring pixel fails the comparison.
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 32 + 16),
                                           static_cast<std::uint8_t>(y * 32 + 16), 0, 255};
    });
}

TEST(DrawPicture, CropAndFlipOnAGradient) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        bool flip_x, flip_y;
        // The kept area is x, y, width and height in the box, not in the picture. A flip therefore
        // changes which picture pixels appear in it, but not where it lies.
        Rect4 kept;
    };
    const Case cases[] = {
        {"plain", false, false, {0, 0, 8, 8}},
        {"flip x", true, false, {0, 0, 8, 8}},
        {"flip y", false, true, {0, 0, 8, 8}},
        {"crop the left half", false, false, {4, 0, 4, 8}},
        {"flip x keeps the crop where it is", true, false, {4, 0, 4, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 8 × 8 box sits at (4, 2)..(12, 10) of the frame, one picture pixel per frame pixel.
        auto d = whole_box(8, 8, 8, 6);
        d.flip_x = c.flip_x;
        d.flip_y = c.flip_y;
        d.kept = c.kept;
        auto frame = over_ground(*rnd, {0, 0, 1, 1}, gradient(), d);
        for (std::uint32_t by = 0; by < 8; ++by) {
            for (std::uint32_t bx = 0; bx < 8; ++bx) {
                // Only x is tested because every case keeps the full height.
                const bool kept = bx >= c.kept[0] && bx < c.kept[0] + c.kept[2];
                // With the flip, box column 4 shows picture column 3, whose red is 3 * 32 + 16 =
                // 112.
                const std::uint32_t px = c.flip_x ? 7 - bx : bx;
                const std::uint32_t py = c.flip_y ? 7 - by : by;
                std::array<double, 4> want = kept ? std::array<double, 4>{px * 32.0 + 16, py * 32.0 + 16, 0, 255}
                                                  : std::array<double, 4>{0, 0, 255, 255};
                ASSERT_TRUE(near(at(frame, W, bx + 4, by + 2), want)) << "box pixel " << bx << ", " << by;
            }
        }
    }
}

// A scale of zero, or a scale or rotation that is not finite, must leave every pixel of the frame
// as it was cleared, not only those under the box.
TEST(DrawPicture, DegenerateTransformsDrawNothing) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        std::array<double, 2> scale;
        double rotation;
    };
    const Case cases[] = {{"zero scale", {0, 1}, 0},
                          {"NaN scale", {std::nan(""), 1}, 0},
                          {"NaN rotation", {1, 1}, std::nan("")},
                          {"infinite scale", {INFINITY, 1}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = whole_box(8, 6, 8, 6);
        d.scale = c.scale;
        d.rotation = c.rotation;
        auto frame = over_ground(*rnd, {0, 0, 0, 1}, flat(5, 2, 2, {255, 255, 255, 255}), d);
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) ASSERT_TRUE(near(at(frame, W, x, y), {0, 0, 0, 255}));
        }
    }
}

// The picture has neither pixels nor size and the frame is asked for as 0 x 0, yet recording,
// drawing and reading must all go through.
TEST(DrawPicture, ZeroSizePictureAndZeroSizeFrameStillComeBack) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto frame = rnd->target(enc, 0, 0);
    rnd->clear_pass(enc, frame, {1, 0, 0, 1});
    auto tex = rnd->upload(enc, Picture{9, nullptr, 0, 0, std::nullopt}, 1);
    rnd->draw(enc, frame, nullptr, tex, whole_box(0, 0, 0, 0), 1, 1);
    auto rows = rnd->finish_read(std::move(enc), frame);
    // Four bytes are one RGBA pixel: a target of no size is made 1 x 1, and it still holds the red
    // it was cleared to.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(near(at(rows, 1, 0, 0), {255, 0, 0, 255}));
}

TEST(DrawPicture, UploadPremultipliesOnlyWhatIsNotOpaque) {
    KAVRO_NEED_GPU();
    struct Case {
        std::array<std::uint8_t, 4> in;
        std::array<double, 4> out;
    };
    // Opaque pixels must come through unchanged. At alpha 128 the values 200, 100 and 50 become
    // 100, 50 and 25, and at alpha 0 the white is lost altogether.
    const Case cases[] = {{{200, 100, 50, 128}, {100, 50, 25, 128}},
                          {{200, 100, 50, 255}, {200, 100, 50, 255}},
                          {{255, 255, 255, 0}, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.in[3]));
        auto enc = rnd->begin();
        auto tex = rnd->upload(enc, flat(6, 3, 2, c.in), 1);
        // Wrapping the uploaded texture as a target lets it be read back directly, so the exact
        // comparison sees the upload alone, with no draw in between.
        Target t{tex.texture, 3, 2};
        auto rows = rnd->finish_read(std::move(enc), t);
        EXPECT_TRUE(near(at(rows, 3, 2, 1), c.out, 0));
    }
}

// A picture's rows land where they belong at any width (a device lays an image's rows out at its own pitch), and it
// is drawn and read back as it was uploaded, its transparency premultiplied.
TEST(DrawPicture, APictureIsDrawnAsUploadedAtEveryWidth) {
    KAVRO_NEED_GPU();
    // The rows are 4, 12, 148, 244 and 2564 bytes long. None is a multiple of 8, so a copy that
    // ignores a padded row pitch would shift the later rows.
    const std::array<std::array<std::uint32_t, 2>, 5> sizes{{{1, 1}, {3, 2}, {37, 5}, {61, 3}, {641, 2}}};
    auto colour = [](std::uint32_t x, std::uint32_t y) {
        // The casts wrap past 255, which is harmless because the expected values come from the
        // same function. Every third column is opaque and the others are partly transparent, so
        // both upload paths meet within one row.
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 7 + y), std::uint8_t(255 - x), std::uint8_t(y * 40),
                                           std::uint8_t(x % 3 == 0 ? 255 : 90 + y)};
    };
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, w, h);
        rnd->clear_pass(enc, frame, {0, 0, 0, 0});
        auto tex = rnd->upload(enc, testing::picture(8, w, h, colour), 1);
        rnd->draw(enc, frame, nullptr, tex, whole_box(w, h, w / 2.0, h / 2.0), w, h);
        auto rows = rnd->finish_read(std::move(enc), frame);
        // The size is asserted first because the loops below index into the rows.
        ASSERT_EQ(rows.size(), std::size_t{w} * h * 4);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const auto c = colour(x, y);
                const double a = c[3];
                ASSERT_TRUE(
                    near(at(rows, w, x, y),
                         {std::round(c[0] * a / 255), std::round(c[1] * a / 255), std::round(c[2] * a / 255), a}, 1))
                    << x << ", " << y;
            }
        }
    }
}

// A texture uploaded again while the frame is still being recorded keeps what the frame drew from it before.
TEST(DrawPicture, UploadingIntoATextureTheFrameHasDrawnKeepsWhatWasDrawn) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto first = rnd->target(enc, W, H), second = rnd->target(enc, W, H);
    auto tex = rnd->upload(enc, flat(10, W, H, {200, 10, 10, 255}), 1);
    rnd->draw(enc, first, nullptr, tex, whole_box(W, H, W / 2.0, H / 2.0), W, H, Colour{0, 0, 0, 1});
    // The last argument offers the earlier texture for reuse. The draw into first is only recorded
    // at this point, so overwriting the pixels in place would turn that target blue as well.
    auto again = rnd->upload(enc, flat(11, W, H, {10, 10, 200, 255}), 1, &tex);
    rnd->draw(enc, second, nullptr, again, whole_box(W, H, W / 2.0, H / 2.0), W, H, Colour{0, 0, 0, 1});
    rnd->finish(std::move(enc));
    for (const auto& [target, want] :
         {std::pair{first, std::array<double, 4>{200, 10, 10, 255}}, {second, {10, 10, 200, 255}}}) {
        // Each target is read with a new encoder after the frame has finished, so what is compared
        // is the final content of both.
        auto read = rnd->begin();
        auto rows = rnd->finish_read(std::move(read), target);
        EXPECT_TRUE(near(at(rows, W, 5, 5), want, 0));
    }
}

TEST(DrawPicture, PictureWiderThanTheDeviceLimitIsScaledDown) {
    KAVRO_NEED_GPU();
    // The test counts on a device limit below 40000. With a limit of 16384, for example, the
    // height would shrink to 2 * 16384 / 40000 = 0.8, which is why the texture is also checked to
    // keep at least one row.
    const std::uint32_t wide = 40000;
    auto enc = rnd->begin();
    auto tex = rnd->upload(enc, flat(7, wide, 2, {10, 200, 30, 255}), 1);
    EXPECT_LT(tex.width(), wide);
    EXPECT_GE(tex.height(), 1u);
    auto rows = rnd->finish_read(std::move(enc), Target{tex.texture, tex.width(), tex.height()});
    // The last column is the one a copy that stops short would miss. A flat colour stays exact
    // under any scaling, so no tolerance is needed.
    EXPECT_TRUE(near(at(rows, tex.width(), tex.width() - 1, 0), {10, 200, 30, 255}, 0));
}

TEST(DrawPicture, SolidColoursAreMadeOnce) {
    KAVRO_NEED_GPU();
    const auto& a = rnd->solid(1, 2, 3, 4);
    const auto& b = rnd->solid(1, 2, 3, 4);
    EXPECT_EQ(a.texture, b.texture);
    // Only alpha differs here, so it has to be part of what tells one kept colour from another.
    EXPECT_NE(a.texture, rnd->solid(1, 2, 3, 5).texture);
}

}  // namespace
}  // namespace kavro_render::gpu

namespace kavro_render::gpu {
namespace {

TEST(DrawPicture, MasksShowTheirShapeAndInvert) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* shape;
        bool invert;
        bool centre_shown, corner_shown;
    };
    const Case cases[] = {{"circle", false, true, false},
                          {"circle", true, false, true},
                          {"rect", false, true, false},
                          {"star", false, true, false},
                          {"heart", false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << (c.invert ? " inverted" : ""));
        constexpr std::uint32_t N = 40;
        auto d = LayerDraw::frame_filling(N, N, {0, 0, N, N});
        // 0.6 of 40 pixels is 24, so the shape lies between 8 and 32 on each axis. It covers the
        // sample at (20, 21) and stays well clear of the one at (1, 1).
        auto mask = kavro_core::looks::Mask::of_shape(c.shape, 0.6, 0.6);
        mask.invert = c.invert;
        d.mask = mask;
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, N, N);
        rnd->clear_pass(enc, frame, {0, 0, 0, 0});
        auto tex = rnd->upload(enc, testing::flat(8, 2, 2, {255, 255, 255, 255}), 1);
        rnd->draw(enc, frame, nullptr, tex, d, N, N);
        auto rows = rnd->finish_read(std::move(enc), frame);
        // Half cover decides between shown and hidden, so the exact softness of an edge does not
        // matter in this test.
        EXPECT_EQ(testing::at(rows, N, 20, 21)[3] > 128, c.centre_shown);
        EXPECT_EQ(testing::at(rows, N, 1, 1)[3] > 128, c.corner_shown);
    }
}

// A mask's edge on the GPU: hard without feather, a ramp through half cover on the edge with it, and the mask's
// centre, size and turn placed in the box as the editor's handles place them.
TEST(DrawPicture, MaskEdgesFeatherAndPlacement) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t N = 100;
    auto circle = [](double feather) {
        auto m = kavro_core::looks::Mask::of_shape("circle", 0.6, 0.6);  // radius 30 pixels about (50, 50)
        m.feather = feather;                                             // 40: a soft edge 10 pixels wide
        return m;
    };
    auto bar = kavro_core::looks::Mask::of_shape("rect", 0.6, 0.2);  // 60 × 20 pixels, turned upright
    // Upright, the bar covers x 60 to 80 and y 20 to 80. Each of its three samples catches one
    // mistake: without the turn (70, 24) would be empty and (84, 50) covered, and without the
    // shift (50, 50) would be covered.
    bar.rotation = 90;
    bar.x = 0.2;  // centred on (70, 50)
    struct Case {
        const char* what;
        kavro_core::looks::Mask mask;
        std::uint32_t x, y;
        int lo, hi;  // the alpha of the pixel lies in [lo, hi]
    };
    // The circle's right edge is at x = 80. With feather 40 the ramp runs from 75 to 85, so 73 is
    // still full, 77 and 83 lie on its two slopes, and 86 is past it. The ranges are wide on the
    // ramp because only its direction and its middle are fixed.
    const Case cases[] = {
        {"hard: just inside", circle(0), 78, 50, 250, 255},  {"hard: just outside", circle(0), 81, 50, 0, 5},
        {"soft: well inside", circle(40), 73, 50, 250, 255}, {"soft: inside the ramp", circle(40), 77, 50, 150, 249},
        {"soft: on the edge", circle(40), 80, 50, 80, 170},  {"soft: outside the ramp", circle(40), 83, 50, 5, 100},
        {"soft: beyond it", circle(40), 86, 50, 0, 5},       {"turned bar: its top end", bar, 70, 24, 250, 255},
        {"turned bar: beside it", bar, 84, 50, 0, 5},        {"turned bar: the box centre", bar, 50, 50, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = LayerDraw::frame_filling(N, N, {0, 0, N, N});
        d.mask = c.mask;
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, N, N);
        rnd->clear_pass(enc, frame, {0, 0, 0, 0});
        auto tex = rnd->upload(enc, testing::flat(8, 2, 2, {255, 255, 255, 255}), 1);
        rnd->draw(enc, frame, nullptr, tex, d, N, N);
        auto rows = rnd->finish_read(std::move(enc), frame);
        const int alpha = testing::at(rows, N, c.x, c.y)[3];
        EXPECT_GE(alpha, c.lo);
        EXPECT_LE(alpha, c.hi);
    }
}

// A pen square over the middle half of the box: hand-checked coverage of pixels 2 to 5 on an 8 × 8 box.
kavro_core::looks::Mask pen_square() {
    auto m = kavro_core::looks::Mask::of_shape("pen", 0.5, 0.5);
    // Points are fractions of the box, listed in order around the outline: on 8 pixels 0.25 falls
    // on 2 and 0.75 on 6. The two empty members leave the sides straight.
    m.pen = {{0.25, 0.25, {}, {}}, {0.75, 0.25, {}, {}}, {0.75, 0.75, {}, {}}, {0.25, 0.75, {}, {}}};
    return m;
}

TEST(DrawPicture, DrawnMasksShowTheirBitmap) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        bool invert;
        double turn;
    };
    // A layer box of 8 × 8 pixels lies at (4, 2) on a 16 × 12 frame; its mask covers box pixels 2 to 5.
    for (const auto& c : {Case{"plain", false, 0}, Case{"inverted", true, 0}, Case{"layer turned", false, 90}}) {
        SCOPED_TRACE(c.name);
        auto d = whole_box(8, 8, 8, 6);
        d.rotation = c.turn;
        auto mask = pen_square();
        mask.invert = c.invert;
        d.mask = mask;
        const auto frame = over_ground(*rnd, {0, 0, 0, 0}, flat(1, 8, 8, {255, 255, 255, 255}), d);
        // Every pixel but the box's own soft edge.
        for (std::uint32_t y = 3; y < 9; ++y) {
            for (std::uint32_t x = 5; x < 11; ++x) {
                // These are frame pixels: the box starts at (4, 2), so box pixels 2 to 5 become x
                // 6 to 9 and y 4 to 7.
                const bool in_square = x >= 6 && x < 10 && y >= 4 && y < 8;
                SCOPED_TRACE(::testing::Message() << x << "," << y);
                // The comparison binds before the ?:, so inverting swaps the two results: a pixel
                // in the square is 255 when plain and 0 when inverted. Both are exact, as the
                // square's edges fall on pixel borders.
                EXPECT_EQ(at(frame, W, x, y)[3], in_square != c.invert ? 255 : 0);
            }
        }
    }
}

TEST(DrawPicture, MaskBitmapsAreMadeAtTheBoxSizeAndTheSixLastAreKept) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    const auto made = [&] { return rnd->mask_bitmaps_made(); };
    // All counts are relative to this one, so bitmaps made before the test do not disturb it.
    const auto start = made();
    auto first = rnd->mask_texture(enc, pen_square(), 100.5, 40.4);
    ASSERT_TRUE(first.has_value());
    // The box size is rounded to the nearest pixel: 100.5 gives 101 and 40.4 gives 40.
    EXPECT_EQ(first->width(), 101u);
    EXPECT_EQ(first->height(), 40u);
    EXPECT_EQ(made(), start + 1);
    (void)rnd->mask_texture(enc, pen_square(), 100.5, 40.4);
    EXPECT_EQ(made(), start + 1) << "the same mask at the same size is kept";
    // Six other masks: the first becomes the seventh most recent and is dropped.
    for (int i = 1; i <= 6; ++i) {
        auto other = pen_square();
        // A small shift is enough to make a different mask, so each round needs a new bitmap.
        other.x = 0.01 * i;
        ASSERT_TRUE(rnd->mask_texture(enc, other, 100.5, 40.4).has_value());
    }
    // One for the first mask and six for the others.
    EXPECT_EQ(made(), start + 7);
    (void)rnd->mask_texture(enc, pen_square(), 100.5, 40.4);
    // The first mask has been dropped by now, so asking for it again makes an eighth bitmap.
    EXPECT_EQ(made(), start + 8);
    // Masks that give no bitmap, and boxes no bitmap can have, give none.
    auto empty = kavro_core::looks::Mask::of_shape("pen", 0.5, 0.5);
    // A pen mask without points has no outline to fill. The two calls after it have a valid mask
    // but a box that is not a number or is far too large.
    EXPECT_FALSE(rnd->mask_texture(enc, empty, 10, 10).has_value());
    EXPECT_FALSE(rnd->mask_texture(enc, pen_square(), NAN, 10).has_value());
    EXPECT_FALSE(rnd->mask_texture(enc, pen_square(), 1e12, 10).has_value());
    rnd->finish(std::move(enc));
}

}  // namespace
}  // namespace kavro_render::gpu
