// `kavro --export-bench <project folder> [seconds]`: the export pipeline timed on a real project, without the
// window, the lock or the log. With KAVRO_EXPORT_BENCH_KEEP set to a file path, the exported video is kept there
// (to compare its frames with a peer's); otherwise it is removed with the scratch folder. With KAVRO_EXPORT_BENCH_RUNS
// set to a count, the same export is made that many times one after another in this process, each line followed by
// the process's resident memory before the first export and after each one, as the system counts it: an editor
// that exports again and again must hold no more after the last export than after the first.
#include "kavro_editor/launch.h"

#include "kavro_core/editor_doc.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_core/utf8.h"
#include "kavro_export/job.h"

#include "kavro_os/fs.h"
#include "kavro_os/process.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kavro_editor::launch {

namespace {

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double resident_mib() {
    const auto bytes = kavro_os::process::resident_bytes();
    return bytes ? static_cast<double>(*bytes) / (1 << 20) : 0.0;
}

// How many exports to make one after another: 1 unless KAVRO_EXPORT_BENCH_RUNS gives another count (at most 1000).
int bench_runs() {
    const char* text = std::getenv("KAVRO_EXPORT_BENCH_RUNS");
    if (text == nullptr || *text == '\0') return 1;
    const long n = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp(n, 1L, 1000L));
}

}  // namespace

int export_bench(const std::string& project_folder, double seconds) {
    namespace fs = std::filesystem;
    // A trailing separator still names the project: the last plain component is used.
    fs::path folder = fs::path(project_folder).lexically_normal();
    if (folder.has_filename() == false && folder.has_parent_path()) folder = folder.parent_path();
    const std::string id = kavro_core::utf8::lossy(folder.filename().string());
    if (project_folder.empty() || id.empty() || id == "." || id == ".." || !folder.has_parent_path() ||
        folder.parent_path() == folder) {
        say("export-bench: give a project folder");
        return 2;
    }
    kavro_core::store::Store store(folder.parent_path(), kavro_core::utc::system_clock());
    auto opened = store.open(id);
    if (!opened) {
        say(fmt::format("export-bench: {}", opened.error().message));
        return 2;
    }
    kavro_export::job::ExportJob job;
    job.doc = kavro_core::editor_doc::EditorDoc::make(opened->take_project(), folder);
    job.folder = fs::temp_directory_path() / fmt::format("kavro-export-bench-{}", kavro_os::process_id());
    job.name = "bench";
    job.settings =
        kavro_export::settings::ExportSettings::defaults(job.doc.project.options.quality, job.doc.frame_rate());
    const double end = std::min(seconds, job.doc.project.duration);

    const std::atomic<bool> cancel{false};
    const int runs = bench_runs();
    const double resident_before = resident_mib();
    double resident_first = 0;
    tl::expected<kavro_export::job::ExportResult, kavro_export::job::ExportError> result;
    for (int run = 1; run <= runs; ++run) {
        // Each run writes under its own name: a name already taken would be exported as "bench 2" and so on.
        job.name = runs == 1 ? "bench" : fmt::format("bench-{}", run);
        result = kavro_export::job::run_with(
            job, std::make_pair(0.0, end), job.name, [](const kavro_export::job::Progress&) {}, cancel);
        if (!result) {
            say(fmt::format("export-bench: {}", result.error().debug()));
            return 1;
        }
        // The line gives the export's wall time and rate itself.
        say(result->stage_line());
        if (runs > 1) {
            const double resident = resident_mib();
            if (run == 1) resident_first = resident;
            say(fmt::format("resident: {:.1f} MiB before the first export, {:.1f} MiB after export {} of {}",
                            resident_before, resident, run, runs));
        }
    }
    if (runs > 1) {
        say(fmt::format("resident after the last export: {:.1f} MiB, after the first {:.1f} MiB ({:+.1f} MiB)",
                        resident_mib(), resident_first, resident_mib() - resident_first));
    }
    int status = 0;
    std::error_code ec;
    if (const char* keep = std::getenv("KAVRO_EXPORT_BENCH_KEEP"); keep != nullptr && *keep != '\0') {
        if (!result->video) {
            say("export-bench: the export made no video to keep");
            status = 1;
        } else {
            fs::copy_file(*result->video, fs::path(keep), fs::copy_options::overwrite_existing, ec);
            if (ec) {
                say(fmt::format("export-bench: the video could not be kept at {} ({})", keep, ec.message()));
                status = 1;
            }
        }
    }
    fs::remove_all(job.folder, ec);
    return status;
}

}  // namespace kavro_editor::launch
