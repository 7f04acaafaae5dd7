#pragma once
// Short messages that disappear by themselves.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::app {

using Clock = std::chrono::steady_clock;

struct Toast {
    std::string text;
    Clock::time_point until;
    bool flagged = false;                  ///< an important message: shown 10 s instead of 5 s and written to the log
    std::string copy;                      ///< what the toast's copy button puts on the clipboard; empty: no button
    std::string copy_label = "Copy path";  ///< the copy button's words
};

/// At most this many toasts are kept.
inline constexpr std::size_t MAX_TOASTS = 3;

/// Adds a toast at `now`: removes toasts with the same text, appends the new one, and drops the oldest when the
/// list held `MAX_TOASTS` or more before. Does not log.
/// A toast with `copy` has a button (`copy_label`) that puts `copy` on the clipboard, and lasts 30 s.
void show_toast(std::vector<Toast>& toasts, std::string_view text, bool flagged, Clock::time_point now,
                std::string copy = {}, std::string_view copy_label = "Copy path");
/// Removes every toast whose end is not later than `now`, keeping the order of the rest.
void expire_toasts(std::vector<Toast>& toasts, Clock::time_point now);

}  // namespace kavro_editor::app
