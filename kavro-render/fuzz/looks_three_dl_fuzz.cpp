// .3dl files come from anywhere the user found them: reading must never crash, and what it accepts must be a full
// table in 0..1 that the .cube writer turns into text the .cube reader takes back.
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/lut.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_render::colour;
    const auto parsed = cube::parse_three_dl(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) {
        if (cube::reason(parsed.error()).empty()) std::abort();
        return 0;
    }
    if (!parsed->table3 || parsed->table1) std::abort();
    const lut::LutTable& t = *parsed->table3;
    if (t.data.size() != std::size_t{t.size} * t.size * t.size * 3) std::abort();
    for (const float v : t.data) {
        if (!(v >= 0 && v <= 1)) std::abort();
    }
    if (t.size <= 17) {
        const auto back = cube::parse_cube(cube::serialize_cube(*parsed, "fuzz"));
        if (!back || !back->lut.table3 || back->lut.table3->size != t.size) std::abort();
    }
    return 0;
}
