#pragma once
// The exports that go on after their project was left. An export in the background works from a copy of the
// document taken at its start, so leaving its project does not end it: the application, which outlives every
// editor, keeps it until it ends and tells how it ended on whatever page is shown, and keeps how it ended for the
// editor's state and a caller waiting for it; opening the project again gives the export back to the project's
// export window, still in the background, running or ended.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_export/job.h"

namespace kavro_editor::editor {

struct Services;

namespace export_window {
struct Running;
}  // namespace export_window

/// A kept export as the editor's state tells it: while it runs its run, once it ended how it ended.
struct CarriedView {
    std::string project;  ///< the id of the project it exports
    std::filesystem::path folder;
    const export_window::Running* running = nullptr;
    const tl::expected<kavro_export::job::ExportResult, kavro_export::job::ExportError>* ended = nullptr;
    const std::vector<std::string>* rows = nullptr;  ///< the rows it leaves out, as `rows_left_out` says them
};

class CarriedExports {
  public:
    CarriedExports();
    /// Exports still at work are asked to stop and waited for, so that the engine removes their partial files and
    /// no thread outlives the application.
    ~CarriedExports();
    CarriedExports(CarriedExports&&) noexcept;
    CarriedExports& operator=(CarriedExports&&) noexcept;
    CarriedExports(const CarriedExports&) = delete;
    CarriedExports& operator=(const CarriedExports&) = delete;

    /// Takes the running export, if any, out of the open project's window as the project is left.
    void take(const Services& host);
    /// Gives the open project's export, when one is kept, back to its export window, in the background: a running
    /// one to go on there, an ended one as the window's result.
    void give_back(const Services& host);
    /// Each frame: every kept export whose worker has finished is joined and kept as ended, and its end is told
    /// (toast, done sound, the desktop's notice while the window is not in front). The UI thread never waits on a
    /// worker.
    void poll(const Services& host);
    /// Whether an export is kept at work (it may have just ended and not been polled yet).
    [[nodiscard]] bool any() const;
    /// The kept export of `project`, running or ended; none when none is kept.
    [[nodiscard]] std::optional<CarriedView> of(std::string_view project) const;
    /// The kept export taken or ended last, of whichever project; none when none is kept.
    [[nodiscard]] std::optional<CarriedView> last() const;

  private:
    struct Carried;
    /// Oldest first: the last is the one taken or ended last.
    std::vector<std::unique_ptr<Carried>> carried_;
};

}  // namespace kavro_editor::editor
