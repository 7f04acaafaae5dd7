#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <thread>
#include <utility>

#include "kavro_os/process.h"
#include "keeper.h"

extern char** environ;

namespace kavro_os::process {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string system_text(int err) { return std::strerror(err); }

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The two ends of a pipe, closed when they go; both close-on-exec so that no other child inherits them.
struct PipePair {
    int fd[2] = {-1, -1};
    ~PipePair() {
        close_fd(fd[0]);
        close_fd(fd[1]);
    }
};

Exit exit_of(int status) {
    Exit e;
    if (WIFEXITED(status)) {
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    return e;
}

// Writes without letting a closed reader raise SIGPIPE in this process: the signal is blocked on this thread for
// the write and, when the write raised it, taken off again before it is unblocked. Returns what write returns,
// with errno.
ssize_t write_quietly(int fd, const char* data, std::size_t n) {
    sigset_t pipe_only, old, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    ssize_t written;
    do {
        written = ::write(fd, data, n);
    } while (written < 0 && errno == EINTR);
    const int saved = errno;
    if (written < 0 && saved == EPIPE && !was_pending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return written;
}

// Starts the program straight as our child, in our process group: for short runs whose descendants need no
// keeper. Gives posix_spawn's error.
int spawn_plain(const Command& command, const Stdio (&modes)[3], PipePair (&pipes)[3], std::vector<char*>& argv,
                std::vector<char*>& envp, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int i = 0; i < 3; ++i) {
        if (modes[i] == Stdio::Pipe) {
            // The child's end: the read end for its input, the write end for its output.
            posix_spawn_file_actions_adddup2(&actions, pipes[i].fd[i == 0 ? 0 : 1], i);
        } else {
            posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
        }
    }
    // Whatever else this process holds open (sockets, the log, a lock) stays out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!command.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    // Signals this process ignores (SIGPIPE among them) are not ignored by the child.
    posix_spawnattr_setsigdefault(&attr, &all);
    const int rc = ::posix_spawn(&pid, command.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

}  // namespace

Read read_some(int fd, char* buffer, std::size_t size, std::chrono::milliseconds wait) {
    if (fd < 0) return Read{Read::Kind::Closed, 0};
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    if (ready < 0) return Read{errno == EINTR ? Read::Kind::Nothing : Read::Kind::Closed, 0};
    if (ready == 0) return Read{Read::Kind::Nothing, 0};
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read{Read::Kind::Nothing, 0};
    if (n <= 0) return Read{Read::Kind::Closed, 0};
    return Read{Read::Kind::Data, static_cast<std::size_t>(n)};
}

bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds limit) {
    if (fd < 0) return false;
    const auto until = Clock::now() + limit;
    while (!bytes.empty()) {
        const ssize_t n = write_quietly(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

Environment parent_environment() {
    Environment env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return env;
}

Environment allowed(const Environment& from, const std::vector<std::string_view>& names) {
    Environment env;
    for (const auto name : names) {
        if (const auto it = from.find(std::string(name)); it != from.end()) env.insert(*it);
    }
    return env;
}

// ---- Child ----------------------------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const ProcessError& e) { return out << e.message; }

namespace {

// The one place a failed system call of starting a program becomes the error.
ProcessError not_started(const std::string& program, int code) {
    return ProcessError{code, fmt::format("Could not start {}: {}.", program, system_text(code))};
}

}  // namespace

tl::expected<Child, ProcessError> Child::start(const Command& command) {
    const std::string program = command.program.string();
    if (program.empty()) {
        return tl::make_unexpected(ProcessError{0, "No program was given to start."});
    }
    std::vector<std::string> words;
    words.reserve(command.args.size() + 1);
    words.push_back(program);
    words.insert(words.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars;
    vars.reserve(command.env.size());
    for (const auto& [k, v] : command.env) vars.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    PipePair pipes[3];
    const Stdio modes[3] = {command.in, command.out, command.err};
    for (int i = 0; i < 3; ++i) {
        if (modes[i] == Stdio::Pipe && ::pipe2(pipes[i].fd, O_CLOEXEC) != 0) {
            return tl::make_unexpected(not_started(program, errno));
        }
    }

    pid_t pid = -1;
    pid_t program_pid = -1;
    if (command.own_group) {
        detail::KeptProgram kept;
        kept.program = program.c_str();
        kept.argv = argv.data();
        kept.envp = envp.data();
        kept.cwd = command.cwd.empty() ? nullptr : command.cwd.c_str();
        for (int i = 0; i < 3; ++i) kept.stdio[i] = modes[i] == Stdio::Pipe ? pipes[i].fd[i == 0 ? 0 : 1] : -1;
        const auto started = detail::start_kept(kept);
        if (!started) {
            return tl::make_unexpected(not_started(program, started.error()));
        }
        pid = started->keeper;
        program_pid = started->program;
    } else {
        const int rc = spawn_plain(command, modes, pipes, argv, envp, pid);
        if (rc != 0) {
            return tl::make_unexpected(not_started(program, rc));
        }
        program_pid = pid;
    }

    Child child;
    child.pid_ = pid;
    child.program_ = program_pid;
    child.own_group_ = command.own_group;
    int* ours[3] = {&child.in_, &child.out_, &child.err_};
    for (int i = 0; i < 3; ++i) {
        if (modes[i] != Stdio::Pipe) continue;
        const int mine = i == 0 ? 1 : 0;
        *ours[i] = std::exchange(pipes[i].fd[mine], -1);
        ::fcntl(*ours[i], F_SETFL, ::fcntl(*ours[i], F_GETFL) | O_NONBLOCK);
    }
    return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      program_(std::exchange(other.program_, -1)),
      own_group_(other.own_group_),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      exit_(std::exchange(other.exit_, std::nullopt)) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        program_ = std::exchange(other.program_, -1);
        own_group_ = other.own_group_;
        in_ = std::exchange(other.in_, -1);
        out_ = std::exchange(other.out_, -1);
        err_ = std::exchange(other.err_, -1);
        exit_ = std::exchange(other.exit_, std::nullopt);
    }
    return *this;
}

Child::~Child() { release(); }

void Child::release() {
    close_in();
    close_out();
    close_err();
    if (pid_ > 0 && !exit_) {
        end_tree();
        wait();
    }
    pid_ = -1;
    program_ = -1;
}

void Child::close_in() { close_fd(in_); }
void Child::close_out() { close_fd(out_); }
void Child::close_err() { close_fd(err_); }

tl::expected<std::optional<Exit>, ProcessError> Child::try_wait() {
    if (exit_) return exit_;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == 0) return std::nullopt;
        if (r == pid_) {
            exit_ = exit_of(status);
            return exit_;
        }
        if (errno != EINTR) {
            const int code = errno;
            return tl::make_unexpected(
                ProcessError{code, fmt::format("Could not check on the program: {}.", system_text(code))});
        }
    }
}

Exit Child::wait() {
    if (exit_) return *exit_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    exit_ = r == pid_ ? exit_of(status) : Exit{};
    return *exit_;
}

void Child::end_tree() {
    if (pid_ <= 0) return;
    if (!own_group_) {
        ::kill(pid_, SIGTERM);
        for (const auto until = Clock::now() + 300ms; !exit_ && Clock::now() < until;) {
            (void)try_wait();
            if (!exit_) std::this_thread::sleep_for(5ms);
        }
        if (!exit_) ::kill(pid_, SIGKILL);
        return;
    }
    if (exit_) return;  // the keeper ends nothing before it has ended every descendant
    // The group hears it at once; the keeper passes it on to every other descendant and, after its grace, kills
    // what is left and exits. Its own end is given a generous bound before it is killed too.
    ::kill(-program_, SIGTERM);
    ::kill(pid_, SIGTERM);
    for (const auto until = Clock::now() + 5s; !exit_ && Clock::now() < until;) {
        (void)try_wait();
        if (!exit_) std::this_thread::sleep_for(2ms);
    }
    if (!exit_) {
        ::kill(-program_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }
}

void Child::kill_group() const {
    if (pid_ > 0 && own_group_ && !exit_) ::kill(-program_, SIGKILL);
}

// ---- run ------------------------------------------------------------------------------------------------------

namespace {

using LineHandler = std::function<bool(const Line&)>;

enum class Taken { Ok, TooLong, Ended };

// The unfinished line of one output stream and the lines handed over from it.
class LineSplitter {
  public:
    LineSplitter(Stream stream, std::size_t max_line) : stream_(stream), max_(max_line) {}

    /// Takes bytes as read and hands over the lines they complete.
    Taken take(const char* data, std::size_t n, const LineHandler& on_line) {
        buf_.append(data, n);
        std::size_t start = 0;
        for (;;) {
            const auto nl = buf_.find('\n', scan_);
            if (nl == std::string::npos) break;
            if (nl - start > max_) return Taken::TooLong;
            if (on_line && !on_line(Line{stream_, std::string_view(buf_).substr(start, nl - start), true})) {
                return Taken::Ended;
            }
            start = nl + 1;
            scan_ = start;
        }
        buf_.erase(0, start);
        scan_ = buf_.size();
        return buf_.size() <= max_ ? Taken::Ok : Taken::TooLong;
    }

    /// The stream closed: a last line without a line break is handed over.
    Taken finish(const LineHandler& on_line) {
        const bool go = buf_.empty() || !on_line || on_line(Line{stream_, buf_, false});
        buf_.clear();
        scan_ = 0;
        return go ? Taken::Ok : Taken::Ended;
    }

  private:
    Stream stream_;
    std::size_t max_;
    std::string buf_;
    std::size_t scan_ = 0;
};

enum class Drained { Open, Closed, TooLong, Ended };

// Reads what the pipe holds now, at most 1 MiB per call: a child that writes without pause must not keep the
// run from looking at its cancel flag and its clock.
Drained drain(int fd, LineSplitter& lines, const LineHandler& on_line) {
    char buf[64 * 1024];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            const auto taken = lines.take(buf, static_cast<std::size_t>(n), on_line);
            if (taken == Taken::TooLong) return Drained::TooLong;
            if (taken == Taken::Ended) return Drained::Ended;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Drained::Open;
        // End of the stream, or a read error, which ends reading with what was read.
        return lines.finish(on_line) == Taken::Ended ? Drained::Ended : Drained::Closed;
    }
    return Drained::Open;
}

std::string seconds_text(std::chrono::nanoseconds t) {
    const double s = std::chrono::duration<double>(t).count();
    if (s == 1.0) return "1 second";
    return s == static_cast<double>(static_cast<long long>(s)) ? fmt::format("{} seconds", static_cast<long long>(s))
                                                               : fmt::format("{:.1f} seconds", s);
}

// Waits for the pipes to be ready: at most 20 ms, less when the time limit comes sooner. False when the wait
// failed, with errno telling why.
bool wait_for_pipes(Child& child, const RunOptions& options, Clock::time_point start, bool exited) {
    pollfd fds[3];
    nfds_t count = 0;
    if (child.out_fd() >= 0) fds[count++] = {child.out_fd(), POLLIN, 0};
    if (child.err_fd() >= 0) fds[count++] = {child.err_fd(), POLLIN, 0};
    if (child.in_fd() >= 0) fds[count++] = {child.in_fd(), POLLOUT, 0};
    auto wait = 20ms;
    if (options.time_limit && !exited) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*options.time_limit - (Clock::now() - start));
        wait = std::clamp(left + 1ms, std::chrono::milliseconds(1), wait);
    }
    if (count == 0) {
        std::this_thread::sleep_for(wait);
        return true;
    }
    return ::poll(fds, count, static_cast<int>(wait.count())) >= 0 || errno == EINTR;
}

// Reads what both outputs hold into lines, closing an output at its end; why the run stops when a line runs too
// long or the reader ended it.
std::optional<Stopped> read_outputs(Child& child, LineSplitter& out_lines, LineSplitter& err_lines,
                                    const RunOptions& options) {
    for (auto [fd, lines] : {std::pair{child.out_fd(), &out_lines}, std::pair{child.err_fd(), &err_lines}}) {
        if (fd < 0) continue;
        const auto state = drain(fd, *lines, options.on_line);
        if (state == Drained::TooLong) {
            return Stopped{Stop::LineTooLong,
                           fmt::format("The program wrote a line longer than {} bytes.", options.max_line_bytes)};
        }
        if (state == Drained::Ended) return Stopped{Stop::Ended, "The program was stopped."};
        if (state == Drained::Closed) {
            fd == child.out_fd() ? child.close_out() : child.close_err();
        }
    }
    return std::nullopt;
}

// Writes as much of the input as the pipe takes, from `input_at` on, closing the input once all of it is written.
void feed_input(Child& child, const RunOptions& options, std::size_t& input_at) {
    while (child.in_fd() >= 0) {
        const auto n = write_quietly(child.in_fd(), options.input.data() + input_at, options.input.size() - input_at);
        if (n > 0) {
            input_at += static_cast<std::size_t>(n);
            if (input_at == options.input.size()) child.close_in();
            continue;
        }
        // A full pipe waits for the next poll; any other failure (the child closed its input) drops the rest.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        child.close_in();
    }
}

}  // namespace

tl::expected<Exit, Stopped> run(const Command& command, const RunOptions& options) {
    auto started = Child::start(command);
    if (!started) return tl::make_unexpected(Stopped{Stop::Failed, started.error().message});
    Child& child = *started;
    const auto start = Clock::now();

    std::optional<Clock::time_point> exited_at;
    std::size_t input_at = 0;
    if (child.in_fd() >= 0 && options.input.empty()) child.close_in();
    LineSplitter out_lines(Stream::Out, options.max_line_bytes);
    LineSplitter err_lines(Stream::Err, options.max_line_bytes);

    auto stop = [&](Stop why, std::string message) -> tl::expected<Exit, Stopped> {
        child.end_tree();
        child.wait();
        return tl::make_unexpected(Stopped{why, std::move(message)});
    };

    for (;;) {
        const bool exited = child.exit().has_value();
        if (exited && child.out_fd() < 0 && child.err_fd() < 0) break;
        if (!wait_for_pipes(child, options, start, exited)) {
            return stop(Stop::Failed, fmt::format("Could not read the program's output: {}.", system_text(errno)));
        }
        if (auto ended = read_outputs(child, out_lines, err_lines, options)) {
            return stop(ended->stop, std::move(ended->message));
        }
        feed_input(child, options, input_at);

        if (!exited) {
            const auto now = child.try_wait();
            if (!now) return stop(Stop::Failed, now.error().message);
            if (*now) {
                // The child ended by itself: nothing it left behind in its group may outlive the run, and the
                // output already written is still read to its end.
                exited_at = Clock::now();
                child.kill_group();
                child.close_in();
                continue;
            }
        }
        const bool cancelled = options.cancel != nullptr && options.cancel->load(std::memory_order_acquire);
        const bool late = options.time_limit && Clock::now() - start > *options.time_limit;
        if (exited) {
            // Only a process that left the group (a daemon of the child's) can still hold the output open: it is
            // read for a moment more, then the exit stands.
            if (cancelled || late || Clock::now() - *exited_at > 1s) break;
            continue;
        }
        if (cancelled) return stop(Stop::Cancelled, "The program was stopped.");
        if (late) {
            return stop(Stop::TimedOut,
                        fmt::format("The program did not finish within {}.", seconds_text(*options.time_limit)));
        }
    }
    return *child.exit();
}

}  // namespace kavro_os::process
