#pragma once
// The crop window's rules as the session keeps them: the ratio presets, the box a preset gives, and the one step
// that writes a box as the clip's crop.

#include <optional>
#include <string_view>
#include <utility>

#include "kavro_editor/editor/target.h"
#include "kavro_render/rects.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::clip_windows {

/// The kept part of a clip's source frame: fractions, origin at the top left.
using Box = kavro_render::rects::Rect;

/// The fixed crop ratios, width over height.
inline constexpr std::pair<std::string_view, double> CROP_RATIOS[] = {
    {"16:9", 16.0 / 9}, {"9:16", 0.5625}, {"1:1", 1}, {"4:3", 4.0 / 3}, {"3:4", 0.75}, {"2.35:1", 2.35}};

/// The whole frame.
inline constexpr Box FULL{0, 0, 1, 1};

/// The ratio that locks drags for `key` ("free": none, "original": the source's own, else the table's).
[[nodiscard]] std::optional<double> lock_of(std::string_view key, double media_width, double media_height);
/// The box a ratio chip gives: the largest centred box of that ratio, the whole frame for "free"'s reset,
/// "original" and any size that is not above 0.
[[nodiscard]] Box ratio_box(std::string_view key, double media_width, double media_height);
/// The box the clip's crop keeps now (the whole frame without one); none when the target shows no media.
[[nodiscard]] std::optional<Box> box_of(const Session& s, const details::Target& target);
/// Writes `box` as the target's crop ("Crop of cut {n}", "Crop of the overlay on Overlay {n}"), merged with a
/// commit of the same window a moment before. False when nothing changed.
bool commit_crop(Session& s, const details::Target& target, const Box& box);

}  // namespace kavro_editor::editor::clip_windows
