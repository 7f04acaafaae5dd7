#pragma once
// The font lists' samples: each family's name drawn in its own face, off the UI thread on a tile shelf with the
// text world's fonts, and shown at half its pixel size.

#include <cstdint>
#include <string>
#include <string_view>

#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::text::font_samples {

/// A sample is drawn at this size in pixels and shown at half of it in points.
inline constexpr std::uint32_t SAMPLE_W = 600;
inline constexpr std::uint32_t SAMPLE_H = 52;

/// What one sample shows: `words` in `family` at 400, in the colour `colour` ("#rrggbb").
struct Sample {
    std::string family;
    std::string words;
    std::string colour;
};

/// The shelf of sample pictures.
class SampleShelf : public tile_shelf::Shelf<Sample> {
  public:
    SampleShelf();
};

/// The texture of the sample of `family` showing `words` in `colour`, once it is drawn; asked for on first sight.
[[nodiscard]] std::optional<ui::Texture> sample(SampleShelf& shelf, std::string_view family, std::string_view words,
                                                ui::Color colour);

}  // namespace kavro_editor::editor::text::font_samples
