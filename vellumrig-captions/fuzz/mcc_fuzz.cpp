// Arbitrary text as an MCC file: the lines, payload letters, packets and both caption decoders. Nothing may crash
// or hang; every cue read has a positive length.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vellumrig_captions/mcc.h"
#include "vellumrig_captions/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellumrig_captions;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto payload = mcc::expand(bytes)) (void)mcc::cc_triplets(*payload);
    mcc::Dec708 decoder;
    decoder.packet(bytes);
    (void)decoder.visible_text();
    const auto doc = parse(bytes, Format::Mcc);
    if (!doc) return 0;
    for (const Cue& cue : doc->cues)
        if (cue.end <= cue.start || cue.text.empty()) std::abort();
    return 0;
}
