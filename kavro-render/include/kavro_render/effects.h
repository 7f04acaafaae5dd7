// What a whole-frame effect pass draws: a library effect program or an engine effect, with their values.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/looks/mask.h"
#include "kavro_qm/effects/types.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_render/lab/program.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_render::effects {

/// A colour grade packed for the engine's grade program. Shared and compared by its numbers.
using Packed = kavro_qm::grade::pack::Packed;

/// The value of one engine effect parameter: a number, a flag, a text or a list of numbers.
using QmValue = kavro_qm::effects::Value;

/// A library effect program over the frame.
struct EffectDraw {
    std::string id;    ///< the effect clip's id
    std::string name;  ///< the kept effect's display title
    std::shared_ptr<const lab::LabImpl> imp;
    lab::Uniforms uniforms;
    double progress = 0;
    std::optional<kavro_core::looks::Mask> mask;
    bool operator==(const EffectDraw& o) const;
};

/// An engine effect over the frame.
struct QmDraw {
    std::string id;                    ///< the effect clip's id
    std::string effect;                ///< the engine effect's name as the clip stores it
    std::string name;                  ///< the engine preset's name
    kavro_qm::effects::Values values;  ///< the clip's stored control values, cleaned against its preset
    double seed = 0, speed = 1, amount = 1;
    double t = 0;       ///< seconds within the effect
    double length = 0;  ///< the effect clip's length in seconds
    double fps = 30;
    std::optional<kavro_core::looks::Mask> mask;
    bool operator==(const QmDraw&) const = default;
};

/// True for "qm:" followed by 1 to 80 digits, lower-case letters or "-": an effect of the engine's own library.
[[nodiscard]] bool is_engine_name(std::string_view name);

/// The draw of an effect clip whose effect the library of kept effects holds, at a frame; none otherwise.
[[nodiscard]] std::optional<EffectDraw> effect_draw(const kavro_core::effects::EffectClip& clip, std::int64_t frame,
                                                    double fps);

/// The draw of an engine effect clip at a frame; none when its name is not the engine's, the installed engine
/// library has no such preset, or the preset does not resolve.
[[nodiscard]] std::optional<QmDraw> qm_effect_draw(const kavro_core::effects::EffectClip& clip, std::int64_t frame,
                                                   double fps);
/// The draw's effect resolved against its preset in the installed engine library; none when it does not resolve.
[[nodiscard]] std::optional<kavro_qm::effects::ResolvedItem> qm_item(const QmDraw& draw);

/// Library effect tiles loop over this many seconds.
inline constexpr double TILE_LOOP_SECONDS = 3;
/// The seed an engine effect's tile is drawn with.
inline constexpr double TILE_SEED = 7;

/// The draw of a library effect's preview tile `time` seconds into its loop: its default values at intensity 0.85
/// (1 with a mask, which it carries), its progress through a `TILE_LOOP_SECONDS` loop; none when the library of kept
/// effects does not hold it.
[[nodiscard]] std::optional<EffectDraw> tile_draw(std::string_view name,
                                                  const std::optional<kavro_core::looks::Mask>& mask, double time);
/// The draw of an engine effect's preview tile `time` seconds into its loop, the preset's own length (its duration,
/// else 2 s for a one-shot and 4 s for any other timing): no values, seed `TILE_SEED`, speed 1, the thumbnail's
/// amount (1 without one), 30 frames a second; none when the engine library has no such preset or it does not
/// resolve.
[[nodiscard]] std::optional<QmDraw> qm_tile_draw(std::string_view name, double time);

/// The names of the effects the clips use between `from` and `to` seconds that neither the library of kept effects
/// nor the engine's library can draw on this computer: each name once, in order of first use. Adjust and filter
/// layers and clips that are off are not counted.
[[nodiscard]] std::vector<std::string> effects_not_kept(
    const kavro_core::lists::List<kavro_core::effects::EffectClip>& clips, double from, double to);

/// Shared parts compare by the value they point to.
template <class T>
bool same_shared(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || (a && b && *a == *b);
}

inline bool EffectDraw::operator==(const EffectDraw& o) const {
    return id == o.id && name == o.name && same_shared(imp, o.imp) && uniforms == o.uniforms &&
           progress == o.progress && mask == o.mask;
}

}  // namespace kavro_render::effects
