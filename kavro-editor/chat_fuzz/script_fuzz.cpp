// Arbitrary bytes as a prepared reply (the file KAVRO_AI_SCRIPT names): reading must never crash, and a reading
// that succeeds gives one step per element of the list it read.
#include <cstdint>
#include <cstdlib>

#include "kavro_core/json.h"
#include "kavro_editor/chat/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto steps = kavro_editor::chat::script::parse_script(text);
    if (!steps) return 0;
    const auto doc = kavro_core::json::parse(text);
    if (!doc || !doc->is_array() || doc->get_array().size() != steps->size()) std::abort();
    for (const auto& step : *steps) {
        if (const auto* tool = std::get_if<kavro_editor::chat::agent_chat::Step::Tool>(&step.what)) {
            if (tool->name.size() > size) std::abort();
        }
    }
    return 0;
}
