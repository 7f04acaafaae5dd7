// LUT files come from anywhere the user found them: reading must never crash, and what it accepts must hold as
// many numbers as its sizes say and look up without leaving the tables.
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/lut.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The input's length is bounded by the run (kavro_fuzz_bounds), far enough past a megabyte that a reader whose
// memory grows with the number of lines, not with its table, runs out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_render::colour;
    const auto parsed = cube::parse_cube(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) {
        if (cube::reason(parsed.error()).empty()) std::abort();
        return 0;
    }
    const lut::Lut& l = parsed->lut;
    if (l.table1 && l.table1->data.size() != std::size_t{l.table1->size} * 3) std::abort();
    if (l.table3 && l.table3->data.size() != std::size_t{l.table3->size} * l.table3->size * l.table3->size * 3)
        std::abort();
    (void)lut::apply_lut({0.25, 0.5, 2}, l);
    if (l.table3 && l.table3->size <= 17) (void)lut::resample_lut(l, 5);
    return 0;
}
