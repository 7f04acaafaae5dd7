// A private sound server for a test: PulseAudio with one null output, on a socket in a folder of the test's own,
// started and stopped by the test; the process's PULSE_SERVER points at it while it runs.
#pragma once

#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kavro_capture_testing {

class Pulse {
  public:
    /// Starts the server and waits (up to 60 s) until it answers; none when it could not be started.
    static std::optional<Pulse> start();
    Pulse(Pulse&& other) noexcept : dir_(std::move(other.dir_)), child_(std::move(other.child_)) {
        other.child_.reset();
    }
    Pulse& operator=(Pulse&&) = delete;
    ~Pulse();

    /// Plays a sine tone of `hz` for `seconds` into the null output and waits until it has been played.
    [[nodiscard]] bool play_tone(double hz, double seconds) const;
    /// Ends the server (the sound server goes away).
    void end();

  private:
    Pulse(std::unique_ptr<kavro_os::folders::TempFolder> dir, kavro_os::process::Child child)
        : dir_(std::move(dir)), child_(std::move(child)) {}
    std::unique_ptr<kavro_os::folders::TempFolder> dir_;
    std::optional<kavro_os::process::Child> child_;
};

}  // namespace kavro_capture_testing
