// File-system services: the atomic write and its temporary files, the sweep of what killed writes left, hard links,
// copies, file identities, folder sizes, free disk space and random bytes from the operating system.
//
// Linux implementation. The flush to the medium is `fsync` of the file and, after the rename, of its folder
// (the macOS build uses `fcntl(F_FULLFSYNC)` in the same places).
//
// Every temporary file of this program is named "{target}.kavro-{pid}-{8 random hex}.tmp" beside its target, and
// `is_temp_name` is the one test of that name. A writer holds an exclusive `flock` on its temporary file from
// creation until the file has its final name; the system drops the lock of a killed process. A sweep takes a file
// of that name for a killed writer's leftover only when it was last written more than `ABANDONED_AFTER` ago and no
// open file holds its lock: the lock covers what the age alone cannot (a writer of another process stalled for
// over a minute by a suspended machine or a slow network disk, a file server whose clock runs behind). On a file
// system without locks the age alone decides.
#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
/// folders are made (0777 before the umask), the bytes go to a `TempFile` beside the target, which is flushed,
/// renamed over the target, and the folder flushed. On failure the temporary file is removed and the old target
/// is left as it was.
[[nodiscard]] Io<void> atomic_write(const fs::path& target, std::string_view bytes);
/// Adds `bytes` at the end of `file` (made when missing) in as few writes as the system takes, earlier bytes never
/// rewritten; a link in the file's place is not followed. An interrupted write goes on.
[[nodiscard]] Io<void> append_to(const fs::path& file, std::string_view bytes);

/// The temporary file a new version of a target is written to before it is renamed over the target: created new
/// beside it (0666 before the umask, never through a link) under this program's temporary naming, and locked
/// while open. Removed when dropped before `commit`.
class TempFile {
  public:
    /// Creates the temporary file of `target`; the target's folder must exist.
    [[nodiscard]] static Io<TempFile> create(const fs::path& target);
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();
    /// Where the file is; empty once committed.
    [[nodiscard]] const fs::path& path() const { return path_; }
    /// The open descriptor, for a writer that makes its own calls on it (a zip library); owned by this object.
    [[nodiscard]] int fd() const { return fd_; }
    /// Writes all the bytes at the current offset.
    [[nodiscard]] Io<void> write(std::string_view bytes);
    /// Flushes the file to the medium, renames it over the target and flushes the folder. On failure the target is
    /// as it was and the file is removed when dropped.
    [[nodiscard]] Io<void> commit();

  private:
    TempFile(fs::path target, fs::path path, int fd) : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}
    fs::path target_;
    fs::path path_;
    int fd_ = -1;
};

/// Whether a file name (no folder part) is of this program's temporary naming.
[[nodiscard]] bool is_temp_name(std::string_view file_name);

/// How long a temporary file must have gone unwritten before a sweep takes it for the leftover of a killed write:
/// far longer than any pause of a live writer between two writes.
inline constexpr std::chrono::seconds ABANDONED_AFTER{60};

/// What a sweep removed.
struct Swept {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    Swept& operator+=(const Swept& other) {
        files += other.files;
        bytes += other.bytes;
        return *this;
    }
    bool operator==(const Swept&) const = default;
};

/// Removes the file at `path` when it is a regular file (a link is never followed nor removed) last written more
/// than `ABANDONED_AFTER` before `now` whose lock no open file holds. For leftovers the caller has recognised by
/// its own naming; anything that cannot be examined stays.
Swept remove_if_abandoned(const fs::path& path, fs::file_time_type now);

/// Whether a file name is of the temporary naming earlier versions of this program used, "{target}.{pid}.{8 hex}.tmp",
/// which carries no mark of ours: recognised only in folders this program owns (a project's, its history, the data
/// folder), never beside a file in a folder the user chose.
[[nodiscard]] bool is_earlier_temp_name(std::string_view file_name);

/// Whether a sweep also takes files of `is_earlier_temp_name`.
enum class Earlier : bool { Keep, Remove };

/// The file name a temporary file stands in for: "notes.txt" of "notes.txt.kavro-4242-0a1b2c3d.tmp" (with
/// `Earlier::Remove`, also "notes.txt" of "notes.txt.4242.0a1b2c3d.tmp"); none for a name of neither naming.
[[nodiscard]] std::optional<std::string_view> temp_target(std::string_view file_name, Earlier earlier = Earlier::Keep);

/// Whether the file a temporary file stands in for, by its name (no folder part), is one this program writes in
/// the folder swept.
using TargetTest = std::function<bool(std::string_view target_name)>;

/// Removes the files of `is_temp_name` (with `Earlier::Remove`, also of `is_earlier_temp_name`) directly in
/// `folder` (never below it) whose target `ours` accepts and that `remove_if_abandoned` takes for a killed
/// writer's leftovers. Metadata and removals only, yet a slow disk makes it slow: call it off the UI thread.
Swept sweep_temp_files(const fs::path& folder, fs::file_time_type now, Earlier earlier, const TargetTest& ours);

/// As `sweep_temp_files` with any target: for a folder every file of which this program's writes made (a
/// project's media, its history), never for one that others write in too.
Swept sweep_temp_files(const fs::path& folder, fs::file_time_type now, Earlier earlier = Earlier::Keep);

/// As `sweep_temp_files` for the temporary files of `target` alone, in its folder: for a file of this program's
/// in a folder of others (an export's destination, another application's settings).
Swept sweep_temp_files_of(const fs::path& target, fs::file_time_type now, Earlier earlier = Earlier::Keep);

/// The largest file `read_all` reads unless told otherwise: far above any document this program writes, far below
/// what exhausts memory.
inline constexpr std::uint64_t MAX_READ_BYTES = std::uint64_t{256} << 20;

/// The whole contents of a regular file (links followed) of at most `max_bytes`. Anything else (a folder, a FIFO,
/// a device) is refused without blocking (code EISDIR for a folder, EINVAL for the rest), and so is a larger file
/// (EFBIG).
[[nodiscard]] Io<std::string> read_all(const fs::path& path, std::uint64_t max_bytes = MAX_READ_BYTES);

class ReadFile;
/// Opens a regular file (links followed) of at most `max_bytes` for reading, for a reader that takes it in parts.
/// As with `read_all`, anything else is refused without blocking, and so is a larger file.
[[nodiscard]] Io<ReadFile> open_regular(const fs::path& path, std::uint64_t max_bytes = MAX_READ_BYTES);

/// A regular file open for reading; closed with the value.
class ReadFile {
  public:
    ReadFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ReadFile(ReadFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
    ReadFile& operator=(ReadFile&& other) noexcept;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ~ReadFile();
    [[nodiscard]] int fd() const { return fd_; }
    /// Its size in bytes when it was opened.
    [[nodiscard]] std::uint64_t size() const { return size_; }

  private:
    friend Io<ReadFile> open_regular(const fs::path& path, std::uint64_t max_bytes);
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

/// Makes a folder and its missing parents (0777 before the umask); an existing folder is fine.
[[nodiscard]] Io<void> make_folders(const fs::path& folder);

/// Removes the file or empty folder at `path` when it is there; a failure is ignored (for leftovers such as a
/// partial file of a stopped or failed job).
void remove_quietly(const fs::path& path);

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

/// A regular file with more than one name (hard links), as a folder's size counts it.
struct SharedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t bytes = 0;
    bool operator==(const SharedFile&) const = default;
};

/// The size of a folder tree: each regular file counted once however many names it has in the tree (a backup
/// kept as a hard link takes no room of its own), and the files with more than one name, which other trees may
/// name too.
struct FolderSize {
    std::uint64_t bytes = 0;
    std::vector<SharedFile> shared;  ///< ordered by device and inode
    bool operator==(const FolderSize&) const = default;
};

/// Measures a folder tree; symbolic links count 0 and are not followed; unreadable entries and folders count 0.
[[nodiscard]] FolderSize measure_folder(const fs::path& folder);

/// The bytes of several measured trees together, a file named in more than one of them counted once.
[[nodiscard]] std::uint64_t bytes_together(const std::vector<const FolderSize*>& sizes);

/// The bytes of a folder tree as `measure_folder` counts them.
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
