// FNV-1a: a short, stable hash (not a secret) for names and cache keys that must agree between runs and machines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_os::fnv {

inline constexpr std::uint64_t OFFSET_64 = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t PRIME_64 = 0x100000001b3ULL;
inline constexpr std::uint32_t OFFSET_32 = 0x811c9dc5U;
inline constexpr std::uint32_t PRIME_32 = 0x01000193U;

/// 64-bit FNV-1a of `bytes`, carried on from `h`: `fnv1a_64("a") == 0xaf63dc4c8601ec8c`, and a hash over two
/// pieces `fnv1a_64(b, fnv1a_64(a))` equals the one over their concatenation.
[[nodiscard]] constexpr std::uint64_t fnv1a_64(std::string_view bytes, std::uint64_t h = OFFSET_64) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * PRIME_64;
    return h;
}

/// 64-bit FNV-1a of `size` bytes at `data` (an object's representation), carried on from `h`. Named apart from
/// the text form, which a string literal would otherwise miss for this one (`fnv1a_64("\\n", h)`).
[[nodiscard]] inline std::uint64_t fnv1a_64_bytes(const void* data, std::size_t size, std::uint64_t h = OFFSET_64) {
    return fnv1a_64(std::string_view(static_cast<const char*>(data), size), h);
}

/// One step of the 32-bit hash over a unit wider than a byte (a UTF-16 code unit): (h XOR unit) × the prime.
[[nodiscard]] constexpr std::uint32_t fnv1a_32_unit(std::uint32_t h, std::uint32_t unit) {
    return (h ^ unit) * PRIME_32;
}

/// 32-bit FNV-1a of `bytes`, carried on from `h`: `fnv1a_32("a") == 0xe40c292c`.
[[nodiscard]] constexpr std::uint32_t fnv1a_32(std::string_view bytes, std::uint32_t h = OFFSET_32) {
    for (const char c : bytes) h = fnv1a_32_unit(h, static_cast<unsigned char>(c));
    return h;
}

}  // namespace kavro_os::fnv
