#include <gtest/gtest.h>
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kavro_os/process.h"

namespace fs = std::filesystem;
using namespace kavro_os;

TEST(SpawnDetached, StartsTheProgramWithoutAShell) {
    const kavro_os::folders::TempFolder dir_folder("kavro-os-spawn");
    const std::filesystem::path& dir = dir_folder.path();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The argument stays one word even with shell metacharacters in it.
    const auto source = dir / "a; echo no.txt";
    std::ofstream(source) << "hello";
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(process::spawn_detached({"cp", source.string(), fifo.string()}));
    // Reading the pipe waits for the program to write into it.
    std::ifstream in(fifo);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "hello");
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
    EXPECT_FALSE(process::spawn_detached({"kavro-no-such-program-here"}));
    EXPECT_FALSE(process::spawn_detached({}));
    EXPECT_TRUE(process::on_path("sh"));
    EXPECT_FALSE(process::on_path("kavro-no-such-program-here"));
}

TEST(SystemFacts, NameArchitectureAndExecutable) {
    const auto v = process::system_version();
    EXPECT_EQ(v.name, "Linux");
    EXPECT_FALSE(v.version.empty());
    EXPECT_FALSE(process::arch().empty());
    EXPECT_TRUE(fs::path(process::executable_path()).is_absolute());
}

// A running program whose file is replaced (rebuilt or updated in place) is still named by its own place, so that
// what starts it again (an AI app's settings, the MCP bridge) finds its new file; one whose file is only gone keeps
// its place too.
TEST(SystemFacts, AProgramReplacedWhileItRunsKeepsItsPlace) {
    const kavro_os::folders::TempFolder dir("kavro-os-exe");
    const fs::path program = dir.path() / "waiter";
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        char arg0[] = "waiter";
        char arg1[] = "30";
        char* argv[] = {arg0, arg1, nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        const fs::path link = fs::path("/proc") / std::to_string(pid) / "exe";
        EXPECT_EQ(process::program_file(link), program.string());
        fs::remove(program);
        if (replaced) {
            fs::copy_file("/bin/sleep", program);
        }
        EXPECT_EQ(fs::read_symlink(link).string(), program.string() + " (deleted)") << "the kernel's own mark";
        EXPECT_EQ(process::program_file(link), program.string());
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    EXPECT_EQ(process::program_file(dir.path() / "no-such-link"), "");
}

TEST(SystemFacts, ResidentMemoryFollowsWhatIsTouched) {
    const auto before = process::resident_bytes();
    ASSERT_TRUE(before.has_value());
    EXPECT_GT(*before, 0u);
    // 64 MiB written page by page become resident.
    std::vector<char> block(64u << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
    const auto after = process::resident_bytes();
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(*after, *before + (48u << 20));
    EXPECT_EQ(block[4096], static_cast<char>(4096));
}

TEST(RunOutput, CollectsTheOutputUpToItsLimitAndTheExitCode) {
    const auto out = process::run_output({"printf", "%s\\n%s", "first; $(echo no)", "second"}, 1 << 20);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->exit_code, 0);
    EXPECT_EQ(out->out, "first; $(echo no)\nsecond");

    const auto cut = process::run_output({"printf", "abcdef"}, 3);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->out, "abc");

    const auto failed = process::run_output({"false"}, 16);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exit_code, 1);
    EXPECT_FALSE(process::run_output({"kavro-no-such-program-here"}, 16));
    EXPECT_FALSE(process::run_output({}, 16));
}

TEST(SystemFacts, UsableCoresFollowTheAffinityMask) {
    // The mask of the calling thread is what a pinned process gets: narrowing it to one processor must show.
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(process::usable_cores(), static_cast<unsigned>(CPU_COUNT(&saved)));
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = process::usable_cores();
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1u);
}

// What a library prints on standard error itself, through stdio or straight to the handle, is held back while the
// stream is set aside, handed over (cut at the bound) when it ends, and the stream is the same one again after.
TEST(StderrAside, HoldsWhatIsWrittenUntilItEndsAndGivesTheStreamBack) {
    struct ::stat before {};
    ASSERT_EQ(::fstat(2, &before), 0);
    {
        process::StderrAside aside;
        std::fputs("x265 [info]: through stdio\n", stderr);
        ASSERT_EQ(::write(2, "Svt[info]: straight\n", 20), 20);
        EXPECT_EQ(aside.end(1024), "x265 [info]: through stdio\nSvt[info]: straight\n");
        EXPECT_EQ(aside.end(1024), "") << "said once";
    }
    {
        process::StderrAside aside;
        std::fputs("0123456789", stderr);
        EXPECT_EQ(aside.end(4), "0123") << "the start, up to the bound";
    }
    {
        process::StderrAside dropped;
        std::fputs("never shown\n", stderr);
    }
    struct ::stat after {};
    ASSERT_EQ(::fstat(2, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_dev, before.st_dev);
}
