// Keyframe times of a clip. A clip keeps its keyframes under the kept key "keys": an object whose every member
// is a keyed property holding an array of keyframe objects, each with its time "t" in seconds from the clip's
// start. When an edit moves a clip's start but not its content, the keyframes move the other way.
#pragma once

#include "kavro_core/json.h"

#include <optional>

namespace kavro_core::edits {

/// The keyframe object `keys` with every numeric "t" of a keyframe lowered by `delta` seconds (written as a
/// floating-point number, null when not finite); other elements are copied unchanged and a member that is not
/// an array becomes an empty array. A `delta` of exactly 0 gives an unchanged copy. None when `keys` is null or
/// not an object. Pass the unchanged clip's "keys" and delta = new start - old start.
[[nodiscard]] std::optional<json::Object> shift_keys(const json::Value* keys, double delta);

/// Stores `keys` as the clip's kept "keys", leaving out members that are not non-empty arrays; removes "keys"
/// (the last kept key taking its place) when nothing is left or `keys` is none.
void set_keys(json::Kept& extra, std::optional<json::Object> keys);

}  // namespace kavro_core::edits
