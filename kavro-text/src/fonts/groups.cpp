#include "kavro_text/fonts/groups.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>

#include "fonts/sfnt.h"

namespace kavro_text::fonts::groups {
namespace {

// PANOSE family kinds (the first of its ten bytes) and serif styles (the second).
constexpr std::uint8_t PANOSE_LATIN_TEXT = 2;
constexpr std::uint8_t PANOSE_HAND_WRITTEN = 3;
constexpr std::uint8_t PANOSE_DECORATIVE = 4;
constexpr std::uint8_t PANOSE_MONOSPACED = 9;   // the proportion byte of a Latin text font
constexpr std::uint8_t PANOSE_FIRST_SANS = 11;  // normal, obtuse, perpendicular sans, flared, rounded
constexpr std::uint8_t PANOSE_LAST_SANS = 15;
constexpr std::uint8_t PANOSE_FIRST_SERIF = 2;
// Offsets into the "OS/2" and "post" tables.
constexpr std::size_t OS2_FAMILY_CLASS = 30;
constexpr std::size_t OS2_PANOSE = 32;
constexpr std::size_t POST_FIXED_PITCH = 12;

// The group a family class (the high byte of the OS/2 "sFamilyClass") stands for; empty for none.
std::string_view class_group(std::uint8_t family_class) {
    switch (family_class) {
        case 1:  // oldstyle serifs
        case 2:  // transitional serifs
        case 3:  // modern serifs
        case 4:  // clarendon serifs
        case 5:  // slab serifs
        case 7:  // freeform serifs
            return "serif";
        case 8:
            return "sans";
        case 9:  // ornamentals
            return "display";
        case 10:
            return "script";
        case 12:  // symbolic
            return "more";
        default:
            return {};
    }
}

// The group the words of a family name hint at; empty for none.
std::string_view name_group(std::string_view family) {
    std::string lower(family);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto has_word = [&](std::string_view word) {
        for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            const bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
            const std::size_t end = at + word.size();
            const bool ends = end == lower.size() || !std::isalpha(static_cast<unsigned char>(lower[end]));
            if (starts && ends) return true;
        }
        return false;
    };
    if (has_word("mono") || has_word("code")) return "mono";
    if (has_word("sans")) return "sans";
    if (has_word("serif") || has_word("roman")) return "serif";
    if (has_word("script")) return "script";
    return {};
}

}  // namespace

std::string_view known_group(std::string_view group) {
    for (const FontGroup& g : FONT_GROUPS) {
        if (g.key == group) return g.key;
    }
    return "more";
}

std::string_view group_words(std::string_view group) {
    for (const FontGroup& g : FONT_GROUPS) {
        if (g.key == group) return g.words;
    }
    return {};
}

std::string_view face_group(const face::Face& face) {
    // The writing system first: a Chinese, Japanese, Korean or Devanagari font also carries Latin letters.
    if (face.has(U'\u4E00') || face.has(U'\u3042') || face.has(U'\uAC00')) return "cjk";
    if (face.has(U'\u0905')) return "hindi";
    const bool latin = face.has(U'a') && face.has(U'z');
    // Many Latin fonts carry Arabic letters as well; an Arabic-script font is one without Latin letters.
    if (!latin) return face.has(U'\u0627') ? "arabic" : "more";

    const std::span<const std::uint8_t> data(face.data->data(), face.data->size());
    if (sfnt::check(data, face.index)) return name_group(face.family).empty() ? "more" : name_group(face.family);
    const auto os2 = sfnt::table(data, face.index, "OS/2");
    const auto post = sfnt::table(data, face.index, "post");
    const auto panose = [&](std::size_t i) -> std::uint8_t {
        return OS2_PANOSE + i < os2.size() ? os2[OS2_PANOSE + i] : 0;
    };
    const bool fixed = sfnt::u32(post, POST_FIXED_PITCH) != 0;
    if (fixed || (panose(0) == PANOSE_LATIN_TEXT && panose(3) == PANOSE_MONOSPACED)) return "mono";
    if (panose(0) == PANOSE_HAND_WRITTEN) return "handwritten";
    if (panose(0) == PANOSE_DECORATIVE) return "display";
    if (panose(0) == PANOSE_LATIN_TEXT) {
        if (panose(1) >= PANOSE_FIRST_SANS && panose(1) <= PANOSE_LAST_SANS) return "sans";
        if (panose(1) >= PANOSE_FIRST_SERIF && panose(1) < PANOSE_FIRST_SANS) return "serif";
    }
    const auto family_class = static_cast<std::uint8_t>(sfnt::u16(os2, OS2_FAMILY_CLASS) >> 8);
    if (const auto g = class_group(family_class); !g.empty()) return g;
    if (const auto g = name_group(face.family); !g.empty()) return g;
    return "more";
}

std::unordered_map<std::string, std::string> family_groups(const book::FontBook& book,
                                                           const std::vector<picker::PickerFont>& named) {
    std::unordered_map<std::string, std::string> given;
    for (const auto& f : named) given.emplace(book::key(f.family), known_group(f.group));
    std::unordered_map<std::string, std::string> out;
    for (const auto& [key, faces] : book.families()) {
        if (faces.empty()) continue;
        const auto it = given.find(key);
        out.emplace(key, it != given.end() ? it->second : std::string(face_group(*faces.front())));
    }
    return out;
}

}  // namespace kavro_text::fonts::groups
