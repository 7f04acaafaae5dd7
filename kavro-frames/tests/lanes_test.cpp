// Four samples worked at once give what one sample at a time gives.
#include "frames/lanes.h"

#include "kavro_render/frames/cpu_grade.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

namespace frames = kavro_render::frames;

// Every byte in every place of the four comes out as the same float.
TEST(Lanes, FourBytesReadAsTheirOwnValuesInEachPlace) {
    for (unsigned b = 0; b < 256; ++b) {
        for (std::size_t place = 0; place < 4; ++place) {
            std::array<std::uint8_t, 4> bytes{255, 0, 128, 1};
            bytes[place] = static_cast<std::uint8_t>(b);
            const frames::Four f = frames::four_of_bytes(bytes.data());
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(f[i], static_cast<float>(bytes[i])) << b << " at " << place;
        }
    }
}

// Levels round and clamp to codes as one code at a time does: halves, values just either side of them, the ends and
// beyond, each in every place of the four.
TEST(Lanes, FourLevelsBecomeTheCodesOfEachLevel) {
    std::vector<float> levels = {-1e9f,  -300,       -0.5f,  -0.49f, -0.0f,   0,      0.49999997f, 0.5f, 1.5f,
                                 127.5f, 254.49998f, 254.5f, 255,    255.49f, 255.5f, 256,         1e9f};
    for (float v = -2; v < 258; v += 0.0625f) levels.push_back(v);
    for (const float v : levels) {
        for (std::size_t place = 0; place < 4; ++place) {
            frames::Four four = {3.2f, 250.7f, 0.1f, 99.5f};
            four[place] = v;
            const frames::FourBytes codes = frames::code_bytes(four);
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(codes[i], frames::code_byte(four[i])) << "level " << four[i] << " in place " << i;
        }
    }
}

}  // namespace
