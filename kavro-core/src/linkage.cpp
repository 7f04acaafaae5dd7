#include "kavro_core/linkage.h"

namespace kavro_core::linkage {

bool linked_overlay(const overlays::Overlay& layer, const LinkKinds& kinds) {
    // A screen recording stays in step with the narration it was recorded for, whatever the switches say.
    if (auto recording = json::str_of(layer.visual.extra, "recording"); recording && !recording->empty()) {
        return true;
    }
    const auto graphic = model::graphic_kind(layer.visual);
    if (!graphic) return kinds.pictures_and_videos;
    if (*graphic == "text" || *graphic == "chart" || *graphic == "glyphworks" || *graphic == "glyphworks-shape") {
        return kinds.texts;
    }
    return kinds.stickers;
}

}  // namespace kavro_core::linkage
