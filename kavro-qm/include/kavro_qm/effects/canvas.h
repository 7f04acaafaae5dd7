#pragma once
// The surface a primitive paints its overlay on: a transparent frame-sized 2D canvas with a stack of drawing
// states, one current path in pixels and text drawn at once. The 2D canvas rasteriser lives above this library, so
// the renderer is handed a maker of these by its host.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_qm::effects {

enum class TextAlign : std::uint8_t { Left, Right, Center };
enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

/// Gradient stops: offset 0..1 and a CSS colour text.
using Stops = std::vector<std::pair<double, std::string>>;

class Canvas {
  public:
    virtual ~Canvas() = default;

    [[nodiscard]] virtual std::uint32_t width() const = 0;
    [[nodiscard]] virtual std::uint32_t height() const = 0;
    /// Makes the canvas as a new one of its size: every pixel transparent, the drawing state, its stack and the
    /// path as at the start. One canvas then serves frame after frame.
    virtual void clear() = 0;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    /// Positive turns clockwise on screen.
    virtual void rotate(double radians) = 0;
    virtual void scale(double sx, double sy) = 0;

    /// CSS colour texts; a text that does not read leaves the style as it was.
    virtual void set_fill_color(std::string_view css) = 0;
    virtual void set_stroke_color(std::string_view css) = 0;
    /// Gradient fills: colour stops (offset 0..1, CSS colour text; stops that do not read are left out) along the
    /// line from (x0, y0) to (x1, y1), or outwards from (cx, cy) to the circle of radius r about it.
    virtual void set_fill_linear(double x0, double y0, double x1, double y1, const Stops& stops) = 0;
    virtual void set_fill_radial(double cx, double cy, double r, const Stops& stops) = 0;
    /// Fills with a premultiplied RGBA8 picture of w × h pixels (rows from the top) whose pixel (x, y) lies on
    /// pixel (x, y) of the canvas.
    virtual void set_fill_picture(std::vector<std::uint8_t> premultiplied, std::uint32_t w, std::uint32_t h) = 0;
    /// Kept as it was when not finite or not above 0.
    virtual void set_line_width(double width) = 0;
    virtual void set_line_cap(LineCap cap) = 0;
    virtual void set_alpha(double alpha) = 0;
    /// A CSS font text ("700 43px monospace"); a text that does not read leaves the font as it was.
    virtual void set_font(std::string_view css) = 0;
    virtual void set_text_align(TextAlign align) = 0;
    /// Text is placed by the top of its em box (true) or by its alphabetic baseline.
    virtual void set_text_top(bool top) = 0;
    /// The shadow of what is painted next: a CSS colour (transparent black when it does not read), a blur length
    /// in pixels and an offset.
    virtual void set_shadow(std::string_view css, double blur, double dx, double dy) = 0;

    virtual void begin_path() = 0;
    virtual void close_path() = 0;
    virtual void move_to(double x, double y) = 0;
    virtual void line_to(double x, double y) = 0;
    virtual void quad_to(double cx, double cy, double x, double y) = 0;
    virtual void bezier_to(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    /// An elliptic arc from angle `start` to `end` (radians, clockwise on screen unless `anticlockwise`).
    virtual void ellipse(double cx, double cy, double rx, double ry, double rotation, double start, double end,
                         bool anticlockwise) = 0;
    virtual void rect(double x, double y, double w, double h) = 0;
    virtual void round_rect(double x, double y, double w, double h, double radius) = 0;

    virtual void fill(FillRule rule) = 0;
    virtual void stroke() = 0;
    virtual void fill_rect(double x, double y, double w, double h) = 0;
    virtual void stroke_rect(double x, double y, double w, double h) = 0;
    virtual void fill_text(std::string_view text, double x, double y) = 0;
    /// The advance width of a text in the current font; 0 without a font.
    [[nodiscard]] virtual double measure(std::string_view text) = 0;

    /// The pixels painted so far: premultiplied RGBA8, rows from the top, width × height × 4 bytes (as the GPU keeps
    /// pictures, so they go up without being converted twice).
    [[nodiscard]] virtual std::vector<std::uint8_t> premultiplied() const = 0;
};

/// Makes a transparent canvas of a size in pixels; none when the host has no 2D canvas to give.
using CanvasMaker = std::function<std::unique_ptr<Canvas>(std::uint32_t width, std::uint32_t height)>;

}  // namespace kavro_qm::effects
