// The members of a text look: its fill, opacity, layer lists ("strokes", "shadows", "glows") and the single
// effects ("extrude", "bevel", "texture", "shine", "glitch", "background"). Each member is viewed in place, so the
// look outlives what is read from it; the text library's look reader applies each member's own rules, and a look is
// never rewritten here, so its stored keys, order and unknown members stay as they are.
#pragma once

#include "kavro_core/json.h"

namespace kavro_core::text_look {

struct Parts {
    /// "fill" as stored, of any type (the paint reader keeps only a well-formed paint).
    const json::Value* fill = nullptr;
    /// "opacity" as stored, of any type.
    const json::Value* opacity = nullptr;
    /// The layer lists as stored, of any type (the look reader keeps the first well-formed layers of an array).
    const json::Value* strokes = nullptr;
    const json::Value* shadows = nullptr;
    const json::Value* glows = nullptr;
    /// The single effects, each when it is an object.
    const json::Object* extrude = nullptr;
    const json::Object* bevel = nullptr;
    const json::Object* texture = nullptr;
    const json::Object* shine = nullptr;
    const json::Object* glitch = nullptr;
    const json::Object* background = nullptr;
};

/// The members of `look`; a look that is not an object has none.
[[nodiscard]] Parts parts_of(const json::Value& look);

}  // namespace kavro_core::text_look
