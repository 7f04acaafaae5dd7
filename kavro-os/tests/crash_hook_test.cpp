// The crash hook in a child process: a fatal signal or an uncaught exception calls the writer once, and the process
// still ends by the signal it would have ended by.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>

#include "kavro_os/crash_hook.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"

namespace {

std::string OUT_PATH;

void write_out(std::string_view reason, std::string_view detail) {
    std::ofstream out(OUT_PATH, std::ios::app);
    out << reason << '|' << detail << '\n';
}

std::string read(const std::filesystem::path& p) { return kavro_os::read_all(p).value_or(std::string{}); }

// Runs `crash` in a child with the hook installed; the child's wait status.
int in_child(void (*crash)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        kavro_os::crash_hook::install(write_out);
        crash();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

[[noreturn]] void throw_uncaught() { throw std::runtime_error("the disk went away"); }
// The test runner catches exceptions of a test body; one that leaves a function that may not throw is uncaught.
void escape() noexcept { throw_uncaught(); }

}  // namespace

TEST(CrashHook, FatalSignalsAndUncaughtExceptionsAreWrittenOnceAndStillEndTheProcess) {
    const kavro_os::folders::TempFolder dir_folder("kavro-hook");
    const std::filesystem::path& dir = dir_folder.path();
    struct Case {
        const char* name;
        void (*crash)();
        int signal;
        const char* says;
    };
    const Case cases[] = {
        {"segmentation fault", [] { std::raise(SIGSEGV); }, SIGSEGV, "panic|signal 11 (segmentation fault)"},
        {"abort", [] { std::abort(); }, SIGABRT, "panic|signal 6 (abort)"},
        {"uncaught exception", escape, SIGABRT, "panic|uncaught exception: the disk went away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OUT_PATH = (dir / (std::string(c.name) + ".txt")).string();
        const int status = in_child(c.crash);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal) << "the process ends as it would have without the hook";
        const std::string written = read(OUT_PATH);
        EXPECT_TRUE(written.starts_with(c.says)) << written;
        EXPECT_NE(written.find("\n  at 0x"), std::string::npos) << "the call stack's addresses follow";
        EXPECT_EQ(std::count(written.begin(), written.end(), '|'), 1) << "written once, even when abort follows";
    }
}
