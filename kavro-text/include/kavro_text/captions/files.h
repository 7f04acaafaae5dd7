// The application's side of caption files: its caption cue in seconds, the cues of an exported span, and the
// bytes of a caption file in each format, every cue on one line. Pure functions, callable from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellumrig_captions/model.h"

namespace kavro_text::captions::files {

/// A caption in seconds.
struct Cue {
    double start = 0;
    double end = 0;
    std::string text;
    /// The file's codes say it was written on while shown (rolled up or painted on): it holds what the cue before
    /// it showed, and adds to it (`vellumrig_captions::Cue::builds`).
    bool builds = false;
    /// Of a cue that builds: it took back or replaced characters the cue before showed (a backspace, an accented
    /// letter over its stand-in), so its words from the first changed one on replace those of the cue before
    /// (`vellumrig_captions::Cue::mends`).
    bool mends = false;

    bool operator==(const Cue&) const = default;
};

/// The cues a reader found but left out for their times, counted by why.
using LeftOut = vellumrig_captions::LeftOut;

/// What a reader took from a caption file: the short name of its format ("srt", "vtt", "scc", "mcc", "stl",
/// "ttml", "dfxp", "lrc", "ass"), its cues (each with a length and text, times in whole milliseconds) and the cues
/// it left out for their times.
struct CaptionRead {
    std::string format;
    std::vector<Cue> cues;
    LeftOut left_out;

    bool operator==(const CaptionRead&) const = default;
};

/// The cues of a caption file's bytes: the file name's extension decides the reader first, then the content.
/// Nothing when no reader finds a cue or a cue it left out; a read with no cue says in `left_out` why.
[[nodiscard]] std::optional<CaptionRead> read_caption_bytes(std::string_view bytes,
                                                            std::optional<std::string_view> name);

/// Our own readers on decoded text, by the name's extension ("srt", "lrc", "ass"/"ssa") or, without one of those,
/// tried in turn (ASS first when the text has an ASS section header): the first with cues, else the first that left
/// cues out. Formats "srt", "lrc" or "ass".
[[nodiscard]] std::optional<CaptionRead> read_caption_file(std::string_view text, std::optional<std::string_view> name);

/// SubRip, leniently: blocks split at blank lines, the first line with an "h:mm:ss,mmm --> h:mm:ss,mmm" timing in
/// each, both clocks whole and read by `vellumrig_captions::parse_clock` (hours up to 9999, minutes and seconds up
/// to 59, one to nine fraction digits), markup removed and lines joined into one; sorted by start. A block whose
/// timing line has a time no clock shows (a sign, a field too long, a clock run into other text), or ends before it
/// starts, is left out and counted. Nothing without a cue or one left out.
[[nodiscard]] std::optional<CaptionRead> parse_srt(std::string_view text);
/// LRC lyrics: a cue per time tag of a line with words, ended by the next tag (at most 8 s, else 5 s), moved by
/// the offset tag; enhanced word tags dropped. A tag with seconds past 59 is left out and counted. Nothing without
/// a cue or one left out.
[[nodiscard]] std::optional<CaptionRead> parse_lrc(std::string_view text);
/// ASS/SSA: the Dialogue lines of the events section by its Format line, override blocks removed and line breaks
/// made spaces; sorted by start. A line whose time no clock shows, or that ends before it starts, is left out and
/// counted. Nothing without a cue or one left out.
[[nodiscard]] std::optional<CaptionRead> parse_ass(std::string_view text);
/// The lines of a text: one leading byte-order mark dropped, CR LF and lone CR made line feeds, split at line
/// feeds with empty lines kept.
[[nodiscard]] std::vector<std::string> lines_of(std::string_view text);

/// The caption library's format of an extension ("vtt", "scc", "mcc", "stl", "ttml", "xml", "dfxp"), compared
/// exactly; nothing for any other, "srt" and "txt" included.
[[nodiscard]] std::optional<vellumrig_captions::Format> fc_format(std::string_view ext);

/// The cues clamped to [a, b], moved so that `a` is 0, times rounded to the millisecond; a cue left with no length
/// is dropped (its text is not looked at).
[[nodiscard]] std::vector<Cue> cues_in_range(std::span<const Cue> cues, double a, double b);

/// What SubRip text puts after a "<" or "{" that readers would otherwise take for the start of markup (a tag such
/// as "<i>" or an override such as "{\an8}"), and inside an arrow: a word joiner (U+2060), which shows as nothing,
/// so "<stuff>" stays text for every reader and `parse_srt` reads it back as written.
inline constexpr std::string_view SRT_TEXT_MARK = "\u2060";

/// A cue's text as SubRip text: `SRT_TEXT_MARK` after every "<" followed by other than white space or by white
/// space and a letter or "/" (a reader takes "< b >" for a tag, "5 < 6" for text), every "{"
/// written before a backslash, inside every "-->" (after its "--") and after the first colon of every clock
/// (`opens_clock`), each of which would read as a timing line. A "{" that a later "}" closes, or that follows a
/// backslash, is written "\{", and a "}" after a backslash "\}" (`srt_escapes_braces`): players that draw with
/// libass take "{...}" for an override block and show none of it, and show "\{" as "{". Nothing else changes.
[[nodiscard]] std::string srt_text(std::string_view text);

/// Whether `srt_text` writes a brace of the text after a backslash. Readers of plain text show that backslash.
[[nodiscard]] bool srt_escapes_braces(std::string_view text);

/// How many of the cues `write_caption_file` writes for `ext` hold braces written after a backslash
/// (`srt_escapes_braces`): SubRip's only, the other formats write braces as they are.
[[nodiscard]] std::size_t braces_escaped(std::span<const Cue> cues, std::string_view ext);

/// Whether a ":" between `before` and `after` is the first colon of what a reader takes for a cue's time: a digit
/// before it and one or two digits, ":", one or two digits, "," or "." and a digit after it ("00:00:01,000"). Some
/// readers take a line with two such times for a timing line, arrow or not.
[[nodiscard]] bool opens_clock(std::string_view before, std::string_view after);

/// SubRip of the cues with text and a positive length, numbered from 1, each text on one line (`srt_text`).
[[nodiscard]] std::string to_srt(std::span<const Cue> cues);

/// The cues' texts, white space collapsed, one a line; empty texts left out. Times are not looked at.
[[nodiscard]] std::string to_txt(std::span<const Cue> cues);

/// The bytes of a caption file for an extension: "srt" and unknown extensions give SubRip, "txt" plain text, the
/// library formats their own (at `fps`, or 30 when it is not positive, with drop-frame timecode). Nothing only for
/// a library format this build cannot write (`can_write`).
[[nodiscard]] std::optional<std::string> write_caption_file(std::span<const Cue> cues, std::string_view ext,
                                                            double fps);

/// What a caption format cannot hold of the cues `write_caption_file` writes in it.
struct Unheld {
    std::size_t cues = 0;   ///< written cues with a character the format has no form for
    std::size_t chars = 0;  ///< the different characters among them
    /// What they are, each once, in the order they first appear: a script's name ("Hebrew", "CJK"), "emoji", or a
    /// punctuation mark's or symbol's name in words ("fullwidth comma", "horizontal ellipsis").
    std::vector<std::string> kinds;
    /// Cues of which SCC and MCC could not send a caption in its time (line 21 sends two characters a frame; a cue
    /// too long for one caption goes as several), and the words of those captions, which were left out.
    std::size_t unheld_cues = 0;
    std::size_t unheld_words = 0;

    bool operator==(const Unheld&) const = default;
};

/// The characters of the cues that the format of `ext` cannot hold (SCC and MCC leave them out, EBU STL writes "?"
/// in their place); nothing for SubRip, plain text and the other text formats, which hold every character.
[[nodiscard]] Unheld unheld(std::span<const Cue> cues, std::string_view ext);

/// Whether `write_caption_file` can write files with this extension in this build.
[[nodiscard]] bool can_write(std::string_view ext);

}  // namespace kavro_text::captions::files
