// The popup of a music lane's head: the lane's volume, its row height and deleting the lane. A volume drag leaves it
// open; a height, "Delete track", Escape or a press beside it closes it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "frame.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {
namespace {

constexpr float POP_W = 380;
// Fits the contents: the rows start at 86, four of them take 112, and 16 remain below. Another row
// needs a taller popup.
constexpr float POP_H = 214;
constexpr float ROW_H = 28;
// The position is the stored size, so 0 is "Short" and 2 is "Tall"; reordering the names would
// change what a saved choice means.
constexpr std::array<std::string_view, 3> SIZES = {"Short", "Default", "Tall"};

// One row of the popup's list, ticked when it is the current one. Whether it was clicked.
bool pop_choice(const ui::Ui& area, const tokens::Ed& ed, const ui::Rect& P, std::string_view label,
                std::string_view id, float top, bool enabled, bool checked) {
    const ui::Rect box{P.min_x + 4, top, P.max_x - 4, top + ROW_H};
    // The label is part of the id because the three height rows share one id string. A disabled
    // row still takes the hover, but not a click.
    const ui::Response r =
        widgets::hit(area, box, area.id_of(id, label), label, enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (enabled && r.hovered) ui::fill_rect(area, box, ed.control, 6);
    const float mid = box.center_y();
    if (checked) icons::paint(area, {box.min_x + 7, mid - 7, box.min_x + 21, mid + 7}, "check", ed.accent_text, 14);
    widgets::text(area, widgets::LEFT_CENTER, label, fonts::sf(400, 12), enabled ? ed.text : ed.text_disabled,
                  box.min_x + 28, mid, 0);
    return enabled && r.clicked;
}

}  // namespace

// The upper limit is applied first and the left and top edges last, so in a window smaller than
// the popup its top left corner stays in view. With left 0 and right 1000, a wanted x of 700
// becomes 616.
std::pair<float, float> heads::lane_pop_origin(float left, float top, float right, float bottom,
                                               std::pair<float, float> at) {
    const float x = std::max(left + 4, std::min(at.first, right - POP_W - 4));
    const float y = std::max(top + 4, std::min(at.second, bottom - POP_H - 4));
    return {x, y};
}

// Runs only while the options are set, since they are read without a test. Clicks are gathered
// while drawing and acted on after the floating area has ended.
void Frame::lane_volume_pop() {
    auto& options = p_.view.heads.options;
    // A copy, so it is still good after the options are reset below.
    const heads::TrackId row = options->row;
    const std::uint64_t lane = row.lane;
    const double volume = sound_panels::lane_volume(session_, lane);
    // A lane with no stored size counts as 1, "Default", and gets that tick.
    const std::uint8_t size = heads::lane_size(p_.lane_sizes, row).value_or(1);
    // An empty or locked lane shows the delete row greyed out.
    const bool deletable = session_.clips_on_track(row) != 0 && !session_.editing.locked.contains(row);

    const ui::Rect content = ui::content_rect();
    const auto [px, py] =
        heads::lane_pop_origin(content.min_x, content.min_y, content.max_x, content.max_y, options->at);
    const ui::Rect P{px, py, px + POP_W, py + POP_H};
    const ui::Ui area = ui::begin_floating(ui_.gui(), "ed-lane-volume", P);
    ui::fill_rect(area, P, ed_.card, 12);
    ui::stroke_rect(area, P, ed_.line, 12, 1);
    const auto spec = details::slider_spec(p_.shift_step, "Track volume", " dB", 1, -60, 20, 0.1);
    const auto changed =
        inspector::slider_with(area, details::kit_colours(ed_), spec, P.min_x + 12, P.min_y + 12, POP_W - 24, volume);
    ui::line(area, P.min_x + 8, P.min_y + 58, P.max_x - 8, P.min_y + 58, ed_.line, 1);
    widgets::text(area, widgets::LEFT_CENTER, "Row height", fonts::sf(590, 11), ed_.text_muted, P.min_x + 12,
                  P.min_y + 78, 0);
    std::optional<std::uint8_t> chosen;
    bool delete_asked = false;
    const auto choice = [&](std::string_view label, std::string_view id, float top, bool enabled, bool checked) {
        return pop_choice(area, ed_, P, label, id, top, enabled, checked);
    };
    float top = P.min_y + 86;
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (choice(SIZES[i], "ed-mu-size", top, true, i == size)) chosen = i;
        top += ROW_H;
    }
    delete_asked = choice("Delete track", "ed-mu-delete", top, deletable, false);
    ui::end_floating();

    // Stands apart from the chain below, so a volume change never closes the popup by itself.
    if (changed) (void)sound_panels::set_lane_volume(session_, lane, *changed);
    if (chosen) {
        heads::set_lane_size(p_.lane_sizes, row, *chosen);
        options.reset();
    } else if (delete_asked) {
        // Deletes nothing here; it only records which lane the deletion is asked for.
        p_.view.heads.delete_ask = row;
        options.reset();
    } else if (tracks_view::escape_pressed(ui_)) {
        options.reset();
    } else if (ui::pointer_pressed()) {
        // A press on the head's button that opened the popup leaves it to that button.
        const auto at = ui::pointer();
        const bool inside = at && P.contains(at->first, at->second);
        // Measured from the wanted origin, not the clamped one, so it still finds the button when
        // the popup was pushed back into the window. For an origin of (300, 200) the button's
        // centre is (284, 211), and presses up to 14 away on both axes count.
        const bool opener = at && std::abs(at->first - (options->at.first - 16)) <= 14 &&
                            std::abs(at->second - (options->at.second + 11)) <= 14;
        if (!inside && !opener) options.reset();
    }
}

}  // namespace kavro_editor::editor::timeline
