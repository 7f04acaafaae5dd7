#pragma once
// One editor per data folder.

#include <filesystem>

namespace kavro_editor::single {

struct AppLock {
    /// Takes the lock file `kavro.lock` in the data folder (creating the folder); the descriptor holding the lock,
    /// or -1 when another process holds it or the file cannot be opened.
    [[nodiscard]] static int take(const std::filesystem::path& data);
    /// Releases a lock taken by `take` (closes the descriptor); -1 is ignored.
    static void release(int fd);
};

}  // namespace kavro_editor::single
