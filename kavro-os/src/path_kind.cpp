#include "kavro_os/path_kind.h"

#include "fs_detail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kavro_os {

namespace {

// What a failed `stat` or `lstat` says of the path.
PathKind failed_with(int error) {
    switch (error) {
        case ELOOP:
            return PathKind::LinkLoop;
        case EACCES:
        case EPERM:
            return PathKind::Unreadable;
        // Nothing there, or a file where the path goes on as if through a folder.
        case ENOENT:
        case ENOTDIR:
            return PathKind::Missing;
        case ENAMETOOLONG:
            return PathKind::LongName;
        default:
            return PathKind::Unreadable;
    }
}

// A regular file by its records: readable once it opens for reading. The open takes no lock and reads nothing;
// O_NONBLOCK keeps it from waiting should a FIFO have taken the file's place since the `stat`.
GivenPath opened(const fs::path& path) {
    const fs_detail::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return {failed_with(errno), std::nullopt};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return {failed_with(errno), std::nullopt};
    }
    if (S_ISDIR(st.st_mode)) return {PathKind::Folder, std::nullopt};
    if (!S_ISREG(st.st_mode)) return {PathKind::Special, std::nullopt};
    return {PathKind::File, SameFile{static_cast<std::uint64_t>(st.st_dev), fs_detail::identity_of(st)}};
}

}  // namespace

GivenPath path_kind(const fs::path& path) {
    if (path.empty()) return {PathKind::Empty, std::nullopt};
    if (fs_detail::has_nul(path)) return {PathKind::Missing, std::nullopt};
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        return {failed_with(errno), std::nullopt};
    }
    const bool link = S_ISLNK(own.st_mode);
    struct stat end = own;
    if (link && ::stat(path.c_str(), &end) != 0) {
        return {failed_with(errno), std::nullopt};
    }
    if (S_ISDIR(end.st_mode)) return {PathKind::Folder, std::nullopt};
    if (!S_ISREG(end.st_mode)) return {link ? PathKind::LinkToSpecial : PathKind::Special, std::nullopt};
    return opened(path);
}

}  // namespace kavro_os
