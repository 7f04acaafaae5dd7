#include <gtest/gtest.h>
#include "kavro_os/temp_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "kavro_os/lock.h"

namespace fs = std::filesystem;
using namespace kavro_os;

namespace {
using kavro_os::folders::TempFolder;
}  // namespace

TEST(FileLock, SecondTakerIsRefusedUntilTheFirstReleases) {
    const TempFolder tmp("kavro-os-lock");
    const auto dir = tmp / "not" / "yet";
    const int first = lock::take(dir, "kavro.lock");
    ASSERT_GE(first, 0);
    EXPECT_TRUE(fs::exists(dir / "kavro.lock")) << "the folder and the file are created";
    EXPECT_EQ(lock::take(dir, "kavro.lock"), -1);
    lock::release(first);
    const int again = lock::take(dir, "kavro.lock");
    EXPECT_GE(again, 0) << "the leftover file is reused";
    lock::release(again);
    lock::release(-1);
}

TEST(FileLock, HeldAcrossProcessesAndFreedWhenTheHolderEnds) {
    const TempFolder tmp("kavro-os-lock-proc");
    const auto dir = tmp / "locks";
    const int mine = lock::take(dir, "kavro.lock");
    ASSERT_GE(mine, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(lock::take(dir, "kavro.lock") == -1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process is refused";

    // A holder that ends without releasing leaves no stale lock behind.
    lock::release(mine);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        [[maybe_unused]] int fd = lock::take(dir, "kavro.lock");
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ::waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int after = lock::take(dir, "kavro.lock");
    EXPECT_GE(after, 0);
    lock::release(after);
}

TEST(FileLock, UnusableFolderCountsAsHeld) {
    const TempFolder tmp("kavro-os-lock-file");
    const auto& dir = tmp.path();
    {
        std::FILE* f = std::fopen((dir / "plain").c_str(), "w");
        std::fclose(f);
    }
    EXPECT_EQ(lock::take(dir / "plain", "kavro.lock"), -1) << "a file where the folder should be";
}
