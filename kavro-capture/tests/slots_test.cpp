#include "detail/slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using kavro_capture::detail::Slots;

// Pictures at the given times (in frames of a 30 a second grid) through the slots as the recorder writes them: the
// slot each fills (-1 for one left out) and how many slots before it repeat it.
struct Placed {
    std::vector<std::int64_t> slots;
    std::uint64_t repeats = 0;
};

Placed run(const std::vector<double>& frames) {
    Slots s(30);
    Placed out;
    for (const double f : frames) {
        const auto slot = s.place(f / 30.0);
        out.slots.push_back(slot.value_or(-1));
        if (!slot) continue;
        for (; s.next() <= *slot; s.written())
            if (s.next() < *slot) ++out.repeats;
    }
    return out;
}

TEST(SlotsTest, PicturesFillTheirSlotsThroughJitterAndGaps) {
    struct Case {
        std::string what;
        std::vector<double> frames;
        std::vector<std::int64_t> slots;
        std::uint64_t repeats;
    };
    const std::vector<Case> cases = {
        {"on time", {0, 1, 2, 3}, {0, 1, 2, 3}, 0},
        {"a little early or late rounds to the slot", {0, 1.3, 1.8, 3.2}, {0, 1, 2, 3}, 0},
        // A grab held up for most of a frame still fills its slot; the grabber's next picture comes at once.
        {"held up, then caught up", {0, 1, 2.7, 2.75, 4}, {0, 1, 2, 3, 4}, 0},
        // A picture that never came: the next one fills its own slot and the gap repeats it, and the ones after
        // stay on their own slots (not moved a frame early for good).
        {"a picture missing", {0, 1, 3, 4, 5, 6}, {0, 1, 3, 4, 5, 6}, 1},
        {"two missing", {0, 3, 4}, {0, 3, 4}, 2},
        // Held up more than a frame: the slot repeats the picture before.
        {"held up too long", {0, 1, 3.2, 3.25, 4}, {0, 1, 3, -1, 4}, 1},
        {"a second picture for a slot", {0, 1, 1.1, 2}, {0, 1, -1, 2}, 0},
        {"a constant offset is no lateness", {0.6, 1.6, 2.6, 3.6}, {0, 1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Placed p = run(c.frames);
        EXPECT_EQ(p.slots, c.slots);
        EXPECT_EQ(p.repeats, c.repeats);
    }
}

TEST(SlotsTest, CountsLatePicturesAndSecondPictures) {
    Slots s(30);
    for (const double f : {0.0, 1.0, 2.7, 3.8, 5.6, 5.7, 6.1}) {
        if (const auto slot = s.place(f / 30.0)) {
            for (; s.next() <= *slot; s.written()) {
            }
        }
    }
    // 2.7 (moved to slot 2), 3.8 (right after a moved one: slot 4, slot 3 repeats) and 5.6 (moved to slot 5) came
    // late; 6.1 came for slot 6 after 5.7 had filled it.
    EXPECT_EQ(s.late(), 3u);
    EXPECT_NEAR(s.worst_late(), 0.8 / 30.0, 1e-9);
    EXPECT_EQ(s.doubled(), 1u);
    EXPECT_FALSE(Slots(30).at(1.0).has_value());  // no grid before the first picture
    EXPECT_EQ(s.at(10.0 / 30.0), 10);
}

}  // namespace
