// The top-level members of a JSON object's text, in text order, repeated keys included. A parsed tree
// keeps only one value per key, but a record read from text must see every occurrence to report a
// repeated declared key.
#pragma once

#include "kavro_core/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::json::detail {

struct MemberText {
    std::string key;         ///< unescaped
    std::string_view value;  ///< the member's value as it stands in the text
};

/// Splits the text of one JSON object into its members. Fails with the parser's message on bad text and
/// with the wrong-type message expecting `expected` when the text holds no object.
[[nodiscard]] Read<std::vector<MemberText>> object_members(std::string_view text, std::string_view expected);

}  // namespace kavro_core::json::detail
