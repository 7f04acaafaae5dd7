// Scenarist SCC: pop-on CEA-608 captions on data channel 1 at 29.97 frames per second. The writer schedules each
// cue's code words so that it shows at its start frame; the reader runs a small CEA-608 decoder over the words.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::scc {

/// A code word: first and second byte, without parity.
using Pair = std::pair<std::uint8_t, std::uint8_t>;
/// Frame number at 30000/1001 from tick 0 → the one code word sent in that frame.
using Schedule = std::map<std::int64_t, Pair>;

/// The rows a caption text fills: words wrapped greedily at 32 characters, a longer word cut, one row at least per
/// non-empty line, at most 15 rows.
[[nodiscard]] std::vector<std::u32string> wrap_rows(std::string_view text);

/// The frame at 30000/1001 nearest to `t`; a tick halfway between two frames goes to the earlier.
[[nodiscard]] std::int64_t frame_of(Tick t);

/// The byte with bit 7 set or cleared so that it has odd parity.
[[nodiscard]] std::uint8_t with_parity(std::uint8_t b);

/// What SCC shows of a document, and what it can't.
struct Held {
    Schedule schedule;
    /// The captions sent, in order: a cue too long for one caption (over 15 rows) is cut into captions of 4 rows that
    /// share its time, each shown while the next one's codes are sent.
    Document doc;
    std::size_t unheld_cues = 0;   ///< cues of which a caption was left out: its codes can't be sent before its end
    std::size_t unheld_words = 0;  ///< the words of the captions left out
};

/// The code words of every cue with a positive length, each cue erased at its end unless the next one replaces it;
/// a cue too long for one caption is sent as several, and a caption whose codes can't be sent before its end is
/// left out (`Held`).
[[nodiscard]] Held held(const Document& doc);

/// The schedule of `held`.
[[nodiscard]] Schedule schedule(const Document& doc);

/// The SCC text of the document; drop-frame timecode ("00:00:01;00") when `drop` is set.
[[nodiscard]] std::string write(const Document& doc, vellumrig_time::Drop drop);

/// The frame at 30000/1001 of an SCC timecode ("00:01:00;02" is 1800); drop-frame when it holds ";", "," or ".".
/// Nothing unless it is four unsigned numbers of one to three characters that make a timecode whole (frames 0 to
/// 29): "-00:00:02;19" is no time.
[[nodiscard]] std::optional<std::int64_t> parse_timecode(std::string_view text);

/// The cues of SCC text (from `decode_text`). `NotFormat` without the "Scenarist_SCC" header; a bad code word is a
/// warning. A line that gives no timecode (not four numbers, a minute 61, a frame 99, a sign, or text where a
/// timecode line should be) is passed over with a warning, and counted in `left_out` when its words show text or
/// are no code words; so is a caption that a later line's earlier timecode takes off before it came on. `Invalid`,
/// at the first line that does not start with four numbers, only when no line reads as captions at all.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view text);

/// 15 rows of 32 cells; 0 is an empty cell.
using Memory = std::array<std::array<char32_t, 32>, 15>;

/// The text a caption memory shows: each row trimmed, empty rows dropped, rows joined by line feeds.
[[nodiscard]] std::string memory_text(const Memory& memory);

/// The cues of a display whose text changes at given frames: one cue per stretch of the same non-empty text.
class CueTimeline {
  public:
    struct Closed {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::string text;
        bool builds = false;  ///< written on while shown (see `Cue::builds`)
        bool mends = false;   ///< characters shown before taken back or replaced (see `Cue::mends`)
    };

    /// How a text came on the display.
    enum class Shown {
        Whole,   ///< shown at once (a pop-on caption, a window made visible)
        Builds,  ///< written on while shown (roll-up, paint-on, text written into a shown window)
        Mends,   ///< written over while shown: characters shown taken back (a backspace) or replaced (an accented
                 ///< letter over its stand-in)
        Anew,    ///< a pop-on caption flipped on screen: a caption of its own, even one repeating the text shown
    };

    /// The display shows `text` from `frame` on. When that differs from the open cue's text (or is shown `Anew`),
    /// the open cue closes (kept only when it began before `frame`) and a new one opens unless the text is empty;
    /// `how` is the new one's.
    void show(std::int64_t frame, std::string text, Shown how);
    /// Closes the open cue, if any, at `frame` (kept only when it began before `frame`).
    void close(std::int64_t frame);
    /// The cues closed so far, in closing order.
    [[nodiscard]] const std::vector<Closed>& finished() const { return finished_; }
    /// The cue on screen: its start frame and text.
    [[nodiscard]] const std::optional<std::pair<std::int64_t, std::string>>& open_cue() const { return open_cue_; }
    /// How many cues were closed at a frame before the one they opened at (the times ran backwards).
    [[nodiscard]] std::size_t closed_before_start() const { return closed_before_start_; }
    /// How many captions came on screen: each new text, but not a text that only adds to the one on screen (roll-up
    /// and paint-on captions grow a word at a time) or mends it.
    [[nodiscard]] std::size_t shown() const { return shown_; }

  private:
    std::vector<Closed> finished_;
    std::size_t closed_before_start_ = 0;
    std::size_t shown_ = 0;
    std::optional<std::pair<std::int64_t, std::string>> open_cue_;
    bool open_builds_ = false;
    bool open_mends_ = false;
};

/// A CEA-608 decoder following data channel 1: caption memories, cursor and mode; colours and attributes are
/// ignored. A cue is what the displayed memory shows between two changes of its text.
class Decoder {
  public:
    enum class Mode { PopOn, RollUp, PaintOn };

    using Closed = CueTimeline::Closed;

    /// Feeds the code word received at `frame` (parity bits are ignored).
    void pair(std::int64_t frame, std::uint8_t b1, std::uint8_t b2);
    /// Closes the cue on screen when the displayed text has changed, and opens one for the new text.
    void sync(std::int64_t frame) {
        const bool mended = std::exchange(mended_, false);
        cues_.show(frame, memory_text(displayed_),
                   mode_ == Mode::PopOn ? CueTimeline::Shown::Whole
                   : mended             ? CueTimeline::Shown::Mends
                                        : CueTimeline::Shown::Builds);
    }
    /// Opens a cue for the caption just flipped on screen (end of caption), whatever the display showed before.
    void flipped(std::int64_t frame) { cues_.show(frame, memory_text(displayed_), CueTimeline::Shown::Anew); }
    /// The cues closed so far, in closing order.
    [[nodiscard]] const std::vector<Closed>& finished() const { return cues_.finished(); }
    /// The cue on screen: its start frame and text.
    [[nodiscard]] const std::optional<std::pair<std::int64_t, std::string>>& open_cue() const {
        return cues_.open_cue();
    }
    /// Closes the cue on screen, if any, at `frame`.
    void close(std::int64_t frame) { cues_.close(frame); }
    /// How many cues were closed at a frame before the one they opened at.
    [[nodiscard]] std::size_t closed_before_start() const { return cues_.closed_before_start(); }
    /// How many captions came on screen (see `CueTimeline::shown`).
    [[nodiscard]] std::size_t shown() const { return cues_.shown(); }
    /// The mode the last control code set.
    [[nodiscard]] Mode mode() const { return mode_; }

  private:
    Memory& current() { return mode_ == Mode::PopOn ? non_displayed_ : displayed_; }
    void write_char(char32_t c);
    void control(std::uint8_t c1, std::uint8_t c2, std::int64_t frame);
    void misc(std::uint8_t c2);
    void roll_up();
    void preamble(std::uint8_t c1, std::uint8_t c2);

    Mode mode_ = Mode::PopOn;
    unsigned roll_up_rows_ = 2;
    CueTimeline cues_;
    Memory displayed_{};
    Memory non_displayed_{};
    unsigned row_ = 14;
    unsigned column_ = 0;
    std::optional<Pair> last_control_;
    bool channel_one_ = true;
    // A backspace, a deletion or an extended character since the last cue check changed cells already written.
    bool mended_ = false;
};

/// The cues of a decoder fed every word, frames at `rate`: a caption still shown at the end stays about a second
/// after `last`, the frame after the last word.
[[nodiscard]] std::vector<Cue> finish(Decoder& decoder, std::int64_t last, FrameRate rate);

/// The cues of CEA-608 code words (frame, first byte, second byte) in the given order, frames at `rate`; a caption
/// still shown at the end stays about a second after the last word.
[[nodiscard]] std::vector<Cue> decode_pairs(
    const std::vector<std::tuple<std::int64_t, std::uint8_t, std::uint8_t>>& triples, FrameRate rate);

}  // namespace vellumrig_captions::scc
