// Arbitrary bytes as a tokenizer file, and as a text for a tokenizer that reads: reading refuses or accepts without
// a fault, and an accepted tokenizer encodes any text (valid UTF-8 or not) without one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_speech/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first line is the file; what follows it is a text to encode.
    const auto cut = bytes.find('\n');
    const std::string_view file = bytes.substr(0, cut);
    const std::string_view text = cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);
    if (auto t = kavro_speech::tokenizer::Tokenizer::from_json(file)) (void)t->encode(text);
    return 0;
}
