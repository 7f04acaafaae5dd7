#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavro_os/pointer_queue.h"

namespace kavro_os::window {
namespace {

using At = std::optional<std::pair<float, float>>;

PointerState at(float x, float y, bool primary = false, bool secondary = false) {
    PointerState s;
    s.at = std::pair{x, y};
    s.down = {primary, secondary, false};
    return s;
}

// Each case queues its events before one frame, then reads frames until nothing waits: no change of a button may
// be lost, each press is seen where its event put the pointer, and a press waits for a frame that saw the pointer
// at its place.
TEST(PointerQueue, EveryChangeReachesAFrameInOrder) {
    struct Case {
        std::string name;
        std::function<void(PointerQueue&)> events;
        std::vector<PointerState> frames;
    };
    const std::vector<Case> cases = {
        {"a move", [](PointerQueue& q) { q.move(10, 20); }, {at(10, 20)}},
        {"moves: the last place",
         [](PointerQueue& q) {
             q.move(1, 1);
             q.move(2, 2);
             q.move(3, 4);
         },
         {at(3, 4)}},
        {"a press and its release in one frame",
         [](PointerQueue& q) {
             q.move(50, 60);
             q.button(0, true);
             q.button(0, false);
         },
         {at(50, 60), at(50, 60, true), at(50, 60)}},
        {"a press at a new place, then a move away",
         [](PointerQueue& q) {
             q.move(5, 5);
             q.button(0, true);
             q.move(40, 5);
             q.move(80, 5);
         },
         {at(5, 5), at(5, 5, true), at(80, 5, true)}},
        {"a double click",
         [](PointerQueue& q) {
             q.move(7, 8);
             for (int i = 0; i < 2; ++i) {
                 q.button(0, true);
                 q.button(0, false);
             }
         },
         {at(7, 8), at(7, 8, true), at(7, 8), at(7, 8, true), at(7, 8)}},
        {"two buttons change together",
         [](PointerQueue& q) {
             q.move(1, 2);
             q.button(0, true);
             q.button(1, true);
         },
         {at(1, 2), at(1, 2, true, true)}},
        {"a release of a button that is not down changes nothing",
         [](PointerQueue& q) {
             q.move(3, 3);
             q.button(0, false);
             q.move(4, 4);
         },
         {at(4, 4)}},
        {"a press where the pointer already is",
         [](PointerQueue& q) {
             q.move(6, 6);
             q.next_frame();
             q.move(6, 6);
             q.button(0, true);
             q.button(0, false);
         },
         {at(6, 6, true), at(6, 6)}},
        {"a release after a move is not held back",
         [](PointerQueue& q) {
             q.move(1, 1);
             q.next_frame();
             q.button(0, true);
             q.next_frame();
             q.move(30, 1);
             q.button(0, false);
         },
         {at(30, 1)}},
        {"leaving the window",
         [](PointerQueue& q) {
             q.move(3, 3);
             q.leave();
         },
         {PointerState{}}},
        {"leaving during a drag keeps the place",
         [](PointerQueue& q) {
             q.move(3, 3);
             q.button(0, true);
             q.move(9, 9);
             q.leave();
             q.button(0, false);
         },
         {at(3, 3), at(3, 3, true), at(9, 9)}},
        {"buttons past the middle one",
         [](PointerQueue& q) {
             q.move(2, 2);
             q.button(3, true);
             q.button(-1, true);
         },
         {at(2, 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointerQueue q;
        c.events(q);
        std::vector<PointerState> seen;
        do {
            seen.push_back(q.next_frame());
        } while (q.pending() && seen.size() < 16);
        EXPECT_EQ(seen, c.frames);
        EXPECT_EQ(q.state(), c.frames.back());
        // A frame with no new events sees the same pointer.
        EXPECT_EQ(q.next_frame(), c.frames.back());
    }
}

}  // namespace
}  // namespace kavro_os::window
