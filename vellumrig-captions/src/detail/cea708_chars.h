// The characters the CEA-708 service layer reaches through its extension code, shared by the writer and the
// decoder.
#pragma once

#include <cstdint>

namespace vellumrig_captions::mcc::cea708 {

inline constexpr char32_t NOTE = U'\u266A';

struct G2 {
    std::uint8_t code;
    char32_t c;
};

// The G2 characters reached through EXT1.
inline constexpr G2 G2_SET[] = {
    {0x25, U'\u2026'}, {0x2A, U'\u0160'}, {0x2C, U'\u0152'}, {0x31, U'\u2018'}, {0x32, U'\u2019'}, {0x33, U'\u201C'},
    {0x34, U'\u201D'}, {0x35, U'\u2022'}, {0x39, U'\u2122'}, {0x3A, U'\u0161'}, {0x3C, U'\u0153'}, {0x3D, U'\u2120'},
    {0x3F, U'\u0178'}, {0x76, U'\u215B'}, {0x77, U'\u215C'}, {0x78, U'\u215D'}, {0x79, U'\u215E'},
};

}  // namespace vellumrig_captions::mcc::cea708
