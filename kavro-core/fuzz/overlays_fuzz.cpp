// Arbitrary text through the layer text reader and through load-time cleaning. A layer read from text must
// read back from what is written of it; a cleaned list must hold its promises.
#include "kavro_core/overlays.h"

#include <cstdint>
#include <cstdlib>
#include <set>

using namespace kavro_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto from_text = overlays::read_overlay_text(text);
    auto tree = json::parse(text);
    if (!tree) {
        if (from_text) std::abort();
        return 0;
    }
    if (from_text) {
        auto written = json::parse(overlays::write_overlay_text(*from_text));
        if (!written || !overlays::read_overlay(std::move(*written))) std::abort();
    }
    const double durations[] = {0, 10, 1e9};
    for (double duration : durations) {
        const auto out = overlays::sanitize_overlays(&*tree, duration);
        if (out.overlays.size() > overlays::MAX_OVERLAYS) std::abort();
        std::set<std::string> ids;
        for (std::size_t i = 0; i < out.overlays.size(); ++i) {
            const overlays::Overlay& o = out.overlays[i];
            if (o.lane >= overlays::MAX_LANES || !ids.insert(o.id).second) std::abort();
            if (!(o.start >= 0 && o.start < o.end && o.end <= duration + 0.000001)) std::abort();
            if (i > 0 && (o.lane < out.overlays[i - 1].lane || o.lane > out.overlays[i - 1].lane + 1)) std::abort();
            if (i > 0 && o.lane == out.overlays[i - 1].lane && o.start < out.overlays[i - 1].start) std::abort();
        }
        if (tree->is_array() && out.overlays.size() + out.dropped != tree->get_array().size()) std::abort();
    }
    return 0;
}
