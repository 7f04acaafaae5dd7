// Arbitrary bytes as the stored recording choices: reading must not crash, and what was read is written and read
// back as the same choices.
#include <cstdint>
#include <cstdlib>

#include "kavro_core/json.h"
#include "kavro_editor/editor/record_prefs.h"

namespace record = kavro_editor::editor::record;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = kavro_core::json::parse(text);
    if (!doc) return 0;
    const auto read = record::read(*doc);
    if (!read) return 0;
    const auto again = record::read(kavro_core::json::Value(record::write(*read)));
    if (!again || !(*again == *read)) {
        // A float that is not a number never equals itself; anything else must survive the round.
        const bool nan =
            read->screen.bubble.size != read->screen.bubble.size ||
            (read->screen.bubble.pos && (read->screen.bubble.pos->first != read->screen.bubble.pos->first ||
                                         read->screen.bubble.pos->second != read->screen.bubble.pos->second));
        if (!nan) std::abort();
    }
    return 0;
}
