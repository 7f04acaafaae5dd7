#pragma once
// File-local helpers of the file functions: descriptors closed once, whole writes, names with a NUL byte.

#include "kavro_os/fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace kavro_os::fs_detail {

inline constexpr std::size_t MAX_WRITE = 2'147'483'647;

inline IoError nul_in_name() { return IoError{EINVAL, "file name contained an unexpected NUL byte"}; }

inline bool has_nul(const fs::path& p) { return p.native().find('\0') != std::string::npos; }

/// The identity of the file a `stat` call described.
inline Identity identity_of(const struct stat& st) {
    Identity id;
    if (st.st_mtim.tv_sec >= 0) {
        id.modified_ns = static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1'000'000'000u +
                         static_cast<unsigned __int128>(st.st_mtim.tv_nsec);
    }
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.len = static_cast<std::uint64_t>(st.st_size);
    return id;
}

/// Closes a descriptor once, at the end of its scope unless released.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    /// Closes now and reports the close's error.
    [[nodiscard]] Io<void> close() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return tl::make_unexpected(os_error(errno));
        return {};
    }

  private:
    int fd_;
};

inline Io<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), MAX_WRITE);
        ssize_t w = ::write(fd, bytes.data(), n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return tl::make_unexpected(os_error(errno));
        }
        if (w == 0) return tl::make_unexpected(IoError{0, "failed to write whole buffer"});
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    return {};
}

}  // namespace kavro_os::fs_detail
