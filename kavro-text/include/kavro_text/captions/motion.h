// The resolved motion of a caption track: its entrance, exit, loop and word animation, merged from the
// template's own animation ids and the track's choice, looked up among the library's definitions and resolved
// to built-in functions once, with their lengths, the loop speed and the word colours.
#pragma once

#include "kavro_text/captions/anims/defs.h"
#include "kavro_text/captions/anims/word.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_text::captions::motion {

/// A template's default animation ids, one per slot.
using types::AnimIds;

/// The default ids of a template's animated-style information; nothing for a template without it.
[[nodiscard]] std::optional<AnimIds> template_anim_ids(const types::CaptionTemplate& look);

/// The colours and timing word animations use.
using types::Palette;

/// The palette of a template: its animated-style palette when it has one, else made from its text fill and
/// word highlight.
[[nodiscard]] Palette lab_palette(const types::CaptionTemplate& look);

/// One resolved entrance, exit or loop.
struct PhaseAnim {
    enum class Kind : std::uint8_t { Reversed = 0, Exit = 1, Entrance = 2 };
    Kind kind = Kind::Entrance;  ///< loops are always `Entrance`
    anims::AnimFn run = nullptr;
    anims::Params params;
};

/// The per-word animation: none, the built-in spoken-word scale, or a word animation.
struct WordRun {
    enum class Kind : std::uint8_t { None, Scale, Animation };
    Kind kind = Kind::None;
    double scale = 1;
    anims::word::WordImpl impl;

    /// The effect on one word; empty for `None`.
    [[nodiscard]] anims::Fx word(const anims::WordState& state, const anims::word::WordCtx& ctx) const;
};

struct CaptionMotion {
    std::optional<PhaseAnim> in, out, loop;
    Palette palette;
    AnimIds ids;
    WordRun word;
    double in_length = 0.5, out_length = 0.5;  ///< seconds, as chosen; fitted to each page when drawn
    double loop_speed = 1;
    std::uint64_t word_mode = 0;
    bool template_in = false, template_out = false;  ///< the template's own page transition plays in that slot
    bool letters = false;                            ///< some animation moves letters one by one or spaces them
    bool rolling_flag = false;
};

/// The motion of a track, or nothing when neither the template nor the choice names an animation.
[[nodiscard]] std::optional<CaptionMotion> caption_motion(const types::CaptionTemplate& look,
                                                          const std::optional<settings::AnimChoice>& choice,
                                                          const anims::AnimDefs& defs);

/// The animations of one page at time `t` (seconds): the whole-page effect of the entrance, exit and loop
/// that play then, and their per-unit functions. The entrance and exit lengths are shortened in proportion when
/// together they are longer than the page; negative and non-finite lengths count as 0.
struct PageEffects {
    std::optional<anims::Fx> page;  ///< all that play, composed
    /// Apart, as the page is moved by them one after the other: the entrance and exit composed, and the loop.
    std::optional<anims::Fx> phases, loop;
    std::vector<std::pair<anims::UnitKind, anims::PerUnit>> units;
    bool entering = false, leaving = false;
    double in_length = 0, out_length = 0;  ///< fitted, seconds
};
[[nodiscard]] PageEffects page_effects(const CaptionMotion& motion, double start, double end, double letters, double t);

/// Whether a page's picture may change over [start, end) at `t`: an entrance or exit playing, a loop, or a word
/// animation.
[[nodiscard]] bool moving_at(const CaptionMotion& motion, double start, double end, double t);

/// How long the entrance of a page over [start, end) plays (seconds), fitted as `page_effects` fits it; 0 without
/// one.
[[nodiscard]] double entrance_length(const CaptionMotion& motion, double start, double end);

/// The definitions of `defs` that the template and the choice may name, so a track's input carries only those.
[[nodiscard]] anims::AnimDefs used_defs(const types::CaptionTemplate& look,
                                        const std::optional<settings::AnimChoice>& choice, const anims::AnimDefs& defs);

}  // namespace kavro_text::captions::motion
