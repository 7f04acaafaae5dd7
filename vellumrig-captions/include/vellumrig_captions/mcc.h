// MacCaption MCC: one line per video frame, each a timecode and a compressed SMPTE 291 ancillary packet that holds
// a caption distribution packet (CDP) with CEA-608 byte pairs and CEA-708 DTVCC data. The reader takes CEA-608
// field 1 when the file has text there, else CEA-708 service 1.
#pragma once

#include <array>
#include <cstdint>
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
/// `Invalid` for an unsupported time code rate or a timecode that is not four numbers; a bad payload is a warning.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view text);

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
};

}  // namespace vellumrig_captions::mcc
