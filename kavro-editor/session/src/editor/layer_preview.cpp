/*
 * Holds the layer shown as a preview, raising its serial only when the layer really differs from
 * the last.
 */
#include "kavro_editor/editor/layer_preview.h"

#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {

void show_layer_preview(Session& s, std::optional<kavro_core::overlays::Overlay> layer) {
    if (layer == s.layer_preview) return;
    s.layer_preview = std::move(layer);
    ++s.layer_preview_serial;
}

}  // namespace kavro_editor::editor
