// SubRip writing and the bare text of a marked-up cue.
#pragma once

#include <string>
#include <string_view>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::srt {

/// Numbered blocks of a timing line and the cue's non-blank lines, each block followed by an empty line. Settings,
/// speakers and ids are not written; markup passes through. An empty document gives empty output.
[[nodiscard]] std::string write(const Document& doc);

}  // namespace vellumrig_captions::srt

namespace vellumrig_captions::plain {

/// The cue text without tags ("<i>"), override blocks ("{\an8}") and the named entities amp, lt, gt, nbsp, quot,
/// apos, lrm and rlm (decoded in one pass); carriage returns dropped, nothing trimmed.
[[nodiscard]] std::string plain_text(std::string_view text);

}  // namespace vellumrig_captions::plain
