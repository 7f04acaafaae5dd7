#pragma once
// Helpers of the chat tools: the project snapshot bounded for the AI, whether a text is a script, and the owner's
// own words behind a text the AI hands over.

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_ai::turn {

/// The largest snapshot sent, in UTF-16 units of its compact JSON text.
inline constexpr std::size_t SNAPSHOT_LIMIT = 19'000;

/// The snapshot itself when it fits; otherwise with line texts cut to 80 units, then without line texts, then
/// with fewer and fewer cuts and lines, each stage with a "note" that says what was left out.
[[nodiscard]] boost::json::object fit_snapshot(boost::json::object snapshot);

/// True for a text of 40 or more words.
[[nodiscard]] bool is_script(std::string_view text);

/// The first part of `message` whose words are, byte for byte, the words of `text`, with the message's own white
/// space between them; none when there is no such part or `text` has no words.
[[nodiscard]] std::optional<std::string> verbatim_slice(std::string_view message, std::string_view text);

}  // namespace kavro_ai::turn
