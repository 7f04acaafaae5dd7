/*
 * Checks an undo history that stores labelled snapshots in an undo list and a redo list. Recording
 * adds a step with the state before a change. Undo and redo are handed the current state, give
 * back the stored one and put the current one in the other list under the same label. The tests
 * also cover the step limit, the loss of redo steps on a new record, and the folding of several
 * steps into one.
 */
#include "kavro_core/edits/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kavro_core::edits::history::History;
using kavro_core::edits::history::Step;

namespace {

std::vector<std::string> labels(const std::vector<Step<int>>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.label);
    return out;
}

std::vector<int> snapshots(const std::vector<Step<int>>& steps) {
    std::vector<int> out;
    for (const auto& s : steps) out.push_back(s.snapshot);
    return out;
}

// Five steps "a" … "e" holding the states 0 … 4.
History<int> five_steps() {
    History<int> h(200);
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) h.record(names[i], i);
    return h;
}

}  // namespace

TEST(History, KeepsTheNewestStepsUpToItsLimit) {
    History<int> h(200);
    // The 201 records carry the states 0 to 200. One more than the limit pushes out the oldest, so
    // the list starts at "step 1".
    for (int i = 0; i < 201; ++i) h.record("step " + std::to_string(i), i);
    ASSERT_EQ(h.undo_steps().size(), 200u);
    EXPECT_EQ(h.undo_steps().front().label, "step 1");
    EXPECT_EQ(h.undo_steps().back().snapshot, 200);

    // With a limit of 0 even a fresh record is dropped at once, so there is nothing to undo.
    History<int> none(0);
    none.record("a", 1);
    EXPECT_TRUE(none.undo_steps().empty());
    EXPECT_FALSE(none.undo(2).has_value());
}

TEST(History, UndoThenRedoGivesBackTheStateUndoWasGiven) {
    History<int> h(200);
    h.record("Split music", 10);  // 10 was the state before the split; 11 the state after
    auto undone = h.undo(11);
    ASSERT_TRUE(undone.has_value());
    EXPECT_EQ(*undone, (Step<int>{"Split music", 10}));
    EXPECT_TRUE(h.undo_steps().empty());
    EXPECT_EQ(h.redo_steps(), (std::vector<Step<int>>{{"Split music", 11}}));

    auto redone = h.redo(10);
    ASSERT_TRUE(redone.has_value());
    EXPECT_EQ(*redone, (Step<int>{"Split music", 11}));
    EXPECT_EQ(h.undo_steps(), (std::vector<Step<int>>{{"Split music", 10}}));
    EXPECT_TRUE(h.redo_steps().empty());
}

TEST(History, EmptyListsGiveNothingAndStayAsTheyWere) {
    History<int> h(200);
    EXPECT_FALSE(h.undo(1).has_value());
    EXPECT_FALSE(h.redo(1).has_value());
    EXPECT_TRUE(h.undo_steps().empty());
    EXPECT_TRUE(h.redo_steps().empty());

    h.record("a", 0);
    ASSERT_TRUE(h.undo(1).has_value());
    EXPECT_FALSE(h.undo(1).has_value());  // nothing left: the redo list keeps its one step
    EXPECT_EQ(h.redo_steps().size(), 1u);
}

TEST(History, RecordingAfterUndoDropsTheRedoSteps) {
    History<int> h = five_steps();
    // The two undos take off "e" and "d", each handed the state current at that moment. The second
    // gives back 3, which is therefore the state that "f" is recorded with.
    ASSERT_TRUE(h.undo(5).has_value());
    ASSERT_TRUE(h.undo(4).has_value());
    h.record("f", 3);
    EXPECT_TRUE(h.redo_steps().empty());
    EXPECT_FALSE(h.redo(3).has_value());
    EXPECT_EQ(labels(h.undo_steps()), (std::vector<std::string>{"a", "b", "c", "f"}));
}

TEST(History, FoldSinceJoinsTheStepsAfterTheMark) {
    struct Case {
        std::size_t mark;
        std::vector<std::string> labels;
        std::vector<int> snapshots;
    };
    // The mark is the number of oldest steps to keep. With mark 2, the steps c, d and e become one
    // that holds 2, the snapshot of c, so a single undo goes back to before all three. A mark at
    // or past the count of five changes nothing, and mark 4 only renames e.
    const Case cases[] = {
        {5, {"a", "b", "c", "d", "e"}, {0, 1, 2, 3, 4}},
        {9, {"a", "b", "c", "d", "e"}, {0, 1, 2, 3, 4}},
        {4, {"a", "b", "c", "d", "Joined"}, {0, 1, 2, 3, 4}},
        {2, {"a", "b", "Joined"}, {0, 1, 2}},
        {0, {"Joined"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        History<int> h = five_steps();
        h.record("f", 5);
        ASSERT_TRUE(h.undo(6).has_value());  // leaves five undo steps and one redo step
        h.fold_since(c.mark, "Joined");
        EXPECT_EQ(labels(h.undo_steps()), c.labels);
        EXPECT_EQ(snapshots(h.undo_steps()), c.snapshots);
        // Folding leaves the redo list alone: "f" still holds 6, the state its undo was handed.
        EXPECT_EQ(h.redo_steps(), (std::vector<Step<int>>{{"f", 6}}));
    }
}

TEST(History, NeverCopiesASnapshot) {
    // A unique_ptr can only be moved, so a copy of a snapshot in the methods used here would not
    // compile.
    History<std::unique_ptr<int>> h(2);
    h.record("a", std::make_unique<int>(1));
    h.record("b", std::make_unique<int>(2));
    h.record("c", std::make_unique<int>(3));
    ASSERT_EQ(h.undo_steps().size(), 2u);
    auto step = h.undo(std::make_unique<int>(4));
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(*step->snapshot, 3);
    EXPECT_EQ(*h.redo_steps().back().snapshot, 4);
}
