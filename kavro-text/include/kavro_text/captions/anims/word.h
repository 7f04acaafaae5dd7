// Word animations: each word of a page styled by where speech is (spoken, being spoken, still to come), as pure
// functions of the word's timing state and the page's word context.
#pragma once

#include "kavro_text/captions/anims/fx.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_text::captions::anims::word {

/// The track's word colours and timing.
struct WordLook {
    std::string active;                     ///< CSS colour of the word being spoken
    std::string inactive;                   ///< CSS colour of the other words
    std::optional<std::string> glow_color;  ///< absent: the active colour
    double timing = 0.12;                   ///< the highlight transition, seconds
    double emphasis_scale = 1.15;
    double line_step = 1.15;  ///< distance between two caption lines, em
};

/// What every word of a page is styled with besides its own state.
struct WordCtx {
    const WordLook& look;
    double time = 0;         ///< seconds since the page began
    double strength = 1;     ///< amplitude of the motion
    double chunk = 0;        ///< the group being spoken
    double chunk_start = 0;  ///< seconds since the page began at the start of that group
};

using WordFn = Fx (*)(const WordState&, const WordCtx&);

/// A known word animation with its group size and the drawing it asks of the caption drawer.
struct WordImpl {
    WordFn run = nullptr;
    std::uint64_t mode = 0;  ///< words per group, 0 for animations that do not group
    bool karaoke_flag = false, underline_flag = false, pill_flag = false, rolling_flag = false;
};

/// The word animation of an implementation name (exact, case-sensitive), or nothing.
[[nodiscard]] std::optional<WordImpl> word_impl(std::string_view name);
/// The highlight box behind the spoken word, as a template's "box" highlight asks.
[[nodiscard]] WordImpl highlight_pill();
/// The karaoke fill of the spoken word, as a template's "karaoke" highlight asks.
[[nodiscard]] WordImpl karaoke_fill();

/// Every word animation name, in table order.
[[nodiscard]] std::span<const std::string_view> names();

}  // namespace kavro_text::captions::anims::word
