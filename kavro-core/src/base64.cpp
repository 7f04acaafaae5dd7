/*
 * Converts bytes to padded base64 text and back. The decoding table is derived from the alphabet
 * at compile time, so both directions follow the same string. Decoding is strict: it returns the
 * complete bytes or nothing, and accepts only the text that encoding those bytes would give.
 */
#include "kavro_core/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kavro_core::base64 {

namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character of the alphabet; -1 for any other.
constexpr std::array<std::int8_t, 256> VALUES = [] {
    std::array<std::int8_t, 256> v{};
    v.fill(-1);
    for (std::size_t i = 0; i < ALPHABET.size(); ++i)
        v[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::int8_t>(i);
    return v;
}();

}  // namespace

std::optional<std::string> decode(std::string_view text, std::size_t limit) {
    // Empty text is refused, although encode gives just that for empty input, so the round trip
    // holds for non-empty bytes only.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    // The size is known before any decoding, so oversized input is refused before memory is
    // reserved. Eight characters with one "=" give 8 / 4 * 3 - 1 = 5 bytes.
    if (text.size() / 4 * 3 - pad > limit) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3 - pad);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t chars = last ? 4 - pad : 4;
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int v = 0;
            if (k < chars) {
                v = VALUES[static_cast<unsigned char>(text[i + k])];
                if (v < 0) return std::nullopt;  // "=" inside, or a character outside the alphabet
            }
            n = (n << 6) | static_cast<std::uint32_t>(v);
        }
        // One text per byte string: the bits the padding leaves over are zero.
        if ((pad == 1 && last && (n & 0xFF) != 0) || (pad == 2 && last && (n & 0xFFFF) != 0)) return std::nullopt;
        out.push_back(static_cast<char>(n >> 16));
        if (chars > 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (chars > 3) out.push_back(static_cast<char>(n & 0xFF));
    }
    return out;
}

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t have = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 3; ++k) n = (n << 8) | (k < have ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // `have` bytes fill have + 1 characters and the rest is padding. The single byte "M" (77)
        // gives the values 19 and 16, hence "TQ==".
        for (std::size_t k = 0; k < 4; ++k) out.push_back(k <= have ? ALPHABET[(n >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

}  // namespace kavro_core::base64
