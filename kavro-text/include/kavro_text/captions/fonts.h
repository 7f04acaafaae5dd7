// The caption fonts a track may name by id, the weights each family can draw, and the choice of the weight a
// family is drawn with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_text::captions::fonts {

/// Metadata of one font family of the content library.
struct FontMeta {
    std::vector<double> weights;  ///< available weights, in the item's order (may be empty)
    bool variable = false;        ///< any weight between the lightest and heaviest listed one can be drawn
    bool rtl = false;             ///< the family is for a right-to-left script
    bool operator==(const FontMeta&) const = default;
};

/// Font metadata of the library's font items, by family name as stored.
using FontTable = std::unordered_map<std::string, FontMeta>;

/// One caption font a track may name in its settings.
struct CaptionFont {
    std::string_view id;
    std::string_view family;
    bool rtl = false;
};

/// The built-in weights of a caption font family, for families the library gives no metadata for.
struct FamilyWeights {
    std::string_view family;
    std::span<const double> upright;
    std::span<const double> italic;
};

/// Every caption font a track may name, in menu order.
[[nodiscard]] std::span<const CaptionFont> caption_fonts();
/// The built-in weights of the caption font families, searched in order.
[[nodiscard]] std::span<const FamilyWeights> caption_font_weights();

/// The caption font with this id (matched byte for byte), or nothing.
[[nodiscard]] const CaptionFont* caption_font_of(std::string_view id);
/// True when `id` is one of the caption font ids.
[[nodiscard]] bool is_caption_font_id(std::string_view id);

/// The weight to draw `family` with when `wanted` is asked for: from the library's metadata when it lists
/// weights (clamped into a variable font's range, else the nearest listed weight, the first on a tie), else from
/// the built-in weights (the italic ones when italic, falling back to all of them), else `wanted` itself.
[[nodiscard]] double nearest_caption_weight(const std::optional<FontMeta>& meta, std::string_view family, bool italic,
                                            double wanted);
/// `nearest_caption_weight` with the family's entry of `table` (null or no entry: the built-in weights).
[[nodiscard]] double nearest_weight_in(const FontTable* table, std::string_view family, bool italic, double wanted);

}  // namespace kavro_text::captions::fonts
