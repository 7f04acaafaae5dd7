// Exports kept by the application after their project was left: taken out of the window as the editor goes,
// polled every frame on any page, kept once ended for the editor's state, and given back to the window when their
// project is opened again.
#include "kavro_editor/editor/carried_exports.h"

#include <algorithm>

#include "editor/export_window/run_parts.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/os.h"

namespace kavro_editor::editor {

namespace {

/// How many ended exports are kept for the state: one for each project left during its export, within reason.
constexpr std::size_t MOST_ENDED = 16;

}  // namespace

struct CarriedExports::Carried {
    std::string project;  ///< the id of the project it exports
    std::filesystem::path folder;
    std::optional<export_window::Running> run;  ///< while it works
    std::optional<tl::expected<export_window::ExportResult, export_window::ExportError>> ended;
    std::vector<std::string> result_files;  ///< the names of the files written per span, once ended
    bool done_sound = false;                ///< the run's settings ask for the done sound

    [[nodiscard]] CarriedView view() const {
        return CarriedView{project, folder, run ? &*run : nullptr, ended ? &*ended : nullptr,
                           run ? &run->rows_left_out : &rows};
    }
    std::vector<std::string> rows;  ///< the rows it left out, once ended
};

CarriedExports::CarriedExports() = default;
CarriedExports::~CarriedExports() = default;
CarriedExports::CarriedExports(CarriedExports&&) noexcept = default;
CarriedExports& CarriedExports::operator=(CarriedExports&&) noexcept = default;

bool CarriedExports::any() const {
    return std::any_of(carried_.begin(), carried_.end(), [](const auto& c) { return c->run.has_value(); });
}

std::optional<CarriedView> CarriedExports::of(std::string_view project) const {
    for (auto it = carried_.rbegin(); it != carried_.rend(); ++it) {
        if ((*it)->project == project) {
            return (*it)->view();
        }
    }
    return std::nullopt;
}

std::optional<CarriedView> CarriedExports::last() const {
    if (carried_.empty()) {
        return std::nullopt;
    }
    return carried_.back()->view();
}

void CarriedExports::take(const Services& host) {
    const auto parts = export_window::open_parts(host);
    if (!parts) {
        return;
    }
    const bool working = parts->win && parts->win->running;
    // An outcome the window still shows is the project's last export, as it is once the window lets it go.
    if (!working) {
        export_window::keep_ended(*parts);
        if (!parts->ended) {
            return;
        }
    }
    // An earlier export of the project kept here is over: this one is what its state tells now.
    std::erase_if(carried_, [&](const auto& c) { return c->project == parts->session.id && !c->run; });
    auto carried = std::make_unique<Carried>();
    carried->project = parts->session.id;
    if (working) {
        auto& win = *parts->win;
        carried->folder = win.folder;
        carried->done_sound = win.settings.done_sound;
        carried->run = std::move(*win.running);
        win.running.reset();
    } else {
        // Ended already: kept for the state and for a caller still waiting for it.
        export_window::Ended& ended = *parts->ended;
        carried->folder = std::move(ended.folder);
        carried->ended = std::move(ended.outcome);
        carried->rows = std::move(ended.rows);
        carried->result_files = std::move(ended.files);
        parts->ended.reset();
    }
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
    Carried& carried = **it;
    auto& win = *parts->win;
    win.folder = carried.folder;
    if (carried.run) {
        win.running = std::move(*carried.run);
    } else if (carried.ended) {
        win.result = std::move(*carried.ended);
        win.result_rows = std::move(carried.rows);
        win.result_files = std::move(carried.result_files);
    }
    win.background = true;
    carried_.erase(it);
}

void CarriedExports::poll(const Services& host) {
    std::vector<std::unique_ptr<Carried>> ended_now;
    for (auto it = carried_.begin(); it != carried_.end();) {
        Carried& carried = **it;
        if (!carried.run) {
            ++it;
            continue;
        }
        std::optional<export_window::Outcome> sent = carried.run->cells->outcome.try_receive();
        if (!sent) {
            ++it;
            continue;
        }
        carried.run->worker.join();
        export_window::Outcome& outcome = *sent;
        export_window::run_parts::Said said = export_window::run_parts::background_said(*carried.run, outcome);
        if (outcome && carried.done_sound) {
            os::done_sound();
        }
        export_window::run_parts::notify_when_away(host, *carried.run, outcome, said);
        if (!outcome && outcome.error().kind == export_window::ExportError::Kind::Failed && carried.run->before) {
            // The options of a call whose export failed are not left for the project's next export.
            export_window::put_back(host, carried.project, nullptr, *carried.run->before);
        }
        carried.rows = std::move(carried.run->rows_left_out);
        if (outcome) {
            for (const auto& path : outcome->second) {
                if (path.has_filename()) {
                    carried.result_files.push_back(export_window::run_parts::file_name_of(path));
                }
            }
            carried.ended = std::move(outcome->first);
        } else {
            carried.ended = tl::make_unexpected(std::move(outcome.error()));
        }
        carried.run.reset();
        ended_now.push_back(std::move(*it));
        it = carried_.erase(it);
        if (said) {
            host.toasts.toast(said->first, said->second);
        }
    }
    // Kept last, as the exports that ended last.
    for (auto& ended : ended_now) {
        carried_.push_back(std::move(ended));
    }
    // The oldest ended exports go first once there are many.
    while (std::count_if(carried_.begin(), carried_.end(), [](const auto& c) { return !c->run; }) >
           static_cast<std::ptrdiff_t>(MOST_ENDED)) {
        carried_.erase(std::find_if(carried_.begin(), carried_.end(), [](const auto& c) { return !c->run; }));
    }
}

}  // namespace kavro_editor::editor
