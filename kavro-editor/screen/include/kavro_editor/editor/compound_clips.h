#pragma once
// Compound clips: a run of neighbouring main-track cuts that carry one compound mark, picked, named, opened and
// taken apart as one clip. Grouping, taking apart and renaming are undoable steps; opening and closing are views.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_core/compound.h"

namespace kavro_editor::ui {
class Ui;
}  // namespace kavro_editor::ui

namespace kavro_editor::editor {
class SessionCore;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::clip_tools {

/// Eight lowercase hexadecimal digits from the clock in nanoseconds and a counter that differs per call.
[[nodiscard]] std::string hex8(std::uint64_t now_ns, std::uint64_t counter);
/// `hex8` of the clock now and a counter of the process: a new mark for every call.
[[nodiscard]] std::string fresh_hex8();

/// The id of the compound clip whose inside the timeline shows (`timeline::View::open_compound`); none: every
/// compound clip is closed.
using OpenCompound = std::optional<std::string>;

/// The pick becomes the cuts `first` … `last` and nothing else.
void pick_run(SessionCore& session, std::size_t first, std::size_t last);
/// Groups the picked cuts into a new compound clip ("Made {name}") and picks it, or says why not. False when no
/// cut is picked.
bool make_compound_from_pick(SessionCore& session);
/// Takes apart the compound clip holding the first picked cut that lies in one ("Took {name} apart"), closing it
/// when it is the open one.
bool ungroup_picked_compound(SessionCore& session, OpenCompound& open);
/// Renames compound clip `id` ("Renamed {name}"); a name of white space only changes nothing.
bool rename_compound(SessionCore& session, std::string_view id, std::string_view name);
/// Opens the compound clip holding `cut` so that its cuts are edited one by one; the pick becomes that cut.
bool open_compound_at(SessionCore& session, OpenCompound& open, std::size_t cut);
/// Closes the open compound clip and picks it whole again; false when none was open.
bool close_compound(SessionCore& session, OpenCompound& open);
/// The closed compound clip whose cuts are exactly the picked ones.
[[nodiscard]] std::optional<kavro_core::compound::CompoundRun> compound_picked(const SessionCore& session,
                                                                               const OpenCompound& open);
/// A click on `cut`: a cut of a closed compound clip picks the whole clip and moves the playhead to its start.
/// False when the click is an ordinary one.
bool pick_compound_cut(SessionCore& session, const OpenCompound& open, std::size_t cut);
/// The details panel's Compound clip section at (x, y), `width` wide: the name field (`name`: the id and the text
/// being typed), the size and Open and Take apart. The height used (130).
float compound_section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, OpenCompound& open,
                       std::optional<std::pair<std::string, std::string>>& name,
                       const kavro_core::compound::CompoundRun& run, float x, float y, float width);

}  // namespace kavro_editor::editor::clip_tools
