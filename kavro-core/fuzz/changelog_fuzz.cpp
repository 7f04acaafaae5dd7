// Release notes from an update feed: arbitrary bytes give versions that each hold a section and sections that each
// hold an item, and the reader never fails.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavro_core/changelog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& version : kavro_core::changelog::parse_changelog(text)) {
        if (version.sections.empty()) std::abort();
        for (const auto& section : version.sections)
            if (section.items.empty()) std::abort();
    }
    return 0;
}
