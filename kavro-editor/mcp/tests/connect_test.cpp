#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

namespace connect = kavro_editor::mcp::connect;
namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

constexpr std::string_view PROGRAM = "/opt/kavro/bin/kavro";

bj::value json_of(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : bj::value(nullptr);
}

}  // namespace

TEST(McpConnect, ChangesOnlyKavrosOwnEntry) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect");
    const auto kavro = bj::value(connect::server_entry(PROGRAM));
    struct Case {
        const char* name;
        std::optional<std::string> before;  // none: no file
        std::string after;
        std::size_t others;
    };
    const std::vector<Case> cases = {
        {"no file yet", std::nullopt, R"({"mcpServers":{"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}}})",
         0},
        {"other keys and servers stay, in their order",
         R"({"theme":"dark","mcpServers":{"notes":{"command":"notes-mcp","args":[]}},"zoom":1.5})",
         R"({"theme":"dark","mcpServers":{"notes":{"command":"notes-mcp","args":[]},)"
         R"("kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}},"zoom":1.5})",
         1},
        {"an older entry of ours is replaced in place",
         R"({"mcpServers":{"kavro":{"command":"/old/kavro","args":["--mcp"]},"b":{}}})",
         R"({"mcpServers":{"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]},"b":{}}})", 1},
        {"servers that are not an object", R"({"mcpServers":5})",
         R"({"mcpServers":{"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}}})", 0},
        {"a document that is not an object", R"([1,2])",
         R"({"mcpServers":{"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}}})", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tmp / std::to_string(n++) / "Claude" / "claude_desktop_config.json";
        if (c.before) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << *c.before;
        }
        auto a = connect::prepare_desktop(file, PROGRAM);
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ(a->other_servers, c.others);
        EXPECT_EQ(kavro_core::json::to_text(json_of(a->new_text)), kavro_core::json::to_text(json_of(c.after)));
        EXPECT_EQ(kavro_os::folders::read_text(file), c.before) << "nothing is written before Add";

        const auto when = std::chrono::system_clock::now();
        ASSERT_TRUE(connect::apply_desktop(*a, when));
        EXPECT_EQ(kavro_os::folders::read_text(file), a->new_text);
        EXPECT_EQ(connect::desktop_state(file, PROGRAM), connect::Added::Yes);
        EXPECT_EQ(connect::desktop_state(file, "/another/kavro"), connect::Added::OtherCopy);
        const auto backup = connect::backup_of(file, when);
        EXPECT_EQ(kavro_os::folders::read_text(backup), c.before) << "the file as it was is kept first";
    }
}

TEST(McpConnect, AFileThatCannotBeChangedGetsOneSentence) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-bad");
    const auto file = tmp / "claude_desktop_config.json";

    std::ofstream(file) << "{\"mcpServers\": {";
    auto broken = connect::prepare_desktop(file, PROGRAM);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), connect::NOT_JSON);

    std::ofstream(file, std::ios::trunc) << "{}";
    ::chmod(file.c_str(), 0444);
    auto read_only = connect::prepare_desktop(file, PROGRAM);
    ASSERT_FALSE(read_only);
    EXPECT_EQ(read_only.error(), connect::READ_ONLY);
    ::chmod(file.c_str(), 0644);

    // Something there that cannot be read is never written over without its backup.
    const auto folder = tmp / "folder" / "claude_desktop_config.json";
    fs::create_directories(folder);
    auto unreadable = connect::prepare_desktop(folder, PROGRAM);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), connect::UNREADABLE);

    // The backup cannot be written (a folder holds its name): nothing else happens.
    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a);
    const auto when = std::chrono::system_clock::now();
    fs::create_directories(connect::backup_of(file, when));
    auto failed = connect::apply_desktop(*a, when);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Couldn't keep a backup: ")) << failed.error();
    EXPECT_EQ(kavro_os::folders::read_text(file), std::optional<std::string>("{}"));
}

TEST(McpConnect, FindsTheSettingsFileAndNamesTheBackup) {
    EXPECT_EQ(connect::desktop_config("/home/u", std::nullopt),
              fs::path("/home/u/.config/Claude/claude_desktop_config.json"));
    EXPECT_EQ(connect::desktop_config("/home/u", "/cfg"), fs::path("/cfg/Claude/claude_desktop_config.json"));
    EXPECT_EQ(connect::desktop_config("/home/u", "relative"),
              fs::path("/home/u/.config/Claude/claude_desktop_config.json"));
    EXPECT_EQ(connect::desktop_config(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(connect::desktop_config("", std::nullopt), std::nullopt);
    const auto name = connect::backup_of("/c/claude_desktop_config.json", std::chrono::system_clock::now()).string();
    EXPECT_TRUE(name.starts_with("/c/claude_desktop_config.json.bak-kavro-2")) << name;
    EXPECT_EQ(name.size(), std::string("/c/claude_desktop_config.json.bak-kavro-20261228-081500").size());
    EXPECT_EQ(json_of(connect::entry_text(PROGRAM)),
              json_of(R"({"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}})"));
}
