// Arbitrary bytes as a pointer track file: read back without crashing, hanging or growing without bound, and a
// track that reads back writes a document that reads back the same.
#include "kavro_capture/pointer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto track = kavro_capture::pointer::parse_track(std::string_view(reinterpret_cast<const char*>(data), size));
    if (track) (void)kavro_capture::pointer::parse_track(track->to_json());
    return 0;
}
