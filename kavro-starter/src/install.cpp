#include "kavro_starter/install.h"

#include <fmt/format.h>

#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_net/library_items.h"
#include "kavro_os/fs.h"
#include "kavro_os/process.h"

namespace kavro_starter {

namespace fs = std::filesystem;
namespace lib = kavro_core::library;
using kavro_net::library::KeptLibrary;

std::optional<fs::path> starter_folder() {
    const std::string exe = kavro_os::process::executable_path();
    if (exe.empty()) return std::nullopt;
    const fs::path dir = fs::path(exe).parent_path();
    for (const auto& folder : {dir / "starter-library", dir.parent_path() / "share" / "kavro" / "starter-library"}) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) return folder;
    }
    return std::nullopt;
}

Installed install(const fs::path& starter, const fs::path& library, const lib::Problems& problems) {
    Installed done;
    const lib::Library have = lib::Library::open(library);
    const lib::Library offered = lib::Library::open(starter, problems);
    auto say = [&](const lib::KeptItem& item, std::string_view why) {
        if (problems) problems(fmt::format("The starter item \"{}\" could not be installed ({}).", item.name, why));
    };
    for (const auto& item : offered.items) {
        if (const auto held = have.get(item->kind, item->key());
            held && !(held->starter && held->version < item->version)) {
            ++done.kept;
            continue;
        }
        if (!kavro_net::library::is_item_id(item->id)) {
            say(*item, "its id is not a library id");
            continue;
        }
        const fs::path from = KeptLibrary::item_file(starter, item->kind, item->id, item->version, "json");
        auto text = kavro_os::read_all(from, lib::MAX_ITEM_BYTES);
        if (!text) {
            say(*item, text.error().text);
            continue;
        }
        if (item->file) {
            auto bytes = kavro_os::read_all(*item->file);
            if (!bytes) {
                say(*item, bytes.error().text);
                continue;
            }
            const auto to = KeptLibrary::item_file(library, item->kind, item->id, item->version, "file");
            if (auto wrote = kavro_core::fsx::atomic_write(to, *bytes); !wrote) {
                say(*item, wrote.error().text);
                continue;
            }
        }
        const auto to = KeptLibrary::item_file(library, item->kind, item->id, item->version, "json");
        if (auto wrote = kavro_core::fsx::atomic_write(to, *text); !wrote) {
            say(*item, wrote.error().text);
            continue;
        }
        ++done.added;
    }
    return done;
}

}  // namespace kavro_starter
