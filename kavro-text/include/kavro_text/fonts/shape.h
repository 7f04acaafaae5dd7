// Shaping a string into positioned glyphs with font fallback per grapheme, and glyph outlines; both cached
// process-wide.
#pragma once

#include "kavro_text/canvas/path.h"
#include "kavro_text/fonts/book.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kavro_text::fonts::shape {

using book::FaceUse;
using book::FontBook;
using book::FontSpec;

enum class Direction { Ltr, Rtl };

/// One glyph of a shaped line.
struct ShapedGlyph {
    std::size_t use_index = 0;  ///< index into `Shaped::uses` of the face that made it
    std::size_t cluster = 0;    ///< byte offset in the whole string of its cluster
    std::uint32_t id = 0;       ///< glyph id in that face
    float x = 0;                ///< pixels from the line start to the glyph origin
    float y = 0;                ///< pixels below the baseline
    float advance = 0;          ///< pixels
};

/// One shaped string: glyphs in visual order, left to right.
struct Shaped {
    std::vector<FaceUse> uses;  ///< the fallback stack used
    std::vector<ShapedGlyph> glyphs;
    float width = 0;  ///< total advance in pixels, letter spacing included
    float size = 0;   ///< the font size in pixels it was shaped at
};

/// Shapes `text` on one line: each grapheme goes to the first face of the stack that has its characters, runs
/// of one face are shaped together, and `spacing` pixels follow every grapheme (turning ligatures off).
[[nodiscard]] Shaped shape(const FontBook& book, const FontSpec& spec, std::string_view text, Direction dir,
                           float spacing);
/// `shape`, cached process-wide by every input (at most 4001 entries; emptied when full).
[[nodiscard]] std::shared_ptr<const Shaped> shape_cached(const FontBook& book, const FontSpec& spec,
                                                         std::string_view text, Direction dir, float spacing);

using canvas::Path;
using canvas::Point;
/// A glyph's outline in font units, y down, at the face's "wght" value; null when it has none. Cached
/// process-wide (at most 20001 entries; emptied when full), absent outlines included.
[[nodiscard]] std::shared_ptr<const Path> outline(const FaceUse& use, std::uint32_t glyph);

/// Entries held by the two caches (shapes, outlines).
struct CacheSizes {
    std::size_t shapes = 0;
    std::size_t outlines = 0;
};
[[nodiscard]] CacheSizes cache_sizes();

/// Receives outline drawing commands in font units (y up) and builds a path with y down.
class Pen {
  public:
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float cx, float cy, float x, float y);
    void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void close();
    [[nodiscard]] Path& path() { return path_; }

  private:
    void begin_segment();
    Path path_;
    Point start_;
    bool closed_ = false;
};

}  // namespace kavro_text::fonts::shape
