#pragma once
// What the editor screen, its panels and its windows reach of the program around them: short messages, file
// dialogs, the preferences, the settings sheet and the open project as the application holds it. The application
// implements these; the screen never sees the application object. All of them are for the UI thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/services.h"
#include "kavro_editor/ui.h"
#include "kavro_media/import.h"

namespace kavro_editor::prefs {
struct Prefs;
}

namespace kavro_editor::editor {

class Dialogs;

class EditorState;

/// Short messages that disappear by themselves.
class Toasts {
  public:
    virtual ~Toasts() = default;
    /// Shows a toast; a flagged one lasts longer and is written to the log.
    virtual void toast(std::string_view text, bool flagged) = 0;
};

/// The user's preferences, which the application loads and writes.
class Preferences {
  public:
    virtual ~Preferences() = default;
    [[nodiscard]] virtual kavro_editor::prefs::Prefs& prefs() = 0;
    /// Writes the preferences now.
    virtual void save() = 0;
    /// The preferences as they are now, for another thread to write once: an older copy never replaces a newer
    /// file.
    [[nodiscard]] virtual std::function<void()> writer() const = 0;
};

/// The open project as the application holds it: its editor, and the work the application does for it (files read
/// into its media folder, on jobs or at once), leaving it, and keeping it as a template.
class OpenProject {
  public:
    virtual ~OpenProject() = default;
    /// The open project's editor; null when none is open (also right after the screen left the project).
    [[nodiscard]] virtual EditorState* editor() = 0;
    /// Leaves the project: a running export goes on, what is pending is saved, and home is shown.
    virtual void close() = 0;
    /// Asks for pictures and videos and adds them to the media bin.
    virtual void import_dialog() = 0;
    /// Asks for a folder and adds the media of its tree to the bin.
    virtual void import_folder() = 0;
    /// Adds the media of the tree under `folder` to the bin.
    virtual void import_tree(const std::filesystem::path& folder) = 0;
    /// Adds files to the bin, and with `place` also onto the end of the main track.
    virtual void import(std::vector<std::filesystem::path> files, bool place) = 0;
    /// Asks for a picture or video that replaces the media of the clip `target`, as one undoable step.
    virtual void replace_clip(const details::Target& target) = 0;
    /// Reads one file into the project's media folder at once; empty without a project.
    [[nodiscard]] virtual kavro_media::import::ReadFiles read_one(const std::filesystem::path& file) = 0;
    /// Keeps the project as a video template and says so.
    virtual void save_as_template() = 0;
    /// The program's data folder (the brand kit lives there).
    [[nodiscard]] virtual const std::filesystem::path& data_folder() const = 0;
    /// The editor's left panel in the last frame, where files dropped on the window are taken in.
    [[nodiscard]] virtual std::optional<ui::Rect>& left_panel() = 0;
};

/// The services the editor screen is drawn with, held by the application for as long as it runs.
struct Services {
    Toasts& toasts;
    Dialogs& dialogs;
    Preferences& prefs;
    services::Sheets& sheets;
    OpenProject& project;
    ui::Gui& gui;
    Network& net;
    /// The account backup of projects, whose state of the open project the details panel shows.
    services::Cloud& cloud;
};

}  // namespace kavro_editor::editor
