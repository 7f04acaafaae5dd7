// Reversed and upscaled footage: a visual that plays a new file made from a clip's footage and remembers the
// untouched visual it was made from, so the effect can be turned off or run again from the original.
#pragma once

#include "kavro_core/model.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::reverse {

/// The visual a reversed visual was made from; none when "reverseOf" is absent or unreadable.
[[nodiscard]] std::optional<model::Visual> original_of(const model::Visual& visual);
/// Whether the visual is a reversed copy: it keeps "reverseOf", readable or not.
[[nodiscard]] bool is_reversed(const model::Visual& visual);

/// Whether reversing restores the stored original (true, that original) or makes a new file from the footage
/// (false, a copy of the visual). None for no visual or one that is not footage.
[[nodiscard]] std::optional<std::pair<bool, model::Visual>> reverse_target(const std::optional<model::Visual>& visual);

/// The visual playing the reversed file at `path`, linked to the untouched original.
[[nodiscard]] model::Visual reversed_visual(const model::Visual& visual, std::string id, std::string_view path,
                                            double duration);

/// The video offset that shows footage seconds [offset, offset + used] of a file backwards in its reversed copy of
/// `length` seconds (and back again): length − offset − used, kept within 0 and length − used, to the millisecond.
[[nodiscard]] double mirrored_offset(double length, double offset, double used);

/// The clip showing `visual`, a file of `length` seconds made from its footage, in place of its own visual, its
/// video offset mirrored over the length it uses at its constant speed; its place, length and every other key
/// stay.
void swap_visual(model::Item& cut, model::Visual visual, double length);
void swap_visual(overlays::Overlay& layer, model::Visual visual, double length);

}  // namespace kavro_core::edits::reverse

namespace kavro_core::edits::upscale {

/// The visual an upscaled visual was made from; none when "upscaleOf" is absent or unreadable.
[[nodiscard]] std::optional<model::Visual> upscale_original(const model::Visual& visual);

/// The strength a visual was upscaled with; none without a readable link or a number.
[[nodiscard]] std::optional<double> upscale_strength(const model::Visual& visual);

/// The visual playing the upscaled file at `path` of `width` × `height` pixels, linked to the untouched original,
/// with the strength stored as a whole number from 0 to 100.
[[nodiscard]] model::Visual upscaled_visual(const model::Visual& visual, std::string id, std::string_view path,
                                            std::uint32_t width, std::uint32_t height, double duration,
                                            double strength);

}  // namespace kavro_core::edits::upscale

namespace kavro_core::edits {

/// The ids of the visuals a reversed or upscaled copy was made from, nearest first, through every step kept
/// ("reverseOf", "upscaleOf"); empty for a visual made from nothing. The media it uses stands for them all.
[[nodiscard]] std::vector<std::string> made_from_ids(const model::Visual& visual);

}  // namespace kavro_core::edits
