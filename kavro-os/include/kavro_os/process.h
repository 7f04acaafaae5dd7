#pragma once
// Starting system commands, owning child processes, and facts about the running system.

#include <sys/types.h>

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_os::process {

/// Starts a program (looked up on PATH, no shell) with its arguments and does not wait for it. The child's
/// standard handles are closed (connected to /dev/null) and it is not left as a zombie. Returns false when the
/// program could not be started; callers that fire and forget ignore it.
bool spawn_detached(const std::vector<std::string>& argv);

/// What a finished program wrote on its standard output, and its exit code (-1 when it did not exit normally).
struct Output {
    int exit_code = -1;
    std::string out;
};
/// Runs a program (looked up on PATH, no shell) with its arguments and waits for it, collecting at most
/// `max_bytes` of its standard output (the rest is read and dropped). Standard input is /dev/null, standard
/// error is kept. None when it could not be started.
[[nodiscard]] std::optional<Output> run_output(const std::vector<std::string>& argv, std::size_t max_bytes);

/// How a program run with a bound on its time ended.
struct Bounded {
    enum class End {
        Exited,        ///< it ended by itself within the bound, with `exit_code` (-1: killed by a signal)
        StillRunning,  ///< it still ran when the bound passed: it goes on alone, never left as a zombie
        NotStarted,    ///< it could not be started (not on PATH, not executable)
    };
    End end = End::NotStarted;
    int exit_code = -1;
};
/// Runs a program (looked up on PATH, no shell) with its arguments and waits for it at most `seconds` (at least
/// 1). Its standard handles are /dev/null. A program still running then is left to run on, adopted by init.
[[nodiscard]] Bounded run_bounded(const std::vector<std::string>& argv, unsigned seconds);

/// Whether a program of that name can be found on PATH.
[[nodiscard]] bool on_path(const std::string& program);

/// While it lives, what this process writes on its standard error goes into an unnamed file instead: libraries that
/// print their own log there (encoders do) are kept quiet until the caller knows whether that log is wanted. Not
/// thread-safe; one at a time.
class StderrAside {
  public:
    StderrAside();
    StderrAside(const StderrAside&) = delete;
    StderrAside& operator=(const StderrAside&) = delete;
    ~StderrAside();
    /// Gives the standard error back and returns what was written meanwhile, at most `max_bytes` of it (the start
    /// kept); empty after the first call, or when the stream could not be set aside.
    [[nodiscard]] std::string end(std::size_t max_bytes);

  private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// ---- Child processes that this process owns -------------------------------------------------------------------

/// A child's environment: it receives exactly these variables, nothing else of ours.
using Environment = std::map<std::string, std::string>;

/// This process's environment (entries without "=" left out).
[[nodiscard]] Environment parent_environment();

/// The variables of `from` whose names are in `names`, values unchanged: the way a child's environment is built
/// from an allow-list, so that a key held in any other variable never reaches it.
[[nodiscard]] Environment allowed(const Environment& from, const std::vector<std::string_view>& names);

/// Where a child's standard stream goes.
enum class Stdio { Null, Pipe };

/// A program to start. Never through a shell: `program` is run as given (an absolute path, or relative to the
/// working folder; PATH is not searched) with `args` as its arguments, each one word whatever it holds.
struct Command {
    std::filesystem::path program;
    std::vector<std::string> args;  ///< without the program itself
    std::filesystem::path cwd;      ///< the working folder; empty: ours
    Environment env;                ///< exactly the child's variables
    Stdio in = Stdio::Pipe;
    Stdio out = Stdio::Pipe;
    Stdio err = Stdio::Pipe;
    /// In a process group of its own whose id is the child's process id, under a keeper of ours that every
    /// process the child starts stays a descendant of, even one that leaves the group or the session: ending the
    /// child, or its own end, ends all of them. Without it the child is started plainly in our group (short runs
    /// whose descendants need no watch).
    bool own_group = true;
};

/// How a child ended by itself: its exit code (0 to 255) when it exited, else the signal that ended it.
struct Exit {
    std::optional<int> code;
    std::optional<int> signal;
    bool operator==(const Exit&) const = default;
};

/// Why a child could not be started or checked on: the system's error number (0 when no system call failed, e.g.
/// no program given) and one sentence with the system's reason.
struct ProcessError {
    int code = 0;
    std::string message;
    bool operator==(const ProcessError&) const = default;
};
/// The sentence, for test and log messages.
std::ostream& operator<<(std::ostream& out, const ProcessError& e);

/// A started child. It is owned: when the object goes while the child still runs, its tree is ended and the
/// child waited for, so no process outlives its owner unnoticed. Movable, not copyable; not thread-safe.
class Child {
  public:
    /// Starts the command. The error is one sentence with the system's reason.
    [[nodiscard]] static tl::expected<Child, ProcessError> start(const Command& command);

    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    /// The program's process id.
    [[nodiscard]] pid_t pid() const { return program_; }
    /// The process group to signal: the child's own when it was started in one, else none.
    [[nodiscard]] std::optional<pid_t> group() const {
        return own_group_ ? std::optional<pid_t>(program_) : std::nullopt;
    }

    /// The parent's ends of the pipes, -1 when that stream is not a pipe or was closed. Non-blocking, close-on-exec.
    [[nodiscard]] int in_fd() const { return in_; }
    [[nodiscard]] int out_fd() const { return out_; }
    [[nodiscard]] int err_fd() const { return err_; }
    /// Closes the child's standard input, so it sees the end of its input.
    void close_in();
    void close_out();
    void close_err();

    /// Whether the child has ended, without blocking; its end once it has. An error when the check itself fails.
    [[nodiscard]] tl::expected<std::optional<Exit>, ProcessError> try_wait();
    /// Waits until the child has ended (continuing after interruptions).
    Exit wait();
    /// The recorded end, when the child has been waited for.
    [[nodiscard]] const std::optional<Exit>& exit() const { return exit_; }

    /// Ends the whole tree: SIGTERM to the group and to every descendant, up to 300 ms for them to go, then
    /// SIGKILL to whatever is left, those in other groups and sessions too. Signal errors are ignored; the child is
    /// not waited for here (call `wait`).
    void end_tree();
    /// SIGKILL to whatever is left of the child's group (nothing when it has none of its own); its keeper then
    /// kills every other descendant as well.
    void kill_group() const;

  private:
    Child() = default;
    void release();

    pid_t pid_ = -1;      ///< the process waited for: the keeper when there is one, else the program
    pid_t program_ = -1;  ///< the program
    bool own_group_ = false;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::optional<Exit> exit_;
};

/// What `read_some` found on a pipe end of a child.
struct Read {
    enum class Kind { Data, Nothing, Closed };
    Kind kind = Kind::Nothing;
    std::size_t bytes = 0;  ///< for `Data`
};
/// Waits at most `wait` for bytes on a (non-blocking) pipe end and reads what is there into `buffer`: `Nothing`
/// when none came in time, `Closed` at the end of the stream or on a read error.
[[nodiscard]] Read read_some(int fd, char* buffer, std::size_t size, std::chrono::milliseconds wait);
/// Writes all of `bytes` to a (non-blocking) pipe end, waiting for room at most `limit` in all; a closed reader
/// raises no signal. False when not everything was written.
bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds limit);

/// Which output stream a line came from.
enum class Stream { Out, Err };

/// One line of a child's output, without its line break. `complete` is false only for a last line that ended
/// without one (the stream closed first).
struct Line {
    Stream stream;
    std::string_view text;
    bool complete;
};

/// Why `run` gave no exit.
enum class Stop {
    Failed,       ///< the child could not be started, or checking on it failed
    Cancelled,    ///< the cancel flag was set while it ran
    TimedOut,     ///< it ran longer than the time limit
    LineTooLong,  ///< it wrote a line longer than the bound
    Ended,        ///< the line handler asked to end it
};
struct Stopped {
    Stop stop;
    std::string message;  ///< one sentence
};

struct RunOptions {
    /// Written to the child's standard input (when it is a pipe), which is then closed. A child that closes its
    /// input early is not an error: what is left is dropped.
    std::string input;
    /// None: no limit. Time equal to the limit still counts as within it.
    std::optional<std::chrono::nanoseconds> time_limit;
    /// Read once per poll (every 20 ms at most) with acquire ordering; may be null.
    const std::atomic<bool>* cancel = nullptr;
    /// The longest line, in bytes without its line break, either stream may write.
    std::size_t max_line_bytes = std::size_t{1} << 20;
    /// Called on the calling thread with each line as it arrives, lines of one stream in order. Returning false
    /// ends the child's tree at once (the run then stops with `Stop::Ended`).
    std::function<bool(const Line&)> on_line;
};

/// Runs the command to its end on the calling thread: writes the input, hands over each output line as it comes,
/// and ends the child's whole tree when the cancel flag is set, the time limit passes, a line is too long or the
/// line handler says so. Gives the child's end when it exited by itself. Nothing of the child's group outlives the
/// call: what is left of the group when the child exits is killed at once, and the output already written is then
/// read to its end (a process that left the group and holds the output open is waited for one second at most).
/// Output streams that are not pipes are not read. Starts no thread.
[[nodiscard]] tl::expected<Exit, Stopped> run(const Command& command, const RunOptions& options);

/// The system's name and release ("Linux", "6.1.0-18-amd64"); the release is empty when it cannot be read.
struct SystemVersion {
    std::string name;
    std::string version;
};
[[nodiscard]] SystemVersion system_version();

/// The processor architecture name ("x86_64", "aarch64").
[[nodiscard]] std::string arch();

/// The absolute path of the running executable, empty when unknown (`program_file` of "/proc/self/exe").
[[nodiscard]] std::string executable_path();
/// The program file that a process's executable link (such as "/proc/{pid}/exe") names, empty when unknown. A
/// program whose file was replaced while it runs (rebuilt or updated in place) reads there as "{path} (deleted)":
/// that is the program's own place, where its new file stands, and is given without the mark.
[[nodiscard]] std::string program_file(const std::filesystem::path& exe_link);

/// The memory of this process resident in RAM, in bytes; none when it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> resident_bytes();

/// The machine's physical memory in bytes; none when it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> physical_bytes();

/// The number of processors this process may run on (its affinity mask, which `taskset` or a container limits),
/// at least 1. Thread pools size themselves by it: the whole machine's count would oversubscribe a pinned process.
[[nodiscard]] unsigned usable_cores();

}  // namespace kavro_os::process
