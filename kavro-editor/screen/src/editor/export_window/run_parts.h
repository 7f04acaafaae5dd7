#pragma once
// What the export run's files share: the worker that runs the job (run_worker.cpp), which the run (run.cpp)
// starts, the words that tell how a run in the background ended (run.cpp, and carried.cpp for a run whose
// project was left), and the name a written file is shown by, in the plan of files (run_plan.cpp), the outcome
// (run.cpp) and the finished view (finished_view.cpp).

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/utf8.h"
#include "kavro_editor/editor/export_window.h"

namespace kavro_editor::editor::export_window::run_parts {

namespace job = kavro_export::job;

// Asks the UI thread for a frame unless one was asked for within the last 100 ms; the running card asks for a
// frame every 100 ms itself, so a skipped request is never lost for longer.
void wake_soon(Cells& cells, const std::function<void()>& wake);

// Runs the job over its range, or over each of `targets`, reporting its progress through `cells`.
Outcome work(const job::ExportJob& export_job, const std::vector<std::pair<double, double>>& targets, Cells& cells,
             const std::function<void()>& wake);

// The worker's job: the export, and the one outcome it sends. Asked to stop (the run is dropped), it cancels.
Outcome run_worker(const job::ExportJob& export_job, const std::vector<std::pair<double, double>>& targets,
                   Cells& cells, const std::function<void()>& wake, const std::function<void()>& write_prefs,
                   const std::stop_token& stop);

// A toast's text and whether it is flagged.
using Said = std::optional<std::pair<std::string, bool>>;

// How a run in the background ended, as the toast that tells it.
Said background_said(const Running& run, const Outcome& outcome);

// While the window is not in front, the desktop's notification tells the end (when the settings ask for it); with
// no notification service, `said` tells it when it says nothing else.
void notify_when_away(const Services& host, const Running& run, const Outcome& outcome, Said& said);

// The name of a written file as the window shows it.
inline std::string file_name_of(const std::filesystem::path& path) {
    return kavro_core::utf8::lossy(path.filename().string());
}

}  // namespace kavro_editor::editor::export_window::run_parts
