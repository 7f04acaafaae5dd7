/*
 * Draws the motion blur controls of a clip: a switch and, while it is on, an amount slider and two
 * segmented rows for direction and sample count. The blur is read once from the item's values, and
 * every edit copies it, changes one field and passes the whole back through set_motion_blur. The
 * segmented rows work on words, so the helpers at the top turn stored settings into words and the
 * click handlers turn them back. Returns the height used.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_core/looks.h"
#include "kavro_editor/editor/animation_tab.h"
#include "kavro_editor/editor/animation_tab_ui.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::animation_tab {
namespace {

namespace mb = kavro_core::motion_blur;

constexpr std::string_view TIP = "Blurs the picture along its own movement \u2014 its keyframes, animation or zoom";
constexpr std::array<details::SegOption, 3> DIRECTIONS = {
    {{"both", "Both"}, {"forward", "Forward"}, {"backward", "Backward"}}};
constexpr std::array<details::SegOption, 3> SAMPLES = {{{"2", "2"}, {"4", "4"}, {"6", "6"}}};

// The words must match the values in DIRECTIONS, or no segment lights up.
std::string_view direction_word(mb::Direction d) {
    return d == mb::Direction::Forward ? "forward" : d == mb::Direction::Backward ? "backward" : "both";
}

// Any count other than 2 or 6 lights the 4 segment, matching the fallback used when a click is
// read back.
std::string_view samples_word(std::uint32_t samples) { return samples == 2 ? "2" : samples == 6 ? "6" : "4"; }

}  // namespace

float motion_blur_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                          const details::Target& target, const kavro_core::json::Object& values, float x, float y,
                          float w) {
    const inspector::Colours c = details::kit_colours(ed);
    const auto blur = kavro_core::looks::item_motion_blur(values);
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Motion blur", blur.has_value(), TIP, false)) {
        (void)set_motion_blur(state, target, blur ? std::nullopt : std::optional(MOTION_BLUR_ON), std::nullopt);
    }
    // Off, the section is just the switch row.
    if (!blur) return 34;
    const auto spec = details::slider_spec(shift_step, "Amount", "", 0, 1, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, spec, x, y + 34, w, blur->amount)) {
        mb::MotionBlur next = *blur;
        // Rounds to a whole number, so 42.5 becomes 43; the slider's range of 1 to 100 keeps the
        // value positive.
        next.amount = std::floor(*v + 0.5);
        (void)set_motion_blur(state, target, next, "mb-amount");
    }
    view::text(ui, widgets::LEFT_CENTER, "Direction", 400, ed.text, x, y + 85, 12);
    // Controls start at x + 96, clear of the label, and grow to 240 at most: a width of 300 gives
    // 204. This row and Samples share an id and are told apart by their group name.
    if (const auto d = details::seg(ui, ed, {x + 96, y + 71, x + 96 + std::min(w - 96, 240.0f), y + 99}, "ed-mb-seg",
                                    "Direction", DIRECTIONS, direction_word(blur->direction))) {
        mb::MotionBlur next = *blur;
        next.direction = *d == "forward"    ? mb::Direction::Forward
                         : *d == "backward" ? mb::Direction::Backward
                                            : mb::Direction::Both;
        (void)set_motion_blur(state, target, next, std::nullopt);
    }
    view::text(ui, widgets::LEFT_CENTER, "Samples", 400, ed.text, x, y + 119, 12);
    if (const auto n = details::seg(ui, ed, {x + 96, y + 105, x + 96 + std::min(w - 96, 160.0f), y + 133}, "ed-mb-seg",
                                    "Samples", SAMPLES, samples_word(blur->samples))) {
        mb::MotionBlur next = *blur;
        next.samples = *n == "2" ? 2 : *n == "6" ? 6 : 4;
        (void)set_motion_blur(state, target, next, std::nullopt);
    }
    // Switch and slider end at 68, Direction spans 71 to 99 and Samples 105 to 133, which leaves 7
    // below.
    return 140;
}

}  // namespace kavro_editor::editor::animation_tab
