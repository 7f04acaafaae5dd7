// Arbitrary text as a TTML document: read, and what reads is written back and read again. Nothing may crash,
// hang or read past its input; every cue read has a positive length.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vellumrig_captions/model.h"
#include "vellumrig_captions/ttml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellumrig_captions;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto doc = parse(bytes, Format::Ttml);
    if (!doc) return 0;
    for (const Cue& cue : doc->cues)
        if (cue.end <= cue.start || cue.text.empty()) std::abort();
    const std::string text = ttml::write(*doc, ttml::Flavour::Ttml, FrameRate{25, 1}, "en");
    if (!ttml::parse(text)) std::abort();  // our own output always reads
    return 0;
}
