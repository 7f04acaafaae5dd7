// The commands the context menus and keys share: what is picked, layer groups, attribute copy and paste,
// arranging on the picture and in time, markers in a span, replacing media, lowering any layer, duplicating.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit_fixture.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/menu_actions.h"

namespace menu_actions_test {

using namespace edit_fixture;
using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;
using menu_actions::AlignHow;
using menu_actions::LayerBox;
using menu_actions::LayerMove;
using menu_actions::Picked;
using menu_actions::Span;

namespace {

// Checks the editing commands behind menus and keys on small projects. Each fixture opens a
// project, a test sets the pick by hand and calls a command on the state, then reads the document,
// the number of undo steps, the last step's label and the last message. Where a case needs unusual
// data, the test writes it straight into the document; this records no undo step, so the counts
// cover commands alone. The box arithmetic behind aligning is tested without any project, as a
// plain function.
Pick layers_pick(std::string first, std::set<std::string> rest = {}) {
    Pick p;
    p.overlay = std::move(first);
    p.overlay_set = std::move(rest);
    return p;
}

// The numbers are indexes into the project's items, gaps included, while labels count from 1:
// cuts_pick(2) is "cut 3". An index is not checked here, so a test can also pick a cut that does
// not exist.
Pick cuts_pick(std::uint64_t first, std::set<std::uint64_t> rest = {}) {
    Pick p;
    p.cut = first;
    p.cut_set = std::move(rest);
    return p;
}

// An empty group name leaves the key out altogether, because a layer counts as grouped in group_of
// as soon as the key is there.
Overlay grouped(std::string id, std::uint64_t lane, double start, double end, std::string group) {
    Overlay o = clips::layer(std::move(id), lane, start, end, "");
    if (!group.empty()) {
        o.extra["group"] = group;
    }
    return o;
}

/// A picture layer placed by its transform (x, y as fractions of the frame from its centre) at `scale`.
Overlay placed(std::string id, std::uint64_t lane, double x, double y, double scale) {
    // The layer lasts from 0 to 10 s, so it is on screen at the playhead of 1 s that Arranging
    // sets.
    Overlay o = clips::layer(std::move(id), lane, 0, 10, "");
    o.extra["transform"] = kavro_core::json::Object{{"x", x}, {"y", y}, {"scale", scale}, {"rotation", 0}};
    return o;
}

// The pointer leads into the document's current list, so look the layer up again after a command
// that changes layers. Null when no layer has the id.
const Overlay* layer_of(const EditorState& s, std::string_view id) {
    for (const auto& o : s.doc.overlays) {
        if (o.id == id) {
            return &o;
        }
    }
    return nullptr;
}

// Empty both for a layer without a group and for an id that no longer exists. Two empty results
// compare equal, so tests make sure a group is there before comparing two of them.
std::optional<std::string> group_of(const EditorState& s, std::string_view id) {
    const Overlay* o = layer_of(s, id);
    if (o == nullptr || !o->extra.contains("group")) {
        return std::nullopt;
    }
    return std::string(o->extra.at("group").as_string());
}

kavro_core::edits::markers::Marker marker(std::string id, double time) { return {std::move(id), time, "", {}}; }

}  // namespace

// ---- What is picked -------------------------------------------------------------------------------------------

struct PickedClips : EditorTest {
    void SetUp() override {
        // The spans are chosen to tell the clips apart: "a" and "b" share 2 to 5, "z" is empty at
        // 6, the music runs 4 to 9 and the effect 1 to 7. Item 1 is a gap.
        open(cuts({clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 8)})
                 .with_layers(
                     {clips::layer("a", 0, 2, 5, ""), clips::layer("b", 1, 2, 5, ""), clips::layer("z", 2, 6, 6, "")})
                 .with_music({clips::music_clip("m", 0, 4, 9)})
                 .with_effects({clips::effect("fx", 0, 1, 7)}));
    }
};

// Compares three views of one pick: picked_span reaches from the earliest start to the latest end,
// picked_spans lists the different spans that are not empty, and picked_clips gives the clips of
// one kind for a command to work on.
TEST_F(PickedClips, SpansJoinAndSeparateByKind) {
    struct Case {
        const char* name;
        Pick pick;
        std::optional<Span> span;
        std::vector<Span> spans;
        std::optional<Picked> clips;
    };
    // A pick can hold clips of several kinds at once; the helpers fill in one kind, so mixed picks
    // are put together by hand.
    Pick layer_and_music = layers_pick("a");
    layer_and_music.music = "m";
    Pick layers_and_cuts = layers_pick("a", {"b"});
    layers_and_cuts.cut = 0;
    // For "a" (2 to 5) with "m" (4 to 9) the joined span is 2 to 9, both spans are listed, and the
    // clips are the layer alone. In the fourth case "z" at 6 stretches the joined span to 6 but
    // adds nothing to the list, where "a" and "b" appear once.
    const Case cases[] = {
        {"a layer and a music clip",
         layer_and_music,
         Span{2, 9},
         {{2, 5}, {4, 9}},
         Picked{Picked::Kind::Overlays, {}, {"a"}}},
        {"a gap counts in the span only", cuts_pick(1), Span{2, 3}, {}, Picked{Picked::Kind::Cuts, {1}, {}}},
        {"an effect clip alone", Pick::of_effect("fx"), Span{1, 7}, {}, std::nullopt},
        {"equal spans once, an empty one never",
         layers_pick("a", {"b", "z"}),
         Span{2, 6},
         {{2, 5}},
         Picked{Picked::Kind::Overlays, {}, {"a", "b", "z"}}},
        {"layers win over cuts",
         layers_and_cuts,
         Span{0, 5},
         {{0, 2}, {2, 5}},
         Picked{Picked::Kind::Overlays, {}, {"a", "b"}}},
        {"stale picks are skipped", cuts_pick(7, {0}), Span{0, 2}, {{0, 2}}, Picked{Picked::Kind::Cuts, {0}, {}}},
        {"nothing", Pick{}, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->editing.pick = c.pick;
        EXPECT_EQ(state->picked_span(), c.span);
        EXPECT_EQ(state->picked_spans(), c.spans);
        EXPECT_EQ(state->picked_clips(), c.clips);
    }
}

TEST_F(PickedClips, FrameTargetIsOneClipWithAPicture) {
    // A target needs exactly one clip, so a second cut or layer in the pick leaves none, even when
    // each of them has a picture.
    state->editing.pick = cuts_pick(0, {2});
    EXPECT_FALSE(state->frame_target()) << "two cuts";
    state->editing.pick = cuts_pick(2);
    EXPECT_EQ(state->frame_target(), details::Target(details::Cut{2}));
    state->editing.pick = cuts_pick(1);
    EXPECT_FALSE(state->frame_target()) << "a gap";
    state->editing.pick = layers_pick("b");
    EXPECT_EQ(state->frame_target(), details::Target(details::Layer{"b"}));
    state->editing.pick = layers_pick("b", {"a"});
    EXPECT_FALSE(state->frame_target()) << "two layers";
    // A single pick whose layer is gone gives no target either, so a stale pick does not reach the
    // commands that use one.
    state->editing.pick = layers_pick("gone");
    EXPECT_FALSE(state->frame_target());
}

TEST_F(PickedClips, OwnFilesLieUnderTheProjectsMediaFolder) {
    struct Case {
        const char* source;
        const char* path;
        bool own;
    };
    // Both conditions have to hold: the source is "local" and the path lies inside media/. The
    // last case has the path of the first and fails on its source alone, and "../media" does not
    // count as the project's folder.
    const Case cases[] = {{"local", "media/local-0123456789ab.mp4", true},
                          {"local", "/home/someone/clip.mp4", false},
                          {"local", "../media/clip.mp4", false},
                          {"pexels", "media/local-0123456789ab.mp4", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The list is changed as a copy and then put back whole, the way these tests edit the
        // document without a command.
        auto layers = state->doc.overlays;
        layers.edit(0).visual.extra["source"] = c.source;
        layers.edit(0).visual.extra["localPath"] = c.path;
        state->doc.overlays = layers;
        const auto file = state->own_file_of(details::Layer{"a"});
        EXPECT_EQ(file.has_value(), c.own);
        if (c.own) {
            EXPECT_EQ(*file, state->doc.folder / c.path);
        }
    }
    // An effect has no media, and there is no cut 9; both answer with nothing.
    EXPECT_FALSE(state->own_file_of(details::Effect{"fx"}));
    EXPECT_FALSE(state->own_file_of(details::Cut{9}));

    auto music = state->doc.music;
    music.edit(0).track.source = "file";
    music.edit(0).track.url = "media/music-0123456789ab.mp3";
    state->doc.music = music;
    EXPECT_EQ(state->own_music_file_of("m"), state->doc.folder / "media/music-0123456789ab.mp3");
    // The address stays the same, so the source alone decides that this song is no longer the
    // project's own file.
    music.edit(0).track.source = "jamendo";
    state->doc.music = music;
    EXPECT_FALSE(state->own_music_file_of("m"));
}

TEST(Plural, CountsInSingularOrPlural) {
    EXPECT_EQ(actions::plural(1, "Deleted {count} marker", "Deleted {count} markers"), "Deleted 1 marker");
    // Zero takes the plural, as every count but 1 does. Large numbers are written without a
    // thousands separator.
    EXPECT_EQ(actions::plural(0, "Deleted {count} marker", "Deleted {count} markers"), "Deleted 0 markers");
    EXPECT_EQ(actions::plural(1234, "Deleted {count} marker", "Deleted {count} markers"), "Deleted 1234 markers");
}

// ---- Layer groups ---------------------------------------------------------------------------------------------

struct Groups : EditorTest {
    void SetUp() override {
        // "a", "b" and "c" form one group that spans 2 to 7 s on three lanes; "d" and "e" are
        // loose layers at 8 to 9 s. The video is 20 s long, which is the limit for group moves.
        open(cuts({clips::cut(0, 20)})
                 .of_kind(std::nullopt)
                 .with_layers({grouped("a", 0, 2, 4, "group-00000001"), grouped("b", 1, 3, 6, "group-00000001"),
                               grouped("c", 2, 5, 7, "group-00000001"), grouped("d", 0, 8, 9, ""),
                               grouped("e", 1, 8, 9, "")}));
    }
};

TEST_F(Groups, GroupingNeedsTwoLayersAndNoLyricWords) {
    state->editing.pick = Pick{};
    // The result tells whether the command had something to act on or to say: an empty pick gives
    // false and no message, while the refusals below give true with one. The step count is what
    // shows that nothing changed.
    EXPECT_FALSE(state->group_selected());
    EXPECT_TRUE(state->messages.empty());

    state->editing.pick = layers_pick("d");
    EXPECT_TRUE(state->group_selected());
    EXPECT_EQ(state->messages.back(), "Select two or more overlays (Ctrl-click) to group them.");
    EXPECT_EQ(steps(), 0U);

    auto layers = state->doc.overlays;
    // Only "d" is given a lyric word; one such layer in the pick is enough to refuse the group.
    layers.edit(3).extra["lyricText"] = "la";
    state->doc.overlays = layers;
    state->editing.pick = layers_pick("d", {"e"});
    EXPECT_TRUE(state->group_selected());
    EXPECT_EQ(state->messages.back(), "A lyric video's words can't be grouped.");
    EXPECT_EQ(steps(), 0U);
}

TEST_F(Groups, GroupingTakesLayersOutOfTheirOldGroups) {
    // "c" leaves the group of three for a new group with "d"; "a" and "b" stay together.
    state->editing.pick = layers_pick("c", {"d"});
    // Grouping moves a layer that already has a group into the new one, since a layer carries a
    // single group key.
    ASSERT_TRUE(state->group_selected());
    EXPECT_EQ(last_label(*state), "Grouped 2 overlays");
    // Asserted first, because two layers without any group would also compare equal.
    ASSERT_TRUE(group_of(*state, "c"));
    EXPECT_EQ(group_of(*state, "c"), group_of(*state, "d"));
    EXPECT_NE(group_of(*state, "c"), group_of(*state, "a"));
    EXPECT_EQ(group_of(*state, "a"), "group-00000001");

    // Now "b" with "e": "a" is left alone and loses its key.
    state->editing.pick = layers_pick("b", {"e"});
    ASSERT_TRUE(state->group_selected());
    // A group of one is not kept: once "b" has left, "a" is the last member and its key is removed
    // in the same command.
    EXPECT_FALSE(group_of(*state, "a"));
    expect_in_step();
}

TEST_F(Groups, UngroupingDissolvesWholeGroupsAndCountsTheirMembers) {
    state->editing.pick = layers_pick("b");
    // Picking one member is enough; the command finds the rest of the group and counts all three
    // in its label.
    ASSERT_TRUE(state->ungroup_selected());
    EXPECT_EQ(last_label(*state), "Ungrouped 3 overlays");
    for (const char* id : {"a", "b", "c"}) {
        EXPECT_FALSE(group_of(*state, id)) << id;
    }
    state->editing.pick = layers_pick("d", {"e"});
    EXPECT_FALSE(state->ungroup_selected()) << "no grouped layer picked";
    // Still the one step from the first half: a call that finds no group records nothing.
    EXPECT_EQ(steps(), 1U);
}

TEST_F(Groups, APickTakesTheWholeGroup) {
    // A cut and a music clip are picked beforehand to show that picking a group replaces the old
    // pick and does not add to it.
    state->editing.pick = cuts_pick(0);
    state->editing.pick.music = "m";
    state->pick_with_group("b");
    // The layer that was asked for comes first and the other members form the set.
    EXPECT_EQ(state->editing.pick, layers_pick("b", {"a", "c"}));
    state->pick_with_group("d");
    EXPECT_EQ(state->editing.pick, layers_pick("d"));
}

TEST_F(Groups, GroupMovesStayInsideTheVideo) {
    struct Case {
        const char* name;
        double offset;
        double a_start;  // the group's first member; the group spans 2 … 7
        bool step;
    };
    // The group spans 2 to 7 in a video of 20 s. An offset of -5 is cut to -2, so "a" starts at 0;
    // an offset of 50 is cut to 13, because 7 + 13 = 20, so "a" starts at 15. A move of 1e-12 s is
    // too small to count and must not leave an undo step.
    const Case cases[] = {{"left past 0 stops at 0", -5, 0, true},
                          {"right past the end stops at the end", 50, 15, true},
                          {"a tiny offset is no move", 1e-12, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = steps();
        // Named by "b" and measured on "a" and "c": any member stands for the group.
        EXPECT_EQ(state->move_group_by("b", c.offset), c.step);
        EXPECT_EQ(steps(), before + (c.step ? 1 : 0));
        EXPECT_DOUBLE_EQ(layer_of(*state, "a")->start, c.a_start);
        if (c.step) {
            EXPECT_EQ(last_label(*state), "Moved a group of 3");
            // From the start of "a" to the end of "c" stays 5 s, so the limits shorten the move
            // and not the group.
            EXPECT_DOUBLE_EQ(layer_of(*state, "c")->end - layer_of(*state, "a")->start, 5);
            // Puts the group back at 2 s, where the next case expects it.
            ASSERT_TRUE(state->undo());
        }
    }
}

TEST_F(Groups, AGroupMoveThatNeedsAnEleventhLaneIsRefused) {
    // Ten lanes busy from 10 s on; a two-lane group moved there would need lanes 11 and 12.
    std::vector<Overlay> layers = {grouped("g1", 0, 0, 2, "group-0000000a"), grouped("g2", 1, 0, 2, "group-0000000a")};
    // Lanes 0 to 9 are all taken from 10 to 14 s. Moving the group by 10 puts it at 10 to 12 s,
    // where no lane has room.
    for (std::uint64_t lane = 0; lane < 10; ++lane) {
        layers.push_back(grouped("busy" + std::to_string(lane), lane, 10, 14, ""));
    }
    open(cuts({clips::cut(0, 20)}).of_kind(std::nullopt).with_layers(layers));
    // The whole saved text is compared, so a move applied to one of the two layers and then given
    // up would be noticed.
    const std::string before = saved_text();
    EXPECT_FALSE(state->move_group_by("g1", 10));
    EXPECT_EQ(state->messages.back(), "No room for the group there.");
    EXPECT_EQ(saved_text(), before);
}

TEST_F(Groups, ACopyIsANewGroupAndBecomesThePick) {
    ASSERT_TRUE(state->copy_group_by("a", 10));
    EXPECT_EQ(last_label(*state), "Copied a group of 3");
    // The five layers of the fixture and three copies.
    ASSERT_EQ(state->doc.overlays.size(), 8U);
    const Pick pick = state->editing.pick;
    ASSERT_TRUE(pick.overlay);
    // The first layer and two more: the pick is the three copies, ready for the next command.
    EXPECT_EQ(pick.overlay_set.size(), 2U);
    const auto copy_group = group_of(*state, *pick.overlay);
    ASSERT_TRUE(copy_group);
    EXPECT_NE(*copy_group, "group-00000001");
    for (const std::string& id : pick.overlays()) {
        EXPECT_EQ(group_of(*state, id), copy_group) << id;
        // The copies have ids of their own; with the old ids, a look-up by id could not tell them
        // from the originals.
        EXPECT_TRUE(id.starts_with("ov-"));
    }
    // The copy of the layer that was named becomes the first of the pick: "a" starts at 2, and 2 +
    // 10 = 12.
    EXPECT_EQ(layer_of(*state, *pick.overlay)->start, 12);
    EXPECT_EQ(group_of(*state, "a"), "group-00000001") << "the originals keep theirs";

    EXPECT_FALSE(state->copy_group_by("d", 1)) << "a layer alone is no group";
}

TEST_F(Groups, ALyricProjectTakesNoGroupEdit) {
    // Opens another project in place of the fixture's: the same kind of groups, but in a lyric
    // project.
    open(cuts({clips::cut(0, 20)})
             .of_kind(Kind::Lyric)
             .with_layers({grouped("a", 0, 2, 4, "group-00000001"), grouped("b", 1, 3, 6, "group-00000001"),
                           grouped("d", 0, 8, 9, "")}));
    const std::string before = saved_text();
    state->editing.pick = layers_pick("a", {"d"});
    // Grouping answers true here as in its other refusals, while the three calls below answer
    // false. The text and the step count are what prove that nothing was edited.
    EXPECT_TRUE(state->group_selected());
    EXPECT_FALSE(state->ungroup_selected());
    EXPECT_FALSE(state->move_group_by("a", 3));
    EXPECT_FALSE(state->copy_group_by("a", 3));
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(steps(), 0U);
}

// ---- Attribute copy, paste and reset --------------------------------------------------------------------------

struct Attributes : EditorTest {
    void SetUp() override {
        // Cut 0 has an opacity of 0.4 and item 3 one of 0.7, while item 2 has none, so a paste and
        // a reset both leave something to measure. Item 1 is a gap.
        open(cuts({clips::cut(0, 2, "image", R"({"opacity": 0.4})"), clips::gap(2, 3), clips::cut(3, 5),
                   clips::cut(5, 8, "image", R"({"opacity": 0.7})")})
                 .of_kind(std::nullopt)
                 .with_layers(
                     {clips::layer("a", 0, 0, 4, ""), clips::layer("b", 1, 0, 4, ""), clips::layer("c", 2, 0, 4, "")})
                 .with_music({clips::music_clip("m1", 0, 0, 3), clips::music_clip("m2", 1, 0, 3)}));
    }
    // A cut without the key is fully opaque and reads as 1.0, which is also how a reset cut is
    // recognised. The index counts gaps.
    double opacity(std::size_t cut) const {
        const auto* v = state->doc.project.items[cut].extra.if_contains("opacity");
        return v ? *kavro_core::json::as_number(*v) : 1.0;
    }
};

TEST_F(Attributes, CopyTakesTheFirstPickedClipAndNoGap) {
    state->editing.pick = cuts_pick(1);
    // A gap has nothing to copy: no message appears and the store stays empty.
    EXPECT_FALSE(state->copy_attributes());
    EXPECT_TRUE(state->messages.empty());
    EXPECT_FALSE(state->attr_copy);

    // Cut 3 is the first of the pick and cut 0 sits in its set; the copy still comes from cut 0,
    // so the order of picking does not matter.
    state->editing.pick = cuts_pick(3, {0});
    ASSERT_TRUE(state->copy_attributes());
    EXPECT_EQ(state->messages.back(), "Attributes copied");
    ASSERT_TRUE(state->attr_copy);
    EXPECT_EQ(std::get<Item>(state->attr_copy->copied).start, 0) << "the lowest picked cut";
    // The length of the copied cut, which runs from 0 to 2 s.
    EXPECT_DOUBLE_EQ(state->attr_copy->span, 2);
}

TEST_F(Attributes, PastesAreOneStepLabelledByWhatTheyReach) {
    state->editing.pick = cuts_pick(0);
    ASSERT_TRUE(state->copy_attributes());
    struct Case {
        const char* name;
        Pick pick;
        const char* label;
    };
    Pick music;
    music.music = "m1";
    // A single target is named by what it is, with cuts numbered from 1, so index 2 reads "cut 3".
    // Several targets are just counted as clips.
    const Case cases[] = {{"one cut", cuts_pick(2), "Paste attributes onto cut 3"},
                          {"three cuts", cuts_pick(2, {3}), "Paste attributes onto 2 clips"},
                          {"one layer", layers_pick("a"), "Paste attributes onto the overlay"},
                          {"three layers", layers_pick("a", {"b", "c"}), "Paste attributes onto 3 clips"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->editing.pick = c.pick;
        // Opening fills attr_paste with the attributes that can be pasted, and paste_attributes
        // then takes the chosen ones. The pick is not passed along; both calls read it from the
        // state.
        ASSERT_TRUE(state->open_paste_attributes());
        ASSERT_TRUE(state->attr_paste);
        // The copied cut has opacity as its one attribute, so the dialog offers nothing else.
        EXPECT_EQ(*state->attr_paste, std::vector<std::string_view>{"opacity"});
        ASSERT_TRUE(state->paste_attributes(*state->attr_paste, false));
        EXPECT_FALSE(state->attr_paste) << "the dialog closes";
        EXPECT_EQ(last_label(*state), c.label);
        EXPECT_TRUE(state->attr_copy) << "one copy pastes any number of times";
    }
    // Item 3 began with 0.7, so the paste replaces a value that was already there as well as
    // filling in a missing one.
    EXPECT_DOUBLE_EQ(opacity(2), 0.4);
    EXPECT_DOUBLE_EQ(opacity(3), 0.4);

    // A cut's copy offers nothing to music clips; an empty choice closes the dialog and records nothing.
    state->editing.pick = music;
    // True although no dialog opened: the command was answered with a message.
    EXPECT_TRUE(state->open_paste_attributes());
    EXPECT_EQ(state->messages.back(), "The selected clips can't take the copied attributes");
    const std::size_t before = steps();
    // Opening was just refused, so the dialog's state is set by hand to show that an empty choice
    // clears it.
    state->attr_paste = std::vector<std::string_view>{"opacity"};
    EXPECT_FALSE(state->paste_attributes({}, false));
    EXPECT_FALSE(state->attr_paste);
    EXPECT_EQ(steps(), before);
}

TEST_F(Attributes, RowsAndTheDialogSayWhyTheyCannotPaste) {
    state->editing.pick = Pick{};
    // With nothing copied and nothing picked, the missing copy is the reason given first.
    EXPECT_EQ(state->paste_attributes_why(), "Copy a clip's attributes first (Shift+Ctrl+C)");
    EXPECT_FALSE(state->open_paste_attributes()) << "nothing copied: silent";
    EXPECT_TRUE(state->messages.empty());

    state->editing.pick = cuts_pick(2);  // a cut with no attributes of its own
    ASSERT_TRUE(state->copy_attributes());
    state->editing.pick = Pick{};
    EXPECT_EQ(state->paste_attributes_why(), "Select the clips to paste onto");
    EXPECT_TRUE(state->open_paste_attributes());
    EXPECT_EQ(state->messages.back(), "Select the clips to paste onto");
    state->editing.pick = cuts_pick(0);
    // The row may be chosen, since there is a copy and a clip to paste onto. That the copy holds
    // no attributes comes out when the dialog is to open, and is then said in a message.
    EXPECT_EQ(state->paste_attributes_why(), std::nullopt);
    EXPECT_TRUE(state->open_paste_attributes());
    EXPECT_EQ(state->messages.back(), "The copied clip has no attributes to paste");
    EXPECT_FALSE(state->attr_paste);
}

TEST_F(Attributes, ResetIsOneStepPerPick) {
    // The gap at index 1 is part of the pick and of the count in the label, but it must still be a
    // gap afterwards.
    state->editing.pick = cuts_pick(0, {1, 3});
    ASSERT_TRUE(state->reset_selection());
    EXPECT_EQ(last_label(*state), "Reset 3 clips");
    EXPECT_DOUBLE_EQ(opacity(0), 1.0);
    EXPECT_DOUBLE_EQ(opacity(3), 1.0);
    EXPECT_TRUE(kavro_core::model::is_gap(state->doc.project.items[1]));

    auto layers = state->doc.overlays;
    layers.edit(0).extra["opacity"] = 0.5;
    state->doc.overlays = layers;
    state->editing.pick = layers_pick("a");
    ASSERT_TRUE(state->reset_selection());
    EXPECT_EQ(last_label(*state), "Reset 1 clip");
    // The key is removed and not set to 1, so a reset layer looks like one that never had an
    // opacity.
    EXPECT_FALSE(state->doc.overlays[0].extra.contains("opacity"));
    // The second reset finds nothing to change and records no empty step.
    EXPECT_FALSE(state->reset_selection()) << "nothing left to reset";
}

TEST_F(Attributes, ALyricProjectTakesNoPasteOrReset) {
    open(cuts({clips::cut(0, 2, "image", R"({"opacity": 0.4})"), clips::cut(2, 4)}).of_kind(Kind::Lyric));
    state->editing.pick = cuts_pick(0);
    // Copying is allowed in a lyric project, as it leaves the document alone; pasting and
    // resetting are what it refuses.
    ASSERT_TRUE(state->copy_attributes());
    state->editing.pick = cuts_pick(1);
    EXPECT_FALSE(state->paste_attributes({"opacity"}, false));
    state->editing.pick = cuts_pick(0);
    EXPECT_FALSE(state->reset_selection());
    EXPECT_EQ(steps(), 0U);
}

// ---- Arranging on the picture and in time ---------------------------------------------------------------------

TEST(AlignMoves, LinesUpAndSpreadsBoxes) {
    // The numbers are left, top, right and bottom. "a" is 100 wide with its centre at x 60, and
    // "b" is 50 wide with its centre at 65.
    const std::vector<LayerBox> two = {{"a", 10, 10, 110, 60}, {"b", 40, 200, 90, 260}};
    // The outer boxes stay and the middle one moves: 500 of span less 220 of widths leaves two
    // gaps of 140, so "b" starts at 240 and moves by 90.
    const std::vector<LayerBox> three = {{"a", 0, 0, 100, 10}, {"b", 150, 0, 170, 10}, {"c", 400, 0, 500, 10}};
    // Here the widths add up to 300 in a span of 150, which makes each gap -75: "b" starts at 100
    // - 75 = 25 and moves by 15.
    const std::vector<LayerBox> overlapping = {{"a", 0, 0, 100, 10}, {"b", 10, 0, 110, 10}, {"c", 50, 0, 150, 10}};
    struct Case {
        const char* name;
        std::vector<LayerBox> boxes;
        AlignHow how;
        std::vector<LayerMove> moves;
    };
    // Lines come from the boxes taken together. For the middle they reach from 10 to 260, centre
    // 135, so "a" goes down from 35 by 100 and "b" up from 230 by 95. A box already in place is
    // left out of the result.
    const Case cases[] = {
        {"left moves only the one further right", two, AlignHow::Left, {{"b", -30, 0}}},
        {"center moves only b: a sits on the line", two, AlignHow::Center, {{"b", -5, 0}}},
        {"bottom", two, AlignHow::Bottom, {{"a", 0, 200}}},
        {"middle", two, AlignHow::Middle, {{"a", 0, 100}, {"b", 0, -95}}},
        {"one box stays", {two[0]}, AlignHow::Right, {}},
        {"distributing two does nothing", two, AlignHow::DistributeHorizontally, {}},
        {"the middle box takes equal gaps", three, AlignHow::DistributeHorizontally, {{"b", 90, 0}}},
        {"overlaps give a negative gap", overlapping, AlignHow::DistributeHorizontally, {{"b", 15, 0}}},
        {"vertically",
         {{"a", 0, 0, 10, 10}, {"b", 0, 12, 10, 22}, {"c", 0, 30, 10, 40}},
         AlignHow::DistributeVertically,
         {{"b", 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menu_actions::align_moves(c.boxes, c.how), c.moves);
    }
}

struct Arranging : EditorTest {
    void SetUp() override {
        open(cuts({clips::cut(0, 10)})
                 .of_kind(std::nullopt)
                 .with_layers(
                     {placed("a", 0, -0.25, 0, 0.25), placed("b", 1, 0.1, 0.2, 0.25), placed("c", 2, 0.3, -0.1, 0.25)})
                 .with_music({clips::music_clip("m", 0, 3, 6)}));
        // Aligning measures the layers as boxes in the frame, so the shape and quality of the
        // picture are fixed here.
        state->doc.project.options.frame = "16:9";
        state->doc.project.options.quality = "1080p";
        state->playhead = 1;
    }
    // Reads the box at the playhead, so the layer has to exist and be on screen at that moment.
    double x_of(std::string_view id) const { return state->box_now(details::Layer{std::string(id)})->x; }
};

TEST_F(Arranging, AligningWritesEveryMovedLayerInOneStep) {
    state->editing.pick = layers_pick("a");
    EXPECT_FALSE(state->align_selected(AlignHow::Left)) << "one layer";
    state->editing.pick = layers_pick("a", {"b"});
    // Spreading needs a box between two outer ones, so it takes at least three layers.
    EXPECT_FALSE(state->align_selected(AlignHow::DistributeHorizontally)) << "two layers do not spread";

    state->editing.pick = layers_pick("a", {"b", "c"});
    ASSERT_TRUE(state->align_selected(AlignHow::Left));
    EXPECT_EQ(steps(), 1U);
    EXPECT_EQ(last_label(*state), "Align left");
    for (const char* id : {"a", "b", "c"}) {
        // The layers have the same scale, so equal left edges mean equal centres: "b" and "c" take
        // the -0.25 of "a", which was furthest left.
        EXPECT_DOUBLE_EQ(x_of(id), -0.25) << id;
    }
    EXPECT_FALSE(state->align_selected(AlignHow::Left)) << "already lined up";
    // Just 100 ms go by, yet the next align is a step of its own, unlike quick repeats of flip and
    // rotate, which fold into one.
    wait(100ms);
    ASSERT_TRUE(state->align_selected(AlignHow::Top));
    EXPECT_EQ(steps(), 2U) << "a later align is its own step";
}

TEST_F(Arranging, MirrorFlipsOnlyHorizontally) {
    state->editing.pick = layers_pick("a");
    ASSERT_TRUE(state->mirror_picked());
    EXPECT_EQ(last_label(*state), "Flipped the overlay on track 1");
    // The key holds just the axis that is flipped; no "v": false is written beside it.
    EXPECT_EQ(kavro_core::json::to_text(layer_of(*state, "a")->extra.at("flip")), R"({"h":true})");
    ASSERT_TRUE(state->mirror_picked());
    EXPECT_FALSE(layer_of(*state, "a")->extra.contains("flip")) << "an empty flip is removed";
    EXPECT_EQ(steps(), 1U) << "quick repeats fold";

    auto items = state->doc.project.items;
    // The cut is already flipped vertically, to show that the command adds "h" and keeps "v".
    items.edit(0).extra["flip"] = kavro_core::json::Object{{"v", true}};
    state->doc.project.items = items;
    state->editing.pick = cuts_pick(0);
    wait(2s);
    ASSERT_TRUE(state->mirror_picked());
    EXPECT_EQ(last_label(*state), "Flipped cut 1");
    EXPECT_EQ(kavro_core::json::to_text(state->doc.project.items[0].extra.at("flip")), R"({"v":true,"h":true})");
}

TEST_F(Arranging, RotatingTurnsAQuarterAndWrapsUnlessKeyed) {
    state->editing.pick = layers_pick("b");
    // Each call adds 90 degrees to the one before. After 180 the angle wraps, so 270 is stored as
    // -90, and the fourth turn is back at 0.
    for (const double want : {90.0, 180.0, -90.0, 0.0}) {
        ASSERT_TRUE(state->rotate_picked());
        EXPECT_DOUBLE_EQ(state->box_now(details::Layer{"b"})->rotation, want);
    }
    EXPECT_EQ(last_label(*state), "Rotate the overlay on track 2");
    // The four turns follow at once and fold into a single undo step, labelled as one rotation.
    EXPECT_EQ(steps(), 1U);
    state->editing.pick = Pick{};
    EXPECT_FALSE(state->rotate_picked());
}

TEST_F(Arranging, TimeMovesStopAtZeroAndLeaveCuts) {
    auto layers = state->doc.overlays;
    // The layer begins at 2 s and the music at 3 s, so the layer is the first to reach 0.
    layers.edit(1).start = 2;
    state->doc.overlays = layers;
    Pick pick = layers_pick("b");
    pick.music = "m";
    state->editing.pick = pick;
    // The -20 is cut to -2 for the whole pick, which keeps the distance of 1 s between the two
    // clips: 2 becomes 0 and 3 becomes 1.
    ASSERT_TRUE(state->move_picked_by(-20));
    EXPECT_EQ(last_label(*state), "Moved 2 clips");
    EXPECT_EQ(layer_of(*state, "b")->start, 0) << "the earliest stops at 0";
    EXPECT_EQ(state->doc.music[0].start, 1) << "moved as far as the earliest";
    ASSERT_TRUE(state->move_picked_by(2.5));
    EXPECT_EQ(state->doc.music[0].start, 3.5);
    EXPECT_EQ(layer_of(*state, "b")->start, 2.5);

    const std::size_t before = steps();
    state->editing.pick = cuts_pick(0);
    // The main track is not shifted this way: a pick of cuts alone gives false and no step.
    EXPECT_FALSE(state->move_picked_by(1));
    EXPECT_EQ(steps(), before);
}

// ---- Markers in a span and replacing media --------------------------------------------------------------------

TEST_F(Arranging, MarkersInASpanGoInOneStep) {
    state->doc.markers =
        kavro_core::lists::List<kavro_core::edits::markers::Marker>{marker("m1", 1), marker("m2", 2), marker("m3", 3)};
    struct Case {
        double start, end;
        std::size_t count;
        const char* label;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Both ends belong to the span: 1 to 2 takes "m1" and "m2", and 2 to 2 still takes "m2".
    // Infinite ends delete every marker, wherever it lies.
    const Case cases[] = {
        {1, 2, 2, "Deleted 2 markers"}, {2, 2, 1, "Deleted 1 marker"}, {-inf, inf, 3, "Deleted 3 markers"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // "m2" lies in each of the spans, so the picked marker is deleted every time and the pick
        // has to be cleared with it.
        state->editing.pick = Pick::of_marker("m2");
        EXPECT_EQ(state->markers_in(c.start, c.end), c.count);
        ASSERT_TRUE(state->delete_markers_in(c.start, c.end));
        EXPECT_EQ(last_label(*state), c.label);
        EXPECT_EQ(state->doc.markers.size(), 3 - c.count);
        EXPECT_FALSE(state->editing.pick.marker);
        ASSERT_TRUE(state->undo());
    }
    // A span without markers is no step and no message.
    EXPECT_FALSE(state->delete_markers_in(4, 5));
    EXPECT_TRUE(state->messages.empty());
}

TEST_F(Arranging, ReplacingALayersMediaKeepsItsPlace) {
    auto layers = state->doc.overlays;
    // The offset belongs to the old footage. A replacement starts from its beginning, so the 2.5
    // must be back at 0 afterwards.
    layers.edit(0).video_offset = 2.5;
    state->doc.overlays = layers;
    ASSERT_TRUE(state->replace_with(details::Layer{"a"}, kavro_core::model::Visual{"new", "video", {}}));
    EXPECT_EQ(last_label(*state), "Replaced the overlay on track 1");
    const Overlay& a = *layer_of(*state, "a");
    EXPECT_EQ(a.visual.id, "new");
    EXPECT_EQ(a.video_offset, 0);
    // The time on the track is the layer's own and not that of its media, so it stays.
    EXPECT_EQ(std::pair(a.start, a.end), std::pair(0.0, 10.0));
    // An effect clip shows no media that could be replaced.
    EXPECT_FALSE(state->replace_with(details::Effect{"fx"}, kavro_core::model::Visual{"new", "video", {}}));
}

// ---- Mended faults --------------------------------------------------------------------------------------------

TEST_F(Arranging, EveryPictureLayerLowersIntoACutTheDocumentKeeps) {
    // Layers made in the editor carry no stock id or source address; the main track's record needs both.
    open(cuts({clips::cut(0, 4)}).with_layers({clips::layer("pic", 0, 0, 3, ""), clips::layer("own", 1, 0, 2, "")}));
    auto layers = state->doc.overlays;
    // "own" gets values for both fields and "pic" has neither, to show that lowering fills in what
    // is absent and overwrites nothing.
    layers.edit(1).visual.extra["sourceUrl"] = "media/local-0123456789ab.png";
    layers.edit(1).visual.extra["pexelsId"] = 7;
    state->doc.overlays = layers;
    ASSERT_TRUE(state->lower_layer_to("pic", 0, Copy::No));
    ASSERT_TRUE(state->lower_layer_to("own", 0, Copy::No));
    const auto& cuts = state->doc.project.items;
    // The first cut and the two lowered layers.
    ASSERT_EQ(cuts.size(), 3U);
    // Gives a plain text when no cut shows the visual, so a failed look-up prints as a difference
    // in the comparison below.
    const auto extra_of = [&](std::string_view visual) {
        for (const auto& c : cuts) {
            if (c.shot().visual && c.shot().visual->id == visual) {
                return kavro_core::json::to_text(c.shot().visual->extra);
            }
        }
        return std::string("(none)");
    };
    EXPECT_EQ(extra_of("v-pic"), R"({"pexelsId":0,"sourceUrl":""})");
    EXPECT_EQ(extra_of("v-own"), R"({"sourceUrl":"media/local-0123456789ab.png","pexelsId":7})")
        << "what the layer has stays";
    // The saved form is run through the validator, which would reject a cut whose record lacks a
    // field it requires.
    auto valid = kavro_core::validate::validate(state->doc.data());
    EXPECT_TRUE(valid.has_value()) << "the saved project opens again: " << (valid ? "" : valid.error().message);
}

TEST_F(Arranging, ARefusedDuplicateIsNoSuccess) {
    std::vector<Overlay> full;
    // Ten layers fill lanes 0 to 9 for the whole 10 s, so a copy has no free lane at any time.
    for (std::uint64_t lane = 0; lane < 10; ++lane) {
        full.push_back(clips::layer("l" + std::to_string(lane), lane, 0, 10, ""));
    }
    open(cuts({clips::cut(0, 10)}).of_kind(std::nullopt).with_layers(full));
    state->editing.pick = layers_pick("l0");
    // The result has to be false and not just come with a message, since a caller may take true as
    // a sign that a copy exists.
    EXPECT_FALSE(state->duplicate_selection());
    EXPECT_EQ(state->messages.back(), "At most 10 tracks of pictures over the video.");
    EXPECT_EQ(steps(), 0U);

    // The same command with a single layer of 2 s: there is room now, so it answers true with one
    // step, and the refusal above is due to the full lanes alone.
    open(cuts({clips::cut(0, 10)}).of_kind(std::nullopt).with_layers({clips::layer("l0", 0, 0, 2, "")}));
    state->editing.pick = layers_pick("l0");
    EXPECT_TRUE(state->duplicate_selection());
    EXPECT_EQ(steps(), 1U);
}

}  // namespace menu_actions_test
