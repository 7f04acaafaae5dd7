/*
 * Looks up a looping animation by name and lists the names on offer. The table is the single
 * source: loop_impl scans it for an exact match, and the name list is computed from it at compile
 * time. A new loop needs a declaration in the kinds header, a row here and a larger array size.
 */
#include "kavro_text/captions/anims/looping.h"

#include "captions/anims/looping_kinds.h"

#include <array>

namespace kavro_text::captions::anims::looping {
namespace {

struct Named {
    std::string_view name;
    AnimFn run;
};

// The row order is the order that names() returns. With fewer rows than the stated size, the
// unused places would carry empty names.
constexpr std::array<Named, 46> TABLE{{
    {"vhs", vhs},
    {"wave", wave},
    {"jump", jump},
    {"fold", fold},
    {"flip", flip},
    {"flare", flare},
    {"flash", flash},
    {"donut", donut},
    {"pulse", pulse},
    {"shake", shake},
    {"dance", dance},
    {"swing", swing},
    {"wiper", wiper},
    {"rotate", rotate},
    {"wobble", wobble},
    {"blocks", blocks},
    {"scream", scream},
    {"gushing", gushing},
    {"tremble", tremble},
    {"topArch", top_arch},
    {"retroBW", retro_bw},
    {"converge", converge},
    {"scrollUp", scroll_up},
    {"inkPrint", ink_print},
    {"shoutOut", shout_out},
    {"fontReel", font_reel},
    {"pressing", pressing},
    {"jiggly", jiggly},
    {"jiggle", jiggle},
    {"pageTurn", page_turn},
    {"projector", projector},
    {"spaceType", space_type},
    {"scrolling", scrolling},
    {"superWavy", super_wavy},
    {"skewWobble", skew_wobble},
    {"jumpPieces", jump_pieces},
    {"wobbleWords", wobble_words},
    {"colorGlitch", color_glitch},
    {"rotateChars", rotate_chars},
    {"shakeRotate", shake_rotate},
    {"pixelBounce", pixel_bounce},
    {"randomBounce", random_bounce},
    {"trailingBeat", trailing_beat},
    {"bulletScreen", bullet_screen},
    {"enlargeLetters", enlarge_letters},
    {"emotionalLoading", emotional_loading},
}};

// Static storage keeps the span returned by names() valid for the whole run.
constexpr auto NAMES = [] {
    std::array<std::string_view, TABLE.size()> out{};
    for (std::size_t i = 0; i < TABLE.size(); ++i) out[i] = TABLE[i].name;
    return out;
}();

}  // namespace

// Matching is case-sensitive, and an unknown name gives an empty result instead of a default loop.
std::optional<AnimFn> loop_impl(std::string_view name) {
    for (const auto& n : TABLE)
        if (n.name == name) return n.run;
    return std::nullopt;
}

std::span<const std::string_view> names() { return NAMES; }

}  // namespace kavro_text::captions::anims::looping
