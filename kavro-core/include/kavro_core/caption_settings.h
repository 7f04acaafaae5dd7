// The members of a caption track's settings object: its switch ("on") and template id, the size and place numbers,
// the colours, the font, the style options, the kept edits and heard words, the text look, the page split and the
// colour of a style option. Each member is viewed in place as stored, so the settings outlive what is read from
// them; the text library's settings reader applies each member's own rules and writes the settings in its order.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::caption_settings {

struct Parts {
    /// "on" when it is a boolean.
    std::optional<bool> on;
    /// "template" when it is a string.
    std::optional<std::string_view> template_id;
    /// The numbers "size", "y" and "x" as stored, of any type.
    const json::Value* size = nullptr;
    const json::Value* y = nullptr;
    const json::Value* x = nullptr;
    /// "textColor" and "highlightColor" when they are strings.
    std::optional<std::string_view> text_color;
    std::optional<std::string_view> highlight_color;
    /// "font" (a caption font's id) and "fontFamily" when they are strings.
    std::optional<std::string_view> font;
    std::optional<std::string_view> font_family;
    /// "style", "edits" and "heard" as stored, of any type.
    const json::Value* style = nullptr;
    const json::Value* edits = nullptr;
    const json::Value* heard = nullptr;
    /// "textLook" and "split" when they are strings.
    std::optional<std::string_view> text_look;
    std::optional<std::string_view> split;
};

/// The members of `settings`.
[[nodiscard]] Parts parts_of(const json::Object& settings);

/// The members a track keeps when it changes template: "font", "edits" and "heard", as stored, in that order.
[[nodiscard]] json::Object kept_on_template_change(const json::Object& settings);

/// A style option's "color" as stored, of any type; null when the option has none.
[[nodiscard]] const json::Value* option_color(const json::Object& option);

}  // namespace kavro_core::caption_settings
