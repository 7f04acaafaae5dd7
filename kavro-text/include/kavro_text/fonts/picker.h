#pragma once
// The fonts the font picker offers: the library's font items (or, when the library has none, the fonts that ship
// with the program), the user's own fonts before them, and the search over their names, samples, tags and groups.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_text::fonts::picker {

/// One font of the picker.
struct PickerFont {
    std::string family;  ///< the family text is drawn with
    std::string name;    ///< what the picker shows
    std::string group;   ///< one of the keys of `groups::FONT_GROUPS`
    std::string sample;  ///< the text of the font's sample
    std::string words;   ///< lower-cased search text
    /// For a library font not on this computer yet: its app id and its preview picture when that is on disk.
    std::optional<std::pair<std::string, std::optional<std::filesystem::path>>> download;
    bool rtl = false;  ///< its script is written right to left
    bool own = false;  ///< one of the user's own fonts
    bool operator==(const PickerFont&) const = default;
};

/// A font that ships with the program: family, sample, tags and group.
struct BuiltinFont {
    std::string_view family;
    std::string_view sample;
    std::string_view tags;
    std::string_view group;
};

/// The fonts the picker offers when the library holds none, in the order it shows them.
inline constexpr std::array<BuiltinFont, 29> BUILTIN_FONTS = {{
    {"Montserrat", "Montserrat", "sans bold heavy", "sans"},
    {"Poppins", "Poppins", "sans round", "sans"},
    {"Archivo Black", "Archivo Black", "sans black heavy", "sans"},
    {"Inter", "Inter", "sans plain subtitle", "sans"},
    {"Bebas Neue", "Bebas Neue", "condensed tall display", "display"},
    {"Plus Jakarta Sans", "Plus Jakarta Sans", "sans modern", "sans"},
    {"Outfit", "Outfit", "sans geometric round", "sans"},
    {"Syne", "Syne", "display wide", "display"},
    {"Oswald", "Oswald", "condensed tall", "display"},
    {"Staatliches", "Staatliches", "condensed display", "display"},
    {"Orbitron", "Orbitron", "display tech futuristic", "display"},
    {"Bangers", "Bangers", "comic display", "display"},
    {"Luckiest Guy", "Luckiest Guy", "comic round display", "display"},
    {"Cherry Bomb One", "Cherry Bomb One", "round cute display", "display"},
    {"Sour Gummy", "Sour Gummy", "round cute", "display"},
    {"Permanent Marker", "Permanent Marker", "handwritten marker", "handwritten"},
    {"Gaegu", "Gaegu", "handwritten", "handwritten"},
    {"Playfair Display", "Playfair Display", "serif elegant", "serif"},
    {"Cinzel", "Cinzel", "serif cinematic capitals", "serif"},
    {"DM Serif Text", "DM Serif Text", "serif", "serif"},
    {"Libre Baskerville", "Libre Baskerville", "serif italic book", "serif"},
    {"Tinos", "Tinos", "serif times", "serif"},
    {"Arimo", "Arimo", "sans helvetica arial", "sans"},
    {"Public Sans", "Public Sans", "sans plain", "sans"},
    {"Noto Sans", "Noto Sans", "sans plain", "sans"},
    {"JetBrains Mono", "JetBrains Mono", "mono code", "mono"},
    {"Courier Prime", "Courier Prime", "mono typewriter", "mono"},
    {"Noto Nastaliq Urdu", "\u0646\u0633\u062a\u0639\u0644\u06cc\u0642 \u0627\u0631\u062f\u0648",
     "urdu nastaliq arabic script", "arabic"},
    {"Noto Naskh Arabic", "\u0646\u0633\u062e \u0639\u0631\u0628\u06cc", "urdu arabic naskh", "arabic"},
}};

/// A library font from its family and its item's or index row's name, group and data (the font description:
/// "sample", "category", "tags", "rtl"): the group one of the twelve ("more" otherwise), the sample the data's or
/// the name, and the search text made of name, family, sample, category, tags and the group's words.
[[nodiscard]] PickerFont library_font(std::string family, std::string_view name, std::string_view group,
                                      const kavro_core::json::Value& data);

/// The search text of a font: the values joined by single spaces (empty ones keep their spaces), lower-cased.
[[nodiscard]] std::string search_words(const std::vector<std::string_view>& values);

/// The catalogue's font list from the library fonts in the order they were met: sorted by lower-cased name (equal
/// names keep their order) when there are two or more, the one as it is, and the built-in fonts in their order when
/// there are none.
[[nodiscard]] std::vector<PickerFont> catalogue_fonts(std::vector<PickerFont> found);

/// The fonts of the picker: one entry per own family first, in the given order (group "more"), then the
/// catalogue's fonts but those whose family an own family names (letter case aside).
[[nodiscard]] std::vector<PickerFont> picker_fonts(const std::vector<PickerFont>& catalogue,
                                                   const std::vector<std::string>& own);

/// The fonts of `fonts` whose search text holds every white-space separated word of the lower-cased query and, when
/// `group` is given, whose group is that one; in list order.
[[nodiscard]] std::vector<const PickerFont*> find_fonts(const std::vector<PickerFont>& fonts, std::string_view query,
                                                        std::optional<std::string_view> group = std::nullopt);

}  // namespace kavro_text::fonts::picker
