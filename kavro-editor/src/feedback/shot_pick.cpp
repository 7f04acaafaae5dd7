// The feedback's screenshots: dragging over the part of the window to capture, and the window's picture of a
// whole-window or area request.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "feedback/shot_pick.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/feedback/panel.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/menu_panel.h"

namespace kavro_editor::feedback::panel {
namespace {

constexpr std::string_view NO_SHOT = "The screenshot couldn\u2019t be taken.";

}  // namespace

namespace detail {

bool capture(app::PageServices& app, FeedbackUi& fb) {
    auto& window = app.gui().window();
    if (!fb.pick.asked) {
        fb.pick.asked = true;
        // The callback holds its own copies of `got` and the waker and refers to neither `fb` nor
        // `app`, so it doesn't depend on them when the picture arrives later. The inner block
        // releases the mutex before the wake, so a woken frame needn't wait for it.
        window.request_screenshot([got = fb.got, wake = window.waker()](kavro_os::window::Image picture) {
            {
                const std::lock_guard lock(got->mutex);
                got->picture = std::move(picture);
            }
            if (wake) {
                wake();
            }
        });
        window.repaint_after(std::chrono::milliseconds(0));
        return false;
    }
    auto picture = fb.take_got();
    if (!picture) {
        // No picture yet: look again in about one frame's time, even if no wake arrives.
        window.repaint_after(std::chrono::milliseconds(16));
        return false;
    }
    // Copied before the reset because `shot_jpeg` still needs the request. Resetting ahead of the
    // conversion also ends the request when that fails, so the user gets one message and the panel
    // returns.
    const ShotPick pick = fb.pick;
    fb.pick = {};
    if (auto jpeg = shot_jpeg(*picture, pick, window.pixels_per_point())) {
        fb.add_shot(std::move(*jpeg));
    } else {
        app.toast(NO_SHOT, true);
    }
    return true;
}

}  // namespace detail

bool take_keys(FeedbackUi& fb, ui::Gui& gui) {
    // The kind is tested first, so Escape is left for others unless an area is being picked.
    if (fb.pick.kind != ShotPick::Kind::Picking || !menu_panel::take_escape(gui)) {
        return false;
    }
    fb.pick = {};
    return true;
}

void picking(app::PageServices& app, FeedbackUi& fb, const ui::Ui& ui, const ui::Rect& window) {
    const ui::Ui area = ui::begin_floating(ui.gui(), "fb-pick", window);
    const auto r =
        widgets::hit(area, window, area.id_of("fb-pick-layer"), "Select an area to capture", widgets::Sense::Click);
    ui::fill_rect(area, window, ui::Color{0, 0, 0, 90});
    const std::string_view hint = "Drag over the part you want \u00b7 Esc to cancel";
    const fonts::FontId font = fonts::jk(600, 13);
    const float tw = widgets::text_width(area, hint, font);
    const float cy = window.min_y + 36;
    const ui::Rect pill{window.center_x() - (tw + 32) / 2, cy - 17, window.center_x() + (tw + 32) / 2, cy + 17};
    ui::fill_rect(area, pill, ui::Color{0, 0, 0, 200}, 17);
    widgets::text(area, widgets::CENTER, hint, font, ui::WHITE, window.center_x(), cy, 0);

    const auto at = ui::pointer();
    // The first press sets the start, and a recognised drag sets it again; later movement only
    // changes `latest`. Without a pointer position both points keep their values.
    if ((r.drag_started || (r.pressed && !fb.pick.start)) && at) {
        fb.pick.start = at;
    }
    if ((r.dragged || r.pressed) && at) {
        fb.pick.latest = at;
    }
    std::optional<ui::Rect> spanned;
    if (fb.pick.start && fb.pick.latest) {
        const auto [x0, y0] = *fb.pick.start;
        const auto [x1, y1] = *fb.pick.latest;
        // Puts the corners in order, so a drag in any direction works: from (200, 150) to (80, 90)
        // gives x 80 to 200 and y 90 to 150.
        spanned = ui::Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        ui::stroke_rect(area, *spanned, ui::WHITE, 0, 1.5f);
    }
    ui::end_floating();

    const bool ended = (r.drag_stopped || r.clicked) && fb.pick.start;
    // Escape is tested before the end of the drag, so it wins when both fall in the same frame.
    if (menu_panel::take_escape(app.gui())) {
        fb.pick = {};
    } else if (ended) {
        if (spanned && spanned->width() >= MIN_PICK && spanned->height() >= MIN_PICK) {
            // Cuts off what was dragged past the window: in a window that ends at x 800, a drag to
            // 830 ends at 800.
            const ui::Rect cut{std::max(spanned->min_x, window.min_x), std::max(spanned->min_y, window.min_y),
                               std::min(spanned->max_x, window.max_x), std::min(spanned->max_y, window.max_y)};
            fb.pick = {};
            fb.pick.kind = ShotPick::Kind::Area;
            fb.pick.area = cut;
        } else {
            // A plain click or a tiny drag only clears the points, and picking goes on.
            fb.pick = {};
            fb.pick.kind = ShotPick::Kind::Picking;
        }
    }
    app.gui().window().repaint_after(std::chrono::milliseconds(16));
}

}  // namespace kavro_editor::feedback::panel
