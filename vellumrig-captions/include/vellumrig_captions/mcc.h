// MacCaption MCC: one line per video frame, each a timecode and a compressed SMPTE 291 ancillary packet that holds
// a caption distribution packet (CDP) with CEA-608 byte pairs and CEA-708 DTVCC data. The reader takes CEA-608
// field 1 when the file has text there, else CEA-708 service 1; the writer fills both from the same cues.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellumrig_captions/model.h"
#include "vellumrig_captions/scc.h"

namespace vellumrig_captions::mcc {

/// The bytes of a payload: pairs of hexadecimal digits and the letters G–U and Z (either case) that stand for
/// common runs; white space between items is ignored. Nothing for any other character, a letter inside a byte or
/// an odd digit at the end.
[[nodiscard]] std::optional<std::string> expand(std::string_view payload);

/// One cc_data triplet: marker, validity and type in the first byte, then two data bytes.
using Triplet = std::array<std::uint8_t, 3>;

/// The triplets of every ccdata section of a CDP, optionally behind the ancillary identifiers 61 01 and the data
/// count. Nothing when the bytes are not a CDP or a section does not fit.
[[nodiscard]] std::optional<std::vector<Triplet>> cc_triplets(std::string_view bytes);

/// The cues of MCC text (from `decode_text`). `NotFormat` ("MacCaption MCC") without the "File Format" header,
/// `Invalid` for an unsupported time code rate; a bad payload is a warning. A line that gives no timecode (not four
/// numbers, or four that make none at the file's rate: minute 61, frame 30 at 29.97) is passed over with a warning;
/// each run of such lines whose data would show text is counted once in `left_out`, and so is each line of text
/// where a data line should be. `Invalid`, at the first line whose timecode is not four numbers, only when no line
/// reads as captions at all.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view text);

/// Payload text of bytes: runs and common groups as their letters (upper case), every other byte as two upper-case
/// hexadecimal digits.
[[nodiscard]] std::string compress(std::string_view bytes);

/// A CEA-708 byte pair of a DTVCC packet; `first` marks the pair that starts the packet.
struct DtvPair {
    bool first = false;
    std::uint8_t b1 = 0;
    std::uint8_t b2 = 0;

    bool operator==(const DtvPair&) const = default;
};

/// What one frame's CDP carries: a CEA-608 field-1 pair without parity, and up to 18 CEA-708 pairs.
struct FrameData {
    std::optional<scc::Pair> cea608;
    std::vector<DtvPair> cea708;
};

/// The 77 payload bytes of a frame: ancillary identifiers, a 73-byte CDP at 29.97 with its ccdata section of 20
/// triplets (CEA-608 with parity, field 2 empty, the CEA-708 pairs, padding), footer and checksums.
[[nodiscard]] std::string build_cdp(std::uint16_t counter, const FrameData& data);

/// The identifier written after "UUID=": a hash of the cues' times as 8-4-4-4-12 upper-case hexadecimal digits.
[[nodiscard]] std::string uuid(const Document& doc);

enum class Cea608 { Off, On };
enum class Cea708 { Off, On };

/// The MCC text of the document at 29.97: one CDP per frame from the first frame with caption data to the last,
/// CEA-608 field 1 from the SCC schedule and CEA-708 service 1 from `schedule_708`, as switched on.
[[nodiscard]] std::string write_with(const Document& doc, vellumrig_time::Drop drop, Cea608 cea608, Cea708 cea708);

/// The CEA-708 bytes of a character: G0 and G1 as themselves, ♪ as 0x7F, the G2 characters behind EXT1, else "?".
[[nodiscard]] std::string char_atom(char32_t c);

/// The DTVCC packets of service-1 command atoms (never split), each under 32 bytes of block data, numbered from
/// `counter`, which moves on by one per packet.
[[nodiscard]] std::vector<std::string> packets(const std::vector<std::string>& atoms, std::uint8_t& counter);

/// The byte pairs of a packet, the first marked; an odd last byte is paired with 0x00.
[[nodiscard]] std::vector<DtvPair> pairs_of(std::string_view packet);

/// The CEA-708 pairs to send, by frame at 29.97; a frame carries at most 18.
class Dtv {
  public:
    /// Puts the packet's pairs into the first frame at or after `frame` with room for all of them; that frame.
    std::int64_t place(std::int64_t frame, std::string_view packet);
    [[nodiscard]] const std::map<std::int64_t, std::vector<DtvPair>>& frames() const { return frames_; }

  private:
    std::map<std::int64_t, std::vector<DtvPair>> frames_;
};

/// Every cue with a positive length as a service-1 window (0 and 1 in turn): defined hidden and filled before its
/// start frame, shown at it, hidden at its end unless the next cue takes over then.
[[nodiscard]] Dtv schedule_708(const Document& doc);

/// One window of the CEA-708 decoder: its rows as received.
struct Win {
    std::vector<std::u32string> lines;
    bool defined = false;
    bool visible = false;
};

/// A CEA-708 decoder of service 1: DTVCC packets from cc_data pairs, window commands and text; styles, pens and
/// positions are ignored. A cue is what the visible defined windows show between two changes.
class Dec708 {
  public:
    /// Feeds one CEA-708 pair received at `frame`; `start` marks the first pair of a DTVCC packet.
    void item(std::int64_t frame, bool start, std::uint8_t b1, std::uint8_t b2);
    /// Data was lost here (a line whose time can't be read was passed over): the packet being gathered is dropped,
    /// and the hidden windows forget what they hold, so that a window shown later shows nothing rather than the
    /// words of an earlier caption that the lost data would have replaced.
    void lost();
    /// Closes the cue still shown after the last item at `frame` (or a frame after its start).
    void finish(std::int64_t frame);
    /// The cues so far (start frame, end frame, text).
    [[nodiscard]] const std::vector<scc::CueTimeline::Closed>& finished() const { return cues_.finished(); }
    /// The rows of every defined and visible window, windows 0–7 in order, each trimmed, empty rows dropped.
    [[nodiscard]] std::string visible_text() const;
    /// Decodes one whole DTVCC packet (header byte included).
    void packet(std::string_view bytes);

  private:
    void block(std::string_view data);
    void put(char32_t c);
    std::size_t command(std::string_view data, std::size_t at);
    std::size_t extended(std::string_view data, std::size_t at);

    std::array<Win, 8> windows_{};
    unsigned current_ = 0;
    std::string buffer_;
    std::size_t expected_ = 0;  ///< size of the packet being gathered; 0 when none
    scc::CueTimeline cues_;
    // What the packet being decoded did to the display: wrote into a shown window, made a window visible, took back
    // or cleared text of a shown window.
    bool wrote_shown_ = false;
    bool made_visible_ = false;
    bool mended_ = false;
};

}  // namespace vellumrig_captions::mcc
