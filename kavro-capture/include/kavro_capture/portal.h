// The screen on a Wayland session: the desktop portal's ScreenCast service (org.freedesktop.portal.ScreenCast on
// the session bus) asks the user what to share and hands out a PipeWire connection with the chosen stream, which
// the recording then reads its pictures from.
#pragma once

#include "kavro_capture/capture.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavro_capture::portal {

/// What the session says about itself: its type and its displays (the environment's XDG_SESSION_TYPE,
/// WAYLAND_DISPLAY and DISPLAY).
struct Desktop {
    std::string session_type;
    std::string wayland_display;
    std::string x_display;
    /// The desktop of this process's environment.
    [[nodiscard]] static Desktop now();
    /// Whether this is a Wayland session.
    [[nodiscard]] bool wayland() const;
};

/// How the screen is recorded: through X11 (the X server's own pictures, XWayland's on a Wayland session) or the
/// desktop portal.
enum class Path : std::uint8_t { X11, Portal };

struct Choice {
    Path path = Path::X11;
    /// One sentence when a Wayland session falls back to X11, or can't record at all; none when all is as asked.
    std::optional<std::string> note;
    /// Whether anything can be recorded.
    bool possible = true;
};

/// The path for `desktop`: X11 outside Wayland; on a Wayland session the portal when it offers ScreenCast, else
/// X11 through XWayland when an X display is there, with the sentence that says why, else nothing.
[[nodiscard]] Choice choose(const Desktop& desktop, bool portal_answers);

/// Whether the portal's ScreenCast interface answers on the session bus at `bus` (the user's own when empty).
[[nodiscard]] bool answers(const std::string& bus = {});

/// The choice for this process's desktop, asking the session bus whether the portal is there.
[[nodiscard]] Choice choose_now();

/// What to ask the portal for.
struct Ask {
    bool window = false;        ///< a window, else a whole screen
    bool embed_pointer = true;  ///< the pointer drawn into the pictures (else left out)
    std::string restore_token;  ///< a token of an earlier answer: the portal may give the same source unasked
    std::string bus;            ///< the session bus's address; the user's own when empty
};

/// One stream the portal gives: a PipeWire node and its size as the portal states it (0 when it doesn't).
struct Stream {
    std::uint32_t node = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Stream&) const = default;
};

/// A granted screen cast: the PipeWire connection (a file descriptor owned by the value), the streams and the
/// token that asks for the same source next time. Closing the value ends the portal's session.
class Cast {
  public:
    Cast(Cast&&) noexcept;
    Cast& operator=(Cast&&) noexcept;
    ~Cast();

    [[nodiscard]] int pipewire_fd() const;
    /// Hands the descriptor over: the caller closes it.
    [[nodiscard]] int take_pipewire_fd();
    [[nodiscard]] const std::vector<Stream>& streams() const;
    [[nodiscard]] const std::string& restore_token() const;

    struct Impl;
    explicit Cast(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

/// Runs the portal's exchange (CreateSession, SelectSources, Start, OpenPipeWireRemote), waiting for each
/// request's answer; `cancelled` is asked while the user chooses. Refused or cancelled by the user: the
/// not-allowed error. Blocks: run it off the interface thread.
[[nodiscard]] tl::expected<Cast, CaptureError> ask(const Ask& ask, const std::function<bool()>& cancelled = {});

/// The object path of the answer to a request with `token` made over the connection named `unique` (":1.42"):
/// /org/freedesktop/portal/desktop/request/1_42/TOKEN.
[[nodiscard]] std::string request_path(const std::string& unique, const std::string& token);

}  // namespace kavro_capture::portal
