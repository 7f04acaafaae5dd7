#include "detail/files.h"

#include "kavro_os/fs.h"

namespace kavro_text::detail {

std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::size_t max_bytes) {
    auto bytes = kavro_os::read_all(path, max_bytes);
    if (!bytes) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kavro_text::detail
