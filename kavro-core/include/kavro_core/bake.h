// Baking: a run of neighbouring main-track cuts rendered into one media file and replaced by a single cut playing
// it. The three pure steps around the render: checking the picked range, preparing the cuts handed to the
// renderer, and building the main track with the baked cut once the file exists.
#pragma once

#include "kavro_core/model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_core::bake {

/// Why a pick cannot be baked.
enum class BakeWhy : std::uint8_t { NothingPicked, NotSideBySide, GapInside, SplitsCompound };

/// The sentence the editor shows for each refusal, in `BakeWhy` order.
inline constexpr std::array<std::string_view, 4> BAKE_WHY_MESSAGES = {
    "Pick clips on the main track first.",
    "Pick clips side by side \u2014 these have others between them.",
    "A gap is in the way \u2014 close it first.",
    "Pick the whole compound clip, or none of it.",
};

[[nodiscard]] constexpr std::string_view message(BakeWhy why) {
    return BAKE_WHY_MESSAGES[static_cast<std::size_t>(why)];
}

/// A range of cut indexes, both ends included.
using Range = std::pair<std::size_t, std::size_t>;

/// The unbroken run of picked cuts (indexes past the track ignored), or why it cannot be baked.
[[nodiscard]] std::variant<Range, BakeWhy> bake_run(const lists::List<model::Item>& cuts,
                                                    const std::vector<std::size_t>& picked);

/// The cuts of the range as the renderer takes them: numbered from 0, moved to begin at 0, the first without its
/// "transitionIn" (that stays on the main track). `range_start` is the first cut's start.
[[nodiscard]] lists::List<model::Item> bake_input(lists::List<model::Item> range, double range_start);

/// Whether the rendered file has sound.
enum class Sound { No, Yes };

/// The track with the cuts `first` … `last` replaced by one cut playing `rendered` over their time, keeping the
/// first cut's keyword, phrase and transition, marked "chosen".
[[nodiscard]] lists::List<model::Item> baked_timeline(const lists::List<model::Item>& cuts, std::size_t first,
                                                      std::size_t last, model::Visual rendered, Sound sound);

}  // namespace kavro_core::bake
