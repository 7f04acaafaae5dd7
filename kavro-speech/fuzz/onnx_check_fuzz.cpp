// Arbitrary bytes as a model file placed by hand: the structure check accepts or refuses without a fault, and
// reads no byte outside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kavro_speech/model_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)kavro_speech::model_check::onnx(std::span(data, size), {"input_ids", "pooler_output"});
    return 0;
}
