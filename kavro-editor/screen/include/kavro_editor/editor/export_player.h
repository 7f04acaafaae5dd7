#pragma once
// The player of a finished export: frames of the video decoded on a thread of its own and shown in a picture area,
// the file's sound, and a control row with play/pause, a seek bar and the time. The clock is a monotonic instant, so
// the picture never waits for the sound.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kavro_core/work/job.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_media/decode.h"
#include "kavro_os/audio.h"

namespace kavro_editor::editor::export_player {

/// Whether pictures are wanted and their largest size.
struct Wish {
    bool pictures = true;
    std::uint32_t max_width = 640;
    std::uint32_t max_height = 640;
};

/// Where a player's sound goes. Called on the UI thread.
class Sound {
  public:
    virtual ~Sound() = default;
    /// Plays the sound from `from` seconds of the file on, in place of what played.
    virtual void start(double from) = 0;
    /// Silence until the next start.
    virtual void stop() = 0;
};

/// A file's sound on the system's default output. Nothing happens before the first start; it starts a thread that
/// opens the stream (opening a device can take a tenth of a second: never on the UI thread), keeps it until the sound
/// is dropped (silent while stopped), and decodes the file piece by piece from the played position on. Pieces not
/// yet decoded play as silence, so the sound keeps time with the picture; a start made before the stream is open
/// joins where `clock` says the picture has got to since. Dropping it stops and joins the thread, which closes the
/// stream (after an open still under way).
class FileSound final : public Sound {
  public:
    using Clock = std::chrono::steady_clock;

    /// `device`: the output device by name (none: the system's default).
    FileSound(
        std::filesystem::path path, std::shared_ptr<kavro_os::audio::Output> output,
        std::function<Clock::time_point()> clock = [] { return Clock::now(); },
        std::optional<std::string> device = std::nullopt);
    ~FileSound() override;
    FileSound(const FileSound&) = delete;
    FileSound& operator=(const FileSound&) = delete;

    void start(double from) override;
    void stop() override;
    /// Whether the sound at `t` seconds is decoded (tests wait for it).
    [[nodiscard]] bool decoded(double t) const;
    /// Whether the file has played to its end; without an output, once its length has passed since the output was
    /// found missing (an unreadable file: at once).
    [[nodiscard]] bool finished() const;
    /// Whether the stream is open (tests wait for it).
    [[nodiscard]] bool opened() const;

    struct Feed;

  private:
    std::filesystem::path path_;
    std::shared_ptr<kavro_os::audio::Output> output_;
    std::optional<std::string> device_;
    std::shared_ptr<Feed> feed_;
    std::function<Clock::time_point()> clock_;
    kavro_core::work::Job decoder_;
};

class ResultPlayer {
  public:
    using Clock = std::chrono::steady_clock;

    /// A player of `path`, paused at 0. The file is opened, and its pictures decoded, on a thread of the player's
    /// own (joined when the player is dropped), which calls `wake` when something arrived; until the file is open
    /// the player is not `ready` and shows an empty picture. A file without a readable positive length, or a video
    /// whose pictures cannot be read when they are wanted, is `broken`.
    [[nodiscard]] static ResultPlayer open(const std::filesystem::path& path, Wish wish,
                                           std::function<void()> wake = {});
    ResultPlayer(ResultPlayer&&) noexcept = default;
    ResultPlayer& operator=(ResultPlayer&& other) noexcept;
    ResultPlayer(const ResultPlayer&) = delete;
    ResultPlayer& operator=(const ResultPlayer&) = delete;
    /// Stops the sound and waits for the player's threads.
    ~ResultPlayer();

    /// Whether the file has been opened (or found broken); takes what the thread found.
    bool ready();
    /// Starts playing from the position (from 0 at the end). Nothing when broken, playing or not ready.
    void play();
    void pause();
    /// Moves to `t` clamped to the file; keeps playing when it was.
    void seek(double t);
    /// The current time; notices the end (and stops there).
    double time();
    /// Draws the latest decoded picture into `picture` (when given) and asks for the one at the current time, and
    /// draws the control row into `controls` and handles it.
    void show(const ui::Ui& ui, const tokens::Ed& ed, std::optional<ui::Rect> picture, const ui::Rect& controls);
    /// Frees the texture of the shown frame (before the window goes).
    void free(kavro_os::window::Context& window);

    [[nodiscard]] bool playing() const { return since_.has_value(); }
    [[nodiscard]] bool broken() const { return broken_; }
    [[nodiscard]] double duration() const { return duration_; }
    [[nodiscard]] const std::optional<std::pair<std::uint64_t, ui::Texture>>& frame() const { return frame_; }

    /// Replaces the sound (by default the file's, made on the first play) and the clock (tests).
    void set_sound(std::unique_ptr<Sound> sound) { sound_ = std::move(sound); }
    void set_clock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

    struct Pictures;

  private:
    ResultPlayer() = default;
    void halt();
    void quit();

    std::optional<std::pair<std::uint64_t, ui::Texture>> frame_;
    std::filesystem::path path_;
    std::shared_ptr<Pictures> pictures_;
    kavro_core::work::Job decoder_;
    bool ready_ = false;
    std::optional<double> asked_;  ///< the time of the last picture asked for
    double duration_ = 0;
    std::optional<Clock::time_point> since_;
    double position_ = 0;
    bool broken_ = false;
    std::unique_ptr<Sound> sound_;
    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
};

}  // namespace kavro_editor::editor::export_player
