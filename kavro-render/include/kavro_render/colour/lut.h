// Colour look-up tables as the renderer samples them, and the LUT filter in use on a clip.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_render::colour::lut {

/// One table: `size` entries per axis (a 1-D table has `size` rows, a 3-D table size^3 rows with red fastest),
/// each red, green, blue; inputs are mapped from the domain [min, max] per channel.
struct LutTable {
    std::uint32_t size = 0;
    std::vector<float> data;
    std::array<float, 3> min{0, 0, 0};
    std::array<float, 3> max{1, 1, 1};
    bool operator==(const LutTable&) const = default;
};

/// A look-up table in memory: an optional 1-D shaper and an optional 3-D table; immutable once built.
struct Lut {
    std::optional<LutTable> table1;
    std::optional<LutTable> table3;
    bool operator==(const Lut&) const = default;
};

/// The LUT filter of a clip as drawn. Equality compares the tables by value.
struct ActiveLut {
    std::string key;  ///< identifies the table's content
    std::shared_ptr<const Lut> lut;
    double amount = 1;  ///< strength 0..1
    bool skin = false;  ///< protect skin tone
    bool operator==(const ActiveLut& o) const {
        return key == o.key && amount == o.amount && skin == o.skin &&
               (lut == o.lut || (lut && o.lut && *lut == *o.lut));
    }
};

}  // namespace kavro_render::colour::lut
