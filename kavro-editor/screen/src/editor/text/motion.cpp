/*
 * Draws the Motion tab of a title or live shape and writes the user's picks back into that layer's
 * graphic. `motion_tab` finds the layer, wraps its graphic in a `Layer`, then works down the page:
 * phase tabs, the "None" button, search and chips, the tile grid, and the chosen motion's
 * settings. Each part reports its height or moves `y` on, so the order of calls is the order on
 * the page. A click in the grid is only noted while drawing and acted on afterwards by
 * `take_grid_click`. What must last between frames, such as the open phase, its search and
 * category, and the fetched motions, is kept in `TextUi`.
 */
#include "kavro_editor/editor/text/motion.h"

#include "editor/text/motion_parts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/json.h"
#include "kavro_core/library/registry.h"
#include "kavro_core/motion_slot.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/edits.h"
#include "kavro_text/live.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::text::motion {
namespace {

namespace json = kavro_core::json;
namespace reg = kavro_text::registry;

using parts::Layer;
using parts::Phase;

constexpr std::array<Phase, 3> PHASES = {
    {{"in", "In", "In motion"}, {"out", "Out", "Out motion"}, {"loop", "Loop", "Loop"}}};

// "None" (takes the phase off); the height used.
float none_button(const ui::Ui& ui, const tokens::Ed& ed, const Layer& layer, const Phase& phase, float x, float y) {
    const ui::Rect r{x, y, x + 80, y + 28};
    // The key's presence is enough: a value that is not an object, which `slot` reports as null,
    // still counts and can be taken off here.
    const bool has = layer.slot(phase.key) != nullptr || layer.graphic.contains(phase.key);
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-gw-anim-none", phase.key), "None", widgets::Sense::Click);
    ui::fill_rect(ui, r, !has ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.control, 6);
    icons::paint(ui, {x + 9.5f, r.center_y() - 6.5f, x + 22.5f, r.center_y() + 6.5f}, "ban", ed.text, 13);
    widgets::text(ui, widgets::LEFT_CENTER, "None", fonts::sf(400, 12), ed.text, x + 30, r.center_y(), 0);
    if (hit.clicked && has) (void)layer.put(phase.key, json::Value(nullptr));
    // The button's 28 and a gap of 10 below it.
    return 38;
}

// The library look a motion's sample text is drawn in.
kavro_text::cards::FindLook find_look(std::shared_ptr<const kavro_text::live::TextCatalogue> catalogue) {
    // The closure shares ownership of the catalogue, so the looks stay alive for as long as a tile
    // may still need to draw its card. An unknown look id gives nullopt.
    return [catalogue = std::move(catalogue)](std::string_view look) -> std::optional<reg::LookPreset> {
        for (const auto& l : catalogue->looks) {
            if (l.id == look) return l;
        }
        return std::nullopt;
    };
}

// What was clicked on the motion grid, acted on once the grid is drawn: a motion, or a motion of the library not
// on this computer.
// A motion of the phase fetched for a click on its waiting tile, now in the library, taken off the fetched list.
const reg::MotionEntry* fetched_motion(TextUi& tui, const std::vector<reg::MotionEntry>& of_phase) {
    // Entries that match no motion of the open phase are left in place. An Out motion that arrives
    // while the In tab is open therefore waits until Out is shown, and is put on then.
    for (auto it = tui.fetched.begin(); it != tui.fetched.end(); ++it) {
        if (it->first != "animation") continue;
        const auto m = std::find_if(of_phase.begin(), of_phase.end(), [&](const reg::MotionEntry& e) {
            // Both spellings of an id match: for a motion "rise", either "rise" or
            // "anim:text:rise".
            return e.id == it->second || fmt::format("anim:text:{}", e.id) == it->second;
        });
        if (m == of_phase.end()) continue;
        // Erasing makes the fetch count once; otherwise the motion would be put on again in each
        // frame. The result points into `of_phase`, so the erase does not touch it.
        tui.fetched.erase(it);
        return &*m;
    }
    return nullptr;
}

// At most one of the two is set, and both are null when no tile was clicked. The pointers are
// borrowed from the lists `motion_tab` holds, so a click must be used before that call returns.
struct GridClick {
    const reg::MotionEntry* motion = nullptr;
    const kavro_text::live::Waiting* waiting = nullptr;
};

// The tiles of the phase's motions, four a row, then those of the library's motions not on this computer.
GridClick motion_grid(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui,
                      const std::shared_ptr<const kavro_text::live::TextCatalogue>& catalogue,
                      const std::vector<const reg::MotionEntry*>& shown,
                      const std::vector<const kavro_text::live::Waiting*>& waiting, const Phase& phase,
                      std::optional<std::string_view> current, float x, float& y, float w) {
    if (shown.empty() && waiting.empty()) {
        view::text(ui, widgets::LEFT_CENTER, "Nothing matches", 400, ed.text_muted, x, y + 10, 12);
        y += 30 + 6;  // the line, then the empty grid's own bottom margin
        return {};
    }
    // Four tiles leave three gaps of 8, hence 24: a width of 324 gives tiles of 75.
    const float t = (w - 24) / 4;
    GridClick clicked;
    const std::size_t count = shown.size() + waiting.size();
    // One index runs through both lists, so the waiting tiles follow straight on in the same rows.
    // With 6 shown motions, i = 6 is the first waiting one, in the second row's third column.
    for (std::size_t i = 0; i < count; ++i) {
        const bool here = i < shown.size();
        const std::string& id = here ? shown[i]->id : waiting[i - shown.size()]->id;
        const std::string& name = here ? shown[i]->name : waiting[i - shown.size()]->name;
        const float tx = x + (t + 8) * static_cast<float>(i % 4);
        const float ty = y + (t + 26) * static_cast<float>(i / 4);
        const ui::Rect square{tx, ty, tx + t, ty + t};
        const std::string key = fmt::format("anim:{}", id);
        // The hit area reaches 20 below the square, so the name under a tile can be clicked too.
        const auto hit = widgets::hit(ui, {tx, ty, tx + t, ty + t + 20}, ui.id_of("ed-gw-anim-tile", key),
                                      fmt::format("{}: {}", phase.heading, name), widgets::Sense::Click);
        if (here) {
            const bool loop = phase.key == "loop";
            // The card is passed as a function, and the motion is captured by copy, so it does not
            // depend on `shown` outliving this call.
            tiles::paint_square(
                ui, ed, *tui.tiles, square, key,
                [motion = shown[i]->motion, loop, look = find_look(catalogue)] {
                    return loop ? kavro_text::cards::loop_card(motion, look)
                                : kavro_text::cards::phase_card(motion, look);
                },
                hit.hovered);
        } else {
            library::tiles::waiting_square(ui, ed, *tui.waiting_pictures, square, key,
                                           waiting[i - shown.size()]->picture, hit.hovered, tui.library, "animation",
                                           waiting[i - shown.size()]->id);
        }
        // The chosen motion keeps its thicker outline under the pointer. A waiting tile is not
        // marked as chosen, even when its id is the current one.
        if (here && current == std::optional<std::string_view>(id)) {
            ui::stroke_rect(ui, square, ed.accent, 6, 2);
        } else if (hit.hovered) {
            ui::stroke_rect(ui, square, ed.accent, 6, 1);
        }
        widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(400, 11), ed.text, tx + 2, ty + t + 10, t - 2);
        if (hit.clicked) clicked = here ? GridClick{shown[i], nullptr} : GridClick{nullptr, waiting[i - shown.size()]};
    }
    // Adding 3 before the whole-number division rounds the rows up: 9 tiles make 12 / 4 = 3 rows.
    y += (t + 26) * static_cast<float>((count + 3) / 4) + 6;
    return clicked;
}

// The In, Out and Loop tabs, a dot after each phase the layer has a motion for.
void phase_tabs(const ui::Ui& ui, const tokens::Ed& ed, const Layer& layer, TextUi& tui, float x, float y, float w) {
    // Owns the text that `labels` only views, so it has to live until `seg` has drawn.
    std::array<std::string, 3> names;
    std::array<std::string_view, 3> labels;
    for (std::size_t i = 0; i < PHASES.size(); ++i) {
        names[i] = layer.graphic.contains(PHASES[i].key) ? fmt::format("{} \u2022", PHASES[i].name)
                                                         : std::string(PHASES[i].name);
        labels[i] = names[i];
    }
    // Brings the stored index into range before it is used; `motion_tab` indexes `PHASES` and the
    // per-phase search and category with it.
    tui.motion_phase = std::min<std::size_t>(tui.motion_phase, PHASES.size() - 1);
    if (const auto seg = editor::colour::seg(ui, ed, labels, tui.motion_phase, "ed-text-motion-seg", x, y, w)) {
        tui.motion_phase = *seg;
    }
}

// A click on a waiting tile fetches it; a picked motion (or one just fetched) is put on the phase. Whether a motion
// was put.
bool take_grid_click(Session& state, TextUi& tui, const Layer& layer, const Phase& phase,
                     const std::vector<reg::MotionEntry>& of_phase, const GridClick& click) {
    if (click.waiting != nullptr) {
        // Fetched first; once kept it is an ordinary tile.
        if (tui.library != nullptr) {
            // The callback runs after the download, perhaps many frames later, so it copies the id
            // instead of keeping `click.waiting`. It holds `tui` by address, so that object has to
            // outlive the download. It only records the id; `fetched_motion` picks it up once the
            // catalogue lists the motion.
            library::tiles::download_then(
                *tui.library, state, "animation", click.waiting->id, click.waiting->name,
                [tab = &tui, id = click.waiting->id](Session&) { tab->fetched.emplace_back("animation", id); });
        } else {
            state.say(effects::not_downloaded({}, click.waiting->name));
        }
    } else if (const reg::MotionEntry* picked = click.motion ? click.motion : fetched_motion(tui, of_phase)) {
        // A pick gives the phase the motion's own defaults, also when it was the chosen motion already.
        json::Value fresh = phase.key == "loop" ? kavro_text::build::loop_slot_for(picked->motion)
                                                : kavro_text::build::phase_slot_for(picked->motion);
        (void)layer.put(phase.key, std::move(fresh));
        // Tells `motion_tab` that the layer has just been changed.
        return true;
    }
    return false;
}

}  // namespace

float motion_tab(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                 std::string_view id, float x, float y, float w) {
    const kavro_core::overlays::Overlay* overlay = nullptr;
    for (const auto& o : state.doc.overlays) {
        if (o.id == id) overlay = &o;
    }
    if (overlay == nullptr) return 0;
    const json::Value* graphic = kavro_core::edits::live_text::title_recipe(*overlay);
    // Declared out here because `graphic`, and through it `layer`, may point into it for the rest
    // of the call.
    std::optional<json::Value> shape;
    if (graphic == nullptr && (shape = shapes::shape_graphic(state, id))) graphic = &*shape;
    if (graphic == nullptr || !graphic->is_object()) return 0;
    // The length is held to at least 0.1 s, even for an overlay whose end is not after its start.
    // The last field decides how `put` writes: through the shape edits when the graphic came from
    // a shape, through the title edits otherwise.
    const Layer layer{state, id, graphic->get_object(), std::max(overlay->end - overlay->start, 0.1),
                      shape.has_value()};
    const float top = y;

    // Has to come before `motion_phase` is read below, since it both clamps the index and takes a
    // click on another tab.
    phase_tabs(ui, ed, layer, tui, x, y, w);
    y += 40;
    const std::size_t p = tui.motion_phase;
    const Phase& phase = PHASES[p];
    y += none_button(ui, ed, layer, phase, x, y);

    const auto world = kavro_text::live::world();
    // The tabs and "None" above need no catalogue, so they already work while it loads.
    if (!world || !world->catalogue) {
        view::text(ui, widgets::LEFT_CENTER, "Reading the library\u2026", 400, ed.text_muted, x, y + 10, 12);
        return y + 30 - top;
    }
    // Holds copies for this frame. The picked and chosen motions are looked up in it, so it must
    // not grow or shrink after the loop below.
    std::vector<reg::MotionEntry> of_phase;
    for (const auto& m : world->catalogue->motions) {
        if (m.phase == phase.key) of_phase.push_back(m);
    }
    const auto& waiting_motions = world->catalogue->waiting_motions;
    // Taken with no category and no search, so the chips do not disappear as the user narrows the
    // grid; `waiting` below applies both.
    const auto waiting_groups =
        kavro_text::live::groups_of(kavro_text::live::waiting_of(waiting_motions, phase.key, {}, {}));
    y += search_and_chips(ui, ed, tui.motion_search[p], reg::motion_categories(of_phase, waiting_groups),
                          tui.motion_cat[p], "animations", x, y, x + w);
    const json::Object* slot = layer.slot(phase.key);
    // `current` views the id stored inside `read`, so `read` must stay in scope as long as
    // `current` is used.
    const auto read = slot != nullptr ? std::optional(kavro_core::motion_slot::read_slot(*slot)) : std::nullopt;
    const auto current = read && read->id ? std::optional<std::string_view>(*read->id) : std::nullopt;
    const auto shown = reg::filter_motions(of_phase, tui.motion_cat[p], tui.motion_search[p]);
    const auto waiting =
        kavro_text::live::waiting_of(waiting_motions, phase.key, tui.motion_cat[p], tui.motion_search[p]);
    tui.waiting_pictures->pump(ui.gui());
    const GridClick click = motion_grid(ui, ed, tui, world->catalogue, shown, waiting, phase, current, x, y, w);
    // After a put, `slot` may no longer be what the layer holds, so the settings are left for the
    // next frame, which reads the graphic afresh.
    if (take_grid_click(state, tui, layer, phase, of_phase, click)) return y - top;
    // A slot without an id names no motion, so there are no settings to show for it.
    if (slot == nullptr || !current) return y - top;
    const auto chosen =
        std::find_if(of_phase.begin(), of_phase.end(), [&](const reg::MotionEntry& m) { return m.id == *current; });
    if (chosen == of_phase.end()) return y - top;  // a motion no longer in the library keeps its slot, unshown
    return y - top + parts::settings(ui, ed, shift_step, layer, phase, *chosen, *slot, x, y, w);
}

}  // namespace kavro_editor::editor::text::motion
