#include "detail/files.h"

#include "kavro_os/fs.h"

#include <cstring>

namespace kavro_text::detail {

std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::size_t max_bytes) {
    auto bytes = kavro_os::read_all(path, max_bytes);
    if (!bytes) {
        return std::nullopt;
    }
    // One block copy: a range of `char` into `std::uint8_t` is copied a byte at a time, which for the megabytes of
    // the fonts read at start-up took about 50 ms.
    std::vector<std::uint8_t> out(bytes->size());
    if (!out.empty()) std::memcpy(out.data(), bytes->data(), out.size());
    return out;
}

}  // namespace kavro_text::detail
