// The tile shelf behind the side tabs' tiles: items are made once, drawn on the job only when the drawing can start,
// made into textures a few a frame, and a tile that cannot be drawn is not drawn again until asked to retry.
#include "kavro_editor/editor/tile_shelf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "kavro_os/headless.h"
#include "support/frames_until.h"

using namespace kavro_editor;
using kavro_editor::editor::tile_shelf::Pace;
using kavro_editor::editor::tile_shelf::Picture;
using kavro_editor::editor::tile_shelf::Shelf;

namespace {

// What the drawing sees: whether it may start, and how many tiles it drew.
struct Drawing {
    std::atomic<bool> ready{true};
    std::atomic<int> drawn{0};
};

// A shelf of grey levels: item n is a 3 × 2 picture of grey n; a negative item cannot be drawn.
Shelf<int> greys(const std::shared_ptr<Drawing>& drawing, Pace pace = {}) {
    return Shelf<int>(
        [drawing]() -> std::optional<Shelf<int>::Draw> {
            if (!drawing->ready) return std::nullopt;
            return Shelf<int>::Draw([drawing](std::string_view, const int& n) {
                ++drawing->drawn;
                if (n < 0) return Picture{};
                return Picture{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, static_cast<std::uint8_t>(n))};
            });
        },
        "grey-", pace);
}

struct TileShelfTest : ::testing::Test {
    kavro_os::window::Headless window{200, 200};
    ui::Gui gui{window};
    std::shared_ptr<Drawing> drawing = std::make_shared<Drawing>();

    bool pump_until(Shelf<int>& shelf, const std::function<bool()>& done) {
        return support::frames_until([&] { shelf.pump(gui); }, done, std::chrono::seconds(20));
    }
};

TEST_F(TileShelfTest, TilesAreDrawnOnceTheDrawingCanStartAndFailedOnesOnlyOnRetry) {
    drawing->ready = false;
    auto shelf = greys(drawing);
    int made_items = 0;
    const auto ask = [&](int n) {
        return shelf.tile(fmt::format("g{}", n), [&] {
            ++made_items;
            return n;
        });
    };
    for (const int n : {10, 200, -1}) EXPECT_FALSE(ask(n).has_value());
    for (const int n : {10, 200, -1}) EXPECT_FALSE(ask(n).has_value()) << "asked again, not queued again";
    EXPECT_EQ(made_items, 3);
    for (int i = 0; i < 5; ++i) shelf.pump(gui);
    EXPECT_EQ(drawing->drawn, 0) << "nothing is drawn before the drawing can start";
    EXPECT_EQ(shelf.pending(), 3U);

    drawing->ready = true;
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    EXPECT_EQ(drawing->drawn, 3);
    EXPECT_EQ(shelf.made(), 2U);
    for (const int n : {10, 200}) {
        const auto texture = ask(n);
        ASSERT_TRUE(texture.has_value());
        EXPECT_EQ(texture->width, 3);
        EXPECT_EQ(texture->height, 2);
        const auto* image = window.texture_image(texture->id);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->rgba.front(), n);
    }
    EXPECT_FALSE(ask(-1).has_value()) << "the failed tile keeps its placeholder";
    for (int i = 0; i < 5; ++i) shelf.pump(gui);
    EXPECT_EQ(drawing->drawn, 3) << "and is not drawn again";

    shelf.retry_failed();
    EXPECT_FALSE(ask(-1).has_value());
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    EXPECT_EQ(drawing->drawn, 4) << "only the failed tile is drawn again";
    EXPECT_EQ(shelf.made(), 2U);
    EXPECT_EQ(made_items, 4);
}

TEST_F(TileShelfTest, AScreenOfTilesIsDrawnInBatchesAndMadeAFewTexturesAFrame) {
    const std::size_t live = window.live_textures();
    {
        auto shelf = greys(drawing, Pace{4, 2});
        for (int n = 0; n < 11; ++n) (void)shelf.tile(fmt::format("g{}", n), n);
        std::size_t most = 0, before = 0;
        ASSERT_TRUE(pump_until(shelf, [&] {
            most = std::max(most, shelf.made() - before);
            before = shelf.made();
            return shelf.pending() == 0;
        }));
        EXPECT_EQ(shelf.made(), 11U);
        EXPECT_LE(most, 2U) << "at most two textures a frame";
        EXPECT_EQ(window.live_textures(), live + 11);
    }
    EXPECT_EQ(window.live_textures(), live) << "the shelf frees its textures";
}

// A shot key follows what is asked for under it: the same item is drawn once, another item is drawn again into the
// key's own texture (the old picture shown meanwhile only when asked to), and a request still waiting for the key
// gives way to a newer one.
TEST_F(TileShelfTest, AShotKeyIsDrawnAgainIntoItsOwnTextureWhenAskedForWithAnotherItem) {
    using kavro_editor::editor::tile_shelf::Stale;
    auto shelf = greys(drawing);
    const auto grey_of = [&](const std::optional<ui::Texture>& t) {
        const auto* image = t ? window.texture_image(t->id) : nullptr;
        return image == nullptr ? -1 : int(image->rgba.front());
    };
    EXPECT_FALSE(shelf.shot("hover", 10).has_value());
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    const auto first = shelf.shot("hover", 10);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(grey_of(first), 10);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shelf.shot("hover", 10), first);
        shelf.pump(gui);
    }
    EXPECT_EQ(drawing->drawn, 1) << "the same item is not drawn again";

    const int updates = window.texture_updates;
    const std::size_t live = window.live_textures();
    EXPECT_FALSE(shelf.shot("hover", 20).has_value()) << "hidden while the new picture is drawn";
    EXPECT_EQ(shelf.shot("hover", 20, Stale::Keep), first) << "or the old picture kept";
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    const auto second = shelf.shot("hover", 20);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->id, first->id) << "one texture for the key";
    EXPECT_EQ(grey_of(second), 20);
    EXPECT_EQ(window.texture_updates, updates + 1);
    EXPECT_EQ(window.live_textures(), live);

    // Asked for three times before the job could start: only the last is drawn.
    drawing->ready = false;
    const int drawn = drawing->drawn;
    for (const int n : {30, 40, 50}) (void)shelf.shot("hover", n);
    for (int i = 0; i < 3; ++i) shelf.pump(gui);
    drawing->ready = true;
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    EXPECT_EQ(drawing->drawn, drawn + 1);
    EXPECT_EQ(grey_of(shelf.shot("hover", 50)), 50);

    // A picture that cannot be drawn leaves the texture as it was and is not drawn again for the same item.
    (void)shelf.shot("hover", -1);
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    EXPECT_FALSE(shelf.shot("hover", -1).has_value());
    EXPECT_EQ(grey_of(shelf.shot("hover", -1, Stale::Keep)), 50);
    for (int i = 0; i < 3; ++i) shelf.pump(gui);
    EXPECT_EQ(drawing->drawn, drawn + 2);

    // Two keys asked for with equal items hold two textures.
    (void)shelf.shot("panel", 50);
    ASSERT_TRUE(pump_until(shelf, [&] { return shelf.pending() == 0; }));
    ASSERT_TRUE(shelf.shot("panel", 50).has_value());
    EXPECT_NE(shelf.shot("panel", 50)->id, first->id);
}

}  // namespace
