// Animated caption styles: a style's flat, CSS-like properties cleaned into typed values, and the caption
// template made from them so that the whole caption pipeline lays them out and draws them like any template.
// Lengths of a style are pixels of a frame whose shorter side is 1080 pixels.
#pragma once

#include "kavro_text/captions/fonts.h"
#include "kavro_text/captions/types.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_text::captions::lab_styles {

/// A cleaned style, handed from the library to `template_of`.
struct LabStyle {
    /// The 34 properties of `base()` in its order, each valid, then the valid extras ("gradientTo", "glowColor",
    /// "defaultIn", "defaultOut", "defaultLoop", "defaultWord", "shadow") in that order.
    boost::json::object props;
    std::string id;                  ///< the style id (the app id without "lab:")
    std::string name;                ///< display name
    std::string family;              ///< style family chosen by the library
    std::vector<std::string> looks;  ///< recognised look names, in their fixed order
    std::string description;         ///< at most 200 UTF-16 code units
    std::string source = "quillmotion";
    std::optional<std::string> notes;
};

/// The default properties of a style: 34 keys in a fixed order.
[[nodiscard]] boost::json::object base();

/// The style cleaned property by property (a bad value keeps the default, numbers are clamped into range,
/// unknown keys are dropped); nothing only when `style` is not an object.
[[nodiscard]] std::optional<LabStyle> sanitize_lab_style(const boost::json::value& style, std::string_view id,
                                                         std::string_view name, std::string_view family);

/// The caption template of a cleaned style; `font` is the library's metadata of its font family, if any.
[[nodiscard]] types::CaptionTemplate template_of(const LabStyle& style, const std::optional<fonts::FontMeta>& font);

/// A colour text as an upper-case "#RRGGBB" and an alpha 0 to 1 for "#rgb", "#rrggbb", "rgb()" and "rgba()"
/// forms; any other text comes back trimmed and unchanged, with alpha 1.
[[nodiscard]] std::pair<std::string, double> split_colour(std::string_view text);

}  // namespace kavro_text::captions::lab_styles
