#pragma once
// The state of the export window: the settings being edited, where the files go, which stretch of the video is
// exported, the user's presets, the transient state of the settings form, and the export running in the
// background with its outcome. The editor state holds one while the window exists (shown, or hidden while its
// export goes on).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/export_player.h"
#include "kavro_editor/ui.h"
#include "kavro_export/job.h"
#include "kavro_export/settings.h"

namespace kavro_editor::editor::export_window {

using kavro_export::job::ExportError;
using kavro_export::job::ExportResult;
using kavro_export::job::Part;
using kavro_export::job::Progress;
using kavro_export::settings::ExportSettings;

/// One option of a drop-down list of the settings form.
struct Opt {
    std::string value;                ///< what `apply` receives when the option is picked
    std::string title;                ///< the option's name as shown
    std::optional<std::string> hint;  ///< a second line describing the option
    std::optional<std::string> note;  ///< why the option cannot be chosen; such an option is greyed out

    /// The line a drop-down list shows: "{title} — {note}", else "{title} — {hint}", else the title.
    [[nodiscard]] static std::string label(const Opt& opt);
};

/// The latest live picture of a running export: RGBA, 4 bytes per pixel.
struct LivePicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

/// What the worker of an export ends with: the result and the paths written per span (empty for one target).
using Outcome = tl::expected<std::pair<ExportResult, std::vector<std::filesystem::path>>, ExportError>;

/// The cells a running export shares between its worker and the UI thread. Locks are held for a copy only.
struct Cells {
    std::mutex progress_lock;
    Progress progress;  ///< guarded by `progress_lock`
    std::mutex picture_lock;
    std::optional<LivePicture> picture;       ///< guarded by `picture_lock`
    std::atomic<bool> cancel{false};          ///< set too when the worker is asked to stop
    std::atomic<std::uint32_t> index{0};      ///< 0-based number of the target being made
    std::atomic<std::uint64_t> pictures{0};   ///< live pictures delivered so far
    std::atomic<std::int64_t> woke_at_ms{0};  ///< steady-clock time of the worker's last repaint request
    /// What the run leaves out because its files are gone, as the engine found before its first frame (only
    /// `missing` and `unheard` are set); guarded by `progress_lock`.
    ExportResult gone;
    kavro_core::work::Channel<Outcome> outcome;  ///< the worker's one message, sent as it ends
};

/// What the window showed and the project kept before a call set its own options and started an export: put back
/// when that export fails, so that the next export is not made with the options of a call that failed.
struct Before {
    ExportSettings settings;
    std::filesystem::path folder;
    std::string name;
    bool in_out = false;
    bool selection = false;
    bool each = false;
    std::optional<kavro_core::json::Value> kept_settings;  ///< the project's "exports" entry; none when it had none
    std::optional<kavro_core::json::Value> kept_folder;    ///< its "exportFolders" entry; none when it had none
};

/// A running export as the window holds it (or, once its project was left, the application). Dropped while its
/// worker works (the app closes), it cancels the export and waits for it, so that the engine removes its partial
/// files and no thread outlives the app.
struct Running {
    std::vector<Part> parts;         ///< what this run makes, in order
    std::string name;                ///< the window's file name at start
    std::vector<std::string> files;  ///< the planned file names at start
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<Cells> cells = std::make_shared<Cells>();
    kavro_core::work::Job worker;  ///< sends its outcome on `cells->outcome`
    std::uint32_t targets = 1;     ///< number of targets, at least 1
    std::optional<Before> before;  ///< what to put back when the run fails; none for a run started in the window
    std::vector<std::string> rows_left_out;  ///< the timeline rows the run leaves out, as `rows_left_out` says them

    /// The finished share of the whole run, 0 to 1.
    [[nodiscard]] float share() const;
};

/// What a running export is at, read in one go on the UI thread: its progress, whether it is being cancelled, the
/// 0-based target it makes, its finished share (0 to 1) and the seconds since it started.
struct RunNow {
    Progress p;
    bool cancelling = false;
    std::uint32_t index = 0;
    float share = 0;
    double elapsed = 0;

    [[nodiscard]] static RunNow of(const Running& run);
};

/// The cover preview drawn on a thread of its own, so that moving the cover slider never waits for a frame to be
/// drawn. One draw at a time; the drawer keeps its decoders between draws.
struct CoverWork;

/// How the project's last export ended, kept once the window that showed it let it go (closed, opened afresh or
/// set for another export): what the editor's state tells of that export until the next one starts.
struct Ended {
    tl::expected<ExportResult, ExportError> outcome;
    std::filesystem::path folder;
    std::vector<std::string> files;  ///< the names of the files written per span
    std::vector<std::string> rows;   ///< the rows its run left out, as `rows_left_out` says them
};

/// The state of the export window.
struct ExportWin {
    ExportSettings settings;
    std::filesystem::path folder;
    std::string name;                               ///< the export's name before it is made a base file name
    std::optional<std::pair<double, double>> span;  ///< the picked clips' span, when opened for the selection
    std::vector<std::pair<double, double>> spans;   ///< each picked clip's span at opening
    bool in_out = false;                            ///< range "In to out"
    bool selection = false;                         ///< range "Selected clips"
    bool each = false;                              ///< range "Each selected clip"
    std::vector<std::pair<std::string, kavro_core::json::Value>> presets;  ///< the user's presets, newest first
    std::optional<std::string> preset_name;  ///< present while the name of a new preset is typed
    std::string custom_text;                 ///< the custom bit-rate field
    std::optional<std::string> open_select;  ///< key of the drop-down whose list is open
    double cover_time = 0;
    std::optional<std::pair<double, ui::Texture>> cover_tex;
    std::shared_ptr<CoverWork> cover_work;  ///< the preview being drawn, made on first use
    std::optional<std::pair<std::uint64_t, ui::Texture>> live_tex;
    std::vector<std::string> langs;  ///< caption languages whose track has pages
    bool main_captions = false;
    std::optional<Running> running;
    std::optional<tl::expected<ExportResult, ExportError>> result;
    std::vector<std::string> result_files;
    std::vector<std::string> result_rows;  ///< the rows the result's run left out, as `rows_left_out` says them
    std::optional<export_player::ResultPlayer> player;  ///< plays the last result
    bool background = false;                            ///< hidden while its export goes on
};

}  // namespace kavro_editor::editor::export_window
