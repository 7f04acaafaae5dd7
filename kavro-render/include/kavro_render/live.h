// Live layers: layers with no file to decode (text, shapes, charts, captions, the extras of a screen recording),
// described by a record that the host turns into a picture on the CPU. The payload of each kind of live layer
// belongs to the library that draws it and reaches the planner through the graphic reader installed with
// `set_graphic_reader`.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_render::live {

struct LiveDraw;

/// A live layer drawn on the CPU, already laid out in frame pixels.
struct LivePicture {
    std::vector<std::uint8_t> rgba;  ///< width × height × 4 bytes, straight alpha, rows from the top
    std::int32_t x = 0;              ///< frame column of the left edge; may be negative
    std::int32_t y = 0;              ///< frame row of the top edge; may be negative
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// What a live layer draws.
enum class LiveKind : std::uint8_t { Text, Shape, Captions, Chart, Pointer, Keys, Backdrop, Device };

/// The drawing payload of a live layer, provided by the library that knows the kind (text and shape items,
/// charts, caption layouts, screen-recording extras). Immutable once made; shared between plans.
class LivePayload {
  public:
    virtual ~LivePayload() = default;
    /// Equality of payloads of the same kind, by value.
    [[nodiscard]] virtual bool equals(const LivePayload& other) const = 0;
    /// The canonical text form that enters the record's serial: every field in declaration order, numbers in
    /// their shortest round-trip form (a caption layout gives only its content hash).
    [[nodiscard]] virtual std::string text_form() const = 0;
    /// Draws the record on the CPU with the process's installed drawing world; none when it shows nothing.
    /// Called on any thread; pure: the same record gives the same picture.
    [[nodiscard]] virtual std::optional<LivePicture> picture(const LiveDraw& draw) const {
        (void)draw;
        return std::nullopt;
    }
};

/// What to draw, with its payload.
struct LiveWhat {
    LiveKind kind = LiveKind::Text;
    std::shared_ptr<const LivePayload> payload;

    bool operator==(const LiveWhat& o) const {
        return kind == o.kind && (payload == o.payload || (payload && o.payload && payload->equals(*o.payload)));
    }
};

/// One live layer of a plan.
struct LiveDraw {
    std::string id;  ///< the overlay's id for items, the caption track id for captions
    LiveWhat what;
    std::pair<double, double> rest{0, 0};  ///< the item's own size at rest, project pixels
    double t = 0;                          ///< seconds to draw at (0 for an item without motion)
    double duration = 0;                   ///< the layer's length on the timeline (0 for captions)
    std::array<double, 6> place{1, 0, 0,
                                1, 0, 0};  ///< item space to frame pixels: x' = a·x + c·y + e, y' = b·x + d·y + f
    double box_w = 0;                      ///< width of the box the item is fitted into, frame pixels
    std::pair<std::uint32_t, std::uint32_t> frame{0, 0};
    std::optional<std::array<std::pair<double, double>, 4>> clip;  ///< visible quadrilateral of a cropped layer

    bool operator==(const LiveDraw&) const = default;

    /// The key of the record's picture: a hash of its canonical text form; equal records give equal serials.
    [[nodiscard]] std::uint64_t serial() const;
    /// The canonical text form of the record.
    [[nodiscard]] std::string text_form() const;
    /// The record's picture, drawn by its payload; none when there is nothing to draw.
    [[nodiscard]] std::optional<LivePicture> picture() const;
};

/// A text, shape or chart graphic read for drawing.
struct Graphic {
    LiveWhat what;
    bool moving = false;  ///< false for a graphic without motion, which is drawn at time 0 on every frame
};

/// Reads an overlay's graphic object (already carrying its keyed colours and sizes) as the kind the planner chose
/// by its "kind" text: `Text` for "glyphworks", `Chart` for "chart", `Shape` for "glyphworks-shape". None when it
/// does not read. Called on any planning thread.
using GraphicReader = std::function<std::optional<Graphic>(LiveKind kind, const kavro_core::json::Object& graphic)>;

/// Installs the process-wide graphic reader (the text library installs its own at start); none removes it, and
/// without a reader text, shape and chart overlays plan to nothing.
void set_graphic_reader(std::shared_ptr<const GraphicReader> reader);
/// The installed reader, or none.
[[nodiscard]] std::shared_ptr<const GraphicReader> graphic_reader();

}  // namespace kavro_render::live
