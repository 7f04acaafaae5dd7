// A fresh temporary folder removed with everything in it when the object goes: for tests and for the program's
// own scratch work, so that nothing is left behind in the system's temporary folder.
#pragma once

#include "kavro_os/folders.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kavro_os::folders {

class TempFolder {
  public:
    /// Made by `fresh_temp_dir(prefix, base)`: under the system's temporary folder unless `base` names another.
    explicit TempFolder(const std::string& prefix, const std::filesystem::path& base = {})
        : path_(fresh_temp_dir(prefix, base)) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace kavro_os::folders
