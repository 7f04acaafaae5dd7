#pragma once
// Crash reports of this program: the hook that writes one when the process crashes, and the report of the last
// crash offered at the next start.

#include <filesystem>
#include <optional>
#include <string_view>

#include "kavro_core/crash.h"

namespace kavro_editor::crash_reports {

/// The program's version as reports give it.
[[nodiscard]] std::string_view version();

/// Installs the crash hook for the process: a crash writes "crash-report.json" into `data_folder` (made when
/// missing). Call once at start, on the main thread.
void install(const std::filesystem::path& data_folder);

/// Tells the hook which page is showing ("/", "/project", …), for the report. UI thread, once per frame.
void set_page(std::string_view page);

/// The report store of the data folder, measured against now.
[[nodiscard]] kavro_core::crash::CrashStore store_of(const std::filesystem::path& data_folder);

}  // namespace kavro_editor::crash_reports
