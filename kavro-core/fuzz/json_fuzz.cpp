// Arbitrary bytes through the JSON parser and both text writers; the written text must parse again. The text
// parsed with every top-level list in pieces must give the same value or the same message as parsed whole.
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
    std::string compact = kavro_core::json::to_text(*v);
    std::string pretty = kavro_core::json::to_pretty(*v);
    auto back = kavro_core::json::parse(compact);
    auto back_pretty = kavro_core::json::parse(pretty);
    if (!back || !back_pretty || *back != *back_pretty) std::abort();
    return 0;
}
