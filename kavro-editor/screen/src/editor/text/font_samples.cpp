/*
 * Draws a few words in a given font family and colour as a small picture tile. `sample` builds the
 * tile's key and gives the shelf a function that describes the sample, while the shelf gets its
 * drawing function from `sample_drawing`, which has none to give until the fonts are loaded.
 */
#include "kavro_editor/editor/text/font_samples.h"

#include <fmt/format.h>

#include "kavro_text/canvas.h"
#include "kavro_text/layout.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::text::font_samples {

namespace {

using Shelf = tile_shelf::Shelf<Sample>;

std::optional<Shelf::Draw> sample_drawing() {
    const auto world = kavro_text::live::world();
    if (!world || !world->fonts) return std::nullopt;  // the fonts are still loading
    // Holds the fonts by value, since `world` is a local that is gone when the shelf calls this.
    return Shelf::Draw([fonts = world->fonts](std::string_view, const Sample& s) {
        auto canvas = kavro_text::canvas::Canvas::create(SAMPLE_W, SAMPLE_H, fonts);
        if (!canvas) return tile_shelf::Picture{};
        canvas->set_font(kavro_text::layout::canvas_font(*fonts, s.family, false, 400, SAMPLE_H / 2.0));
        canvas->set_fill_color(s.colour);
        canvas->fill_text(s.words, 2, 0.68 * SAMPLE_H);
        return tile_shelf::Picture{SAMPLE_W, SAMPLE_H, canvas->rgba()};
    });
}

}  // namespace

SampleShelf::SampleShelf() : Shelf(sample_drawing, "font-sample-", {8, 12}) {}

std::optional<ui::Texture> sample(SampleShelf& shelf, std::string_view family, std::string_view words,
                                  ui::Color colour) {
    // Red (255, 0, 0) becomes "#ff0000"; alpha takes no part in the key or the drawing.
    const std::string hex = fmt::format("#{:02x}{:02x}{:02x}", colour.r, colour.g, colour.b);
    return shelf.tile(fmt::format("{}|{}|{}", family, words, hex), [&] {
        return Sample{std::string(family), std::string(words), hex};
    });
}

}  // namespace kavro_editor::editor::text::font_samples
