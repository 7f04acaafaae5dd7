// A 4:2:0 picture's colours read as the renderer's texels are, clamped into RGB, and planes mixed in codes: against
// the same worked out one pixel at a time in floating point.
#include "frames/texels.h"

#include "kavro_render/frames/cpu_grade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace texels_test {

namespace frames = kavro_render::frames;
namespace yuv = kavro_media::yuv;

// A picture of random codes: flat patches of one chroma (some of it far beyond RGB) with random luma, and blocks that
// are random throughout, so that every kind of block is there, odd sides included.
std::vector<std::uint8_t> random_planes(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 255);
    std::uniform_int_distribution<int> grey(118, 138), mid(50, 200);
    std::vector<std::uint8_t> planes(kavro_render::sources::yuv420_bytes(w, h));
    for (auto& b : planes) b = static_cast<std::uint8_t>(code(random));
    // Every third block greyish, well within RGB.
    const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2, luma = std::size_t{w} * h;
    for (std::size_t cy = 0; cy < ch; ++cy)
        for (std::size_t cx = 0; cx < cw; ++cx) {
            if ((cy * cw + cx) % 3 != 0) continue;
            for (const std::size_t plane : {luma, luma + cw * ch})
                planes[plane + cy * cw + cx] = static_cast<std::uint8_t>(grey(random));
            for (std::size_t y = 2 * cy; y < std::min<std::size_t>(2 * cy + 2, h); ++y)
                for (std::size_t x = 2 * cx; x < std::min<std::size_t>(2 * cx + 2, w); ++x)
                    planes[y * w + x] = static_cast<std::uint8_t>(mid(random));
        }
    return planes;
}

struct Expected {
    std::vector<float> codes;                 // each code as the renderer's clamped texels give it
    std::vector<bool> out;                    // per block: whether a pixel lies more than half a level out of RGB
    std::vector<bool> inside;                 // per luma code: whether its pixel lies within half a level of RGB
    std::vector<float> cb, cr;                // per luma code: the chroma of its pixel's clamped colour
    std::array<std::vector<bool>, 2> clamps;  // per luma code: whether the clamp moved its blue, its red
    // The chroma codes that keep a colour's blue and red where a luma code more would move them.
    float cb_per_luma = 0, cr_per_luma = 0;

    // A block's chroma (`plane` 0 for Cb, 1 for Cr) with its pixels' luma codes as `got` rounds them: the mean of
    // what each pixel's clamped colour takes with its rounded luma, which a reader of the codes then shows.
    [[nodiscard]] float chroma(const std::vector<std::uint8_t>& got, std::uint32_t w, std::uint32_t h,
                               std::size_t block, int plane) const {
        const std::size_t cw = (w + 1) / 2, cx = block % cw, cy = block / cw;
        float sum = 0;
        int n = 0;
        for (std::size_t y = 2 * cy; y < std::min<std::size_t>(2 * cy + 2, h); ++y)
            for (std::size_t x = 2 * cx; x < std::min<std::size_t>(2 * cx + 2, w); ++x) {
                const std::size_t i = y * w + x;
                // Where the clamp moved the colour this chroma carries (blue for Cb, red for Cr) of a pixel out of RGB.
                const float moved = clamps[plane][i] ? float(got[i]) - codes[i] : 0.0f;
                sum += plane == 0 ? cb[i] - cb_per_luma * moved : cr[i] - cr_per_luma * moved;
                ++n;
            }
        return sum / float(n);
    }
};

// Each pixel converted to R'G'B' with its block's chroma, clamped, and back: its luma; the block's chroma the mean of
// its pixels'.
Expected clamped(const std::vector<std::uint8_t>& planes, std::uint32_t w, std::uint32_t h, const yuv::Space& space) {
    const yuv::Conversion c(space);
    const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2, luma = std::size_t{w} * h;
    Expected e{std::vector<float>(planes.begin(), planes.end()),
               std::vector<bool>(cw * ch),
               std::vector<bool>(luma),
               std::vector<float>(luma),
               std::vector<float>(luma),
               {std::vector<bool>(luma), std::vector<bool>(luma)}};
    const auto black = c.to_rgb(16, 128, 128), up = c.to_rgb(17, 128, 128), bluer = c.to_rgb(16, 129, 128),
               redder = c.to_rgb(16, 128, 129);
    e.cb_per_luma = (up[2] - black[2]) / (bluer[2] - black[2]);
    e.cr_per_luma = (up[0] - black[0]) / (redder[0] - black[0]);
    for (std::size_t cy = 0; cy < ch; ++cy)
        for (std::size_t cx = 0; cx < cw; ++cx) {
            const std::size_t ci = cy * cw + cx;
            const float cb = planes[luma + ci], cr = planes[luma + cw * ch + ci];
            float sum_cb = 0, sum_cr = 0, n = 0;
            bool out = false;
            std::vector<std::pair<std::size_t, float>> lumas;
            for (std::size_t y = 2 * cy; y < std::min<std::size_t>(2 * cy + 2, h); ++y)
                for (std::size_t x = 2 * cx; x < std::min<std::size_t>(2 * cx + 2, w); ++x) {
                    auto rgb = c.to_rgb(planes[y * w + x], cb, cr);
                    bool inside = true;
                    e.clamps[0][y * w + x] = rgb[2] < -0.5f || rgb[2] > 255.5f;
                    e.clamps[1][y * w + x] = rgb[0] < -0.5f || rgb[0] > 255.5f;
                    for (auto& v : rgb) {
                        inside = inside && v >= -0.5f && v <= 255.5f;
                        v = std::clamp(v, 0.0f, 255.0f);
                    }
                    e.inside[y * w + x] = inside;
                    out = out || !inside;
                    const auto codes = c.to_codes(rgb[0], rgb[1], rgb[2]);
                    lumas.emplace_back(y * w + x, codes[0]);
                    e.cb[y * w + x] = codes[1];
                    e.cr[y * w + x] = codes[2];
                    sum_cb += codes[1];
                    sum_cr += codes[2];
                    n += 1;
                }
            e.out[ci] = out;
            if (!out) continue;
            for (const auto& [i, v] : lumas) e.codes[i] = v;
            e.codes[luma + ci] = sum_cb / n;
            e.codes[luma + cw * ch + ci] = sum_cr / n;
        }
    return e;
}

TEST(Texels, ColoursBeyondRgbAreClampedAsTheRendererClampsItsTexelsAndTheRestKeptAsTheyAre) {
    struct Case {
        const char* what;
        std::uint32_t w, h;
        yuv::Space space;
    };
    for (const Case& c : {Case{"1080p BT.709 limited", 64, 36, {yuv::Matrix::Bt709, yuv::Range::Limited}},
                          Case{"odd sides, BT.601 limited", 37, 21, {yuv::Matrix::Bt601, yuv::Range::Limited}},
                          Case{"BT.709 full range", 50, 10, {yuv::Matrix::Bt709, yuv::Range::Full}},
                          Case{"BT.2020 limited, one row", 41, 1, {yuv::Matrix::Bt2020, yuv::Range::Limited}}})
        for (const frames::Feeds feeds : {frames::Feeds::Sampled, frames::Feeds::Frame, frames::Feeds::Mix}) {
            const bool sampled = feeds == frames::Feeds::Sampled;
            SCOPED_TRACE(testing::Message() << c.what
                                            << (sampled                         ? ", sampled into the frame"
                                                : feeds == frames::Feeds::Frame ? ", the frame's"
                                                                                : ", mixed"));
            const auto planes = random_planes(c.w, c.h, c.w * 7 + c.h);
            const Expected want = clamped(planes, c.w, c.h, c.space);
            std::vector<std::uint8_t> got(planes.size());
            frames::clamp_to_rgb(planes.data(), got.data(), c.w, c.h, c.space, feeds);
            // In place, the same.
            std::vector<std::uint8_t> in_place = planes;
            frames::clamp_to_rgb(in_place.data(), in_place.data(), c.w, c.h, c.space, feeds);
            EXPECT_EQ(in_place, got);
            const std::size_t cw = (c.w + 1) / 2, blocks = cw * ((c.h + 1) / 2), luma = std::size_t{c.w} * c.h;
            double worst = 0;
            int kept = 0, clamped_blocks = 0;
            for (std::size_t i = 0; i < planes.size(); ++i) {
                const std::size_t block = i < luma ? (i / c.w / 2) * cw + (i % c.w) / 2 : (i - luma) % blocks;
                const bool out = want.out[block];
                if (!out) {
                    // A block within RGB keeps its codes.
                    ASSERT_EQ(got[i], planes[i]) << "code " << i;
                    ++kept;
                    continue;
                }
                ++clamped_blocks;
                // A pixel within RGB keeps its luma exactly, whatever its block's other pixels.
                if (i < luma && want.inside[i]) {
                    ASSERT_EQ(got[i], planes[i]) << "code " << i;
                }
                // Codes sampled into the frame: a block's chroma takes up its pixels' luma as rounded, so that the
                // colour of a pixel clamped to the cube's edge stays on it. The frame's codes texel for pixel, and
                // codes to be mixed: the mean chroma of the clamped colours, as the renderer's frame or its mixed
                // colour is made into codes, its luma rounded once.
                const double wanted =
                    i < luma || !sampled ? want.codes[i] : want.chroma(got, c.w, c.h, block, i < luma + blocks ? 0 : 1);
                worst = std::max(worst, std::abs(double(got[i]) - wanted));
            }
            EXPECT_GT(kept, 0);
            EXPECT_GT(clamped_blocks, 0);
            // Rounded once to a code, the whole numbers' sums a small part of a code off the exact ones (0.51 to 0.57
            // here; codes to be mixed came 0.65 to 0.75 off their clamped colours' with the luma's rounding taken up).
            EXPECT_LE(worst, sampled ? 0.75 : 0.6);
            RecordProperty("worst", std::to_string(worst));
        }
}

TEST(Texels, APictureMixedOverAnotherInCodesIsTheirMixRounded) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> code(0, 255);
    std::vector<std::uint8_t> over(1000), under(1000);
    for (std::size_t i = 0; i < over.size(); ++i) {
        over[i] = static_cast<std::uint8_t>(code(random));
        under[i] = static_cast<std::uint8_t>(code(random));
    }
    for (const double k : {0.0, 0.25, 0.6, 0.999, 1.0}) {
        SCOPED_TRACE(k);
        // Over whole codes, and in place over the picture laid.
        std::vector<std::uint8_t> got(over.size());
        std::vector<std::uint16_t> whole(under.size());
        for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint16_t>(under[i] * 64);
        frames::mix_over_fine(got.data(), over.data(), whole.data(), k, got.size() - 3);  // a tail past the steps
        for (std::size_t i = 0; i + 3 < got.size(); ++i)
            ASSERT_LE(std::abs(got[i] - (under[i] + (over[i] - under[i]) * k)), 0.52) << i;
        std::vector<std::uint8_t> in_place = over;
        frames::mix_over_fine(in_place.data(), in_place.data(), whole.data(), k, in_place.size() - 3);
        EXPECT_TRUE(std::equal(got.begin(), got.end() - 3, in_place.begin()));
        // Over codes kept in 1/64 of a code, rounded once.
        std::vector<std::uint16_t> fine(over.size());
        for (std::size_t i = 0; i < fine.size(); ++i)
            fine[i] = static_cast<std::uint16_t>(std::min<std::size_t>(under[i] * 64 + i % 64, 255 * 64));
        frames::mix_over_fine(got.data(), over.data(), fine.data(), k, got.size() - 3);
        for (std::size_t i = 0; i + 3 < got.size(); ++i)
            ASSERT_LE(std::abs(got[i] - (fine[i] / 64.0 + (over[i] - fine[i] / 64.0) * k)), 0.52) << i;
    }
}

}  // namespace texels_test
