#include "kavro_editor/launch.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "detail/resources.h"
#include "detail/svg.h"
#include "kavro_ai/claude.h"
#include "kavro_core/library.h"
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/chat/tools_socket.h"
#include "kavro_editor/crash_reports.h"
#include "kavro_editor/editor/cutout.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/mcp/bridge.h"
#include "kavro_editor/os.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/single.h"
#include "kavro_editor/ui.h"
#include "kavro_media/probe.h"
#include "kavro_os/dumps.h"
#include "kavro_qm/library.h"
#include "kavro_speech/denoise.h"
#include "kavro_starter/install.h"
#include "kavro_text/live.h"
#include "kavro_text/screen.h"
#include "library_watch.h"

namespace kavro_editor::launch {

std::atomic<bool> CAMERA_BUBBLE_SHOWN{false};

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view STEP_WINDOW_START = "window starting";
constexpr std::string_view STEP_WINDOW_READY = "window ready";

void on_terminate() {
    // An uncaught exception is this program's panic: say what it was, then end as the runtime would.
    std::string what = "unknown failure";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
    }
    trace(fmt::format("panic: {}", what));
    std::abort();
}

int not_in_this_build(Mode::Kind kind) {
    std::fprintf(stderr, "kavro: %s is not in this build\n", std::string(option_of(kind)).c_str());
    return 1;
}

// Reads the hook's input to its end (what was read when reading fails) and prints the decision as it stands:
// nothing to allow the tool, the refusal otherwise. Always 0: a refusal is an answer, not a failure.
int agent_gate() {
    std::string input;
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) input.append(buffer, n);
    const std::string decision = kavro_ai::claude::gate(input);
    std::fwrite(decision.data(), 1, decision.size(), stdout);
    std::fflush(stdout);
    return 0;
}

kavro_os::window::Image window_icon(std::uint8_t flavor) {
    const std::string_view name = flavor == 1 ? "kavro-ai-logo" : "kavro-logo";
    for (const auto& d : resources::own_brand()) {
        if (d.name == name) {
            if (auto image = ui::detail::rasterise_svg(d.svg, 256, 256)) {
                return *image;
            }
        }
    }
    return {};  // an empty icon: start-up goes on
}

}  // namespace

void trace(std::string_view message) {
    std::fprintf(stderr, "kavro: %.*s\n", static_cast<int>(message.size()), message.data());
    applog::line(message);
}

std::string_view option_of(Mode::Kind kind) {
    switch (kind) {
        case Mode::Kind::Mcp:
            return "--mcp";
        case Mode::Kind::ChatTools:
            return "--chat-tools";
        case Mode::Kind::AgentGate:
            return "--agent-gate";
        case Mode::Kind::MediaCheck:
            return "--media-check";
        case Mode::Kind::ExportBench:
            return "--export-bench";
        case Mode::Kind::Help:
            return "--help";
        case Mode::Kind::Version:
            return "--version";
        case Mode::Kind::Window:
            break;
    }
    return "";
}

namespace {

// Options that take the arguments after them as their values, and how many.
std::size_t values_of(std::string_view option) {
    return option == "--chat-tools" || option == "--export-bench" ? 2 : 0;
}

// Every option the program reads; the update confirmation reads the last two.
bool known_option(std::string_view option) {
    static constexpr std::array<std::string_view, 11> KNOWN = {"--help",
                                                               "-h",
                                                               "--version",
                                                               "--mcp",
                                                               "--chat-tools",
                                                               "--agent-gate",
                                                               "--media-check",
                                                               "--export-bench",
                                                               "--kavro-verify",
                                                               "--kavro-updated",
                                                               "--kavro-update-failed"};
    return std::find(KNOWN.begin(), KNOWN.end(), option) != KNOWN.end();
}

// The first argument written as an option that the program does not know; the values of `--chat-tools` and
// `--export-bench` (a token or a folder may start with "-") are not options.
std::optional<std::string> first_unknown(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (known_option(args[i])) {
            i += values_of(args[i]);
        } else if (args[i].starts_with('-')) {
            return args[i];
        }
    }
    return std::nullopt;
}

std::string_view edition_name(std::uint8_t flavor) { return flavor == 1 ? "Kavro AI" : "Kavro Editor"; }

}  // namespace

std::string usage_text(std::uint8_t flavor) {
    return fmt::format(
        "Usage: kavro [option]\n"
        "\n"
        "Without an option, {0} opens its window.\n"
        "\n"
        "Options:\n"
        "  -h, --help                      print this help and exit\n"
        "  --version                       print the version and exit\n"
        "  --media-check                   check the media, upscaling and noise-removal back ends, one line each;\n"
        "                                  exits with 1 when a check fails\n"
        "  --export-bench FOLDER [SECONDS] export the first SECONDS (default 5) of the project in FOLDER with the\n"
        "                                  default settings into a scratch folder and print the time of each stage\n"
        "  --mcp                           connect an AI app to the running {0} through standard input and output\n"
        "  --agent-gate                    answer a command-line agent's tool permission questions (started by {0}\n"
        "                                  itself)\n"
        "  --chat-tools TOKEN SOCKET       carry a command-line agent's tool calls to the running assistant (started "
        "by\n"
        "                                  {0} itself)\n"
        "\n"
        "Environment:\n"
        "  KAVRO_USER_DATA      the data folder (default $XDG_DATA_HOME/{0})\n"
        "  KAVRO_PROJECTS_ROOT  the projects folder (default ~/Documents/{0} Projects)\n"
        "  KAVRO_LOG            info or debug: a more talkative log (logs/kavro.log in the data folder)\n"
        "  KAVRO_TRACE_START    print the timed start-up steps\n"
        "  KAVRO_EXPORT_BENCH_KEEP  a file path where --export-bench keeps the video it exported\n"
        "  KAVRO_EXPORT_BENCH_RUNS  how many times --export-bench makes its export, one after another, with the\n"
        "                           resident memory after each\n",
        edition_name(flavor));
}

std::string version_text(std::uint8_t flavor) { return fmt::format("{} {}", edition_name(flavor), KAVRO_VERSION); }

std::string unknown_option_text(std::string_view option) {
    return fmt::format("kavro: \u201c{}\u201d is not an option of this program (kavro --help lists them).",
                       kavro_core::utf8::lossy(std::string(option)));
}

Mode parse_mode(const std::vector<std::string>& args) {
    Mode mode;
    auto find = [&](std::string_view option) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == option) {
                return i;
            }
        }
        return std::nullopt;
    };
    auto after = [&](std::size_t at, std::size_t n) { return at + n < args.size() ? args[at + n] : std::string(); };
    mode.verify = find("--kavro-verify").has_value();
    mode.unknown = first_unknown(args);
    if (find("--help") || find("-h")) {
        mode.kind = Mode::Kind::Help;
    } else if (find("--version")) {
        mode.kind = Mode::Kind::Version;
    } else if (find("--mcp")) {
        mode.kind = Mode::Kind::Mcp;
    } else if (auto at = find("--chat-tools")) {
        mode.kind = Mode::Kind::ChatTools;
        mode.token = after(*at, 1);
        mode.socket = after(*at, 2);
    } else if (find("--agent-gate")) {
        mode.kind = Mode::Kind::AgentGate;
    } else if (find("--media-check")) {
        mode.kind = Mode::Kind::MediaCheck;
    } else if (auto at = find("--export-bench")) {
        mode.kind = Mode::Kind::ExportBench;
        mode.project = after(*at, 1);
        const std::string secs = after(*at, 2);
        char* end = nullptr;
        const double v = secs.empty() ? 0 : std::strtod(secs.c_str(), &end);
        mode.seconds = (!secs.empty() && end != nullptr && *end == '\0' && std::isfinite(v)) ? v : 5;
    }
    return mode;
}

kavro_os::window::Options window_options(std::uint8_t flavor) {
    kavro_os::window::Options o;
    const auto& edition = flavor::edition(flavor);
    o.app_name = edition.app_name;
    o.title = edition.window_title;
    o.app_id = edition.app_id;
    o.width = 1440;
    o.height = 940;
    o.min_width = 1180;
    o.min_height = 640;
    o.transparent = true;
    o.icon = window_icon(flavor);
    return o;
}

Shell::Shell(std::unique_ptr<app::KavroApp> app, std::optional<services::MenuHandle> menu)
    : app_(std::move(app)), menu_(menu) {}

void Shell::frame(kavro_os::window::Context& ctx) {
    if (!first_frame_) {
        applog::start_step("first ui");
    }
    app_->ui(ctx);
    if (!first_frame_) {
        if (const auto d = app_->first_frame()) {
            std::fprintf(stderr, "kavro: first frame %lld ms after start\n", static_cast<long long>(d->count()));
            first_frame_ = true;
        }
    }
}

void Shell::on_exit() {
    if (auto turn = std::move(app_->chat_turn)) {
        if (!turn->stop_and_wait(3.0)) {
            applog::line("quit: the chat AI didn't stop in 3 s");
        }
    }
    app_->video_run.reset();
    app_->finish_writes(std::chrono::seconds(10));
    if (app_->updates().install_on_quit()) {
        app_->updates().note("quit: the update goes in");
    }
}

kavro_os::window::ClearColor Shell::clear_color() const {
    if (CAMERA_BUBBLE_SHOWN.load()) {
        return {0, 0, 0, 0};
    }
    return {12.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 1.0f};
}

// The window's waker once the window is there, for threads that started before it.
using WindowWake = std::pair<std::mutex, std::function<void()>>;

// The fonts load beside the window, with the data folder's library items: the engine's effect and filter
// presets, the caption templates and animations, and the text motions come from there. Until they are in, engine
// effects and filters leave the frame as it is and text layers and captions draw nothing. What could not be
// loaded is said in the log, and start-up goes on. The same thread then installs the library again whenever its
// folder changes, and asks the window for a frame once the window is there.
// Puts the starter library's items the data folder's library does not have yet into it; what could not be written
// is said in the log.
void install_starter(const app::Folders& folders) {
    const auto starter = kavro_starter::starter_folder();
    if (!starter) {
        trace("the starter library is not beside the program");
        return;
    }
    const auto done =
        kavro_starter::install(*starter, folders.data / "library", [](const std::string& problem) { trace(problem); });
    if (done.added > 0) trace(fmt::format("starter library: {} items installed", done.added));
}

library_watch::Watch watch_library(const app::Folders& folders, const std::shared_ptr<WindowWake>& window_wake) {
    return library_watch::reinstalling(
        folders.data / "library", [folders] { install_starter(folders); },
        [fonts = folders.data / "fonts"](const kavro_core::library::Library& items) {
            for (const auto& problem : kavro_text::live::load_world(fonts, items)) trace(problem);
        },
        [](const std::string& problem) { trace(problem); },
        [window_wake] {
            std::function<void()> wake;
            {
                std::scoped_lock held(window_wake->first);
                wake = window_wake->second;
            }
            if (wake) wake();
        });
}

namespace {

// Answers the command line without starting anything when it asks for help or the version, or holds an option the
// program does not know; none when the program goes on.
std::optional<int> answer_command_line(std::uint8_t flavor_value, const Mode& mode) {
    if (mode.unknown) {
        std::fprintf(stderr, "%s\n", unknown_option_text(*mode.unknown).c_str());
        return 2;
    }
    if (mode.kind == Mode::Kind::Help || mode.kind == Mode::Kind::Version) {
        const std::string text = mode.kind == Mode::Kind::Help ? usage_text(flavor_value) : version_text(flavor_value);
        std::fputs(text.c_str(), stdout);
        if (!text.ends_with('\n')) std::fputc('\n', stdout);
        std::fflush(stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// What every mode that touches the data folder shares: crash reports, no core dumps with the session's secrets,
// the noise-removal model's host, and the text world's painters.
void prepare_process(const app::Folders& folders) {
    // From here on a crash leaves its report for the next start.
    crash_reports::install(folders.data);
    // The signed-in session's tokens and the service keys live in this process's memory: a crash leaves its report,
    // never a core dump holding them, unless the user asked for crash dumps.
    if (!kavro_os::dumps::dumps_wanted()) (void)kavro_os::dumps::keep_out_of_dumps();
    // Noise removal runs the noise-suppression model kept in the data folder, opened when first needed.
    kavro_core::sound::denoise::ai::use_runner_host(std::make_shared<kavro_speech::denoise::ModelHost>(folders.data));

    // The export benchmark runs beside a running editor: before the lock and the log.
    // Titles, shapes and charts are drawn with the process's text world.
    kavro_text::live::install_graphic_reader();
    kavro_text::screen::install_painters();
    kavro_text::live::install_text_masks();
}

int run_export_bench(const app::Folders& folders, const Mode& mode) {
    kavro_editor::editor::cutout::install_models(folders.data);
    install_starter(folders);
    // Engine effects and filters, caption templates and animations, and text motions all come from the data
    // folder's library items, read once.
    auto items = kavro_qm::library::read_item_folder(folders.data / "library");
    for (const auto& problem : library_watch::install(items)) trace(problem);
    // The fonts are read beside the project's opening, the encoder's setting up and the first frames' decoding
    // (about 75 ms of a start); the first text drawn waits for them.
    const auto world_loaded = kavro_text::live::load_world_beside(folders.data / "fonts", std::move(items));
    const int code = export_bench(mode.project, mode.seconds);
    for (const auto& problem : world_loaded.get()) trace(problem);
    return code;
}

int run_media_check(const app::Folders& folders) {
    const MediaCheck check = media_check(folders.data);
    // The report goes on standard output once; the log keeps it too, without a second copy on standard error.
    for (const std::string& line : check.lines) {
        std::printf("%s\n", line.c_str());
        applog::line(line);
    }
    std::fflush(stdout);
    if (!check.encoder_log.empty()) std::fputs(check.encoder_log.c_str(), stderr);
    return check.exit_code;
}

int run_chat_tools(std::uint8_t flavor_value, const Mode& mode) {
    // A command-line agent's MCP server: its standard input and output carried to the chat-tools socket.
    const std::string_view command = flavor_value == 1 ? "kavro-ai" : "kavro";
    if (mode.token.empty() || mode.socket.empty()) {
        // Only a running chat turn hands out a token and a socket: said, not tried.
        std::fputs(fmt::format("{} --chat-tools: give it the token and the socket of a running chat turn (the "
                               "assistant starts its agent's tools with them).\n",
                               command)
                       .c_str(),
                   stderr);
        return 2;
    }
    return chat::tools_socket::relay(mode.socket, mode.token, command, flavor_value == 1 ? "Kavro AI" : "Kavro Editor");
}

int run_mcp_bridge(const app::Folders& folders) {
    // The stdio bridge to the running editor's MCP socket: no window, no single-instance lock.
    mcp::bridge::Options options;
    options.connections_on = [&folders] { return app::mcp_tools::settings_of(prefs::Prefs::load(folders.data)).on; };
    return mcp::bridge::run(folders.data, options);
}

// The modes that open no window: their exit code; none for the window.
std::optional<int> run_without_window(std::uint8_t flavor_value, const Mode& mode, const app::Folders& folders) {
    switch (mode.kind) {
        case Mode::Kind::ExportBench:
            return run_export_bench(folders, mode);
        case Mode::Kind::MediaCheck:
            return run_media_check(folders);
        case Mode::Kind::ChatTools:
            return run_chat_tools(flavor_value, mode);
        case Mode::Kind::Mcp:
            return run_mcp_bridge(folders);
        case Mode::Kind::Window:
            return std::nullopt;
        default:
            // A mode without a part of its own in this program.
            return not_in_this_build(mode.kind);
    }
}

// The application in the window the toolkit made, with its account client, and the shell that draws it.
std::unique_ptr<Shell> make_shell(kavro_os::window::Context& ctx, const app::Folders& folders,
                                  Clock::time_point started, const std::shared_ptr<WindowWake>& window_wake) {
    trace("creating the app");
    applog::start_step(STEP_WINDOW_READY);
    auto menu = services::install_menu();
    auto application = std::make_unique<app::KavroApp>(folders, ctx, app::JobMode::Threads);
    {
        std::scoped_lock held(window_wake->first);
        window_wake->second = ctx.waker();
    }
    application->set_started(started);
    application->show_feedback_trigger();
    if (!menu) {
        application->show_menu_bar();
    }
    // The maker's account server: KAVRO_ACCOUNT_BASE in the environment names one (and another than the build's
    // own). A build made without `KAVRO_ACCOUNT_SIGN_IN` and started without that address has no account server
    // to reach: nobody is signed in, the account-bound features say so, and every local feature works.
    const char* base = std::getenv("KAVRO_ACCOUNT_BASE");
    const bool named = base != nullptr && *base != '\0';
    if (named || KAVRO_ACCOUNT_SIGN_IN) {
        application->use_account(
            account::real_account(folders.data, named ? std::optional<std::string>(base) : std::nullopt), false);
    } else {
        application->use_no_account_server();
    }
    // Modals show a blurred copy of the window behind them from now on.
    backdrop::ENABLED = true;
    applog::start_step("app made");
    return std::make_unique<Shell>(std::move(application), menu);
}

// The editor's window under the single-instance lock (none when verifying), with the log and the library's watch.
int run_window(std::uint8_t flavor_value, const Mode& mode, const app::Folders& folders, Clock::time_point started) {
    int lock = -1;
    if (!mode.verify) {
        lock = single::AppLock::take(folders.data);
        if (lock < 0) {
            trace("another Kavro is running on this data folder");
            return 0;
        }
    }

    applog::init(folders.data);
    applog::set_logger(applog::level());
    applog::start_step("log ready");
    kavro_media::probe::init();
    applog::start_step("media ready");

    const auto window_wake = std::make_shared<WindowWake>();
    const library_watch::Watch library_folder = watch_library(folders, window_wake);
    const auto options = window_options(flavor_value);
    applog::start_step(STEP_WINDOW_START);
    auto result = kavro_os::window::run(
        options, [&](kavro_os::window::Context& ctx) { return make_shell(ctx, folders, started, window_wake); });

    os::relaunch_after_exit();
    single::AppLock::release(lock);
    if (!result) {
        trace(fmt::format("{} stopped: {}", kavro_os::window::TOOLKIT, result.error().message));
        return 1;
    }
    return 0;
}

}  // namespace

int main(std::uint8_t flavor_value, int argc, char** argv) {
    flavor::FLAVOR.store(flavor_value);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(kavro_core::utf8::lossy(argv[i]));
    }
    const Mode mode = parse_mode(args);
    // Help, the version and a mistyped option are answered before any folder, lock, log or window is touched.
    if (const auto code = answer_command_line(flavor_value, mode)) {
        return *code;
    }
    if (mode.kind == Mode::Kind::AgentGate) {
        // The command-line agent's pre-tool hook: one decision per process, and nothing touched on the disk.
        return agent_gate();
    }
    const auto started = Clock::now();
    applog::start_step("start");
    trace("start");
    std::set_terminate(on_terminate);

    const app::Folders folders = app::Folders::from_env_args();
    prepare_process(folders);
    if (const auto code = run_without_window(flavor_value, mode, folders)) {
        return *code;
    }
    return run_window(flavor_value, mode, folders, started);
}

}  // namespace kavro_editor::launch
