// File-system services: the atomic write, hard links, copies, file identities, folder sizes, free disk space
// and random bytes from the operating system.
//
// Linux implementation. The flush to the medium is `fsync` of the file and, after the rename, of its folder
// (the macOS build uses `fcntl(F_FULLFSYNC)` in the same places).
#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro_os {

namespace fs = std::filesystem;

/// A failed file-system call: the error number (0 for failures the system has no number for) and the
/// sentence to show, in the system's own wording with its number: "No space left on device (os error 28)".
struct IoError {
    int code = 0;
    std::string text;
    bool operator==(const IoError&) const = default;
};

template <class T>
using Io = tl::expected<T, IoError>;

/// The error of an `errno` value.
[[nodiscard]] IoError os_error(int errno_value);
/// The error of a `std::error_code` from <filesystem>.
[[nodiscard]] IoError os_error(const std::error_code& ec);

/// Replaces `target` with `bytes` so that a reader sees the old file or the new one, never a mix: missing
/// folders are made (0777 before the umask), the bytes go to "{target}.{pid}.{8 random hex}.tmp" beside the
/// target (0666 before the umask), which is flushed, renamed over the target, and the folder flushed. On
/// failure the temporary file is removed and the old target is left as it was.
[[nodiscard]] Io<void> atomic_write(const fs::path& target, std::string_view bytes);

/// The largest file `read_all` reads unless told otherwise: far above any document this program writes, far below
/// what exhausts memory.
inline constexpr std::uint64_t MAX_READ_BYTES = std::uint64_t{256} << 20;

/// The whole contents of a regular file (links followed) of at most `max_bytes`. Anything else (a folder, a FIFO,
/// a device) is refused without blocking, and so is a larger file.
[[nodiscard]] Io<std::string> read_all(const fs::path& path, std::uint64_t max_bytes = MAX_READ_BYTES);

/// Makes a folder and its missing parents (0777 before the umask); an existing folder is fine.
[[nodiscard]] Io<void> make_folders(const fs::path& folder);

/// Fills `out` with cryptographically strong random bytes from the operating system.
void random_bytes(std::span<std::byte> out);

/// 2·n lowercase hexadecimal digits of n random bytes.
[[nodiscard]] std::string random_hex(std::size_t n);

/// What identifies one version of a file: modification time (ns since 1970, 0 before 1970), inode and size.
struct Identity {
    unsigned __int128 modified_ns = 0;
    std::uint64_t inode = 0;
    std::uint64_t len = 0;
    bool operator==(const Identity&) const = default;
};

/// The identity of the file at `path`, symbolic links followed; none when it cannot be examined.
[[nodiscard]] std::optional<Identity> identity(const fs::path& path);

/// Makes `to` a hard link to `from`.
[[nodiscard]] Io<void> hard_link(const fs::path& from, const fs::path& to);

/// Copies the contents and permission bits of the regular file `from` to `to`, replacing `to`.
[[nodiscard]] Io<void> copy_regular(const fs::path& from, const fs::path& to);

/// A file created new for writing: creation fails when anything (a link included) stands at the path.
/// Closed (not removed) when dropped.
class NewFile {
  public:
    /// Creates the file, 0666 before the umask.
    [[nodiscard]] static Io<NewFile> create(const fs::path& path);
    NewFile(NewFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    NewFile& operator=(NewFile&&) = delete;
    NewFile(const NewFile&) = delete;
    ~NewFile();
    /// Writes all the bytes.
    [[nodiscard]] Io<void> write(std::string_view bytes);
    /// Closes the file, reporting the close's error.
    [[nodiscard]] Io<void> close();

  private:
    explicit NewFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// Flushes the file at `path` to the medium.
[[nodiscard]] Io<void> sync_path(const fs::path& path);

/// Flushes an open file to the medium, repeating while interrupted.
[[nodiscard]] Io<void> sync_fd(int fd);

/// Flushes a folder's entries (a rename or a new file in it) to the medium.
[[nodiscard]] Io<void> sync_folder(const fs::path& folder);

/// The total size of the regular files in a folder tree; links count 0 and are not followed; unreadable
/// entries and folders count 0.
[[nodiscard]] std::uint64_t folder_bytes(const fs::path& folder);

/// Bytes free for an unprivileged user and total bytes of the volume holding `path`.
struct DiskSpace {
    std::uint64_t free = 0;
    std::uint64_t total = 0;
    bool operator==(const DiskSpace&) const = default;
};

/// The volume's space; none when the path cannot be examined (or holds a NUL byte).
[[nodiscard]] std::optional<DiskSpace> disk_space(const fs::path& path);

/// The process id.
[[nodiscard]] std::uint64_t process_id();

}  // namespace kavro_os
