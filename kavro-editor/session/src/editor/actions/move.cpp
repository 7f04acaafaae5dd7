// Moving or copying one music clip, effect clip or overlay to another time and track, as a drag ends.
#include <fmt/format.h>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
#include "kavro_core/edits/timed.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {

// Runs one move or copy through the list and wording of the clip kind that with_clip_kind hands
// in. The new list is built whole from the document's list first, so an unknown id or a clip that
// does not fit is refused before any edit. The edit then puts that list in, and the pick follows
// the placed clip once the edit has succeeded.
commands::Result Session::move_clip_to(ClipKind kind, std::string_view id, std::optional<std::uint64_t> lane, Copy copy,
                                       double start) {
    return actions::detail::with_clip_kind(kind, [&]<class Texts>(Texts) -> commands::Result {
        namespace timed = kavro_core::edits::timed;
        using Lists = typename Texts::Lists;
        const double limit = rules().latest_end();
        const auto& clips = Lists::of(doc);
        const auto* clip = actions::detail::find_id(clips, id);
        if (clip == nullptr) {
            return refuse();
        }
        std::string copy_id = std::string(Texts::ID_PREFIX) + kavro_core::names::short_id();
        auto moved = copy == Copy::Yes ? timed::copy(clips, id, lane, copy_id, start, limit)
                                       : timed::move(clips, id, lane, start, limit);
        if (!moved) {
            return refuse(Texts::no_room());
        }
        const std::string placed = copy == Copy::Yes ? copy_id : std::string(id);
        // The label reads both the old clip and the new list, so it is made before the list is
        // moved into the edit and the document changes.
        const std::string label = Texts::moved(copy, *clip, actions::detail::find_id(*moved, placed));
        auto done = commands::result_of(edit({.label = label}, [list = std::move(*moved)](Snapshot s) mutable {
            Lists::of(s) = std::move(list);
            return s;
        }));
        if (done) {
            editing.pick = Texts::pick(placed);
        }
        return done;
    });
}

}  // namespace kavro_editor::editor
