#include "kavro_core/picture.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::picture {

Picture picture_of(const json::Object& item) {
    Picture p;
    p.frame_blend = json::flag_of(item, FRAME_BLEND);
    if (auto n = json::num_of(item, DENOISE); n && std::isfinite(*n) && *n > 0) p.denoise = std::min(*n, 100.0);
    if (auto e = json::num_of(item, ENHANCE); e && std::isfinite(*e) && *e >= 1) p.enhance = std::min(*e, 100.0);
    if (json::flag_of(item, CUTOUT)) {
        p.cutout = Cutout::Fast;
    } else if (json::str_of(item, CUTOUT) == std::optional<std::string_view>("better")) {
        p.cutout = Cutout::Better;
    }
    return p;
}

}  // namespace kavro_core::picture
