#pragma once
// System notifications: a short message shown by the desktop outside the program's window.

#include <string>
#include <string_view>
#include <vector>

namespace kavro_os::notify {

/// The command that shows a notification with `title` and `text` through `notify-send`. The texts are passed as
/// arguments of their own (no shell), after "--" so that a text starting with "-" is never read as an option.
[[nodiscard]] std::vector<std::string> command(std::string_view title, std::string_view text);

/// Whether this desktop can show notifications (`notify-send` is on PATH).
[[nodiscard]] bool available();

/// Shows a notification without waiting for it. False when no notification tool could be started; the caller
/// then tells the user another way.
bool post(std::string_view title, std::string_view text);

}  // namespace kavro_os::notify
