// The rules layers, music clips and effect clips share through one set of edits, run over each kind.
#include "kavro_core/edits/timed.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace kavro_core;
namespace clips = kavro_core::test_clips;
namespace timed = kavro_core::edits::timed;

namespace timed_test {

constexpr double FPS = 30;
// Every clip of three() ends by 9, so this limit leaves plenty of room. A case that tests the
// limit itself passes a smaller one.
constexpr double LIMIT = 100;
// NaN compares false with every number, so a check that only looks for times too low or too high
// lets it through. The split and trim tests each pass it in and expect a refusal.
const double NAN_TIME = std::numeric_limits<double>::quiet_NaN();

// How a test makes a clip of each kind, and the few numbers in which the kinds differ.
template <class Clip>
struct Kind;

template <>
struct Kind<overlays::Overlay> {
    static overlays::Overlay make(std::string id, std::uint64_t lane, double start, double end) {
        return clips::layer(std::move(id), lane, start, end, "");
    }
    // full() builds exactly this many clips, the count at which split and copy must refuse to add
    // another.
    static constexpr std::size_t MOST = edits::layers::MAX_LAYERS;
    // The shortest length a trim may leave: an end pulled before its start stops this far after
    // the start, and a start pushed past its end stops this far before the end.
    static constexpr double SHORTEST = edits::layers::MIN_TRIMMED_SECONDS;
    // What move does with an id that is not in the list: true means it gives the list back
    // unchanged, false means it gives no result.
    static constexpr bool STAYS = true;
};

template <>
struct Kind<music::MusicClip> {
    static music::MusicClip make(std::string id, std::uint64_t lane, double start, double end) {
        music::MusicClip clip = clips::music_clip(std::move(id), lane, start, end);
        // Trimming the start of "b" from 6 back to 4 uses 2 of these 50 seconds.
        clip.offset = 50;  // sound before the clip's start, so a trim may move the start earlier
        return clip;
    }
    static constexpr std::size_t MOST = edits::music::MAX_CLIPS;
    static constexpr double SHORTEST = edit_rules::SHORTEST_SOUND;
    static constexpr bool STAYS = false;
};

template <>
struct Kind<effects::EffectClip> {
    static effects::EffectClip make(std::string id, std::uint64_t lane, double start, double end) {
        return clips::effect(std::move(id), lane, start, end);
    }
    static constexpr std::size_t MOST = edits::effects::MAX_EFFECTS;
    static constexpr double SHORTEST = edits::effects::MIN_TRIMMED_SECONDS;
    static constexpr bool STAYS = false;
};

// The base class depends on the template parameter, so test bodies must reach its helpers through
// TestFixture and its types with typename.
template <class Clip>
class TimedEdits : public ::testing::Test {
  protected:
    using K = Kind<Clip>;
    using List = lists::List<Clip>;

    // Two clips on lane 0 with a gap between them, and one on lane 1 over that gap.
    static List three() { return {K::make("a", 0, 0, 4), K::make("b", 0, 6, 9), K::make("c", 1, 4.5, 5)}; }

    // Clips lie end to end on lane 0, "x0" from 0 to 1, "x1" from 1 to 2 and so on.
    static List full() {
        List list;
        for (std::size_t i = 0; i < K::MOST; ++i) {
            list.push_back(K::make("x" + std::to_string(i), 0, static_cast<double>(i), static_cast<double>(i) + 1));
        }
        return list;
    }
};

using Kinds = ::testing::Types<overlays::Overlay, music::MusicClip, effects::EffectClip>;
// Each test body below runs once for every kind in the list, so an expected number must hold for
// all three or come from Kind.
TYPED_TEST_SUITE(TimedEdits, Kinds);

TYPED_TEST(TimedEdits, SplitPutsTheSecondPieceRightAfterTheFirstAndRefusesWithoutTakingTheList) {
    using List = typename TestFixture::List;
    const List list = TestFixture::three();
    // Split may take over the list it is given, so it gets a temporary copy and the original stays
    // for the comparisons below.
    auto out = timed::split(List(list), "b", "b2", 7.5, FPS);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 4u);
    EXPECT_EQ((*out)[0], list[0]);
    // "c" moves from index 2 to 3, because the new piece goes in right behind "b" and not at the
    // end of the list.
    EXPECT_EQ((*out)[3], list[2]);
    const auto& first = (*out)[1];
    const auto& second = (*out)[2];
    EXPECT_EQ(first.id, "b");
    EXPECT_EQ(second.id, "b2");
    EXPECT_EQ(first.start, 6);
    EXPECT_EQ(first.end, 7.5);
    EXPECT_EQ(second.start, 7.5);
    EXPECT_EQ(second.end, 9);
    EXPECT_EQ(first.lane, 0u);
    EXPECT_EQ(second.lane, 0u);

    struct Case {
        const char* name;
        List list;
        std::string id;
        double time;
    };
    // A hundredth of a second is less than a frame at 30 fps, about 0.033 s, so 6.01 and 8.99
    // would each leave a piece shorter than one frame. In the full list 0.5 is the middle of "x0".
    const Case cases[] = {
        {"unknown id", list, "gone", 7.5},
        {"a hundredth of a second in", list, "b", 6.01},
        {"a hundredth of a second before the end", list, "b", 8.99},
        {"outside the clip", list, "b", 12},
        {"not a number", list, "b", NAN_TIME},
        {"a full list", TestFixture::full(), "x0", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy must not be const: moving from the const case would only copy it, and the check
        // after the refusal would prove nothing.
        List given = c.list;
        EXPECT_FALSE(timed::split(std::move(given), c.id, "second", c.time, FPS));
        EXPECT_EQ(given, c.list) << "a refused split leaves the list it was given";
    }
}

TYPED_TEST(TimedEdits, MoveKeepsLengthAndPlaceAndStaysWithinZeroAndTheLimit) {
    using K = typename TestFixture::K;
    const auto list = TestFixture::three();
    struct Case {
        const char* name;
        double start;
        double limit;
        double want_start;
    };
    // "a" is 4 long, so with a limit of 20 its latest start is 20 - 4 = 16, whatever later time is
    // asked for. A start of 12.12345678 is rounded at the sixth decimal to 12.123457.
    const Case cases[] = {
        {"into the gap after b", 10, LIMIT, 10},
        {"past the limit", 99, 20, 16},
        {"to the microsecond", 12.12345678, LIMIT, 12.123457},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = timed::move(list, "a", std::uint64_t{0}, c.start, c.limit);
        ASSERT_TRUE(out);
        // Looking clips up by id keeps the test independent of the order in which move leaves the
        // list.
        const auto& moved = clips::by_id(*out, "a");
        EXPECT_EQ(moved.start, c.want_start);
        // The start is compared exactly, but the length comes from a subtraction that can be off
        // in the last bits.
        EXPECT_DOUBLE_EQ(moved.end - moved.start, 4);
        EXPECT_EQ(moved.lane, 0u);
        EXPECT_EQ(clips::by_id(*out, "b"), clips::by_id(list, "b"));
        EXPECT_EQ(out->size(), list.size());
    }

    // -3 is raised to 0, where "a" already starts. That counts as a result, not as a refusal.
    const auto before_zero = timed::move(list, "a", std::uint64_t{0}, -3, LIMIT);
    ASSERT_TRUE(before_zero);
    EXPECT_EQ(*before_zero, list) << "a move to where the clip is gives the list back";

    const auto unknown = timed::move(list, "gone", std::uint64_t{0}, 10, LIMIT);
    if (K::STAYS) {
        ASSERT_TRUE(unknown);
        EXPECT_EQ(*unknown, list);
    } else {
        EXPECT_FALSE(unknown);
    }
}

TYPED_TEST(TimedEdits, CopyAddsAClipOfItsOwnAndLeavesTheOriginal) {
    const auto list = TestFixture::three();
    auto out = timed::copy(list, "a", std::uint64_t{0}, "copy", 20, LIMIT);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 4u);
    const auto& copy = clips::by_id(*out, "copy");
    EXPECT_EQ(copy.start, 20);
    // The copy keeps the length of "a": 20 + 4 = 24.
    EXPECT_EQ(copy.end, 24);
    EXPECT_EQ(copy.lane, 0u);
    EXPECT_EQ(clips::by_id(*out, "a"), clips::by_id(list, "a"));

    // An unknown id is refused for every kind here, layers included, unlike in move.
    EXPECT_FALSE(timed::copy(list, "gone", std::uint64_t{0}, "copy", 20, LIMIT));
    EXPECT_FALSE(timed::copy(TestFixture::full(), "x0", std::uint64_t{0}, "copy", 20, 1000));
}

TYPED_TEST(TimedEdits, TrimStopsAtLaneNeighboursAndKeepsTheShortestLength) {
    using K = typename TestFixture::K;
    const auto list = TestFixture::three();
    struct Case {
        const char* name;
        const char* id;
        timed::Edge edge;
        double time;
        double want_start;
        double want_end;
    };
    // "a" runs from 0 to 4 and "b" from 6 to 9 on lane 0, so the end of "a" can go no further than
    // 6 and the start of "b" no earlier than 4. "c" starts at 4.5 on lane 1, yet "a" may still end
    // at 5.
    const Case cases[] = {
        {"end into the next clip on the lane", "a", timed::Edge::End, 8, 0, 6},
        {"start into the clip before on the lane", "b", timed::Edge::Start, 1, 4, 9},
        {"end within the gap; another lane does not block", "a", timed::Edge::End, 5, 0, 5},
        {"end past the start", "a", timed::Edge::End, -2, 0, K::SHORTEST},
        {"start past the end", "b", timed::Edge::Start, 20, 9 - K::SHORTEST, 9},
        {"end to the microsecond", "b", timed::Edge::End, 9.87654321, 6, 9.876543},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = timed::trim(list, c.id, c.edge, c.time, LIMIT);
        ASSERT_TRUE(out);
        const auto& trimmed = clips::by_id(*out, c.id);
        EXPECT_DOUBLE_EQ(trimmed.start, c.want_start);
        EXPECT_DOUBLE_EQ(trimmed.end, c.want_end);
        EXPECT_EQ(out->size(), list.size());
    }
    // "a" already ends at 4, so the list comes back equal instead of being refused.
    const auto unchanged = timed::trim(list, "a", timed::Edge::End, 4, LIMIT);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(*unchanged, list);
    EXPECT_FALSE(timed::trim(list, "gone", timed::Edge::End, 5, LIMIT));
    EXPECT_FALSE(timed::trim(list, "a", timed::Edge::End, NAN_TIME, LIMIT));
}

TYPED_TEST(TimedEdits, RemoveTakesEveryClipOfTheIdAndOpenLaneMovesTheLanesAbove) {
    using K = typename TestFixture::K;
    using List = typename TestFixture::List;
    // The id "a" appears twice on purpose: both clips must go, not just the first one found.
    const List list = {K::make("a", 0, 0, 4), K::make("b", 0, 6, 9), K::make("a", 0, 10, 12)};
    const List removed = timed::remove(list, "a");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], list[1]);
    EXPECT_EQ(timed::remove(list, "gone"), list);

    const List lanes = {K::make("a", 0, 0, 4), K::make("b", 1, 0, 4), K::make("c", 2, 0, 4)};
    // Clips on lane 1 and above go up by one, 1 to 2 and 2 to 3, which leaves lane 1 empty. Lane 0
    // stays.
    const List opened = timed::open_lane(lanes, 1);
    EXPECT_EQ(opened[0].lane, 0u);
    EXPECT_EQ(opened[1].lane, 2u);
    EXPECT_EQ(opened[2].lane, 3u);
}

}  // namespace timed_test
