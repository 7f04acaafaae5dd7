// Crash tests: a child process works on a project until it is killed at a random moment; afterwards the project
// must open as it was last written and its saved versions must read.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "kavro_core/history.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"

namespace kavro_test::crash {

/// Kill rounds of a crash test; KAVRO_CRASH_ROUNDS sets more for a longer soak.
inline int rounds() {
    const char* env = std::getenv("KAVRO_CRASH_ROUNDS");
    const int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : 200;
}

/// A folder in memory when the system has one: a killed process tests the same rename whatever the file system,
/// and flushes to a real disk would make hundreds of rounds slow.
inline std::filesystem::path fast_base() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

/// Runs `work` in a child process, handing it the write end of a pipe on which it reports each finished write
/// with one byte (it never returns); after `writes` reports the child is killed the moment `due` first holds,
/// asked over and over without giving up the processor and told how many reports have come since those `writes`.
/// Gives the child's wait status, or -1 when no child could be started. The child is a fork of this process: call
/// it while no other thread here may hold a lock (the allocator's among them), which would stay held in the child
/// for ever.
inline int kill_when(const std::function<void(int progress)>& work, int writes,
                     const std::function<bool(int reports)>& due) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (child == 0) {
        ::close(fds[0]);
        work(fds[1]);
        _exit(0);
    }
    ::close(fds[1]);
    for (int k = writes; k > 0; --k) {
        char byte = 0;
        if (::read(fds[0], &byte, 1) != 1) {
            break;
        }
    }
    // The later reports are counted without waiting for them.
    (void)::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    int reports = 0;
    char bytes[256];
    for (;;) {
        for (ssize_t n; (n = ::read(fds[0], bytes, sizeof bytes)) > 0;) {
            reports += static_cast<int>(n);
        }
        if (due(reports)) {
            break;
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    return status;
}

/// `kill_when` with the kill `extra` after the child's `writes` reports.
inline int kill_after(const std::function<void(int progress)>& work, int writes, std::chrono::microseconds extra) {
    std::optional<std::chrono::steady_clock::time_point> until;
    return kill_when(work, writes, [&](int) {
        const auto now = std::chrono::steady_clock::now();
        if (!until) {
            until = now + extra;
        }
        return now >= *until;
    });
}

/// Whether the project opens without falling back on its backup and every version its history lists (and the
/// current one) can be read.
inline bool readable(const std::filesystem::path& root, std::string_view id) {
    namespace core = kavro_core;
    const auto clock = [] { return core::utc::from_unix_ms(1'741'083'630'123); };
    auto opened = core::store::Store(root, clock).open(id);
    if (!opened || std::find(opened->repairs.begin(), opened->repairs.end(), core::validate::Repair::BackupRestored) !=
                       opened->repairs.end()) {
        return false;
    }
    const std::filesystem::path folder = root / id;
    for (const auto& step : core::history::index(folder)) {
        if (!core::history::read(folder, step.id)) {
            return false;
        }
    }
    const auto current = core::history::current(folder);
    return !current || core::history::read(folder, *current).has_value();
}

}  // namespace kavro_test::crash
