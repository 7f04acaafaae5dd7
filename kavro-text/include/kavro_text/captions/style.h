// A caption track's overrides of its template's look, in the units a person sets them in (whole percentages,
// degrees, 0 to 100 scales), folded into the template's text style when the track's template is resolved; the
// reverse reading of a template's own effects; and the one-click looks (quick presets).
#pragma once

#include "kavro_core/json.h"
#include "kavro_text/captions/types.h"

#include <optional>
#include <string>

namespace kavro_text::captions::settings {
struct CaptionSettings;
}

namespace kavro_text::captions::style {

// Each option: present and off removes the template's effect; absent leaves it alone. Numbers are whole.
struct StrokeOption {
    bool on = false;
    std::string color;  ///< "#rrggbb"
    double width = 0;   ///< 0 to 100
    bool operator==(const StrokeOption&) const = default;
};
struct BackgroundOption {
    bool on = false;
    std::string mode;  ///< "box" or "line"
    std::string color;
    double opacity = 0, radius = 0, height = 0, width = 0;  ///< 0 to 100
    double offset_x = 0, offset_y = 0;                      ///< -100 to 100
    bool operator==(const BackgroundOption&) const = default;
};
struct GlowOption {
    bool on = false;
    std::string color;
    double intensity = 0, range = 0;    ///< 0 to 100
    double offset_x = 0, offset_y = 0;  ///< -100 to 100
    bool operator==(const GlowOption&) const = default;
};
struct ShadowOption {
    bool on = false;
    std::string color;
    double opacity = 0, blur = 0, distance = 0;  ///< 0 to 100
    double angle = 0;                            ///< degrees, -180 to 180
    bool operator==(const ShadowOption&) const = default;
};
struct CurveOption {
    bool on = false;
    double amount = 0;  ///< -100 to 100
    bool operator==(const CurveOption&) const = default;
};

/// The overrides of a track; an absent member keeps the template's.
struct CaptionStyle {
    std::optional<bool> bold, italic, underline;
    std::optional<std::string> letter_case;  ///< "upper", "lower", "title" or "none"
    std::optional<double> char_spacing;      ///< hundredths of an em, -20 to 100
    std::optional<double> line_spacing;      ///< hundredths of the line height, -50 to 100
    std::optional<std::string> align;        ///< "left", "center" or "right"
    std::optional<double> rotation;          ///< degrees, -180 to 180
    std::optional<double> opacity;           ///< percent
    std::optional<StrokeOption> stroke;
    std::optional<BackgroundOption> background;
    std::optional<GlowOption> glow;
    std::optional<ShadowOption> shadow;
    std::optional<CurveOption> curve;
    bool operator==(const CaptionStyle&) const = default;

    /// True when every member is absent.
    [[nodiscard]] bool empty() const { return *this == CaptionStyle{}; }
    /// The stored form: the members' keys in declaration order, absent members left out.
    [[nodiscard]] kavro_core::json::Object to_value() const;
};

/// A template's own effects as option values, every option present.
struct Sections {
    StrokeOption stroke;
    BackgroundOption background;
    GlowOption glow;
    ShadowOption shadow;
    CurveOption curve;
    bool operator==(const Sections&) const = default;
};

/// The style in a stored value, member by member: a member of the wrong type or value is dropped, an option
/// with any bad member is dropped whole, numbers are clamped and made whole. Nothing when it is not an object.
[[nodiscard]] std::optional<CaptionStyle> sanitize_caption_style(const kavro_core::json::Value& value);

/// The "color" member of an option object when it is "#" and six hexadecimal digits.
[[nodiscard]] std::optional<std::string> color(const kavro_core::json::Object& option);

/// The template with the style folded into its text style; every other member is the template's.
[[nodiscard]] types::CaptionTemplate apply_caption_style(const types::CaptionTemplate& look, const CaptionStyle& style);

/// The effects of a text style as option values (glow and curve always read as off).
[[nodiscard]] Sections template_sections(const types::CaptionTextStyle& text);

/// The number of quick presets; index 0 clears every effect and the text colour.
inline constexpr std::size_t QUICK_PRESETS = 16;

/// The settings with quick preset `index` applied; an index past the last gives the settings unchanged.
[[nodiscard]] settings::CaptionSettings apply_quick_preset(const settings::CaptionSettings& settings,
                                                           std::size_t index);

/// The first quick preset the settings already show (same text colour and the same four effect options), or
/// nothing.
[[nodiscard]] std::optional<std::size_t> quick_preset_of(const settings::CaptionSettings& settings);

}  // namespace kavro_text::captions::style
