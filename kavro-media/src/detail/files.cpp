#include "detail/files.h"

#include <kavro_os/fs.h>

#include <fmt/format.h>
#include <cerrno>

namespace kavro_media::detail {

std::string io_text(const std::error_code& ec) { return kavro_os::os_error(ec).text; }

tl::expected<void, std::string> write_atomically(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes) {
    auto r =
        kavro_os::atomic_write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r) return tl::make_unexpected(r.error().text);
    return {};
}

tl::expected<std::vector<std::uint8_t>, std::string> read_bytes(const std::filesystem::path& path,
                                                                std::uint64_t limit) {
    auto bytes = kavro_os::read_all(path);
    if (!bytes) return tl::make_unexpected(bytes.error().text);
    if (bytes->size() > limit) return tl::make_unexpected(io_text(std::make_error_code(std::errc::file_too_large)));
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kavro_media::detail
