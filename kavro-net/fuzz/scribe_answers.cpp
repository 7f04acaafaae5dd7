// Arbitrary bytes as the speech-to-text service's answer: reading never crashes, and every word kept has a trimmed,
// non-empty text and finite times that do not run backwards.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavro_net/scribe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto heard = kavro_net::scribe::read_answer(bytes);
    if (!heard) return 0;
    if (!std::isfinite(heard->probability)) std::abort();
    for (const auto& w : heard->words) {
        if (w.text.empty() || w.text.front() == ' ' || w.text.back() == ' ') std::abort();
        if (!std::isfinite(w.start) || !std::isfinite(w.end) || w.end < w.start) std::abort();
    }
    return 0;
}
