/*
 * Checks how a clip's colour adjustments travel from JSON to the numbers used for drawing. Reading
 * cleans the object to whole, in-range, non-zero entries, and writing puts it back in place or
 * removes it. Separate tests cover expanding it into a table of values, adding an enhance amount
 * on top, and scaling the table to parameters. Brilliance runs through several of them as the
 * special case: it is stored and labelled like the others but has no slot in the table.
 */
#include "kavro_render/colour/adjust.h"
#include "util.h"

namespace kavro_render::colour::adjust {
namespace {

using test::jo;
using test::text_of;

TEST(AdjustOf, CleansToWholeNumbersInTableOrder) {
    struct Case {
        const char* adjust;
        const char* want;  // compact text, or "" for none
    };
    // Halves round upwards, so -12.5 becomes -12 and 12.5 becomes 13. Entries that end at 0 are
    // dropped, whether clamped there (hdr -5) or rounded there (sharpen 0.4), and an object left
    // empty reads as none.
    const Case cases[] = {
        {R"({"exposure": 80})", R"({"exposure":50})"},
        {R"({"exposure": -12.5})", R"({"exposure":-12})"},
        {R"({"exposure": 12.5})", R"({"exposure":13})"},
        {R"({"hdr": -5})", ""},
        {R"({"exposure": "5", "tint": 3})", R"({"tint":3})"},
        {R"({"grain": 10, "hdr": 20, "brilliance": 5})", R"({"hdr":20,"grain":10,"brilliance":5})"},
        {R"({"unknown": 4, "sharpen": 0.4})", ""},
        {R"({"brilliance": -80})", R"({"brilliance":-50})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adjust);
        json::Object item;
        item["adjust"] = test::jv(c.adjust);
        auto got = adjust_of(item);
        EXPECT_EQ(got ? text_of(*got) : "", c.want);
    }
    EXPECT_EQ(adjust_of(jo(R"({"adjust": [1]})")), std::nullopt);
}

TEST(SetAdjust, ReplacesInPlaceOrSwapRemoves) {
    json::Object item = jo(R"({"a": 1, "adjust": {"hdr": 3}, "b": 2})");
    json::Object zero = jo(R"({"hdr": 0})");
    set_adjust(item, &zero);
    // An object of nothing but zeros removes the key, just as a null pointer does.
    EXPECT_EQ(text_of(item), R"({"a":1,"b":2})");

    item = jo(R"({"adjust": {"hdr": 3}, "a": 1, "b": 2})");
    set_adjust(item, nullptr);
    // Removal moves the last key into the gap, so b comes before a.
    EXPECT_EQ(text_of(item), R"({"b":2,"a":1})");

    item = jo(R"({"adjust": {"hdr": 3}, "a": 1})");
    json::Object more = jo(R"({"fade": 200, "temp": 4.4})");
    set_adjust(item, &more);
    // The key keeps its place at the front, and the new entries are clamped, rounded and put in
    // table order.
    EXPECT_EQ(text_of(item), R"({"adjust":{"temp":4,"fade":100},"a":1})");
    // Read, write and read again give the same object.
    auto read = adjust_of(item);
    ASSERT_TRUE(read);
    set_adjust(item, &*read);
    EXPECT_EQ(adjust_of(item), read);
}

TEST(AdjustValues, ClampsKeepsFractionsAndSpreadsBrilliance) {
    json::Value a = test::jv(R"({"exposure": 12.3, "hdr": 300})");
    Values v = adjust_values(&a);
    // Fixed positions are used here on purpose, to pin exposure at 9 and hdr at 0. Unlike
    // `adjust_of`, this path keeps the fraction.
    EXPECT_DOUBLE_EQ(v[9], 12.3);
    EXPECT_DOUBLE_EQ(v[0], 100);

    json::Value b = test::jv(R"({"shadow": 40, "brilliance": 50})");
    v = adjust_values(&b);
    EXPECT_DOUBLE_EQ(v[*index("shadow")], 50);
    // Highlight moves against brilliance: 50 * -0.45 = -22.5, while blacks get 50 * 0.2 and
    // saturation 50 * 0.15.
    EXPECT_DOUBLE_EQ(v[*index("highlight")], -22.5);
    EXPECT_DOUBLE_EQ(v[*index("blacks")], 10);
    EXPECT_DOUBLE_EQ(v[*index("saturation")], 7.5);

    json::Value c = test::jv(R"({"shadow": 40, "brilliance": 0})");
    v = adjust_values(&c);
    EXPECT_DOUBLE_EQ(v[*index("shadow")], 40);
    EXPECT_DOUBLE_EQ(v[*index("highlight")], 0);
    EXPECT_EQ(adjust_values(nullptr), Values{});
}

TEST(WithEnhance, AddsScaledAmountsWithinRanges) {
    Values base{};
    base[*index("sharpen")] = 90;
    Values half = with_enhance(base, 50);
    // Starts at 90 so that the result has to end on the upper bound of 100.
    EXPECT_DOUBLE_EQ(half[*index("sharpen")], 100);
    EXPECT_DOUBLE_EQ(half[*index("detail")], 12.5);
    EXPECT_DOUBLE_EQ(half[*index("clarity")], 6);
    EXPECT_DOUBLE_EQ(half[*index("colorBoost")], 6);
    EXPECT_DOUBLE_EQ(half[*index("dehaze")], 2.5);
    EXPECT_DOUBLE_EQ(half[*index("contrast")], 2);
    // The amount itself is held to 0 to 100: 250 acts as 100, and -10 changes nothing.
    EXPECT_EQ(with_enhance(Values{}, 250), with_enhance(Values{}, 100));
    EXPECT_EQ(with_enhance(base, -10), base);
}

TEST(AdjustTable, ParamsLabelsAndRanges) {
    Values v{};
    v[*index("exposure")] = 25;
    v[*index("hdr")] = 25;
    Params p = params(v);
    // Each value is divided by the top of its range, so the same 25 gives 0.5 for exposure (up to
    // 50) and 0.25 for hdr (up to 100).
    EXPECT_FLOAT_EQ(p[*index("exposure")], 0.5f);
    EXPECT_FLOAT_EQ(p[*index("hdr")], 0.25f);
    EXPECT_EQ(adjust_label("colorBoost"), "Colour boost");
    EXPECT_EQ(adjust_label("brilliance"), "Brilliance");
    EXPECT_EQ(adjust_label("colour"), "");
    EXPECT_EQ(range("brilliance"), (std::pair<double, double>{-50, 50}));
    EXPECT_EQ(range("sharpen"), (std::pair<double, double>{0, 100}));
    // Brilliance has a label and a range but no index, because it is spread over other values.
    EXPECT_EQ(index("brilliance"), std::nullopt);
}

}  // namespace
}  // namespace kavro_render::colour::adjust
