// The caption file library's model: cues on the tick time base, a caption file as a document, the formats, and
// the one entry point that writes a document in a format.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

    bool operator==(const Cue&) const = default;
};

/// One caption file.
struct Document {
    std::vector<Cue> cues;              ///< in file order
    std::vector<std::string> blocks;    ///< non-cue blocks a writer of the same format puts back
    std::vector<std::string> warnings;  ///< what a reader skipped or repaired; writers ignore it

    bool operator==(const Document&) const = default;
};

/// The formats, in this order (tables indexed by format follow it).
enum class Format { Srt, WebVtt, Scc, Mcc, EbuStl, Ttml, Dfxp };

struct WriteOptions {
    std::optional<FrameRate> frame_rate;  ///< the programme's rate (EBU STL, TTML)
    bool drop_frame = false;              ///< drop-frame timecode where the rate allows it (SCC, MCC)
};

/// The bytes of `doc` in `format`: UTF-8 without a byte-order mark, line feeds only, for the text formats.
/// Writing never fails; nothing only for a format whose writer this build does not have (`has_writer`).
[[nodiscard]] std::optional<std::string> write(const Document& doc, Format format, const WriteOptions& options);

/// Whether `write` can write `format` in this build.
[[nodiscard]] bool has_writer(Format format);

/// A tick as hours:minutes:seconds{sep}milliseconds: clamped at 0, rounded half up to the millisecond, hours with
/// at least two digits ("00:00:01,001").
[[nodiscard]] std::string clock_text(Tick t, char sep);

}  // namespace vellumrig_captions
