/*
 * Builds the editor's colour set for light or night mode and reads a colour back by slot number.
 * Two constant tables run in parallel: one holds each slot's light and night values, the other
 * points to the `Ed` member that takes them. `Ed::of` walks both with one index and fills a fresh
 * `Ed`; `slot` then needs just the member table, because the mode was settled when the object was
 * filled. The tables must keep the same order: a row moved in one alone still compiles, but gives
 * colours to the wrong members.
 */
#include "kavro_editor/editor/tokens.h"

#include <array>

namespace kavro_editor::editor::tokens {
namespace {

// Short form for table entries without an alpha of their own; entries that need one use `P`.
constexpr Color H(std::uint32_t rgb) { return Color::hex(rgb); }
// Takes the bytes as they stand, so the colour must already be multiplied by its alpha and no
// channel may exceed `a`. White at alpha 127 is written 127, 127, 127, 127, since 255 × 127 / 255
// = 127.
constexpr Color P(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return {r, g, b, a}; }

// One slot in both modes. The table fills it by position, light first, so swapping the two fields
// would swap the modes without a compile error. A colour that is the same in both modes, such as
// the accent, is written twice.
struct Pair {
    Color light;
    Color night;
};

// Light and night values by slot; translucent colours are given premultiplied.
constexpr std::array<Pair, SLOTS> TABLE = {{
    {H(0xe9e9e9), H(0x141414)},                   // 0 base
    {H(0xfafafa), H(0x262626)},                   // 1 card
    {H(0xf0f0f0), H(0x303030)},                   // 2 sidebar
    {H(0xe6e6e6), H(0x3b3b3b)},                   // 3 track
    {H(0xd9d9d9), H(0x4f4f4f)},                   // 4 control
    {H(0xcccccc), H(0x636363)},                   // 5 control_hover
    {H(0xffffff), H(0x1c1c1c)},                   // 6 field
    {H(0xdcdcdc), P(0, 0, 0, 0)},                 // 7
    {H(0xdcdcdc), H(0x404040)},                   // 8 line
    {H(0xf4f4f4), H(0x292929)},                   // 9
    {H(0xececec), H(0x2f2f2f)},                   // 10
    {H(0xe6e6e6), H(0x1c1c1c)},                   // 11 well
    {P(0, 0, 0, 76), P(0, 0, 0, 114)},            // 12 shade
    {H(0x141414), H(0xfafafa)},                   // 13 text_strong
    {H(0x262626), H(0xe0e0e0)},                   // 14 text
    {H(0x3d3d3d), H(0xcccccc)},                   // 15 text_soft
    {H(0x666666), H(0x949494)},                   // 16 text_muted
    {H(0x858585), H(0x7a7a7a)},                   // 17
    {H(0x8f8f8f), H(0x6b6b6b)},                   // 18
    {H(0xc8c8c8), H(0x414141)},                   // 19
    {P(10, 10, 10, 127), P(127, 127, 127, 127)},  // 20
    {H(0xc4c4c4), H(0x404040)},                   // 21
    {H(0xc2410c), H(0x9a3412)},                   // 22 orange_deep
    {H(0xd9d9d9), H(0x303030)},                   // 23
    {H(0x16a34a), H(0x22c55e)},                   // 24 green
    {H(0xca8a04), H(0xeab308)},                   // 25 yellow
    {H(0xea580c), H(0xf48b42)},                   // 26 orange
    {H(0xdc2626), H(0xef342f)},                   // 27 red
    {H(0xb8b8b8), H(0x525252)},                   // 28 text_disabled
    {H(0xc9441c), H(0xc9441c)},                   // 29 accent
    {H(0xa93716), H(0xa93716)},                   // 30 accent_pressed
    {H(0xc9441c), H(0xff8a5c)},                   // 31 accent_text
    {P(27, 10, 5, 30), P(47, 17, 9, 51)},         // 32 accent_soft
    {H(0xd97706), H(0xfbbf24)},                   // 33 amber
    {H(0xdc2626), H(0xfb8c8c)},                   // 34 red_text
    {H(0x16a34a), H(0x4ade80)},                   // 35 green_text
    {H(0xf0fdf4), P(5, 27, 13, 35)},              // 36 green_soft
    {H(0x6d3fe0), H(0xa48bff)},                   // 37 violet
    {P(14, 8, 29, 33), P(31, 20, 54, 56)},        // 38 violet_soft
    {H(0x2563eb), H(0x3b82f6)},                   // 39 blue
    {P(2, 17, 16, 30), P(3, 29, 26, 40)},         // 40 teal_soft
    {H(0x141414), H(0xffffff)},                   // 41 contrast
    {H(0x141414), H(0xffffff)},                   // 42 contrast_2
    {H(0x004d51), H(0x004d51)},                   // 43
    {H(0x004d51), H(0x004d51)},                   // 44
    {H(0x9f4a3b), H(0x9f4a3b)},                   // 45
    {H(0xd9943a), H(0xd9943a)},                   // 46
    {H(0x764980), H(0x764980)},                   // 47
    {H(0x474088), H(0x474088)},                   // 48
    {H(0xad873f), H(0xad873f)},                   // 49
    {H(0x092f56), H(0x092f56)},                   // 50
    {H(0x0080b0), H(0x0080b0)},                   // 51
    {H(0x244467), H(0x244467)},                   // 52
    {H(0xf48b42), H(0xf48b42)},                   // 53
    {H(0xef342f), H(0xef342f)},                   // 54
    {H(0x0f3b3e), H(0x0f3b3e)},                   // 55
    {H(0x0e5f63), H(0x0e5f63)},                   // 56
    {H(0xe0e0e0), H(0xe0e0e0)},                   // 57
    {H(0x6552c4), H(0x463897)},                   // 58 violet_deep
    {H(0xa86a12), H(0x7d510e)},                   // 59 amber_deep
    {H(0xffffff), H(0xffffff)},                   // 60 white
    {H(0xdcd5f8), H(0x342c63)},                   // 61 violet_tint
    {H(0xc7bcf6), H(0x4c3e9e)},                   // 62 violet_tint_strong
    {H(0x2a2250), H(0xe5e0ff)},                   // 63 violet_ink
    {H(0x5a3ccf), H(0xb8a7ff)},                   // 64 violet_bright
    {H(0x0080b0), H(0x0080b0)},                   // 65
    {H(0x092f56), H(0x092f56)},                   // 66
    {H(0x9f4a3b), H(0x9f4a3b)},                   // 67
    {H(0xa95c4e), H(0xa95c4e)},                   // 68
    {H(0x9f4a3b), H(0x9f4a3b)},                   // 69
    {H(0xf2f2f2), H(0xf2f2f2)},                   // 70
}};

// Members in slot order.
constexpr std::array<Color Ed::*, SLOTS> MEMBERS = {{
    &Ed::base,
    &Ed::card,
    &Ed::sidebar,
    &Ed::track,
    &Ed::control,
    &Ed::control_hover,
    &Ed::field,
    &Ed::tone_7,
    &Ed::line,
    &Ed::tone_9,
    &Ed::tone_10,
    &Ed::well,
    &Ed::shade,
    &Ed::text_strong,
    &Ed::text,
    &Ed::text_soft,
    &Ed::text_muted,
    &Ed::tone_17,
    &Ed::tone_18,
    &Ed::tone_19,
    &Ed::tone_20,
    &Ed::tone_21,
    &Ed::orange_deep,
    &Ed::tone_23,
    &Ed::green,
    &Ed::yellow,
    &Ed::orange,
    &Ed::red,
    &Ed::text_disabled,
    &Ed::accent,
    &Ed::accent_pressed,
    &Ed::accent_text,
    &Ed::accent_soft,
    &Ed::amber,
    &Ed::red_text,
    &Ed::green_text,
    &Ed::green_soft,
    &Ed::violet,
    &Ed::violet_soft,
    &Ed::blue,
    &Ed::teal_soft,
    &Ed::contrast,
    &Ed::contrast_2,
    &Ed::swatch_1,
    &Ed::swatch_2,
    &Ed::swatch_3,
    &Ed::swatch_4,
    &Ed::swatch_5,
    &Ed::swatch_6,
    &Ed::swatch_7,
    &Ed::swatch_8,
    &Ed::swatch_9,
    &Ed::swatch_10,
    &Ed::swatch_11,
    &Ed::swatch_12,
    &Ed::swatch_13,
    &Ed::swatch_14,
    &Ed::swatch_15,
    &Ed::violet_deep,
    &Ed::amber_deep,
    &Ed::white,
    &Ed::violet_tint,
    &Ed::violet_tint_strong,
    &Ed::violet_ink,
    &Ed::violet_bright,
    &Ed::swatch_16,
    &Ed::swatch_17,
    &Ed::swatch_18,
    &Ed::swatch_19,
    &Ed::swatch_20,
    &Ed::swatch_21,
}};

}  // namespace

// Returns a finished copy that does not follow later changes of mode; a switch takes another call.
// For slot 1, `of(false)` puts 0xfafafa into `card` and `of(true)` puts 0x262626 there.
Ed Ed::of(bool night) {
    Ed ed;
    // One bound serves both tables, so a new slot needs `SLOTS` raised and an entry in each. An
    // entry too many fails to compile, but a missing one does not: the member pointer left out
    // would be null, and writing through it is undefined behaviour.
    for (std::size_t i = 0; i < SLOTS; ++i) {
        // The member pointer picks the field to write, which spares a hand-written assignment for
        // each colour. A colour member that is not listed in `MEMBERS` gets no value here.
        ed.*MEMBERS[i] = night ? TABLE[i].night : TABLE[i].light;
    }
    // Not a colour, so it is outside the tables. It is kept for code that picks another palette by
    // mode, such as the timeline tabs and the switches of the linkage window.
    ed.night = night;
    return ed;
}

// A number past the end gives the last colour instead of reading outside the table: the last row
// is 70, so slot 200 gives `swatch_21`. The type is unsigned, so a negative number passed in
// becomes a huge one and ends there too.
Color Ed::slot(std::size_t slot) const { return this->*MEMBERS[slot < SLOTS ? slot : SLOTS - 1]; }

}  // namespace kavro_editor::editor::tokens
