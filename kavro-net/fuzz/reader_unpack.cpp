// Arbitrary bytes as the web-video reader's release archive: unpacking never crashes, and whatever it writes stays
// inside its folder as plain files and folders (no link, nothing beside the folder).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "kavro_net/ytdlp.h"
#include "kavro_os/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const kavro_os::folders::TempFolder root("kavro-unpack-fuzz");
    const fs::path out = root.path() / "out";
    (void)kavro_net::ytdlp::unpack(std::string_view(reinterpret_cast<const char*>(data), size), out);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root.path(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (p != out && p.parent_path() == root.path()) std::abort();
        if (it->is_symlink()) std::abort();
    }
    return 0;
}
