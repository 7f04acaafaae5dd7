// A kept template list read from the preferences or the preset folder: arbitrary bytes give a list or an error,
// never a crash, and a list that reads writes back to one that reads the same.
#include <cstdint>
#include <cstdlib>

#include "kavro_core/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace templates = kavro_core::templates;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = templates::parse_with_templates(text);
    if (!doc) return 0;
    const auto list = templates::read_templates(*doc);
    if (!list) return 0;
    const auto again = templates::read_templates(kavro_core::json::Value(templates::write_templates(*list)));
    if (!again || *again != *list) std::abort();
    for (const auto& t : *list) {
        (void)templates::fit_layers(t, 10);
        (void)templates::filled_items(t, {kavro_core::model::Visual{"v", "video", {}}});
    }
    return 0;
}
