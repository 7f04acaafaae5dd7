// An MCP client nobody here wrote — the protocol's TypeScript SDK, run by Node — drives a running editor over
// standard input and output through `kavro --mcp`: it initialises, lists the tools, reads the state, makes a
// project of a clip, splits it, adds a title, takes a screenshot, exports and undoes, checking that each edit is
// one undo step (see interop/drive.cjs).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kavro_editor/mcp/hub.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"
#include "kavro_test/paths.h"
#include "mcp_fixture.h"

namespace fs = std::filesystem;
namespace process = kavro_os::process;

namespace {

std::optional<fs::path> on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Everything a child writes on its standard output until it closes it (bounded generously: an export runs).
std::string read_all(int fd) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    return out;
}

}  // namespace

TEST(McpInterop, TheSdkClientDrivesTheEditorThroughTheBridge) {
    const auto node = on_path("node");
    if (!node) {
        GTEST_SKIP() << "node is not installed on this computer";
    }
    const fs::path modules = fs::path(kavro_test::paths::SOURCE_ROOT) / ".deps" / "npm" / "node_modules";
    if (!fs::exists(modules / "@modelcontextprotocol" / "sdk" / "package.json")) {
        GTEST_SKIP() << "the MCP TypeScript SDK is not in " << modules << " (scripts/deps fetches it)";
    }
    const auto ffmpeg = on_path("ffmpeg");
    ASSERT_TRUE(ffmpeg) << "ffmpeg makes the test's clip";

    const kavro_os::folders::TempFolder root("kavro-mcp-interop");
    const fs::path data = root / "data";
    const fs::path run = root / "run";
    const fs::path out = root / "out";
    for (const auto& f : {data, run, out}) {
        fs::create_directories(f);
    }
    ::chmod(run.c_str(), 0700);
    // Connections on and this client let in; the first start's screen passed over (its model downloads would hold
    // the window).
    std::ofstream(data / "kavro-editor.json")
        << R"({"mcpOn":true,"mcpAllowed":["Kavro Interop Test"],"onboarded":true})";
    const fs::path clip = root / "clip.mp4";
    const auto made = process::run_bounded(
        kavro_test::ffmpeg::reproducible({ffmpeg->string(), "-loglevel", "error", "-f", "lavfi", "-i",
                                          "testsrc=size=320x240:rate=30:duration=4", "-pix_fmt", "yuv420p", "-c:v",
                                          "libx264", clip.string()}),
        60);
    ASSERT_EQ(made.end, process::Bounded::End::Exited);
    ASSERT_TRUE(fs::exists(clip));

    process::Environment env = process::parent_environment();
    env["KAVRO_USER_DATA"] = data.string();
    env["KAVRO_PROJECTS_ROOT"] = (data / "projects").string();
    env["XDG_RUNTIME_DIR"] = run.string();
    env["HOME"] = root.path().string();
    env["SDL_VIDEODRIVER"] = "offscreen";
    env["SDL_AUDIODRIVER"] = "dummy";
    // The first start's model downloads go to a closed port on this computer, never out to the hub.
    env["KAVRO_MODEL_BASE"] = "https://127.0.0.1:9";
    env["NODE_PATH"] = modules.string();
    // Under the sanitizers the window toolkit's and the graphics driver's libraries keep memory for the process's
    // life; their leak report would be the editor's exit code.
    env["ASAN_OPTIONS"] = "detect_leaks=0";

    process::Command editor_cmd;
    editor_cmd.program = kavro_test::paths::KAVRO_EXE;
    editor_cmd.env = env;
    editor_cmd.in = editor_cmd.out = editor_cmd.err = process::Stdio::Null;
    auto editor = process::Child::start(editor_cmd);
    ASSERT_TRUE(editor) << editor.error();

    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const fs::path socket = kavro_editor::mcp::socket_places(data).front().path;
    ASSERT_TRUE(mcp_test::eventually([&] { return fs::exists(socket); }, std::chrono::seconds(120)))
        << "the editor never listened at " << socket;

    process::Command client_cmd;
    client_cmd.program = *node;
    client_cmd.args = {(fs::path(kavro_test::paths::SOURCE_ROOT) / "kavro-editor/mcp/tests/interop/drive.cjs").string(),
                       kavro_test::paths::KAVRO_EXE, clip.string(), out.string()};
    client_cmd.env = env;
    client_cmd.in = process::Stdio::Null;
    client_cmd.err = process::Stdio::Null;
    auto client = process::Child::start(client_cmd);
    ASSERT_TRUE(client) << client.error();
    const std::string said = read_all(client->out_fd());
    const auto ended = client->wait();
    EXPECT_EQ(ended.code, std::optional<int>(0)) << said;
    EXPECT_NE(said.find("ALL DONE"), std::string::npos) << said;
    EXPECT_NE(said.find("\"split\":\"Split cut 1\""), std::string::npos) << said;

    ::kill(editor->pid(), SIGTERM);
    const auto editor_end = editor->wait();
    EXPECT_EQ(editor_end.code, std::optional<int>(0));
    EXPECT_FALSE(fs::exists(socket)) << "the socket goes with the editor";
}
