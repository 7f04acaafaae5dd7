#pragma once
// Where this platform keeps application data and the user's documents.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_os::folders {

/// The value of an environment variable when it is set at all (an empty value counts as set).
[[nodiscard]] std::optional<std::string> env(const char* name);

/// The folder applications keep their data in: `xdg_data_home` when it is an absolute path,
/// else home / ".local/share" (relative values are ignored, as the desktop rules say).
[[nodiscard]] std::filesystem::path app_data_base(const std::filesystem::path& home,
                                                  const std::optional<std::string>& xdg_data_home);

/// The user's documents folder: home / "Documents".
[[nodiscard]] std::filesystem::path documents(const std::filesystem::path& home);

/// Creates a folder with its parents (mode 0777 before the process mask); failures are ignored.
void create_all(const std::filesystem::path& folder);

/// A new, empty folder under the system's temporary folder whose name starts with `prefix` and is unique to
/// this process and call, so that tests and tools running side by side never share one.
[[nodiscard]] std::filesystem::path fresh_temp_dir(const std::string& prefix);

/// A fresh temporary folder (`fresh_temp_dir`) removed with everything in it when the object goes: for tests
/// and for the program's own scratch work, so that nothing is left behind in the temporary folder.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix) : path_(fresh_temp_dir(prefix)) {}
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

/// The whole content of a regular file of at most 256 MB, or none when it cannot be read (`fs::read_all`).
[[nodiscard]] std::optional<std::string> read_text(const std::filesystem::path& file);

}  // namespace kavro_os::folders
