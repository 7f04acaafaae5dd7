// The timeline's context menu without a window: opening it for each kind of target, the rows and reasons each
// target gets, and running chosen rows.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "edit_fixture.h"
#include "kavro_core/looks/presets.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/text/tab.h"

namespace menus_test {

using namespace edit_fixture;
using kavro_core::overlays::Overlay;
using menus::Entry;
using menus::MenuTarget;
using menus::Row;
using HitKind = timeline::drag::Target::Kind;
using TK = TrackId::Kind;
using MK = MenuTarget::Kind;

namespace {

// The group key is written only for a non-empty group, so a lone layer carries no such key at all
// instead of an empty one.
Overlay picture(std::string id, std::uint64_t lane, double start, double end, std::string group = "") {
    Overlay o = clips::layer(std::move(id), lane, start, end, "");
    if (!group.empty()) {
        o.extra["group"] = group;
    }
    return o;
}

// Builds what a pointer hit reports. Cuts are named by index and the other clips by id, so a
// caller fills in one and leaves the other at its default.
timeline::drag::Target hit(HitKind kind, std::size_t index = 0, std::string id = "") {
    return {kind, index, std::move(id), std::nullopt};
}

/// The labels of the entries, "-" for a separator.
std::vector<std::string> labels(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) {
        out.push_back(e.row ? e.row->label : "-");
    }
    return out;
}

// Reads a row's reason: nullopt means the row is enabled, a text says why it is not. A missing row
// fails the test and also returns a text, so a later comparison with nullopt cannot mistake it for
// an enabled row.
std::optional<std::string> why_of(const std::vector<Entry>& entries, std::string_view id) {
    const Row* r = menus::find_row(entries, id);
    EXPECT_NE(r, nullptr) << id;
    return r ? r->why : std::optional<std::string>("(no such row)");
}

// An own project: a video cut, a gap, a picture cut; layers in a group and alone; music; an adjustment layer.
struct Menus : EditorTest {
    void SetUp() override { open(busy()); }
    // The numbers in this layout are what the tests count on. Items are indexed with the gap
    // included: 0 is the video (0 to 4), 1 the gap (4 to 6), 2 the picture (6 to 10). "g1" and
    // "g2" share a group, "solo", "title" and "shape" have none, and each music and effect clip
    // has a lane of its own.
    static Tracks busy() {
        return cuts({clips::cut(0, 4, "video"), clips::gap(4, 6), clips::cut(6, 10, "image")})
            .with_layers({picture("g1", 0, 0, 2, "group-00000001"), picture("g2", 1, 1, 3, "group-00000001"),
                          picture("solo", 0, 5, 8), clips::layer("title", 1, 5, 8, "text"),
                          clips::layer("shape", 2, 5, 8, "sticker")})
            .with_music({clips::music_clip("m1", 0, 0, 3), clips::music_clip("m2", 1, 2, 5)})
            .with_effects({clips::effect("fx", 0, 1, 3, kavro_core::effects::LayerKind::Adjust),
                           clips::effect("flt", 1, 1, 3, kavro_core::effects::LayerKind::Filter)});
    }
    std::vector<Entry> entries() const { return menus::menu_for(state->menu_parts(), *state->open_menu); }
    // Builds a target's menu directly, without open_at, so the pick stays as it was. For the
    // targets that stand for several clips a test therefore has to set the pick itself first.
    std::vector<Entry> for_target(MenuTarget target) const {
        return menus::menu_for(state->menu_parts(), menus::OpenMenu{std::move(target), std::nullopt, {0, 0}, 0});
    }
    // Rows already built keep their old reasons, so a menu must be built again after a lock for
    // the change to show.
    void lock(TrackId track) {
        state->editing.locked.insert(track);
        state->sync_locks();
    }
};

}  // namespace

// ---- Opening -------------------------------------------------------------------------------------------------

TEST_F(Menus, ASecondaryClickPicksWhatItHitsUnlessItIsPartOfTheBiggerPick) {
    // A pick holds one main clip and a set with the others. Here cut 0 is the main one and 1 and 2
    // complete it, which makes three.
    Pick three;
    three.cut = 0;
    three.cut_set = {1, 2};
    Pick two_layers;
    two_layers.overlay = "solo";
    two_layers.overlay_set = {"title"};
    // Each case gives the pick before the click, what was hit, and then both results: the target
    // the menu opens for and the pick that remains.
    struct Case {
        const char* name;
        Pick before;
        std::optional<timeline::drag::Target> hit;
        MenuTarget target;
        Pick after;
    };
    Pick cut2;
    cut2.cut = 2;
    Pick group;
    group.overlay = "g2";
    group.overlay_set = {"g1"};
    // The first two cases show the rule. Index 1 is in the set of the picked three, so the target
    // becomes Cuts and the pick survives; index 2 is not in a music pick, so the target is that
    // one Cut and it replaces the pick. A hit on a cut's end counts like one on its body. In the
    // group case the layer that was hit becomes the main one and its partner goes into the set.
    const Case cases[] = {
        {"one of three picked cuts", three, hit(HitKind::CutEnd, 1), {MK::Cuts, 0, {}}, three},
        {"an unpicked cut", Pick::of_music("m1"), hit(HitKind::Cut, 2), {MK::Cut, 2, {}}, cut2},
        {"a grouped layer takes its group", Pick{}, hit(HitKind::Layer, 0, "g2"), {MK::Layers, 0, {}}, group},
        {"a layer of a picked pair", two_layers, hit(HitKind::Layer, 0, "title"), {MK::Layers, 0, {}}, two_layers},
        {"a lone layer",
         two_layers,
         hit(HitKind::Layer, 0, "shape"),
         {MK::Layer, 0, "shape"},
         Pick::of_overlay("shape")},
        {"a music clip", three, hit(HitKind::Music, 0, "m2"), {MK::Music, 0, "m2"}, Pick::of_music("m2")},
        {"an effect clip", three, hit(HitKind::Effect, 0, "fx"), {MK::Effect, 0, "fx"}, Pick::of_effect("fx")},
        {"a marker", three, hit(HitKind::Marker, 0, "k"), {MK::Marker, 0, "k"}, Pick::of_marker("k")},
        {"nothing keeps the pick", three, std::nullopt, {MK::Empty, 0, {}}, three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // open_at may change the pick, so each case starts from its own instead of from what the
        // last case left.
        state->editing.pick = c.before;
        // Cleared so that the assertion below proves this call opened a menu, not an earlier one.
        state->open_menu.reset();
        menus::open_at(state->menu_parts(), c.hit, 100, 200, 7);
        ASSERT_TRUE(state->open_menu);
        EXPECT_EQ(state->open_menu->target, c.target);
        EXPECT_EQ(state->open_menu->pos, std::pair(100.0f, 200.0f));
        EXPECT_EQ(state->open_menu->opened_at, 7);
        EXPECT_EQ(state->editing.pick, c.after);
    }
}

TEST_F(Menus, TheMenuKeyOpensForThePickInItsOrder) {
    struct Case {
        const char* name;
        Pick pick;
        MenuTarget target;
    };
    // Holds a layer and an effect at once, to show that the effect is asked for first.
    Pick effect_and_layer = Pick::of_overlay("solo");
    effect_and_layer.effect = "fx";
    Pick two_cuts;
    two_cuts.cut = 0;
    two_cuts.cut_set = {2};
    Pick one_cut;
    one_cut.cut = 2;
    const Case cases[] = {{"an effect before a layer", effect_and_layer, {MK::Effect, 0, "fx"}},
                          {"one layer", Pick::of_overlay("solo"), {MK::Layer, 0, "solo"}},
                          {"two cuts", two_cuts, {MK::Cuts, 0, {}}},
                          {"one cut", one_cut, {MK::Cut, 2, {}}},
                          {"nothing", Pick{}, {MK::Empty, 0, {}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->editing.pick = c.pick;
        menus::open_for_pick(state->menu_parts(), 1, 2, 3);
        EXPECT_EQ(state->open_menu->target, c.target);
        // Unlike a click, opening from the keyboard reads the pick and leaves it alone.
        EXPECT_EQ(state->editing.pick, c.pick);
    }
}

// ---- One cut -------------------------------------------------------------------------------------------------

TEST_F(Menus, ACutsMenuFollowsThePlayheadTheLockAndTheKindOfProject) {
    // The items are 0 to 2, so index 3 is past the end and yields an empty menu rather than a
    // failure.
    EXPECT_TRUE(menus::cut_menu(state->menu_parts(), 3).empty());
    state->playhead = 7;  // inside the picture cut
    auto picture_cut = menus::cut_menu(state->menu_parts(), 2);
    // The size counts top-level entries: a separator counts as one, and so does a row that opens a
    // submenu, whatever is inside it.
    EXPECT_EQ(picture_cut.size(), 19U) << "no scenes or separate-audio rows on a picture";
    EXPECT_EQ(why_of(picture_cut, "freeze"), "Freeze frame works on a video clip — put the playhead on one.");
    EXPECT_EQ(menus::find_row(picture_cut, "reverse"), nullptr);
    EXPECT_EQ(why_of(picture_cut, "moveRight"), "This is the last cut");
    EXPECT_EQ(why_of(picture_cut, "split"), std::nullopt);
    EXPECT_EQ(menus::find_row(picture_cut, "delete")->label, "Delete") << "an own project";
    EXPECT_EQ(menus::find_row(picture_cut, "merge"), nullptr);
    // The row's id carries the cut's own span, 6 to 10, as its tail. The command reads the span
    // from there when the row runs.
    EXPECT_EQ(menus::find_row(picture_cut, "deleteMarkersIn:6:10")->label, "Delete markers in this clip");

    auto video_cut = menus::cut_menu(state->menu_parts(), 0);
    EXPECT_EQ(video_cut.size(), 21U);
    // The playhead is still at 7, outside this cut's 0 to 4, so the same row that was enabled for
    // the picture is refused here.
    EXPECT_EQ(why_of(video_cut, "split"), "Move the playhead onto this clip first");
    EXPECT_EQ(why_of(video_cut, "moveLeft"), "This is the first cut");
    EXPECT_EQ(menus::find_row(video_cut, "reverse")->label, "Reverse");

    lock(TrackId{TK::Main, 0});
    video_cut = menus::cut_menu(state->menu_parts(), 0);
    // The lock comes before a row's own reason: "split" and "moveLeft" had reasons of their own
    // just above, and both now name the track instead.
    for (const char* id : {"cut", "delete", "split", "moveLeft", "mirrorH", "rotate", "toggleOff", "freeze"}) {
        EXPECT_EQ(why_of(video_cut, id), "The Pictures track is locked.") << id;
    }
    EXPECT_EQ(why_of(video_cut, "copy"), std::nullopt);
    // selection_copy works from the pick, so cut 0 is picked first to put a cut on the clipboard.
    // Without it the paste rows would have nothing to offer.
    state->editing.pick = Pick{};
    state->editing.pick.cut = 0;
    state->editing.clipboard = state->selection_copy();
    EXPECT_EQ(why_of(video_cut = menus::cut_menu(state->menu_parts(), 0), "paste"), std::nullopt)
        << "paste ignores the lock";
    EXPECT_EQ(why_of(video_cut, "pasteInsert"), "The Pictures track is locked.");

    // Clearing the kind turns the same clips into a narrated project. Its delete row says that a
    // gap stays behind, and it gains picture and narration rows that an own project does not list.
    open(busy().of_kind(std::nullopt));
    const auto narrated = menus::cut_menu(state->menu_parts(), 2);
    EXPECT_EQ(menus::find_row(narrated, "delete")->label, "Delete (leave a gap)");
    for (const char* id : {"merge", "nextPicture", "deleteWithNarration"}) {
        EXPECT_EQ(why_of(narrated, id), "Not in this build yet") << id;
    }
}

TEST_F(Menus, AGapHasFourEntriesThatFollowTheClipboard) {
    auto gap = menus::cut_menu(state->menu_parts(), 1);
    EXPECT_EQ(labels(gap), (std::vector<std::string>{"Paste into this gap", "-", "Close gap", "Close all gaps"}));
    EXPECT_EQ(why_of(gap, "pasteIntoGap"), "Nothing copied yet");
    // The tail of the id is the gap's item index, so the command knows which gap to close.
    EXPECT_TRUE(menus::find_row(gap, "closeGap:1"));
    // A layer on the clipboard is not enough: the reason moves on from "Nothing copied yet" to
    // asking for a cut, because a gap takes only cuts.
    state->editing.clipboard = clipboard::Copied{kavro_core::lists::List<Overlay>{picture("x", 0, 0, 1)}};
    EXPECT_EQ(why_of(menus::cut_menu(state->menu_parts(), 1), "pasteIntoGap"), "Copy a cut first");
    // With a cut copied, the clipboard no longer stands in the way, so the reason that is left
    // must come from the lock.
    state->editing.pick = Pick{};
    state->editing.pick.cut = 0;
    state->editing.clipboard = state->selection_copy();
    lock(TrackId{TK::Main, 0});
    EXPECT_EQ(why_of(menus::cut_menu(state->menu_parts(), 1), "pasteIntoGap"), "The Pictures track is locked.");
}

// ---- Several clips and one clip ------------------------------------------------------------------------------

TEST_F(Menus, SeveralClipsGetTheirOwnMenus) {
    Pick cuts;
    cuts.cut = 0;
    cuts.cut_set = {2};
    state->editing.pick = cuts;
    // A target for several clips has no index or id of its own to go by; the pick says which clips
    // are meant.
    auto several = for_target({MK::Cuts, 0, {}});
    EXPECT_EQ(several.size(), 10U);
    lock(TrackId{TK::Main, 0});
    several = for_target({MK::Cuts, 0, {}});
    for (const char* id : {"cut", "reset", "mergeClips", "resetLooks", "removeTransitions"}) {
        EXPECT_EQ(why_of(several, id), "The Pictures track is locked.") << id;
    }
    EXPECT_EQ(why_of(several, "copy"), std::nullopt);

    // Two layers, neither in a group: enough for "align:0", but "align:6" needs three, since with
    // two there is nothing in between to space out.
    state->editing.pick = Pick::of_overlay("solo");
    state->editing.pick.overlay_set = {"title"};
    auto layers = for_target({MK::Layers, 0, {}});
    EXPECT_EQ(layers.size(), 13U);
    EXPECT_EQ(why_of(layers, "ungroup"), "None of these is in a group.");
    EXPECT_EQ(why_of(layers, "align:0"), std::nullopt);
    EXPECT_EQ(why_of(layers, "align:6"), "Select three or more layers");
    // The pick is now "solo" and "g1". One grouped layer among them is enough to enable "ungroup",
    // even though the other layer has no group.
    state->editing.pick.overlay_set = {"g1"};
    EXPECT_EQ(why_of(for_target({MK::Layers, 0, {}}), "ungroup"), std::nullopt);

    EXPECT_EQ(for_target({MK::Musics, 0, {}}).size(), 8U);
}

TEST_F(Menus, OneLayerShowsWhatItsKindCanDo) {
    state->editing.pick = Pick::of_overlay("title");
    EXPECT_EQ(menus::find_row(for_target({MK::Layer, 0, "title"}), "mirrorH"), nullptr) << "a text";
    const auto shape = for_target({MK::Layer, 0, "shape"});
    EXPECT_EQ(shape.size(), 14U);
    EXPECT_NE(menus::find_row(shape, "mirrorH"), nullptr);

    const auto solo = for_target({MK::Layer, 0, "solo"});
    EXPECT_EQ(solo.size(), 19U) << "a picture: no scenes or separate-audio rows";
    EXPECT_EQ(menus::find_row(solo, "reverse"), nullptr);
    // A layer's span includes its start and excludes its end for splitting: "solo" runs from 5 to
    // 8, so a playhead at 8 is refused and one at 5 is accepted.
    state->playhead = 8;
    EXPECT_EQ(why_of(for_target({MK::Layer, 0, "solo"}), "split"), "Move the playhead onto this clip first");
    state->playhead = 5;
    EXPECT_EQ(why_of(for_target({MK::Layer, 0, "solo"}), "split"), std::nullopt);
    // An id that matches no layer gives an empty menu, as an index past the end does for cuts.
    EXPECT_TRUE(for_target({MK::Layer, 0, "gone"}).empty());
}

TEST_F(Menus, MusicAndEffectClipsFollowTheirLanes) {
    // Lanes count from 0 and their names from 1, so locking music lane 1, which holds "m2", gives
    // reasons that name "Music 2".
    lock(TrackId{TK::Music, 1});
    const auto music = for_target({MK::Music, 0, "m2"});
    EXPECT_EQ(music.size(), 17U);
    for (const char* id : {"cut", "delete", "clearBeats", "toggleOff"}) {
        EXPECT_EQ(why_of(music, id), "The Music 2 track is locked.") << id;
    }
    // "m1" is on the unlocked lane 0, so the row's own reason comes through where "m2" showed the
    // lock.
    EXPECT_EQ(why_of(for_target({MK::Music, 0, "m1"}), "clearBeats"), "This clip has no beats to clear");
    // These two rows keep their own reasons although the lane of "m2" is locked: the lock does not
    // take over rows that leave the track unchanged.
    EXPECT_EQ(why_of(music, "revealMusic"), "Only a file of your own has a place on this computer");
    EXPECT_EQ(why_of(music, "savePreset"), "This clip has no look to save yet");

    const auto adjust = for_target({MK::Effect, 0, "fx"});
    const auto filter = for_target({MK::Effect, 0, "flt"});
    EXPECT_EQ(adjust.size(), filter.size() + 2);
    EXPECT_NE(menus::find_row(adjust, "autoAdjust"), nullptr);
    EXPECT_EQ(menus::find_row(filter, "autoAdjust"), nullptr);
    state->playhead = 2;
    EXPECT_EQ(why_of(for_target({MK::Effect, 0, "fx"}), "split"), std::nullopt);
    // The effect runs from 1 to 3. A playhead at 2 is inside, but at exactly 1 it is refused,
    // which differs from a layer, where the start is accepted.
    state->playhead = 1;
    EXPECT_EQ(why_of(for_target({MK::Effect, 0, "fx"}), "split"), "Move the playhead onto this clip first")
        << "an effect's start is no place to split";
}

// ---- Targets that are no clips --------------------------------------------------------------------------------

TEST_F(Menus, TransitionsMarkersAndTheEmptyTimeline) {
    // The list is copied, edited and assigned back. Only item 2 gets a transition, so the rows
    // about item 0 find none while the row for the whole project is enabled.
    auto items = state->doc.project.items;
    items.edit(2).extra["transitionIn"] = kavro_core::json::Object{{"id", "fade"}};
    state->doc.project.items = items;
    const auto none_here = menus::transition_menu(state->menu_parts(), 0);
    EXPECT_EQ(why_of(none_here, "applyAll:0"), "There are no transitions");
    EXPECT_EQ(why_of(none_here, "removeTransition:0"), "There are no transitions");
    EXPECT_EQ(why_of(none_here, "removeAllTransitions"), std::nullopt);

    EXPECT_EQ(why_of(menus::marker_menu(state->menu_parts()), "deleteAllMarkers"), "No markers yet");

    // At 5 the playhead is in the gap from 4 to 6, item 1, and the row's id says so. At 1 it is
    // over cut 0, so the id names item 0 and the row is disabled.
    state->playhead = 5;
    auto empty = menus::empty_menu(state->menu_parts());
    EXPECT_EQ(empty.size(), 13U);
    EXPECT_EQ(why_of(empty, "closeGapAt:1"), std::nullopt);
    EXPECT_EQ(why_of(empty, "renderPreview"), "Not in this build yet");
    state->playhead = 1;
    EXPECT_EQ(why_of(menus::empty_menu(state->menu_parts()), "closeGapAt:0"), "No gap under the playhead");

    // A project without any cuts: the rows are still listed, each with its reason, instead of the
    // menu shrinking.
    open(cuts({}));
    empty = menus::empty_menu(state->menu_parts());
    EXPECT_EQ(why_of(empty, "closeAllGaps"), "The main track has no gaps");
    EXPECT_EQ(why_of(empty, "selectAll"), "There are no cuts");
}

TEST_F(Menus, RowsShowTheUsersOwnKeys) {
    // The current keymap is shared beyond this test, so a copy is kept here and put back at the
    // end. Otherwise the changed key would leak into later tests.
    const auto before = keymap::current();
    EXPECT_EQ(menus::find_row(menus::cut_menu(state->menu_parts(), 0), "copy")->keys, "Ctrl+C");
    EXPECT_EQ(menus::find_row(menus::cut_menu(state->menu_parts(), 0), "moveLeft")->keys, "Alt+←");
    keymap::Keymap mine = before;
    mine.set_key("copy", "Mod+Shift+KeyK");
    keymap::set_current(mine);
    // The shown text is not the stored one: "Mod" is written as Ctrl, "KeyK" as K, and Shift comes
    // first whatever the stored order was.
    EXPECT_EQ(menus::find_row(menus::cut_menu(state->menu_parts(), 0), "copy")->keys, "Shift+Ctrl+K");
    keymap::set_current(before);
}

// ---- Running rows --------------------------------------------------------------------------------------------

TEST_F(Menus, RowsRunTheirCommandsAsOneStepEach) {
    // align:7 spreads three layers vertically; align:8 and align:x do nothing.
    auto layers = state->doc.overlays;
    // Only the second number of each pair is used, as the layer's y. The middle layer is at 0.05
    // while halfway between -0.3 and 0.3 is 0, so spreading them evenly has something to move and
    // makes a step.
    const std::pair<double, double> ys[] = {{0, -0.3}, {0, 0.05}, {0, 0.3}};
    const char* ids[] = {"g1", "g2", "solo"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Layers are looked up by id, so the test does not depend on where they stand in the list.
        for (std::size_t k = 0; k < layers.size(); ++k) {
            if (layers[k].id == ids[i]) {
                layers.edit(k).extra["transform"] =
                    kavro_core::json::Object{{"x", 0}, {"y", ys[i].second}, {"scale", 0.2}, {"rotation", 0}};
            }
        }
    }
    state->doc.overlays = layers;
    state->playhead = 1.5;
    state->editing.pick = Pick::of_overlay("g1");
    state->editing.pick.overlay_set = {"g2", "solo"};
    const MenuTarget several{MK::Layers, 0, {}};
    // An unknown number, a word and an empty tail are all ignored: no request comes back and no
    // undo step is made.
    for (const char* id : {"align:8", "align:x", "align:"}) {
        EXPECT_FALSE(menus::run(state->menu_parts(), several, id));
        EXPECT_EQ(steps(), 0U) << id;
    }
    // False here means that no request was returned for the editor screen. The command itself has
    // run, as the step count shows.
    EXPECT_FALSE(menus::run(state->menu_parts(), several, "align:7"));
    ASSERT_EQ(steps(), 1U);
    EXPECT_EQ(last_label(*state), "Distribute vertically");

    // arrange with any tail but the three named sends to the back.
    state->editing.pick = Pick::of_overlay("g2");
    menus::run(state->menu_parts(), several, "arrange:other");
    EXPECT_EQ(steps(), 2U);

    // Transitions of the picked cuts, one step whatever each cut had.
    auto items = state->doc.project.items;
    // Only cut 0 has a transition, yet the label below says 2 cuts: it counts the picked cuts, not
    // those that had something to remove.
    items.edit(0).extra["transitionIn"] = kavro_core::json::Object{{"id", "fade"}};
    state->doc.project.items = items;
    state->editing.pick = Pick{};
    state->editing.pick.cut = 0;
    state->editing.pick.cut_set = {2};
    menus::run(state->menu_parts(), {MK::Cuts, 0, {}}, "removeTransitions");
    EXPECT_EQ(last_label(*state), "Removed the transitions of 2 cuts");
    EXPECT_FALSE(state->doc.project.items[0].extra.contains("transitionIn"));

    // Marker spans need both numbers.
    state->doc.markers = kavro_core::lists::List<kavro_core::edits::markers::Marker>{{"k", 1.5, "", {}}};
    const std::size_t before = steps();
    // The first tail has one number and the second has a word where the start belongs. Both must
    // leave the history alone, so the marker at 1.5 is still there for the last call, whose span 0
    // to 4 contains it.
    menus::run(state->menu_parts(), {MK::Cut, 0, {}}, "deleteMarkersIn:1.5");
    menus::run(state->menu_parts(), {MK::Cut, 0, {}}, "deleteMarkersIn:a:2");
    EXPECT_EQ(steps(), before);
    menus::run(state->menu_parts(), {MK::Cut, 0, {}}, "deleteMarkersIn:0:4");
    EXPECT_EQ(last_label(*state), "Deleted 1 marker");
}

// Every row of the timeline's menus names a command of the command table (or asks the editor screen for a window),
// enabled or not; only the rows kept for a later build say so, and those are exactly the narrated project's
// picture and narration rows and the rendering cache's.
TEST_F(Menus, EveryRowRunsACommandOfTheTableOrSaysItIsNotBuiltYet) {
    std::set<std::string> not_built;
    // A std::function, because the walk calls itself for submenus and a lambda cannot name itself.
    // It is captured by reference for the same reason.
    std::function<void(const std::vector<Entry>&, const std::string&)> walk = [&](const std::vector<Entry>& entries,
                                                                                  const std::string& where) {
        for (const Entry& e : entries) {
            if (!e.row) {
                continue;
            }
            const Row& row = *e.row;
            // A row with a submenu only opens it, so its own id is not looked up; the rows inside
            // are.
            if (!row.sub.empty()) {
                walk(row.sub, where + " › " + row.label);
                continue;
            }
            // The table is keyed by the part before the colon, so "closeGap:1" is looked up as
            // "closeGap".
            const auto head = std::string(commands::head_and_tail(row.id).first);
            // This comes before the lookup, so a row kept for later needs no command in the table.
            // Such rows are collected by their full id.
            if (row.why == menus::NOT_BUILT) {
                not_built.insert(row.id);
            } else if (head != "replace" && head != "exportClips") {
                EXPECT_NE(state->command_table.find(head), nullptr)
                    << where << " › " << row.label << " (" << row.id << ")";
            }
        }
    };
    state->doc.markers = kavro_core::lists::List<kavro_core::edits::markers::Marker>{{"k", 1.5, "", {}}};
    const auto every_menu = [&](const std::string& project) {
        // The pick is cleared first because the previous round ends with two cuts picked, and
        // menus read the pick.
        state->editing.pick = Pick{};
        walk(for_target({MK::Cut, 0, {}}), project + " cut");
        walk(for_target({MK::Cut, 1, {}}), project + " gap");
        walk(for_target({MK::Cut, 2, {}}), project + " picture cut");
        walk(for_target({MK::Transition, 2, {}}), project + " transition");
        walk(for_target({MK::Caption, 0, {}}), project + " caption");
        walk(for_target({MK::Empty, 0, {}}), project + " empty timeline");
        state->editing.pick.marker = "k";
        walk(for_target({MK::Marker, 0, "k"}), project + " marker");
        state->editing.pick = Pick{};
        state->editing.pick.cut = 0;
        state->editing.pick.cut_set = {2};
        walk(for_target({MK::Cuts, 0, {}}), project + " several cuts");
    };
    every_menu("own");
    // The sets are compared whole, so a row that gets built, or a new one that is not, fails here
    // until the list is changed to match.
    EXPECT_EQ(not_built,
              (std::set<std::string>{"renderPreview", "renderWhole", "renderIn", "renderOut", "clearRender"}));
    not_built.clear();
    open(busy().of_kind(std::nullopt));
    // The markers belong to the document, so they are set again for the newly opened project.
    state->doc.markers = kavro_core::lists::List<kavro_core::edits::markers::Marker>{{"k", 1.5, "", {}}};
    every_menu("narrated");
    EXPECT_EQ(not_built,
              (std::set<std::string>{"merge", "nextPicture", "nextPictures", "deleteWithNarration", "renderPreview",
                                     "renderWhole", "renderIn", "renderOut", "clearRender"}));
}

TEST_F(Menus, RequestsForTheEditorScreen) {
    EXPECT_EQ(menus::run(state->menu_parts(), {MK::Cuts, 0, {}}, "replace"), std::nullopt)
        << "several cuts: no one clip";
    // Two rows do not act by themselves: run hands back a request, here with the layer to replace,
    // and the caller has to carry it out.
    EXPECT_EQ(menus::run(state->menu_parts(), {MK::Layer, 0, "solo"}, "replace"),
              menus::MenuAsk(menus::Replace{details::Layer{"solo"}}));
    EXPECT_EQ(menus::run(state->menu_parts(), {MK::Empty, 0, {}}, "exportClips"),
              menus::MenuAsk(menus::ExportSelection{}));
    // An id without a command gives no request and is no failure.
    EXPECT_EQ(menus::run(state->menu_parts(), {MK::Cut, 0, {}}, "noSuchRow"), std::nullopt);
}

// "Save preset" keeps a title's style or a clip's adjustments outside the undo history; the row says when a clip has
// nothing to keep.
struct SavePreset : EditorTest {};

TEST_F(SavePreset, KeepsATitlesStyleOrAClipsAdjustmentsAndNothingElse) {
    namespace json = kavro_core::json;
    // Takes the layer by value and returns the changed copy. Keys already in its extra values are
    // overwritten, the others are kept.
    const auto with = [](Overlay o, std::string_view kept) {
        for (auto& [k, v] : kavro_test::object(kept)) o.extra[k] = v;
        return o;
    };
    Overlay title = clips::layer("title", 0, 0, 4, "glyphworks");
    // The title's graphic sits in its visual part, while the adjustments added further down go
    // into the layer's own extra values. It thus has both, which lets the test tell which of them
    // is saved.
    title.visual.extra["graphic"] = kavro_test::object(
        R"({"kind":"glyphworks","typography":{"fontFamily":"Inter","fontSize":90},"look":{"fill":"#ff0000"}})");
    auto fx = clips::effect("fx", 0, 0, 4, kavro_core::effects::LayerKind::Adjust);
    fx.extra = kavro_test::object(R"({"adjust":{"temp":15}})");
    // Has the same adjustment as "fx", so the different outcome can only come from its being a
    // filter layer.
    auto flt = clips::effect("flt", 1, 0, 4, kavro_core::effects::LayerKind::Filter);
    flt.extra = kavro_test::object(R"({"adjust":{"temp":15},"filter":{"id":"warm"}})");
    // The first cut has one real value and one zero: only exposure 20 is expected in the preset,
    // and contrast 0 is dropped.
    open(cuts({clips::cut(0, 4, "video", R"({"adjust":{"exposure":20,"contrast":0}})"),
               clips::cut(4, 8, "image", R"({"adjust":{"exposure":0},"crop":{"x":0,"y":0,"w":0.5,"h":0.5}})")})
             .with_layers({with(title, R"({"adjust":{"contrast":10}})"), clips::layer("bare", 1, 0, 4, "glyphworks"),
                           with(clips::layer("pic", 2, 0, 4, ""), R"({"adjust":{"saturation":-30}})")})
             .with_effects({fx, flt}));
    auto& state = *this->state;

    struct Case {
        MenuTarget target;
        bool look;                // the row is enabled
        std::string_view adjust;  // the preset's stored values; "" when none is saved
        std::string_view said;    // "" when nothing is said
    };
    const Case cases[] = {
        {{MK::Cut, 0, {}}, true, R"({"exposure":20})", "Saved Preset 1"},
        {{MK::Cut, 1, {}}, false, "", ""},  // zeros and a crop are no look
        {{MK::Layer, 0, "pic"}, true, R"({"saturation":-30})", "Saved Preset 2"},
        {{MK::Effect, 0, "fx"}, true, R"({"temp":15})", "Saved Preset 3"},
        {{MK::Effect, 0, "flt"}, false, "", ""},  // a filter layer keeps no Adjust preset
        {{MK::Layer, 0, "title"}, true, "", "Saved \u201cText 1\u201d in Text \u203a Yours"},
        // A title offers its graphic, but one without typography is no usable style: nothing is kept or said.
        {{MK::Layer, 0, "bare"}, true, "", ""},
    };
    // The number of presets expected so far. It grows only in cases that save one, which is why
    // the names run 1, 2, 3 across the refused cases in between.
    std::size_t presets = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.id.empty() ? std::to_string(c.target.index) : c.target.id);
        const bool look = c.look;
        const auto rows = menus::menu_for(state.menu_parts(), menus::OpenMenu{c.target, std::nullopt, {0, 0}, 0});
        EXPECT_EQ(why_of(rows, "savePreset"), look ? std::nullopt : std::optional<std::string>(clip_windows::NO_LOOK));
        // Remembers how many messages there were, so that one left by an earlier case is not taken
        // for this one's.
        const std::size_t said = state.messages.size();
        (void)menus::run(state.menu_parts(), c.target, "savePreset");
        EXPECT_EQ(steps(), 0U) << "a preset is no change of the project";
        EXPECT_EQ(state.messages.size() > said ? state.messages.back() : std::string(), c.said);
        const auto list = kavro_core::looks::presets::presets_of(state.looks.adjust_presets);
        if (!c.adjust.empty()) ++presets;
        ASSERT_EQ(list.size(), presets);
        // The newest preset is at the front of the list, so that is the one to compare.
        if (!c.adjust.empty()) {
            EXPECT_EQ(json::Value(list.front().adjust), json::Value(kavro_test::object(c.adjust)));
        }
    }
    const auto styles = text::saved_styles(state.text_ui);
    ASSERT_EQ(styles.size(), 1U) << "the title's style only, never its adjustments";
    EXPECT_EQ(styles.front().name, "Text 1");
    // The stored style is smaller than the title's graphic: the font family and fill are kept,
    // while the size of 90 and the kind are left out.
    EXPECT_EQ(json::to_text(styles.front().style),
              R"({"typography":{"fontFamily":"Inter"},"look":{"fill":"#ff0000"}})");
    // Presets and text styles live in separate stores with a changed flag each, and this run has
    // written to both.
    EXPECT_TRUE(state.text_ui.prefs.changed);
    EXPECT_TRUE(state.looks.changed);
}

}  // namespace menus_test
