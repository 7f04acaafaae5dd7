// The Motion page's tiles without a window: which tiles a side, a category, a search and a chip give, the grid's
// columns, the preview's frames, the sample landscape and the posed pictures the tile job draws.
#include "kavro_editor/editor/details/motion_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace mt = kavro_editor::editor::motion_tiles;
namespace anim = kavro_core::animation;
using anim::AnimSide;

std::vector<std::string> ids(const mt::Tiles& t) {
    std::vector<std::string> out;
    for (const auto* e : t.entries) out.emplace_back(e->id);
    return out;
}

bool has(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A square of `n` pixels, its top half red and its bottom half blue, opaque.
mt::Picture halves(std::uint32_t n) {
    mt::Picture p{n, n, std::vector<std::uint8_t>(std::size_t{n} * n * 4)};
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            std::uint8_t* px = &p.rgba[(std::size_t{y} * n + x) * 4];
            px[0] = y < n / 2 ? 255 : 0;
            px[2] = y < n / 2 ? 0 : 255;
            px[3] = 255;
        }
    }
    return p;
}

struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};
Px at(const mt::Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
    return {px[0], px[1], px[2], px[3]};
}

TEST(MotionTiles, TheGridHasAtLeastTwoColumnsOfEightyPoints) {
    struct Case {
        float width;
        std::size_t columns;
        float side;
    };
    for (const Case& c : {Case{300, 3, (272.0f - 16) / 3}, Case{120, 2, (92.0f - 8) / 2}, Case{388, 4, 336.0f / 4},
                          Case{387, 4, (359.0f - 24) / 4}, Case{60, 2, (32.0f - 8) / 2}}) {
        SCOPED_TRACE(c.width);
        const auto [columns, side] = mt::grid(c.width);
        EXPECT_EQ(columns, c.columns);
        EXPECT_NEAR(side, c.side, 1e-3);
    }
}

TEST(MotionTiles, SearchCategoryAndChipsNarrowTheTiles) {
    const std::vector<std::string> favourites{"pop", "slide-left", "not-an-animation", "fade"};
    const std::vector<std::string> recent{"zoom-in", "fade"};
    // "from left" finds the slide by its In label, not on the Out side, where it reads "To left".
    auto in_left = mt::tiles(AnimSide::In, {"", "  LEFT   from ", mt::CHIP_ALL});
    EXPECT_TRUE(has(ids(in_left), "slide-left"));
    EXPECT_FALSE(has(ids(in_left), "slide-right"));
    EXPECT_TRUE(in_left.none);
    EXPECT_FALSE(has(ids(mt::tiles(AnimSide::Out, {"", "left from", mt::CHIP_ALL})), "slide-left"));
    EXPECT_TRUE(has(ids(mt::tiles(AnimSide::Out, {"", "to left", mt::CHIP_ALL})), "slide-left"));

    // Nothing matches: the All chip keeps its None tile, the others show nothing at all.
    const auto nothing = mt::tiles(AnimSide::In, {"", "qqq", mt::CHIP_ALL});
    EXPECT_TRUE(nothing.none);
    EXPECT_TRUE(nothing.entries.empty());
    const auto no_favourites = mt::tiles(AnimSide::In, {"", "", mt::CHIP_FAVOURITES});
    EXPECT_FALSE(no_favourites.none);
    EXPECT_TRUE(no_favourites.entries.empty());
    EXPECT_EQ(mt::empty_line(mt::CHIP_FAVOURITES, false), "Star a tile (☆) to keep it here.");
    EXPECT_EQ(mt::empty_line(mt::CHIP_FAVOURITES, true), "No animation matches");

    // Favourites and Recent keep their lists' order (ids not offered on the side are skipped); Used by me keeps
    // the catalogue's; New and Popular have nothing while the library has no index.
    const mt::Filter fav{"", "", mt::CHIP_FAVOURITES, &favourites, &recent};
    EXPECT_EQ(ids(mt::tiles(AnimSide::In, fav)), (std::vector<std::string>{"pop", "slide-left", "fade"}));
    mt::Filter rec = fav;
    rec.chip = mt::CHIP_RECENT;
    EXPECT_EQ(ids(mt::tiles(AnimSide::In, rec)), (std::vector<std::string>{"zoom-in", "fade"}));
    rec.chip = mt::CHIP_USED;
    EXPECT_EQ(ids(mt::tiles(AnimSide::In, rec)), (std::vector<std::string>{"fade", "zoom-in"}));
    for (const std::size_t chip : {mt::CHIP_NEW, mt::CHIP_POPULAR}) {
        rec.chip = chip;
        EXPECT_TRUE(mt::tiles(AnimSide::In, rec).entries.empty()) << chip;
    }
    // A category and a chip together: the zoom favourites only.
    mt::Filter zoom_favs = fav;
    zoom_favs.category = "zoom";
    EXPECT_EQ(ids(mt::tiles(AnimSide::In, zoom_favs)), (std::vector<std::string>{"pop"}));
    // Every tile of a category has it.
    for (const auto* e : mt::tiles(AnimSide::Loop, {"vibration", "", mt::CHIP_ALL}).entries) {
        EXPECT_EQ(anim::category_of(e->id), "vibration") << e->id;
    }
}

TEST(MotionTiles, CategoryPillsAreThoseTheSideHas) {
    for (const AnimSide side : {AnimSide::In, AnimSide::Out, AnimSide::Combo, AnimSide::Loop}) {
        SCOPED_TRACE(static_cast<int>(side));
        const auto pills = mt::categories(side);
        ASSERT_FALSE(pills.empty());
        EXPECT_EQ(pills[0].label, "Every kind");
        std::vector<std::string> keys;
        for (std::size_t i = 1; i < pills.size(); ++i) {
            keys.emplace_back(pills[i].key);
            EXPECT_FALSE(mt::tiles(side, {pills[i].key, "", mt::CHIP_ALL}).entries.empty()) << pills[i].key;
        }
        for (const auto* e : anim::side_list(side)) EXPECT_TRUE(has(keys, anim::category_of(e->id))) << e->id;
    }
    // Wipes and slides come in and go out; a loop neither wipes nor slides.
    const auto loop = mt::categories(AnimSide::Loop);
    for (const std::string_view key : {"mask", "slide"}) {
        EXPECT_TRUE(std::none_of(loop.begin(), loop.end(), [&](const mt::Category& c) { return c.key == key; })) << key;
    }
}

TEST(MotionTiles, SlidesAreLabelledByTheirEdge) {
    struct Case {
        std::string_view id;
        AnimSide side;
        std::string_view label;
    };
    for (const Case& c : {Case{"slide-up", AnimSide::In, "From top"}, Case{"slide-up", AnimSide::Out, "To top"},
                          Case{"slide-down", AnimSide::Combo, "From bottom"},
                          Case{"slide-right", AnimSide::Out, "To right"}, Case{"pop", AnimSide::Out, "Pop"}}) {
        const auto* entry = anim::builtin_entry(c.id);
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_EQ(mt::tile_label(*entry, c.side), c.label) << c.id;
    }
}

TEST(MotionTiles, AHoveredPreviewMovesForTwoSecondsAndHoldsHalfASecond) {
    struct Case {
        double seconds;
        std::int64_t frame;
    };
    for (const Case& c : {Case{0, 0}, Case{0.5, 15}, Case{1.99, 59}, Case{2.1, 59}, Case{2.49, 59}, Case{2.5, 0},
                          Case{2.6, 3}, Case{5.05, 1}, Case{-1, 0}}) {
        EXPECT_EQ(mt::hover_frame(c.seconds), c.frame) << c.seconds;
    }
    EXPECT_EQ(mt::still_frame(AnimSide::In), 12);
    EXPECT_EQ(mt::still_frame(AnimSide::Out), 48);
    EXPECT_EQ(mt::still_frame(AnimSide::Loop), 20);
}

TEST(MotionTiles, PreviewPosesFollowTheSideAndOnlyKeptAnimations) {
    // A fade in starts clear and is at rest once its 1.2 s are over; a fade out ends clear.
    const auto start = mt::preview_pose(AnimSide::In, "fade", 0);
    ASSERT_TRUE(start);
    EXPECT_LT(start->alpha, 0.1);
    EXPECT_FALSE(mt::preview_pose(AnimSide::In, "fade", 40)) << "no pose after the entrance";
    const auto end = mt::preview_pose(AnimSide::Out, "fade", 59);
    ASSERT_TRUE(end);
    EXPECT_LT(end->alpha, 0.1);
    EXPECT_FALSE(mt::preview_pose(AnimSide::Out, "fade", 5)) << "no pose before the exit";
    // A loop moves over the whole clip.
    EXPECT_TRUE(mt::preview_pose(AnimSide::Loop, "pulse", 20));
    // A library id that is not on this computer draws still.
    EXPECT_FALSE(mt::kept("kv-not-here"));
    EXPECT_FALSE(mt::preview_pose(AnimSide::In, "kv-not-here", 0));
    EXPECT_TRUE(mt::kept("pop"));
}

TEST(MotionTiles, TheSampleLandscape) {
    const mt::Picture& s = mt::sample_picture();
    ASSERT_EQ(s.width, 144U);
    ASSERT_EQ(s.height, 144U);
    struct Case {
        std::uint32_t x, y;
        Px colour;
    };
    // Sky at the top left, the sun, the hills low in the middle, the ground at the far left under the sky.
    for (const Case& c : {Case{0, 0, {30, 78, 214, 255}}, Case{94, 64, {254, 243, 199, 255}},
                          Case{72, 140, {20, 83, 45, 255}}, Case{0, 100, {249, 143, 50, 255}}}) {
        const Px p = at(s, c.x, c.y);
        EXPECT_TRUE(p == c.colour) << c.x << "," << c.y << ": " << p.r << " " << p.g << " " << p.b << " " << p.a;
    }
    EXPECT_TRUE(std::all_of(s.rgba.begin() + 3, s.rgba.end(), [&, i = std::size_t{3}](std::uint8_t v) mutable {
        const bool alpha = (i++ % 4) == 3;
        return !alpha || v == 255;
    }));
}

TEST(MotionTiles, ACentredSquareCutsTheLongerSideEqually) {
    kavro_media::picture::Picture wide{std::vector<std::uint8_t>(4 * 2 * 4), 4, 2};
    for (std::size_t i = 0; i < 8; ++i) wide.rgba[i * 4] = static_cast<std::uint8_t>(i % 4);  // red = column
    const mt::Picture square = mt::centred_square(wide);
    ASSERT_EQ(square.width, 2U);
    ASSERT_EQ(square.height, 2U);
    EXPECT_EQ(at(square, 0, 0).r, 1);
    EXPECT_EQ(at(square, 1, 1).r, 2);
    EXPECT_EQ(mt::centred_square({}).width, 0U);
}

TEST(MotionTiles, APosedPictureMovesTurnsScalesFadesAndReveals) {
    const mt::Picture square = halves(32);
    constexpr std::uint32_t N = 64;
    const auto drawn = [&](anim::ClipPose pose) { return mt::posed(square, pose, N); };
    // At rest: the picture fills the box.
    const auto rest = mt::posed(square, std::nullopt, N);
    EXPECT_EQ(at(rest, 5, 5).r, 255);
    EXPECT_EQ(at(rest, 5, 60).b, 255);
    EXPECT_EQ(at(rest, 60, 60).a, 255);

    anim::ClipPose moved;
    moved.dx = 0.5;  // half the box to the right
    const auto m = drawn(moved);
    EXPECT_EQ(at(m, 10, 10).a, 0);
    EXPECT_EQ(at(m, 50, 10).r, 255);

    anim::ClipPose turned;
    turned.rotate = 90;  // the red top turns to the right side
    const auto t = drawn(turned);
    EXPECT_EQ(at(t, 60, 32).r, 255);
    EXPECT_EQ(at(t, 4, 32).b, 255);

    anim::ClipPose small;
    small.scale = 0.5;
    const auto s = drawn(small);
    EXPECT_EQ(at(s, 4, 4).a, 0);
    EXPECT_EQ(at(s, 30, 20).r, 255);

    anim::ClipPose faded;
    faded.alpha = 0.5;
    EXPECT_EQ(at(drawn(faded), 32, 10).a, 128);

    anim::ClipPose squeezed;
    squeezed.sx = 0.5;
    const auto q = drawn(squeezed);
    EXPECT_EQ(at(q, 4, 32).a, 0);
    EXPECT_EQ(at(q, 32, 32).a, 255);

    struct Reveal {
        anim::RevealFrom from;
        std::uint32_t in_x, in_y, out_x, out_y;
    };
    for (const Reveal& r :
         {Reveal{anim::RevealFrom::Left, 10, 32, 20, 32}, Reveal{anim::RevealFrom::Right, 60, 32, 40, 32},
          Reveal{anim::RevealFrom::Top, 32, 10, 32, 20}, Reveal{anim::RevealFrom::Bottom, 32, 60, 32, 40},
          Reveal{anim::RevealFrom::HCentre, 32, 32, 10, 32}, Reveal{anim::RevealFrom::VCentre, 32, 32, 32, 10},
          Reveal{anim::RevealFrom::Circle, 32, 36, 4, 4}}) {
        SCOPED_TRACE(static_cast<int>(r.from));
        anim::ClipPose wipe;
        wipe.reveal = std::pair{r.from, 0.25};
        const auto w = drawn(wipe);
        EXPECT_EQ(at(w, r.in_x, r.in_y).a, 255);
        EXPECT_EQ(at(w, r.out_x, r.out_y).a, 0);
    }
    anim::ClipPose open;
    open.reveal = std::pair{anim::RevealFrom::Left, 1.0};
    EXPECT_EQ(drawn(open).rgba, rest.rgba);
}

TEST(MotionTiles, ATileIsDrawnOverTheThumbnailOrTheSample) {
    auto thumb = std::make_shared<kavro_media::picture::Picture>();
    thumb->width = 40;
    thumb->height = 20;
    thumb->rgba.assign(40 * 20 * 4, 0);
    for (std::size_t i = 0; i < 800; ++i) {
        thumb->rgba[i * 4 + 1] = 200;
        thumb->rgba[i * 4 + 3] = 255;
    }
    const auto over_thumb = mt::draw_tile({AnimSide::In, "pop", 59, thumb});
    EXPECT_EQ(over_thumb.width, mt::TILE_PIXELS);
    EXPECT_EQ(at(over_thumb, 48, 48).g, 200);
    const auto over_sample = mt::draw_tile({AnimSide::In, "pop", 59, nullptr});
    EXPECT_EQ(over_sample.rgba, mt::posed(mt::sample_picture(), std::nullopt).rgba) << "at rest after the entrance";
    // At the start of a fade in the picture is faint.
    const auto faint = mt::draw_tile({AnimSide::In, "fade", 0, thumb});
    EXPECT_LT(at(faint, 48, 48).a, 40);
    // Keys tell the pictures apart.
    EXPECT_NE(mt::tile_key(AnimSide::In, "pop", 3, ""), mt::tile_key(AnimSide::In, "pop", 3, "a.png"));
    EXPECT_NE(mt::tile_key(AnimSide::In, "pop", 3, ""), mt::tile_key(AnimSide::Out, "pop", 3, ""));
}

}  // namespace
