// Arbitrary bytes as a project package, imported into a fresh projects root: no crash, nothing written outside
// the root, and a refused package leaves the root empty.
#include "kavro_core/transfer.h"

#include <kavro_os/fs.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path base() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::path dir = base() / ("kavro-package-fuzz-" + kavro_os::random_hex(6));
    fs::create_directories(dir);
    {
        std::ofstream out(dir / "p.kavro", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto imported = kavro_core::transfer::import_project(dir / "p.kavro", dir / "root");

    // Only the package and the root may be there, and in the root only the new project.
    for (const auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().native();
        if (name != "p.kavro" && name != "root") std::abort();
    }
    std::size_t in_root = 0;
    for (const auto& e : fs::directory_iterator(dir / "root")) {
        ++in_root;
        if (!imported || e.path().filename().native() != imported->id) std::abort();
    }
    if (imported && in_root != 1) std::abort();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
