// Exports kept by the application after their project was left: taken out of the window as the editor goes,
// polled every frame on any page, and given back to the window when their project is opened again.
#include "kavro_editor/editor/carried_exports.h"

#include <algorithm>

#include "editor/export_window/run_parts.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/os.h"

namespace kavro_editor::editor {

struct CarriedExports::Carried {
    std::string project;  ///< the id of the project it exports
    export_window::Running run;
    bool done_sound = false;  ///< the run's settings ask for the done sound
};

CarriedExports::CarriedExports() = default;
CarriedExports::~CarriedExports() = default;
CarriedExports::CarriedExports(CarriedExports&&) noexcept = default;
CarriedExports& CarriedExports::operator=(CarriedExports&&) noexcept = default;

void CarriedExports::take(const Services& host) {
    const auto parts = export_window::open_parts(host);
    if (!parts || !parts->win || !parts->win->running) {
        return;
    }
    auto carried = std::make_unique<Carried>();
    carried->project = parts->session.id;
    carried->run = std::move(*parts->win->running);
    carried->done_sound = parts->win->settings.done_sound;
    parts->win->running.reset();
    carried_.push_back(std::move(carried));
}

void CarriedExports::give_back(const Services& host) {
    const auto parts = export_window::open_parts(host);
    if (!parts) {
        return;
    }
    const auto it =
        std::find_if(carried_.begin(), carried_.end(), [&](const auto& c) { return c->project == parts->session.id; });
    if (it == carried_.end()) {
        return;
    }
    // A fresh editor has no window yet: it is made as the Export button makes it, then hidden again.
    if (!parts->win) {
        export_window::open(host);
    }
    if (!parts->win || parts->win->running) {
        return;  // the window already runs an export of its own: the kept one ends where it is
    }
    parts->win->running = std::move((*it)->run);
    parts->win->background = true;
    carried_.erase(it);
}

void CarriedExports::poll(const Services& host) {
    for (auto it = carried_.begin(); it != carried_.end();) {
        Carried& carried = **it;
        std::optional<export_window::Outcome> sent = carried.run.cells->outcome.try_receive();
        if (!sent) {
            ++it;
            continue;
        }
        carried.run.worker.join();
        const export_window::Outcome& outcome = *sent;
        export_window::run_parts::Said said = export_window::run_parts::background_said(carried.run, outcome);
        if (outcome && carried.done_sound) {
            os::done_sound();
        }
        export_window::run_parts::notify_when_away(host, carried.run, outcome, said);
        it = carried_.erase(it);
        if (said) {
            host.toasts.toast(said->first, said->second);
        }
    }
}

}  // namespace kavro_editor::editor
