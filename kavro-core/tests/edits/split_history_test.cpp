// Splitting cuts of a large project through the undo history, the way the editor's edit transaction does it:
// undo must give back exactly the document before the split, and redo the split again.
#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/history.h"
#include "kavro_core/edits/link.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace kavro_core;

namespace {

// The undoable lists of an open document.
struct Lists {
    kavro_core::lists::List<model::Item> items;
    kavro_core::lists::List<overlays::Overlay> overlays;
    kavro_core::lists::List<music::MusicClip> music;
    kavro_core::lists::List<effects::EffectClip> effects;
    kavro_core::lists::List<edits::markers::Marker> markers;

    bool operator==(const Lists&) const = default;
};

// The lists as their writers print them: equal texts mean equal documents, key order included.
std::string text_of(const Lists& l) {
    std::string out = json::to_text(model::write_items(l.items));
    out += json::to_text(overlays::write_overlays(l.overlays));
    out += json::to_text(music::write_music_clips(l.music));
    out += json::to_text(effects::write_effect_clips(l.effects));
    out += json::to_text(edits::markers::write_markers(l.markers));
    return out;
}

Lists open_large_project() {
    auto value = json::parse(fixtures::large_project_text());
    EXPECT_TRUE(value.has_value());
    auto project = model::read_project(std::move(*value));
    EXPECT_TRUE(project.has_value());
    editor_doc::EditorDoc doc = editor_doc::EditorDoc::make(std::move(*project), "/tmp/large");
    return {std::move(doc.project.items), std::move(doc.overlays), std::move(doc.music), std::move(doc.effects),
            std::move(doc.markers)};
}

// The index of the cut under t, by start.
std::size_t cut_at(const kavro_core::lists::List<model::Item>& items, double t) {
    auto it =
        std::upper_bound(items.begin(), items.end(), t, [](double x, const model::Item& c) { return x < c.start; });
    return it == items.begin() ? 0 : static_cast<std::size_t>(it - items.begin()) - 1;
}

// One split as the edit transaction makes it with the linkage switch on: mark the cuts, split, let the linked
// clips follow.
Lists split_linked(const Lists& before, std::size_t index, double t, double fps) {
    const edits::link::Tags tags = edits::link::tag_items(before.items);
    kavro_core::lists::List<model::Item> split = edits::cuts::split_at_frame(before.items, index, t, fps);
    edits::link::Followed followed = edits::link::follow_linked(before.items, split, tags, before.overlays,
                                                                before.music, before.effects, {}, linkage::LinkKinds{});
    return {std::move(split), std::move(followed.overlays), std::move(followed.music), std::move(followed.effects),
            before.markers};
}

}  // namespace

TEST(SplitThroughHistory, UndoRestoresTheDocumentAndRedoTheSplit) {
    const Lists opened = open_large_project();
    ASSERT_EQ(opened.items.size(), 5000u);
    const std::string original = text_of(opened);
    const double fps = 30;
    const double duration = opened.items.back().end;

    Lists state = opened;
    edits::history::History<Lists> history(edits::history::EDITOR_LIMIT);
    std::mt19937 random(20260102);
    std::uniform_real_distribution<double> position(0, duration);
    std::size_t splits = 0;
    for (int n = 0; n < 300; ++n) {
        const double t = position(random);
        SCOPED_TRACE(t);
        const std::size_t index = cut_at(state.items, t);
        Lists after = split_linked(state, index, t, fps);
        if (after.items.size() == state.items.size()) {
            // Refused: a gap, or a time within a frame of the cut's ends; the transaction records nothing.
            const model::Item& c = state.items[index];
            EXPECT_TRUE(model::is_gap(c) || t - c.start < 1.5 / fps || c.end - t < 1.5 / fps);
            EXPECT_EQ(after, state);
            continue;
        }
        ++splits;
        ASSERT_EQ(after.items.size(), state.items.size() + 1);
        // Equality of records ignores the order of JSON keys: now and then compare what the writers print too.
        const bool print = splits % 25 == 1;
        const std::string after_text = print ? text_of(after) : "";
        const model::Item* split_cuts = &after.items[0];

        history.record("Split", std::move(state));
        auto undone = history.undo(std::move(after));
        ASSERT_TRUE(undone.has_value());
        EXPECT_EQ(undone->label, "Split");
        ASSERT_EQ(undone->snapshot, opened);
        if (print) {
            ASSERT_EQ(text_of(undone->snapshot), original);
        }

        // Redo hands back the very split state undo was given, not a copy.
        auto redone = history.redo(std::move(undone->snapshot));
        ASSERT_TRUE(redone.has_value());
        EXPECT_EQ(&redone->snapshot.items[0], split_cuts);
        ASSERT_EQ(redone->snapshot.items.size(), opened.items.size() + 1);
        if (print) {
            ASSERT_EQ(text_of(redone->snapshot), after_text);
        }

        // Back to the document as opened for the next position.
        auto back = history.undo(std::move(redone->snapshot));
        ASSERT_TRUE(back.has_value());
        state = std::move(back->snapshot);
    }
    EXPECT_GT(splits, 200u);
    EXPECT_EQ(text_of(state), original);
}
