// The accesses a recording needs, checked against the services themselves.
#include "kavro_capture/access.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "kavro_capture/portal.h"
#include "kavro_os/unix_socket.h"
#include "kavro_os/x11.h"

namespace kavro_capture::access {
namespace {

// Where the sound server listens for this user: PULSE_SERVER's local socket when it names one, else the user's
// runtime folder. None when PULSE_SERVER names a server over the network (it is taken as it is).
std::optional<std::filesystem::path> pulse_socket() {
    if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != '\0') {
        std::string_view s(server);
        // The five characters of the prefix are cut off, so "unix:/tmp/pulse" gives the path
        // /tmp/pulse.
        if (s.starts_with("unix:")) return std::filesystem::path(std::string(s.substr(5)));
        if (s.starts_with("/")) return std::filesystem::path(std::string(s));
        // A name in neither form gives no path, which microphone() takes as allowed without trying
        // the server.
        return std::nullopt;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        return std::filesystem::path(runtime) / "pulse" / "native";
    }
    // Without a runtime folder in the environment the path is built from the user id: user 1000
    // gets /run/user/1000/pulse/native.
    return std::filesystem::path(fmt::format("/run/user/{}/pulse/native", ::getuid()));
}

}  // namespace

Access screen(const std::string& display) {
    // On Wayland the desktop's portal asks the user itself when the recording starts.
    if (portal::choose_now().path == portal::Path::Portal) return Access::Allowed;
    // Tested after the portal choice, since a recording through the portal is allowed with no X
    // display name at all.
    if (display.empty()) return Access::Denied;
    return kavro_os::x11::Connection::open(display) ? Access::Allowed : Access::Denied;
}

Access microphone() {
    const auto socket = pulse_socket();
    if (!socket) return Access::Allowed;
    return kavro_os::unix_socket::connect(*socket) ? Access::Allowed : Access::Denied;
}

Access camera(const std::string& device) {
    // With an error code the lookup doesn't throw: a path that can't be looked up counts as
    // absent, so the answer is NotAsked rather than Denied.
    std::error_code ec;
    if (!std::filesystem::exists(device, ec)) return Access::NotAsked;
    // The leading :: is needed because this namespace is itself called access and would hide the
    // system call. Reading and writing must both be permitted.
    return ::access(device.c_str(), R_OK | W_OK) == 0 ? Access::Allowed : Access::Denied;
}

Access keys(const std::string& display) {
    if (display.empty()) return Access::Denied;
    auto c = kavro_os::x11::Connection::open(display);
    // The connection is tested first, as watch_keys() is called through it. A display that opens
    // but refuses the key watch is Denied too.
    return c && c->watch_keys() ? Access::Allowed : Access::Denied;
}

Access of(Need need, const std::string& display, const std::optional<std::string>& camera_id) {
    switch (need) {
        case Need::ScreenRecording:
            return screen(display);
        case Need::Microphone:
            return microphone();
        case Need::Camera:
            // With no camera chosen there is no device to test, so nothing stands in the way of
            // the recording.
            return camera_id ? camera(*camera_id) : Access::Allowed;
        case Need::InputMonitoring:
            return keys(display);
    }
    // Reached when the value matches none of the cases above; an unknown need is refused.
    return Access::Denied;
}

// Picks the sentence by need without asking of() again, so a caller should use it after a refusal:
// for the microphone it gives the same text even when the server answers.
std::string why_not(Need need, const std::string& display, const std::optional<std::string>& camera_id) {
    switch (need) {
        case Need::ScreenRecording:
            // The portal's note is used when it comes with an impossible choice; otherwise the
            // reason is sought in the X display.
            if (const auto choice = portal::choose_now(); choice.note && !choice.possible) return *choice.note;
            return kavro_os::x11::unusable_display(display);
        case Need::Microphone:
            return "No PulseAudio or PipeWire sound server answers for this user: start one (it usually comes with "
                   "the desktop) and check again, or record with the microphone and the computer sound off.";
        case Need::Camera: {
            const std::string device = camera_id.value_or("the camera");
            std::error_code ec;
            // The device is looked up again to tell an unplugged camera from one this user may not
            // open, as the two need different advice.
            if (camera_id && !std::filesystem::exists(*camera_id, ec)) {
                return fmt::format("{} isn't there: plug the camera in and check again.", device);
            }
            return fmt::format("Kavro may not open {}: add this user to the \u201cvideo\u201d group and log in again.",
                               device);
        }
        case Need::InputMonitoring:
            return "This X display gives no key presses to other programs (its input extension is missing), so "
                   "keystrokes can't be recorded.";
    }
    return {};
}

}  // namespace kavro_capture::access
