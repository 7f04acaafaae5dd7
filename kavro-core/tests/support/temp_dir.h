// A fresh folder under the system's temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <kavro_os/fs.h>
#include <kavro_os/temp_folder.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

/// Sets the last write of the file `p` to `ago` before now, as if that much time had passed since.
inline void age(const std::filesystem::path& p, std::chrono::seconds ago) {
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - ago);
}

/// Ages every file below `folder`, at any depth: the next start of the program, that long after the last write.
inline void age_all(const std::filesystem::path& folder, std::chrono::seconds by) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) age(e.path(), by);
    }
}

/// The temporary files of the program's naming below `folder` at any depth, relative to it and sorted.
inline std::vector<std::string> temp_files_below(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (kavro_os::is_temp_name(it->path().filename().native())) {
            out.push_back(it->path().lexically_relative(folder).native());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kavro_test
