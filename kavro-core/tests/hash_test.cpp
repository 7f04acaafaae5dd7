/*
 * Holds the library's hash functions to a second implementation written in the test itself. The
 * reference takes its round counts and key as arguments, so the same code is first held to
 * published 2-4 vectors and then, run as 1-3 with a zero key, supplies the expected values. If the
 * vector checks fail, the comparisons after them prove nothing.
 */
#include "kavro_core/hash.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro_core::hash {
namespace {

// A plain SipHash-c-d with any key, written from the paper's description, checked against the paper's own
// SipHash-2-4 vectors and then used to check the 1-3 variant with zero keys.
std::uint64_t reference(int c, int d, std::uint64_t k0, std::uint64_t k1, const std::string& m) {
    auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
    auto sipround = [&] {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32), v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0, v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    // Zeros fill the text to 7 bytes past a multiple of 8, and the length's low byte completes the
    // last word: 7 bytes become 8, but 8 bytes become 16.
    std::string padded = m;
    while (padded.size() % 8 != 7) padded.push_back('\0');
    padded.push_back(static_cast<char>(m.size() & 0xFF));
    for (std::size_t i = 0; i < padded.size(); i += 8) {
        std::uint64_t w = 0;
        // Bytes are joined lowest first by shifting, so the result doesn't depend on the machine's
        // byte order.
        for (int b = 0; b < 8; ++b)
            w |= static_cast<std::uint64_t>(static_cast<unsigned char>(padded[i + b])) << (8 * b);
        v3 ^= w;
        for (int r = 0; r < c; ++r) sipround();
        v0 ^= w;
    }
    v2 ^= 0xFF;
    for (int r = 0; r < d; ++r) sipround();
    return v0 ^ v1 ^ v2 ^ v3;
}

TEST(SipHash13, MatchesTheReferenceWithZeroKeys) {
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    EXPECT_EQ(reference(2, 4, k0, k1, ""), 0x726fdb47dd0e0e31ULL);
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen.push_back(static_cast<char>(i));
    EXPECT_EQ(reference(2, 4, k0, k1, fifteen), 0xa129ca6149be45e5ULL);

    for (const std::string& m : {std::string(), std::string("a"), std::string("LiveDraw { id: \"t1\" }"),
                                 std::string(7, 'x'), std::string(8, 'y'), std::string(1000, 'z')}) {
        SCOPED_TRACE(m.size());
        EXPECT_EQ(siphash13(m), reference(1, 3, 0, 0, m));
        // The key of a text equals the hash of that text followed by one 0xFF byte, which valid
        // UTF-8 cannot contain.
        EXPECT_EQ(text_key(m), reference(1, 3, 0, 0, m + "\xFF"));
    }
    EXPECT_NE(text_key("a"), text_key("b"));
}

}  // namespace
}  // namespace kavro_core::hash
