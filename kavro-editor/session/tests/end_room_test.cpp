// A song longer than an own video: the main track keeps room for it after the last picture, as a gap the timeline
// shows; closing that gap ends the video at its last picture and cuts what reaches past it there.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/session_names.h"

namespace end_room_test {
namespace {

namespace json = kavro_core::json;
using kavro_editor::editor::Session;

// An own project in `folder` whose bin holds a 29 s clip and a 45.37 s song; the clip is on the main track.
std::unique_ptr<Session> video_of_29_seconds(const kavro_test::TempDir& folder) {
    kavro_test::put(folder.path() / "media/music-0123456789ab.wav", "x");
    kavro_core::model::Project project;
    project.kind = kavro_core::model::Kind::Own;
    project.extra["bin"] = *json::parse(R"([
        {"id": "clip-29", "kind": "video", "creatorName": "clip 29", "durationSeconds": 29}])");
    project.extra["binAudio"] = *json::parse(R"([
        {"id": "aud-0123456789ab", "track": {"source": "file", "url": "media/music-0123456789ab.wav",
         "title": "Song", "author": "", "page": null, "license": null, "duration": 45.37}}])");
    auto s = std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder.path()));
    const auto items = s->bin_items();
    EXPECT_TRUE(s->use_bin_item(items.front(), 3));
    return s;
}

const json::Object& song_of(const Session& s) { return std::get<json::Object>(s.bin_items().back().source); }

TEST(EndRoom, EveryWayASongIsAddedShowsTheRoomItMakesAsAGapThatClosesToTheVideosEnd) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> add;
    };
    const Case cases[] = {
        // The media bin's "+" and a double click.
        {"the bin", [](Session& s) { return s.use_bin_item(s.bin_items().back(), 3); }},
        // The Audio tab's "+", its rows and the MCP tool add at the playhead.
        {"at the playhead", [](Session& s) { return s.add_sound(song_of(s), std::nullopt, 0).has_value(); }},
        // A drag onto a music lane at a time.
        {"a drop", [](Session& s) { return s.add_sound(song_of(s), 1, 0).has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        kavro_test::TempDir dir;
        auto s = video_of_29_seconds(dir);
        ASSERT_EQ(s->doc.project.items.size(), 1u);
        ASSERT_NEAR(s->doc.project.duration, 29, 1e-6);
        ASSERT_TRUE(c.add(*s));
        const auto& items = s->doc.project.items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_TRUE(kavro_core::model::is_gap(items[1])) << "the room is a gap of the main track";
        EXPECT_NEAR(items[1].start, 29, 1e-6);
        EXPECT_NEAR(items[1].end, 45.37, 1e-6);
        EXPECT_NEAR(s->doc.project.duration, 45.37, 1e-6);

        // Picked and deleted (or closed), the gap ends the video at its last picture: the song is cut there.
        const std::size_t steps = s->editing.history.undo_steps().size();
        s->editing.pick = {};
        s->editing.pick.cut = 1;
        ASSERT_TRUE(s->delete_picked_cuts(nullptr));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_NEAR(s->doc.project.duration, 29, 1e-6);
        ASSERT_EQ(s->doc.music.size(), 1u);
        EXPECT_NEAR(s->doc.music[0].start, 0, 1e-9);
        EXPECT_NEAR(s->doc.music[0].end, 29, 1e-6);
        EXPECT_EQ(s->editing.history.undo_steps().size(), steps + 1);
        EXPECT_EQ(s->editing.history.undo_steps().back().label,
                  "Closed a gap and shortened the sound \u201cSong\u201d");
        EXPECT_EQ(s->editing.pick.cut, 0u);
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_NEAR(s->doc.project.duration, 45.37, 1e-6);
        EXPECT_NEAR(s->doc.music[0].end, 45.37, 1e-6);
        ASSERT_TRUE(s->close_gap_at(1));
        EXPECT_NEAR(s->doc.project.duration, 29, 1e-6);
    }
}

// A video 10 s short of the latest end a clip may have: whatever is added, pasted or dropped stops there or is
// refused saying why, and a refusal makes no step.
TEST(EndRoom, NothingTakesTheVideoPastTheLatestEnd) {
    constexpr double LIMIT = kavro_core::model::LATEST_END;
    const auto nearly_ten_hours = [](const kavro_test::TempDir& dir) {
        auto s = video_of_29_seconds(dir);
        EXPECT_TRUE(s->edit({.label = "Long picture"}, [](kavro_editor::editor::Snapshot snap) {
            snap.items.edit(0).end = LIMIT - 10;
            snap.items.edit(0).edit_shot().visual.edit().kind = "image";
            return snap;
        }));
        return s;
    };
    struct Case {
        const char* how;
        std::function<void(Session&)> edit;
        bool done;   ///< whether a step was made
        double end;  ///< where the video ends after it
    };
    const Case cases[] = {
        {"a clip from the bin", [](Session& s) { s.use_bin_item(s.bin_items().front(), 3); }, false, LIMIT - 10},
        {"a copied cut pasted in",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 0;
             EXPECT_TRUE(s.copy_selection());
             s.paste_insert();
         },
         false, LIMIT - 10},
        {"a screen recording",
         [](Session& s) {
             auto v = kavro_core::model::read_visual(
                 *json::parse(R"({"id":"local-rec-0123456789ab","kind":"video","source":"local","durationSeconds":40,)"
                              R"("localPath":"media/local-rec-0123456789ab.mp4","pexelsId":0,"sourceUrl":""})"));
             ASSERT_TRUE(v);
             EXPECT_FALSE(s.place_screen_recording(std::move(*v), "local-rec-0123456789ab", LIMIT - 20, 3, {},
                                                   std::nullopt, json::Object{{"zoom", 1}}));
         },
         false, LIMIT - 10},
        {"a song at the playhead", [](Session& s) { EXPECT_TRUE(s.add_sound(song_of(s), std::nullopt, LIMIT - 20)); },
         true, LIMIT},
        {"a picture layer at the end",
         [](Session& s) { EXPECT_TRUE(s.add_overlay(*s.bin_items().front().visual(), 0, LIMIT - 1)); }, true,
         LIMIT - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        kavro_test::TempDir dir;
        auto s = nearly_ten_hours(dir);
        const std::size_t steps = s->editing.history.undo_steps().size();
        s->messages.clear();
        c.edit(*s);
        EXPECT_EQ(s->editing.history.undo_steps().size(), steps + (c.done ? 1 : 0));
        EXPECT_NEAR(s->doc.project.items.back().end, c.end, 1e-6);
        EXPECT_LE(s->doc.project.duration, LIMIT + 1e-6);
        for (const auto& m : s->doc.music) EXPECT_LE(m.end, LIMIT + 1e-6);
        for (const auto& o : s->doc.overlays) EXPECT_LE(o.end, LIMIT + 1e-6);
        if (!c.done) {
            ASSERT_FALSE(s->messages.empty());
            EXPECT_EQ(s->messages.back(), kavro_editor::editor::PAST_LATEST_END);
        }
    }
}

TEST(EndRoom, TheRoomFollowsTheLastPictureAndOnlyItClosesThisWay) {
    kavro_test::TempDir dir;
    auto s = video_of_29_seconds(dir);
    ASSERT_TRUE(s->add_sound(song_of(*s), std::nullopt, 20).has_value());
    // A second picture lands before the room, which then starts after it.
    ASSERT_TRUE(s->use_bin_item(s->bin_items().front(), 3));
    const auto& items = s->doc.project.items;
    ASSERT_EQ(items.size(), 3u);
    ASSERT_NEAR(items[1].end, 58, 1e-6);
    EXPECT_NEAR(s->doc.project.duration, 65.37, 1e-6);
    ASSERT_TRUE(s->close_gap_at(2));
    EXPECT_NEAR(s->doc.project.duration, 58, 1e-6);
    EXPECT_NEAR(s->doc.music[0].end, 58, 1e-6);
    EXPECT_FALSE(s->close_gap_at(1)) << "a picture is no gap";
}

// Closing the room ends what reaches past the last picture the way trimming its end there would: the song keeps
// its fade-out, now ending with the video, and a layer across the last picture's end is trimmed there. Every way
// of closing it does so as one step.
TEST(EndRoom, ClosingItTrimsWhatReachesPastTheLastPictureKeepingTheSongsFadeOut) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> close;
        const char* label;
    };
    const Case cases[] = {
        {"the gap's Close gap", [](Session& s) { return s.close_gap_at(2); },
         "Closed a gap and shortened the picture on track 1 and the sound \u201cSong\u201d"},
        {"Delete on the picked gap",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 2;
             return s.delete_picked_cuts(nullptr);
         },
         "Closed a gap and shortened the picture on track 1 and the sound \u201cSong\u201d"},
        {"Close all gaps", [](Session& s) { return s.close_every_gap(); },
         "Closed the black at the end and shortened the picture on track 1 and the sound \u201cSong\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        kavro_test::TempDir dir;
        auto s = video_of_29_seconds(dir);
        ASSERT_TRUE(s->add_sound(song_of(*s), std::nullopt, 0).has_value());
        ASSERT_EQ(s->doc.music.size(), 1u);
        ASSERT_TRUE(s->change_music(s->doc.music[0].id, "Music fades", "fade", [](kavro_core::music::MusicClip& m) {
            m.fade_in = 0.5;
            m.fade_out = 3;
        }));
        // A layer from 20 s to past the last picture's end, and a second picture.
        const auto layer = s->add_overlay(*s->bin_items().front().visual(), 0, 20);
        ASSERT_TRUE(layer.has_value());
        ASSERT_TRUE(s->trim_clip_edge(kavro_editor::editor::ClipKind::Overlay, *layer, true, 40).has_value());
        ASSERT_TRUE(s->use_bin_item(s->bin_items().front(), 3));
        ASSERT_TRUE(s->trim_cut_edge(1, 35));  // the second picture, 29–35 s
        const auto& items = s->doc.project.items;
        ASSERT_EQ(items.size(), 3u);
        ASSERT_TRUE(kavro_core::model::is_gap(items[2]));
        ASSERT_NEAR(items[2].start, 35, 1e-6);

        const std::size_t steps = s->editing.history.undo_steps().size();
        ASSERT_TRUE(c.close(*s));
        EXPECT_EQ(s->editing.history.undo_steps().size(), steps + 1);
        EXPECT_EQ(s->editing.history.undo_steps().back().label, c.label);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_NEAR(s->doc.project.duration, 35, 1e-6);
        ASSERT_EQ(s->doc.music.size(), 1u);
        EXPECT_NEAR(s->doc.music[0].end, 35, 1e-6);
        EXPECT_EQ(s->doc.music[0].fade_in, 0.5);
        EXPECT_EQ(s->doc.music[0].fade_out, 3) << "the song still fades out, over the video's last 3 s";
        ASSERT_EQ(s->doc.overlays.size(), 1u);
        EXPECT_NEAR(s->doc.overlays[0].start, 20, 1e-6);
        EXPECT_NEAR(s->doc.overlays[0].end, 35, 1e-6) << "the layer ends with the video";
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_NEAR(s->doc.project.duration, 45.37, 1e-6);
        EXPECT_EQ(s->doc.music[0].fade_out, 3);
    }
}

// A sound starting too close to the last picture's end to be cut there holds the room: closing it is refused in
// words naming the sound, and nothing changes.
TEST(EndRoom, WhatHoldsTheRoomIsNamed) {
    kavro_test::TempDir dir;
    auto s = video_of_29_seconds(dir);
    ASSERT_TRUE(s->add_sound(song_of(*s), std::nullopt, 28.7).has_value());
    ASSERT_EQ(s->doc.project.items.size(), 2u);
    const auto before = s->snapshot();
    const std::size_t steps = s->editing.history.undo_steps().size();
    s->messages.clear();
    EXPECT_FALSE(s->close_gap_at(1));
    EXPECT_FALSE(s->close_every_gap());
    EXPECT_EQ(s->messages, std::vector<std::string>(2,
                                                    "The gap at the end can't be closed: the sound \u201cSong\u201d "
                                                    "starts too close to where the pictures end to be cut there. "
                                                    "Trim or move it first."));
    EXPECT_EQ(s->editing.history.undo_steps().size(), steps);
    EXPECT_TRUE(s->snapshot() == before);
}

}  // namespace
}  // namespace end_room_test
