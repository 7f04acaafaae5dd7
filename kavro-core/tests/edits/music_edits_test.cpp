/*
 * Checks the edits made to music clips on a timeline: adding, splitting, moving, copying, trimming
 * and removing. Apart from removal, an edit returns an optional list, which is empty when the edit
 * is refused, and the input list stays usable for the next check. Clips on one lane may not
 * overlap, so several cases turn on which lane is free. The others turn on limits set by the
 * sound's length, the latest end allowed and a minimum of half a second.
 */
#include "kavro_core/edits/music.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace kavro_core;
namespace clips = kavro_core::test_clips;
using kavro_core::music::MusicClip;
namespace mx = edits::music;

namespace {

using Clips = kavro_core::lists::List<MusicClip>;

// Only the duration matters to most callers, because it limits how far a clip can reach.
music::MusicTrack track_of_length(double seconds) {
    music::MusicTrack t;
    t.source = "file";
    t.url = "a.mp3";
    t.duration = seconds;
    return t;
}

}  // namespace

TEST(AddMusicClip, DefaultsOfEachKindAndItsBounds) {
    // The start of -3 is raised to 0. The sound could run for 120 s, but the last allowed end is
    // 30, so the clip stops there.
    auto music = mx::add_clip({}, track_of_length(120), std::nullopt, mx::AddKind::Music, "m", -3, 30);
    ASSERT_TRUE(music);
    const MusicClip& m = music->front();
    EXPECT_EQ(m.lane, 0u);
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.end, 30);
    EXPECT_EQ(m.volume_db, -16);
    EXPECT_EQ(m.fade_in, 0.5);
    EXPECT_EQ(m.fade_out, 1.0);
    EXPECT_TRUE(m.duck);
    EXPECT_FALSE(m.sfx);

    // The music already fills lane 0 from 0 to 30, so a sound at 10 with no wanted lane goes to
    // lane 1.
    auto sfx = mx::add_clip(*music, track_of_length(2), std::nullopt, mx::AddKind::SoundEffect, "s", 10, 30);
    ASSERT_TRUE(sfx);
    const MusicClip& s = sfx->back();
    EXPECT_EQ(s.lane, 1u);
    EXPECT_EQ(s.end, 12);  // no longer than its sound
    EXPECT_EQ(s.volume_db, -6);
    EXPECT_EQ(s.fade_in + s.fade_out, 0);
    EXPECT_FALSE(s.duck);
    EXPECT_TRUE(s.sfx);

    // The limit is fifty clips. These all lie on lane 0 before 50 s and the new one goes to lane 3
    // at 100 s, so the count alone decides between the two calls below.
    Clips fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(clips::music_clip("c" + std::to_string(i), 0, i, i + 1));
    const Clips forty_nine(fifty.begin(), fifty.end() - 1);
    EXPECT_FALSE(mx::add_clip(fifty, track_of_length(5), 3, mx::AddKind::Music, "x", 100, 102));
    EXPECT_TRUE(mx::add_clip(forty_nine, track_of_length(5), 3, mx::AddKind::Music, "x", 100, 102));
    // A sound of 0.4 s is too short for a clip, and an end that is NaN is refused instead of
    // slipping through the comparisons.
    EXPECT_FALSE(mx::add_clip({}, track_of_length(0.4), 0, mx::AddKind::Music, "x", 0, 10));
    EXPECT_FALSE(mx::add_clip({}, track_of_length(10), 0, mx::AddKind::Music, "x", 0, NAN));
    EXPECT_TRUE(std::regex_match(mx::new_music_id(), std::regex("music-[0-9a-z]+")));
}

// A recorded voice keeps its level, has no fades, does not lower itself under the voice and is not a sound effect;
// a voice recording is told apart from other sounds by its mark or by the recorder's file and title.
TEST(AddMusicClip, VoiceRecordingsTakeTheDefaultsOfAVoice) {
    // The end is 2 + 20 = 22, set by the recording because the limit of 30 lies further off.
    auto voice = mx::add_clip({}, track_of_length(20), std::nullopt, mx::AddKind::Voice, "v", 2, 30);
    ASSERT_TRUE(voice);
    const MusicClip& v = voice->front();
    EXPECT_EQ(v.end, 22);
    EXPECT_EQ(v.volume_db, 0);
    EXPECT_EQ(v.fade_in + v.fade_out, 0);
    EXPECT_FALSE(v.duck);
    EXPECT_FALSE(v.sfx);

    struct Case {
        std::string url;
        std::string title;
        bool marked;
        mx::AddKind kind;
    };
    // The mark wins even when the title looks like a song. Without it both the file and the title
    // must fit: the fourth case has the title but not the file, and the last has the file but a
    // lower-case title.
    const Case cases[] = {
        {"media/music-0123456789ab.wav", "Voiceover 3", false, mx::AddKind::Voice},
        {"media/music-0123456789ab.m4a", "song.m4a", true, mx::AddKind::Voice},
        {"media/music-0123456789ab.mp3", "song.mp3", false, mx::AddKind::Music},
        {"https://example.test/Voiceover 1.mp3", "Voiceover 1", false, mx::AddKind::Music},
        {"media/music-0123456789ab.wav", "voiceover 2", false, mx::AddKind::Music},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.title);
        music::MusicTrack t = track_of_length(5);
        t.url = c.url;
        t.title = c.title;
        if (c.marked) json::set(t.extra, "recording", "take-1");
        EXPECT_EQ(mx::add_kind_of(t), c.kind);
    }
}

TEST(SplitMusicClip, HalfASecondEachSide) {
    Clips in = {clips::music_clip("a", 0, 10, 20)};
    in.edit(0).fade_in = 1;
    in.edit(0).fade_out = 2;
    in.edit(0).offset = 3;
    // The second part starts 0.5 s later in the sound, so its offset is 3 + 0.5 = 3.5. The fades
    // on the cut side go to 0, which keeps the sound level across the split.
    auto out = mx::split_clip(in, "a", "b", 10.5);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "a").end, 10.5);
    EXPECT_EQ(clips::by_id(*out, "a").fade_out, 0);
    EXPECT_EQ(clips::by_id(*out, "b").offset, 3.5);
    EXPECT_EQ(clips::by_id(*out, "b").fade_in, 0);
    // A split at 10.4 would leave a first part of 0.4 s, under the minimum.
    EXPECT_FALSE(mx::split_clip(in, "a", "b", 10.4));
    EXPECT_FALSE(mx::split_clip(in, "zz", "b", 15));
}

TEST(MoveMusicClip, StaysBeforeTheLatestEndAndFindsALane) {
    const Clips in = {clips::music_clip("a", 0, 0, 10), clips::music_clip("b", 1, 50, 60)};
    struct Case {
        const char* name;
        std::optional<std::uint64_t> lane;
        double start, latest_end;
        double want_start;
        std::uint64_t want_lane;
    };
    // The clip is 10 s long, so with a latest end of 100 it starts at 90 at the latest. With a
    // latest end of 8 that would be -2, held at 0. At 55 it would cover 55 to 65 and meet "b" on
    // lane 1, so it falls back to lane 0, where its own old place does not block it.
    const Case cases[] = {
        {"pulled back from the end", 0, 95, 100, 90, 0}, {"longer than the timeline", 0, 5, 8, 0, 0},
        {"free wanted lane", 1, 30, 100, 30, 1},         {"busy wanted lane gives the lowest free", 1, 55, 100, 55, 0},
        {"lane 9 is no lane", 9, 30, 100, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = mx::move_clip(in, "a", c.lane, c.start, c.latest_end);
        ASSERT_TRUE(out);
        EXPECT_EQ(clips::by_id(*out, "a").start, c.want_start);
        EXPECT_EQ(clips::by_id(*out, "a").end - clips::by_id(*out, "a").start, 10);
        EXPECT_EQ(clips::by_id(*out, "a").lane, c.want_lane);
        EXPECT_EQ(out->front().id, "a");  // the list keeps its order
    }
    EXPECT_FALSE(mx::move_clip(in, "zz", 0, 1, 100));
}

TEST(CopyMusicClip, OntoItsOwnPlaceTakesTheLowestOtherLane) {
    const Clips in = {clips::music_clip("a", 0, 0, 10), clips::music_clip("b", 1, 0, 10)};
    // The source itself counts as an obstacle here, unlike in a move. Lanes 0 and 1 are busy from
    // 0 to 10, which leaves lane 2.
    auto out = mx::copy_clip(in, "a", std::nullopt, "a2", 0, 100);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "a2").lane, 2u);
    EXPECT_EQ(clips::by_id(*out, "a").lane, 0u);

    // With lanes 0 to 3 all taken over this stretch there is no further lane to try, so the copy
    // is refused.
    Clips full = in;
    full.push_back(clips::music_clip("c", 2, 0, 10));
    full.push_back(clips::music_clip("d", 3, 0, 10));
    EXPECT_FALSE(mx::copy_clip(full, "a", std::nullopt, "a2", 0, 100));
    EXPECT_FALSE(mx::copy_clip(in, "zz", 0, "a2", 0, 100));
}

TEST(TrimMusicClip, StopsAtNeighboursTheSoundAndHalfASecond) {
    // "n" and "p" bound the clip on its own lane. "other" covers the whole time on lane 1 and must
    // not limit the trim.
    Clips in = {clips::music_clip("a", 0, 10, 20), clips::music_clip("n", 0, 25, 30), clips::music_clip("p", 0, 2, 6),
                clips::music_clip("other", 1, 0, 100)};
    in.edit(0).offset = 4;
    in.edit(0).track.duration = 30;  // the sound runs out at 10 + 30 - 4 = 36 s
    struct Case {
        const char* name;
        mx::Edge edge;
        double time;
        double want_start, want_end, want_offset;
    };
    // Moving the start moves the offset with it, so the sound stays in place on the timeline: 10
    // to 7 takes the offset from 4 to 1, and 10 to 19.5 takes it to 13.5. Moving the end leaves
    // the offset alone.
    const Case cases[] = {
        {"end up to the next clip", mx::Edge::End, 40, 10, 25, 4},
        {"end before the start keeps half a second", mx::Edge::End, 3, 10, 10.5, 4},
        {"start back to the sound's beginning", mx::Edge::Start, 7, 7, 20, 1},
        {"start up to half a second before the end", mx::Edge::Start, 30, 19.5, 20, 13.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = mx::trim_clip(in, "a", c.edge, c.time, 100);
        ASSERT_TRUE(out);
        const MusicClip& a = clips::by_id(*out, "a");
        EXPECT_DOUBLE_EQ(a.start, c.want_start);
        EXPECT_DOUBLE_EQ(a.end, c.want_end);
        EXPECT_DOUBLE_EQ(a.offset, c.want_offset);
    }
    // With offset 5 the sound would allow a start as early as 5, so "p", ending at 6, is now the
    // tighter limit.
    in.edit(0).offset = 5;
    in.edit(0).track.duration = 600;
    auto start = mx::trim_clip(in, "a", mx::Edge::Start, 1, 100);
    ASSERT_TRUE(start);
    EXPECT_EQ(clips::by_id(*start, "a").start, 6);  // the clip before it on the lane
    auto limited = mx::trim_clip(in, "a", mx::Edge::End, 23, 21);
    ASSERT_TRUE(limited);
    EXPECT_EQ(clips::by_id(*limited, "a").end, 21);
    EXPECT_FALSE(mx::trim_clip(in, "zz", mx::Edge::End, 1, 100));
}

TEST(TrimMusicClip, FadesShrinkToTheNewLength) {
    Clips in = {clips::music_clip("a", 0, 0, 3)};
    in.edit(0).fade_in = 2;
    in.edit(0).fade_out = 2;
    // The fade-in keeps its 2 s. Of the 0.55 s left, the fade-out gets 0.5, so the two fit in the
    // clip together.
    auto out = mx::trim_clip(in, "a", mx::Edge::End, 2.55, 100);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->front().fade_in, 2);
    EXPECT_EQ(out->front().fade_out, 0.5);
    // Removing an unknown id gives back an equal list, where the other edits give none.
    EXPECT_EQ(mx::remove_clip(in, "zz"), in);
    EXPECT_TRUE(mx::remove_clip(in, "a").empty());
}
