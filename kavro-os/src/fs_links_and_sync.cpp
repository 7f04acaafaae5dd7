#include "kavro_os/fs.h"

#include "fs_detail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kavro_os {

using fs_detail::Fd;
using fs_detail::has_nul;
using fs_detail::nul_in_name;
using fs_detail::write_all;

std::optional<Identity> identity(const fs::path& path) {
    if (has_nul(path)) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return fs_detail::identity_of(st);
}

Io<void> hard_link(const fs::path& from, const fs::path& to) {
    if (has_nul(from) || has_nul(to)) return tl::make_unexpected(nul_in_name());
    if (::link(from.c_str(), to.c_str()) != 0) return tl::make_unexpected(os_error(errno));
    return {};
}

Io<void> copy_regular(const fs::path& from, const fs::path& to) {
    if (has_nul(from) || has_nul(to)) return tl::make_unexpected(nul_in_name());
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return tl::make_unexpected(os_error(ec));
    return {};
}

Io<void> sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return tl::make_unexpected(os_error(errno));
    }
    return {};
}

Io<NewFile> NewFile::create(const fs::path& path) {
    if (has_nul(path)) return tl::make_unexpected(nul_in_name());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return tl::make_unexpected(os_error(errno));
    return NewFile(fd);
}

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(fd_);
}

Io<void> NewFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

Io<void> NewFile::close() {
    Fd fd(fd_);
    fd_ = -1;
    return fd.close();
}

Io<void> sync_path(const fs::path& path) {
    if (has_nul(path)) return tl::make_unexpected(nul_in_name());
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return tl::make_unexpected(os_error(errno));
    return sync_fd(fd.get());
}

Io<void> sync_folder(const fs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return tl::make_unexpected(os_error(errno));
    return sync_fd(fd.get());
}

namespace {

void measure_into(const fs::path& folder, FolderSize& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        struct stat st {};
        // The entry itself, never what a link points at.
        if (has_nul(it->path()) || ::lstat(it->path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            measure_into(it->path(), out);
        } else if (S_ISREG(st.st_mode)) {
            const auto bytes = static_cast<std::uint64_t>(st.st_size);
            if (st.st_nlink > 1) {
                out.shared.push_back(
                    {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), bytes});
            } else {
                out.bytes += bytes;
            }
        }
    }
}

bool same_file(const SharedFile& a, const SharedFile& b) { return a.device == b.device && a.inode == b.inode; }
bool file_order(const SharedFile& a, const SharedFile& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

}  // namespace

FolderSize measure_folder(const fs::path& folder) {
    FolderSize out;
    measure_into(folder, out);
    std::sort(out.shared.begin(), out.shared.end(), file_order);
    out.shared.erase(std::unique(out.shared.begin(), out.shared.end(), same_file), out.shared.end());
    for (const auto& f : out.shared) out.bytes += f.bytes;
    return out;
}

std::uint64_t bytes_together(const std::vector<const FolderSize*>& sizes) {
    std::uint64_t total = 0;
    std::vector<SharedFile> shared;
    for (const FolderSize* s : sizes) {
        total += s->bytes;
        shared.insert(shared.end(), s->shared.begin(), s->shared.end());
    }
    // What each tree counted of a file that another tree names too is taken off once per extra tree.
    std::sort(shared.begin(), shared.end(), file_order);
    for (std::size_t i = 1; i < shared.size(); ++i) {
        if (same_file(shared[i], shared[i - 1])) total -= shared[i].bytes;
    }
    return total;
}

std::uint64_t folder_bytes(const fs::path& folder) { return measure_folder(folder).bytes; }

std::optional<DiskSpace> disk_space(const fs::path& path) {
    if (has_nul(path)) return std::nullopt;
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    return DiskSpace{static_cast<std::uint64_t>(st.f_frsize) * st.f_bavail,
                     static_cast<std::uint64_t>(st.f_frsize) * st.f_blocks};
}

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace kavro_os
