// Library transitions that are a plain cross-fade: a program whose only work is mixing the outgoing and the incoming
// picture, sampled where it draws, by its progress. Such a program draws exactly what the built-in dissolve draws,
// so the frames it covers can be mixed on the CPU, in the decoder's own planes, like a dissolve.
#pragma once

#include "kavro_render/lab/program.h"

namespace kavro_render::lab {

/// True when `program` is, once comments and spacing are set aside, any number of uniform declarations of
/// built-in types and the one function `vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv),
/// progress); }` (under any name for `uv`). Anything else, including programs of other shapes that happen to fade,
/// is false: the test never guesses.
[[nodiscard]] bool is_cross_fade(const LabImpl& program);

}  // namespace kavro_render::lab
