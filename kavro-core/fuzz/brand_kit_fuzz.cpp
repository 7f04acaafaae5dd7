// A brand kit index read from the presets folder: arbitrary bytes give cleaned lists or none, the cleaned lists
// keep their limits, and written back they read the same again.
#include <cstdint>
#include <cstdlib>

#include "kavro_core/brand_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kit = kavro_core::brand_kit;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = kit::read_kit_text(text);
    if (!read) return 0;
    if (read->colours.size() > kit::MAX_COLOURS) std::abort();
    for (const auto& c : read->colours) {
        if (!kit::is_hex(c.hex) || c.name.empty()) std::abort();
    }
    for (const auto& f : read->files) {
        if (!kit::is_brand_id(f.id) || f.name.empty()) std::abort();
        if (f.width && !(*f.width > 0 && *f.width <= 100000)) std::abort();
    }
    const auto again = kit::read_kit_text(kit::kit_text(read->colours, read->files));
    if (!again || *again != *read) std::abort();
    return 0;
}
