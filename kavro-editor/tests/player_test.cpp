// The player's sizes, frame numbers, snapshot names and drawn-frame cache.
#include <gtest/gtest.h>

#include <cmath>

#include "kavro_editor/editor/player.h"

namespace player_test {

using namespace kavro_editor::editor::player;
using Size = std::pair<std::uint32_t, std::uint32_t>;

// Qualities 0 to 3 give short sides of 1080, 540, 360 and 270, and a number past the last, such as
// 9, counts as 3. The long side follows from the shape and is cut to an even number: 2.35 × 270 =
// 634.5 becomes 634.
TEST(PreviewSize, ShortSideByQualityAndEvenLongSide) {
    struct Case {
        const char* frame;
        std::uint8_t quality;
        Size size;
    };
    for (const Case& c : {Case{"16:9", 1, {960, 540}}, Case{"9:16", 1, {540, 960}}, Case{"16:9", 0, {1920, 1080}},
                          Case{"16:9", 2, {640, 360}}, Case{"4:3", 3, {360, 270}}, Case{"1:1", 0, {1080, 1080}},
                          Case{"2.35:1", 3, {634, 270}}, Case{"16:9", 9, {480, 270}}}) {
        SCOPED_TRACE(testing::Message() << c.frame << " q" << int(c.quality));
        EXPECT_EQ(preview_dims(c.frame, c.quality), c.size);
    }
}

// Points times pixels per point give the size on screen. When that shape is within about a pixel
// of the preview's, the size is the largest whole multiple of the shape that fits: 858 × 482 holds
// 16:9 53 times, hence 848 × 477. A clearly different shape, 1000 × 482, is left alone.
TEST(PreviewSize, RenderSizeIsTheSmallerOfScreenAndPreview) {
    struct Case {
        float w, h, ppp;
        Size preview;
        Size size;
    };
    for (const Case& c : {
             Case{800, 450, 2, {1920, 1080}, {1600, 900}},    // the screen is smaller than the full preview
             Case{800, 450, 2, {640, 360}, {640, 360}},       // Medium is smaller than the screen
             Case{1600, 900, 2, {1920, 1080}, {1920, 1080}},  // never past 1920 on the long side
             Case{0.3f, 450, 1, {1920, 1080}, {2, 450}},      // a sliver still draws two pixels
             Case{858, 482, 1, {1920, 1080}, {848, 477}},     // a pixel off the project's shape: drawn at the shape
             Case{1000, 482, 1, {1920, 1080}, {1000, 482}},   // far from it (a wider picture): as on screen
             Case{700, 298, 1, {634, 270}, {634, 270}},       // 2.35:1 at low quality, smaller than the screen
         }) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.ppp);
        EXPECT_EQ(render_size(c.w, c.h, c.ppp, c.preview), c.size);
    }
}

TEST(PreviewSize, DrawnAtHalfSizeOnlyWhileAGestureGoesOn) {
    using namespace std::chrono_literals;
    // A fixed time an hour past the clock's epoch makes the remaining milliseconds exact and
    // leaves room to subtract the ages below.
    const auto now = std::chrono::steady_clock::time_point{} + 1h;
    struct Case {
        const char* what;
        std::optional<std::string> key;
        std::uint64_t merge_edits;
        std::chrono::milliseconds ago;
        std::optional<std::chrono::milliseconds> left;
    };
    // A gesture is going on only while it has a key, its edit number is still the newest (7 here)
    // and less than 250 ms have passed. The result is the time left, 250 - 100 = 150; at exactly
    // 250 it is over. A last edit in the future counts as no gesture.
    for (const Case& c : {
             Case{"a slider edit just now", "adjust-exposure", 7, 0ms, 250ms},
             Case{"the last edit 100 ms ago", "adjust-exposure", 7, 100ms, 150ms},
             Case{"paused for the quiet time", "adjust-exposure", 7, 250ms, std::nullopt},
             Case{"an edit without a gesture", std::nullopt, 7, 0ms, std::nullopt},
             Case{"another edit came after the gesture's (undo)", "adjust-exposure", 6, 0ms, std::nullopt},
             Case{"a clock that went back", "adjust-exposure", 7, -5ms, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        kavro_editor::editor::edit::Editing editing;
        editing.edit_count = 7;
        editing.merge_key = c.key;
        editing.merge_edits = c.merge_edits;
        editing.merge_at = now - c.ago;
        EXPECT_EQ(drag_left(editing, now), c.left);
    }
    // Each side is halved but never falls below 2 pixels: 3 / 2 and 2 / 2 would both give 1.
    EXPECT_EQ(drag_size({858, 482}), (Size{429, 241}));
    EXPECT_EQ(drag_size({3, 2}), (Size{2, 2}));
}

// The timecode is 1.5 s × 30 fps = frame 45, one second and 15 frames, with hyphens since a colon
// is not allowed in file names everywhere. Two stars leave a single underscore, and so do the two
// bytes of é. An empty or blank name falls back to "Kavro", while one made of replaced characters
// does not.
TEST(Snapshot, NameKeepsPlainCharactersAndAddsTheTimecode) {
    struct Case {
        const char* name;
        const char* file;
    };
    for (const Case& c : {Case{"Trip: Day 1/2", "Trip_ Day 1_2 00-00-01-15.png"}, Case{"**", "_ 00-00-01-15.png"},
                          Case{"", "Kavro 00-00-01-15.png"}, Case{"   ", "Kavro 00-00-01-15.png"},
                          Case{"Café (v2)", "Caf_ (v2) 00-00-01-15.png"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapshot_name(c.name, 30, 1.5), c.file);
    }
}

TEST(Snapshot, PngOfPixelsReadsBack) {
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    const auto png = png_of(rgba, 2, 1);
    // Longer than the 8-byte PNG signature, whose second byte is P; the assertion also guards the
    // index below.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // A 4 × 4 picture needs 64 bytes and only 8 are given.
    EXPECT_TRUE(png_of(rgba, 4, 4).empty()) << "too few pixels for the size";
}

namespace {
// Each call allocates its own buffer, so two frames of one size hold equal bytes but are different
// pictures to the cache.
Pixels frame_of(std::size_t bytes) { return std::make_shared<const std::vector<std::uint8_t>>(bytes, 7); }
}  // namespace

TEST(DrawnFrames, KeepsTheRecentlyUsedWithinTheBudget) {
    DrawnFrames cache;
    // The third argument is the budget in bytes for the whole cache, given anew with each put.
    cache.put(1, frame_of(100), 300);
    cache.put(2, frame_of(100), 300);
    cache.put(3, frame_of(100), 300);
    EXPECT_EQ(cache.bytes(), 300u);
    ASSERT_NE(cache.get(1), nullptr);  // 1 is now the most recently used
    cache.put(4, frame_of(100), 300);
    EXPECT_EQ(cache.get(2), nullptr) << "the least recently used goes first";
    EXPECT_NE(cache.get(1), nullptr);
    EXPECT_NE(cache.get(4), nullptr);
    EXPECT_EQ(cache.bytes(), 300u);

    cache.put(4, frame_of(50), 300);  // a replaced frame gives back its bytes
    EXPECT_EQ(cache.bytes(), 250u);

    // 350 bytes must shrink to 120. Frames 3 and 1 go first and leave 150, still too much, so
    // frame 4 goes as well and only the 100 bytes of frame 5 remain.
    cache.put(5, frame_of(100), 120);  // a smaller budget evicts down to it
    EXPECT_LE(cache.bytes(), 120u);
    EXPECT_NE(cache.get(5), nullptr);
}

// A frame that cannot fit is not stored, and the older frame goes too, though in the second case
// its 100 bytes would fit the budget of 300.
TEST(DrawnFrames, ZeroBudgetOrAnOversizedFrameEmptiesTheCache) {
    for (const auto& [bytes, budget] : {std::pair<std::size_t, std::size_t>{10, 0}, {500, 300}}) {
        SCOPED_TRACE(testing::Message() << bytes << " in " << budget);
        DrawnFrames cache;
        cache.put(1, frame_of(100), 300);
        cache.put(2, frame_of(bytes), budget);
        EXPECT_EQ(cache.size(), 0u);
        EXPECT_EQ(cache.bytes(), 0u);
        EXPECT_EQ(cache.get(2), nullptr);
    }
}

// A frame an edit left as it was comes back under the frame's new key: the pixels move to it and count once.
TEST(DrawnFrames, PixelsKeptUnderANewKeyMoveToItAndCountOnce) {
    DrawnFrames cache;
    // The cache knows a picture by its pointer, so this one buffer is put under two keys on
    // purpose.
    const Pixels same = frame_of(100);
    cache.put(1, same, 300);
    cache.put(2, frame_of(100), 300);
    cache.put(3, same, 300);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 200u);
    EXPECT_EQ(cache.get(1), nullptr);
    // The same pointer comes back, not a copy of the bytes.
    EXPECT_EQ(cache.get(3), same);
    EXPECT_NE(cache.get(2), nullptr) << "equal bytes elsewhere are another frame";
}

}  // namespace player_test
