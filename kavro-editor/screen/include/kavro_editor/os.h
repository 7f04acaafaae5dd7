#pragma once
// What the program asks of the operating system outside the window: the system version, the export-done sound,
// showing files and links, and starting again after quitting. Showing and opening wait for the desktop (call them on
// a job); the rest is fire-and-forget.

#include <atomic>
#include <string>
#include <string_view>

#include "kavro_os/system_words.h"

namespace kavro_editor::os {

/// Set when the program must start itself again after quitting.
extern std::atomic<bool> RELAUNCH;

struct SystemVersion {
    std::string name;     ///< the system's name ("Linux")
    std::string version;  ///< empty when it cannot be read
};
[[nodiscard]] SystemVersion system_version();

/// Hides or shows the window buttons of the app's windows for screen recording; the window manager draws them here,
/// so this does nothing.
void bar_window(bool hide);
/// Shapes the window with this title for the camera bubble; nothing to do here (the program draws the shape).
void shape_window(std::string_view title);
/// Plays the system's "complete" sound when one is installed; does not wait.
void done_sound();
/// The words of every command that calls `show_in_file_manager`, named after this system's file manager.
inline constexpr std::string_view REVEAL_LABEL = kavro_os::words::REVEAL;
/// Shows `path` in the file manager: a folder opened, anything else selected in its folder (the file manager's
/// D-Bus interface, else the desktop's opener on its folder). Waits for an answer, a few seconds at most each way:
/// call it on a job. False when nothing on this computer could show it.
[[nodiscard]] bool show_in_file_manager(std::string_view path);
/// What the program says when `show_in_file_manager` could not show `path`.
[[nodiscard]] std::string not_shown_text(std::string_view path);
/// Opens a web address in the desktop's browser (`xdg-open`, else `gio open`). Waits for an answer, a few seconds at
/// most each way: call it on a job. False when nothing on this computer opened it.
[[nodiscard]] bool open_url(std::string_view url);
/// What the program says when `open_url` could not open `url`.
[[nodiscard]] std::string not_opened_text(std::string_view url);
/// After the window closed: when `RELAUNCH` is set and `KAVRO_DEV_LOOP` is exactly "1", ends the process with 75 so a
/// development loop restarts it; otherwise nothing is started (there is no installed bundle to start again).
void relaunch_after_exit();

[[nodiscard]] inline std::string in_this_install(std::string_view path) { return std::string(path); }
[[nodiscard]] inline std::string words(std::string_view text) { return std::string(text); }

}  // namespace kavro_editor::os
