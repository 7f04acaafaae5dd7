#pragma once
// `Playback`: the preview's play state as a panel reaches it — whether it plays, start and stop, and the time where
// play stops by itself — without the rest of the editor screen. The editor state implements it over its player,
// clocks and sound. For the UI thread.

#include <cstddef>
#include <optional>

namespace kavro_editor::editor {

class Playback {
  public:
    virtual ~Playback() = default;
    /// Starts play from the playhead (from 0 when it is at the end); clears `stop_at`.
    virtual void play() = 0;
    /// Stops play.
    virtual void stop() = 0;
    /// Plays the picture around cut `index`: from a second before its start (from 0 when that is the project's end)
    /// to a second after it, where play stops. Nothing for a cut that is not there.
    virtual void play_around(std::size_t index) = 0;

    /// Whether the preview plays.
    bool playing = false;
    /// Where play stops by itself (seconds); cleared by `play` and by a seek.
    std::optional<double> stop_at;

  protected:
    Playback() = default;
    Playback(const Playback&) = default;
    Playback& operator=(const Playback&) = default;
};

}  // namespace kavro_editor::editor
