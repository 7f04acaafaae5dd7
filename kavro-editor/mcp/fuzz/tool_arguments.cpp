// The arguments an outside application sends with a tool call, checked against every tool's schema as the tool
// table's entry checks them: the bytes read as JSON and held to each tool's table in turn, and, when they are an
// object with a name and arguments, to the table of the tool they name. Numbers too large to hold are read as the
// protocol reads them, as infinities.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/json/parse_in.h"
#include "kavro_editor/mcp/tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value =
        kavro_core::json::parse(text, kavro_core::json::Bounds{1 << 20}, kavro_core::json::ParseStorage{},
                                kavro_core::json::HugeNumbers::Infinite);
    if (!value) {
        return 0;
    }
    static const auto tools = kavro_editor::mcp::tools::list();
    for (const auto& entry : tools) {
        (void)kavro_editor::mcp::tools::wrong_argument(entry.at("name").as_string(), *value);
    }
    if (const auto* call = value->if_object()) {
        const auto* name = call->if_contains("name");
        const auto* args = call->if_contains("arguments");
        if (name != nullptr && name->is_string() && args != nullptr) {
            (void)kavro_editor::mcp::tools::wrong_argument(name->get_string(), *args);
        }
    }
    return 0;
}
