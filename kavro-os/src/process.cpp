#include "kavro_os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kavro_os::process {

namespace {

// The argument vector exec takes, pointing into `argv`: made before fork, since after it only async-signal-safe
// calls are made.
std::vector<char*> exec_args(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    return args;
}

// In a forked child, after its standard handles are set: the program. When exec fails, one byte on `ready` tells
// the parent so (a successful exec closes it unwritten).
[[noreturn]] void exec_or_say(char* const* args, int ready) {
    ::execvp(args[0], args);
    const char failed = 1;
    [[maybe_unused]] auto n = ::write(ready, &failed, 1);
    ::_exit(127);
}

// In a forked child: the program with its standard handles on /dev/null.
[[noreturn]] void exec_quietly(char* const* args, int ready) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    exec_or_say(args, ready);
}

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    const std::vector<char*> args = exec_args(argv);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child == 0) {
        // The middle child starts the grandchild and ends at once, so the program is adopted by init and never
        // lingers as a zombie of ours.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        exec_quietly(args.data(), ready[1]);
    }
    ::close(ready[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    char failed = 0;
    const auto n = ::read(ready[0], &failed, 1);  // 0 bytes: exec succeeded and closed the pipe
    ::close(ready[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

Bounded run_bounded(const std::vector<std::string>& argv, unsigned seconds) {
    if (argv.empty()) {
        return {};
    }
    const std::vector<char*> args = exec_args(argv);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return {};
    }
    const unsigned bound = std::max(seconds, 1u);
    // The middle child waits for the program under an alarm: the alarm ends the middle child alone, and the
    // program, its session leader gone, is adopted by init. Only async-signal-safe calls after fork.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return {};
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            ::_exit(126);
        }
        if (grandchild == 0) {
            exec_quietly(args.data(), ready[1]);
        }
        ::signal(SIGALRM, SIG_DFL);
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        ::sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
        ::alarm(bound);
        int status = 0;
        while (::waitpid(grandchild, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    char failed = 0;
    const auto n = ::read(ready[0], &failed, 1);  // 0 bytes: exec succeeded and closed the pipe
    ::close(ready[0]);
    if (n > 0) {
        return {};
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return {Bounded::End::StillRunning, -1};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 126) {
        return {};
    }
    return {Bounded::End::Exited, WEXITSTATUS(status) == 125 ? -1 : WEXITSTATUS(status)};
}

std::optional<Output> run_output(const std::vector<std::string>& argv, std::size_t max_bytes) {
    if (argv.empty()) {
        return std::nullopt;
    }
    const std::vector<char*> args = exec_args(argv);
    int out[2];
    int ready[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {out[0], out[1], ready[0], ready[1]}) {
            ::close(fd);
        }
        return std::nullopt;
    }
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, 0);
        }
        ::dup2(out[1], 1);
        exec_or_say(args.data(), ready[1]);
    }
    ::close(out[1]);
    ::close(ready[1]);
    Output result;
    std::array<char, 4096> buf{};
    for (;;) {
        const auto n = ::read(out[0], buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        const auto room = max_bytes - std::min(max_bytes, result.out.size());
        result.out.append(buf.data(), std::min(room, static_cast<std::size_t>(n)));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    char failed = 0;
    const auto n = ::read(ready[0], &failed, 1);
    ::close(ready[0]);
    if (n > 0) {
        return std::nullopt;
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

StderrAside::StderrAside() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (file_ == nullptr) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        std::fclose(file_);
        file_ = nullptr;
    }
}

StderrAside::~StderrAside() { (void)end(0); }

std::string StderrAside::end(std::size_t max_bytes) {
    std::string text;
    if (file_ == nullptr) return text;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    std::rewind(file_);
    std::array<char, 4096> buf{};
    while (text.size() < max_bytes) {
        const std::size_t n = std::fread(buf.data(), 1, std::min(buf.size(), max_bytes - text.size()), file_);
        if (n == 0) break;
        text.append(buf.data(), n);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
}

}  // namespace kavro_os::process
