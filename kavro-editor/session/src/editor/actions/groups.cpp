// Layer groups: grouping and ungrouping the picked layers, picking a whole group, and moving or copying a group in
// time as one step. Membership lives in each layer's kept "group" text (see kavro_core::edits::groups).
#include <fmt/format.h>

#include <algorithm>

#include "editor/actions/common.h"
#include "kavro_core/edits/groups.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace groups = kavro_core::edits::groups;

bool is_lyric_word(const kavro_core::overlays::Overlay& layer) { return layer.is_lyric_line(); }

}  // namespace

// False means only that no overlay was picked. A refusal that shows its own message returns true,
// as does a finished grouping, so a caller can't read true as proof that a group was made.
bool SessionClips::group_selected() {
    const std::vector<std::string> ids = editing.pick.overlays();
    if (ids.empty()) {
        return false;
    }
    if (ids.size() == 1) {
        say("Select two or more overlays (Ctrl-click) to group them.");
        return true;
    }
    // One lyric word among the picked layers refuses the whole group. This runs before the edit,
    // so a refusal leaves no step behind.
    for (const auto& o : doc.overlays) {
        if (std::find(ids.begin(), ids.end(), o.id) != ids.end() && is_lyric_word(o)) {
            say("A lyric video's words can't be grouped.");
            return true;
        }
    }
    const std::string group = groups::new_group_id();
    edit({.label = fmt::format("Grouped {} overlays", ids.size())}, [ids, group](Snapshot s) {
        s.overlays = groups::group_overlays(s.overlays, ids, group);
        return s;
    });
    return true;
}

// The members gathered here serve the label and the check for nothing to do; the change itself
// gets the picked ids. Returns false without an edit when no picked layer has a group.
bool SessionClips::ungroup_selected() {
    const std::vector<std::string> ids = editing.pick.overlays();
    std::vector<std::string> members;
    for (const auto& o : doc.overlays) {
        if (std::find(ids.begin(), ids.end(), o.id) != ids.end() && o.group()) {
            const auto group = groups::group_members(doc.overlays, o.id);
            members.insert(members.end(), group.begin(), group.end());
        }
    }
    if (members.empty()) {
        return false;
    }
    // Two picked layers of one group each bring in all its members: for a group of three that is
    // six ids, cut back to three. The sort comes first because std::unique drops only neighbouring
    // duplicates.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return edit({.label = fmt::format("Ungrouped {} overlays", members.size())}, [ids](Snapshot s) {
        s.overlays = groups::ungroup_overlays(s.overlays, ids);
        return s;
    });
}

void SessionClips::pick_with_group(std::string_view id) {
    Pick pick;
    pick.overlay = std::string(id);
    for (std::string& member : groups::group_members(doc.overlays, id)) {
        // The layer asked for is already the pick's main overlay, so only the others go in the
        // set.
        if (member != id) {
            pick.overlay_set.insert(std::move(member));
        }
    }
    editing.pick = std::move(pick);
}

bool SessionClips::move_group_by(std::string_view id, double offset) {
    const std::vector<std::string> members = groups::group_members(doc.overlays, id);
    // Worked out on the open document before any edit, so a move with no room ends in a message
    // and not in an empty step.
    auto moved = groups::move_group(doc.overlays, members, offset, doc.project.duration);
    if (!moved) {
        say("No room for the group there.");
        return false;
    }
    return edit({.label = fmt::format("Moved a group of {}", members.size())},
                [list = std::move(*moved)](Snapshot s) mutable {
                    s.overlays = std::move(list);
                    return s;
                });
}

bool SessionClips::copy_group_by(std::string_view id, double offset) {
    const std::size_t n = groups::group_members(doc.overlays, id).size();
    // The ids are made up front, one for each member, because they are needed again after the edit
    // to pick the copy. copy_group asks for them by index.
    std::vector<std::string> new_ids;
    for (std::size_t i = 0; i < n; ++i) {
        new_ids.push_back("ov-" + kavro_core::names::short_id());
    }
    auto copied = groups::copy_group(
        doc.overlays, id, [&new_ids](std::size_t i) { return new_ids.at(i); }, groups::new_group_id(), offset,
        doc.project.duration);
    if (!copied) {
        return false;
    }
    const bool done =
        edit({.label = fmt::format("Copied a group of {}", n)}, [list = std::move(*copied)](Snapshot s) mutable {
            s.overlays = std::move(list);
            return s;
        });
    // Must follow the edit: pick_with_group looks the members up in doc.overlays, which holds the
    // copies only once the step is done.
    if (done) {
        pick_with_group(new_ids.front());
    }
    return done;
}

}  // namespace kavro_editor::editor
