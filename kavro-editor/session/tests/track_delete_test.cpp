// Deleting a whole timeline row: the clips on it go, the lanes above move down with their switches, the music lane
// volumes follow, one undo step brings everything back, and what is refused changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace track_delete_test {
namespace {

namespace json = kavro_core::json;
using kavro_editor::editor::TrackId;
using Kind = TrackId::Kind;

// Puts clips straight into the document instead of through the session's edits, so the undo
// history starts empty and a test can expect zero steps after a refusal. Ids carry the order of
// insertion, which lets a test tell which clip moved.
class TrackDelete : public session_support::OwnSession {
  protected:
    // Layers on lanes 0, 1, 1, 2; music on lanes 0, 1, 1; effect clips on lanes 0, 1.
    void SetUp() override {
        start(20, dir.path());
        // Lane 1 holds two layers, at 1–2 s and 2–3 s, so that deleting it takes several clips at
        // once, while lanes 0 and 2 show what happens below and above it.
        const std::uint64_t layer_lanes[] = {0, 1, 1, 2};
        for (std::size_t i = 0; i < 4; ++i) {
            kavro_core::overlays::Overlay o;
            o.id = "o" + std::to_string(i);
            o.lane = layer_lanes[i];
            o.start = static_cast<double>(i);
            o.end = o.start + 1;
            s->doc.overlays.push_back(o);
        }
        const std::uint64_t music_lanes[] = {0, 1, 1};
        for (std::size_t i = 0; i < 3; ++i) {
            kavro_core::music::MusicClip m;
            m.id = "m" + std::to_string(i);
            m.lane = music_lanes[i];
            m.start = static_cast<double>(2 * i);
            m.end = m.start + 1;
            s->doc.music.push_back(m);
        }
        for (std::uint64_t lane = 0; lane < 2; ++lane) {
            kavro_core::effects::EffectClip e;
            e.id = "e" + std::to_string(lane);
            e.lane = lane;
            e.start = 0;
            e.end = 1;
            e.effect = "blur";
            s->doc.effects.push_back(e);
        }
    }

    // Writes clips as "id@lane" in list order, for example "o3@2". One comparison then covers
    // which clips are left, the lane they are on and their order in the document.
    template <class List>
    static std::vector<std::string> on_lanes(const List& list) {
        std::vector<std::string> out;
        for (const auto& c : list) {
            out.push_back(c.id + "@" + std::to_string(c.lane));
        }
        return out;
    }
};

// The cases share one session, so the undo at the end of a case also restores the starting state
// for the next one. For overlay lane 1, o1 and o2 go and o3 drops from lane 2 to 1, while music
// and effects keep their lanes because lanes are numbered separately for each kind of row.
TEST_F(TrackDelete, TheRowsClipsGoTheLanesAboveMoveDownAndUndoBringsThemBack) {
    struct Case {
        TrackId row;
        std::uint64_t count;
        const char* label;
        std::vector<std::string> overlays, music, effects;
    };
    const std::vector<std::string> overlays = {"o0@0", "o1@1", "o2@1", "o3@2"};
    const std::vector<std::string> music = {"m0@0", "m1@1", "m2@1"};
    const std::vector<std::string> effects = {"e0@0", "e1@1"};
    const Case cases[] = {
        {{Kind::Overlay, 1}, 2, "Deleted a track and its 2 clips", {"o0@0", "o3@1"}, music, effects},
        {{Kind::Overlay, 2}, 1, "Deleted a track and its clip", {"o0@0", "o1@1", "o2@1"}, music, effects},
        {{Kind::Music, 0}, 1, "Deleted a track and its clip", overlays, {"m1@0", "m2@0"}, effects},
        {{Kind::Effects, 0}, 1, "Deleted a track and its clip", overlays, music, {"e1@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kavro_editor::editor::edit::track_name(c.row));
        const std::size_t before = steps();
        // The count is taken before the delete, and the label checked further down must agree with
        // it.
        EXPECT_EQ(s->clips_on_track(c.row), c.count);
        ASSERT_TRUE(s->delete_track(c.row, 0));
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(last_label(), c.label);
        EXPECT_EQ(on_lanes(s->doc.overlays), c.overlays);
        EXPECT_EQ(on_lanes(s->doc.music), c.music);
        EXPECT_EQ(on_lanes(s->doc.effects), c.effects);
        ASSERT_TRUE(s->undo());
        EXPECT_EQ(on_lanes(s->doc.overlays), overlays);
        EXPECT_EQ(on_lanes(s->doc.music), music);
        EXPECT_EQ(on_lanes(s->doc.effects), effects);
    }
}

// Lane indexes start at 0 but the names shown start at 1, so the lock on lane 2 is reported as
// "Overlay 3". Locking is not an undoable edit here: the step count is still 0 after it.
TEST_F(TrackDelete, NothingToDeleteALockAndTheRowsWithoutClipsChangeNothing) {
    s->toggle_track(kavro_editor::editor::TrackSwitch::Lock, TrackId{Kind::Overlay, 2});
    struct Case {
        const char* what;
        TrackId row;
        const char* said;
    };
    // Rows with nothing to delete are refused silently, while a lock is explained. Deleting lane 0
    // would pull lanes 1 and 2 down, so the lock on lane 2 blocks that too, although no layer of
    // lane 0 is locked.
    const Case cases[] = {
        {"an empty lane", {Kind::Overlay, 5}, ""},
        {"the main track", {Kind::Main, 0}, ""},
        {"the voice row", {Kind::Voice, 0}, ""},
        {"captions that are off", {Kind::Captions, 0}, ""},
        {"the locked lane itself", {Kind::Overlay, 2}, "The Overlay 3 track is locked"},
        {"a lane below a locked one, whose layers would move", {Kind::Overlay, 0}, "The Overlay 3 track is locked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, otherwise a message from an earlier case could be taken for this
        // one's.
        s->messages.clear();
        EXPECT_FALSE(s->delete_track(c.row, 0));
        EXPECT_EQ(steps(), 0U);
        EXPECT_EQ(last_message(), c.said);
        EXPECT_EQ(s->doc.overlays.size(), 4U);
    }
}

// Switches are stored by kind and lane index, not with the clips, so they have to be renumbered
// together with the lanes. If they were not, the hidden lane would come back into view and the
// lane index it left would hide whatever is put there next.
TEST_F(TrackDelete, TheSwitchesOfTheLanesAboveMoveDownWithThem) {
    using kavro_editor::editor::TrackSwitch;
    s->toggle_track(TrackSwitch::Hide, TrackId{Kind::Overlay, 2});
    s->toggle_track(TrackSwitch::Mute, TrackId{Kind::Overlay, 1});
    s->toggle_track(TrackSwitch::Mute, TrackId{Kind::Music, 1});
    ASSERT_TRUE(s->delete_track(TrackId{Kind::Overlay, 1}, 0));
    EXPECT_TRUE(s->editing.hidden.contains(TrackId{Kind::Overlay, 1})) << "lane 3 is lane 2 now, still hidden";
    // Checks that the switch was moved and not copied: the old index must be free again.
    EXPECT_FALSE(s->editing.hidden.contains(TrackId{Kind::Overlay, 2}));
    EXPECT_FALSE(s->editing.muted.contains(TrackId{Kind::Overlay, 1})) << "the deleted lane's switch went with it";
    EXPECT_TRUE(s->editing.muted.contains(TrackId{Kind::Music, 1})) << "other kinds of rows keep theirs";
}

// The list has one volume per music lane, by index. Deleting lane 1 of [-6, 0, -3] takes out the 0
// and leaves [-6, -3]. Deleting lane 0 of [-6, 0] would leave just [0], and then the whole key is
// dropped instead of storing a list of zeros.
TEST_F(TrackDelete, MusicLaneVolumesFollowTheDeletedLane) {
    struct Case {
        const char* before;
        std::uint64_t lane;
        const char* after;  // empty: no "laneVolume"
    };
    const Case cases[] = {
        {"[-6, 0]", 0, ""},
        {"[-6, 0, -3]", 1, "[-6, -3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Set directly on the document, so it adds no undo step, and it replaces what the previous
        // case restored.
        json::set(s->doc.project.options.extra, "laneVolume", *json::parse(c.before));
        ASSERT_TRUE(s->delete_track(TrackId{Kind::Music, c.lane}, 0));
        const auto* now = s->doc.project.options.extra.if_contains("laneVolume");
        if (*c.after == 0) {
            EXPECT_EQ(now, nullptr);
        } else {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(*now, *json::parse(c.after));
        }
        // Undo must bring back the full list, including the case where the key itself had been
        // removed.
        ASSERT_TRUE(s->undo());
        ASSERT_NE(s->doc.project.options.extra.if_contains("laneVolume"), nullptr);
        EXPECT_EQ(*s->doc.project.options.extra.if_contains("laneVolume"), *json::parse(c.before));
    }
}

// Shown captions count as one clip on their row, and deleting the row switches them off rather
// than erasing their settings. The template must survive, so that turning the captions on again
// finds the same look.
TEST_F(TrackDelete, TheCaptionsRowTurnsTheShownCaptionsOff) {
    json::set(s->doc.project.options.extra, "captions", json::Object{{"on", true}, {"template", "plain"}});
    const TrackId captions{Kind::Captions, 0};
    EXPECT_EQ(s->clips_on_track(captions), 1U);
    ASSERT_TRUE(s->delete_track(captions, 0));
    EXPECT_EQ(last_label(), "Turned the captions off");
    EXPECT_EQ(s->clips_on_track(captions), 0U);
    const auto* kept = kavro_core::caption_tracks::main_settings(s->doc.project.options);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->at("template"), json::Value("plain")) << "the captions are off, not lost";
}

}  // namespace
}  // namespace track_delete_test
