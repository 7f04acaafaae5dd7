#include "kavro_os/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "kavro_os/folders.h"

namespace kavro_os::lock {

int take(const std::filesystem::path& folder, const char* name) {
    folders::create_all(folder);
    const auto file = folder / name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void release(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace kavro_os::lock
