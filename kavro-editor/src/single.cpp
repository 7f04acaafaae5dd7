/*
 * Takes and releases the lock named kavro.lock in the data folder through kavro_os::lock.
 */
#include "kavro_editor/single.h"

#include "kavro_os/lock.h"

namespace kavro_editor::single {

int AppLock::take(const std::filesystem::path& data) { return kavro_os::lock::take(data, "kavro.lock"); }

void AppLock::release(int fd) { kavro_os::lock::release(fd); }

}  // namespace kavro_editor::single
