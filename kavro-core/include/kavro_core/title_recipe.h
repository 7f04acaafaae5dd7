// The parts of a title's recipe that editing reads: its words, styled spans, typography, look and speech bubble.
// A saved style ({"typography", "look", "bubble"}) is read with the same reader. Each part is viewed in place, so
// the recipe outlives what is read from it; a changed recipe is written by the text library's patch, which keeps
// the recipe's key order.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::title_recipe {

struct Parts {
    /// "text" when it is a string.
    std::optional<std::string_view> text;
    /// "spans" as stored, of any type (the span reader keeps only well-formed spans).
    const json::Value* spans = nullptr;
    /// "typography" when it is an object.
    const json::Object* typography = nullptr;
    /// The typography's "fontSize" as stored, of any type.
    const json::Value* font_size = nullptr;
    /// The typography's "fontFamily" when it is a string.
    std::optional<std::string_view> font_family;
    /// "look" as stored, of any type.
    const json::Value* look = nullptr;
    /// "bubble" when it is a string.
    std::optional<std::string_view> bubble;

    /// The look when it is an object; null otherwise.
    [[nodiscard]] const json::Object* look_object() const { return look != nullptr ? look->if_object() : nullptr; }
};

/// The parts of `recipe`; a recipe that is not an object has none.
[[nodiscard]] Parts parts_of(const json::Value& recipe);

/// A styled span's own font family ("font") when it is a string.
[[nodiscard]] std::optional<std::string_view> span_font(const json::Object& span);

}  // namespace kavro_core::title_recipe
