// The engine grade: reading and cleaning, packing and the grade primitive.

#include "kavro_qm/grade/pack.h"
#include "kavro_qm/grade/params.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace kavro_qm::grade;
namespace json = kavro_core::json;

// Checks three stages in the order data takes through them: JSON text is resolved into a cleaned
// grade, the grade and a strength are packed into numeric slots plus an optional curve table, and
// the packed result becomes a filter item whose passes name the program and its textures. This
// helper parses the text and dereferences the result unchecked, so its input must be valid JSON.
params::Grade read(std::string_view text) { return params::resolve_grade(*json::parse(text)); }

TEST(QmGrade, ReadsAndCleans) {
    // A root that is not an object yields the neutral grade, not an error.
    for (const char* n : {"null", "3", "[]"}) EXPECT_EQ(read(n), params::neutral()) << n;
    EXPECT_TRUE(params::neutral().is_neutral());
    // Out-of-range numbers are clamped, here 5 to 3, while a value of the wrong type falls back to
    // 0; the string "1" is not converted.
    EXPECT_EQ(read(R"({"exposure": 5})").exposure, 3);
    EXPECT_EQ(read(R"({"exposure": "1"})").exposure, 0);
    EXPECT_EQ(read(R"({"fade": {"amount": 0.5}})").fade, 0);
    // Hues wrap around the circle instead of clamping: -30 + 360 = 330 and 725 - 720 = 5.
    EXPECT_EQ(read(R"({"split": {"shadowHue": -30}})").split_shadow_hue, 330);
    EXPECT_EQ(read(R"({"split": {"shadowHue": 725}})").split_shadow_hue, 5);
    // Weights are divided by their sum, here 4. A zero sum leaves them at zero, which avoids
    // dividing by it.
    EXPECT_EQ(read(R"({"mono": {"red": 1, "green": 1, "blue": 2}})").mono_weights,
              (std::array<double, 3>{0.25, 0.25, 0.5}));
    EXPECT_EQ(read(R"({"mono": {"red": 0, "green": 0, "blue": 0}})").mono_weights, (std::array<double, 3>{0, 0, 0}));
    // A mixer missing a row is dropped whole, but with three rows a bad entry only becomes 0 and 3
    // is clamped to 2.
    EXPECT_FALSE(read(R"({"mixer": [[1, 0, 0], [0, 1, 0]]})").mixer);
    EXPECT_EQ((*read(R"({"mixer": [[3, "a", 0], [0, 1, 0], [0, 0, 1]]})").mixer)[0], (std::array<double, 3>{2, 0, 0}));
    EXPECT_EQ(read(R"({"grain": {"seed": 12.5}})").grain_seed, 13);
    EXPECT_EQ(read(R"({"grain": {"seed": -4}})").grain_seed, 0);
    EXPECT_EQ(read(R"({"vignette": {"feather": 0}})").vignette_feather, 0.05);
    const params::Curve id = {{0, 0}, {1, 1}};
    // A single point cannot form a curve, so the identity replaces it. Points almost sharing an x
    // collapse to the earlier one, and unordered points are sorted by x.
    EXPECT_EQ(read(R"({"curves": {"master": [[0.5, 0.2]]}})").curves[0], id);
    EXPECT_EQ(read(R"({"curves": {"master": [[0, 0], [0.00005, 0.5], [1, 1]]}})").curves[0], id);
    EXPECT_EQ(read(R"({"curves": {"master": [[1, 1], [0, 0], [0.5, 0.7]]}})").curves[0],
              (params::Curve{{0, 0}, {0.5, 0.7}, {1, 1}}));
    // Neutrality goes by effect here: an extra point on the diagonal changes nothing, nor does a
    // vignette midpoint without an amount. A mixer counts as soon as it is present, even the
    // identity matrix.
    EXPECT_TRUE(
        read(R"({"curves": {"master": [[0, 0], [0.5, 0.5], [1, 1]]}, "vignette": {"midpoint": 0.9}})").is_neutral());
    EXPECT_FALSE(read(R"({"mixer": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]})").is_neutral());
}

TEST(QmPack, SlotsOfToneAndStrength) {
    auto n = pack::pack_stage(params::neutral(), 1);
    EXPECT_EQ(n.slots[95], 0);
    EXPECT_EQ(n.slots[93], 1);
    EXPECT_EQ(n.slots[72], 1);
    EXPECT_EQ(n.lut_key, "identity");
    EXPECT_FALSE(n.lut);
    // With nothing to draw there is no item, so callers must test the result before using it.
    EXPECT_FALSE(pack::filter_item(std::make_shared<const pack::Packed>(n)));
    auto e = pack::pack_stage(read(R"({"exposure": 1})"), 1);
    // Exposure is packed as a power of two, 2^1 = 2; brightness 0.5 below gives 2^-0.5 = 0.70711.
    EXPECT_FLOAT_EQ(e.slots[0], 2);
    EXPECT_NEAR(e.slots[3], 0.85185, 1e-5);
    EXPECT_NEAR(pack::pack_stage(read(R"({"brightness": 0.5})"), 1).slots[1], 0.70711, 1e-5);
    EXPECT_NEAR(pack::pack_stage(read(R"({"contrast": 0.5})"), 1).slots[2], 1.56831, 1e-5);
    // Slot 93 holds the strength clamped to 0..1, so 2.5 packs as 1 and -1 as 0.
    EXPECT_EQ(pack::pack_stage(read(R"({"exposure": 1})"), 2.5).slots[93], 1);
    auto off = pack::pack_stage(read(R"({"exposure": 1})"), -1);
    EXPECT_EQ(off.slots[93], 0);
    EXPECT_EQ(off.slots[95], 0);
    auto grain = pack::pack_stage(read(R"({"grain": {"amount": 0.2}})"), 1);
    EXPECT_EQ(grain.slots[95], 1);
    auto item = pack::filter_item(std::make_shared<const pack::Packed>(grain));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->layers[0].prim->animated());
    kavro_qm::effects::Values none;
    // Drawn through the table of its colour steps, the grain alone is left to the pass; the full program reads the
    // shared identity curves.
    auto passes = item->layers[0].prim->passes({&none});
    EXPECT_EQ(passes[0].program, "filterTable");
    auto program = pack::filter_item(std::make_shared<const pack::Packed>(grain), pack::FilterPrimitive::Way::Program);
    ASSERT_TRUE(program);
    auto full = program->layers[0].prim->passes({&none});
    EXPECT_EQ(full[0].program, "filterGrade");
    EXPECT_EQ(full[0].data[0].second.key, "curve:identity");
}

TEST(QmPack, WhiteBalanceAndCurves) {
    // Each gain triple keeps the Rec. 709 luminance of white at 1: for {1, 0}, 0.2126 * 1.72757 +
    // 0.7152 * 0.84647 + 0.0722 * 0.37839 is about 1.
    const std::pair<std::array<double, 2>, std::array<double, 3>> cases[] = {{{1, 0}, {1.72757, 0.84647, 0.37839}},
                                                                             {{-1, 0}, {0.77688, 1.00267, 1.63053}},
                                                                             {{0, 1}, {1.23708, 0.90559, 1.23708}}};
    for (const auto& [in, want] : cases) {
        const auto g = pack::white_balance_gains(in[0], in[1]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], want[i], 1e-4) << in[0] << " " << in[1];
    }
    EXPECT_EQ(pack::white_balance_gains(0, 0), (std::array<double, 3>{1, 1, 1}));
    const params::Curve id = {{0, 0}, {1, 1}}, m = {{0, 0}, {0.5, 0.6}, {1, 1}};
    // The key spells out the points of all four curves in argument order, so equal curves share a
    // key.
    EXPECT_EQ(pack::curves_key(m, id, id, id), "m0,0;0.5,0.6;1,1|r0,0;1,1|g0,0;1,1|b0,0;1,1");
    const auto& lut = *pack::identity_lut();
    // The table is rows of 256 RGBA texels, so texel 512 + i lies in the third row.
    for (std::size_t i : {0u, 1u, 128u, 255u}) {
        EXPECT_EQ(lut[i * 4], i);
        EXPECT_EQ(lut[i * 4 + 1], i);
        EXPECT_EQ(lut[(512 + i) * 4 + 3], 255);
    }
    auto curved = pack::pack_stage(read(R"({"curves": {"master": [[0, 0], [0.5, 0.6], [1, 1]]}})"), 1);
    EXPECT_EQ(curved.lut_key, pack::curves_key(m, id, id, id));
    EXPECT_EQ((*curved.lut)[255 * 4], 255);
    EXPECT_EQ((*curved.lut)[255 * 4 + 1], 255);
    // A lone point leaves the function as the identity, so 0.7 passes through unchanged.
    EXPECT_EQ(pack::curve_function({{0.2, 0.3}})(0.7), 0.7);
}

// The full program reads both ends of a curve step from one texel: entry i in red and green, entry i + 1 in blue and
// alpha, and the last entry of each row twice.
TEST(QmPack, CurvePairsHoldEachEntryAndTheNext) {
    const params::Curve id = {{0, 0}, {1, 1}}, m = {{0, 0.1}, {0.4, 0.7}, {1, 0.9}}, b = {{0, 0.3}, {1, 1}};
    const auto lut = pack::curve_lut(m, id, id, b);
    const auto pairs = pack::curve_pairs(lut);
    ASSERT_EQ(pairs.size(), lut.size());
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t i = 0; i < 256; ++i) {
            // The clamp keeps the last entry paired with itself; without it, entry 255 of row 0
            // would pair with texel 256, the start of row 1.
            const std::size_t t = (row * 256 + i) * 4, next = (row * 256 + std::min<std::size_t>(i + 1, 255)) * 4;
            ASSERT_EQ(pairs[t], lut[t]) << row << " " << i;
            ASSERT_EQ(pairs[t + 1], lut[t + 1]) << row << " " << i;
            ASSERT_EQ(pairs[t + 2], lut[next]) << row << " " << i;
            ASSERT_EQ(pairs[t + 3], lut[next + 1]) << row << " " << i;
        }
    }
    // Full program passes carry the table in this form under the curves' key.
    auto curved = std::make_shared<const pack::Packed>(
        pack::pack_stage(read(R"({"curves": {"master": [[0, 0.1], [0.4, 0.7], [1, 0.9]]}})"), 1));
    auto item = pack::filter_item(curved, pack::FilterPrimitive::Way::Program);
    ASSERT_TRUE(item);
    kavro_qm::effects::Values none;
    const auto pass = item->layers[0].prim->passes({&none})[0];
    EXPECT_EQ(pass.data[0].second.key, "curve:" + curved->lut_key);
    // Texels are compared by content, since the pass holds the paired form and not the packed
    // table itself; the second texture holds the identity, paired the same way.
    EXPECT_EQ(*pass.data[0].second.texels, pack::curve_pairs(*curved->lut));
    EXPECT_EQ(*pass.data[1].second.texels, pack::curve_pairs(*pack::identity_lut()));
}

}  // namespace
