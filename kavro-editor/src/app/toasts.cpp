/*
 * Keeps a list of timed messages, oldest first, in a vector the caller owns and passes in with the
 * current time.
 */
#include "kavro_editor/app/toasts.h"

#include <algorithm>

namespace kavro_editor::app {

void show_toast(std::vector<Toast>& toasts, std::string_view text, bool flagged, Clock::time_point now,
                std::string copy, std::string_view copy_label) {
    // A repeated text replaces its earlier toast, moving to the end with a fresh time. Erasing
    // before the count means a repeat in a full list pushes nothing else out.
    std::erase_if(toasts, [&](const Toast& t) { return t.text == text; });
    const std::size_t before = toasts.size();
    // A toast offering its path to copy stays long enough to reach its button.
    const auto lasts = std::chrono::seconds(!copy.empty() ? 30 : flagged ? 10 : 5);
    toasts.push_back({std::string(text), now + lasts, flagged, std::move(copy), std::string(copy_label)});
    if (before >= MAX_TOASTS) {
        toasts.erase(toasts.begin());
    }
}

void expire_toasts(std::vector<Toast>& toasts, Clock::time_point now) {
    // A toast whose end equals now is already dropped.
    std::erase_if(toasts, [&](const Toast& t) { return t.until <= now; });
}

}  // namespace kavro_editor::app
