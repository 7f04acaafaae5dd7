#pragma once
// The two folders of the process: the data folder and the projects root.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kavro_editor::app {

/// What folder resolution reads from the environment; a variable is present when set at all (also empty).
struct FolderEnv {
    std::optional<std::string> home;
    std::optional<std::string> user_data;      ///< KAVRO_USER_DATA
    std::optional<std::string> projects_root;  ///< KAVRO_PROJECTS_ROOT
    std::optional<std::string> xdg_data_home;  ///< XDG_DATA_HOME

    /// The process's environment.
    [[nodiscard]] static FolderEnv current();
};

struct Folders {
    std::filesystem::path data;      ///< preferences, `projects-root.txt`, `kavro.lock`, `logs`, caches
    std::filesystem::path projects;  ///< one folder per project
    /// The other edition's projects folder, where a project restored from the account finds its media files when
    /// it was made there; empty when none is known (or it is `projects` itself).
    std::filesystem::path other_projects{};

    /// Resolves the folders from the process's environment and edition; moves an older layout once. Never fails.
    [[nodiscard]] static Folders from_env_args();
    /// The same from a given environment and edition (0 editor, 1 assistant).
    [[nodiscard]] static Folders resolve(const FolderEnv& env, std::uint8_t flavor);
    bool operator==(const Folders&) const = default;
};

/// Folder names of an edition: the data folder and the projects folder.
struct EditionNames {
    const char* data;
    const char* projects;
};
[[nodiscard]] EditionNames edition_names(std::uint8_t flavor);

/// The older editor's folder names (flavour 0), moved into the current ones once.
inline constexpr const char* LEGACY_DATA = "Kavro";
inline constexpr const char* LEGACY_PROJECTS = "Kavro Projects";

/// Moves every entry of `source` into `target` (created when missing), except "mcp.sock" and names the target
/// already has; failures are ignored.
void move_legacy_entries(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kavro_editor::app
