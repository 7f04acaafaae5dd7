#pragma once
// The backdrop behind a modal box: a soft, blurred copy of the window instead of a flat tint. The first frame of a
// modal asks the window for a screenshot; when it arrives it is blurred on the processor into a small picture,
// uploaded once as a texture and stretched behind the modal with a light veil. Until then, and whenever no picture
// can be had, the caller's tint is painted. The texture is freed once a frame passes without any modal.

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace kavro_editor::backdrop {

/// A blurred picture: straight RGBA bytes, alpha 255 throughout.
struct Picture {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    bool operator==(const Picture&) const = default;
};

/// The blurred copy of a screenshot: an 8 × 8 average shrink, then three horizontal and vertical 9-cell box passes
/// (edge cells repeated). None for a screenshot of 15 pixels or less in either direction.
[[nodiscard]] std::optional<Picture> blur(const kavro_os::window::Image& shot);

/// Whether modals get the blurred copy; false until the window shell turns it on, and then only the tint shows.
extern std::atomic<bool> ENABLED;

/// Once at the start of every frame: frees the texture when no modal painted a backdrop in the frame before.
void begin_frame(kavro_os::window::Context& window);

/// Paints the backdrop over `rect` (the blurred copy with a light veil, or `tint` until it exists).
void scrim(const ui::Ui& ui, const ui::Rect& rect, ui::Color tint);

/// Forgets the state (tests): no texture, no picture, nothing awaited.
void reset();

}  // namespace kavro_editor::backdrop
