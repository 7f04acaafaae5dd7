/*
 * Checks that short_id gives lower-case base-36 text made of the current milliseconds and a number
 * below 2^24, by reading both parts back, and that three calls in a row are not all alike.
 */
#include "kavro_core/names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

using kavro_core::names::short_id;

TEST(ShortId, IsTheTimeInBase36FollowedByRandomBits) {
    // Read before the call, so the time inside the id cannot be lower; the upper check leaves a
    // minute for a slow run.
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string id = short_id();
    ASSERT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << id;

    // Today's milliseconds take 8 base-36 digits and 24 bits at most 5, so the time is the first 8 digits.
    ASSERT_GE(id.size(), 9u);
    ASSERT_LE(id.size(), 13u);
    const std::uint64_t ms = std::stoull(id.substr(0, 8), nullptr, 36);
    EXPECT_GE(ms, static_cast<std::uint64_t>(before));
    EXPECT_LE(ms, static_cast<std::uint64_t>(before) + 60'000);
    EXPECT_LT(std::stoull(id.substr(8), nullptr, 36), 1u << 24);
}

TEST(ShortId, DiffersBetweenCalls) {
    std::string a = short_id();
    std::string b = short_id();
    std::string c = short_id();
    EXPECT_FALSE(a == b && b == c);
}
