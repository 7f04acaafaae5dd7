#include "termination.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kavro_os::window {
namespace {

constexpr std::array<int, 2> SIGNALS = {SIGTERM, SIGINT};
constexpr char SIGNALLED = 's';
constexpr char STOP = 'x';

struct Pipe {
    int read = -1;
    int write = -1;
};

// One pipe for the life of the process, never closed: a handler still running on another thread while a watch
// ends may yet write to it, and a closed descriptor could by then stand for some other file.
const Pipe& the_pipe() {
    static const Pipe pipe = [] {
        Pipe made;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            made.read = fds[0];
            made.write = fds[1];
        }
        return made;
    }();
    return pipe;
}

// The pipe's write end as the signal handler reads it: a lock-free atomic is safe to read there, a static local's
// guard is not.
std::atomic<int> WRITE_END{-1};

// Safe inside a signal handler. A full pipe already holds a request, so a byte it refuses is not missed.
void put(char byte) {
    const int fd = WRITE_END.load();
    if (fd >= 0) {
        const int saved = errno;
        const ssize_t n = ::write(fd, &byte, 1);
        (void)n;
        errno = saved;
    }
}

void on_termination(int) { put(SIGNALLED); }

// Reads what the pipe holds now: whether it held a request.
bool drain(int fd) {
    bool signalled = false;
    char bytes[64];
    ssize_t n = 0;
    while ((n = ::read(fd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            signalled = signalled || bytes[i] == SIGNALLED;
        }
    }
    return signalled;
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> wake) {
    const Pipe& pipe = the_pipe();
    if (pipe.read < 0) {
        return;  // the signals end the process as they always did
    }
    // A signal that arrived as an earlier watch ended was meant for that one.
    (void)drain(pipe.read);
    WRITE_END.store(pipe.write);
    thread_ = std::jthread([this, fd = pipe.read, wake = std::move(wake)](const std::stop_token& stop) {
        const std::stop_callback wake_reader(stop, [] { put(STOP); });
        while (!stop.stop_requested()) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0 && errno != EINTR) {
                return;
            }
            if (drain(fd) && !stop.stop_requested()) {
                asked_.store(true);
                wake();
            }
        }
    });
    struct sigaction action {};
    action.sa_handler = on_termination;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        sigaction(SIGNALS[i], nullptr, &before_[i]);
        // A signal ignored from the start stays ignored: a shell starts background programs ignoring Ctrl+C.
        if (before_[i].sa_handler != SIG_IGN) {
            sigaction(SIGNALS[i], &action, nullptr);
        }
    }
    installed_ = true;
}

TerminationWatch::~TerminationWatch() {
    if (installed_) {
        for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
            sigaction(SIGNALS[i], &before_[i], nullptr);
        }
    }
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace kavro_os::window
