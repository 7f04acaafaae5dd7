#pragma once
// Joining the beta channel: one window that says what a beta may do to projects, offers to back every project up
// first (each written as one package into a new dated folder, by default on the desktop) and only then turns the
// channel on. Leaving the channel needs no window.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::updates::beta {

/// What one backup run produced.
struct Backup {
    std::filesystem::path folder;
    /// The names of the projects whose package was not written, or one sentence when the folder was not made.
    std::vector<std::string> failed;
    std::size_t saved = 0;
    /// The run ended because "Stop" was pressed.
    bool stopped = false;
    bool operator==(const Backup&) const = default;
};

/// The handles of a running backup, shared with its worker.
struct BackupJob {
    std::shared_ptr<std::atomic<std::size_t>> done = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::pair<std::mutex, std::optional<Backup>>> result =
        std::make_shared<std::pair<std::mutex, std::optional<Backup>>>();
    std::size_t total = 0;
};

/// The window's state, for the whole run and never saved.
struct BetaUi {
    /// The bytes of every project together, measured when the window opened.
    std::optional<std::uint64_t> total_bytes;
    /// The folder chosen for the backup; none: `desktop()`.
    std::optional<std::filesystem::path> folder;
    std::optional<Backup> result;
    /// Why a backup did not start.
    std::optional<std::string> error;
    std::optional<BackupJob> job;
    bool open = false;
    /// The content's height drawn on the previous frame.
    float height = 0;
};

/// (project folder, project name), one per project in the store's order.
using Projects = std::vector<std::pair<std::filesystem::path, std::string>>;

/// The whole run on the calling thread: makes `folder` and writes each project's package into it, checking `stop`
/// before each one and counting each handled project in `done`.
[[nodiscard]] Backup back_up(const Projects& projects, const std::filesystem::path& folder,
                             std::atomic<std::size_t>& done, const std::atomic<bool>& stop);
/// A free package name for a project within one run (letter case ignored); adds it to `used`.
[[nodiscard]] std::string file_name(std::string_view name, std::vector<std::string>& used);
/// The first free "Kavro backup {date}" (then " (2)", " (3)", …) under `base`; not made.
[[nodiscard]] std::filesystem::path backup_folder(const std::filesystem::path& base, std::string_view date);
/// The default backup folder: the home's "Desktop" when it is a folder, else the home; empty without a home.
[[nodiscard]] std::filesystem::path desktop();
/// A path inside the home as its parts below it joined with " › "; any other path whole.
[[nodiscard]] std::string shown_path(const std::filesystem::path& path);
/// Bytes as the window writes them: whole megabytes rounded up below 10⁹, else gigabytes with one decimal.
[[nodiscard]] std::string size_text(std::uint64_t bytes);
/// The sentence of a finished backup.
[[nodiscard]] std::string result_line(const Backup& backup);
/// The sentence when the backup's disk lacks room for `need` bytes (and 50 MB more) with `free` free; none when it
/// has the room.
[[nodiscard]] std::optional<std::string> room_error(std::uint64_t need, std::uint64_t free);

/// The local date as a backup folder's name has it ("%Y-%m-%d").
[[nodiscard]] std::string backup_date();

/// Draws the window when it is open and acts on its clicks (`escaped`: Escape was pressed in this frame).
void window(app::PageServices& app, const kavro_editor::ui::Ui& ui, const kavro_editor::ui::Rect& screen, bool escaped);

}  // namespace kavro_editor::updates::beta
