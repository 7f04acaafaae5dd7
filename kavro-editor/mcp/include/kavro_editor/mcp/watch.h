#pragma once
// Small pieces of the answers about the open video that need no window: how a time is written in them, and which
// stretches of a video lie outside the ones to keep.

#include <string>
#include <utility>
#include <vector>

namespace kavro_editor::mcp::watch {

/// A time as the answers write it: minutes, a colon and the seconds to a tenth, padded to four characters
/// ("0:05.0", "1:23.4", "60:00.0"); negative or unknown times are 0. Rounded to the tenth first, so 59.96 s is
/// "1:00.0", never "0:60.0".
[[nodiscard]] std::string clock(double seconds);

}  // namespace kavro_editor::mcp::watch

namespace kavro_editor::mcp::direct {

/// The stretches of 0 … `total` (seconds) that none of `spans` covers, in order; `spans` sorted by start. Spans
/// that overlap merge; gaps of a microsecond or less are dropped.
[[nodiscard]] std::vector<std::pair<double, double>> gaps_between(const std::vector<std::pair<double, double>>& spans,
                                                                  double total);

}  // namespace kavro_editor::mcp::direct
