// Arbitrary bytes through the JSON parser and both text writers; the written text must parse again. The text
// parsed with every top-level list in pieces must give the same value or the same message as parsed whole, and so
// must the bounded parse in pieces whenever its bound is ample, and refuse for memory only as the bound says.
#include "kavro_core/json.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto v = kavro_core::json::parse(text);
    auto split = kavro_core::json::parse_split(text, 1);
    if (split.has_value() != v.has_value()) std::abort();
    if (!v) {
        if (split.error() != v.error()) std::abort();
        return 0;
    }
    if (*split != *v || kavro_core::json::to_text(*split) != kavro_core::json::to_text(*v)) std::abort();
    // Within a bound of 64 bytes a byte nothing real is refused; a small bound refuses for memory or reads whole.
    const auto ample = kavro_core::json::parse_split(text, 1, kavro_core::json::Bounds{size, 64 * size + (1 << 16)});
    if (!ample || *ample != *v) std::abort();
    const auto tight = kavro_core::json::parse_split(text, 1, kavro_core::json::Bounds{size, 2 * size + 256});
    if (tight ? *tight != *v : !tight.error().too_large) std::abort();
    std::string compact = kavro_core::json::to_text(*v);
    std::string pretty = kavro_core::json::to_pretty(*v);
    auto back = kavro_core::json::parse(compact);
    auto back_pretty = kavro_core::json::parse(pretty);
    if (!back || !back_pretty || *back != *back_pretty) std::abort();
    return 0;
}
