// A caption track's own animation choice, stored in its settings as "anim": {"in", "out", "loop", "word" ids and
// "inLength", "outLength", "loopSpeed" numbers}. Ids are texts and the numbers finite; a member of another type is
// left out, and a choice that keeps nothing is absent.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::caption_anim {

/// The track's own animation choice. An id of "none" switches its slot off; lengths are seconds.
struct AnimChoice {
    std::optional<std::string> in, out, loop, word;
    std::optional<double> in_length, out_length, loop_speed;
    bool operator==(const AnimChoice&) const = default;

    /// The id chosen for slot "in", "out" or "loop"; any other slot name means the word slot.
    [[nodiscard]] const std::optional<std::string>& slot(std::string_view name) const;
};

/// The choice in a track's settings object ("anim"); none when it is absent, not an object or keeps nothing.
[[nodiscard]] std::optional<AnimChoice> anim_of(const json::Object& settings);

/// The stored form: the ids, then the numbers in the document's number form, each only when set.
[[nodiscard]] json::Object to_value(const AnimChoice& choice);

}  // namespace kavro_core::caption_anim
