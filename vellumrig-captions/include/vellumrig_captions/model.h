// The caption file library's model: cues on the tick time base, a caption file as a document, the formats, and
// the entry points that recognise, read and write a document in a format.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "vellumrig_time/time.h"

namespace vellumrig_captions {

using vellumrig_time::FrameRate;
using vellumrig_time::Tick;

/// One caption.
struct Cue {
    Tick start = 0;  ///< first tick at which it shows
    Tick end = 0;    ///< first tick at which it no longer shows
    /// The cue's lines joined by line feeds; inline markup of the source format stays as written.
    std::string text;
    std::string settings;  ///< cue settings after the end time on a timing line, trimmed; empty when none
    std::optional<std::string> speaker;
    std::optional<std::string> id;
    /// Written on while shown (CEA-608 roll-up and paint-on, CEA-708 text written into a shown window): the cue
    /// holds what the display showed before it, and what it adds. Cues shown whole (pop-on, every text format) don't.
    bool builds = false;
    /// Of a cue that builds: the codes took back or replaced characters the one before showed (a backspace, an
    /// accented letter written over the plain one sent before it). It holds the one before with the characters from
    /// the first one changed on written anew; the words before them are the same words.
    bool mends = false;

    bool operator==(const Cue&) const = default;
};

/// The cues a reader found but left out, by why, and those it read other than whole; the warnings say which.
struct LeftOut {
    /// A time no clock shows: a minute or second past 59, a frame past the rate, too many hours or digits, a sign,
    /// a clock run into other text, a line of text where a timecode line should be; or a caption a later timecode
    /// takes off before it came on.
    std::size_t bad_time = 0;
    std::size_t reversed = 0;    ///< ends before it starts
    std::string first_bad_time;  ///< the first of them as written (at most 200 bytes); empty for a binary format
    /// Captions read, but without some of their words: those were sent on lines whose times can't be read. Not
    /// among those left out.
    std::size_t partial = 0;
    /// A time and no words to show: an empty cue, or one of only formatting ("<i> </i>", "{\an8}").
    std::size_t no_words = 0;
    /// Captions read as written, brackets and all: all their text is tags that format nothing ("<stuff>",
    /// "<LAUGHING & WHOOPS!>"), so taking it for markup would have left them empty. Not among those left out.
    std::size_t as_written = 0;
    std::string first_as_written = {};  ///< the first of them as read (at most 200 bytes)
    std::size_t zero_length = 0;        ///< ends where it starts
    /// Cues of nothing but what the format marks as never shown as words (an ASS drawing, TTML metadata).
    std::size_t unshown_only = 0;
    /// Captions read without what the format marks as never shown as words (an ASS drawing, TTML metadata), which
    /// they held beside their words. Not among those left out.
    std::size_t unshown = 0;

    /// Counts one left out for the time written as `written`.
    void bad(std::string_view written);
    /// Counts one caption read as written, whose text is `text`.
    void kept_as_written(std::string_view text);
    /// Counts one cue that ends where (`at_start`) or before it starts.
    void ends_early(bool at_start) { ++(at_start ? zero_length : reversed); }
    [[nodiscard]] std::size_t total() const { return bad_time + reversed + zero_length + no_words + unshown_only; }

    bool operator==(const LeftOut&) const = default;
};

/// One caption file.
struct Document {
    std::vector<Cue> cues;              ///< in file order
    std::vector<std::string> blocks;    ///< non-cue blocks a writer of the same format puts back
    std::vector<std::string> warnings;  ///< what a reader skipped or repaired; writers ignore it
    LeftOut left_out;                   ///< the cues of the file that are not among `cues`, counted

    bool operator==(const Document&) const = default;
};

/// The formats, in this order (tables indexed by format follow it).
enum class Format { Srt, WebVtt, Scc, Mcc, EbuStl, Ttml, Dfxp };

struct WriteOptions {
    std::optional<FrameRate> frame_rate;  ///< the programme's rate (EBU STL, TTML)
    bool drop_frame = false;              ///< drop-frame timecode where the rate allows it (SCC, MCC)
};

/// Why `parse` gave no document. The library gives it no display text; a caller takes any error to mean that the
/// bytes are not readable as that format.
struct CaptionError {
    enum class Kind {
        NotFormat,  ///< no cue and no structure of the format; `format_name` names it
        Invalid,    ///< the format's structure, but unreadable; `line` (1-based) and `sentence` say where and why
    };
    Kind kind = Kind::NotFormat;
    std::string format_name;  ///< "SubRip", "WebVTT", "Scenarist SCC", "MacCaption MCC", "EBU STL", "TTML"
    std::size_t line = 0;
    std::string sentence;

    bool operator==(const CaptionError&) const = default;
};

/// The display name of a format in a `NotFormat` error ("TTML" also for DFXP).
[[nodiscard]] std::string_view format_name(Format format);

/// The format of a file, from its first bytes and, where they do not settle it, its extension (leading dots and
/// letter case ignored). Nothing when no rule matches. Looks at most at the first 4,096 bytes.
[[nodiscard]] std::optional<Format> detect(std::string_view bytes, std::optional<std::string_view> extension);

/// The document in the file's bytes, read as `format`. Readers are lenient: what they skip or repair is a sentence
/// in `warnings`; an error only when the bytes have no structure of the format or a document-wide value is unusable.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view bytes, Format format);

/// The text of a caption file's bytes: UTF-8 after a mark, UTF-16 after its mark, valid UTF-8, else Windows-1252;
/// one leading U+FEFF removed and every CR LF or lone CR made a line feed. Never fails.
[[nodiscard]] std::string decode_text(std::string_view bytes);

/// One clock of a SubRip or WebVTT timing line: "[h:]mm:ss[,.fraction]" with up to nine digits per part and of
/// fraction, minutes and seconds at most 59, hours at most 9999; white space around it ignored.
[[nodiscard]] std::optional<Tick> parse_clock(std::string_view text);

/// The bytes of `doc` in `format`: UTF-8 without a byte-order mark, line feeds only, for the text formats.
/// Writing never fails; nothing only for a format whose writer this build does not have (`has_writer`).
[[nodiscard]] std::optional<std::string> write(const Document& doc, Format format, const WriteOptions& options);

/// The characters of a cue's bare text (no markup, references decoded) that `format` has no form for, each once, in
/// the order they first appear, as UTF-8; empty when it holds them all. The text formats hold every character; SCC
/// holds line 21's (its writer leaves the others out), MCC line 21's that its CEA-708 service holds too, EBU STL
/// those of ISO/IEC 6937 (its writer puts "?" in their place). Line feeds and tabs pass as white space.
[[nodiscard]] std::string unheld_chars(Format format, std::string_view bare);

/// Whether `write` can write `format` in this build.
[[nodiscard]] bool has_writer(Format format);

/// A tick as hours:minutes:seconds{sep}milliseconds: clamped at 0, rounded half up to the millisecond, hours with
/// at least two digits ("00:00:01,001").
[[nodiscard]] std::string clock_text(Tick t, char sep);

}  // namespace vellumrig_captions
