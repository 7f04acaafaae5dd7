// TTML and DFXP writing: a fixed frame (one style, one region, one div) with one p per cue; bold, italic and
// underline tags become styled spans, speakers become agents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::ttml {

enum class Flavour { Ttml, Dfxp };

/// The document's text. DFXP ignores the frame rate and writes clock times only; an empty language is "en".
[[nodiscard]] std::string write(const Document& doc, Flavour flavour, std::optional<FrameRate> rate,
                                std::string_view language);

/// The cue's own id when it is a valid XML name of letters, digits, "-", "." and "_", else "c{index + 1}".
[[nodiscard]] std::string cue_id(const Cue& cue, std::size_t index);

/// "{n}f" when the tick is exactly frame n of the rate, else "hh:mm:ss.mmm" (negative ticks as 0).
[[nodiscard]] std::string time_expr(Tick t, std::optional<FrameRate> rate);

/// The text with &, <, >, " and ' escaped.
[[nodiscard]] std::string esc(std::string_view text);

}  // namespace vellumrig_captions::ttml
