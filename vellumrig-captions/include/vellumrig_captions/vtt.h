// WebVTT writing.
#pragma once

#include <string>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::vtt {

/// "WEBVTT", the kept blocks, then each cue with its identifier, timing line with settings and payload (a voice
/// tag for the speaker). "-->" inside a payload is written "--&gt;" so it cannot read as a timing line.
[[nodiscard]] std::string write(const Document& doc);

}  // namespace vellumrig_captions::vtt
