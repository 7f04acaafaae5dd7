// Any item JSON read as an effect or filter preset, then resolved with its own default control values and built
// into passes at one moment: nothing may crash, hang or read out of bounds, and no pass may carry a number that is
// not finite.

#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_qm;
    auto parsed = kavro_core::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    auto item = kavro_core::library::kept_item_of(*parsed);
    if (!item) return 0;
    kavro_core::library::Library lib;
    lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
    const auto q = library::QmLibrary::of(lib);
    for (const auto& f : q.filters) (void)q.packed("qm:" + f->id, 0.75);
    for (const auto& e : q.effects) {
        const auto stored = effects::resolve::preset_defaults(*e);
        auto resolved = effects::resolve::resolve_item(*e, stored, "normal", 3, 1, 1);
        if (!resolved) continue;
        for (const auto& layer : resolved->layers) {
            effects::FrameInput in{&layer.values, 1.5, 4, 0.375, 45, 30, layer.seed, {320, 180}};
            for (const auto& pass : layer.prim->passes(in)) {
                if (pass.scale && !std::isfinite(*pass.scale)) __builtin_trap();
                for (const auto& [name, values] : pass.uniforms) {
                    for (const float v : values) {
                        if (!std::isfinite(v)) __builtin_trap();
                    }
                }
            }
        }
    }
    return 0;
}
