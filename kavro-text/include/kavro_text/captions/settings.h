// A caption track's stored settings: the template it names and the user's overrides of its look. This is the one
// place that reads the caption keys of a project's settings object.
#pragma once

#include "kavro_core/caption_anim.h"
#include "kavro_core/json.h"
#include "kavro_text/captions/style.h"
#include "kavro_text/captions/templates.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_text::captions::settings {

/// The track's own animation choice (the document's record).
using AnimChoice = kavro_core::caption_anim::AnimChoice;

/// The look a track asks for. Every optional member is absent or valid.
struct CaptionSettings {
    bool on = false;
    std::string template_id;
    std::optional<double> size;                  ///< factor 0.5 to 2, steps of 0.01
    std::optional<double> y;                     ///< percent of the frame height, 5 to 95, steps of 0.1
    std::optional<double> x;                     ///< percent of the frame width, 5 to 95, steps of 0.1
    std::optional<std::string> text_color;       ///< "#rrggbb"
    std::optional<std::string> highlight_color;  ///< "#rrggbb"
    std::optional<std::string> font;             ///< a caption font id
    std::optional<std::string> font_family;      ///< trimmed, not empty; wins over `font`
    std::optional<style::CaptionStyle> style;    ///< absent when it sets nothing
    std::optional<AnimChoice> anim;              ///< absent when it sets nothing
    std::optional<std::string> text_look;
    std::optional<std::string> split;  ///< "sentence" or "phrase"
    /// The stored "edits" and "heard" members, kept as stored and written back unchanged; their words are read
    /// by `edited_words` and `heard_words_of`.
    std::optional<kavro_core::json::Value> edits, heard;

    bool operator==(const CaptionSettings&) const = default;

    /// The stored form: "on", "template", then each present member in the record's order; absent members are
    /// left out, numbers are in the document's number form.
    [[nodiscard]] kavro_core::json::Object to_value() const;
};

/// The settings in a stored object, cleaned member by member: a bad member is dropped, numbers are clamped and
/// rounded to their step. Nothing when the value is not an object or lacks a boolean "on" and a text "template".
[[nodiscard]] std::optional<CaptionSettings> read_settings(const kavro_core::json::Value* value);
/// Whether `read_settings` gives settings for the value, told without reading the rest of it (a track's word lists).
[[nodiscard]] bool readable_settings(const kavro_core::json::Value* value);

/// The settings after the caption was dragged by (`dx`, `dy`) on a picture shown `width` × `height` (the same
/// units): `x` and `y` both set, from the settings' own or the template's placement for a `wide` or tall frame.
[[nodiscard]] CaptionSettings drag_caption(const CaptionSettings& settings, const templates::CaptionLibrary& library,
                                           bool wide, double dx, double dy, double width, double height);

/// The settings after a resize drag whose pointer went from `from_length` to `to_length` away from the
/// caption's centre; unchanged when either length is not above 0. Called with the settings as the drag began.
[[nodiscard]] CaptionSettings scale_caption(const CaptionSettings& settings, double from_length, double to_length);

/// The template a track is drawn with: the library's template for the settings' id (the plain one for an unknown
/// id), with the track's font, style, size, colours, placement and paging choice written into a copy.
[[nodiscard]] types::CaptionTemplate resolve_template(const CaptionSettings& settings,
                                                      const templates::CaptionLibrary& library);

}  // namespace kavro_text::captions::settings
