// The checks every reader of caption data makes the same way: template, style and download ids, caption colours,
// language tags and the slot of a caption animation id. Text caps and family names are the shared text rules of
// kavro_core::text (`utf16_prefix`, `is_font_family_name`).
#pragma once

#include <boost/json/fwd.hpp>

#include <optional>
#include <string_view>

namespace kavro_text::captions::checks {

/// "dl:" and 1 to 100 ASCII letters, digits, "-" or "_": a template downloaded from the content library.
[[nodiscard]] bool is_downloaded_id(std::string_view id);
/// A text look a caption track may name: a plain id or a downloaded one (an animated style's "lab:" id is not a
/// text look).
[[nodiscard]] bool is_text_look_id(std::string_view id);
/// A plain template or text-look id (a lower-case letter, then up to 79 lower-case letters, digits or "-"), an
/// animated style's id ("lab:" and 1 to 80 letters, digits, "_" or "-") or a downloaded one.
[[nodiscard]] bool is_caption_template_id(std::string_view id);
/// "#" and six hexadecimal digits, either case.
[[nodiscard]] bool is_caption_color(std::string_view text);
/// A JSON string that `is_caption_color` accepts.
[[nodiscard]] bool is_caption_color(const boost::json::value& value);
/// Up to three lower-case letters, then optionally "-" and 2 to 4 letters; the empty text too.
[[nodiscard]] bool is_language_tag(std::string_view tag);

struct SlotOf {
    std::string_view slot;  ///< "in", "out", "loop" or "word"
    std::string_view name;
};
/// The slot and name of an animation id ("in-pop" → "in", "pop"): the slot, "-", then a lower-case letter or
/// digit and up to 78 lower-case letters, digits or "-". Nothing for any other text.
[[nodiscard]] std::optional<SlotOf> caption_anim_slot_of(std::string_view id);

}  // namespace kavro_text::captions::checks
