// EBU STL (Tech 3264): a 1,024-byte GSI block, then 128-byte TTI blocks with ISO/IEC 6937 text and teletext
// control bytes. The reader keeps italics and underline as tags; the writer makes open subtitles at 25 or 29.97
// frames per second, centred at the bottom.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::stl {

/// The cues of an STL file's bytes. `NotFormat` ("EBU STL") without the GSI block's disk format code.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view bytes);

/// The file: 29.97 fps when `options.frame_rate` is 30 or 30000/1001, else 25 fps; never drop-frame.
[[nodiscard]] std::string write(const Document& doc, const WriteOptions& options);

/// The ISO/IEC 6937 bytes of a character: one byte, or a diacritic byte and its base letter; nothing when the
/// character has no form there.
[[nodiscard]] std::optional<std::string> encode_6937(char32_t c);

/// The open state of one subtitle while its text fields are read.
struct Subtitle {
    std::string text;
    bool italic = false;
    bool underline = false;
};

/// Appends the text of one 112-byte text field to `sub`: 6937 characters, line breaks (a doubled one counts once),
/// italics and underline as "<i>" and "<u>" tags.
void decode_tf(std::string_view field, Subtitle& sub);

/// Eight GSI bytes as UTF-8 (invalid sequences as U+FFFD), trimmed.
[[nodiscard]] std::string ascii_field(std::string_view bytes);

}  // namespace vellumrig_captions::stl
