#pragma once
// Small pieces of the answers about the open video that need no window: how a time is written in them, and which
// stretches of a video lie outside the ones to keep.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/mcp/error.h"

namespace kavro_editor::mcp::watch {

/// The most frames a storyboard shows, asked as a count or as times.
inline constexpr std::uint64_t MOST_FRAMES = 36;

/// A time as the answers write it: minutes, a colon and the seconds to a tenth, padded to four characters
/// ("0:05.0", "1:23.4", "60:00.0"); negative or unknown times are 0. Rounded to the tenth first, so 59.96 s is
/// "1:00.0", never "0:60.0".
[[nodiscard]] std::string clock(double seconds);

/// A storyboard cell's size in pixels, both even.
struct Cell {
    std::uint32_t width = 320;
    std::uint32_t height = 180;
    bool operator==(const Cell&) const = default;
};
/// The cell of a frame `ratio` (width over height terms, 16:9 when either is not above 0): `width` (none: 320)
/// kept within 120 … 640 and made even, the height from the ratio, rounded, made even, at least 2.
[[nodiscard]] Cell cell(double ratio_width, double ratio_height, std::optional<std::uint64_t> width);

/// An RGB picture, 3 bytes a pixel, row by row.
struct Sheet {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};
/// The contact sheet of `pictures` (RGBA, each `cell` in size; a picture with too few bytes stays black): four
/// cells a row, 4 black pixels around and between them, each cell labelled with its number and the clock text of
/// its time in white digits on a darkened strip at its top left. None without pictures.
[[nodiscard]] std::optional<Sheet> sheet(std::span<const std::vector<std::uint8_t>> pictures,
                                         std::span<const double> times, Cell cell);

}  // namespace kavro_editor::mcp::watch

namespace kavro_editor::mcp::direct {

/// The stretches of 0 … `total` (seconds) that none of `spans` covers, in order; `spans` sorted by start. Spans
/// that overlap merge; gaps of a microsecond or less are dropped.
[[nodiscard]] std::vector<std::pair<double, double>> gaps_between(const std::vector<std::pair<double, double>>& spans,
                                                                  double total);

/// Whether the spans of a call are the stretches to cut out or the parts to keep.
enum class Take : std::uint8_t { Spans, AllBut };

/// The stretches a call takes out of a video and what its answer says of them.
struct SpanTake {
    std::vector<std::pair<double, double>> cut;  ///< in order, each inside the video
    double taken = 0;                            ///< seconds, the sum of `cut`
    /// For spans reaching past the video's ends, a sentence (with a leading space) naming the part of each that
    /// was taken; empty when every span lies inside.
    std::string note;
};

/// What `spans` (as the call gives them, in any order) take out of a video `total` seconds long: the spans
/// themselves (`Take::Spans`) or the stretches around them (`Take::AllBut`), each span taken for its part inside
/// the video. Refused with a sentence naming the span, and nothing is cut, when a span's end does not come after its
/// start ("backwards-span", by its place in the list) or a span lies wholly outside the video ("outside-video":
/// kept, it would cut the whole video away); when the parts to keep cover the whole video ("keeps-whole-video");
/// and when the call would leave less than a frame at `fps` of the video, the stretches covering it or the parts to
/// keep being that short ("cuts-whole-video").
[[nodiscard]] tl::expected<SpanTake, McpError> spans_to_cut(const std::vector<std::pair<double, double>>& spans,
                                                            double total, Take how, double fps);

}  // namespace kavro_editor::mcp::direct
