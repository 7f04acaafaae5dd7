#include "detail/files.h"

#include <cerrno>

namespace kavro_media::detail {

MediaError io_error(const kavro_os::IoError& e) { return MediaError{-e.code, e.text}; }

MediaError io_error(const std::error_code& ec) { return io_error(kavro_os::os_error(ec)); }

tl::expected<void, MediaError> write_atomically(const std::filesystem::path& target,
                                                std::span<const std::uint8_t> bytes) {
    auto r =
        kavro_os::atomic_write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r) return tl::make_unexpected(io_error(r.error()));
    return {};
}

tl::expected<std::vector<std::uint8_t>, MediaError> read_bytes(const std::filesystem::path& path, std::uint64_t limit) {
    auto bytes = kavro_os::read_all(path, limit);
    if (!bytes) {
        if (bytes.error().code == EFBIG) return tl::make_unexpected(io_error(kavro_os::os_error(EFBIG)));
        return tl::make_unexpected(io_error(bytes.error()));
    }
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kavro_media::detail
