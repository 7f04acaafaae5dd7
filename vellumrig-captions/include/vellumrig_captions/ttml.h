// TTML and DFXP: the reader (the tt, head, body, div, p, span and br elements with parallel timing, italic, bold
// and underline as SubRip-style tags, speakers from agents), its timing layer (timing parameters, time expressions,
// begin/end/dur against the parent's window), and the writer (a fixed frame of one style, one region and one div
// with one p per cue; tags become styled spans, speakers become agents).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::ttml {

enum class Flavour { Ttml, Dfxp };

/// The document's text. DFXP ignores the frame rate and writes clock times only; an empty language is "en".
[[nodiscard]] std::string write(const Document& doc, Flavour flavour, std::optional<FrameRate> rate,
                                std::string_view language);

/// The cue's own id when it is a valid XML name of letters, digits, "-", "." and "_", else "c{index + 1}".
[[nodiscard]] std::string cue_id(const Cue& cue, std::size_t index);

/// "{n}f" when the tick is exactly frame n of the rate, else "hh:mm:ss.mmm" (negative ticks as 0).
[[nodiscard]] std::string time_expr(Tick t, std::optional<FrameRate> rate);

/// The text with &, <, >, " and ' escaped.
[[nodiscard]] std::string esc(std::string_view text);

/// The cues of a TTML or DFXP document (text from `decode_text`), sorted by start and end. `NotFormat` ("TTML")
/// for text that is not XML, has a document type declaration or a root other than `tt`; `Invalid` for a bad
/// timing parameter. Bad times and sequential containers are warnings.
[[nodiscard]] tl::expected<Document, CaptionError> parse(std::string_view text);

/// One attribute of an element as the reader sees it: local name, resolved namespace name (empty when it has
/// none) and value.
struct Attribute {
    std::string_view local;
    std::string_view ns;
    std::string_view value;
};

/// The value of the first attribute named `local` in any namespace, or nothing.
[[nodiscard]] std::optional<std::string_view> attribute(std::span<const Attribute> attributes, std::string_view local);

/// The timing parameters of a document.
struct TimingParams {
    FrameRate effective_rate{30, 1};  ///< frameRate × frameRateMultiplier, reduced
    std::int64_t tick_num = 1;        ///< tick rate: tick_num / tick_den ticks per second, reduced
    std::int64_t tick_den = 1;
    std::int64_t whole_frame_rate = 30;  ///< frameRate itself: the bound of a clock time's frames
    std::int64_t subframe_rate = 1;      ///< subFrameRate: the bound of the sub-frames and their divisor

    bool operator==(const TimingParams&) const = default;
};

/// The parameters on the `tt` element's attributes; `Invalid` ("invalid TTML timing parameter frameRate") at
/// `line` when one is present but unreadable or a product passes 64 bits.
[[nodiscard]] tl::expected<TimingParams, CaptionError> timing(std::span<const Attribute> tt, std::size_t line);

/// A decimal integer above 0 with white space around it and nothing else; nothing on overflow.
[[nodiscard]] std::optional<std::int64_t> positive_integer(std::string_view text);

/// The ticks of `integer`.`fraction` units (integer empty = 0, fraction at most 12 digits); nothing for other
/// characters or when the value passes 128 bits.
[[nodiscard]] std::optional<__int128> decimal_ticks(std::string_view integer, std::string_view fraction, __int128 unit);

/// A clock time ("01:02:03.5", "01:02:03:10.1") or an offset time ("1.5s", "45f", "10000000t"); never negative.
[[nodiscard]] std::optional<Tick> parse_time(std::string_view value, const TimingParams& params);

/// What an element hands to its children: its absolute begin and, unless open-ended, its end.
struct TimeWindow {
    Tick begin = 0;
    std::optional<Tick> end;

    bool operator==(const TimeWindow&) const = default;
};

/// An element's own absolute times, its end clamped to the parent's.
struct ElementTimes {
    std::optional<Tick> begin;
    std::optional<Tick> end;
    bool bad = false;            ///< a begin, end or dur was present but unreadable
    std::string first_bad = {};  ///< the first unreadable one as written

    bool operator==(const ElementTimes&) const = default;
};

/// The element's begin, end and dur in a parallel container: begin and end count from the parent's begin, dur
/// from the element's own. Each unreadable value adds "bad time expression \"…\"" to `warnings`.
[[nodiscard]] ElementTimes times(std::span<const Attribute> element, const TimeWindow& parent,
                                 const TimingParams& params, std::vector<std::string>& warnings);

/// Whether the element has a begin, end or dur attribute, readable or not.
[[nodiscard]] bool has_timing(std::span<const Attribute> element);

}  // namespace vellumrig_captions::ttml
