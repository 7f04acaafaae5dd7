#pragma once
// Starting system commands and facts about the running system.

#include <cstdint>
#include <optional>
#include <string>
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

/// The system's name and release ("Linux", "6.1.0-18-amd64"); the release is empty when it cannot be read.
struct SystemVersion {
    std::string name;
    std::string version;
};
[[nodiscard]] SystemVersion system_version();

/// The processor architecture name ("x86_64", "aarch64").
[[nodiscard]] std::string arch();

/// The absolute path of the running executable, empty when unknown.
[[nodiscard]] std::string executable_path();

/// The memory of this process resident in RAM, in bytes; none when it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> resident_bytes();

/// The machine's physical memory in bytes; none when it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> physical_bytes();

/// The number of processors this process may run on (its affinity mask, which `taskset` or a container limits),
/// at least 1. Thread pools size themselves by it: the whole machine's count would oversubscribe a pinned process.
[[nodiscard]] unsigned usable_cores();

}  // namespace kavro_os::process
