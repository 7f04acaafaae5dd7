// The export's worker: it runs the job, reports its progress through the shared cells (waking the UI thread at
// most every 100 ms), logs its timing and sends the one outcome.
#include "editor/export_window/run_parts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "kavro_core/utf8.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/os.h"
#include "kavro_os/notify.h"
#include "kavro_text/captions/cues.h"

namespace kavro_editor::editor::export_window::run_parts {

namespace fs = std::filesystem;

namespace {

/// The worker asks for a frame at most this often while it reports.
constexpr std::int64_t WAKE_EVERY_MS = 100;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Asks the UI thread for a frame unless one was asked for within the last 100 ms; the running card asks for a
// frame every 100 ms itself, so a skipped request is never lost for longer.
void wake_soon(Cells& cells, const std::function<void()>& wake) {
    const std::int64_t now = now_ms();
    std::int64_t last = cells.woke_at_ms.load();
    if (now - last >= WAKE_EVERY_MS && cells.woke_at_ms.compare_exchange_strong(last, now)) {
        wake();
    }
}

Outcome work(const job::ExportJob& export_job, const std::vector<std::pair<double, double>>& targets, Cells& cells,
             const std::function<void()>& wake) {
    const auto report = [&](const Progress& p) {
        {
            const std::lock_guard lock(cells.progress_lock);
            cells.progress = p;
        }
        wake_soon(cells, wake);
    };
    if (!targets.empty()) {
        auto each = job::run_each(
            export_job, targets,
            [&](std::size_t k, const Progress& p) {
                cells.index.store(static_cast<std::uint32_t>(k));
                report(p);
            },
            cells.cancel);
        if (!each) {
            return tl::make_unexpected(each.error());
        }
        return std::make_pair(std::move(each->result), std::move(each->paths));
    }
    auto one = job::run_with(export_job, export_job.range, export_job.name, report, cells.cancel);
    if (!one) {
        return tl::make_unexpected(one.error());
    }
    return std::make_pair(std::move(*one), std::vector<fs::path>{});
}

// The worker's job: the export, and the one outcome it sends. Asked to stop (the run is dropped), it cancels.
Outcome run_worker(const job::ExportJob& export_job, const std::vector<std::pair<double, double>>& targets,
                   Cells& cells, const std::function<void()>& wake, const std::function<void()>& write_prefs,
                   const std::stop_token& stop) {
    const std::stop_callback cancel(stop, [&cells] { cells.cancel.store(true); });
    Outcome outcome = tl::make_unexpected(ExportError::failed("The export stopped."));
    try {
        // The remembered settings are written here: a write with its flush to disk can take a frame or more.
        write_prefs();
        outcome = work(export_job, targets, cells, wake);
        if (outcome && outcome->first.timing.frames > 0) {
            applog::line(outcome->first.stage_line());
        }
    } catch (...) {
        // Anything thrown below is a fault of the engine; the user learns that the export stopped.
        outcome = tl::make_unexpected(ExportError::failed("The export stopped."));
    }
    return outcome;
}

}  // namespace kavro_editor::editor::export_window::run_parts
