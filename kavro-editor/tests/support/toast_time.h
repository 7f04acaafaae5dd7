// The time a test's application shows its toasts on and expires them by.
#pragma once

#include "kavro_editor/app/app.h"
#include "kavro_editor/app/toasts.h"

namespace support {

/// Held still from the start: a toast stays until the test moves `now` past its end, however slowly a loaded
/// machine draws the frames before the test reads it.
struct ToastTime {
    kavro_editor::app::Clock::time_point now = kavro_editor::app::Clock::now();

    /// Makes `app` show and expire its toasts on `now`; this outlives the application.
    void hold(kavro_editor::app::KavroApp& app) {
        app.set_toast_clock([this] { return now; });
    }
    void advance(kavro_editor::app::Clock::duration by) { now += by; }
};

}  // namespace support
