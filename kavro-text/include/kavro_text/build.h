// The JSON values new and restyled text starts from: the twelve built-in quick styles, the default typography,
// a fresh text item, the value a look part takes when it is switched on, and motion slots made from a library
// motion. These values are written into projects unchanged, so their key order and the choice between integer
// and floating-point numbers are part of the saved format. Every function is pure and builds a new value.
#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace kavro_text::build {

/// One built-in quick style of the text panel.
struct PresetStyle {
    std::string_view id;     ///< "ps-…"
    std::string_view label;  ///< shown under the tile
    boost::json::value look;
};

/// The twelve quick styles in the order the panel shows them, "ps-plain" first.
[[nodiscard]] std::vector<PresetStyle> preset_styles();
/// The typography of a new look: 150 px Montserrat at weight 900, centred.
[[nodiscard]] boost::json::value default_typography();
/// A fresh text item holding `text`, wrapped at `wrap` pixels (null when not finite).
[[nodiscard]] boost::json::value default_glyphworks(std::string_view text, double wrap);
/// The default look (white fill, no strokes, shadows or glows) with the keys of `extra` set over it: a present
/// key keeps its place, a new key is appended. An `extra` that is not an object is ignored.
[[nodiscard]] boost::json::value look(const boost::json::value& extra);
/// {"kind": "solid", "color": color}.
[[nodiscard]] boost::json::value solid(std::string_view color);
[[nodiscard]] boost::json::value stroke(std::string_view color, double width);
/// "opacity" is written only when given.
[[nodiscard]] boost::json::value shadow(std::string_view color, double x, double y, double blur,
                                        std::optional<double> opacity = std::nullopt);
[[nodiscard]] boost::json::value bg_box(std::string_view color, double radius, double pad_x, double pad_y);
/// The value a look part ("glows", "shine", "background", "strokes", "shadows", "extrude", "texture") takes when
/// switched on; null for any other name.
[[nodiscard]] boost::json::value part_on(std::string_view part);
/// The "in" or "out" slot of a text item for a library motion entry (normally an object).
[[nodiscard]] boost::json::value phase_slot_for(const boost::json::value& entry);
/// The "loop" slot of a text item for a library motion entry.
[[nodiscard]] boost::json::value loop_slot_for(const boost::json::value& entry);

}  // namespace kavro_text::build
