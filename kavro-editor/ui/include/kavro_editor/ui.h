#pragma once
// The interface's drawing surface: rectangles, colours, interaction responses, the accessibility record and the
// `Ui` handle every widget draws with (its floating and scroll areas in ui_areas.h). The GUI toolkit itself stays
// inside the sources.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kavro_os/window.h"

namespace kavro_editor::ui {

/// A rectangle in points from the top-left corner of the window's content area.
struct Rect {
    float min_x = 0;
    float min_y = 0;
    float max_x = 0;
    float max_y = 0;

    [[nodiscard]] float width() const { return max_x - min_x; }
    [[nodiscard]] float height() const { return max_y - min_y; }
    [[nodiscard]] float center_x() const { return (min_x + max_x) * 0.5f; }
    [[nodiscard]] float center_y() const { return (min_y + max_y) * 0.5f; }
    [[nodiscard]] bool contains(float x, float y) const { return x >= min_x && x < max_x && y >= min_y && y < max_y; }
    [[nodiscard]] bool overlaps(const Rect& o) const {
        return min_x < o.max_x && o.min_x < max_x && min_y < o.max_y && o.min_y < max_y;
    }
    static Rect xywh(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    bool operator==(const Rect&) const = default;
};

/// An 8-bit RGBA colour with premultiplied alpha.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    static constexpr Color hex(std::uint32_t rgb) {
        return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), 255};
    }
    /// Every channel (alpha too) multiplied by `f`, rounded, at most 255.
    [[nodiscard]] Color times(float f) const;
    bool operator==(const Color&) const = default;
};
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color TRANSPARENT{0, 0, 0, 0};

/// Which painter layer a `Ui` draws on: the page, the floating overlays above it, or the tooltip layer on top.
enum class Layer { Main, Foreground, Tooltip };

/// What happened to an interactive area in this frame.
struct Response {
    std::uint32_t id = 0;
    Rect rect;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;  ///< the primary button is held on it
    bool clicked = false;  ///< primary click (released over the area)
    bool secondary_clicked = false;
    bool double_clicked = false;
    bool drag_started = false;  ///< the primary button was pressed on it and moved past the drag threshold
    bool dragged = false;
    bool drag_stopped = false;
};

/// Accessibility record of one frame: every painted text and every clickable area, for outside tools and tests.
namespace a11y {

enum class Role { Button, Label, RadioButton, TextField, CheckBox, Slider, Image };

struct Node {
    std::uint32_t id = 0;
    Role role = Role::Label;
    std::string label;
    Rect bounds;
    bool enabled = true;
    std::optional<bool> checked;  ///< radio buttons and check boxes only
};

class Tree {
  public:
    void clear() { nodes_.clear(); }
    void add(Node node) { nodes_.push_back(std::move(node)); }
    [[nodiscard]] const std::vector<Node>& nodes() const { return nodes_; }
    /// The node with this id, or null.
    [[nodiscard]] const Node* find(std::uint32_t id) const;
    /// The first node with this label (and role, when given), or null.
    [[nodiscard]] const Node* find_label(std::string_view label, std::optional<Role> role = std::nullopt) const;

  private:
    std::vector<Node> nodes_;
};

}  // namespace a11y

/// A texture with its size in pixels.
struct Texture {
    kavro_os::window::TextureId id = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Texture&) const = default;
};

namespace detail {
class SvgWorker;
}

/// An SVG document to rasterise ahead of its first use: the address it is painted under, its text and its pixel size.
struct SvgDocument {
    std::string address;
    std::string svg;
    int size_px = 0;
};

/// The GUI state of the one window: the window context of this frame, the accessibility record and the picture
/// loader's cache of rasterised SVG documents (one texture per address and pixel size). SVG documents are
/// rasterised on a worker thread, never on the UI thread.
class Gui {
  public:
    explicit Gui(kavro_os::window::Context& window);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    [[nodiscard]] kavro_os::window::Context& window() const { return *window_; }
    /// Points the state at this frame's window context, clears the accessibility record and counts the frame.
    void begin_frame(kavro_os::window::Context& window);
    /// The number of frames begun (0 before the first).
    [[nodiscard]] std::uint64_t frame() const { return frame_; }
    [[nodiscard]] a11y::Tree& a11y() { return a11y_; }
    [[nodiscard]] const a11y::Tree& a11y() const { return a11y_; }

    /// The texture of an SVG document rasterised at `size_px` × `size_px`, one per address and size. A new address
    /// and size is handed to the worker: none is given until its pixels are ready (the window is then woken for a
    /// frame), and none when the document cannot be rasterised (remembered, not retried).
    [[nodiscard]] std::optional<Texture> svg(std::string_view address, std::string_view svg, int size_px);
    /// Has the worker rasterise these documents after the ones a frame waits for, so the frame that first paints
    /// them only uploads ready pixels.
    void prepare_svgs(std::vector<SvgDocument> documents);
    /// Blocks until the worker has rasterised everything handed to it so far.
    void wait_for_svgs();
    /// How many SVG textures were made or refused (each address and size once).
    [[nodiscard]] std::size_t svg_count() const { return svgs_.size(); }

    /// The hover text shown this frame: its text, where it is drawn and the control it explains.
    struct Tip {
        std::string text;
        Rect rect;
        Rect control;
    };
    /// Notes an area under the pointer this frame; the latest clickable one is the control a tooltip explains, else
    /// the outermost area that only shows: words drawn on a row that does nothing are part of the row.
    void note_hovered(const Rect& rect, bool clickable);
    [[nodiscard]] std::optional<Rect> hovered_control() const { return hovered_click_ ? hovered_click_ : hovered_any_; }
    void set_tip(Tip tip) { tip_ = std::move(tip); }
    [[nodiscard]] const std::optional<Tip>& tip() const { return tip_; }

  private:
    kavro_os::window::Context* window_;
    std::uint64_t frame_ = 0;
    a11y::Tree a11y_;
    std::optional<Rect> hovered_click_;
    std::optional<Rect> hovered_any_;
    std::optional<Tip> tip_;
    std::map<std::pair<std::string, int>, std::optional<Texture>> svgs_;
    std::unique_ptr<detail::SvgWorker> worker_;
};

/// Hashing of widget keys: a key is a tuple whose first member names the widget family, followed by what makes
/// the instance unique; it is hashed together with the id of the area that draws it.
namespace detail {
std::uint32_t mix_bytes(std::uint32_t seed, char tag, const void* data, std::size_t size);
inline std::uint32_t mix(std::uint32_t seed, std::string_view s) { return mix_bytes(seed, 's', s.data(), s.size()); }
inline std::uint32_t mix(std::uint32_t seed, const char* s) { return mix(seed, std::string_view(s)); }
inline std::uint32_t mix(std::uint32_t seed, const std::string& s) { return mix(seed, std::string_view(s)); }
inline std::uint32_t mix(std::uint32_t seed, bool b) { return mix_bytes(seed, 'b', &b, 1); }
inline std::uint32_t mix(std::uint32_t seed, char c) { return mix_bytes(seed, 'c', &c, 1); }
template <class I>
requires std::is_integral_v<I> std::uint32_t mix(std::uint32_t seed, I i) {
    const auto v = static_cast<std::int64_t>(i);
    return mix_bytes(seed, 'i', &v, sizeof v);
}
}  // namespace detail

/// The area a widget draws in: the GUI state, the area's id (the salt of its widgets' ids) and the layer.
class Ui {
  public:
    Ui(Gui& gui, std::uint32_t id, Layer layer = Layer::Main) : gui_(&gui), id_(id), layer_(layer) {}

    [[nodiscard]] Gui& gui() const { return *gui_; }
    [[nodiscard]] std::uint32_t id() const { return id_; }
    [[nodiscard]] Layer layer() const { return layer_; }
    /// The id of a widget of this area with the given key.
    template <class... Parts>
    [[nodiscard]] std::uint32_t id_of(const Parts&... parts) const {
        std::uint32_t seed = id_;
        ((seed = detail::mix(seed, parts)), ...);
        return seed == 0 ? 1 : seed;
    }
    /// A child area whose widgets' ids are salted with `salt`, on the same or another layer.
    [[nodiscard]] Ui child(std::string_view salt, std::optional<Layer> layer = std::nullopt) const {
        return Ui(*gui_, id_of(salt), layer.value_or(layer_));
    }

  private:
    Gui* gui_;
    std::uint32_t id_;
    Layer layer_;
};

/// Opens the full-window root area of a frame (call between the toolkit's frame start and end); close it with
/// `end_root`.
[[nodiscard]] Ui begin_root(Gui& gui);
void end_root();
/// The window's content rectangle.
[[nodiscard]] Rect content_rect();

/// Painting primitives on the area's layer.
void fill_rect(const Ui& ui, const Rect& rect, Color color, float radius = 0);
void stroke_rect(const Ui& ui, const Rect& rect, Color color, float radius, float width);
/// A square-cornered rectangle whose colour blends between its four corners (top left, top right, bottom right,
/// bottom left).
void gradient_rect(const Ui& ui, const Rect& rect, Color top_left, Color top_right, Color bottom_right,
                   Color bottom_left);
void line(const Ui& ui, float x0, float y0, float x1, float y1, Color color, float width);
/// A filled convex polygon through `points` (x, y pairs in order; fewer than three paint nothing).
void fill_convex(const Ui& ui, std::span<const std::pair<float, float>> points, Color color);
/// Paints a texture over `rect` with texture coordinates from (u0, v0) to (u1, v1), tinted.
void image(const Ui& ui, const Texture& texture, const Rect& rect, float u0, float v0, float u1, float v1, Color tint,
           float radius = 0);
/// A soft shadow under a rounded rectangle: `color` spread over `blur` points, moved by (dx, dy).
void shadow(const Ui& ui, const Rect& rect, Color color, float radius, float dx, float dy, float blur);

/// Limits painting of the area to `rect` (within the current limit) until `pop_clip`.
void push_clip(const Ui& ui, const Rect& rect);
void pop_clip(const Ui& ui);

/// The GUI clock of this frame, in seconds since the interface started.
[[nodiscard]] double clock();

/// The pointer position, when it is over the window.
[[nodiscard]] std::optional<std::pair<float, float>> pointer();
/// Whether the primary button went down in this frame.
[[nodiscard]] bool pointer_pressed();
/// Whether a pointer button went down or up in this frame.
[[nodiscard]] bool pointer_changed();
/// Whether a text field holds the keyboard in this frame (keys then type into it rather than run commands): one
/// that held it at the end of the last frame, holds it now, or asked for it in this frame or the last.
[[nodiscard]] bool keyboard_taken();
/// A text field asks for the keyboard: it counts as held from now until the field has it.
void keyboard_asked();
/// Whether a text field holds the keyboard now: what is typed goes into it (a field that only asked does not yet).
[[nodiscard]] bool typing_into_field();
/// A number naming the current toolkit context for its whole life, never given to another one: a context made at the
/// address of an ended one counts frames from 0 again, so state kept by frame number across frames keeps this with
/// it (UI thread only).
[[nodiscard]] std::uint64_t context_serial();

/// Shows `text` as hover text this frame, in place of any shown earlier in the frame: just above the control under
/// the pointer (under it when the window has no room above), kept inside the window, never over the control nor
/// over what lies under it.
void tooltip(const Ui& ui, std::string_view text);
/// The same hover text placed by `rect`: a card's tip that explains the whole card.
void tooltip_by(const Ui& ui, const Rect& rect, std::string_view text);
/// Sets the pointer to the pointing hand for this frame.
void pointing_hand();
/// Sets the pointer to the sign that what it carries cannot be let go here, for this frame.
void not_allowed();

}  // namespace kavro_editor::ui

#include "kavro_editor/ui_areas.h"
