// Arbitrary bytes as a caption file: detected, then read as every format, and what reads is written back in its
// own format. Nothing may crash or hang; only the CEA-608/708 formats mark a cue as built on the one before (and only
// such a cue as mending it), and a character reference takes no more than the text holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vellumrig_captions/model.h"
#include "vellumrig_captions/srt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellumrig_captions;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)detect(bytes, std::nullopt);
    (void)detect(bytes, "srt");
    (void)parse_clock(bytes);
    for (const Format format :
         {Format::Srt, Format::WebVtt, Format::Scc, Format::Mcc, Format::EbuStl, Format::Ttml, Format::Dfxp}) {
        const auto doc = parse(bytes, format);
        if (!doc) continue;
        for (const Cue& cue : doc->cues) {
            if (cue.builds && format != Format::Scc && format != Format::Mcc) std::abort();
            if (cue.mends && !cue.builds) std::abort();
        }
        (void)write(*doc, format, WriteOptions{});
    }
    if (const auto entity = plain::entity_at(bytes); entity && (entity->size > bytes.size() || entity->text.empty()))
        std::abort();
    return 0;
}
