// The main track's marks read ahead of the scene: read from the cuts' kept keys, carried over an edit by reading
// only what it touched, and drawn as the keys themselves would be.
#include "kavro_core/timeline/track_marks.h"
#include "kavro_core/compound.h"
#include "kavro_core/timeline/scene.h"
#include "timeline/scene_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kavro_core;
using namespace kavro_core::timeline::scene;
using namespace scene_test;

namespace {

using Items = lists::List<model::Item>;

// Twenty one-second cuts: gaps at 3 and 12, transitions into 4, 8 and 15 (and a malformed one into 10), compound
// runs "a" over 5–7 (its first cut named "First", the others "Later") and "b" over 9–11, and at 13 a mark whose
// id is too long to count.
Items track() {
    Items items = cuts(20);
    for (std::size_t i : {3u, 12u}) items.edit(i) = gap(static_cast<double>(i), static_cast<double>(i + 1));
    for (std::size_t i : {4u, 8u, 15u}) set_transition(items.edit(i));
    items.edit(10).extra["transitionIn"] = object(R"({"type":"wipe"})");
    for (std::size_t i = 5; i <= 7; ++i) set_compound(items.edit(i), "a", i == 5 ? "First" : "Later");
    for (std::size_t i = 9; i <= 11; ++i) set_compound(items.edit(i), "b", "Bee");
    set_compound(items.edit(13), std::string(compound::MAX_ID_CHARS + 1, 'x'), "Too long");
    return items;
}

}  // namespace

TEST(TrackMarks, AreWhatTheCutsKeysSay) {
    const Items items = track();
    const TrackMarks m = TrackMarks::of(items);
    ASSERT_EQ(m.cuts.size(), 20u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.cuts[i].start, items[i].start);
        EXPECT_EQ(m.cuts[i].end, items[i].end);
        EXPECT_EQ(m.is_gap(i), model::is_gap(items[i]));
        EXPECT_EQ(m.has_transition(i), model::transition_in(items[i]).has_value());
        const auto run = compound::compound_at(items, i);
        const auto* found = m.compound_at(i);
        ASSERT_EQ(found != nullptr, run.has_value());
        if (run) {
            EXPECT_EQ(*found, *run);
        }
    }
    EXPECT_EQ(m.compounds, compound::compound_runs(items));
    ASSERT_EQ(m.transitions.size(), 3u) << "the one without a duration is none";
    EXPECT_EQ(m.transitions[1], (TrackMarks::Transition{8, "dissolve", 0.5}));
    ASSERT_NE(m.transition_at(15), nullptr);
    EXPECT_EQ(m.transition_at(15)->cut, 15u);
    EXPECT_EQ(m.transition_at(10), nullptr);
    EXPECT_EQ(m.compound_at(13), nullptr) << "an invalid mark makes no member";
    EXPECT_FALSE(m.is_gap(99)) << "past the end nothing is marked";
}

// Whatever an edit did to a list, the marks carried over from the list before are those read afresh.
TEST(TrackMarks, CarriedOverAnEditAreThoseReadAfresh) {
    struct Case {
        const char* name;
        std::function<void(Items&)> edit;
    };
    const Case cases[] = {
        {"nothing changed", [](Items&) {}},
        {"a transition added in the middle", [](Items& l) { set_transition(l.edit(17)); }},
        {"a gap closed", [](Items& l) { l.erase(l.begin() + 12); }},
        {"a cut put in before a run", [](Items& l) { l.insert(5, cut(99, 4.5, 5)); }},
        {"a cut trimmed", [](Items& l) { l.edit(14).end = 14.5; }},
        {"a run's middle taken out of it", [](Items& l) { (void)json::remove(l.edit(6).extra, "compound"); }},
        {"a run's first cut left it", [](Items& l) { (void)json::remove(l.edit(5).extra, "compound"); }},
        {"a run's first cut renamed", [](Items& l) { set_compound(l.edit(5), "a", "Renamed"); }},
        {"a run's last cut renamed", [](Items& l) { set_compound(l.edit(7), "a", "Renamed"); }},
        {"two runs joined by the cut between", [](Items& l) { set_compound(l.edit(8), "a", "Middle"); }},
        {"a run grown on to the next run's id", [](Items& l) { set_compound(l.edit(8), "b", "Early"); }},
        {"a run split in two", [](Items& l) { set_compound(l.edit(10), "c", "Cee"); }},
        {"a run's cut taken out", [](Items& l) { l.erase(l.begin() + 6); }},
        {"cuts appended", [](Items& l) { l.push_back(gap(20, 21)); }},
        {"the first cut taken out", [](Items& l) { l.erase(l.begin()); }},
        {"every cut marked", [](Items& l) { l.edit_if([](const auto&) { return true; }, set_transition); }},
        {"all taken out", [](Items& l) { l = Items(); }},
        {"a list of its own", [](Items& l) { l = track(); }},
    };
    const Items before = track();
    const TrackMarks marks = TrackMarks::of(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items after = before;
        c.edit(after);
        EXPECT_EQ(TrackMarks::after(marks, before, after), TrackMarks::of(after));
    }
    // Marks of another list are not carried over: the new one is read whole.
    EXPECT_EQ(TrackMarks::after(TrackMarks::of(cuts(3)), before, before), marks);
}

// The scene drawn from the marks read ahead is the one drawn from the cuts' keys (transition windows included),
// whatever the zoom, the compound clip opened or the merging of thin cuts; marks of another count of cuts are not
// used.
TEST(TrackMarks, DrawTheSceneTheKeysDraw) {
    const Items items = track();
    const TrackMarks marks = TrackMarks::of(items);
    const TrackMarks other = TrackMarks::of(cuts(3));
    struct Case {
        const char* name;
        double scale;
        double scroll;
        std::optional<std::string> open;
        bool thin;
    };
    const Case cases[] = {
        {"all in view", 100, 0, std::nullopt, false},
        {"scrolled into the first run", 100, 16 + 650, std::nullopt, false},
        {"a run opened", 100, 0, "a", false},
        {"far out, thin cuts merged", 0.5, 0, std::nullopt, true},
        {"far out with a run opened", 0.5, 0, "b", true},
    };
    const transitions::Windows windows(items, 30, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneInput in(items, 20, 30);
        in.windows = windows;
        in.open_compound = c.open;
        in.thin_cuts = c.thin;
        in.hover_join = 9;
        const Scene keys = build_scene(in, c.scale, c.scroll, 1100);
        in.marks = &marks;
        EXPECT_EQ(build_scene(in, c.scale, c.scroll, 1100), keys);
        in.marks = &other;
        EXPECT_EQ(build_scene(in, c.scale, c.scroll, 1100), keys);
    }
}
