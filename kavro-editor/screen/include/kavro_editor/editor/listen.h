#pragma once
// Listening to one sound file outside the project's soundtrack (a library row before it is added, a sound of the
// bin): each preview plays on an output stream of its own on the soundtrack's device, so the project's playback,
// its premix and its play clock are left as they are. Starting a preview stops the one before.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/work/job.h"
#include "kavro_os/audio.h"

namespace kavro_editor::editor::export_player {
class FileSound;
}

namespace kavro_editor::editor::listen {

/// One preview at a time, on the UI thread. The stream is opened and the file decoded on the preview's own thread;
/// a stopped preview is closed on a thread of its own, so no call here waits for a device.
class Listen {
  public:
    Listen();
    ~Listen();
    Listen(const Listen&) = delete;
    Listen& operator=(const Listen&) = delete;

    /// The output previews play on (`device` none: the system's default); without one (a silent editor) nothing
    /// plays and a preview counts as finished at once.
    void use(std::shared_ptr<kavro_os::audio::Output> output, std::optional<std::string> device);
    /// Stops the current preview and plays `path` under `key`.
    void play(std::string key, const std::filesystem::path& path);
    /// Stops the current preview, if any, and forgets it.
    void stop();
    /// Whether the preview under `key` is the current one and has not played out.
    [[nodiscard]] bool playing(std::string_view key) const;
    /// Whether any preview is playing.
    [[nodiscard]] bool busy() const;

  private:
    struct Current {
        std::string key;
        std::unique_ptr<export_player::FileSound> sound;
    };
    void retire();

    std::shared_ptr<kavro_os::audio::Output> output_;
    std::optional<std::string> device_;
    std::optional<Current> current_;
    std::vector<kavro_core::work::Job> retiring_;  ///< stopped previews closing their streams
};

}  // namespace kavro_editor::editor::listen
