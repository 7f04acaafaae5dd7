#include <gtest/gtest.h>
#include "kavro_os/folders.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "kavro_os/process.h"

namespace fs = std::filesystem;
using namespace kavro_os;

TEST(SpawnDetached, StartsTheProgramWithoutAShell) {
    const auto dir = kavro_os::folders::fresh_temp_dir("kavro-os-spawn");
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
    fs::remove_all(dir);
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
