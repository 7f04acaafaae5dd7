#include "kavro_core/restore_points.h"

#include "kavro_core/history.h"
#include "store_test_util.h"

#include <filesystem>

namespace {

using namespace store_test;
using kavro_test::put;
namespace fs = std::filesystem;
namespace points = kavro_core::restore_points;

// A script video made by the run and then edited by a chat, both through the store's saves: the copies it kept
// before each are listed beside the history's versions, newest first, each with what it was kept for.
TEST(RestorePoints, TheStoresCopiesAndTheHistorysVersionsAreOneList) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    place(f.root, Doc("abc").cuts(0));
    put(folder / "voiceover.wav", "RIFF");
    // The video is made: the empty project is kept.
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(3))));
    // Eleven minutes on, a chat's edit: the finished video is kept.
    f.clock.advance_ms(11 * 60'000);
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(2))));
    // The editor kept a version in between, and one of two edits later; a copy of the store's that can't be read.
    ASSERT_TRUE(history::record(folder, {"Opened"}, project(Doc("abc").cuts(3)), t0() + std::chrono::minutes(5)));
    ASSERT_TRUE(history::record(folder, {"Trim cut", "Move cut"}, project(Doc("abc").cuts(4)),
                                t0() + std::chrono::minutes(20)));
    put(folder / "restore" / "2025-03-04T10-40-00-000Z.json", "{ damaged");
    put(folder / "restore" / "notes.json", "{}");

    const auto listed = points::list(folder);
    struct Row {
        std::string at;
        std::string kept_for;
        bool readable;
        std::uint64_t clips;
        double duration;
    };
    const std::vector<Row> expected = {
        {"2025-03-04T10:40:30.123Z", "Move cut and 1 more edit", true, 4, 8},
        {"2025-03-04T10:40:00.000Z", "Before a save", false, 0, 0},
        {"2025-03-04T10:31:30.123Z", "Before a save", true, 3, 6},
        {"2025-03-04T10:25:30.123Z", "Opened", true, 3, 6},
        {"2025-03-04T10:20:30.123Z", "Before the video was made", true, 0, 0},
    };
    ASSERT_EQ(listed.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& p = listed.points[i];
        EXPECT_EQ(p.at, expected[i].at);
        EXPECT_EQ(p.kept_for, expected[i].kept_for);
        EXPECT_EQ(p.readable, expected[i].readable);
        EXPECT_EQ(p.clips, expected[i].clips);
        EXPECT_EQ(p.duration, expected[i].duration);
        const auto kept = points::read(folder, p.id);
        ASSERT_EQ(kept.has_value(), p.readable);
        if (kept) {
            EXPECT_EQ(history::count_clips(*kept), p.clips);
        }
    }
    // The file is the chat's edit, which no point holds; the history's current version is not it.
    EXPECT_EQ(listed.now, (std::pair<std::uint64_t, double>{2, 4}));
    EXPECT_FALSE(listed.open_now);
    EXPECT_FALSE(points::read(folder, "../project"));
    EXPECT_FALSE(points::read(folder, "2025-03-04T10-59-00-000Z")) << "not kept";
}

// The point the file is the same as is open now, apart from the times the store writes; of the history only its
// current version can be.
TEST(RestorePoints, OpenNowIsThePointTheFileIs) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    place(f.root, Doc("abc").cuts(2));
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(3))));
    ASSERT_TRUE(points::list(folder).points.size() == 1);
    EXPECT_FALSE(points::list(folder).open_now);

    // The kept copy written back, as a restore does: that copy is open now.
    const auto copy = points::list(folder).points.front().id;
    f.clock.advance_ms(60'000);
    ASSERT_TRUE(f.store.save("abc", *points::read(folder, copy)));
    EXPECT_EQ(points::list(folder).open_now, copy);

    // A version of the editor equal to the file that the history doesn't take for current is not it.
    const auto older = history::record(folder, {"Saved"}, project(Doc("abc").cuts(2)), t0() + std::chrono::minutes(1));
    ASSERT_TRUE(older);
    ASSERT_TRUE(history::record(folder, {"Later"}, project(Doc("abc").cuts(5)), t0() + std::chrono::minutes(2)));
    EXPECT_EQ(points::list(folder).open_now, copy);
    ASSERT_TRUE(history::set_current(folder, older->id));
    EXPECT_EQ(points::list(folder).open_now, older->id) << "the newest point the file is the same as";
}

// A second video replaces the first: the store keeps the first before its save, and the history keeps each video
// as a version. Restoring the first video's version puts its content back, which the store's copy holds too: the
// version restored is the one open now, not that copy.
TEST(RestorePoints, TheVersionARestorePutBackIsOpenNowBeforeACopyOfTheSameContent) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    place(f.root, Doc("abc").cuts(3));
    const auto first = history::record(folder, {"AI \u00b7 Made the video"}, project(Doc("abc").cuts(3)), t0());
    ASSERT_TRUE(first);
    f.clock.advance_ms(60'000);
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(5))));
    const auto second = history::record(folder, {"AI \u00b7 Made the video"}, project(Doc("abc").cuts(5)),
                                        t0() + std::chrono::minutes(2));
    ASSERT_TRUE(second);
    const auto copies = points::list(folder).points;
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_EQ(copies[1].kept_for, "Before a save") << "the first video, kept before the second's save";
    EXPECT_EQ(points::list(folder).open_now, second->id);

    // The restore of the first video's version, as the chat's restore points make it, by a writer whose numbers
    // take the other form (a cut's start 0 where the version holds 0.0).
    f.clock.advance_ms(2 * 60'000);
    auto restored = *points::read(folder, first->id);
    for (auto& cut : restored.as_object()["items"].as_array()) {
        auto& start = cut.as_object()["start"];
        if (start.is_double()) {
            start = static_cast<std::int64_t>(start.get_double());
        } else {
            start = start.to_number<double>();
        }
    }
    ASSERT_TRUE(f.store.save("abc", restored));
    ASSERT_TRUE(history::set_current(folder, first->id));
    EXPECT_EQ(points::list(folder).open_now, first->id);

    // With the marker elsewhere, the newest copy of the same content is.
    ASSERT_TRUE(history::set_current(folder, second->id));
    EXPECT_EQ(points::list(folder).open_now, copies[1].id);
}

TEST(RestorePoints, WhatAVersionWasKeptFor) {
    EXPECT_EQ(points::kept_for({"Before a restore"}), "Before a restore");
    EXPECT_EQ(points::kept_for({"Trim cut", "Add caption", "Move cut"}), "Move cut and 2 more edits");
    EXPECT_EQ(points::kept_for({}), "Saved in the editor");
    EXPECT_TRUE(points::is_history_step("1741083630123-abcdef"));
    EXPECT_FALSE(points::is_history_step("2025-03-04T10-20-30-123Z"));
}

}  // namespace
