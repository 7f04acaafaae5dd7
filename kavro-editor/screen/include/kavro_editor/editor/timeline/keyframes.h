#pragma once
// The keyframes of the picked clip on the timeline: the diamonds on the clip's own row (one per key time), the key
// lanes under it (one row per animated property), the ease menu of a key and the curve editor card. Every change
// goes through the session's keyed-property operations, one undo step each.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/keyframes.h"
#include "kavro_core/timeline/geometry.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::timeline::keyframes {

using Ease = kavro_core::keyframes::Ease;
/// The four numbers x1, y1, x2, y2 of a cubic curve from (0, 0) to (1, 1).
using Curve = std::array<double, 4>;

/// A drag of keys under way. `prop` is none when every key at one time is dragged (a diamond on the clip).
struct KeyDrag {
    details::Target target;
    std::optional<std::string> prop;
    double from = 0;   ///< seconds from the clip's start, where the key was when the drag began
    double to = 0;     ///< where it is shown now
    float grab_x = 0;  ///< pointer x of the press, points

    bool operator==(const KeyDrag&) const = default;
};

/// The key picked in a lane: its property and its time from the clip's start.
struct PickedKey {
    std::string prop;
    double time = 0;

    bool operator==(const PickedKey&) const = default;
};

/// The open ease menu of a key (or of every key at one time when `prop` is none), anchored at a screen point.
struct EaseMenu {
    details::Target target;
    std::optional<std::string> prop;
    double time = 0;
    std::pair<float, float> at{0, 0};
    double opened_at = 0;  ///< the input time of the frame it opened in, seconds
};

/// What the timeline keeps of its keyframe panels between frames (none of it is saved).
/// The key lanes' names and key labels as last drawn ("Opacity at 0:01.50 \u00b7 Ease in"), kept while the document
/// and the picked clip stay as they were: hundreds of labels, made anew each frame, were a fifth of the lanes' time.
/// The lanes' keys are kept with them: copied out of the clip's reading once, they outlive an edit made from a frame
/// (which may drop the reading) without a copy of every key each frame.
struct LaneLabels {
    std::uint64_t edit_count = 0;
    std::optional<details::Target> target;
    double start = 0;
    const kavro_core::keyframes::ClipKeys* reading = nullptr;  ///< the reading the lanes were made from
    std::vector<std::string> lanes;
    std::vector<std::string> names;                 ///< per lane
    std::vector<kavro_core::keyframes::Keys> keys;  ///< per lane, sorted by time
    std::vector<std::vector<std::string>> labels;   ///< per lane, per key in time order
};

/// The diamonds of the picked clip's row as last drawn: their key times and labels ("Keyframe at 0:01.50"), kept
/// while the document and the picked clip stay as they were.
struct RowDiamonds {
    std::uint64_t edit_count = 0;
    std::optional<details::Target> target;
    double start = 0;
    double end = 0;
    const kavro_core::keyframes::ClipKeys* reading = nullptr;
    std::vector<double> times;
    std::vector<std::string> labels;  ///< per time
};

struct KeysUi {
    std::optional<PickedKey> picked;
    LaneLabels lane_labels;
    RowDiamonds row_diamonds;
    std::set<std::string> collapsed;  ///< group names folded away
    std::optional<KeyDrag> drag;
    bool curve_open = false;
    /// Screen rectangles of the floating key panels as last drawn; a press inside one is not the lanes'.
    std::vector<ui::Rect> blocking;
    std::optional<EaseMenu> menu;
    /// The room the key lanes panel took as last drawn: (content y of the bottom of the clip's row, height); the
    /// rows below it move down by the height.
    std::optional<std::pair<double, double>> room;

    [[nodiscard]] bool blocks(float x, float y) const;
};

/// A quick ease: its name and its ease (none: linear).
struct QuickEase {
    std::string_view name;
    std::optional<Ease> ease;
};
/// "Linear", "Ease in", "Ease out", "Easing", in the order of the header buttons and the menu.
[[nodiscard]] const std::array<QuickEase, 4>& quick_eases();
/// The name of the quick ease equal to `ease` (empty for a custom curve); "Linear" for none.
[[nodiscard]] std::string_view quick_name(const std::optional<Ease>& ease);
/// The eased value of progress e in 0..1 that the thumbnails draw.
[[nodiscard]] double ease_value(const std::optional<Ease>& ease, double e);

/// A named curve of the curve editor.
struct Preset {
    std::string_view name;
    Curve curve;
};
/// The 24 presets, six to a row.
[[nodiscard]] const std::array<Preset, 24>& presets();
/// The curve the editor opens with for a key's ease.
[[nodiscard]] Curve start_curve(const std::optional<Ease>& ease);
/// The curve with one handle (0 or 1) moved to progress `p` and value `v`: x within 0..1, the moved value within
/// -0.25..1.25, the other handle kept (x 0..1, y -0.5..1.5), all rounded to 3 decimals.
[[nodiscard]] Curve moved_handle(const Curve& curve, int handle, double p, double v);

/// A lane's property: whether it gets a lane, its group and its name.
[[nodiscard]] bool has_lane(std::string_view prop);
/// "Transform", "Blend", "Adjust", "Audio", "Chroma key", "Filter" or "Mask".
[[nodiscard]] std::string_view group_of(std::string_view prop);
[[nodiscard]] std::string prop_name(std::string_view prop);
/// The lanes of the keyed properties, in the lanes' fixed order.
[[nodiscard]] std::vector<std::string> lanes_of(const std::vector<std::string>& keyed);
/// "m:ss.cc", or "h:mm:ss.cc" from one hour.
[[nodiscard]] std::string key_time_text(double t);

/// The row of the keyframe target on the timeline: the target, its span in seconds, its row in layout points and
/// its keyframes as its record keeps them read (valid until the document next changes).
struct TargetRow {
    details::Target target;
    double start = 0;
    double end = 0;
    double top = 0;
    double height = 0;
    const kavro_core::keyframes::ClipKeys* keys = nullptr;
};
[[nodiscard]] std::optional<TargetRow> target_row(const Session& session,
                                                  const kavro_core::timeline::geometry::LaneLayout& layout);

/// The diamonds on the picked clip's row; empties the blocking rectangles first. `band` is the tracks band on
/// screen, `zoom` the timeline's points per second and `origin` the content origin.
void diamonds(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& band, Session& state, KeysUi& keys, double zoom,
              const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin);
/// The key lanes under the picked clip, with the curve editor card (drawn while the key-lanes switch is on).
void key_lanes(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& band, Session& state, KeysUi& keys, double zoom,
               const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin);
/// The open ease menu, drawn in front; closes on a choice, Escape or a press outside it.
void ease_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, KeysUi& keys);

/// What the user did in the curve editor card this frame.
struct CurveOutcome {
    std::optional<Curve> curve;
    std::optional<std::size_t> span;
};
/// The curve editor card for one frame; appends its rectangle to `blocking`.
[[nodiscard]] CurveOutcome curve_editor(const ui::Ui& ui, const tokens::Ed& ed, const Curve& curve, std::size_t span,
                                        std::size_t max_span, bool& open, std::vector<ui::Rect>& blocking, float left,
                                        float lanes_top, float band_top);

/// Deletes the key picked in `keys` while the key lanes are `shown` (the Delete key asks here first); true when it
/// did.
bool delete_picked_key(Session& session, bool shown, KeysUi& keys);

}  // namespace kavro_editor::editor::timeline::keyframes
