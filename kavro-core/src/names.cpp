/*
 * Makes short ids by joining the milliseconds since 1970 and 24 random bits, both in base 36. Each
 * thread has its own generator, seeded on first use, so threads share no random state and need no
 * lock.
 */
#include "kavro_core/names.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

namespace kavro_core::names {

namespace {

// Digits come out lowest first, hence the reversal. The do loop runs once even for 0, which gives
// "0" and not an empty string.
std::string base36(std::uint64_t v) {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.push_back(DIGITS[v % 36]);
        v /= 36;
    } while (v > 0);
    std::reverse(out.begin(), out.end());
    return out;
}

std::uint64_t seed() {
    try {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No entropy source: fall back to the clock, mixed (splitmix64), so threads still start apart.
        auto z = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        z += 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
}

std::uint32_t random_bits() {
    thread_local std::mt19937_64 generator(seed());
    return static_cast<std::uint32_t>(generator() >> 40);  // the top 24 bits
}

}  // namespace

std::string short_id() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::uint64_t since_1970 = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    // The random part isn't padded, so it takes one to five digits and the id's length varies.
    return base36(since_1970) + base36(random_bits());
}

}  // namespace kavro_core::names
