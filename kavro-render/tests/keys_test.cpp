/*
 * Pins down how keyframe lists are read and evaluated. keyed wraps a list into an item, keys_of
 * turns one property's list into sorted Keys, and value_at or colour_at evaluates those at a time.
 * Expected numbers are worked out by hand or, for custom curves, come from a second Bezier solver
 * that shares no code with the tested one. Further tests cover property names, hex colours, value
 * clamping and the time queries that take the item itself. The tests share no state, so their
 * order does not matter.
 */
#include "kavro_render/keys.h"
#include "util.h"

#include <cmath>

namespace kavro_render::keys {
namespace {

using test::jo;

// Both arguments are pasted in unescaped, so the list has to be valid JSON text and the name must
// contain no quote. The name x with the list [] gives {"keys": {"x": []}}.
json::Object keyed(std::string_view name, std::string_view list) {
    return jo(std::string(R"({"keys": {")") + std::string(name) + R"(": )" + std::string(list) + "}}");
}

// An independent cubic Bezier: find s with X(s) = p by plain bisection to full precision, then Y(s).
double bezier_by_bisection(double x1, double y1, double x2, double y2, double p) {
    // The curve runs from (0, 0) to (1, 1), so the start point adds nothing and the end point adds
    // the bare s * s * s. Bisection relies on this function never falling, which holds while x1
    // and x2 stay within 0 to 1.
    auto bx = [&](double s) { return 3 * x1 * s * (1 - s) * (1 - s) + 3 * x2 * s * s * (1 - s) + s * s * s; };
    double lo = 0, hi = 1;
    // A fixed 200 halvings narrow the interval to the spacing of doubles, or to 2^-200 for p = 0,
    // so no stopping tolerance has to be chosen.
    for (int i = 0; i < 200; ++i) {
        double mid = (lo + hi) / 2;
        (bx(mid) < p ? lo : hi) = mid;
    }
    double s = (lo + hi) / 2;
    return 3 * y1 * s * (1 - s) * (1 - s) + 3 * y2 * s * s * (1 - s) + s * s * s;
}

TEST(ValueAt, HoldsOutsideAndEasesBetweenKeys) {
    struct Case {
        const char* list;
        double t, want;
    };
    // The eases are cubic: at t = 0.5 of a 2 s segment the progress is 0.25, and inOut gives 4 *
    // 0.25^3 = 0.0625, or 0.625 of 10. In the eased span, t = 1 is half the path; 0.5^3 = 0.125 of
    // 2 s is 0.25 s, a quarter into the first segment, hence 2.5 and not the 10 stored at that
    // key. In the last case a missing value, a text time, a time of 90000 and a bare number drop
    // out, leaving one key that holds 3.
    const Case cases[] = {
        {R"([{"t": 3, "v": 7}])", -5, 7},
        {R"([{"t": 3, "v": 7}])", 9, 7},
        {R"([{"t": 0, "v": 0}, {"t": 2, "v": 10}])", 1, 5},
        {R"([{"t": 0, "v": 0}, {"t": 2, "v": 10}])", -3, 0},
        {R"([{"t": 0, "v": 0}, {"t": 2, "v": 10}])", 7, 10},
        {R"([{"t": 0, "v": 0, "e": "in"}, {"t": 2, "v": 10}])", 1, 1.25},
        {R"([{"t": 0, "v": 0, "e": "out"}, {"t": 2, "v": 10}])", 1, 8.75},
        {R"([{"t": 0, "v": 0, "e": "inOut"}, {"t": 2, "v": 10}])", 1, 5},
        {R"([{"t": 0, "v": 0, "e": "inOut"}, {"t": 2, "v": 10}])", 0.5, 0.625},
        // Unsorted entries are sorted; equal times keep array order and the first wins at that time.
        {R"([{"t": 2, "v": 10}, {"t": 0, "v": 0}])", 1, 5},
        {R"([{"t": 0, "v": 0}, {"t": 1, "v": 4}, {"t": 1, "v": 8}, {"t": 2, "v": 8}])", 1, 4},
        // Spans: the head's ease re-times the whole path 0 -> 10 -> 20.
        {R"([{"t": 0, "v": 0, "s": 2, "e": "in"}, {"t": 1, "v": 10}, {"t": 2, "v": 20}])", 1, 2.5},
        {R"([{"t": 0, "v": 0, "s": 2}, {"t": 1, "v": 10}, {"t": 2, "v": 20}])", 1, 10},
        // Bad entries are skipped without a trace.
        {R"([{"t": 1}, {"t": "1", "v": 2}, {"t": 90000, "v": 1}, 5, {"t": 0, "v": 3}])", 50, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " at " << c.t);
        auto v = value_at(keys_of(keyed("x", c.list), "x"), c.t);
        ASSERT_TRUE(v);
        EXPECT_NEAR(*v, c.want, 1e-12);
    }
    // No keys gives no value rather than 0, so an unanimated property can be told from one
    // animated to 0.
    EXPECT_EQ(value_at({}, 1), std::nullopt);
}

TEST(ValueAt, CustomEaseMatchesAnIndependentBezier) {
    // The third curve leaves the range 0 to 1 in Y, so values may pass beyond the keys. The fourth
    // has equal X and Y control values, which makes Y(s) = X(s) and the ease linear.
    const double pts[][4] = {{0.25, 0.1, 0.25, 1}, {0.42, 0, 0.58, 1}, {0.7, -0.4, 0.3, 1.4}, {0, 0, 1, 1}};
    for (const auto& p : pts) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << "," << p[2] << "," << p[3]);
        json::Object item = keyed("x", "[]");
        json::Array list{json::Object{{"t", 1}, {"v", 2}, {"e", json::Array{p[0], p[1], p[2], p[3]}}},
                         json::Object{{"t", 3}, {"v", 6}}};
        // Replacing the empty list here passes the control points in as exact doubles instead of
        // printed text.
        item["keys"].get_object()["x"] = list;
        Keys k = keys_of(item, "x");
        for (double t : {0.5, 1.0, 1.3, 2.0, 2.71, 3.0, 4.0}) {
            SCOPED_TRACE(t);
            // The keys sit at 1 and 3, so 2.71 gives 1.71 / 2 = 0.855. The clamp covers 0.5 and
            // 4.0, where the end values 2 and 6 are held.
            double prog = std::clamp((t - 1) / 2, 0.0, 1.0);
            double want = 2 + 4 * bezier_by_bisection(p[0], p[1], p[2], p[3], prog);
            // The values span 4, so 2e-5 allows an error of 5e-6 in the eased progress.
            EXPECT_NEAR(*value_at(k, t), want, 2e-5);
        }
    }
    EXPECT_NEAR(cubic_bezier({0.25, 0.1, 0.25, 1}, 0.5), 0.8024, 1e-4);
    EXPECT_NEAR(cubic_bezier({0.25, 0.1, 0.25, 1}, 0), 0, 1e-12);
    EXPECT_NEAR(cubic_bezier({0.25, 0.1, 0.25, 1}, 1), 1, 1e-12);
}

TEST(ColourAt, InterpolatesEachChannel) {
    // 16711680 is 0xFF0000. Halfway, red and blue are 127.5 and round up to 128 = 0x80; blending
    // the packed integers instead would give about 0x7F8080, with a green that neither key has.
    Keys k = keys_of(keyed("text.color", R"([{"t": 0, "v": 16711680}, {"t": 1, "v": 255}])"), "text.color");
    EXPECT_EQ(colour_at(k, 0.5), 0x800080);
    EXPECT_EQ(colour_at(k, -1), 0xFF0000);
    EXPECT_EQ(colour_at(k, 2), 0x0000FF);
    Keys eased =
        keys_of(keyed("text.color", R"([{"t": 0, "v": 0, "e": "in"}, {"t": 2, "v": 16777215}])"), "text.color");
    // Each channel goes 0 -> 255 with p^3: 255 * 0.125 = 31.875 -> 32.
    EXPECT_EQ(colour_at(eased, 1), 32 * 65536 + 32 * 256 + 32);
    EXPECT_EQ(colour_at({}, 0), std::nullopt);
}

TEST(KeysOf, ReadsEasesAndNormalisesSpans) {
    struct Case {
        const char* list;
        std::vector<int> spans;
    };
    // A span counts segments and is cut to those that remain: 3 on the first of three keys becomes
    // 2. 50 and the non-integer 2.0 fall back to 1 instead of being cut. Keys inside another key's
    // span lose their own, so in the last case key 1 drops to 1 while key 2, where the first span
    // ends, may start a new one.
    const Case cases[] = {
        {R"([{"t": 0, "v": 0}, {"t": 1, "v": 0, "s": 2}])", {1, 1}},
        {R"([{"t": 0, "v": 0, "s": 3}, {"t": 1, "v": 0}, {"t": 2, "v": 0}])", {2, 1, 1}},
        {R"([{"t": 0, "v": 0, "s": 2.0}, {"t": 1, "v": 0}, {"t": 2, "v": 0}])", {1, 1, 1}},
        {R"([{"t": 0, "v": 0, "s": 50}, {"t": 1, "v": 0}, {"t": 2, "v": 0}])", {1, 1, 1}},
        {R"([{"t": 0, "v": 0, "s": 2}, {"t": 1, "v": 0, "s": 2}, {"t": 2, "v": 0, "s": 2}, {"t": 3, "v": 0}])",
         {2, 1, 1, 1}},
        {R"([{"t": 0, "v": 0, "s": 2}, {"t": 1, "v": 0, "s": 2}, {"t": 2, "v": 0, "s": 2}, {"t": 3, "v": 0},
             {"t": 4, "v": 0}])",
         {2, 1, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Keys k = keys_of(keyed("x", c.list), "x");
        std::vector<int> spans;
        for (const Key& key : k) spans.push_back(key.span);
        EXPECT_EQ(spans, c.spans);
    }

    struct EaseCase {
        const char* e;
        std::optional<Ease> want;
    };
    // X values are limited to 0 to 1 and the Y of 2 comes down to 1.5, then three decimals are
    // kept with halves going up: 0.0005 becomes 0.001. "linear" reads as no ease, the same as
    // leaving "e" out.
    const EaseCase eases[] = {
        {R"([0.25, 0.1, 0.25, 1])", Ease::custom(0.25, 0.1, 0.25, 1)},
        {R"([0.25, 2, 1.2, 1])", Ease::custom(0.25, 1.5, 1, 1)},
        {R"([0.1234, 0, 1, 1])", Ease::custom(0.123, 0, 1, 1)},
        {R"([0.0005, 0, 1, 1])", Ease::custom(0.001, 0, 1, 1)},
        {R"([0, 0, 1])", std::nullopt},
        {R"("linear")", std::nullopt},
        {R"("inOut")", Ease::in_out()},
    };
    for (const EaseCase& c : eases) {
        SCOPED_TRACE(c.e);
        EXPECT_EQ(Ease::from_json(test::jv(c.e)), c.want);
    }
    EXPECT_EQ(test::text_of(Ease::custom(0.25, 0.1, 1, 1).to_json()), "[0.25,0.1,1,1]");
    // custom limits and rounds by itself, so an Ease built in code obeys the same rules as one
    // read from JSON.
    EXPECT_EQ(test::text_of(Ease::custom(2, 0.12345, -1, 1).to_json()), "[1,0.123,0,1]");
    EXPECT_EQ(test::text_of(Ease::out().to_json()), R"("out")");
}

TEST(PackHex, ParsesSevenByteColours) {
    EXPECT_EQ(pack_hex("#00b140"), 45376);
    EXPECT_EQ(pack_hex("#00B140"), 45376);
    EXPECT_EQ(pack_hex("00B140"), std::nullopt);
    EXPECT_EQ(pack_hex("#00B14"), std::nullopt);
    EXPECT_EQ(pack_hex("#00B1400"), std::nullopt);
    EXPECT_EQ(pack_hex("#+0B140"), 0x0B140);
    EXPECT_EQ(pack_hex("#00G140"), std::nullopt);
}

TEST(IsProp, CatalogueAndParameterNames) {
    for (const char* yes :
         {"x", "mask.radius", "param.speed", "param._x1", "adjust.highlight", "text.bgRadius", "chroma.feather"}) {
        EXPECT_TRUE(is_prop(yes)) << yes;
    }
    // 41 characters after the prefix is one too many; the last check of this test shows that 40
    // still pass.
    const std::string long_key = "param." + std::string(41, 'a');
    for (const std::string& no :
         {std::string("param."), std::string("param.9a"), std::string("param.a-b"), std::string("params.speed"),
          long_key, std::string("adjust.highlights"), std::string("adjust.brilliance"), std::string("mask.X")}) {
        EXPECT_FALSE(is_prop(no)) << no;
    }
    EXPECT_TRUE(is_param("param." + std::string(40, 'a')));
}

TEST(KeyTimes, DistinctTimesWithinTheClipInPropertyOrder) {
    // Taken in property order: 0 stays, 0.01 is too near to 0, 1 stays, 1.005 is too near to 1,
    // and 1.5 lies past 1.2.
    json::Object x_first = jo(R"({"keys": {"x": [{"t": 0, "v": 0}, {"t": 0.01, "v": 0}, {"t": 1, "v": 0}],
                                             "opacity": [{"t": 1.005, "v": 1}, {"t": 1.5, "v": 1}]}})");
    // The first time taken wins among times closer than 1/60 s; keys past the clip's length are left out.
    EXPECT_EQ(key_times(x_first, 1.2), (std::vector<double>{0, 1}));
    json::Object opacity_first = jo(R"({"keys": {"opacity": [{"t": 1.005, "v": 1}, {"t": 1.5, "v": 1}],
                                                 "x": [{"t": 0, "v": 0}, {"t": 0.01, "v": 0}, {"t": 1, "v": 0}]}})");
    EXPECT_EQ(key_times(opacity_first, 1.2), (std::vector<double>{0, 1.005}));
    // With a length of 1 the key at 1.005 is left out before it can displace the one at 1, so 1
    // survives here.
    EXPECT_EQ(key_times(opacity_first, 1), (std::vector<double>{0, 1}));
    EXPECT_EQ(key_times(jo(R"({"keys": 3})"), 1), std::vector<double>{});
    // The time picks out a key and the later ones are counted: 0.005 finds the key at 0, with two
    // after it. No key is near 0.5, so the answer is 0 although a key follows at 1.
    EXPECT_EQ(keys_after(x_first, "x", 0.005), 2u);
    EXPECT_EQ(keys_after(x_first, "x", 0.5), 0u);
    json::Object spanned = keyed("x", R"([{"t": 0, "v": 0, "s": 2}, {"t": 1, "v": 0}, {"t": 2, "v": 0}])");
    EXPECT_EQ(span_of(spanned, "x", 0.01), 2);
    EXPECT_EQ(span_of(spanned, "x", 1), 1);
    EXPECT_EQ(span_of(spanned, "x", 5), 1);
}

TEST(ClampKeyValue, RangeAndStepByName) {
    struct Case {
        const char* name;
        double in, want;
    };
    const Case cases[] = {
        {"opacity", 1.234, 1},
        {"x", 0.12345678, 0.123457},
        {"volume", -80, -60},
        {"rotation", 10.005, 10.01},
        {"param.size", 1.23456, 1.2346},
        {"scale", 0, 0.05},
        {"text.color", 16777216.4, 16777215},
        {"adjust.exposure", 80, 50},
        {"adjust.hdr", -3, 0},
        {"mask.X", 3.14159, 3.1416},
        {"pan", -0.4, 0},
        {"text.size", 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double got = clamp_key_value(c.name, c.in);
        EXPECT_DOUBLE_EQ(got, c.want);
        // Rounding -0.4 for pan can yield -0.0, which EXPECT_DOUBLE_EQ accepts as equal to 0, so
        // the sign bit needs its own check.
        EXPECT_FALSE(std::signbit(got) && got == 0);
    }
}

TEST(KeysOf, AbsurdListsStayBounded) {
    // A million keys read, sort and evaluate without trouble; a span search never walks the whole list.
    json::Array big;
    big.reserve(1000000);
    // Times run downwards from 100 to 0.0001, so keys_of has to reorder the whole list.
    for (int i = 0; i < 1000000; ++i) big.push_back(json::Object{{"t", (1000000 - i) * 0.0001}, {"v", i % 10}});
    json::Object item;
    item["keys"] = json::Object{{"x", std::move(big)}};
    Keys k = keys_of(item, "x");
    ASSERT_EQ(k.size(), 1000000u);
    EXPECT_TRUE(std::is_sorted(k.begin(), k.end(), [](const Key& a, const Key& b) { return a.time < b.time; }));
    EXPECT_TRUE(value_at(k, 37.12345));
}

}  // namespace
}  // namespace kavro_render::keys
