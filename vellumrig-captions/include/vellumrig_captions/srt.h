// SubRip reading and writing, the timing line shared with WebVTT and detection, and the bare text of a marked-up
// cue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::srt {

/// A timing line: start clock, "-->", end clock, then anything (the settings, trimmed).
struct TimingLine {
    Tick start = 0;
    Tick end = 0;
    std::string_view settings;
};

/// The timing line in `line`, or nothing. Spaces around the arrow are optional; the end clock runs to the next
/// white space.
[[nodiscard]] std::optional<TimingLine> parse_timing_line(std::string_view line);

/// The cues of SubRip text (from `decode_text`). Cue numbers and blank lines between cues are optional; stray
/// lines and reversed cues are skipped with a warning. `NotFormat` ("SubRip") for text with no timing line.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view text);

/// Numbered blocks of a timing line and the cue's non-blank lines, each block followed by an empty line. Settings,
/// speakers and ids are not written; markup passes through. An empty document gives empty output.
[[nodiscard]] std::string write(const Document& doc);

}  // namespace vellumrig_captions::srt

namespace vellumrig_captions::plain {

/// A character reference at the start of a cue's text, decoded.
struct Entity {
    std::string text;      ///< the character it stands for, UTF-8
    std::size_t size = 0;  ///< the bytes it takes in the cue's text
};

/// The reference that `text` begins with: a named one of HTML's, with its ";" ("&eacute;", "&amp;", "&nbsp;"),
/// or a numeric one ("&#169;", "&#x263A;") of a character a text can hold (no control but tab and line feed, no
/// surrogate half); nothing otherwise. A cue's text holds
/// "<", ">" and "&" as text only so; a writer decodes them before it escapes what its own format needs.
[[nodiscard]] std::optional<Entity> entity_at(std::string_view text);

/// Bare text as a cue's text: "<", ">", "&" and "{" as the references `plain_text` reads back, so that none is taken
/// for markup or an override block by a writer.
[[nodiscard]] std::string cue_text(std::string_view bare);

/// The cue text without tags ("<i>"), override blocks ("{\an8}") and with its character references decoded
/// (`entity_at`, in one pass); carriage returns dropped, nothing trimmed.
[[nodiscard]] std::string plain_text(std::string_view text);

/// Whether markup as written, brackets included, formats a cue's text in a format we read: the tags "<b>", "<i>",
/// "<u>", "<s>" and "<font …>" (and their ends), WebVTT's "<c.loud>", "<v Bob>", "<lang en>", "<ruby>", "<rt>" and
/// its times ("<00:01.000>"), in any case, and override blocks ("{\an8}"). "<stuff>" formats nothing.
[[nodiscard]] bool formatting_markup(std::string_view markup);

/// The text of a cue that `plain_text` leaves empty, read as written: its tags that format nothing ("<stuff>",
/// "<LAUGHING & WHOOPS!>") kept as text, the rest as `plain_text` reads it, trimmed. Empty when the cue holds only
/// formatting and white space.
[[nodiscard]] std::string written_text(std::string_view text);

}  // namespace vellumrig_captions::plain
