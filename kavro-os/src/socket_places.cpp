// Where a server socket of a data folder is bound and looked for: places that a server and its clients compute
// alike from the folder and the user, whatever their environments say.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "kavro_os/unix_socket.h"

namespace kavro_os::unix_socket {

namespace {

// 64-bit FNV-1a: a short, stable name for a folder's path (not a secret: the folder guards the socket).
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Why `folder` is no private folder of this user; empty when it is one.
std::string not_private(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return fmt::format("{} can't be read ({})", folder.string(), std::generic_category().message(errno));
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) return fmt::format("{} is not a folder", folder.string());
    if (st.st_uid != ::geteuid()) return fmt::format("{} belongs to another user", folder.string());
    if ((st.st_mode & 077) != 0) return fmt::format("{} is open to other users", folder.string());
    return {};
}

}  // namespace

tl::expected<std::filesystem::path, std::string> private_folder(const std::filesystem::path& parent) {
    const std::filesystem::path folder = parent / fmt::format("kavro-{}", ::geteuid());
    // The mode is given to mkdir itself, so the folder is never open to others, not even for a moment.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return tl::make_unexpected(
            fmt::format("{} can't be made ({})", folder.string(), std::generic_category().message(errno)));
    }
    if (auto why = not_private(folder); !why.empty()) return tl::make_unexpected(std::move(why));
    return folder;
}

std::vector<Place> places(const std::filesystem::path& folder, std::string_view name) {
    std::vector<Place> out;
    const std::filesystem::path own = folder / std::string(name);
    out.push_back({own, own.native().size() > max_path_bytes() ? std::string("the path is too long for a socket")
                                                               : std::string()});
    // The folder named alike however it is written ("/a/b", "/a/./b/"), as two environments may write it.
    std::filesystem::path normal = folder.lexically_normal();
    if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    const std::string file = fmt::format("{}-{:016x}.sock", std::filesystem::path(std::string(name)).stem().string(),
                                         fnv1a(normal.string()));
    const std::filesystem::path run = std::filesystem::path("/run/user") / std::to_string(::geteuid());
    if (not_private(run).empty()) {
        out.push_back({run / file, {}});
        return out;
    }
    if (auto mine = private_folder("/tmp")) {
        out.push_back({*mine / file, {}});
    } else {
        out.push_back({std::filesystem::path("/tmp") / fmt::format("kavro-{}", ::geteuid()) / file, mine.error()});
    }
    return out;
}

}  // namespace kavro_os::unix_socket
