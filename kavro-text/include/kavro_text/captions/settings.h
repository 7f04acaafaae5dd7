// A caption track's stored settings: the template it names and the user's overrides of its look. This is the one
// place that reads the caption keys of a project's settings object.
#pragma once

#include "kavro_core/json.h"
#include "kavro_text/captions/templates.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_text::captions::settings {

/// The track's own animation choice. An id of "none" switches its slot off; lengths are seconds.
struct AnimChoice {
    std::optional<std::string> in, out, loop, word;
    std::optional<double> in_length, out_length, loop_speed;
    bool operator==(const AnimChoice&) const = default;

    /// The id chosen for slot "in", "out" or "loop"; any other slot name means the word slot.
    [[nodiscard]] const std::optional<std::string>& slot(std::string_view name) const;
};

/// The look a track asks for. Every optional member is absent or valid.
struct CaptionSettings {
    bool on = false;
    std::string template_id;
    std::optional<double> size;                  ///< factor 0.5 to 2, steps of 0.01
    std::optional<double> y;                     ///< percent of the frame height, 5 to 95, steps of 0.1
    std::optional<double> x;                     ///< percent of the frame width, 5 to 95, steps of 0.1
    std::optional<std::string> text_color;       ///< "#rrggbb"
    std::optional<std::string> highlight_color;  ///< "#rrggbb"
    std::optional<std::string> font_family;      ///< trimmed, not empty
    std::optional<std::string> text_look;
    std::optional<std::string> split;  ///< "sentence" or "phrase"
    std::optional<AnimChoice> anim;    ///< absent when it sets nothing

    bool operator==(const CaptionSettings&) const = default;
};

/// The settings in a stored object, cleaned member by member: a bad member is dropped, numbers are clamped and
/// rounded to their step. Nothing when the value is not an object or lacks a boolean "on" and a text "template".
[[nodiscard]] std::optional<CaptionSettings> read_settings(const kavro_core::json::Value* value);

/// The template a track is drawn with: the library's template for the settings' id (the plain one for an unknown
/// id), with the track's size, colours, font, placement and paging choice written into a copy.
[[nodiscard]] types::CaptionTemplate resolve_template(const CaptionSettings& settings,
                                                      const templates::CaptionLibrary& library);

}  // namespace kavro_text::captions::settings
