// Whatever a service streams: the bytes read as server-sent events, whole and cut into pieces at a place the input
// chooses. Both readings must give the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavro_ai/sse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto whole = kavro_ai::sse::read_all(text);

    kavro_ai::sse::SseReader reader;
    std::vector<boost::json::value> pieces;
    const std::size_t step = cut == 0 ? 1 : cut;
    for (std::size_t at = 0; at < text.size(); at += step) (void)reader.feed(text.substr(at, step), pieces);
    (void)reader.finish(pieces);
    if (pieces != whole) std::abort();

    // A bound the input meets: the reading stops, and nothing past it is read.
    kavro_ai::sse::SseReader small(16);
    std::vector<boost::json::value> bounded;
    (void)small.feed(text, bounded);
    (void)small.finish(bounded);
    if (bounded.size() > whole.size()) std::abort();
    return 0;
}
