// Arbitrary text pasted as a chart table. Nothing may crash or hang, and a table that reads keeps to the chart's
// limits.
#include "kavro_text/charts/table.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_text::charts;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto got = table::parse_table(text)) {
        if (got->first.empty() || got->first.size() > MAX_COLUMNS || got->second.empty() ||
            got->second.size() > MAX_ROWS) {
            std::abort();
        }
        for (const auto& row : got->second) {
            if (row.values.size() != got->first.size()) std::abort();
        }
    }
    return 0;
}
