#include "kavro_os/folders.h"

#include "kavro_os/fs.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kavro_os::folders {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

fs::path app_data_base(const fs::path& home, const std::optional<std::string>& xdg_data_home) {
    if (xdg_data_home && !xdg_data_home->empty() && fs::path(*xdg_data_home).is_absolute()) {
        return fs::path(*xdg_data_home);
    }
    return home / ".local" / "share";
}

fs::path runtime_base(const std::optional<std::string>& xdg_runtime_dir, const fs::path& fallback) {
    if (xdg_runtime_dir && !xdg_runtime_dir->empty() && fs::path(*xdg_runtime_dir).is_absolute()) {
        return fs::path(*xdg_runtime_dir);
    }
    return fallback;
}

fs::path documents(const fs::path& home) { return home / "Documents"; }

void create_all(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
}

std::optional<std::string> read_text(const fs::path& file) {
    auto text = read_all(file);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::filesystem::path fresh_temp_dir(const std::string& prefix, const std::filesystem::path& base) {
    const std::filesystem::path under = base.empty() ? std::filesystem::temp_directory_path() : base;
    std::string pattern = (under / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        // No temporary folder to write in: fall back to a name made unique by the process id.
        std::filesystem::path p = under / (prefix + "-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::create_directories(p, ec);
        return p;
    }
    return pattern;
}

}  // namespace kavro_os::folders
