#pragma once
// Where this platform keeps application data and the user's documents.

#include <filesystem>
#include <optional>
#include <string>

namespace kavro_os::folders {

/// The value of an environment variable when it is set at all (an empty value counts as set).
[[nodiscard]] std::optional<std::string> env(const char* name);

/// The folder applications keep their data in: `xdg_data_home` when it is an absolute path,
/// else home / ".local/share" (relative values are ignored, as the desktop rules say).
[[nodiscard]] std::filesystem::path app_data_base(const std::filesystem::path& home,
                                                  const std::optional<std::string>& xdg_data_home);

/// The folder for the user's sockets and other run-time files: `xdg_runtime_dir` when it is an absolute path
/// (the desktop makes it the user's own, mode 0700), else `fallback`.
[[nodiscard]] std::filesystem::path runtime_base(const std::optional<std::string>& xdg_runtime_dir,
                                                 const std::filesystem::path& fallback);

/// The user's documents folder: home / "Documents".
[[nodiscard]] std::filesystem::path documents(const std::filesystem::path& home);

/// Creates a folder with its parents (mode 0777 before the process mask); failures are ignored.
void create_all(const std::filesystem::path& folder);

/// A new, empty folder under `base` (empty: the system's temporary folder) whose name starts with `prefix` and is
/// unique to this process and call, so that tests and tools running side by side never share one.
[[nodiscard]] std::filesystem::path fresh_temp_dir(const std::string& prefix, const std::filesystem::path& base = {});

/// The whole content of a file, or none when it cannot be read.
[[nodiscard]] std::optional<std::string> read_text(const std::filesystem::path& file);

}  // namespace kavro_os::folders
