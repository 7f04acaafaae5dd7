// A fresh folder under the system's temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <kavro_os/temp_folder.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace kavro_test {

/// The tests' temporary folder ("kavro-core-test-…").
class TempDir : public kavro_os::folders::TempFolder {
  public:
    /// Under the system's temporary folder, or under `base` when given.
    explicit TempDir(const std::filesystem::path& base = {}) : TempFolder("kavro-core-test", base) {}
};

/// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Writes a file with a plain stream, making its folders (test set-up only).
inline void put(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kavro_test
