/*
 * Pins down how a clip's stored settings turn timeline time into source time, at one constant
 * speed or along a curve. Most tests build an item from JSON text, view it through model::shown
 * and compare the answers with values worked out by hand. Curves are cleaned, measured by area,
 * split and sampled on their own first, and the clip tests then build on those results for source
 * time, pieces, media limits, pitch and the inverse lookup. The last test checks that the queries
 * made for every frame allocate no memory.
 */
#include "kavro_core/speed.h"

#include "support/alloc_count.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using namespace kavro_core;
using kavro_test::object;
using kavro_test::parsed;
using speed::CurvePoint;
using speed::SpeedCurve;

namespace {

/// A cut from `start` to `end` showing a visual of `kind`, with kept keys `extra` (JSON text).
model::Item cut(double start, double end, std::string_view extra = "{}", std::optional<double> media = {},
                std::string_view kind = "video") {
    model::Item item;
    item.start = start;
    item.end = end;
    item.edit_shot().visual = model::Visual{"v1", std::string(kind), {}};
    // Without `media` the key is left out altogether, which is the state the "no media length"
    // cases need; a given 0 is stored as 0.
    if (media) item.edit_shot().visual.edit().extra["durationSeconds"] = *media;
    item.extra = object(extra);
    return item;
}

std::string curve_text(std::string_view name) {
    for (const SpeedCurve& c : speed::curve_presets()) {
        if (c.name == name) return json::to_text(speed::write_curve(c));
    }
    // An unknown name fails the test but still returns valid JSON, so the text assembled around it
    // can be parsed.
    ADD_FAILURE() << "no preset " << name;
    return "null";
}

/// Kept keys holding a preset curve under "curve", plus `more` members (JSON text without braces).
std::string with_curve(std::string_view name, std::string_view more = "") {
    std::string s = "{\"curve\":" + curve_text(name);
    // The comma is added only when there is something to follow it: with_curve("flashOut",
    // R"("speed":3)") gives {"curve":{...},"speed":3}, and without `more` the object closes right
    // after the curve.
    if (!more.empty()) s += std::string(",") + std::string(more);
    return s + "}";
}

void expect_points(const SpeedCurve& c, std::initializer_list<CurvePoint> want) {
    // The assertion leaves this helper on a count mismatch, so the loop never indexes past
    // c.points; the calling test goes on.
    ASSERT_EQ(c.points.size(), want.size());
    std::size_t i = 0;
    for (const CurvePoint& w : want) {
        SCOPED_TRACE(i);
        // Positions get a small tolerance because splitting rescales them by division, while
        // speeds are carried over or interpolated and must agree almost to the last bit.
        EXPECT_NEAR(c.points[i].position, w.position, 1e-12);
        EXPECT_DOUBLE_EQ(c.points[i].speed, w.speed);
        ++i;
    }
}

}  // namespace

// ---- Constant speed ---------------------------------------------------------------------------

TEST(ClipSpeed, ReadsConstantSpeedClampedAndRounded) {
    struct Case {
        const char* extra;
        double speed;
    };
    // Numbers are clamped to 0.1 to 100 and rounded to hundredths. 0.125 is exact in binary, so it
    // is a true tie and shows that halves go up, to 0.13. Anything that is not a number, including
    // true, counts as speed 1.
    const Case cases[] = {
        {R"({})", 1},
        {R"({"speed":2})", 2},
        {R"({"speed":0})", 0.1},
        {R"({"speed":-3})", 0.1},
        {R"({"speed":250})", 100},
        {R"({"speed":2.347})", 2.35},
        {R"({"speed":0.125})", 0.13},
        {R"({"speed":"2"})", 1},
        {R"({"speed":null})", 1},
        {R"({"speed":true})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        model::Item item = cut(10, 14, c.extra);
        EXPECT_DOUBLE_EQ(speed::speed_of(model::shown(item)), c.speed);
        EXPECT_DOUBLE_EQ(speed::rate_of(model::shown(item)), c.speed);
        // The time passed is counted from the clip's start, not on the timeline: the cut starts at
        // 10, yet 3 means three seconds into it, and speed 2 gives 6.
        EXPECT_DOUBLE_EQ(speed::clip_offset_at(model::shown(item), 3), 3 * c.speed);
    }
}

TEST(ClipSpeed, ConstantSpeedExtrapolatesOutsideTheClip) {
    model::Item item = cut(10, 14, R"({"speed":2})");
    // Times outside the 4 s clip are not clamped at constant speed: one second before the start
    // gives -2 and ten seconds in gives 20.
    EXPECT_DOUBLE_EQ(speed::clip_offset_at(model::shown(item), -1), -2);
    EXPECT_DOUBLE_EQ(speed::clip_offset_at(model::shown(item), 10), 20);
}

TEST(ClipSpeed, SettingsOfAClipThatIsNotFootageAreIgnored) {
    const std::string extra = with_curve("flashIn", R"("speed":2,"pitch":true)");
    // The picture has a media length of 10, so its start room of 0 comes from its kind and not
    // from a missing length. "Video" with a capital shows that the kind is compared exactly.
    model::Item picture = cut(0, 4, extra, 10, "image");
    model::Item wrong_case = cut(0, 4, extra, 10, "Video");
    model::Item no_visual = cut(0, 4, extra);
    no_visual.edit_shot().visual.reset();
    for (const model::Item* item : {&picture, &wrong_case, &no_visual}) {
        SCOPED_TRACE(item->shot().visual ? item->shot().visual->kind : "no visual");
        auto clip = model::shown(*item);
        EXPECT_DOUBLE_EQ(speed::clip_offset_at(clip, 2.5), 2.5);
        EXPECT_DOUBLE_EQ(speed::rate_of(clip), 1);
        EXPECT_DOUBLE_EQ(speed::speed_of(clip), 1);
        EXPECT_FALSE(speed::curve_of(clip).has_value());
        EXPECT_TRUE(speed::curve_pieces(clip).empty());
        EXPECT_FALSE(speed::changes_pitch(clip));
        EXPECT_DOUBLE_EQ(speed::hold_seconds(clip), 0);
        EXPECT_DOUBLE_EQ(speed::start_room(*item), 0);
    }
}

// A layer of its own kind answers through the same interface.
TEST(ClipSpeed, AnswersForAnyShownClip) {
    // This layer holds its visual and offset directly instead of in a shot; model::shown accepts
    // it because it offers the members a shown clip is read from.
    struct Layer {
        double start = 0;
        double end = 0;
        model::Visual visual;
        double video_offset = 0;
        json::Kept extra;
    };
    Layer layer{5, 7, model::Visual{"v", "video", {}}, 1, object(R"({"speed":3})")};
    const model::Shown& clip = model::shown(layer);
    // The answer is 2 * 3 = 6: neither the start of 5 nor the video offset of 1 is added, so a
    // caller wanting a position in the media must add the offset itself.
    EXPECT_DOUBLE_EQ(speed::clip_offset_at(clip, 2), 6);
    EXPECT_DOUBLE_EQ(speed::rate_of(clip), 3);
}

TEST(ClipSpeed, ReadsTheKeptKeysOfAReadCut) {
    auto items = model::read_items(parsed(R"([
        {"index":0,"start":2,"end":6,"phraseIndex":0,"visual":{"id":"v","kind":"video","durationSeconds":10},
         "videoOffset":3,"motion":null,"keyword":"k","speed":2,"pitch":true},
        {"index":1,"start":6,"end":8,"phraseIndex":0,"visual":{"id":"v","kind":"video","durationSeconds":10},
         "videoOffset":0,"motion":null,"keyword":"k",
         "curve":{"name":"flashOut","points":[[0,1],[0.6,1],[1,4]]}}
    ])"));
    ASSERT_TRUE(items.has_value()) << items.error().message;
    auto first = model::shown((*items)[0]);
    EXPECT_DOUBLE_EQ(speed::clip_offset_at(first, 1), 2);
    EXPECT_TRUE(speed::changes_pitch(first));
    // The 4 s cut at speed 2 uses 8 s of source from 3 on and so ends at 11, 1 s past the media's
    // 10. At speed 2 that second lasts 0.5 s on the timeline.
    EXPECT_DOUBLE_EQ(speed::hold_seconds(first), (3 + 8 - 10) / 2.0);
    // flashOut averages 1.6, so 2 s of timeline use 3.2 s of source. A further 0.6 s is kept free
    // at the end, leaving 6.2.
    EXPECT_DOUBLE_EQ(speed::start_room((*items)[1]), 10 - 3.2 - 0.6);
    EXPECT_EQ(speed::curve_pieces(model::shown((*items)[1])).size(), 20u);
}

// ---- Curves -----------------------------------------------------------------------------------

TEST(SpeedCurves, PresetsAreInIndexOrderWithTheirMeanRates) {
    struct Case {
        const char* name;
        std::size_t points;
        double mean;
    };
    // The mean is the area under the curve from 0 to 1. For flashIn that is 0.4 * (4 + 1) / 2 +
    // 0.6 * 1 = 1.6. Later tests pick presets by index, so a change of order here breaks them too.
    const Case cases[] = {{"montage", 6, 1.6575}, {"hero", 6, 1.49},   {"bullet", 6, 1.7625},
                          {"jumpCut", 6, 1.45},   {"flashIn", 3, 1.6}, {"flashOut", 3, 1.6}};
    const auto& presets = speed::curve_presets();
    ASSERT_EQ(presets.size(), std::size(cases));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(presets[i].name, cases[i].name);
        EXPECT_EQ(presets[i].points.size(), cases[i].points);
        EXPECT_NEAR(speed::curve_area(presets[i], 1), cases[i].mean, 1e-12);
        // A video clip carrying the preset unchanged plays at the mean rate.
        model::Item item = cut(0, 3, with_curve(cases[i].name));
        EXPECT_NEAR(speed::rate_of(model::shown(item)), cases[i].mean, 1e-12);
        EXPECT_EQ(speed::curve_of(model::shown(item)), presets[i]);
    }
}

TEST(SpeedCurves, WritesPointsAsFloatsAndReadsBack) {
    const SpeedCurve& flash_in = speed::curve_presets()[4];
    EXPECT_EQ(json::to_text(speed::write_curve(flash_in)),
              R"({"name":"flashIn","points":[[0.0,4.0],[0.4,1.0],[1.0,1.0]]})");
    for (const SpeedCurve& c : speed::curve_presets()) {
        SCOPED_TRACE(c.name);
        // The comparison is exact: a preset that cleaning would clamp or reorder could not come
        // back equal from its own written form.
        EXPECT_EQ(speed::clean_curve(speed::write_curve(c)), c);
    }
}

TEST(SpeedCurves, CleanAcceptsIntegerEndsAndClampsSpeeds) {
    auto c = speed::clean_curve(parsed(R"({"points":[[0,5],[0.5,0.1],[1,2]],"name":"hero","extra":1})"));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->name, "hero");
    // Speeds outside 0.25 to 4 are pulled to the nearer limit, so 5 becomes 4 and 0.1 becomes
    // 0.25. Integer positions 0 and 1 count as the required ends, and unknown members are ignored.
    expect_points(*c, {{0, 4}, {0.5, 0.25}, {1, 2}});

    auto twelve = speed::clean_curve(parsed(R"({"name":"montage","points":[[0,1],[0.1,1],[0.2,1],[0.3,1],[0.4,1],
        [0.5,1],[0.6,1],[0.7,1],[0.8,1],[0.9,1],[0.95,1],[1,1]]})"));
    ASSERT_TRUE(twelve.has_value());
    // Twelve points is the most a curve may have; the rejected list below includes one with
    // thirteen.
    EXPECT_EQ(twelve->points.size(), 12u);
}

TEST(SpeedCurves, CleanRejectsMalformedCurvesAndTheClipFallsBackToSpeed) {
    // Unlike speeds, positions are never repaired. They must be numbers that start at 0, end at 1
    // and rise strictly, and each point must be an array of exactly two numbers. One bad point
    // discards the whole curve, as does a name that is not an exact match.
    const char* bad[] = {
        R"(null)",
        R"([[0,1],[1,1]])",
        R"({"points":[[0,1],[1,1]]})",
        R"({"name":"custom","points":[[0,1],[1,1]]})",
        R"({"name":"FlashIn","points":[[0,1],[1,1]]})",
        R"({"name":3,"points":[[0,1],[1,1]]})",
        R"({"name":"hero"})",
        R"({"name":"hero","points":{"0":1}})",
        R"({"name":"hero","points":[[0,1]]})",
        R"({"name":"hero","points":[[0,1],[0.1,1],[0.2,1],[0.3,1],[0.4,1],[0.5,1],[0.6,1],[0.7,1],[0.8,1],
            [0.9,1],[0.95,1],[0.99,1],[1,1]]})",
        R"({"name":"hero","points":[[0,1],[0.5],[1,1]]})",
        R"({"name":"hero","points":[[0,1],[0.5,1,2],[1,1]]})",
        R"({"name":"hero","points":[[0,1],["0.5",1],[1,1]]})",
        R"({"name":"hero","points":[[0,1],[0.5,null],[1,1]]})",
        R"({"name":"hero","points":[[0,1],{"p":0.5,"s":1},[1,1]]})",
        R"({"name":"hero","points":[[0,1],[1.2,1],[1,1]]})",
        R"({"name":"hero","points":[[-0.1,1],[0,1],[1,1]]})",
        R"({"name":"hero","points":[[0,1],[0.5,1],[0.5,2],[1,1]]})",
        R"({"name":"hero","points":[[0,1],[0.6,1],[0.5,2],[1,1]]})",
        R"({"name":"hero","points":[[0.1,1],[0.5,1],[1,1]]})",
        R"({"name":"hero","points":[[0,1],[0.5,1],[0.9,1]]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(speed::clean_curve(parsed(text)).has_value());

        // The same bad curve is stored beside a valid speed of 2, so the clip must act as if only
        // the speed were there: 1.5 s in is 3 s of source.
        json::Object extra = object(R"({"speed":2})");
        extra["curve"] = parsed(text);
        model::Item item = cut(0, 4, "{}");
        item.extra = extra;
        auto clip = model::shown(item);
        EXPECT_FALSE(speed::curve_of(clip).has_value());
        EXPECT_DOUBLE_EQ(speed::rate_of(clip), 2);
        EXPECT_DOUBLE_EQ(speed::clip_offset_at(clip, 1.5), 3);
        EXPECT_TRUE(speed::curve_pieces(clip).empty());
    }
}

TEST(SpeedCurves, AreaAndSpeedAtPositions) {
    const auto& presets = speed::curve_presets();
    const SpeedCurve& montage = presets[0];
    const SpeedCurve& flash_out = presets[5];
    struct Case {
        const SpeedCurve* curve;
        double x;
        double speed;
        double area;
    };
    // Speed runs in a straight line between points, so the area is a sum of trapezoids. Montage at
    // 0.45 adds 0.25 * (3 + 0.6) / 2 = 0.45 to the 0.45 reached at 0.2, which gives 0.9.
    const Case cases[] = {
        {&flash_out, -1, 1, -1},        // before the start: flat at the first speed, negative area
        {&flash_out, 0, 1, 0},          //
        {&flash_out, 0.5, 1, 0.5},      //
        {&flash_out, 0.8, 2.5, 0.95},   // halfway up the ramp 0.6 → 1: 0.6 + 0.2 × (1 + 2.5) / 2
        {&flash_out, 1, 4, 1.6},        //
        {&flash_out, 1.5, 4, 3.6},      // beyond the end: flat at the last speed
        {&montage, 0.1, 2.25, 0.1875},  // inside the first segment
        {&montage, 0.2, 3, 0.45},       // exactly on a point
        {&montage, 0.45, 0.6, 0.9},     //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve->name + " at " + std::to_string(c.x));
        EXPECT_NEAR(speed::speed_at(*c.curve, c.x), c.speed, 1e-12);
        EXPECT_NEAR(speed::curve_area(*c.curve, c.x), c.area, 1e-12);
    }
}

TEST(SpeedCurves, SplitKeepsTheShapeOfEachHalf) {
    auto [first, second] = speed::split_curve(speed::curve_presets()[3], 0.5);
    EXPECT_EQ(first.name, "jumpCut");
    EXPECT_EQ(second.name, "jumpCut");
    // Each half is stretched back to 0 to 1. The points at 0.4 and 0.45 divided by 0.5 become 0.8
    // and 0.9, and (0.55 - 0.5) / 0.5 becomes 0.1. The cut itself becomes a new end point in both
    // halves, at the speed of 4 found there.
    expect_points(first, {{0, 1}, {0.8, 1}, {0.9, 4}, {1, 4}});
    expect_points(second, {{0, 4}, {0.1, 4}, {0.2, 1}, {1, 1}});

    // A split on a point does not repeat it.
    auto [in1, in2] = speed::split_curve(speed::curve_presets()[4], 0.4);
    expect_points(in1, {{0, 4}, {1, 1}});
    expect_points(in2, {{0, 1}, {1, 1}});

    // The halves play the same source time as the whole, and each is a curve that cleans.
    for (const SpeedCurve& c : speed::curve_presets()) {
        for (double x : {0.05, 0.3, 0.45, 0.5, 0.77, 0.99}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(x));
            auto [a, b] = speed::split_curve(c, x);
            // A half's area is relative to its own length, so it is weighted by its share, x or 1
            // - x, before the two are added. For jumpCut at 0.5 both halves have area 1.45 and the
            // sum is 1.45 again.
            EXPECT_NEAR(x * speed::curve_area(a, 1) + (1 - x) * speed::curve_area(b, 1), speed::curve_area(c, 1),
                        1e-12);
            // The middle of the first half is position x / 2 of the whole, so this also catches a
            // split whose total is right but whose shape is not.
            EXPECT_NEAR(x * speed::curve_area(a, 0.5), speed::curve_area(c, x / 2), 1e-12);
            // Cleaning must change nothing, which requires the rescaled ends to be exactly 0 and
            // 1; a rounding error there would make the curve unreadable once saved.
            EXPECT_EQ(speed::clean_curve(speed::write_curve(a)), a);
            EXPECT_EQ(speed::clean_curve(speed::write_curve(b)), b);
        }
    }
}

TEST(SpeedCurves, SamplesAreRelativeToThePeak) {
    const SpeedCurve& flash_out = speed::curve_presets()[5];
    // Samples are evenly spaced with both ends included: speeds 1, 1 and 4 at 0, 0.5 and 1,
    // divided by 4. A count of 0 gives an empty list, and a single sample is its own peak and so
    // 1.
    EXPECT_EQ(speed::curve_samples(flash_out, 3), (std::vector<double>{0.25, 0.25, 1}));
    EXPECT_EQ(speed::curve_samples(flash_out, 0), std::vector<double>{});
    for (const SpeedCurve& c : speed::curve_presets()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(speed::curve_samples(c, 1), std::vector<double>{1});
    }
    // hero: 2, 2, 2 → 0.3 … at positions 0, 0.25, 0.5, 0.75, 1 gives 2, 2, 0.3, 2, 2.
    EXPECT_EQ(speed::curve_samples(speed::curve_presets()[1], 5), (std::vector<double>{1, 1, 0.15, 1, 1}));
    // montage at 0, 1/3, 2/3, 1: 1.5, 1.72, 0.6, 1.5, each divided by 1.72 and rounded to thousandths.
    EXPECT_EQ(speed::curve_samples(speed::curve_presets()[0], 4), (std::vector<double>{0.872, 1, 0.349, 0.872}));
}

// ---- Timing of curved clips -------------------------------------------------------------------

TEST(CurvedClip, SourceTimeFollowsTheCurveArea) {
    model::Item item = cut(10, 12, with_curve("flashOut", R"("speed":3)"));
    auto clip = model::shown(item);
    struct Case {
        double t;
        double source;
    };
    // L = 2: source = 2 × area(t / 2); the curve takes precedence over "speed".
    const Case cases[] = {{-2, -2}, {0, 0}, {1, 1}, {1.6, 1.9}, {2, 3.2}, {3, 7.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(speed::clip_offset_at(clip, c.t), c.source, 1e-12);
    }
    EXPECT_NEAR(speed::rate_of(clip), 1.6, 1e-12);
    EXPECT_DOUBLE_EQ(speed::speed_of(clip), 3) << "speed_of ignores the curve";
}

TEST(CurvedClip, ZeroLengthClipPlaysNothing) {
    model::Item item = cut(5, 5, with_curve("montage"));
    auto clip = model::shown(item);
    // A position on the curve is the time divided by the clip's length, which has no meaning at
    // length 0. The answer is then 0 for every time, with no extrapolation, and a clip that ends
    // before it starts is treated alike.
    for (double t : {-1.0, 0.0, 2.0}) EXPECT_EQ(speed::clip_offset_at(clip, t), 0) << t;
    EXPECT_TRUE(speed::curve_pieces(clip).empty());
    model::Item reversed = cut(6, 5, with_curve("montage"));
    EXPECT_EQ(speed::clip_offset_at(model::shown(reversed), 1), 0);
    EXPECT_TRUE(speed::curve_pieces(model::shown(reversed)).empty());
}

TEST(CurvedClip, PiecesCoverTheClipAndPlayItsSourceTime) {
    struct Case {
        double length;
        std::size_t pieces;
    };
    // Pieces last at most 0.1 s, so the count is the length in tenths rounded up. Rounding error
    // must not add one: 3.7 - 3 comes out slightly above 0.7 in binary and still has to give 7
    // pieces, not 8.
    const Case cases[] = {{0.05, 1}, {0.1, 1}, {0.25, 3}, {0.3, 3}, {0.7, 7}, {2.0, 20}, {2.01, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        model::Item item = cut(3, 3 + c.length, with_curve("bullet"));
        auto clip = model::shown(item);
        // Taken from the item and not from c.length, since adding 3 and subtracting it again can
        // change the last bits and the end is compared exactly.
        const double len = item.end - item.start;
        auto pieces = speed::curve_pieces(clip);
        ASSERT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(pieces.front().start, 0);
        EXPECT_EQ(pieces.back().end, len) << "the last piece ends at exactly the clip's length";
        double played = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                // Neighbours share the very same boundary value, so there is neither a gap nor an
                // overlap between them.
                EXPECT_EQ(pieces[i].start, pieces[i - 1].end);
            }
            EXPECT_NEAR(pieces[i].source_offset, speed::clip_offset_at(clip, pieces[i].start), 1e-12);
            // Each piece plays at one constant rate, so rate times duration is the source it uses.
            // The sum must equal the curved clip's whole source time, or the pieces would drift
            // from clip_offset_at.
            played += pieces[i].rate * (pieces[i].end - pieces[i].start);
        }
        EXPECT_NEAR(played, speed::clip_offset_at(clip, len), 1e-9);
    }
}

TEST(CurvedClip, CorruptLengthGivesNoPieces) {
    // At 0.1 s a piece, a length of 1e300 would ask for about 1e301 pieces and infinity has no
    // count at all, so the result is empty instead of an attempt to build them.
    for (double end : {1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(end);
        model::Item item = cut(0, end, with_curve("hero"));
        EXPECT_TRUE(speed::curve_pieces(model::shown(item)).empty());
    }
}

// ---- Media bounds -----------------------------------------------------------------------------

TEST(MediaBounds, StartRoomKeepsTheSpanInsideTheMedia) {
    struct Case {
        const char* name;
        model::Item item;
        double room;
    };
    model::Item text_media = cut(0, 4, "{}");
    // Set by hand because cut() can only store a number.
    text_media.edit_shot().visual.edit().extra["durationSeconds"] = "10";
    // Room is the media length less the source used less 0.6, and never below 0. Speed 1 for 4 s
    // and speed 2 for 2 s both use 4 s, giving 5.4, while speed 3 for 4 s needs 12 s of a 10 s
    // file and gives 0.
    const Case cases[] = {
        {"speed 1", cut(0, 4, "{}", 10), 5.4},
        {"speed 2", cut(0, 2, R"({"speed":2})", 10), 5.4},
        {"speed 3 overruns", cut(0, 4, R"({"speed":3})", 10), 0},
        {"curve", cut(0, 2, with_curve("flashOut"), 10), 10 - 3.2 - 0.6},
        {"no media length", cut(0, 4, "{}"), 0},
        {"zero media length", cut(0, 4, "{}", 0), 0},
        {"media length as text", text_media, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(speed::start_room(c.item), c.room, 1e-12);
    }
}

TEST(MediaBounds, HoldSecondsCountsTimelineTimePastTheMedia) {
    struct Case {
        const char* name;
        double video_offset;
        model::Item item;
        double hold;
    };
    // The source missing at the end is turned into timeline time by dividing by the speed the clip
    // ends at, not by its mean. flashOut over 4 s uses 6.4 s, 1.4 more than the media has, and
    // ends at speed 4, so it holds for 0.35 s.
    const Case cases[] = {
        {"inside", 2, cut(0, 4, "{}", 10), 0},
        {"ends on the media's end", 6, cut(0, 4, "{}", 10), 0},
        {"2 s over at speed 1", 8, cut(0, 4, "{}", 10), 2},
        {"6 s over at speed 2", 8, cut(0, 4, R"({"speed":2})", 10), 3},
        {"just past, within a microsecond", 6.0000005, cut(0, 4, "{}", 10), 0},
        {"curve ending at speed 4", 0, cut(0, 4, with_curve("flashOut"), 5), (6.4 - 5) / 4},
        {"curve ending at speed 1", 0, cut(0, 4, with_curve("flashIn"), 5), 6.4 - 5},
        {"no media length", 100, cut(0, 4, "{}"), 0},
    };
    // Each case is copied because its video offset is written into the item before the check.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.item.edit_shot().video_offset = c.video_offset;
        EXPECT_NEAR(speed::hold_seconds(model::shown(c.item)), c.hold, 1e-12);
    }
}

// ---- Pitch ------------------------------------------------------------------------------------

TEST(ClipPitch, ChangesOnlyWithTrueFlagAndASpeedInRange) {
    struct Case {
        const char* extra;
        bool changes;
    };
    // The flag must be a real JSON true; 1 and "true" do not count. The speed must lie within 0.25
    // to 4, both limits included, and differ from 1 after rounding.
    const Case cases[] = {
        {R"({"pitch":true,"speed":2})", true},
        {R"({"pitch":true,"speed":0.25})", true},
        {R"({"pitch":true,"speed":4})", true},
        {R"({"pitch":true,"speed":0.5})", true},
        {R"({"pitch":true,"speed":5})", false},
        {R"({"pitch":true,"speed":0.2})", false},
        {R"({"pitch":true,"speed":1})", false},
        {R"({"pitch":true,"speed":1.004})", false},  // rounds to 1
        {R"({"pitch":true})", false},
        {R"({"pitch":1,"speed":2})", false},
        {R"({"pitch":"true","speed":2})", false},
        {R"({"pitch":false,"speed":2})", false},
        {R"({"speed":2})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        model::Item item = cut(0, 4, c.extra);
        EXPECT_EQ(speed::changes_pitch(model::shown(item)), c.changes);
    }
    // A curve plays no part: the constant speed decides.
    model::Item curved = cut(0, 4, with_curve("flashIn", R"("pitch":true)"));
    // flashIn starts at speed 4, but there is no "speed" key, so the constant speed is 1 and the
    // pitch stays.
    EXPECT_FALSE(speed::changes_pitch(model::shown(curved)));
}

// The time by which some source has played is the inverse of the source played by a time, within the clip: found
// on the side where all of it has played, 0 for none, the clip's length once the clip plays no more.
TEST(ClipTiming, TheTimeBySomeSourceHasPlayedIsTheInverseOfTheSourcePlayed) {
    struct Case {
        const char* what;
        model::Item item;
    };
    // The cases mix lengths from 3 s to 10 hours with constant, falling and rising speeds, so an
    // inverse that only works on a straight line or a short clip fails here.
    const Case cases[] = {
        {"normal speed", cut(10, 14)},
        {"twice as fast", cut(10, 14, R"({"speed":2})")},
        {"a tenth as fast", cut(10, 14, R"({"speed":0.1})")},
        {"slow in the middle", cut(10, 70, R"({"curve":{"name":"hero","points":[[0,1],[0.5,0.25],[1,1]]}})")},
        {"faster at the end", cut(0, 36000, with_curve("flashOut", R"("speed":3)"))},
        {"montage", cut(2, 5, with_curve("montage"))},
        {"a picture", cut(0, 4, "{}", std::nullopt, "image")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clip = model::shown(c.item);
        const double length = c.item.end - c.item.start;
        const double whole = speed::clip_offset_at(clip, length);
        EXPECT_EQ(speed::clip_time_at(clip, 0), 0);
        EXPECT_EQ(speed::clip_time_at(clip, -1), 0);
        EXPECT_EQ(speed::clip_time_at(clip, whole), length);
        // clip_offset_at runs on past the clip's end, but its inverse stops at the length, so ten
        // times the source gives no later time.
        EXPECT_EQ(speed::clip_time_at(clip, whole * 10), length) << "the clip plays no more than it is long";
        double before = 0;
        for (double f : {0.001, 0.1, 0.25, 0.5, 0.75, 0.999}) {
            const double t = speed::clip_time_at(clip, whole * f);
            // There is no tolerance on this side: a time rounded a hair early would leave some of
            // the source unplayed. The next check bounds how late it may be, relative to the whole
            // so that it suits the 10 hour clip too.
            EXPECT_GE(speed::clip_offset_at(clip, t), whole * f) << f << ": all of it has played by then";
            EXPECT_NEAR(speed::clip_offset_at(clip, t), whole * f, 1e-9 * whole) << f;
            // More source must take strictly more time, so an inverse that returns one time for
            // two different amounts fails.
            EXPECT_GT(t, before) << f;
            before = t;
        }
    }
    // At one speed it is the source over the speed, exactly.
    EXPECT_EQ(speed::clip_time_at(model::shown(cut(0, 100, R"({"speed":4})")), 2), 0.5);
}

// ---- Per-frame cost ---------------------------------------------------------------------------

TEST(ClipTiming, PerFrameAnswersAllocateNothing) {
    // The third curve has a name that is rejected, so falling back to the constant speed must be
    // free of allocations as well. The fourth item takes the path for a clip that is not footage.
    const model::Item items[] = {
        cut(0, 4, with_curve("montage", R"("pitch":true,"speed":2)"), 3),
        cut(0, 4, R"({"speed":2,"pitch":true})", 3),
        cut(0, 4, R"({"curve":{"name":"custom","points":[[0,1],[1,1]]}})", 3),
        cut(0, 4, "{}", std::nullopt, "image"),
    };
    for (const model::Item& item : items) {
        auto clip = model::shown(item);
        // Read after the items and their JSON are built, so that only the queries below are
        // counted. curve_of, curve_pieces and clip_time_at are not among them.
        const std::size_t before = kavro_test::allocations();
        double sum = 0;
        for (double t = 0; t < 4; t += 0.25) sum += speed::clip_offset_at(clip, t);
        sum += speed::rate_of(clip) + speed::speed_of(clip) + speed::hold_seconds(clip) + speed::start_room(item);
        // Stored first and used last, so the allocation count is compared before any other check
        // can run and add to it.
        const bool pitch = speed::changes_pitch(clip);
        EXPECT_EQ(kavro_test::allocations(), before) << json::to_text(item.extra);
        EXPECT_TRUE(std::isfinite(sum));
        (void)pitch;
    }
}
