/*
 * Checks how a tempo is derived from beats, how the beat or mark under the playhead is found, and
 * how marking toggles. The helpers take timeline times while beats and marks are stored in track
 * time, so for the clip used here the expected track time is the playhead time minus 8. Marking
 * hands back a changed copy of the clip, or nothing when the edit isn't allowed.
 */
#include "kavro_core/sound/beats.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

namespace beats = kavro_core::sound::beats;
using kavro_core::music::MusicClip;
using Kind = beats::NearBeat::Kind;

// A clip at 10 … 20 s of the timeline playing its track from 2 s.
MusicClip clip_with(std::optional<std::vector<double>> found, std::optional<std::vector<double>> marks = {}) {
    MusicClip c;
    c.id = "m";
    c.start = 10;
    c.end = 20;
    c.offset = 2;
    c.beats = std::move(found);
    c.marks = std::move(marks);
    return c;
}

// The gaps in the first list are 0.5, 0.5 and 0.6, so the median gives 60 / 0.5 = 120 and the one
// long gap has no pull. A lone beat, an empty list or a gap of zero gives no tempo.
TEST(Beats, TempoFromTheMedianInterval) {
    EXPECT_EQ(beats::bpm_of(std::vector<double>{0, 0.5, 1.0, 1.6}), 120);
    EXPECT_EQ(beats::bpm_of(std::vector<double>{0, 0.4, 0.8, 1.2, 1.6}), 150);
    EXPECT_FALSE(beats::bpm_of(std::vector<double>{3}));
    EXPECT_FALSE(beats::bpm_of(std::vector<double>{1, 1}));
    EXPECT_FALSE(beats::bpm_of(std::vector<double>{}));
}

TEST(Beats, ThePlayheadSitsOnAMarkBeforeABeatWithinAFrame) {
    // Track time u = 2 + (t − 10): a mark at 3.0 and a beat at 3.01 lie under t = 11.
    const MusicClip c = clip_with(std::vector<double>{1.0, 3.01, 5.0}, std::vector<double>{3.0});
    struct Case {
        double t;
        std::optional<beats::NearBeat> near;
    };
    // At 11.033 the beat is nearer (0.023 s against 0.033 s) and the mark still wins. At 11.04 the
    // mark is 0.04 s away and out of reach.
    const std::array<Case, 5> cases{{
        {11.0, beats::NearBeat{Kind::Mark, 3.0}},
        {11.033, beats::NearBeat{Kind::Mark, 3.0}},
        {11.04, beats::NearBeat{Kind::Beat, 3.01}},  // beyond the mark's reach, in the beat's
        {13.0, beats::NearBeat{Kind::Beat, 5.0}},
        {12.0, std::nullopt},
    }};
    for (const Case& k : cases) EXPECT_EQ(beats::beat_near(c, k.t), k.near) << k.t;

    // Counting every second beat: the beat at index 1 is not looked at.
    MusicClip every_other = clip_with(std::vector<double>{1.0, 3.01, 5.0});
    // Indexes 0 and 2 still count, so 5.0 is found while 3.01 is passed over even with the
    // playhead exactly on it.
    every_other.beat_every = 2;
    EXPECT_FALSE(beats::beat_near(every_other, 11.01));
    EXPECT_EQ(beats::beat_near(every_other, 13.0), (beats::NearBeat{Kind::Beat, 5.0}));
}

TEST(Beats, MarkingTogglesAndKeepsWithinTheClipAndTheLimit) {
    const MusicClip plain = clip_with(std::vector<double>{4.0});
    // Track time 2.5000004 is stored as 2.5, so marks are rounded. The later call at 10.51 is 0.01
    // s from that mark and removes it instead of adding a second.
    const auto marked = beats::mark_beat_at(plain, 10.5000004);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->marks, (std::vector<double>{2.5}));
    EXPECT_EQ(marked->beats, plain.beats);
    const auto unmarked = beats::mark_beat_at(*marked, 10.51);
    ASSERT_TRUE(unmarked);
    EXPECT_FALSE(unmarked->marks) << "the last mark taken away leaves no list";
    const auto beat_gone = beats::mark_beat_at(plain, 12.0);
    ASSERT_TRUE(beat_gone);
    EXPECT_FALSE(beat_gone->beats) << "a detected beat under the playhead is taken away";

    EXPECT_FALSE(beats::mark_beat_at(plain, 9.9)) << "before the clip";
    EXPECT_FALSE(beats::mark_beat_at(plain, 20.1)) << "after the clip";

    std::vector<double> many;
    // The marks run from 2.0 to 9.998, so 19.5 (track time 11.5) is clear of them all and can only
    // be an addition. At 10.0 several marks are within reach, yet exactly one goes.
    for (std::size_t i = 0; i < beats::MAX_MARKS; ++i) many.push_back(2.0 + static_cast<double>(i) * 0.002);
    const MusicClip full = clip_with(std::nullopt, many);
    EXPECT_FALSE(beats::mark_beat_at(full, 19.5)) << "a 4,001st mark";
    const auto fewer = beats::mark_beat_at(full, 10.0);
    ASSERT_TRUE(fewer) << "taking one away still works";
    EXPECT_EQ(fewer->marks->size(), beats::MAX_MARKS - 1);
}

}  // namespace
