#include "kavro_editor/os.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "kavro_os/file_manager.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"

namespace kavro_editor::os {

std::atomic<bool> RELAUNCH{false};

SystemVersion system_version() {
    const auto v = kavro_os::process::system_version();
    return {v.name, v.version};
}

void bar_window(bool) {}

void shape_window(std::string_view) {}

void done_sound() {
    constexpr const char* SOUND = "/usr/share/sounds/freedesktop/stereo/complete.oga";
    std::error_code ec;
    if (std::filesystem::exists(SOUND, ec)) {
        kavro_os::process::spawn_detached({"paplay", SOUND});
    }
}

bool show_in_file_manager(std::string_view path) {
    return kavro_os::file_manager::show(std::filesystem::path(path)) != kavro_os::file_manager::ShownBy::None;
}

std::string not_shown_text(std::string_view path) {
    return fmt::format("No file manager on this computer could show {}", path);
}

bool open_url(std::string_view url) {
    return kavro_os::file_manager::open_address(url) != kavro_os::file_manager::ShownBy::None;
}

std::string not_opened_text(std::string_view url) {
    return fmt::format("No web browser on this computer could open {}", url);
}

void relaunch_after_exit() {
    if (!RELAUNCH.load()) {
        return;
    }
    if (kavro_os::folders::env("KAVRO_DEV_LOOP") == "1") {
        std::exit(75);
    }
}

}  // namespace kavro_editor::os
