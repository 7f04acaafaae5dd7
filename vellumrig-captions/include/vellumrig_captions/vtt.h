// WebVTT reading and writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::vtt {

/// The cues of WebVTT text (from `decode_text`), with identifiers, settings and speakers; NOTE blocks, and STYLE
/// and REGION blocks before the first cue, go to `blocks`. The header is optional: without it, `NotFormat`
/// ("WebVTT") for text with no readable cue.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view text);

/// The speaker of a payload that is one voice span ("<v Host>Hi" or "<v.loud Host>Hi</v>") and the text without
/// the span's tags; the payload unchanged and no speaker otherwise (several voices stay as markup).
[[nodiscard]] std::pair<std::optional<std::string>, std::string> split_voice(std::string_view payload);

/// "WEBVTT", the kept blocks, then each cue with its identifier, timing line with settings and payload (a voice
/// tag for the speaker). "-->" inside a payload is written "--&gt;" so it cannot read as a timing line.
[[nodiscard]] std::string write(const Document& doc);

}  // namespace vellumrig_captions::vtt
