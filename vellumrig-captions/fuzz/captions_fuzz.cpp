// Arbitrary bytes as a caption file: detected, then read as every format, and what reads is written back in its
// own format. Nothing may crash or hang.
#include <cstdint>
#include <string_view>

#include "vellumrig_captions/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellumrig_captions;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)detect(bytes, std::nullopt);
    (void)detect(bytes, "srt");
    (void)parse_clock(bytes);
    for (const Format format :
         {Format::Srt, Format::WebVtt, Format::Scc, Format::Mcc, Format::EbuStl, Format::Ttml, Format::Dfxp}) {
        if (const auto doc = parse(bytes, format)) (void)write(*doc, format, WriteOptions{});
    }
    return 0;
}
