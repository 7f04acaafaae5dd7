// The 2D drawing surface every text, shape, chart, caption, card and picture background is painted on: a stack
// of drawing states, one current path in device pixels, and operations that fill, stroke, clip, draw pictures
// and draw text at once into premultiplied RGBA pixels (Cairo rasterises).
#pragma once

#include "kavro_text/canvas/color.h"
#include "kavro_text/canvas/composite.h"
#include "kavro_text/canvas/filter.h"
#include "kavro_text/canvas/path.h"
#include "kavro_text/error.h"
#include "kavro_text/fonts/book.h"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_text::canvas {

using color::Rgba;
using filter::FilterOp;
using fonts::book::BookPtr;
using fonts::book::FontSpec;

/// A premultiplied RGBA picture, 8 bits a channel, rows top to bottom, packed.
struct Pixmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> data;  ///< width × height × 4 bytes
    bool operator==(const Pixmap&) const = default;
};
using PixmapPtr = std::shared_ptr<const Pixmap>;

/// A 2D transform mapping (x, y) to (a·x + c·y + e, b·x + d·y + f), the order of canvas setTransform.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    bool operator==(const Affine&) const = default;
    /// A copy moved by (dx, dy) in its own user units.
    [[nodiscard]] Affine translate(double dx, double dy) const;
    [[nodiscard]] Point apply(double x, double y) const;
};

using Stop = std::pair<float, Rgba>;  ///< offset 0 to 1 and colour
struct Solid {
    Rgba color{0, 0, 0, 1};
};
struct Linear {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<Stop> stops;
};
/// A two-point conical gradient: from (x0, y0) with radius 0 to the circle at (x1, y1) with radius `r`.
struct Radial {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0;
    std::vector<Stop> stops;
};
/// A picture repeated in both directions, placed by `transform` in user space.
struct Pattern {
    Affine transform;
    PixmapPtr image;
};
using Style = std::variant<Solid, Linear, Radial, Pattern>;

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, MiterClip, Round, Bevel };
enum class TextAlign : std::uint8_t { Left, Right, Center, Start, End };
enum class TextBaseline : std::uint8_t { Alphabetic, Top, Middle, Bottom, Hanging, Ideographic };
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

/// An 8-bit coverage mask of the canvas's size.
struct Mask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> data;
};

/// One drawing state; `save` copies it whole (the clip and pattern pictures are shared, not copied).
struct State {
    Affine transform;
    Style fill_style = Solid{};
    Style stroke_style = Solid{};
    float alpha = 1;
    Composite composite = Composite::SourceOver;
    float line_width = 1;
    LineCap line_cap = LineCap::Butt;
    LineJoin line_join = LineJoin::Miter;
    float miter_limit = 10;
    std::vector<float> dash;  ///< user units; always an even count
    float dash_offset = 0;
    Rgba shadow_color{0, 0, 0, 0};
    float shadow_blur = 0;  ///< the Gaussian standard deviation is half of it
    float shadow_x = 0;     ///< device pixels
    float shadow_y = 0;
    std::vector<FilterOp> filters;
    std::shared_ptr<const Mask> clip;  ///< null: no clipping
    std::optional<FontSpec> font;      ///< "10px sans-serif" at first
    float letter_spacing = 0;
    bool rtl = false;
    TextAlign text_align = TextAlign::Start;
    TextBaseline text_baseline = TextBaseline::Alphabetic;
    bool smoothing = true;
    bool no_darken = false;
};

/// One glyph ready to paint: its outline in device pixels and how far a filled glyph grows on every side.
struct DrawnGlyph {
    Path path;
    float widen = 0;
};

struct FillOp {
    Path path;  ///< device pixels
    FillRule rule = FillRule::NonZero;
};
struct StrokeOp {
    Path path;  ///< user units
};
struct GlyphsOp {
    std::vector<DrawnGlyph> glyphs;
    bool fill = true;
};
struct ImageOp {
    const Pixmap* image = nullptr;  ///< borrowed for the call
    std::array<float, 6> transform{1, 0, 0, 1, 0, 0};
    bool smooth = false;
};
/// One painting operation.
using Op = std::variant<FillOp, StrokeOp, GlyphsOp, ImageOp>;

/// The current path with its subpath bookkeeping.
struct CurrentPath {
    Path path;
    std::size_t subpath_start = 0;  ///< index into path.points
    bool subpath_pending = true;
};

/// Canvas sides above this, or an area above MAX_AREA, are refused: the rasteriser cannot address more.
inline constexpr std::uint32_t MAX_SIDE = 32767;
inline constexpr std::uint64_t MAX_AREA = std::uint64_t{1} << 28;

/// The drawing surface. One drawing job and one thread at a time, reading the pixels included: ops that draw
/// through a layer of their own may be held back so that their layers are made on several threads at once, and
/// are laid down, in order, before the pixels are read.
class Canvas {
  public:
    /// A transparent canvas; a side of 0 is raised to 1. Fails with one sentence when a side is above MAX_SIDE
    /// or the area above MAX_AREA.
    [[nodiscard]] static tl::expected<Canvas, TextError> create(std::uint32_t width, std::uint32_t height,
                                                                BookPtr book);
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;
    ~Canvas();

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    [[nodiscard]] const fonts::book::FontBook& book() const { return *book_; }
    /// The shared font book, for working canvases of the same drawing job.
    [[nodiscard]] const BookPtr& book_ptr() const { return book_; }

    /// The pixels unpremultiplied (straight alpha RGBA).
    [[nodiscard]] std::vector<std::uint8_t> rgba() const;
    /// A pixel rectangle: columns [x0, x1), rows [y0, y1).
    struct PixelBox {
        std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const PixelBox&) const = default;
    };
    /// The smallest box holding every pixel that is not fully transparent; nothing when all are.
    [[nodiscard]] std::optional<PixelBox> ink_box() const;
    /// The pixels of a box (cut to the canvas) unpremultiplied, row by row.
    [[nodiscard]] std::vector<std::uint8_t> rgba(const PixelBox& box) const;
    /// The premultiplied pixels; the canvas is left empty.
    [[nodiscard]] Pixmap into_pixmap() &&;
    /// A premultiplied copy of the pixels.
    [[nodiscard]] Pixmap pixmap() const;
    /// Makes the canvas as a new one of its size and font book: every pixel transparent, the state, its stack and
    /// the path as at the start, and nothing held back. Lets one canvas serve frame after frame.
    void clear();

    // State stack.
    void save();
    void restore();
    State state;

    // Transforms, multiplied on the right of the current one.
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);  ///< positive turns clockwise on screen

    // Styles and settings; inputs that do not read change nothing.
    void set_fill(Style style) { state.fill_style = std::move(style); }
    void set_fill_color(std::string_view css);
    void set_stroke_color(std::string_view css);
    void set_line_dash(const std::vector<float>& values);
    void set_font(std::string_view css);
    void set_alpha(float value);
    void set_line_width(double value);
    void set_letter_spacing(float value);
    void set_composite(std::string_view name);
    /// Replaces the filter list with the one read from a CSS filter text.
    void set_filter(std::string_view css);

    // Path building, every point mapped through the current transform as it is added.
    void begin_path();
    void close_path();
    void move_to(double x, double y);
    void line_to(double x, double y);
    void quad_to(double cx, double cy, double x, double y);
    void bezier_to(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void arc_to(double x1, double y1, double x2, double y2, double radius);
    void ellipse(double cx, double cy, double rx, double ry, double rotation, double start, double end,
                 bool anticlockwise);
    void rect(double x, double y, double w, double h);
    /// Radii of the top-left, top-right, bottom-right and bottom-left corners.
    void round_rect4(double x, double y, double w, double h, std::array<double, 4> radii);
    [[nodiscard]] const CurrentPath& path() const { return path_; }

    // Painting.
    void fill_rule(FillRule rule);
    void fill() { fill_rule(FillRule::NonZero); }
    void fill_rect(double x, double y, double w, double h);
    void stroke();
    void stroke_rect(double x, double y, double w, double h);
    void clip_rule(FillRule rule);
    void draw_pixmap(const Pixmap& image, double x, double y);
    /// Draws another canvas's pixels as `draw_pixmap(source.pixmap(), x, y)` does, without the copy when the state
    /// draws them as they are (full opacity, no filter, no shadow).
    void draw_canvas(const Canvas& source, double x, double y);
    void draw_pixmap_part(const Pixmap& image, double sx, double sy, double sw, double sh, double dx, double dy,
                          double dw, double dh);
    /// Paints one op with the current state, taking the fill style when `use_fill_style` and the stroke style
    /// otherwise.
    void run(const Op& op, bool use_fill_style);

    // Text on one line (font, spacing, direction, alignment and baseline of the state).
    void fill_text(std::string_view text, double x, double y);
    void stroke_text(std::string_view text, double x, double y);

    struct Surface;

  private:
    Canvas(std::uint32_t width, std::uint32_t height, BookPtr book);
    void begin_segment();
    void paint_layered(const Op& op, bool use_fill_style);
    /// Makes the layers of held-back ops and lays everything held back on the pixels, in painting order. Every
    /// look at the pixels comes after it.
    void flush() const;

    /// Layered ops held back at most before they are drawn: a glyph pass of a long title in one go.
    static constexpr std::size_t MAX_BATCH = 64;

    std::uint32_t width_ = 1;
    std::uint32_t height_ = 1;
    std::unique_ptr<Surface> surface_;
    std::vector<State> stack_;
    CurrentPath path_;
    BookPtr book_;
};

}  // namespace kavro_text::canvas
