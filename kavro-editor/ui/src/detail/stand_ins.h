#pragma once
// The toolkit's text fields hold 16-bit characters, so a character outside the Basic Multilingual Plane (an emoji)
// would come back as U+FFFD as soon as a field holding it takes the focus. While a field shows such characters,
// each distinct one stands for a private-use character of its own, and the field's text is turned back on the way
// out. A field keeps its stand-ins while it is edited, so the toolkit's copy of the text stays readable.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_editor::widgets::detail {

/// Stand-ins are taken from the top of the Basic Multilingual Plane's private-use area down.
inline constexpr std::uint32_t LAST_STAND_IN = 0xF8FF;
inline constexpr std::uint32_t FIRST_STAND_IN = 0xE000;
/// The first stand-ins of a field (from `LAST_STAND_IN` down) are blank glyphs of every interface font, as wide as
/// an emoji's picture, so that a field being edited can draw its emoji over them.
inline constexpr std::uint32_t ROOMY_STAND_INS = 128;
/// The room of such a glyph, in font sizes (the emoji's picture is `emoji::side`, about as wide).
inline constexpr float STAND_IN_ROOM = 1.25f;

class StandIns {
  public:
    /// `text` with each character outside the Basic Multilingual Plane replaced by its stand-in for field `id`
    /// (new characters get the next stand-in); `text` itself when there is none and the field keeps none.
    [[nodiscard]] std::string shown(std::uint32_t id, std::string_view text);
    /// `shown` with the stand-ins of field `id` turned back into their characters.
    [[nodiscard]] std::string text(std::uint32_t id, std::string_view shown) const;
    /// Whether field `id` keeps stand-ins.
    [[nodiscard]] bool keeps(std::uint32_t id) const { return fields_.contains(id); }
    /// The character stand-in `c` of field `id` stands for; empty when it stands for none.
    [[nodiscard]] std::string wide_of(std::uint32_t id, std::uint32_t c) const;
    /// Lets field `id`'s stand-ins go (call once it is not edited).
    void forget(std::uint32_t id) { fields_.erase(id); }

  private:
    std::unordered_map<std::uint32_t, std::vector<std::string>> fields_;
};

/// Whether `text` has a character outside the Basic Multilingual Plane.
[[nodiscard]] bool has_wide(std::string_view text);

}  // namespace kavro_editor::widgets::detail
