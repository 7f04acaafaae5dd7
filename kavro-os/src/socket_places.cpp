// Where a server socket of a data folder is bound and looked for: places that a server and its clients compute
// alike from the folder and the user, whatever their environments say.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>

#include "kavro_os/fnv.h"
#include "kavro_os/unix_socket.h"

namespace kavro_os::unix_socket {

namespace {

// Why `folder` is no private folder of this user (the system's error number, 0 when the folder is there but not
// private); none when it is one.
std::optional<SocketError> refusal(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        const int code = errno;
        return SocketError{
            code, fmt::format("{} can't be read ({})", folder.string(), std::generic_category().message(code))};
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return SocketError{0, fmt::format("{} is not a folder", folder.string())};
    if (st.st_uid != ::geteuid()) return SocketError{0, fmt::format("{} belongs to another user", folder.string())};
    if ((st.st_mode & 077) != 0) return SocketError{0, fmt::format("{} is open to other users", folder.string())};
    return std::nullopt;
}

std::string not_private(const std::filesystem::path& folder) {
    auto why = refusal(folder);
    return why ? std::move(why->message) : std::string();
}

}  // namespace

Result<std::filesystem::path> private_folder(const std::filesystem::path& parent) {
    const std::filesystem::path folder = parent / fmt::format("kavro-{}", ::geteuid());
    // The mode is given to mkdir itself, so the folder is never open to others, not even for a moment.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        return tl::make_unexpected(SocketError{
            code, fmt::format("{} can't be made ({})", folder.string(), std::generic_category().message(code))});
    }
    if (auto why = refusal(folder)) return tl::make_unexpected(std::move(*why));
    return folder;
}

std::vector<Place> places(const std::filesystem::path& folder, std::string_view name, const PlaceBases& bases) {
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
                                         fnv::fnv1a_64(normal.string()));
    const std::filesystem::path run = bases.run / std::to_string(::geteuid());
    if (not_private(run).empty()) {
        out.push_back({run / file, {}});
        return out;
    }
    // The private folder is only looked at here: it is made by the server that binds in it, so that a server bound
    // in the data folder, or a client, leaves nothing behind in /tmp.
    const std::filesystem::path mine = bases.tmp / fmt::format("kavro-{}", ::geteuid());
    struct stat st {};
    std::string why = ::lstat(mine.c_str(), &st) == 0 ? not_private(mine) : std::string();
    out.push_back({mine / file, std::move(why), true});
    return out;
}

Result<void> prepare(const Place& place) {
    if (!place.unusable.empty()) return tl::make_unexpected(SocketError{0, place.unusable});
    if (!place.makes_folder) return {};
    if (auto made = private_folder(place.path.parent_path().parent_path()); !made) {
        return tl::make_unexpected(std::move(made.error()));
    }
    return {};
}

}  // namespace kavro_os::unix_socket
