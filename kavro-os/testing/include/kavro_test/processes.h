// What tests check about the processes they started: which still run in a process group, and a bounded wait for
// a group to be gone.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kavro_test {

/// The state letter and process group of a process from /proc, none when it is not there.
struct ProcState {
    char state = 0;
    pid_t group = 0;
};
inline std::optional<ProcState> proc_state(pid_t pid) {
    // Read with the system's calls: a process that ends between the open and the read fails the read with ESRCH,
    // which the standard streams throw as an exception instead of reporting as an end.
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string stat(1024, '\0');
    const ssize_t n = ::read(fd, stat.data(), stat.size());
    ::close(fd);
    if (n <= 0) return std::nullopt;
    stat.resize(static_cast<std::size_t>(n));
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    ProcState s;
    pid_t parent = 0;
    rest >> s.state >> parent >> s.group;
    return s;
}

/// Whether the process runs: present and not a zombie waiting for its parent to reap it.
inline bool is_running(pid_t pid) {
    const auto s = proc_state(pid);
    return s && s->state != 'Z' && s->state != 'X';
}

/// The processes of the group that still run.
inline std::vector<pid_t> running_in_group(pid_t group) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const auto s = proc_state(pid);
        if (s && s->group == group && s->state != 'Z' && s->state != 'X') out.push_back(pid);
    }
    return out;
}

/// Waits until nothing of the group runs: a killed process takes a moment to go. False after a generous bound.
inline bool group_gone(pid_t group) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!running_in_group(group).empty()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace kavro_test
