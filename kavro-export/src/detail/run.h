// One run of an export over one span, and what an export gives back once it ends.
#pragma once

#include "kavro_export/job.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>

namespace kavro_export::detail {

/// `job::run_with` without giving back what the run kept: a series of runs gives it back once, at its end.
[[nodiscard]] tl::expected<job::ExportResult, job::ExportError> run_span(const job::ExportJob& job,
                                                                         std::optional<std::pair<double, double>> range,
                                                                         const std::string& name,
                                                                         const job::ProgressFn& progress,
                                                                         const std::atomic<bool>& cancel);

/// Gives back, when it goes, what an export kept for its own speed: the recycler's free pictures and the memory the
/// allocator held free for the export's threads. Made before the export's work, so that it goes after all of it,
/// however the export ends.
struct GivesBackAtEnd {
    GivesBackAtEnd() = default;
    ~GivesBackAtEnd();
    GivesBackAtEnd(const GivesBackAtEnd&) = delete;
    GivesBackAtEnd& operator=(const GivesBackAtEnd&) = delete;
};

}  // namespace kavro_export::detail
