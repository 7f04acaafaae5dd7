#include <fmt/format.h>
#include <gtest/gtest.h>
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/paths.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/sound/denoise/ai.h"
#include "kavro_editor/app/folders.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/launch.h"
#include "kavro_editor/single.h"
#include "kavro_speech/upscale.h"
#include "kavro_test/ffmpeg.h"

extern char** environ;

namespace launch_test {

namespace fs = std::filesystem;
using namespace kavro_editor;
using Kind = launch::Mode::Kind;

TEST(ParseMode, FirstModeOfTheTableOrderWins) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
    };
    const Case cases[] = {
        {{}, Kind::Window},
        {{"--export-bench", "/p", "3", "--mcp"}, Kind::Mcp},
        {{"--media-check", "--agent-gate"}, Kind::AgentGate},
        {{"--export-bench", "--media-check"}, Kind::MediaCheck},
        {{"--mcpx", "-mcp"}, Kind::Window},
        {{"--kavro-verify"}, Kind::Window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(launch::parse_mode(c.args).kind, c.kind);
    }
    EXPECT_TRUE(launch::parse_mode({"--kavro-verify"}).verify);
}

// Help and the version come before every mode; an argument written as an option that the program does not know is
// caught wherever it stands, but the values of the options that take some are not options.
TEST(ParseMode, HelpVersionAndUnknownOptions) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        std::optional<std::string> unknown;
    };
    const Case cases[] = {
        {{"--help"}, Kind::Help, std::nullopt},
        {{"-h"}, Kind::Help, std::nullopt},
        {{"--media-check", "--version"}, Kind::Version, std::nullopt},
        {{"--version", "--help"}, Kind::Help, std::nullopt},
        {{"--frobnicate"}, Kind::Window, "--frobnicate"},
        {{"--mcpx", "-mcp"}, Kind::Window, "--mcpx"},
        {{"--media-check", "-x"}, Kind::MediaCheck, "-x"},
        {{"--chat-tools", "-token-", "/s.sock"}, Kind::ChatTools, std::nullopt},
        {{"--export-bench", "-odd-folder", "2", "--verbose"}, Kind::ExportBench, "--verbose"},
        {{"--kavro-verify", "--kavro-updated", "--kavro-update-failed"}, Kind::Window, std::nullopt},
        {{"notes.txt"}, Kind::Window, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto mode = launch::parse_mode(c.args);
        EXPECT_EQ(mode.kind, c.kind);
        EXPECT_EQ(mode.unknown, c.unknown);
    }
}

TEST(ParseMode, ArgumentsAfterTheOption) {
    auto m = launch::parse_mode({"--chat-tools"});
    EXPECT_EQ(m.kind, Kind::ChatTools);
    EXPECT_EQ(m.token, "");
    EXPECT_EQ(m.socket, "");
    m = launch::parse_mode({"x", "--chat-tools", "tok", "/run/s.sock"});
    EXPECT_EQ(m.token, "tok");
    EXPECT_EQ(m.socket, "/run/s.sock");

    const std::pair<std::vector<std::string>, double> benches[] = {
        {{"--export-bench", "/p", "abc"}, 5}, {{"--export-bench", "/p"}, 5}, {{"--export-bench", "/p", "2.5"}, 2.5}};
    for (const auto& [args, seconds] : benches) {
        SCOPED_TRACE(testing::PrintToString(args));
        m = launch::parse_mode(args);
        EXPECT_EQ(m.project, "/p");
        EXPECT_EQ(m.seconds, seconds);
    }
}

TEST(WindowOptions, PerEdition) {
    const auto editor = launch::window_options(0);
    EXPECT_EQ(editor.app_name, "Kavro Editor");
    EXPECT_EQ(editor.title, "Kavro");
    EXPECT_EQ(editor.width, 1440);
    EXPECT_EQ(editor.min_height, 640);
    EXPECT_GT(editor.icon.width, 0) << "the logo becomes the window icon";
    EXPECT_EQ(launch::window_options(1).title, "Kavro AI");
}

TEST(WindowOptions, EachEditionGoesByItsOwnNames) {
    struct Case {
        std::uint8_t flavor;
        const char* app_name;
        const char* title;
        const char* data;
        const char* projects;
        const char* keychain;
    };
    for (const Case& c : {Case{0, "Kavro Editor", "Kavro", "Kavro Editor", "Kavro Editor Projects", "Kavro"},
                          Case{1, "Kavro AI", "Kavro AI", "Kavro AI Dev", "Kavro AI Dev Projects", "Kavro AI Dev"}}) {
        SCOPED_TRACE(c.app_name);
        const auto options = launch::window_options(c.flavor);
        EXPECT_EQ(options.app_name, c.app_name);
        EXPECT_EQ(options.app_id, c.app_name);
        EXPECT_EQ(options.title, c.title);
        EXPECT_STREQ(app::edition_names(c.flavor).data, c.data);
        EXPECT_STREQ(app::edition_names(c.flavor).projects, c.projects);
        EXPECT_EQ(flavor::edition(c.flavor).keychain_service, c.keychain);
    }
}

namespace {

// Starts the program. A spawn fails for a moment while the program file is being written (ETXTBSY, or ENOENT
// while the linker has removed the old file: a build running beside the tests), when the process table is full
// (EAGAIN) or memory is short (ENOMEM); those are tried again for a while. The error of the last try, or 0.
int spawn_program(pid_t& pid, const posix_spawn_file_actions_t& actions, std::vector<char*>& argv) {
    int error = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        if (error == 0 || (error != ETXTBSY && error != ENOENT && error != EAGAIN && error != ENOMEM)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return error;
}

// The real program, started with its standard error on a pipe.
struct Program {
    pid_t pid = -1;
    FILE* err = nullptr;
    std::string failure;  ///< why the program could not be started; empty when it was

    /// `with_output`: standard output goes to the same pipe; `exe` the edition's executable.
    Program(const fs::path& data, std::vector<std::string> args, bool with_output = false,
            const char* exe = kavro_test::paths::KAVRO_EXE) {
        int fds[2];
        if (::pipe(fds) != 0) {
            failure = fmt::format("no pipe: {}", std::strerror(errno));
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        if (with_output) posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        ::setenv("KAVRO_USER_DATA", data.c_str(), 1);
        ::setenv("KAVRO_PROJECTS_ROOT", (data / "projects").c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The first start's model downloads go to a closed port on this computer, never out to the hub.
        ::setenv("KAVRO_MODEL_BASE", "https://127.0.0.1:9", 1);
        args.insert(args.begin(), exe);
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (const int error = spawn_program(pid, actions, argv); error != 0) {
            pid = -1;
            failure = fmt::format("{} could not be started: {}", exe, std::strerror(error));
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        err = ::fdopen(fds[0], "r");
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (err != nullptr) {
            std::fclose(err);
        }
    }
    /// Reads standard error until a line starting with `prefix` (blocking); the lines read so far.
    std::string read_until(std::string_view prefix) {
        std::string all;
        if (err == nullptr) {
            return all;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, err) != nullptr) {
            all += line;
            if (std::string_view(line).starts_with(prefix)) {
                break;
            }
        }
        return all;
    }
    /// Waits for the process to end; its exit code, or -1 when it did not exit normally.
    int wait() {
        if (pid <= 0) {
            return -1;  // never started: waitpid(-1) would take any child
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST(Launch, SecondStartOnTheSameDataFolderSaysSoAndExitsZero) {
    const kavro_os::folders::TempFolder data_folder("kavro-two-starts");
    const std::filesystem::path& data = data_folder.path();
    fs::remove_all(data);
    Program first(data, {});
    ASSERT_GT(first.pid, 0) << first.failure;
    const std::string first_out = first.read_until("kavro: first frame ");
    ASSERT_NE(first_out.find("kavro: first frame "), std::string::npos) << first_out;

    Program second(data, {});
    ASSERT_GT(second.pid, 0) << second.failure;
    const std::string second_out = second.read_until("");
    EXPECT_EQ(second.wait(), 0);
    std::string rest = second_out + second.read_until("\x01");
    EXPECT_NE(rest.find("kavro: another Kavro is running on this data folder\n"), std::string::npos) << rest;

    // Another data folder runs alongside; the first still runs and ends cleanly when asked to.
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

TEST(Launch, BothEditionsReachTheirFirstFrame) {
    for (const char* exe : {kavro_test::paths::KAVRO_EXE, kavro_test::paths::KAVRO_AI_EXE}) {
        SCOPED_TRACE(exe);
        const kavro_os::folders::TempFolder data_folder("kavro-edition");
        Program p(data_folder.path(), {}, false, exe);
        ASSERT_GT(p.pid, 0) << p.failure;
        const std::string out = p.read_until("kavro: first frame ");
        EXPECT_NE(out.find("kavro: first frame "), std::string::npos) << out;
        ::kill(p.pid, SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
}

TEST(Launch, TheChatToolsRelayWithNoAssistantSaysSoAndTheMediaCheckReports) {
    const kavro_os::folders::TempFolder data_folder("kavro-missing-modes");
    const std::filesystem::path& data = data_folder.path();
    fs::remove_all(data);
    // The chat-tools relay with no assistant listening says so and fails.
    {
        Program relay(data, {"--chat-tools", "0123", (data / "nobody.sock").string()}, false,
                      kavro_test::paths::KAVRO_AI_EXE);
        ASSERT_GT(relay.pid, 0) << relay.failure;
        const std::string out = relay.read_until("\x01");
        EXPECT_EQ(relay.wait(), 1);
        EXPECT_NE(out.find("kavro-ai --chat-tools: Kavro AI isn't running.\n"), std::string::npos) << out;
    }
    // Without its token and socket the editor's own program says so under its own name.
    {
        Program bare(data, {"--chat-tools"}, false);
        ASSERT_GT(bare.pid, 0) << bare.failure;
        const std::string out = bare.read_until("\x01");
        EXPECT_EQ(bare.wait(), 2);
        EXPECT_NE(out.find("kavro --chat-tools: give it the token and the socket of a running chat turn"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("kavro-ai"), std::string::npos) << out;
    }
    // The media self test prints its report on standard output and fails here, where no model runs. Each check is
    // said once, and the encoders' own log stays out of it while their checks pass.
    Program check(data, {"--media-check"}, true);
    ASSERT_GT(check.pid, 0) << check.failure;
    const std::string report = check.read_until("\x01");
    EXPECT_EQ(check.wait(), 1);
    for (const std::string_view said : {"FFmpeg: ", "ok    libx264 (h264.mp4)", "ok    libx265 (hevc.mp4)",
                                        "ok    libsvtav1 (av1.mp4)", "ok    mjpeg decoder", "FAIL  Reduce noise"}) {
        SCOPED_TRACE(said);
        const auto first = report.find(said);
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_EQ(report.find(said, first + 1), std::string::npos) << "said twice:\n" << report;
    }
    for (const std::string_view log : {"x265 [", "Svt[", "encoded 15 frames"}) {
        EXPECT_EQ(report.find(log), std::string::npos) << "an encoder's log (" << log << "):\n" << report;
    }
    // The noise check says what is missing, not the energies of a removal that never ran.
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(FAIL  Reduce noise \(a second of hiss: \d+ ms\): the )"
                                                     R"(noise-suppression model isn't on this computer \(put )")))
        << report;
    EXPECT_FALSE(fs::exists(data / "kavro.lock")) << "windowless modes take no lock";
}

// The command-line agent's pre-tool hook: the chat tools of the program's own server pass silently, anything else is
// refused with one JSON object and no line feed; the exit status is 0 either way, and no folder is touched.
TEST(Launch, TheAgentGateAnswersEachToolCall) {
    const kavro_os::folders::TempFolder data_folder("kavro-agent-gate");
    const fs::path data = data_folder.path() / "data";
    const std::string refusal = R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny",)"
                                R"("permissionDecisionReason":"Only the Kavro AI tools can be used here."}})";
    struct Case {
        const char* input;
        bool allowed;
    } cases[] = {
        {R"({"tool_name":"mcp__kavro__get_cut","tool_input":{"cut":1},"session_id":"s"})", true},
        {R"({"tool_name":"mcp__kavro__start_lyric_video"})", true},
        {R"({"tool_name":"Bash"})", false},
        {R"({"tool_name":"mcp__other__get_cut"})", false},
        {R"({"tool_name":"mcp__kavro__get_cut "})", false},
        {R"({"tool_name":"MCP__KAVRO__GET_CUT"})", false},
        {R"({"tool_name":7})", false},
        {"", false},
        {"not json \xff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        kavro_os::process::Command command;
        command.program = kavro_test::paths::KAVRO_EXE;
        command.args = {"--agent-gate"};
        command.env = {{"KAVRO_USER_DATA", data.string()}, {"HOME", data_folder.path().string()}};
        command.err = kavro_os::process::Stdio::Null;
        std::string out;
        bool line_feed = false;
        kavro_os::process::RunOptions options;
        options.input = c.input;
        options.on_line = [&](const kavro_os::process::Line& line) {
            out.append(line.text);
            line_feed = line_feed || line.complete;
            return true;
        };
        const auto end = kavro_os::process::run(command, options);
        ASSERT_TRUE(end.has_value()) << end.error().message;
        EXPECT_EQ(end->code, 0);
        EXPECT_EQ(out, c.allowed ? "" : refusal);
        EXPECT_FALSE(line_feed);
    }
    EXPECT_FALSE(fs::exists(data));
}

// Help and the version print and end at once; a mistyped option ends with 2 and one sentence. None of them opens a
// window, takes the lock or touches the data folder.
TEST(Launch, HelpVersionAndAnUnknownOptionEndWithoutAWindow) {
    const kavro_os::folders::TempFolder data_folder("kavro-help");
    const std::filesystem::path& data = data_folder.path();
    fs::remove_all(data);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: kavro [option]\n"},
        {{"-h", "--media-check"}, 0, "  --media-check "},
        {{"--version"}, 0, std::string("Kavro Editor ") + KAVRO_VERSION + "\n"},
        {{"--colour", "--help"}, 2, launch::unknown_option_text("--colour") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Program p(data, c.args, true);
        ASSERT_GT(p.pid, 0) << p.failure;
        const std::string out = p.read_until("\x01");
        EXPECT_EQ(p.wait(), c.code) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("kavro: start"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(data)) << "nothing is made in the data folder";
    }
    EXPECT_EQ(launch::unknown_option_text("--colour"),
              "kavro: \u201c--colour\u201d is not an option of this program (kavro --help lists them).");
}

TEST(Launch, HeldLockAndTraceStartLines) {
    const kavro_os::folders::TempFolder data_folder("kavro-held-lock");
    const std::filesystem::path& data = data_folder.path();
    fs::remove_all(data);
    const int held = single::AppLock::take(data);
    ASSERT_GE(held, 0);
    ::setenv("KAVRO_TRACE_START", "", 1);
    Program p(data, {});
    ::unsetenv("KAVRO_TRACE_START");
    ASSERT_GT(p.pid, 0) << p.failure;
    const std::string out = p.read_until("\x01");
    EXPECT_EQ(p.wait(), 0);
    // The time since start varies with the machine's load; the step names and their order do not.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(^kavro: \[\d+ ms\] start\nkavro: start\n)"))) << out;
    EXPECT_TRUE(out.ends_with("kavro: another Kavro is running on this data folder\n")) << out;
    EXPECT_FALSE(fs::exists(data / "logs" / "kavro.log")) << "the log is not open yet";
    single::AppLock::release(held);
}

namespace {

bool run_tool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A one-cut 1080p project of `seconds` in `root`/bench-project, its clip made with the ffmpeg tool.
fs::path bench_project(const fs::path& root, double seconds) {
    const fs::path folder = root / "bench-project";
    fs::create_directories(folder / "media");
    EXPECT_TRUE(run_tool(kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                                           "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=2",
                                                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                                           "yuv420p", (folder / "media" / "clip.mp4").string()})));
    std::FILE* f = std::fopen((folder / "project.json").c_str(), "w");
    std::fprintf(f,
                 R"({"schemaVersion":5,"kind":"own","id":"bench-project","name":"Bench",)"
                 R"("createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z","script":"",)"
                 R"("options":{"orientation":"landscape","quality":"1080p","mix":"mix","voice":null,)"
                 R"("cutLengthMode":"free"},"phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],)"
                 R"("seed":1,"items":[{"index":0,"start":0,"end":%g,"phraseIndex":0,"visual":{"id":"v0",)"
                 R"("kind":"video","source":"local","localPath":"media/clip.mp4","width":1920,"height":1080,)"
                 R"("durationSeconds":2,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""},"videoOffset":0,)"
                 R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],"duration":%g})",
                 seconds, seconds);
    std::fclose(f);
    return folder;
}

}  // namespace

TEST(Launch, ExportBenchReportsAndExitCodes) {
    const kavro_os::folders::TempFolder data_folder("kavro-export-bench");
    const std::filesystem::path& data = data_folder.path();
    const fs::path project = bench_project(data, 2);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string starts;
    };
    const Case cases[] = {
        {{"--export-bench", project.string() + "/", "1"}, 0, "export: 30 frames in "},
        {{"--export-bench", project.string(), "9"}, 0, "export: 60 frames in "},
        {{"--export-bench", "/"}, 2, "export-bench: give a project folder"},
        {{"--export-bench", (data / "none").string()}, 2, "export-bench: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Program p(data, c.args, true);
        ASSERT_GT(p.pid, 0) << p.failure;
        const std::string out = p.read_until(c.starts.substr(0, 7));
        EXPECT_EQ(p.wait(), c.code) << out;
        EXPECT_NE(out.find(c.starts), std::string::npos) << out;
        if (c.code == 0) {
            EXPECT_NE(out.find(" fps \u00b7 sums of the stages, which overlap: read clips "), std::string::npos) << out;
        }
    }
    EXPECT_FALSE(fs::exists(data / "kavro.lock")) << "the benchmark takes no lock";
}

}  // namespace launch_test

namespace launch_test {

// The media self test reports FFmpeg's licence first, then every check in order, each passed or failed with its
// reason; the exit code says whether any failed.
TEST(MediaCheck, EveryCheckIsALineInOrderAndAFailureSetsTheExitCode) {
    const kavro_os::folders::TempFolder data("kavro-media-check-data");
    const auto check = launch::media_check(data.path());
    ASSERT_EQ(check.lines.size(), 24U) << "the licence, 5 video, 4 sound, 12 decoder, upscale and noise lines";
    EXPECT_TRUE(check.lines.front().starts_with("FFmpeg: "));
    const std::regex line(R"(^(ok    .+|FAIL  .+: .+)$)");
    for (std::size_t i = 1; i < check.lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(check.lines[i], line)) << check.lines[i];
    }
    const std::vector<std::string> endings = {"(h264.mp4)", "(hevc.mp4)", "(vp9.webm)", "(av1.mp4)", "(prores.mov)"};
    for (std::size_t i = 0; i < endings.size(); ++i) EXPECT_TRUE(check.lines[1 + i].ends_with(endings[i])) << i;
    // The software H.264 encoder every export falls back to, and the sound formats, work on every installation.
    EXPECT_TRUE(check.lines[1].starts_with("ok    ")) << check.lines[1];
    for (const char* kind : {"m4a", "mp3", "flac", "wav"}) {
        EXPECT_NE(std::find(check.lines.begin(), check.lines.end(), fmt::format("ok    {} sound file", kind)),
                  check.lines.end())
            << kind;
    }
    EXPECT_EQ(check.lines[10], "ok    h264 decoder");
    // The upscaling network is not carried in this build, so its check says where the file goes; the neural noise
    // removal has no network either, and the run fails.
    EXPECT_TRUE(check.lines[22].starts_with("FAIL  ONNX Runtime (AI upscale, a 240 \u00d7 136 frame: "))
        << check.lines[22];
    EXPECT_NE(check.lines[22].find("the upscaling model isn't on this computer: put real_esrgan_general_x4v3.onnx in "),
              std::string::npos)
        << check.lines[22];
    EXPECT_NE(check.lines[22].find(data.path().string()), std::string::npos)
        << "the folder named is the data folder the program reads: " << check.lines[22];
    EXPECT_TRUE(
        std::regex_match(check.lines[23], std::regex(R"(^FAIL  Reduce noise \(a second of hiss: \d+ ms\): )"
                                                     R"(no noise-suppression model is set up in this program$)")))
        << check.lines[23];
    EXPECT_EQ(check.exit_code, 1);
}

namespace {

namespace ai = kavro_core::sound::denoise::ai;

// A model that scales each hop by `gain`, or whose making fails with a sentence.
class FakeHost final : public ai::RunnerHost {
  public:
    FakeHost(float gain, std::string refusal) : gain_(gain), refusal_(std::move(refusal)) {}
    tl::expected<std::unique_ptr<ai::Runner>, kavro_core::CoreError> runner(const ai::RunnerSettings&) const override {
        if (!refusal_.empty()) return tl::make_unexpected(kavro_core::CoreError{refusal_});
        return std::make_unique<Scale>(gain_);
    }
    bool ready() const override { return refusal_.empty(); }
    std::optional<kavro_core::sound::Channels> resampled(const kavro_core::sound::Channels& c, std::uint32_t,
                                                         std::uint32_t) const override {
        return c;
    }

  private:
    struct Scale final : ai::Runner {
        explicit Scale(float g) : gain(g) {}
        ai::Framing framing() const override { return {480, 480, 0}; }
        bool step(std::span<const float> in, std::span<float> out) override {
            for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i] * gain;
            return true;
        }
        float gain;
    };
    float gain_;
    std::string refusal_;
};

}  // namespace

// The noise check fails with the removal's own reason when it could not run, and with the energies only when it
// ran and left the hiss as loud.
TEST(MediaCheck, NoiseLineSaysWhyTheRemovalFailed) {
    const FakeHost quieter(0.1f, ""), same(1.0f, ""), missing(0, "the noise-suppression model isn't on this computer");
    struct Case {
        const ai::RunnerHost* host;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {&quieter, std::nullopt},
        {&same, "not quieter (160.0 \u2192 160.0)"},
        {&missing, "the noise-suppression model isn't on this computer"},
        {nullptr, "no noise-suppression model is set up in this program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.value_or("passes"));
        const auto line = launch::noise_line(c.host);
        EXPECT_TRUE(std::regex_match(line.name, std::regex(R"(^Reduce noise \(a second of hiss: \d+ ms\)$)")))
            << line.name;
        EXPECT_EQ(line.error, c.error);
    }
}

// The upscale check takes the model as the app takes it before an upscale: a file in the model's place that is not
// the model is set aside and said, never handed to the model runtime, and nothing there is said as such.
TEST(MediaCheck, TheUpscaleCheckSaysWhatItFoundInTheModelsPlace) {
    struct Case {
        std::string name;
        std::optional<std::string> placed;  // what stands in the model's place
        std::string said;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, "the upscaling model isn't on this computer: put "},
        {"a few bytes", std::string("not a network"), "was not the model, so it was set aside as"},
        {"a file of the model's size", std::string(4'872'481, 'x'), "was not the model, so it was set aside as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kavro_os::folders::TempFolder folder("kavro-upscale-check");
        const fs::path model = kavro_speech::upscale::model_path(folder.path());
        if (c.placed) {
            fs::create_directories(model.parent_path());
            std::ofstream(model, std::ios::binary) << *c.placed;
        }
        const auto line = launch::upscale_line(folder.path());
        ASSERT_TRUE(line.error.has_value());
        EXPECT_NE(line.error->find(c.said), std::string::npos) << *line.error;
        EXPECT_EQ(line.error->find("protobuf"), std::string::npos) << "the runtime was fed the file: " << *line.error;
        if (!c.placed) continue;
        EXPECT_FALSE(fs::exists(model)) << "the stranger left the model's place";
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(model.parent_path())) {
            if (e.path().filename().string().starts_with(model.filename().string() + ".not-the-model")) {
                aside.push_back(e.path());
            }
        }
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_NE(line.error->find(aside.front().filename().string()), std::string::npos) << *line.error;
        EXPECT_EQ(fs::file_size(aside.front()), c.placed->size()) << "set aside whole, never deleted";
    }
}

}  // namespace launch_test
