#pragma once
// The preferences document `kavro-editor.json` in the data folder. The home screen's fields are typed here; every
// other key of the document is kept as read and written back unchanged.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/templates.h"
#include "kavro_editor/home/view.h"

namespace kavro_editor::prefs {

/// The file name of the preferences document in the data folder.
inline constexpr const char* FILE_NAME = "kavro-editor.json";
/// How many ids "lastOpened" keeps.
inline constexpr std::size_t MAX_LAST_OPENED = 200;

struct Prefs {
    bool night = true;                                       ///< "night"
    bool list_view = false;                                  ///< "listView"
    home::view::SortKey sort = home::view::SortKey::Edited;  ///< "sort"
    bool sort_asc = false;                                   ///< "sortAsc"
    std::string next_shape = "original";                     ///< "nextShape": a frame text, or "original" for none
    std::vector<std::string> last_opened;                    ///< "lastOpened": most recently opened first
    std::vector<std::pair<std::string, double>> playheads;   ///< "playheads": (project id, seconds)
    /// "templates": the kept video templates, newest first (at most 20)
    std::vector<kavro_core::templates::VideoTemplate> templates;

    /// Reads the document of `data`; a missing, unreadable or malformed file (any typed field of the wrong form
    /// included, a damaged template among them) gives every preference its default.
    [[nodiscard]] static Prefs load(const std::filesystem::path& data);
    /// Writes the whole document atomically, pretty-printed; failures are not reported.
    void save(const std::filesystem::path& data) const;
    /// Puts `id` first in `last_opened`, removing its earlier place; keeps at most `MAX_LAST_OPENED`.
    void opened(std::string_view id);
    /// Keeps a project's playhead (seconds; not a finite positive number: 0) first in `playheads`, replacing its
    /// earlier entry; keeps at most `MAX_LAST_OPENED` projects.
    void keep_playhead(std::string_view id, double seconds);
    /// The saved playhead of a project in seconds; 0 when none is kept.
    [[nodiscard]] double playhead(std::string_view id) const;

    /// The keys this program does not type here, as JSON object text.
    std::string kept = "{}";
};

/// The interface zoom "uiScale" (0.5 to 3; 1 when absent or out of range).
[[nodiscard]] float ui_scale(const Prefs& prefs);

/// The edit settings that adding media reads, from the document's "edit" section; a missing or malformed value
/// gives its default.
struct EditSettings {
    double photo_seconds = 3;           ///< "photoSeconds": the length of a still picture placed on the main track
    double default_fps = 30;            ///< "defaultFps": the frame rate of new projects
    bool link_media = false;            ///< "linkMedia": leave picked media where it is instead of copying it in
    bool drop_frame = false;            ///< "dropFrame": the frame clock counts drop-frame timecode at 29.97 and 59.94
    std::optional<std::string> output;  ///< "output": the sound output device by name; none: the system default
    std::uint32_t render_cache_mb = 512;  ///< "renderCacheMb": 0, 256, 512 or 1024 MiB of drawn preview frames
    std::uint32_t cache_days = 30;        ///< "cacheDays": temporary files older than this go at start; 0 never
    std::uint32_t cache_limit_gb = 5;     ///< "cacheLimitGb": the oldest temporary files go beyond this size
    std::uint32_t many_frames = 10;       ///< "manyFrames": the frames of one many-frames step of the playhead keys
    bool notify = true;  ///< "notify": a system notice when an export ends while the program is in the background
    bool operator==(const EditSettings&) const = default;
};
[[nodiscard]] EditSettings edit_settings(const Prefs& prefs);

/// Installs the user's keymap stored under "shortcuts" as the keymap in force (cleaned of actions that no longer
/// exist). Returns the sentence to show when something is wrong with it: a damaged keymap (the built-in keys are
/// used, the stored value is kept as it is), or its clashes and unknown actions or keys.
std::optional<std::string> install_keymap(const Prefs& prefs);

}  // namespace kavro_editor::prefs
