#pragma once
// A grade and a strength packed for the "filterGrade" program: 24 four-float slots and a 16-bit curve table, and the
// primitive that draws it.

#include "kavro_qm/effects/types.h"
#include "kavro_qm/grade/params.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_qm::grade::pack {

/// Shared and immutable once made.
struct Packed {
    std::array<float, 96> slots{};
    /// 256 × 3 RGBA8 texels (red, green, blue rows), each a 16-bit level in red (high) and green (low); absent when
    /// the curves change nothing.
    std::shared_ptr<const std::vector<std::uint8_t>> lut;
    std::string lut_key = "identity";
    bool operator==(const Packed& o) const { return slots == o.slots && lut_key == o.lut_key; }
};

[[nodiscard]] Packed pack_stage(const params::Grade& grade, double strength);
/// Red, green and blue gains of a temperature and tint (−1..1 each); exactly 1, 1, 1 for 0, 0.
[[nodiscard]] std::array<double, 3> white_balance_gains(double temperature, double tint);
/// The monotone cubic through the points (x ascending); the input itself for fewer than two points.
[[nodiscard]] std::function<double(double)> curve_function(const params::Curve& points);
[[nodiscard]] std::vector<std::uint8_t> curve_lut(const params::Curve& master, const params::Curve& red,
                                                  const params::Curve& green, const params::Curve& blue);
/// "m…|r…|g…|b…": each curve's points as "x,y" joined by ";", rounded to four decimals.
[[nodiscard]] std::string curves_key(const params::Curve& master, const params::Curve& red, const params::Curve& green,
                                     const params::Curve& blue);
/// The curve table of four identity curves, made once.
[[nodiscard]] const std::shared_ptr<const std::vector<std::uint8_t>>& identity_lut();
/// A curve table as the "filterGrade" program reads it: texel i of a row holds the 16-bit levels of entries i and
/// i + 1 (entry 255 twice in the last texel), high and low bytes in red and green, then in blue and alpha, so that
/// each channel's curve is one texel read.
[[nodiscard]] std::vector<std::uint8_t> curve_pairs(const std::vector<std::uint8_t>& lut);

/// R'G'B' levels of one pixel, 0..1.
using Rgb = std::array<float, 3>;
/// Whether a packed grade is switched on and reads nothing but each pixel's own colour (no vignette, no grain): it is
/// then one function of the colour, the same at every place and moment of the frame.
[[nodiscard]] bool colour_only(const Packed& packed);
/// One pixel graded as the "filterGrade" program grades it, for a grade that is `colour_only`; the colour clamped to
/// 0..1 first, as a picture's texels are.
[[nodiscard]] Rgb grade_colour(const Packed& packed, Rgb colour);

/// Nodes along each channel of `colour_table`.
inline constexpr std::uint32_t TABLE_NODES = 33;
/// A `colour_only` grade worked out at 33 × 33 × 33 colours: RGBA8 texels, 33 × 33 wide and 33 high, the graded
/// colour of node (r, g, b) (each 0..32, level k / 32) at column 33 r + b of row g. Made once per grade and kept
/// for the frames after (safe from any thread); none for a grade that is not colour-only.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> colour_table(const Packed& packed);

/// Draws one packed grade as a single pass of "filterTable": reading its `colour_table` for a colour-only grade, and
/// for any other the table of its colour steps, working out its vignette, grain and strength.
class FilterPrimitive final : public effects::Primitive {
  public:
    /// How a grade is drawn: its colours through a table, or every step by the full program.
    enum class Way { Table, Program };
    explicit FilterPrimitive(std::shared_ptr<const Packed> packed, Way way = Way::Table);
    [[nodiscard]] std::string_view id() const override { return "filter"; }
    [[nodiscard]] const std::vector<effects::ParamDef>& params() const override;
    [[nodiscard]] std::vector<effects::PassSpec> passes(const effects::FrameInput& in) const override;
    [[nodiscard]] bool animated() const override { return packed_->slots[84] > 0; }

  private:
    std::shared_ptr<const Packed> packed_;
    Way way_;
    /// `curve_pairs` of the packed curves, for the full program.
    std::shared_ptr<const std::vector<std::uint8_t>> pairs_;
};

/// The drawn item of a packed grade; none when the grade is switched off (neutral, or strength 0).
[[nodiscard]] std::optional<effects::ResolvedItem> filter_item(std::shared_ptr<const Packed> packed,
                                                               FilterPrimitive::Way way = FilterPrimitive::Way::Table);

}  // namespace kavro_qm::grade::pack
