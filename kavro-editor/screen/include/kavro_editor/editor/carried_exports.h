#pragma once
// The exports that go on after their project was left. An export in the background works from a copy of the
// document taken at its start, so leaving its project does not end it: the application, which outlives every
// editor, keeps it until it ends and tells how it ended on whatever page is shown; opening the project again
// before that gives the export back to the project's export window, still in the background.

#include <memory>
#include <vector>

namespace kavro_editor::editor {

struct Services;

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
    /// Gives the open project's export, when one is kept, back to its export window, in the background.
    void give_back(const Services& host);
    /// Each frame: every kept export whose worker has finished is joined and dropped, and its end is told (toast,
    /// done sound, the desktop's notice while the window is not in front). The UI thread never waits on a worker.
    void poll(const Services& host);
    /// Whether an export is kept (it may have just ended and not been polled yet).
    [[nodiscard]] bool any() const { return !carried_.empty(); }

  private:
    struct Carried;
    std::vector<std::unique_ptr<Carried>> carried_;
};

}  // namespace kavro_editor::editor
