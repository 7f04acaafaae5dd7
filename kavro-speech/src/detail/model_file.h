// The structure of a whisper ggml model file, checked before the recogniser reads it: the recogniser trusts the
// sizes in the file, so a damaged or foreign file could make it read past its buffers.
#pragma once

#include <istream>
#include <string>

#include <whisper.h>
#include <tl/expected.hpp>

#include "kavro_speech/error.h"

namespace kavro_speech::detail {

/// Walks the whole model in `in` from its current place (header, mel filters, vocabulary, every tensor record),
/// checking each size against the bounds of published models and against the bytes there; leaves `in` at the
/// start again on success. The sentence saying what is wrong otherwise.
[[nodiscard]] tl::expected<void, SpeechError> check_model_stream(std::istream& in);

/// The recogniser's reader over `in` (which must outlive it), so that it reads the very bytes that were checked.
[[nodiscard]] whisper_model_loader loader_of(std::istream& in);

}  // namespace kavro_speech::detail
