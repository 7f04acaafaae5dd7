// The data of the content library's caption items: a caption template ({"template": {"id", "text", "layout",
// "position", ...}}), a caption lab style ({"style": {"id", "family", "name", "source", "notes", ...}}) and a font
// ({"family", "weights", "variable", "rtl"}). Each member is viewed in place, so the item outlives what is read from
// it; the text library's readers apply each member's own rules. Library items are never rewritten here.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::library::captions {

struct TemplateParts {
    /// "template" when it is an object; null otherwise, and then nothing else is read.
    const json::Value* template_value = nullptr;
    /// The template's "id" when it is a string.
    std::optional<std::string_view> id;
    /// The template's "text", "layout" and "position" when each is an object.
    const json::Object* text = nullptr;
    const json::Object* layout = nullptr;
    const json::Object* position = nullptr;
};

/// The template members of a caption template item's data; data that is not an object has none.
[[nodiscard]] TemplateParts template_parts_of(const json::Value& data);

struct LabStyleParts {
    /// "style" when it is an object; null otherwise, and then nothing else is read.
    const json::Value* style = nullptr;
    /// The style's "id", "family", "name", "source", "notes" and "description" when each is a string.
    std::optional<std::string_view> id, family, name, source, notes, description;
    /// The style's "looks" when it is an array, its members of any type.
    const json::Array* looks = nullptr;
    /// The style's "shadow" when it is an object, and that shadow's "color" as stored, of any type.
    const json::Object* shadow = nullptr;
    const json::Value* shadow_color = nullptr;
};

/// The style members of a caption lab style item's data; data that is not an object has none.
[[nodiscard]] LabStyleParts lab_style_parts_of(const json::Value& data);

/// The members of a lab style itself (an item's "style"); a style that is not an object has none.
[[nodiscard]] LabStyleParts lab_style_of(const json::Value& style);

struct FontParts {
    /// "family" when it is a string; a font item without one is not a font.
    std::optional<std::string_view> family;
    /// "weights" when it is an array, its members of any type.
    const json::Array* weights = nullptr;
    /// "variable" and "rtl" when each is true (a member of another type counts as false).
    bool variable = false;
    bool rtl = false;
};

/// The members of a font item's data; data that is not an object has none.
[[nodiscard]] FontParts font_parts_of(const json::Value& data);

/// A lab style's props' "fontFamily" when it is a string.
[[nodiscard]] std::optional<std::string_view> props_font_family(const json::Object& props);

/// A lab style's props' "shadow" when it is an object.
[[nodiscard]] const json::Object* props_shadow(const json::Object& props);

}  // namespace kavro_core::library::captions
