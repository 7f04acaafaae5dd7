#pragma once
// `SessionClips`: what the session does with the picked clips' own settings — what is picked (read only), layer
// groups, attribute copy and paste, arranging on the picture, markers in a span, clip properties through an edit
// target and their keyframes. Built on `SessionCore`; `SessionBin` (session_bin.h) adds the media bin and `Session`
// (session.h) the timeline's editing actions.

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
#include "kavro_editor/editor/job_clip.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/menu_actions.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/target.h"
#include "kavro_render/keys.h"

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

    // ---- Clip properties through an edit target (see clip_targets.cpp). A target whose record is gone reads none
    // and writes nothing, silently ----

    /// A copy of the record's kept values (no graphic, effect or intensity added).
    [[nodiscard]] std::optional<kavro_core::json::Object> target_extra(const details::Target& target) const;
    /// The values map a keyed edit works on, with the record's span.
    [[nodiscard]] std::optional<keyframes::KeyItem> key_item(const details::Target& target) const;
    /// The target inside undo labels: "cut 3", "the overlay on Overlay 2", "the effect Warm Glow".
    [[nodiscard]] std::string key_what(const details::Target& target) const;
    /// The visual a cut (not a gap) or a layer shows; null for an effect, a gap or a clip that is gone.
    [[nodiscard]] const kavro_core::model::Visual* visual_of(const details::Target& target) const;
    /// The target inside the labels of clip pages: "cut 3", "the {noun} on track 2" (track 1 when the layer is
    /// gone), "the effect Warm Glow".
    [[nodiscard]] std::string track_what(const details::Target& target, std::string_view noun = "layer") const;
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
    /// Edits the record's kept values in place as one undoable step (never keyed); a `key` folds a running gesture
    /// into one step.
    bool change_extra(const details::Target& target, std::string_view label, std::optional<std::string_view> key,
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

    /// What the keyframe controls of `group` show; all zero when the record is gone.
    [[nodiscard]] keyframes::GroupState key_group_state(const details::Target& target, std::string_view group) const;
    /// Toggles the key of one property at the playhead: removes the key there, or keys the value it shows. One
    /// step, "Removed a keyframe from {}" or "Keyframe on {}"; refused off the record or past 50 keys.
    bool toggle_prop_key(const details::Target& target, std::string_view name);
    /// `toggle_prop_key` for every member of the group at once.
    bool toggle_key_group(const details::Target& target, std::string_view group);
    /// Seeks to the previous (`direction` < 1) or next key frame of the group, or of every keyed property without
    /// a group; a key on the playhead's own frame is skipped. True when the playhead moved.
    bool go_to_key(const details::Target& target, std::optional<std::string_view> group, int direction);
    /// `go_to_key` for one property.
    bool go_to_prop_key(const details::Target& target, std::string_view name, int direction);
    /// A local time of the record [start, end] snapped to the project's frame grid, kept on the record's frames.
    [[nodiscard]] double snap_key_time(double start, double end, double t) const;
    /// Removes every key within 1/60 s of local time `t` as one step.
    bool delete_keys_at(const details::Target& target, double t);
    /// Removes one property's key at local time `t` as one step.
    bool delete_prop_key(const details::Target& target, std::string_view name, double t);
    /// Moves one property's key from `from` to the snapped `to` as one step; nothing when it would not move.
    bool move_prop_key(const details::Target& target, std::string_view name, double from, double to);
    /// Moves every key at `from` to the snapped `to` as one step; nothing when they would not move.
    bool move_keys(const details::Target& target, double from, double to);
    /// Sets the ease of every key at `t` (none: linear) as one step.
    bool set_keys_ease(const details::Target& target, const std::optional<kavro_render::keys::Ease>& ease, double t);
    /// Sets the ease of one property's key at `t` as one step.
    bool set_prop_ease(const details::Target& target, std::string_view name,
                       const std::optional<kavro_render::keys::Ease>& ease, double t);
    /// Sets a custom cubic curve on one property's key at `t`; a dragged curve handle folds into one step.
    bool set_prop_curve(const details::Target& target, std::string_view name, double x1, double y1, double x2,
                        double y2, double t);
    /// Sets how many following keys the key's curve spans as one step.
    bool set_prop_span(const details::Target& target, std::string_view name, std::size_t span, double t);

    // ---- The look rows of a clip's details (see actions/look_rows.cpp); each change is one step that a repeat of
    // the same control within 1.5 s folds into ----

    /// Mirrors the target left to right (`horizontal`) or top to bottom: "Flip {}".
    bool flip_target(const details::Target& target, bool horizontal);
    /// Moves the target flush to an edge or the centre of the frame at the playhead (0 left, 1 centre, 2 right,
    /// 3 top, 4 middle, 5 bottom), as a key where the box is keyed: "Move {}".
    bool align_target(const details::Target& target, std::uint8_t how);
    /// Sets the blend mode: "Blend mode of the overlay on {}".
    bool set_blend_mode(const details::Target& target, kavro_core::looks::Blend blend);
    /// Sets one side of the crop ('l', 't', 'r', 'b') to `share` of the picture: "Crop {}".
    bool set_crop_side(const details::Target& target, char side, double share);
    /// Removes the crop: "Crop {}".
    bool reset_crop(const details::Target& target);
    /// Sets the corner rounding (0 removes it): "Round corners".
    bool set_corners(const details::Target& target, double corners);
    /// Removes the corner pin: "Corner pin"; nothing when there is none.
    bool reset_pin(const details::Target& target);
    /// Sets or removes the shadow under `key` ("shadow" or "maskShadow"); `merge` keys the gesture.
    bool set_shadow(const details::Target& target, std::string_view key,
                    const std::optional<kavro_core::style::Shadow>& shadow, std::string_view merge);

    /// Changes music clip `id` as one step that a repeat of the same control within 1.5 s folds into; nothing
    /// when no music clip has the id.
    bool change_music(std::string_view id, std::string_view label, std::string_view key,
                      const std::function<void(kavro_core::music::MusicClip&)>& change);

    /// The default value of a named parameter of the selected library effect; none while no library effect
    /// is known.
    [[nodiscard]] std::optional<double> param_default(std::string_view name) const;
    /// Full copies of the picked cuts inside the main track, in pick order.
    [[nodiscard]] kavro_core::lists::List<kavro_core::model::Item> picked_as_copied(
        std::span<const std::size_t> picked) const;

    /// The zoom of a screen recording picked on the timeline or on its Screen page: the clip and the zoom's id.
    /// Shared by both, not undoable and not saved; deleting that zoom clears it.
    std::optional<std::pair<details::Target, std::string>> picked_zoom;

    /// What the jobs that read a clip before making their step came to (separating a sound, syncing it, auto adjust,
    /// colour match, removing flickers): each notes its start and its end here, for a caller that waits for it.
    JobLog jobs;

  private:
    bool toggle_props(const details::Target& target, keyframes::KeyItem item, const std::vector<std::string>& names);
    bool go_among(const details::Target& target, const std::vector<std::string>& names, int direction);
    bool commit_keys(const details::Target& target, std::string_view label, kavro_core::json::Object values,
                     std::optional<std::string_view> key = std::nullopt);
    bool apply_attrs(const menu_actions::Picked& picked, std::string_view label,
                     const std::function<kavro_core::attributes::Copied(kavro_core::attributes::Copied)>& change);
};

}  // namespace kavro_editor::editor
