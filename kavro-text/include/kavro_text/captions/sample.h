// The sample caption of a template's preview tile: a fixed four-word sentence laid out on a square picture with
// a copy of the template made for a small tile, played with the track's animations or the template's own.
#pragma once

#include "kavro_text/captions/layout.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"

#include <optional>
#include <string>
#include <variant>

namespace kavro_text::captions::sample {

/// The side of the square picture a sample is laid out on, pixels.
inline constexpr double SAMPLE_SIDE = 1080;

/// The template copied for a square tile: a large size (the fitting floor keeping its ratio to it), room for two
/// lines, no page entrance or exit, centred in the middle of the picture across 92 % of its width.
[[nodiscard]] types::CaptionTemplate tile_template(const types::CaptionTemplate& look);

/// What a sample shows: a library template by id, or a track's look.
using SampleOf = std::variant<std::string, settings::CaptionSettings>;

/// The layout of the sample sentence in that look, with its motion: the given animation choice, or for an
/// animated-style template its loop and word animations without its page entrance and exit.
[[nodiscard]] layout::CaptionLayout sample_layout(const SampleOf& of, const templates::CaptionLibrary& library,
                                                  layout::Measure& measure,
                                                  const std::optional<settings::AnimChoice>& choice = std::nullopt);

}  // namespace kavro_text::captions::sample
