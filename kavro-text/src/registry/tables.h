// The category tables of library text looks, motions and templates, in display order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace kavro_text::registry {

using CategoryRow = std::pair<std::string_view, std::string_view>;  ///< id, label

inline constexpr std::array<CategoryRow, 15> LOOK_CATEGORIES{{
    {"basic", "Basic"},
    {"outline", "Outline"},
    {"shadow", "Shadow"},
    {"glow", "Glow & Neon"},
    {"gradient", "Gradient"},
    {"metal", "3D & Metal"},
    {"retro", "Retro"},
    {"comic", "Comic"},
    {"handwritten", "Handwritten"},
    {"glitch", "Glitch"},
    {"texture", "Texture"},
    {"gaming", "Gaming"},
    {"cinematic", "Cinematic"},
    {"social", "Social"},
    {"seasonal", "Seasonal"},
}};

inline constexpr std::array<CategoryRow, 16> MOTION_CATEGORIES{{
    {"basic", "Basic"},
    {"fade", "Fade"},
    {"scale", "Scale"},
    {"slide", "Slide"},
    {"fly", "Fly"},
    {"rotate", "Rotate"},
    {"flip", "Flip"},
    {"blur", "Blur"},
    {"wipe", "Wipe & reveal"},
    {"typewriter", "Typewriter"},
    {"bounce", "Bounce"},
    {"glitch", "Glitch"},
    {"wave", "Wave"},
    {"light", "Light"},
    {"shake", "Shake"},
    {"color", "Colour"},
}};

inline constexpr std::array<CategoryRow, 7> TEMPLATE_CATEGORIES{{
    {"title", "Titles"},
    {"lower-third", "Lower thirds"},
    {"social", "Social"},
    {"promo", "Promo"},
    {"quote", "Quotes"},
    {"intro", "Intros"},
    {"ending", "Endings"},
}};

/// Tags kept of a library entry.
inline constexpr std::size_t MAX_WORDS = 20;

/// The label of a category id in a table; none when the table has no such id.
inline std::optional<std::string_view> label_of(std::span<const CategoryRow> table, std::string_view id) {
    for (const auto& [key, label] : table) {
        if (key == id) return label;
    }
    return std::nullopt;
}

}  // namespace kavro_text::registry
