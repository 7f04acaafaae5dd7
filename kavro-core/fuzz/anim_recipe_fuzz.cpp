// Arbitrary text through the recipe reader: whatever reads must stay within its limits, and its pose must keep
// every channel finite and inside its range at any progress.
#include "kavro_core/anim_recipe.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace kavro_core;
using namespace kavro_core::anim_recipe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree) return 0;
    const auto recipe = recipe_of(*tree);
    if (!recipe) return 0;
    if (recipe->waves.size() > MAX_WAVES) std::abort();
    for (const auto& [ch, frames] : recipe->keys) {
        if (frames.size() < 2 || frames.size() > MAX_KEYFRAMES + 2) std::abort();
        if (frames.front().time != 0 || frames.back().time != 1) std::abort();
    }
    for (double t : {-1.0, 0.0, 0.01, 0.5, 0.99, 1.0, 2.0}) {
        const ClipPose p = recipe->pose(PoseBox{0.1, 0.2, 0.7, 0.9}, t);
        const double values[] = {p.alpha, p.dx, p.dy, p.scale, p.rotate, p.sx, p.sy, p.blur};
        for (std::size_t i = 0; i < CHANNELS; ++i) {
            const ChRange r = range_of(static_cast<Ch>(i));
            if (!std::isfinite(values[i]) || values[i] < r.lo || values[i] > r.hi) std::abort();
        }
        if (p.reveal && !(p.reveal->second >= 0 && p.reveal->second <= 1)) std::abort();
    }
    return 0;
}
