#pragma once
// The launcher: the one function the process entry calls. It records the edition, runs a windowless command-line
// mode or starts the editor (folders, lock, log, window), and the window shell that drives the application.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_editor/services.h"
#include "kavro_media/self_check.h"
#include "kavro_os/window.h"

namespace kavro_core::sound::denoise::ai {
class RunnerHost;
}

namespace kavro_editor::launch {

/// Runs the program as edition `flavor` with the process arguments; returns the process's exit code.
int main(std::uint8_t flavor, int argc, char** argv);

/// Writes "kavro: {message}" to standard error and the message to the application log.
void trace(std::string_view message);

/// The command-line mode found in the arguments (the first of the table's order that is present wins; `--help`
/// and `--version` come before every other mode).
struct Mode {
    enum class Kind { Window, Help, Version, Mcp, ChatTools, AgentGate, MediaCheck, ExportBench };
    Kind kind = Kind::Window;
    /// The first argument that looks like an option ("-…") and is none of the program's; the program then says so
    /// and ends with 2 whatever else was asked.
    std::optional<std::string> unknown;
    /// `--chat-tools`: the turn token and the socket path (empty when missing).
    std::string token;
    std::string socket;
    /// `--export-bench`: the project folder (empty when missing) and the seconds (5 when missing or unreadable).
    std::string project;
    double seconds = 5;
    /// `--kavro-verify`: a start by the update swap script, without the single-instance lock.
    bool verify = false;
};
[[nodiscard]] Mode parse_mode(const std::vector<std::string>& args);
/// The option word of a windowless mode ("--mcp" …).
[[nodiscard]] std::string_view option_of(Mode::Kind kind);

/// What `--help` prints for an edition: how to start the program, its options and the environment it reads.
[[nodiscard]] std::string usage_text(std::uint8_t flavor);
/// What `--version` prints for an edition: its name and version ("Kavro Editor 0.1.0").
[[nodiscard]] std::string version_text(std::uint8_t flavor);
/// The sentence said for an argument that is not one of the program's options.
[[nodiscard]] std::string unknown_option_text(std::string_view option);

/// `--export-bench`: exports the first `seconds` of the project in `project_folder` with the default settings
/// into a scratch folder, prints one line of stage times on standard output and removes the output. 0 on
/// success, 1 when the export failed, 2 when the folder could not be used.
[[nodiscard]] int export_bench(const std::string& project_folder, double seconds);

/// `--media-check`: the self test of the media, upscale and noise-removal back ends (media written in a scratch
/// folder; the models where the program looks for them, in the data folder `data`), as the lines it reports
/// ("FFmpeg: …" first, then "ok    {check}" or "FAIL  {check}: {why}") and its exit code (1 when any check failed).
/// What the encoders printed themselves while they wrote is kept only when a check of the media back end failed.
struct MediaCheck {
    std::vector<std::string> lines;
    int exit_code = 0;
    std::string encoder_log;
};
[[nodiscard]] MediaCheck media_check(const std::filesystem::path& data);
/// The upscale check of `media_check` over the data folder `data`: the model as the app finds it before an upscale
/// (kept, or a file in its place checked and set aside when it is not the model; nothing is downloaded), then one
/// grey frame through it; the failure says what was found.
[[nodiscard]] kavro_media::self_check::Line upscale_line(const std::filesystem::path& data);
/// The noise-removal check of `media_check` through `host` (none: no model is set up): passed when the removal ran
/// and left less than half the energy of a second of hiss; else the removal's reason, or "not quieter (…)".
[[nodiscard]] kavro_media::self_check::Line noise_line(const kavro_core::sound::denoise::ai::RunnerHost* host);

/// The window options of an edition.
[[nodiscard]] kavro_os::window::Options window_options(std::uint8_t flavor);

/// The program's application interface to the window toolkit: forwards frames to the application object, prints
/// the time to the first frame once, and stops background work on exit.
class Shell final : public kavro_os::window::App {
  public:
    Shell(std::unique_ptr<app::KavroApp> app, std::optional<services::MenuHandle> menu);

    void frame(kavro_os::window::Context& ctx) override;
    void on_exit() override;
    [[nodiscard]] kavro_os::window::ClearColor clear_color() const override;

    [[nodiscard]] app::KavroApp& app() { return *app_; }
    /// Whether the "first frame" line was printed.
    [[nodiscard]] bool first_frame_seen() const { return first_frame_; }

  private:
    std::unique_ptr<app::KavroApp> app_;
    std::optional<services::MenuHandle> menu_;
    bool first_frame_ = false;
};

/// Whether the screen recorder's camera bubble is on screen (the window then clears to transparent).
extern std::atomic<bool> CAMERA_BUBBLE_SHOWN;

}  // namespace kavro_editor::launch
