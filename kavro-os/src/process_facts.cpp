// What a process learns of the system it runs on: programs on the path, the system's version and architecture,
// this program's file, its memory and the cores it may use.
#include "kavro_os/process.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kavro_os::process {

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || program.empty()) {
        return false;
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto dir = rest.substr(0, colon);
        std::error_code ec;
        const auto candidate = std::filesystem::path(dir.empty() ? "." : std::string(dir)) / program;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return false;
}

SystemVersion system_version() {
    struct utsname u {};
    if (::uname(&u) != 0) {
        return {"Linux", ""};
    }
    return {u.sysname, u.release};
}

std::string arch() {
    struct utsname u {};
    if (::uname(&u) != 0) {
        return "unknown";
    }
    return u.machine;
}

std::string executable_path() { return program_file("/proc/self/exe"); }

std::string program_file(const std::filesystem::path& exe_link) {
    std::error_code ec;
    std::string p = std::filesystem::read_symlink(exe_link, ec).string();
    if (ec) {
        return {};
    }
    // The kernel marks a program file that no longer stands where the program started from; a file whose own name
    // ends so still stands there.
    constexpr std::string_view GONE = " (deleted)";
    if (p.ends_with(GONE) && !std::filesystem::exists(p, ec)) {
        p.resize(p.size() - GONE.size());
    }
    return p;
}

std::optional<std::uint64_t> resident_bytes() {
    // /proc/self/statm: total and resident size in pages, then more fields.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::array<char, 256> text{};
    const ssize_t n = ::read(fd, text.data(), text.size() - 1);
    ::close(fd);
    if (n <= 0) {
        return std::nullopt;
    }
    unsigned long long total = 0, resident = 0;
    if (std::sscanf(text.data(), "%llu %llu", &total, &resident) != 2) {
        return std::nullopt;
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

std::optional<std::uint64_t> physical_bytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kavro_os::process
