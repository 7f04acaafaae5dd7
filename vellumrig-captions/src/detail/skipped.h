// Caption data on lines passed over for their timecodes, told in captions, and whether a file reads as captions at
// all: the rules the SCC and MCC readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vellumrig_captions/model.h"
#include "vellumrig_captions/scc.h"

namespace vellumrig_captions::detail {

/// What a run of lines passed over for their timecodes takes from the file, in captions. The code words of such a
/// run go, in file order, to a copy of the decoder as the lines read before them left it: each caption that copy
/// shows is one the file loses; a run that shows none but takes down the caption on screen loses that caption's end
/// (it stays up until the next line read changes the screen); words loaded for a pop-on caption that the run does
/// not show reach the screen with the next caption shown, which then lacks them.
class SkippedRun {
  public:
    /// A line passed over, with its timecode as written and the CEA-608 words it holds (none when it holds no code
    /// words); `read` is the decoder of the lines read so far.
    void line(const scc::Decoder& read, std::string_view written, std::span<const scc::Pair> words);
    /// Ends the run, if one is open, counting what it took into `left_out`. Called before each line read and at the
    /// end of the file, with the decoder as it stood before that line.
    void end(const scc::Decoder& read, LeftOut& left_out);
    /// Whether a run is open.
    [[nodiscard]] bool open() const { return copy_.has_value(); }

  private:
    std::optional<scc::Decoder> copy_;
    std::string first_;            // the timecode that names the run, as written
    bool first_shows_ = false;     // whether that line's words put text on screen
    std::int64_t frame_ = 0;       // the frame the copy is fed at next, after every frame of the file
    bool loaded_unshown_ = false;  // pop-on words loaded in the run after the last caption it showed
};

/// Whether any line of a file reads as captions: a timecode's four numbers, or caption data that would put text on
/// screen. A file of none is no caption file, and the first line that is no timecode line says why.
class CaptionLike {
  public:
    explicit CaptionLike(std::string_view format_name) : format_name_(format_name) {}
    /// A line whose timecode reads.
    void timecode() { caption_like_ = true; }
    /// A line passed over at `line` (1-based) whose timecode `written` is `four_numbers` or not, holding data that
    /// `shows` text.
    void passed_over(std::size_t line, std::string_view written, bool four_numbers, bool shows);
    /// The refusal of a file of no caption-like line, else nothing.
    [[nodiscard]] std::optional<CaptionError> refusal() const;

  private:
    std::string format_name_;
    bool caption_like_ = false;
    std::optional<CaptionError> first_no_timecode_;
};

}  // namespace vellumrig_captions::detail
