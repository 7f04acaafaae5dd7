#include "detail/files.h"

#include <kavro_os/fs.h>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>

namespace kavro_media::detail {

std::string io_text(const std::error_code& ec) { return kavro_os::os_error(ec).text; }

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

tl::expected<void, std::string> write_atomically(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes) {
    auto r =
        kavro_os::atomic_write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r) return tl::make_unexpected(r.error().text);
    return {};
}

tl::expected<std::vector<std::uint8_t>, std::string> read_bytes(const std::filesystem::path& path,
                                                                std::uint64_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return tl::make_unexpected(io_text(last_error()));
    std::vector<std::uint8_t> out;
    std::uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::error_code e = last_error();
            ::close(fd);
            return tl::make_unexpected(io_text(e));
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            return tl::make_unexpected(io_text(std::make_error_code(std::errc::file_too_large)));
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

}  // namespace kavro_media::detail
