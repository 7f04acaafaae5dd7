#include "kavro_os/fs.h"

#include "fs_detail.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kavro_os {

using fs_detail::Fd;
using fs_detail::has_nul;
using fs_detail::nul_in_name;
using fs_detail::write_all;

namespace {

// The parts of a temporary file's name after its target's: "{target}.kavro-{pid}-{8 hex}.tmp". The mark says whose
// file it is, so that a sweep of a folder others write in (an export's destination) never takes another program's.
constexpr std::string_view TEMP_MARK = ".kavro-";
constexpr std::string_view TEMP_SUFFIX = ".tmp";
constexpr std::size_t TEMP_RANDOM_BYTES = 4;
// A process id is at most 20 decimal digits (2^64).
constexpr std::size_t MAX_PID_DIGITS = 20;

// What is not a regular file is not read; a folder keeps the system's own number for one, so that a caller can say
// which it was.
IoError not_regular(mode_t mode) {
    return IoError{S_ISDIR(mode) ? EISDIR : EINVAL, "This is not a regular file, so it was not read."};
}

IoError too_large(std::uint64_t limit) {
    return IoError{EFBIG, fmt::format("The file is larger than {} MB, so it was not read.", limit >> 20)};
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

fs::file_time_type modified_at(const struct stat& st) {
    const auto since_1970 = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_1970)));
}

}  // namespace

IoError os_error(int errno_value) {
    char buf[256];
    const char* text = ::strerror_r(errno_value, buf, sizeof buf);
    return IoError{errno_value, fmt::format("{} (os error {})", text, errno_value)};
}

IoError os_error(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
        return os_error(ec.value());
    }
    return IoError{ec.value(), ec.message()};
}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

Io<ReadFile> open_regular(const fs::path& path, std::uint64_t max_bytes) {
    if (has_nul(path)) return tl::make_unexpected(nul_in_name());
    // Opened without blocking: opening a FIFO for reading would wait for a writer forever. Reads of a regular
    // file never wait on the flag.
    ReadFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), 0);
    if (file.fd() < 0) return tl::make_unexpected(os_error(errno));
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) return tl::make_unexpected(os_error(errno));
    if (!S_ISREG(st.st_mode)) return tl::make_unexpected(not_regular(st.st_mode));
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return tl::make_unexpected(too_large(max_bytes));
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    return file;
}

Io<std::string> read_all(const fs::path& path, std::uint64_t max_bytes) {
    const std::uint64_t limit = max_bytes;
    auto file = open_regular(path, limit);
    if (!file) return tl::make_unexpected(file.error());
    std::string out;
    out.reserve(static_cast<std::size_t>(file->size()));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(file->fd(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return tl::make_unexpected(os_error(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > limit) return tl::make_unexpected(too_large(limit));
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

Io<void> make_folders(const fs::path& folder) {
    if (has_nul(folder)) return tl::make_unexpected(nul_in_name());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return tl::make_unexpected(os_error(ec));
    return {};
}

Io<void> append_to(const fs::path& file, std::string_view bytes) {
    if (has_nul(file)) return tl::make_unexpected(nul_in_name());
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return tl::make_unexpected(os_error(errno));
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int e = wrote < 0 ? errno : EIO;
            ::close(fd);
            return tl::make_unexpected(os_error(e));
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    if (::close(fd) != 0 && errno != EINTR) return tl::make_unexpected(os_error(errno));
    return {};
}

Io<void> atomic_write(const fs::path& target, std::string_view bytes) {
    if (has_nul(target)) return tl::make_unexpected(nul_in_name());
    fs::path parent = target.parent_path();
    if (!parent.empty()) {
        if (auto made = make_folders(parent); !made) return made;
    }
    auto file = TempFile::create(target);
    if (!file) return tl::make_unexpected(file.error());
    if (auto w = file->write(bytes); !w) return w;
    return file->commit();
}

Io<TempFile> TempFile::create(const fs::path& target) {
    if (has_nul(target)) return tl::make_unexpected(nul_in_name());
    fs::path path = fmt::format("{}{}{}-{}{}", target.native(), TEMP_MARK, process_id(), random_hex(TEMP_RANDOM_BYTES),
                                TEMP_SUFFIX);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return tl::make_unexpected(os_error(errno));
    // Where the file system keeps no locks the age rule alone protects the file, so a refused lock is no failure.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return TempFile(target, std::move(path), fd);
}

TempFile::TempFile(TempFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_) {
    other.path_.clear();
    other.fd_ = -1;
}

TempFile::~TempFile() {
    // Removed before it is closed: the name goes while the lock still keeps sweeps off it.
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

Io<void> TempFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

Io<void> TempFile::commit() {
    if (auto s = sync_fd(fd_); !s) return s;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return tl::make_unexpected(os_error(errno));
    path_.clear();
    // The flush has reported any error of the writes, so the close has nothing left to say. It comes only after
    // the rename: until the file has its final name the lock keeps sweeps off it.
    ::close(fd_);
    fd_ = -1;
    // The new file is in place once the rename returns; a failed flush of the folder only weakens its
    // durability across a power cut, so it is not reported as a failed write.
    const fs::path parent = target_.parent_path();
    (void)sync_folder(parent.empty() ? fs::path(".") : parent);
    return {};
}

namespace {

// What stands before "{sep}{pid}-{8 hex}.tmp" (with `sep` between the number and the random part as well for the
// earlier naming, "{target}.{pid}.{8 hex}.tmp"); none when the name does not end so.
std::optional<std::string_view> before_pid_and_random(std::string_view name, char between) {
    if (!name.ends_with(TEMP_SUFFIX)) return std::nullopt;
    name.remove_suffix(TEMP_SUFFIX.size());
    const std::size_t hex = 2 * TEMP_RANDOM_BYTES;
    if (name.size() < hex || !std::all_of(name.end() - hex, name.end(), is_lower_hex)) return std::nullopt;
    name.remove_suffix(hex);
    if (!name.ends_with(between)) return std::nullopt;
    name.remove_suffix(1);
    const std::size_t digits_from = name.find_last_not_of("0123456789") + 1;  // npos + 1 is 0
    const std::size_t digits = name.size() - digits_from;
    if (digits == 0 || digits > MAX_PID_DIGITS) return std::nullopt;
    name.remove_suffix(digits);
    return name;
}

}  // namespace

namespace {

std::optional<std::string_view> marked_target(std::string_view name) {
    // Something must come before the mark: the name of the file it stands in for.
    const auto before = before_pid_and_random(name, '-');
    if (!before || !before->ends_with(TEMP_MARK) || before->size() == TEMP_MARK.size()) return std::nullopt;
    return before->substr(0, before->size() - TEMP_MARK.size());
}

std::optional<std::string_view> earlier_target(std::string_view name) {
    // "{target}." must come before the process number.
    const auto before = before_pid_and_random(name, '.');
    if (!before || before->size() <= 1 || !before->ends_with('.')) return std::nullopt;
    return before->substr(0, before->size() - 1);
}

}  // namespace

std::optional<std::string_view> temp_target(std::string_view name, Earlier earlier) {
    if (auto target = marked_target(name)) return target;
    return earlier == Earlier::Remove ? earlier_target(name) : std::nullopt;
}

bool is_temp_name(std::string_view name) { return marked_target(name).has_value(); }

bool is_earlier_temp_name(std::string_view name) { return earlier_target(name).has_value(); }

Swept remove_if_abandoned(const fs::path& path, fs::file_time_type now) {
    if (has_nul(path)) return {};
    // Examined before it is opened: opening a device can act on it.
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0 || !S_ISREG(there.st_mode)) return {};
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != there.st_ino || st.st_dev != there.st_dev) {
        return {};
    }
    if (now - modified_at(st) <= ABANDONED_AFTER) return {};
    // Held means a live writer; any other refusal means a file system without locks, where the age decides.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return {};
    if (::unlink(path.c_str()) != 0) return {};
    return Swept{1, static_cast<std::uint64_t>(st.st_size)};
}

Swept sweep_temp_files(const fs::path& folder, fs::file_time_type now, Earlier earlier, const TargetTest& ours) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (const auto target = temp_target(name, earlier); target && ours(*target)) found.push_back(it->path());
    }
    Swept swept;
    for (const auto& path : found) swept += remove_if_abandoned(path, now);
    return swept;
}

Swept sweep_temp_files(const fs::path& folder, fs::file_time_type now, Earlier earlier) {
    return sweep_temp_files(folder, now, earlier, [](std::string_view) { return true; });
}

Swept sweep_temp_files_of(const fs::path& target, fs::file_time_type now, Earlier earlier) {
    const fs::path parent = target.parent_path();
    const std::string own = target.filename().native();
    if (own.empty()) return {};
    return sweep_temp_files(parent.empty() ? fs::path(".") : parent, now, earlier,
                            [&](std::string_view name) { return name == own; });
}

void random_bytes(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // getrandom cannot fail on a kernel that has it once the pool is ready; without it there is no
            // safe source left.
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string random_hex(std::size_t n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string bytes(n, '\0');
    random_bytes(std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
    std::string out;
    out.reserve(2 * n);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 15]);
    }
    return out;
}

}  // namespace kavro_os
