// A private X server for a test: Xvfb on a free display number derived from the test's process id, started and
// stopped by the test, with a way to paint its whole screen one colour.
#pragma once

#include "kavro_os/process.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_capture_testing {

class Xvfb {
  public:
    /// Starts a server of `width` × `height` pixels and waits (up to 60 s) until it accepts clients; none when
    /// it could not be started.
    static std::optional<Xvfb> start(std::uint32_t width, std::uint32_t height);
    Xvfb(Xvfb&& other) noexcept : child_(std::move(other.child_)), display_(std::move(other.display_)) {
        other.child_.reset();
    }
    Xvfb& operator=(Xvfb&&) = delete;
    ~Xvfb();

    /// ":N".
    [[nodiscard]] const std::string& display() const { return display_; }
    /// Paints the root window one colour (0xRRGGBB) and waits until the server has done it.
    [[nodiscard]] bool paint(std::uint32_t rgb) const;
    /// Ends the server (the display goes away).
    void end();

  private:
    Xvfb(kavro_os::process::Child child, std::string display)
        : child_(std::move(child)), display_(std::move(display)) {}
    std::optional<kavro_os::process::Child> child_;
    std::string display_;
};

/// Runs xdotool on `display` with `args` (keys, clicks, pointer moves); true when it ran and succeeded.
bool xdotool(const std::string& display, std::vector<std::string> args);

}  // namespace kavro_capture_testing
