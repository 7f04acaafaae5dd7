#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(broken.error().code, "not-json");

    std::ofstream(file, std::ios::trunc) << "{}";
    ::chmod(file.c_str(), 0444);
    auto read_only = connect::prepare_desktop(file, PROGRAM);
    ASSERT_FALSE(read_only);
    EXPECT_EQ(read_only.error(), connect::READ_ONLY);
    EXPECT_EQ(read_only.error().code, "read-only");
    ::chmod(file.c_str(), 0644);

    // Something there that cannot be read is never written over without its backup.
    const auto folder = tmp / "folder" / "claude_desktop_config.json";
    fs::create_directories(folder);
    auto unreadable = connect::prepare_desktop(folder, PROGRAM);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), connect::UNREADABLE);
    EXPECT_EQ(unreadable.error().code, "unreadable");

    // Something in the backup's place is passed over, never replaced.
    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a);
    const auto when = std::chrono::system_clock::now();
    fs::create_directories(connect::backup_of(file, when));
    ASSERT_TRUE(connect::apply_desktop(*a, when));
    EXPECT_TRUE(fs::is_directory(connect::backup_of(file, when)));
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when).string() + "-2"),
              std::optional<std::string>("{}"));
}

// Content whose other parts a new entry would drop is refused, and so is a file far larger than any settings;
// the file stays as it was.
TEST(McpConnect, RefusesWhatItCannotChangeWithoutLoss) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-refused");
    const std::string big = R"({"mcpServers":{},"pad":")" + std::string(connect::MAX_SETTINGS_BYTES, 'x') + "\"}";
    struct Case {
        const char* name;
        std::string text;
        std::string_view said;
    };
    const std::vector<Case> cases = {
        {"a list", R"([{"mcpServers":{}}])", connect::NOT_OBJECT},
        {"a string", R"("mcpServers")", connect::NOT_OBJECT},
        {"null", "null", connect::NOT_OBJECT},
        {"servers as a list", R"({"mcpServers":[{"command":"notes-mcp"}]})", connect::SERVERS_NOT_OBJECT},
        {"servers as a string", R"({"mcpServers":"notes"})", connect::SERVERS_NOT_OBJECT},
        {"servers as null", R"({"mcpServers":null})", connect::SERVERS_NOT_OBJECT},
        {"larger than any settings", big, connect::TOO_LARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tmp / "claude_desktop_config.json";
        std::ofstream(file, std::ios::trunc) << c.text;
        auto prepared = connect::prepare_desktop(file, PROGRAM);
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error(), c.said);
        EXPECT_EQ(connect::desktop_state(file, PROGRAM), connect::Added::No);

        // Turned into such content after the preparation: refused at the change itself.
        std::ofstream(file, std::ios::trunc) << "{}";
        auto a = connect::prepare_desktop(file, PROGRAM);
        ASSERT_TRUE(a);
        std::ofstream(file, std::ios::trunc) << c.text;
        auto applied = connect::apply_desktop(*a, std::chrono::system_clock::now());
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), c.said);
        EXPECT_EQ(kavro_os::folders::read_text(file), c.text);
    }
}

// The change is made on the file as it is when Add is pressed: what the other application wrote since the preview
// stays, and so does the backup of that version; two changes in one second keep both earlier versions.
TEST(McpConnect, KeepsWhatChangedSinceThePreviewAndEveryBackup) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-changed");
    const auto file = tmp / "claude_desktop_config.json";
    const std::string first = R"({"mcpServers":{}})";
    std::ofstream(file) << first;
    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a);
    const std::string meanwhile = R"({"mcpServers":{"notes":{"command":"notes-mcp"}},"theme":"dark"})";
    std::ofstream(file, std::ios::trunc) << meanwhile;

    const auto when = std::chrono::system_clock::now();
    ASSERT_TRUE(connect::apply_desktop(*a, when));
    const auto after = json_of(*kavro_os::folders::read_text(file));
    EXPECT_EQ(kavro_core::json::to_text(after),
              kavro_core::json::to_text(json_of(R"({"mcpServers":{"notes":{"command":"notes-mcp"},)"
                                                R"("kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}},)"
                                                R"("theme":"dark"})")));
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when)), meanwhile);

    // Again within the same second, from another copy of the program.
    auto b = connect::prepare_desktop(file, "/another/kavro");
    ASSERT_TRUE(b);
    const auto edited = kavro_os::folders::read_text(file);
    ASSERT_TRUE(connect::apply_desktop(*b, when));
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when)), meanwhile);
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when).string() + "-2"), edited);
    EXPECT_EQ(connect::desktop_state(file, "/another/kavro"), connect::Added::Yes);
}

// The file keeps its permissions and owner, a link in its place stays a link, and the backup is no easier to read
// than the file (settings often hold keys).
TEST(McpConnect, KeepsTheFilesAccessAndLinks) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-access");
    const auto real = tmp / "dotfiles" / "claude.json";
    const auto file = tmp / "Claude" / "claude_desktop_config.json";
    fs::create_directories(real.parent_path());
    fs::create_directories(file.parent_path());
    std::ofstream(real) << R"({"mcpServers":{"notes":{"env":{"KEY":"secret"}}}})";
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // Another owner only where this process may give files away.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 4321, 4321), 0);
    }
    fs::create_symlink(real, file);

    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a) << a.error();
    const auto when = std::chrono::system_clock::now();
    ASSERT_TRUE(connect::apply_desktop(*a, when));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(connect::desktop_state(real, PROGRAM), connect::Added::Yes);
    for (const auto& p : {real, connect::backup_of(file, when)}) {
        SCOPED_TRACE(p.string());
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4321u);
        }
    }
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
