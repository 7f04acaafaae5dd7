#include "kavro_os/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kavro_os/folders.h"

namespace kavro_os::lock {

namespace {

int lock_file(const std::filesystem::path& folder, const char* name, int how) {
    folders::create_all(folder);
    const auto file = folder / name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, how);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int take(const std::filesystem::path& folder, const char* name) { return lock_file(folder, name, LOCK_EX | LOCK_NB); }

int take_waiting(const std::filesystem::path& folder, const char* name) { return lock_file(folder, name, LOCK_EX); }

void release(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace kavro_os::lock
