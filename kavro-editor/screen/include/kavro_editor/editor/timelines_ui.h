#pragma once
// What the editor keeps of the project's named timelines while the project is open: the tab menu, the renaming,
// the delete confirmation, the media-item menu, and the undo histories and playheads of the timelines that are not
// open. Dropped with the editor; never saved.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "kavro_core/edits/history.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor {

struct TimelinesUi {
    /// The open tab menu: the tab's id and where it opens (screen points).
    struct Menu {
        std::string id;
        std::pair<float, float> at{0, 0};
    };
    /// The tab whose name is being typed, and the text so far.
    struct Rename {
        std::string id;
        std::string text;
    };
    std::optional<Menu> menu;
    std::optional<Rename> rename;
    std::optional<std::string> delete_ask;  ///< the timeline whose deletion waits for the person's answer
    /// The undo histories of the timelines that are not open, by timeline id (the open one's is the editor's).
    std::map<std::string, kavro_core::edits::history::History<edit::Snapshot>> left_histories;
    std::map<std::string, double> left_playheads;  ///< seconds, by timeline id, as each was last left
    /// What a timeline left in this session held, as the editor had it: opened again, it goes in as it was rather
    /// than being read back from its stored part (which was written from it when it was left).
    struct Left {
        edit::Snapshot snapshot;
        double duration = 0;
        std::optional<bool> frame_original;
    };
    std::map<std::string, Left> left_states;            ///< by timeline id
    std::optional<std::pair<float, float>> media_menu;  ///< the open media-item menu's anchor
};

}  // namespace kavro_editor::editor
