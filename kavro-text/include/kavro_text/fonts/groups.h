#pragma once
// The groups the font list sorts families into (sans, serif, mono, the scripts …): the group a library font item
// names, else what the font file itself says — the writing system it covers, a fixed pitch, its PANOSE family and
// serif style or its IBM family class, and as a last hint the words of its family name.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/fonts/picker.h"

namespace kavro_text::fonts::groups {

/// One font group: its key (as library items and the font list's chips name it) and its label.
struct FontGroup {
    std::string_view key;
    std::string_view label;
    std::string_view words;  ///< what a search for the group's fonts may type besides their names
};

/// The twelve groups, in the order the font list shows their chips.
inline constexpr std::array<FontGroup, 12> FONT_GROUPS = {
    {{"sans", "Sans", "sans"},
     {"serif", "Serif", "serif"},
     {"display", "Display", "display"},
     {"handwritten", "Handwritten", "handwritten hand"},
     {"script", "Script", "script"},
     {"mono", "Mono", "mono monospace"},
     {"retro", "Retro", "retro"},
     {"fun", "Fun", "comic fun"},
     {"arabic", "Urdu & Arabic", "urdu arabic"},
     {"hindi", "Hindi", "hindi devanagari"},
     {"cjk", "Chinese, Japanese, Korean", "chinese japanese korean cjk"},
     {"more", "More", ""}}};

/// The search words of group `group` (empty for a key that is none of the twelve).
[[nodiscard]] std::string_view group_words(std::string_view group);

/// The group key when `group` is one of the twelve, else "more".
[[nodiscard]] std::string_view known_group(std::string_view group);

/// The group the face's file says it belongs to: "cjk", "hindi" or "arabic" for a font of that writing system;
/// "more" for one without Latin letters (symbols, emoji); "mono" for a fixed pitch; "handwritten" or "display"
/// for a PANOSE hand-written or decorative family; "sans" or "serif" by its PANOSE serif style, else by its IBM
/// family class ("script" and "display" too), else by the words "sans", "serif", "roman", "mono" or "script" in
/// its family name; "more" otherwise.
[[nodiscard]] std::string_view face_group(const face::Face& face);

/// The group of every family of `book`, by the book's key of the family: the group of the first font of `named`
/// (the picker's catalogue fonts) whose family is that one, letter case aside, else `face_group` of the family's
/// first face.
[[nodiscard]] std::unordered_map<std::string, std::string> family_groups(const book::FontBook& book,
                                                                         const std::vector<picker::PickerFont>& named);

}  // namespace kavro_text::fonts::groups
