#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

namespace fs = std::filesystem;
using namespace kavro_os;

TEST(AppDataBase, FollowsAbsoluteXdgDataHomeOnly) {
    struct Case {
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {std::nullopt, "/home/u/.local/share"},
        {"", "/home/u/.local/share"},
        {"relative/data", "/home/u/.local/share"},
        {"/srv/data", "/srv/data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("<unset>"));
        EXPECT_EQ(folders::app_data_base("/home/u", c.xdg), c.expected);
    }
    EXPECT_EQ(folders::documents("/home/u"), fs::path("/home/u/Documents"));
}

TEST(RuntimeBase, FollowsAbsoluteXdgRuntimeDirOnly) {
    const std::pair<std::optional<std::string>, fs::path> cases[] = {{std::nullopt, "/fallback"},
                                                                     {"", "/fallback"},
                                                                     {"run/user", "/fallback"},
                                                                     {"/run/user/1000", "/run/user/1000"}};
    for (const auto& [xdg, expected] : cases) {
        SCOPED_TRACE(xdg.value_or("<unset>"));
        EXPECT_EQ(folders::runtime_base(xdg, "/fallback"), expected);
    }
}

TEST(Env, EmptyValueCountsAsSet) {
    ::setenv("KAVRO_OS_TEST_EMPTY", "", 1);
    ::unsetenv("KAVRO_OS_TEST_UNSET");
    EXPECT_EQ(folders::env("KAVRO_OS_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(folders::env("KAVRO_OS_TEST_UNSET"), std::nullopt);
}

TEST(ReadText, WholeFileOrNone) {
    const kavro_os::folders::TempFolder dir_folder("kavro-os-read-text");
    const std::filesystem::path& dir = dir_folder.path();
    fs::remove_all(dir);
    folders::create_all(dir / "a" / "b");
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    { std::ofstream(dir / "t.txt", std::ios::binary) << "line\n\0x"; }
    EXPECT_EQ(folders::read_text(dir / "t.txt"), std::optional<std::string>("line\n"));
    EXPECT_EQ(folders::read_text(dir / "missing.txt"), std::nullopt);
    EXPECT_EQ(folders::read_text(dir / "a"), std::nullopt) << "a folder is not a text";
}
