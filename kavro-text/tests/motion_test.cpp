/*
 * Checks that motions are read from JSON and sampled into poses. An entrance or exit is a set of
 * keyframe tracks sampled by progress from 0 to 1, and a loop is a sum of waves around a base pose
 * sampled by cycle. The helpers phase and loop read a motion and unwrap the expected kind, after
 * which the tests compare poses at chosen moments with values worked out by hand. The wave shapes
 * and the book that looks motions up by id are tested directly.
 */
#include "kavro_text/engine/motion.h"
#include "kavro_text/engine/easing.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cmath>

namespace kavro_text::engine::motion {
namespace {

// An unreadable motion yields a default one after the failure is recorded, so the caller can go
// on. A motion of the other kind makes std::get throw, which ends the test.
PhaseMotion phase(std::string_view json) {
    auto m = motion_of(boost::json::parse(json));
    EXPECT_TRUE(m);
    EXPECT_TRUE(m && std::holds_alternative<PhaseMotion>(*m));
    return m ? std::get<PhaseMotion>(*m) : PhaseMotion{};
}

LoopMotion loop(std::string_view json) {
    auto m = motion_of(boost::json::parse(json));
    EXPECT_TRUE(m);
    EXPECT_TRUE(m && std::holds_alternative<LoopMotion>(*m));
    return m ? std::get<LoopMotion>(*m) : LoopMotion{};
}

TEST(Motion, EntranceEndsAtRestAndEasesWithItsOwnCurve) {
    const auto in = phase(R"({"id":"in-fade","phase":"in","keyframes":[{"at":0,"pose":{"opacity":0}}]})");
    EXPECT_EQ(in.easing, easing::Easing{easing::Named{"expo-out"}});
    ASSERT_EQ(in.tracks.size(), 1U);
    ASSERT_EQ(in.tracks[0].second.size(), 2U) << "a rest key is added at the end";
    EXPECT_DOUBLE_EQ(sample_phase(in, 0, 0.3, 1).opacity, 0);
    // With keys at 0 and 1, opacity runs from 0 to 1 and so equals the eased progress itself.
    EXPECT_NEAR(sample_phase(in, 0.5, 0.3, 1).opacity, *easing::named("expo-out", 0.5), 1e-12);
    EXPECT_DOUBLE_EQ(sample_phase(in, 1, 0.3, 1).opacity, 1);
    EXPECT_DOUBLE_EQ(sample_phase(in, 0.5, 0.3, 1).x, 0) << "untouched properties stay at rest";

    const auto out = phase(R"({"id":"out-x","phase":"out","keyframes":[{"at":0.5,"pose":{"x":2}}]})");
    EXPECT_EQ(out.easing, easing::Easing{easing::Named{"ease-in"}});
    EXPECT_DOUBLE_EQ(sample_phase(out, 0, 0, 1).x, 0) << "an exit starts from rest";
    // The rest key is put at 0 and the written key is at 0.5, so 0.25 is halfway through that
    // segment: the curve is taken at 0.5 and multiplied by 2. Past the last key its value is held.
    EXPECT_NEAR(sample_phase(out, 0.25, 0, 1).x, 2 * *easing::named("ease-in", 0.5), 1e-12);
    EXPECT_DOUBLE_EQ(sample_phase(out, 0.7, 0, 1).x, 2);
}

TEST(Motion, KeysJumpClampAndTakeTheirOwnEasing) {
    // The positions -3 and 1.7 are limited to 0 and 1. Two keys may share one position, which
    // makes the value jump there instead of moving.
    const auto m = phase(R"({"id":"in-jump","phase":"in","easing":"linear","keyframes":[
        {"at":-3,"pose":{"y":0}},{"at":0.5,"pose":{"y":1}},{"at":0.5,"pose":{"y":5}},
        {"at":1.7,"pose":{"y":9},"ease":{"steps":2}}]})");
    const auto& keys = m.tracks.at(0).second;
    ASSERT_EQ(keys.size(), 4U) << "the last key already sits at 1: no rest key";
    EXPECT_EQ(keys.front().at, 0);
    EXPECT_EQ(keys.back().at, 1);
    // Just before the jump the first segment is nearly done: 0.4999 / 0.5 = 0.9998. At exactly 0.5
    // the later of the two keys wins.
    EXPECT_NEAR(sample_phase(m, 0.4999, 0, 1).y, 0.9998, 1e-9);
    EXPECT_DOUBLE_EQ(sample_phase(m, 0.5, 0, 1).y, 5);
    // The last segment steps in two: 5 until the middle of the segment, then 7.
    EXPECT_DOUBLE_EQ(sample_phase(m, 0.7, 0, 1).y, 5);
    // Progress 0.8 is (0.8 - 0.5) / 0.5 = 0.6 of the segment, past the first of two steps, so the
    // value is 5 + (9 - 5) / 2 = 7. At 0.7 it is 0.4 and no step has been taken yet.
    EXPECT_DOUBLE_EQ(sample_phase(m, 0.8, 0, 1).y, 7);
}

TEST(Motion, IntensityScalesMovesButNotOpacity) {
    // Both keys hold the same pose, so easing and time have no influence. Intensity scales the
    // distance from rest: x goes from 0 halfway to 100, and scale is 1 + (2 - 1) * 0.5 = 1.5.
    const auto m = phase(R"({"id":"in-pop","phase":"in","easing":"linear","keyframes":[
        {"at":0,"pose":{"x":100,"opacity":0,"scale":2}},{"at":1,"pose":{"x":100,"opacity":0,"scale":2}}]})");
    const Pose p = sample_phase(m, 0.5, 0, 0.5);
    EXPECT_DOUBLE_EQ(p.x, 50);
    EXPECT_DOUBLE_EQ(p.opacity, 0);
    EXPECT_DOUBLE_EQ(p.scale, 1.5);
}

TEST(Motion, RandomValuesAreFixedPerUnitAndDifferPerKey) {
    const auto m = phase(R"({"id":"in-r","phase":"in","keyframes":[
        {"at":0,"pose":{"x":{"rand":[-1,1]},"y":{"rand":[-1,1]}}}]})");
    // The third argument is the unit's own random value. The same one must give the same pose on
    // each call, or the unit would flicker from frame to frame.
    const Pose a = sample_phase(m, 0, 0.25, 1), b = sample_phase(m, 0, 0.25, 1), c = sample_phase(m, 0, 0.75, 1);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.x, a.y);
    EXPECT_NE(a.x, c.x);
    EXPECT_GE(a.x, -1);
    EXPECT_LE(a.x, 1);
}

TEST(Motion, LoopsSumTheirWaves) {
    const auto m = loop(R"({"id":"loop-blink","phase":"loop","period":2,"base":{"opacity":1},
        "props":{"opacity":{"amp":0.5,"wave":"square"},"rotate":[{"amp":10,"wave":"wobbly"},{"amp":"x"}]}})");
    // The third argument of sample_loop counts cycles, not seconds: the sine peaks at 0.25
    // although the period is 2. At 0.7 the square wave is at -1, which gives 1 - 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(m.period, 2);
    EXPECT_DOUBLE_EQ(sample_loop(m, 0, 0.2, 0, 1).opacity, 1) << "1 + 0.5 is clamped";
    EXPECT_DOUBLE_EQ(sample_loop(m, 0, 0.7, 0, 1).opacity, 0.5);
    EXPECT_DOUBLE_EQ(sample_loop(m, 1, 3.7, 0, 1).opacity, 0.5) << "every cycle alike";
    // An unknown wave is the sine; the unreadable oscillator is left out.
    EXPECT_NEAR(sample_loop(m, 0, 0.25, 0, 1).rotate, 10, 1e-9);
    EXPECT_NEAR(sample_loop(m, 0, 0.25, 0, 0.5).rotate, 5, 1e-9);

    // A loop needs a positive period and its props, a phase motion needs its keyframes, and both
    // need an id and a known phase.
    for (const char* bad :
         {R"({"id":"l","phase":"loop","period":0,"props":{}})", R"({"id":"l","phase":"loop","period":-1,"props":{}})",
          R"({"id":"l","phase":"loop","period":1})", R"({"id":"l","phase":"spin","period":1,"props":{}})",
          R"({"phase":"in","keyframes":[]})", R"({"id":"in-x","phase":"in"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(motion_of(boost::json::parse(bad)));
    }
}

TEST(Motion, WavesHaveTheirShapes) {
    struct Case {
        WaveKind kind;
        double x;
        double want;
    } cases[] = {
        {WaveKind::Sine, 0.25, 1},      {WaveKind::Triangle, 0, 0},  {WaveKind::Triangle, 0.25, 1},
        {WaveKind::Triangle, 0.75, -1}, {WaveKind::Square, 0.49, 1}, {WaveKind::Square, 0.5, -1},
        {WaveKind::Saw, 1.25, 0.25},    {WaveKind::Pulse, 0.5, 1},   {WaveKind::Bounce, 0.5, 1},
        {WaveKind::Hop, 0.21, 1},       {WaveKind::Hop, 0.5, 0},     {WaveKind::Elastic, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_NEAR(wave(c.kind, c.x, 0.3), c.want, 1e-9);
    }
    for (const auto kind : {WaveKind::Noise, WaveKind::Jitter, WaveKind::Flicker}) {
        for (double x = 0; x < 2; x += 0.07) {
            const double v = wave(kind, x, 0.3);
            EXPECT_GE(v, -1);
            EXPECT_LE(v, 1);
            EXPECT_NEAR(v, wave(kind, x + 1, 0.3), 1e-9) << "noise repeats every cycle";
        }
    }
    const double f = wave(WaveKind::Flicker, 0.4, 0.3);
    // Flicker jumps between fixed levels without blending them, so exact comparison is right here.
    EXPECT_TRUE(f == 0 || f == -1 || f == -0.55);
}

TEST(MotionBook, KeepsTheLastMotionOfAnIdAndSkipsBadOnes) {
    EXPECT_FALSE(MotionBook{}.get("in-fade"));
    const auto values = boost::json::parse(R"([
        {"id":"in-fade","phase":"in","duration":0.3,"keyframes":[{"at":0,"pose":{"opacity":0}}]},
        {"id":"in-fade","phase":"in","duration":0.9,"keyframes":[{"at":0,"pose":{"opacity":0}}]},
        {"id":"loop-bad","phase":"loop","period":0,"props":{}},
        "not a motion"])");
    const auto book = MotionBook::from_values(values.as_array());
    // Four values go in and one motion comes out: the second in-fade replaces the first, and the
    // two unreadable values are skipped without spoiling the rest.
    EXPECT_EQ(book.size(), 1U);
    const auto m = book.get("in-fade");
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(std::get<PhaseMotion>(*m).duration, 0.9);
    EXPECT_FALSE(book.get("loop-bad"));
    EXPECT_FALSE(book.get("In-fade"));
}

}  // namespace
}  // namespace kavro_text::engine::motion
