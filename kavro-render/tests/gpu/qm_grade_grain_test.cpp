// A grade's film grain on the software device, drawn either way (through the table of its colour steps, or by the
// full grade program): its cells follow the height of the picture drawn, and its noise stays put within a step of
// the grain's 24 a second and moves from one step to the next.

#include <fmt/format.h>

#include "gpu/qm_support.h"
#include "gpu/support.h"
#include "kavro_core/json.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_qm/grade/params.h"

namespace kavro_render::gpu {
namespace {

using kavro_qm::grade::pack::FilterPrimitive;

constexpr FilterPrimitive::Way WAYS[] = {FilterPrimitive::Way::Table, FilterPrimitive::Way::Program};

std::string_view way_name(FilterPrimitive::Way way) { return way == FilterPrimitive::Way::Table ? "table" : "program"; }

// The grade of `json` at full strength drawn over a flat grey picture of w × h at `time` seconds, read back.
std::vector<std::uint8_t> grain_drawn(Renderer& r, std::string_view json, FilterPrimitive::Way way, std::uint32_t w,
                                      std::uint32_t h, double time) {
    const auto grade = kavro_qm::grade::params::resolve_grade(*kavro_core::json::parse(json));
    auto item = kavro_qm::grade::pack::filter_item(
        std::make_shared<const kavro_qm::grade::pack::Packed>(kavro_qm::grade::pack::pack_stage(grade, 1)), way);
    EXPECT_TRUE(item);
    if (!item) return {};
    const Picture grey = testing::flat(31, w, h, {128, 128, 128, 255});
    auto e = r.begin();
    const Tex tex = r.upload(e, grey, 1);
    const Target target = r.target(e, w, h);
    r.draw(e, target, nullptr, tex, LayerDraw::frame_filling(w, h, {0, 0, double(w), double(h)}), w, h,
           Colour{0, 0, 0, 0});
    EXPECT_TRUE(r.qm_items(e, target, target, {*item}, QmMoment{time, 60, 30, {}}, w, h));
    return r.finish_read(std::move(e), target);
}

// Coarse grain alone (no roughness) is one noise value per cell of size × height ÷ 1080 pixels (at least 1): over a
// flat picture every pixel of a cell is the same, and neighbouring cells differ. Heights divisible by the cell keep
// the cells aligned with the top row as well as the bottom.
TEST(QmGradeGrain, CellsFollowTheHeightOfThePictureDrawn) {
    KAVRO_NEED_GPU();
    struct Case {
        std::uint32_t h;
        double size;
        std::uint32_t cell;
    };
    const Case cases[] = {{1080, 4, 4}, {540, 4, 2}, {720, 3, 2}, {270, 4, 1}, {360, 0.5, 1}};
    constexpr std::uint32_t W = 48;
    for (const auto way : WAYS) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}, height {}, size {}", way_name(way), c.h, c.size));
            const auto json = fmt::format(R"({{"grain": {{"amount": 1, "size": {}, "roughness": 0}}}})", c.size);
            const auto out = grain_drawn(*rnd, json, way, W, c.h, 0.5);
            ASSERT_EQ(out.size(), std::size_t{W} * c.h * 4);
            int inside_differs = 0, neighbours = 0, neighbours_equal = 0;
            for (std::uint32_t y = 0; y < c.h; ++y) {
                for (std::uint32_t x = 0; x < W; ++x) {
                    const auto here = testing::at(out, W, x, y);
                    const auto corner = testing::at(out, W, x - x % c.cell, y - y % c.cell);
                    inside_differs += here != corner;
                    if (x % c.cell == 0 && y % c.cell == 0 && x + c.cell < W) {
                        ++neighbours;
                        neighbours_equal += here == testing::at(out, W, x + c.cell, y);
                    }
                }
            }
            EXPECT_EQ(inside_differs, 0) << "every pixel of a cell is graded alike";
            // Levels spread over about 75 steps, so two cells rarely come out alike by chance.
            EXPECT_LT(neighbours_equal * 10, neighbours) << "neighbouring cells differ";
        }
    }
}

// The grain steps at 24 a second: two moments of one step draw the same noise, moments of different steps another,
// for any seed and with the fine noise of roughness as well.
TEST(QmGradeGrain, NoiseStaysWithinAStepAndMovesBetweenSteps) {
    KAVRO_NEED_GPU();
    struct Case {
        double a, b;
        bool same;
    };
    // 24 × 0.5 = 12 and 24 × 0.54 = 12.96 lie in step 12; 24 × 0.55 = 13.2 in step 13; 24 × 41.7 = 1000.8 and
    // 24 × 41.705 = 1000.92 in step 1000.
    const Case cases[] = {{0.5, 0.54, true}, {0.5, 0.55, false}, {41.7, 41.705, true}, {41.7, 0.5, false}};
    constexpr std::uint32_t W = 96, H = 54;
    for (const auto way : WAYS) {
        for (const char* json : {R"({"grain": {"amount": 0.8}})",
                                 R"({"grain": {"amount": 0.5, "size": 2.5, "roughness": 0.9, "seed": 4321}})"}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(fmt::format("{}, {}, {} s and {} s", way_name(way), json, c.a, c.b));
                const auto first = grain_drawn(*rnd, json, way, W, H, c.a),
                           second = grain_drawn(*rnd, json, way, W, H, c.b);
                ASSERT_EQ(first.size(), second.size());
                if (c.same) {
                    EXPECT_EQ(first, second);
                } else {
                    std::size_t differ = 0;
                    for (std::size_t i = 0; i < first.size(); i += 4) differ += first[i] != second[i];
                    EXPECT_GT(differ * 2, first.size() / 4) << "most pixels change";
                }
            }
        }
    }
}

}  // namespace
}  // namespace kavro_render::gpu
