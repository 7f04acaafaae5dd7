/*
 * Pins down how shadows, corner pins, tilts, chroma keys and luma keys are read from JSON, written
 * back, and turned into the numbers used for drawing. A test typically parses a short literal with
 * jo or jv, passes it to a reader and compares the struct, or nullopt for settings that are
 * refused or would show nothing. Writers are compared through text_of, so member order and number
 * form are part of what is checked. The tests share no state and can run in any order.
 */
#include "kavro_core/style.h"
#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/luma.h"
#include "util.h"

#include <cmath>

namespace kavro_render {
namespace {

namespace json = kavro_core::json;
using test::jo;
using test::text_of;

TEST(StyleOf, ShowsOnlyWhatWouldBeVisible) {
    auto s = kavro_core::style::style_of(jo(R"({"shadow": {}})"));
    ASSERT_TRUE(s);
    // An empty object still asks for a shadow, so each field takes its default: black, alpha 50,
    // angle 45, distance 30, blur 40.
    EXPECT_EQ(s->shadow, (kavro_core::style::Shadow{{0, 0, 0}, 50, 45, 30, 40}));
    EXPECT_EQ(kavro_core::style::style_of(jo(R"({"shadow": {"alpha": 0}})")), std::nullopt);
    // Corners alone keep the style alive, and the invisible shadow then stays in it with alpha 0.
    // Presence of a shadow therefore does not mean that it shows.
    auto corners = kavro_core::style::style_of(jo(R"({"shadow": {"alpha": 0}, "corners": 12})"));
    ASSERT_TRUE(corners);
    EXPECT_EQ(corners->shadow->alpha, 0);
    // A mask shadow needs a mask to fall from: the same empty object gives nullopt here and a
    // style once "mask" is set.
    EXPECT_EQ(kavro_core::style::style_of(jo(R"({"maskShadow": {}})")), std::nullopt);
    EXPECT_TRUE(kavro_core::style::style_of(jo(R"({"mask": 1, "maskShadow": {}})")));
    EXPECT_EQ(kavro_core::style::style_of(jo(R"({"maskStroke": {"size": 0}})")), std::nullopt);
    EXPECT_EQ(kavro_core::style::style_of(jo(R"({"cornerPin": {"tl": [0, 0]}})")), std::nullopt);
}

TEST(ShadowAt, AnglesColoursAndClamps) {
    struct Case {
        const char* shadow;
        double angle, alpha;
        std::array<double, 3> rgb;
    };
    // Angles wrap into -180 up to but not including 180: 200 becomes 200 - 360 = -160, and 180
    // becomes -180. Halves round up, so 44.5 gives 45. A colour that is not in hex form leaves the
    // default.
    const Case cases[] = {
        {R"({"angle": 200})", -160, 50, {0, 0, 0}}, {R"({"angle": -180})", -180, 50, {0, 0, 0}},
        {R"({"angle": 180})", -180, 50, {0, 0, 0}}, {R"({"angle": 44.5, "alpha": 150})", 45, 100, {0, 0, 0}},
        {R"({"color": "red"})", 45, 50, {0, 0, 0}}, {R"({"color": "#ff8000"})", 45, 50, {1, 128 / 255.0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shadow);
        json::Object item;
        item["shadow"] = test::jv(c.shadow);
        auto s = kavro_core::style::shadow_at(item, "shadow");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->angle, c.angle);
        EXPECT_EQ(s->alpha, c.alpha);
        EXPECT_EQ(s->rgb, c.rgb);
    }
    // An unreadable colour falls back to the reader's own default, which is white for the mask
    // stroke but black for the shadow.
    EXPECT_EQ(kavro_core::style::mask_stroke_of(jo(R"({"maskStroke": {"color": "red"}})"))->rgb,
              (std::array<double, 3>{1, 1, 1}));
    // Writing cuts alpha and angle towards zero (49.9 to 49, -45.5 to -45) but rounds colour
    // channels: 0.5 * 255 = 127.5 becomes 128, hex 80.
    EXPECT_EQ(text_of(kavro_core::style::shadow_json(kavro_core::style::Shadow{{1, 0.5, 0}, 49.9, -45.5, 30, 40})),
              R"({"color":"#FF8000","alpha":49,"angle":-45,"distance":30,"blur":40})");
    auto round = kavro_core::style::shadow_at(
        jo(R"({"s": {"color": "#1A2B3C", "alpha": 20, "angle": -90, "distance": 5, "blur": 9}})"), "s");
    json::Object back;
    back["s"] = kavro_core::style::shadow_json(*round);
    EXPECT_EQ(kavro_core::style::shadow_at(back, "s"), round);
}

TEST(CornerPin, ReadWriteAndInverse) {
    // A missing second number reads as 0, moves are limited to 2 either way, and a corner that is
    // not an array stays unmoved.
    auto pin = kavro_core::style::pin_of(jo(R"({"cornerPin": {"tl": [0.1], "tr": [3, -3], "br": "x"}})"));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->moves[0], (std::pair<double, double>{0.1, 0}));
    EXPECT_EQ(pin->moves[1], (std::pair<double, double>{2, -2}));
    EXPECT_EQ(pin->moves[2], (std::pair<double, double>{0, 0}));
    kavro_core::style::CornerPin small;
    small.moves[0] = {0.123456, 0};
    EXPECT_EQ(text_of(kavro_core::style::pin_json(small)), R"({"tl":[0.1235,0],"tr":[0,0],"br":[0,0],"bl":[0,0]})");

    EXPECT_EQ(kavro_core::style::pin_inverse(kavro_core::style::CornerPin{}),
              (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Moving all four corners by 0.1 is a plain shift, so the inverse subtracts 0.1 in x and its
    // bottom row stays 0, 0, 1.
    kavro_core::style::CornerPin shift;
    for (auto& m : shift.moves) m = {0.1, 0};
    auto inv = kavro_core::style::pin_inverse(shift);
    EXPECT_NEAR(inv[2], -0.1, 1e-12);
    EXPECT_NEAR(inv[6], 0, 1e-12);
    EXPECT_NEAR(inv[8], 1, 1e-12);

    // A perspective pin: the inverse takes each pinned corner back to its unit-square corner.
    kavro_core::style::CornerPin persp;
    persp.moves = {{{0.1, 0.05}, {-0.2, 0.1}, {0.05, -0.1}, {0.2, 0}}};
    auto m = kavro_core::style::pin_inverse(persp);
    const std::pair<double, double> unit[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
        double u = unit[c].first + persp.moves[c].first, v = unit[c].second + persp.moves[c].second;
        // The matrix is row by row and applies to (u, v, 1). With perspective w differs from 1, so
        // both results must be divided by it.
        double w = m[6] * u + m[7] * v + m[8];
        EXPECT_NEAR((m[0] * u + m[1] * v + m[2]) / w, unit[c].first, 1e-9) << c;
        EXPECT_NEAR((m[3] * u + m[4] * v + m[5]) / w, unit[c].second, 1e-9) << c;
    }
}

TEST(TiltPin, TurnsAndFitsTheBox) {
    EXPECT_EQ(kavro_core::style::tilt_pin({0, 0, 0}, 100, 100), std::nullopt);
    auto quarter = kavro_core::style::tilt_pin({0, 0, 90}, 100, 100);
    ASSERT_TRUE(quarter);
    // Top-left (-0.5, -0.5) turns to (0.5, -0.5): the top-right corner's place.
    EXPECT_NEAR(quarter->moves[0].first, 1, 1e-9);
    EXPECT_NEAR(quarter->moves[0].second, 0, 1e-9);
    auto tilted = kavro_core::style::tilt_pin({20, 35, 5}, 1920, 1080);
    ASSERT_TRUE(tilted);
    const std::pair<double, double> unit[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
        double x = unit[c].first + tilted->moves[c].first, y = unit[c].second + tilted->moves[c].second;
        EXPECT_GE(x, -1e-9);
        EXPECT_LE(x, 1 + 1e-9);
        EXPECT_GE(y, -1e-9);
        EXPECT_LE(y, 1 + 1e-9);
    }
}

TEST(ChromaKey, ReadWriteAndShaderNumbers) {
    using namespace colour::chroma;
    EXPECT_EQ(chroma_of(jo(R"({"chroma": {"color": "#00b140", "intensity": 150, "shadow": 0, "feather": 12.5}})")),
              (ChromaKey{"#00B140", 100, 0, 13, false}));
    // The colour needs a # and exactly six digits. The last text lacks "shadow", which rejects the
    // whole key instead of filling in a default.
    for (const char* bad : {R"({"color": "00B140", "intensity": 1, "shadow": 0, "feather": 0})",
                            R"({"color": "#00B14", "intensity": 1, "shadow": 0, "feather": 0})",
                            R"({"color": "#00B1400", "intensity": 1, "shadow": 0, "feather": 0})",
                            R"({"color": "#00B140", "intensity": 1, "feather": 0})"}) {
        json::Object item;
        item["chroma"] = test::jv(bad);
        EXPECT_EQ(chroma_of(item), std::nullopt) << bad;
    }
    auto p = key_params(ChromaKey{"#00B140", 40, 50, 50, false});
    ASSERT_TRUE(p);
    // These match BT.601 colour differences: for red 0, green 177/255 and blue 64/255 the luma is
    // 0.4361, so cb = (0.2510 - 0.4361) / 1.772 and cr = -0.4361 / 1.402. norm is one over the
    // length of that pair, 1 / 0.3281.
    EXPECT_NEAR(p->cb, -0.104446, 1e-6);
    EXPECT_NEAR(p->cr, -0.311026, 1e-6);
    EXPECT_NEAR(p->norm, 3.047896, 1e-6);
    EXPECT_DOUBLE_EQ(p->i, 0.4);
    EXPECT_DOUBLE_EQ(p->f, 0.26);
    EXPECT_DOUBLE_EQ(p->p, 0.41);
    // Grey has a colour difference of zero length, whose reciprocal would be infinite; norm comes
    // out as 20 instead.
    EXPECT_DOUBLE_EQ(key_params(ChromaKey{"#808080", 40, 0, 0, false})->norm, 20);
    EXPECT_EQ(key_params(ChromaKey{"#00B140", 0, 0, 0, false}), std::nullopt);
    EXPECT_EQ(key_params(ChromaKey{"#00B140", 40, 0, 0, true}), std::nullopt);

    EXPECT_EQ(text_of(chroma_json(ChromaKey{"#00B140", 40, 0, 5, true})),
              R"({"color":"#00B140","intensity":40,"shadow":0,"feather":5,"off":true})");
    EXPECT_EQ(text_of(chroma_json(ChromaKey{"#00B140", 40.5, 0, 5, false})),
              R"({"color":"#00B140","intensity":40.5,"shadow":0,"feather":5})");
    json::Object item = jo(R"({"a": 1})");
    set_chroma(item, std::nullopt);
    EXPECT_EQ(text_of(item), R"({"a":1})");
    set_chroma(item, ChromaKey{"#00B140", 40, 0, 5, false});
    EXPECT_EQ(chroma_of(item), (ChromaKey{"#00B140", 40, 0, 5, false}));
}

TEST(LumaKey, ReadWriteAndShaderNumbers) {
    using namespace colour::luma;
    EXPECT_EQ(luma_of(jo(R"({"luma": {"mode": "Light", "level": 5, "soft": 1}})")), std::nullopt);
    EXPECT_EQ(luma_of(jo(R"({"luma": {"mode": "light", "level": 5}})")), std::nullopt);
    auto k = luma_of(jo(R"({"luma": {"mode": "light", "level": 49.5, "soft": 20, "off": false}})"));
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, (LumaKey{50, 20, true, false}));
    auto p = luma_params(*k);
    ASSERT_TRUE(p);
    // Light and dark keys mirror each other: the light level is 1 - 0.3 = 0.7, and the softness
    // keeps its size but changes sign.
    EXPECT_NEAR(p->level, 0.7, 1e-12);
    EXPECT_NEAR(p->soft, -0.09, 1e-12);
    auto d = luma_params(LumaKey{50, 20, false, false});
    EXPECT_NEAR(d->level, 0.3, 1e-12);
    EXPECT_NEAR(d->soft, 0.09, 1e-12);
    EXPECT_EQ(luma_params(LumaKey{0, 20, false, false}), std::nullopt);
    json::Object item;
    set_luma(item, *k);
    EXPECT_EQ(text_of(item), R"({"luma":{"mode":"light","level":50,"soft":20}})");
    EXPECT_EQ(luma_of(item), k);
}

}  // namespace
}  // namespace kavro_render
