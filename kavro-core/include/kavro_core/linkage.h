// Which overlay layers follow edits of the main track.
#pragma once

#include "kavro_core/overlays.h"

namespace kavro_core::linkage {

/// The user's link switches, in the order the link settings list them. Preferences keep them as an array of
/// eight booleans in this order.
struct LinkKinds {
    bool texts = true;
    bool stickers = true;
    bool pictures_and_videos = false;
    bool sounds = true;
    bool music = false;
    bool effects = false;
    bool filters = false;
    bool adjustments = false;

    bool operator==(const LinkKinds&) const = default;
};

/// True when the layer follows edits of the main track: always for a screen-recording layer (its visual keeps
/// a non-empty "recording" text); otherwise by the texts switch for text, chart and glyphworks graphics, the
/// stickers switch for any other graphic, and the pictures-and-videos switch for a layer with no graphic.
[[nodiscard]] bool linked_overlay(const overlays::Overlay& layer, const LinkKinds& kinds);

}  // namespace kavro_core::linkage
