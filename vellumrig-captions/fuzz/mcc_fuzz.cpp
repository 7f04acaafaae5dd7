// Arbitrary text as an MCC file: the lines, payload letters, packets and both caption decoders, and what reads
// written back. Nothing may crash or hang; every cue read has a positive length; our own output always reads.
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
    // The writer sends a packet for every frame between the first caption and the last: only documents of a few
    // minutes are written back, as an export's captions lie within its video.
    bool short_enough = true;
    for (const Cue& cue : doc->cues) short_enough = short_enough && cue.end < 600 * vellumrig_time::TICKS_PER_SECOND;
    if (short_enough) {
        const std::string text = mcc::write_with(*doc, vellumrig_time::Drop::Yes, mcc::Cea608::On, mcc::Cea708::On);
        if (!mcc::parse(text)) std::abort();
    }
    (void)mcc::compress(bytes);
    return 0;
}
