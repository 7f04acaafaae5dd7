#pragma once
// Smooth playback copies: the preview plays a project's own clips from lighter copies when their files are hard to
// play live — a big clip (short side above 1080) scaled down when "proxies" is on, a clip slow to jump around in
// (not H.264, or key frames more than 2 s apart) at full size with dense key frames when "smoothCopies" is on.
// Copies are made in the background, one at a time, by one worker per open project, into the project's `cache`
// folder; the player opens the copy as soon as its file exists, the clip's own file until then. Only the preview
// reads through this registry: export and every other reader use the clips' own files.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "kavro_core/preferences.h"
#include "kavro_render/read_paths.h"

namespace kavro_editor::editor::copies {

namespace fs = std::filesystem;

struct NotNeeded {
    bool operator==(const NotNeeded&) const = default;
};
struct Making {
    double done = 0;  ///< 0 to 1
    bool operator==(const Making&) const = default;
};
struct Ready {
    bool operator==(const Ready&) const = default;
};
struct Failed {
    bool operator==(const Failed&) const = default;
};
/// Where a clip's copy stands.
using CopyState = std::variant<NotNeeded, Making, Ready, Failed>;

/// Whether `path` is one of the project's own clips: inside P/media, not inside P/media/stock (compared component
/// by component).
[[nodiscard]] bool is_own_clip(const fs::path& project, const fs::path& path);

/// The copy of `source`: P/cache/proxy-NAME.mp4, NAME its file name with every character but ASCII letters, digits,
/// "-", "." and "_" made "_", at most 120 characters; a clip in a sub-folder of P/media has a short mark of its
/// folder after NAME, so that two clips of one name never share a copy.
[[nodiscard]] fs::path copy_path(const fs::path& project, const fs::path& source);

/// Where a copy is written before it is complete: the copy path ending in ".part.mp4".
[[nodiscard]] fs::path partial_path(const fs::path& copy);

/// Makes the copy of `source` at `copy` under `settings` on the calling thread: `NotNeeded`, `Ready` or `Failed`,
/// with `report` told the share done; none when nothing is to be recorded (a clip that cannot be read, or a copy
/// stopped by `stop`).
[[nodiscard]] std::optional<CopyState> make_one(const fs::path& source, const fs::path& copy,
                                                const kavro_core::preferences::EditSettings& settings,
                                                const std::atomic<bool>& stop,
                                                const std::function<void(double)>& report);

/// The registry of one open project's copies, made and read under the edit settings in force; the player owns one and
/// hands it to its drawers, which ask it from their thread.
class Copies final : public kavro_render::sources::ReadPaths {
  public:
    /// `wake` asks the UI for a frame (after each state the worker records and each share it reports).
    explicit Copies(std::function<void()> wake = {});
    ~Copies() override;
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;

    /// The open project's folder, every frame; another folder stops the copy at work and starts afresh.
    void set_project(const fs::path& folder);
    /// Queues a copy of `source` when it may need one: once per clip and project.
    void consider(const fs::path& source);
    /// The file the player opens for `source`: its copy when either setting is on and the copy's file exists, else
    /// `source`. Considers the clip first.
    [[nodiscard]] fs::path read_path(const fs::path& source) override;
    [[nodiscard]] std::uint64_t generation() const override;
    /// The state of `source`'s copy; none before the worker dealt with it.
    [[nodiscard]] std::optional<CopyState> state_of(const fs::path& source) const;

  private:
    struct Run;  // one project's worker, queue, states and stop flag
    mutable std::mutex mutex_;
    std::function<void()> wake_;
    std::optional<fs::path> project_;
    std::set<fs::path> seen_;
    std::shared_ptr<Run> run_;
    std::vector<std::shared_ptr<Run>> retired_;  // workers of earlier projects, stopping
    std::shared_ptr<std::atomic<std::uint64_t>> generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace kavro_editor::editor::copies
