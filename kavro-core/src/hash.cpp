/*
 * Computes 64-bit SipHash-1-3 with an all-zero key: one mixing round per eight-byte block and
 * three at the end. The result depends on the bytes alone, so it is the same in every run and on
 * every machine.
 */
#include "kavro_core/hash.h"

#include <cstring>
#include <string>

namespace kavro_core::hash {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
                  v3 = 0x7465646279746573ULL;
    void round() {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
    void block(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Builds the number byte by byte, so the machine's byte order and the pointer's alignment don't
// matter. n must not exceed 8.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
    // With both keys zero the key words drop out of the initial state.
    State s;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) s.block(load_le(p + i, 8));
    // The final block holds the 0 to 7 leftover bytes with the length modulo 256 on top. Ten bytes
    // give one full block, then two bytes and the length 10; eight bytes still get a final block
    // with just the length.
    std::uint64_t last = load_le(p + i, n - i) | (static_cast<std::uint64_t>(n & 0xFF) << 56);
    s.block(last);
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t text_key(std::string_view text) {
    std::string bytes(text);
    // The byte 0xFF never occurs in UTF-8, so it marks the end of the text unmistakably.
    bytes.push_back(static_cast<char>(0xFF));
    return siphash13(bytes);
}

}  // namespace kavro_core::hash
