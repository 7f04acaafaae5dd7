#pragma once
// The player of a finished export: decoded frames of the video in a picture area, the file's sound on a thread of
// its own, and a control row with play/pause, a seek bar and the time. The clock is a monotonic instant, so the
// picture never waits for the sound.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_media/decode.h"

namespace kavro_editor::editor::export_player {

/// Whether pictures are wanted and their largest size.
struct Wish {
    bool pictures = true;
    std::uint32_t max_width = 640;
    std::uint32_t max_height = 640;
};

/// Plays `path`'s sound from `from` seconds until `stop` is set or the sound ends. Runs on the caller's thread.
using SoundPlay =
    std::function<void(const std::filesystem::path& path, std::shared_ptr<std::atomic<bool>> stop, double from)>;
/// The real sound: the file decoded and played on the system's default output.
void play_file(const std::filesystem::path& path, std::shared_ptr<std::atomic<bool>> stop, double from);

class ResultPlayer {
  public:
    using Clock = std::chrono::steady_clock;

    /// A player of `path`, paused at 0. A file without a readable positive length, or a video whose pictures
    /// cannot be read when they are wanted, is `broken`.
    [[nodiscard]] static ResultPlayer open(const std::filesystem::path& path, Wish wish);
    ResultPlayer(ResultPlayer&&) noexcept = default;
    ResultPlayer& operator=(ResultPlayer&& other) noexcept;
    ResultPlayer(const ResultPlayer&) = delete;
    ResultPlayer& operator=(const ResultPlayer&) = delete;
    /// Pauses: the sound stops.
    ~ResultPlayer();

    /// Starts playing from the position (from 0 at the end). Nothing when broken or playing.
    void play();
    void pause();
    /// Moves to `t` clamped to the file; keeps playing when it was.
    void seek(double t);
    /// The current time; notices the end (and stops there).
    double time();
    /// Draws the picture into `picture` (when given) and the control row into `controls`, and handles them.
    void show(const ui::Ui& ui, const tokens::Ed& ed, std::optional<ui::Rect> picture, const ui::Rect& controls);
    /// Frees the texture of the shown frame (before the window goes).
    void free(kavro_os::window::Context& window);

    [[nodiscard]] bool playing() const { return since_.has_value(); }
    [[nodiscard]] bool broken() const { return broken_; }
    [[nodiscard]] double duration() const { return duration_; }
    [[nodiscard]] const std::optional<std::pair<std::uint64_t, ui::Texture>>& frame() const { return frame_; }

    /// Replaces the sound and the clock (tests).
    void set_sound(SoundPlay sound) { sound_ = std::move(sound); }
    void set_clock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

  private:
    ResultPlayer() = default;
    void halt();

    std::optional<std::pair<std::uint64_t, ui::Texture>> frame_;
    std::filesystem::path path_;
    std::optional<kavro_media::decode::VideoReader> reader_;
    double duration_ = 0;
    std::optional<Clock::time_point> since_;
    double position_ = 0;
    std::shared_ptr<std::atomic<bool>> stop_;
    bool broken_ = false;
    SoundPlay sound_ = play_file;
    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
};

}  // namespace kavro_editor::editor::export_player
