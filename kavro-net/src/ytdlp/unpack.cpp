// Unpacking the reader's release archive: every entry name is checked before anything of it is written, files are
// created without following links, and no entry may be a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include "kavro_net/ytdlp.h"

namespace kavro_net::ytdlp {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view UNPACK_UNREADABLE = "yt-dlp's download could not be unpacked.";
constexpr std::string_view UNPACK_OUTSIDE = "yt-dlp's download names a file outside its folder.";

struct UnpackZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct UnpackFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

Error unpack_unreadable() { return Error{ErrorCode::Unpack, std::string(UNPACK_UNREADABLE)}; }
Error unpack_outside() { return Error{ErrorCode::Unpack, std::string(UNPACK_OUTSIDE)}; }
Error unpack_os_error(int errno_value) { return disk_error(std::error_code(errno_value, std::generic_category())); }

// The entry's path inside the destination: relative, no "." or ".." part, no empty part but a folder's last;
// either slash separates.
std::optional<fs::path> unpack_inside(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    fs::path out;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "." || part == ".." || (part.empty() && end != name.size() - 1)) return std::nullopt;
        if (part.find(':') != std::string_view::npos && out.empty()) return std::nullopt;  // "C:" and the like
        if (!part.empty()) out /= std::string(part);
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The entry's Unix mode, when the archive was made on a Unix system.
std::optional<mode_t> unpack_mode(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return std::nullopt;
    if (system != ZIP_OPSYS_UNIX) return std::nullopt;
    return static_cast<mode_t>(attributes >> 16);
}

tl::expected<void, Error> unpack_entry(zip_t* archive, zip_uint64_t index, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return tl::make_unexpected(disk_error(ec));
    const std::unique_ptr<zip_file_t, UnpackFileClose> entry(zip_fopen_index(archive, index, 0));
    if (!entry) return tl::make_unexpected(unpack_unreadable());
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return tl::make_unexpected(unpack_os_error(errno));
    std::array<char, 1 << 16> buffer{};
    tl::expected<void, Error> done;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) {
            done = tl::make_unexpected(unpack_unreadable());
            break;
        }
        if (n == 0) break;
        for (zip_int64_t put = 0; put < n;) {
            const ssize_t w = ::write(fd, buffer.data() + put, static_cast<std::size_t>(n - put));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                done = tl::make_unexpected(unpack_os_error(errno));
                break;
            }
            put += w;
        }
        if (!done) break;
    }
    if (done) {
        if (const auto mode = unpack_mode(archive, index); mode && ::fchmod(fd, *mode & 0755) != 0) {
            done = tl::make_unexpected(unpack_os_error(errno));
        }
    }
    if (::close(fd) != 0 && done) done = tl::make_unexpected(unpack_os_error(errno));
    return done;
}

}  // namespace

tl::expected<void, Error> unpack(std::string_view archive_bytes, const fs::path& destination) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) return tl::make_unexpected(unpack_unreadable());
    zip_error_init(&error);
    const std::unique_ptr<zip_t, UnpackZipClose> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return tl::make_unexpected(unpack_unreadable());
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) return tl::make_unexpected(disk_error(ec));
    for (zip_int64_t k = 0; k < count; ++k) {
        const auto index = static_cast<zip_uint64_t>(k);
        const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (raw == nullptr) return tl::make_unexpected(unpack_unreadable());
        const std::string_view name(raw);
        const auto relative = unpack_inside(name);
        if (!relative) return tl::make_unexpected(unpack_outside());
        // A link could point anywhere: an archive of this program's reader holds none.
        if (const auto mode = unpack_mode(archive.get(), index); mode && S_ISLNK(*mode)) {
            return tl::make_unexpected(unpack_outside());
        }
        const fs::path target = destination / *relative;
        if (name.ends_with('/') || name.ends_with('\\')) {
            fs::create_directories(target, ec);
            if (ec) return tl::make_unexpected(disk_error(ec));
            continue;
        }
        if (auto written = unpack_entry(archive.get(), index, target); !written) return written;
    }
    return {};
}

}  // namespace kavro_net::ytdlp
