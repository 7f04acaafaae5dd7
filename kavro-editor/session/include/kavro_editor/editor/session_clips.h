#pragma once
// `SessionClips`: what the session does with the picked clips' own settings — what is picked (read only), layer
// groups, attribute copy and paste, arranging on the picture, markers in a span, clip properties through an edit
// target and their keyframes. Built on `SessionCore`; `Session` (session.h) adds the timeline's editing actions.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/attributes.h"
#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/menu_actions.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {

class SessionClips : public SessionCore {
  public:
    using SessionCore::SessionCore;

    // ---- What is picked (see actions/picked.cpp): read only; stale indexes and ids are skipped ----

    /// From the earliest start to the latest end of every picked cut (gaps too), layer, music clip and effect
    /// clip; none when nothing is picked or the span is empty.
    [[nodiscard]] std::optional<menu_actions::Span> picked_span() const;
    /// The separate spans of the picked cuts (no gaps), layers and music clips, sorted, each once, empty ones left
    /// out.
    [[nodiscard]] std::vector<menu_actions::Span> picked_spans() const;
    /// The picked clips of one kind: layers, else music clips, else cuts; none when nothing of these is picked.
    [[nodiscard]] std::optional<menu_actions::Picked> picked_clips() const;
    /// The single clip mirror and rotate act on: one picked layer, else one picked cut with a picture.
    [[nodiscard]] std::optional<details::Target> frame_target() const;
    /// The media file a cut or layer plays when it is the user's own file inside the project folder.
    [[nodiscard]] std::optional<std::filesystem::path> own_file_of(const details::Target& target) const;
    /// The own sound file of a music clip inside the project folder.
    [[nodiscard]] std::optional<std::filesystem::path> own_music_file_of(std::string_view music_id) const;

    // ---- Layer groups (see actions/groups.cpp) ----

    /// Groups the picked layers as one step ("Grouped {} overlays"); false only when no layer is picked. Fewer
    /// than two layers, or a lyric word among them, are refused with a message.
    bool group_selected();
    /// Dissolves every group a picked layer belongs to as one step; true when a step was made.
    bool ungroup_selected();
    /// Picks layer `id` with the other members of its group, and nothing else.
    void pick_with_group(std::string_view id);
    /// Moves the group of layer `id` by `offset` seconds (within 0 and the duration) as one step.
    bool move_group_by(std::string_view id, double offset);
    /// Places a copy of the group of layer `id`, `offset` seconds away, as a new group and picks it.
    bool copy_group_by(std::string_view id, double offset);

    // ---- Attribute copy, paste and reset (see actions/attributes.cpp) ----

    /// Copies the look, motion and sound settings of the first picked clip ("Attributes copied").
    bool copy_attributes();
    /// The copied attribute ids that at least one picked clip can take, in table order.
    [[nodiscard]] std::vector<std::string_view> offered_attrs() const;
    /// Opens the paste dialog with every offered id ticked, or says why it cannot; false when nothing is copied.
    bool open_paste_attributes();
    /// Why a paste-attributes row is disabled; none when it is enabled.
    [[nodiscard]] std::optional<std::string> paste_attributes_why() const;
    /// Closes the dialog and pastes the attributes `ids` onto every picked clip as one step; with `fit` keyframe
    /// times stretch to each clip's length. True when a step was made.
    bool paste_attributes(const std::vector<std::string_view>& ids, bool fit);
    /// Resets the attributes of every picked clip as one step.
    bool reset_selection();

    // ---- Arranging on the picture and in time (see actions/arrange.cpp) ----

    /// Aligns or distributes the picked layers on the picture as one step; false when they do not move.
    bool align_selected(menu_actions::AlignHow how);
    /// Flips the single picked clip left to right; quick repeats fold into one step.
    bool mirror_picked();
    /// Turns the single picked clip a quarter turn clockwise; quick repeats fold into one step.
    bool rotate_picked();
    /// Moves the picked layers (with their groups) and music clips by `dt` seconds as one step. Refused with "No
    /// room for them there." when they do not fit.
    [[nodiscard]] commands::Result move_picked_by(double dt);

    // ---- Markers in a span (see actions/markers.cpp) ----

    /// How many markers lie in [start, end].
    [[nodiscard]] std::size_t markers_in(double start, double end) const;
    /// Deletes the markers in [start, end] as one step and clears the marker pick; false when there are none.
    bool delete_markers_in(double start, double end);

    // ---- Clip properties through an edit target (see keyframes.cpp). A target whose record is gone reads none
    // and writes nothing, silently ----

    /// A copy of the record's kept values (no graphic, effect or intensity added).
    [[nodiscard]] std::optional<kavro_core::json::Object> target_extra(const details::Target& target) const;
    /// The values map a keyed edit works on, with the record's span.
    [[nodiscard]] std::optional<keyframes::KeyItem> key_item(const details::Target& target) const;
    /// The target inside undo labels: "cut 3", "the overlay on Overlay 2", "the effect Warm Glow".
    [[nodiscard]] std::string key_what(const details::Target& target) const;
    /// The values map with every keyed property at the viewing time; panels draw their controls from it.
    [[nodiscard]] std::optional<kavro_core::json::Object> shown_extra(const details::Target& target) const;
    /// Writes named values at the playhead as one undoable step: a key where the property is keyed, the plain
    /// value otherwise. Refused with a message when a keyed property is written off the record or would hold more
    /// than 50 keys. `key` folds a running gesture of one control into one step.
    bool write_values(const details::Target& target, std::span<const std::pair<std::string, double>> values,
                      std::string_view label, std::string_view key);
    /// The transform box at the viewing time.
    [[nodiscard]] std::optional<kavro_core::looks::Transform> box_now(const details::Target& target) const;
    /// Writes the transform box at the playhead as one undoable step, keyed properties as keys.
    bool write_box(const details::Target& target, const kavro_core::looks::Transform& box, std::string_view label,
                   std::string_view key);
    /// The change that stores a values map back into the target's record.
    [[nodiscard]] static Change key_put(details::Target target, kavro_core::json::Object values);
    /// Edits the record's kept values in place as one undoable step (never keyed).
    bool change_extra(const details::Target& target, std::string_view label, std::string_view key,
                      const std::function<void(kavro_core::json::Object&)>& change);
    /// Where the playhead lies on a record, on the project's frame grid.
    [[nodiscard]] keyframes::Moment moment_on(double start, double end) const;

    // ---- Keyframes of the selection (see keyframe_ops.cpp) ----

    /// The keyframe target of the selection: the picked effect clip when it has no kind, else the picked layer,
    /// else the picked cut when it lies inside the main track and is not a gap; none otherwise.
    [[nodiscard]] std::optional<details::Target> selected_key_target() const;
    /// The properties the target can key, in order: its own keyable values, then every property keyed in `values`
    /// that is not listed yet.
    [[nodiscard]] std::vector<std::string> every_keyable(const details::Target& target,
                                                         const kavro_core::json::Object& values) const;
    /// The timeline's keyframe button: "none" (no key target), "off" (the playhead is off the record), "remove" (a
    /// keyed property has a key at the playhead) or "add".
    [[nodiscard]] std::string_view key_button_state() const;
    /// Keys every keyable property of the target at the playhead as one step, "Keyframe on {}".
    bool key_everything(const details::Target& target);
    /// The timeline's keyframe button: removes the selection's keys at the playhead ("Removed a keyframe from {}"),
    /// or keys everything when there are none there.
    bool toggle_keys_at_playhead();

    /// The default value of a named parameter of the selected library effect; none while no library effect
    /// is known.
    [[nodiscard]] std::optional<double> param_default(std::string_view name) const;
    /// Full copies of the picked cuts inside the main track, in pick order.
    [[nodiscard]] kavro_core::lists::List<kavro_core::model::Item> picked_as_copied(
        std::span<const std::size_t> picked) const;

  private:
    bool apply_attrs(const menu_actions::Picked& picked, std::string_view label,
                     const std::function<kavro_core::attributes::Copied(kavro_core::attributes::Copied)>& change);
};

}  // namespace kavro_editor::editor
