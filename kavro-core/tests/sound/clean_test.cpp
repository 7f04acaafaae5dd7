#include "kavro_core/sound/clean.h"

#include <gtest/gtest.h>

using kavro_core::sound::clean::CleanKind;

TEST(CleanKind, KnowsTheTwelveKeysExactly) {
    const char* keys[] = {"eq",    "graphicEq", "lowCut",  "highCut",    "denoise", "dehum",
                          "deess", "dereverb",  "declick", "compressor", "gate",    "limiter"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i]);
        auto kind = CleanKind::of(keys[i]);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(static_cast<std::size_t>(kind->value), i);
    }
    EXPECT_EQ(CleanKind::of("graphicEq"), CleanKind{CleanKind::GraphicEq});
    for (const char* other : {"GraphicEq", "graphiceq", "", "reverb", "eq "}) {
        EXPECT_FALSE(CleanKind::of(other).has_value()) << other;
    }
}
