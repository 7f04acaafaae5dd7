/*
 * Draws lists of text motions for the in, out and loop phases, taking the choices from the live
 * text catalogue and marking the one each phase holds now. Nothing is applied here: a click on an
 * unselected row fills the caller's `pick` with the phase, the new slot value and the wording of
 * the step. Layout runs down a single `y`, whose total advance is the returned height.
 */
#include "kavro_editor/editor/details/motion_rows.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/build.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::details {

namespace json = kavro_core::json;

// `pick` is left untouched when no row is clicked. An empty `only` draws all three phases with
// headings; otherwise just the phase whose key matches is drawn, without its heading. Two motions
// under a heading take 24 + 3 × 28 + 10 = 118.
float motion_rows(const ui::Ui& ui, const tokens::Ed& ed, std::string_view key, const MotionIds& ids, float x, float y,
                  float w, std::optional<MotionPick>& pick, std::string_view only) {
    const float top = y;
    const auto world = kavro_text::live::world();
    // Held for the whole call, because `choices` keeps raw pointers into its motions. With no
    // world, an empty catalogue leaves the None rows and the notice.
    const auto catalogue = world ? world->catalogue : std::make_shared<const kavro_text::live::TextCatalogue>();
    struct Phase {
        std::string_view key, heading, step;
        const std::optional<std::string>& current;
    };
    const std::array<Phase, 3> phases = {{{"in", "In motion", "In motion: {}", ids.in},
                                          {"out", "Out motion", "Out motion: {}", ids.out},
                                          {"loop", "Loop", "Loop: {}", ids.loop}}};
    for (const Phase& phase : phases) {
        if (!only.empty() && phase.key != only) continue;
        const bool loop = phase.key == "loop";
        const std::string_view heading = phase.heading;
        if (only.empty()) {
            view::text(ui, widgets::LEFT_CENTER, heading, 590, ed.text_strong, x, y + 10, 12);
            y += 24;
        }
        const std::optional<std::string>& current = phase.current;
        std::vector<std::pair<std::string, const json::Value*>> choices = {{"None", nullptr}};
        for (const auto& m : catalogue->motions) {
            if (m.phase == phase.key) choices.emplace_back(m.name, &m.motion);
        }
        // Key and phase both go into the widget id, so the None row of one phase is not confused
        // with that of another.
        const std::string row_key = fmt::format("{}-{}", key, phase.key);
        for (const auto& [name, motion] : choices) {
            const json::Object* o = motion != nullptr ? motion->if_object() : nullptr;
            const auto id = o != nullptr ? json::str_of(*o, "id") : std::nullopt;
            const bool on = id ? current == std::optional<std::string>(std::string(*id)) : !current;
            const ui::Rect row{x, y, x + w, y + 26};
            const auto r = widgets::hit(ui, row, ui.id_of(row_key, name), fmt::format("{}: {}", heading, name),
                                        widgets::Sense::Click);
            if (r.hovered || on) ui::fill_rect(ui, row, on ? ed.accent_soft : ed.control_hover, 5);
            view::text(ui, widgets::LEFT_CENTER, name, 400, on ? ed.accent_text : ed.text, x + 8, row.center_y(), 12);
            if (r.clicked && !on) {
                // None becomes a JSON null, which stands for an emptied slot; loops have a slot
                // builder of their own.
                json::Value slot = motion == nullptr ? json::Value(nullptr)
                                   : loop            ? kavro_text::build::loop_slot_for(*motion)
                                                     : kavro_text::build::phase_slot_for(*motion);
                pick = MotionPick{std::string(phase.key), std::move(slot), name,
                                  fmt::format(fmt::runtime(phase.step), name)};
            }
            y += 28;
        }
        if (choices.size() == 1) {
            view::text(ui, widgets::LEFT_CENTER, "No text motions are in the library.", 400, ed.text_muted, x, y + 8,
                       11.5f);
            y += 22;
        }
        y += 10;
    }
    return y - top;
}

}  // namespace kavro_editor::editor::details
