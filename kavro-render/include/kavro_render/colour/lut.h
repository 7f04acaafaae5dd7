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

using Rgb = std::array<double, 3>;

/// Tetrahedral interpolation in a 3-D table at a point of its normalised space (each axis clamped to 0..1).
[[nodiscard]] Rgb tetrahedral(const LutTable& table, double r, double g, double b);
/// A colour (in the LUT's input space) through the 1-D table, then the 3-D table; not clamped afterwards.
[[nodiscard]] Rgb apply_lut(const Rgb& colour, const Lut& lut);
/// The LUT with its 3-D table brought down to at most `n` points per axis; unchanged when already small enough.
[[nodiscard]] Lut resample_lut(const Lut& lut, std::uint32_t n);
/// A 3-D table of `n` points per axis sampled from a colour function on [0, 1]³, each channel clamped to 0..1.
[[nodiscard]] Lut sample_lut(Rgb (*f)(const Rgb&), std::uint32_t n);

}  // namespace kavro_render::colour::lut
