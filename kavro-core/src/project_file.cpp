#include "kavro_core/project_file.h"

#include "kavro_core/fsx.h"
#include "kavro_core/json/parse_in.h"

#include <algorithm>

namespace kavro_core::project_file {

json::Bounds bounds_of(std::size_t text_bytes) {
    return {static_cast<std::size_t>(MAX_BYTES), std::max(text_bytes * MEMORY_PER_BYTE, json::MIN_MEMORY)};
}

json::Read<json::Value> parse(std::string_view text) {
    auto parsed = json::parse(text, bounds_of(text.size()));
    // A number too large to hold is still JSON: read as null, it costs only the part that holds it, as any value
    // that can't be read does. Such files are rare, so the quick parse in pieces is not given up for them.
    if (!parsed && parsed.error().huge_number) {
        parsed = json::parse(text, bounds_of(text.size()), json::ParseStorage{}, json::HugeNumbers::Null);
    }
    return parsed;
}

std::optional<json::Value> read(const std::filesystem::path& path) {
    auto bytes = fsx::read_file(path, MAX_BYTES);
    if (!bytes) return std::nullopt;
    auto v = parse(*bytes);
    if (!v) return std::nullopt;
    return std::move(*v);
}

}  // namespace kavro_core::project_file
