#include "kavro_os/file_manager.h"

#include <fmt/format.h>

#include <system_error>

#include "kavro_os/process.h"

namespace kavro_os::file_manager {
namespace {

namespace fs = std::filesystem;
using kavro_os::process::Bounded;

constexpr const char* SERVICE = "org.freedesktop.FileManager1";
constexpr const char* OBJECT = "/org/freedesktop/FileManager1";

bool opened(const Bounded& ran) {
    return ran.end == Bounded::End::StillRunning || (ran.end == Bounded::End::Exited && ran.exit_code == 0);
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

fs::path absolute_of(const fs::path& path) {
    std::error_code ec;
    const fs::path whole = fs::absolute(path, ec);
    return (ec ? path : whole).lexically_normal();
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The first of the desktop's openers that ends well or still runs (it is then showing what it was given).
ShownBy first_opener(const std::vector<std::string>& xdg_open, const std::vector<std::string>& gio_open) {
    if (const Bounded ran = process::run_bounded(xdg_open, WAIT_SECONDS); opened(ran)) return ShownBy::XdgOpen;
    if (const Bounded ran = process::run_bounded(gio_open, WAIT_SECONDS); opened(ran)) return ShownBy::GioOpen;
    return ShownBy::None;
}

}  // namespace

std::string file_uri(const fs::path& path) {
    std::string out = "file://";
    for (const unsigned char c : path.string()) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", static_cast<unsigned>(c));
        }
    }
    return out;
}

std::string folder_to_open(const fs::path& path) {
    const fs::path folder = is_folder(path) ? path : path.parent_path();
    std::string target = folder.empty() ? std::string(".") : folder.string();
    if (target.starts_with('-')) {
        target = "./" + target;
    }
    return target;
}

std::vector<std::vector<std::string>> commands(const fs::path& given) {
    const fs::path path = absolute_of(given);
    // A folder is opened; anything else is selected in the folder holding it.
    const std::string method = fmt::format("{}.{}", SERVICE, is_folder(path) ? "ShowFolders" : "ShowItems");
    const std::string uri = file_uri(path);
    const std::string seconds = std::to_string(WAIT_SECONDS);
    const std::string folder = folder_to_open(path);
    return {
        {"gdbus", "call", "--session", "--dest", SERVICE, "--object-path", OBJECT, "--timeout", seconds, "--method",
         method, fmt::format("['{}']", uri), "''"},
        {"dbus-send", "--session", "--print-reply", fmt::format("--reply-timeout={}", WAIT_SECONDS * 1000),
         fmt::format("--dest={}", SERVICE), OBJECT, method, fmt::format("array:string:{}", uri), "string:"},
        {"xdg-open", folder},
        {"gio", "open", folder},
    };
}

std::vector<std::vector<std::string>> address_commands(std::string_view address) {
    const std::string target = address.starts_with('-') ? "./" + std::string(address) : std::string(address);
    return {{"xdg-open", target}, {"gio", "open", target}};
}

ShownBy open_address(std::string_view address) {
    const auto tried = address_commands(address);
    return first_opener(tried[0], tried[1]);
}

ShownBy show(const fs::path& path) {
    const auto tried = commands(path);
    // The two D-Bus tools ask the same bus: the first that starts gives the answer.
    for (std::size_t i = 0; i < 2; ++i) {
        const Bounded ran = process::run_bounded(tried[i], WAIT_SECONDS + 1);
        if (ran.end == Bounded::End::NotStarted) {
            continue;
        }
        if (ran.end == Bounded::End::Exited && ran.exit_code == 0) {
            return ShownBy::FileManager;
        }
        break;
    }
    return first_opener(tried[2], tried[3]);
}

}  // namespace kavro_os::file_manager
