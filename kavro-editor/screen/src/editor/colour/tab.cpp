// The colour tab: its page switch, the undo label and the foot that copies the look of a cut to every cut.
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/session.h"

#include <fmt/format.h>

#include <array>
#include <memory>

#include "kavro_core/adjust.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
using details::Cut;
using details::Layer;

// The order is fixed by the switch in colour_tab, which goes by index: 1 is HSL, 2 Curves, 3 the
// wheels, 4 the mask, and anything else lands on Basic. A name added in the middle needs its case
// moved too.
constexpr std::array<std::string_view, 5> PAGES = {"Basic", "HSL", "Curves", "Colour wheel", "Mask"};

// Every main-track cut with a picture that is not a gap gets this cut's adjust values and grade (or loses its own).
bool look_on_every_cut(Session& session, const json::Object& values) {
    // Both are worked out once, before the edit, and captured by value, so every cut gets the same
    // look and the callback doesn't depend on `values` staying alive.
    const auto adjust = kavro_core::adjust::cleaned_adjust(values);
    const auto grade = kavro_core::grade::grade_of(values);
    return session.edit({.label = "Look on every cut"}, [adjust, grade](Snapshot s) {
        auto& items = s.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& item = items[i];
            if (!item.shot().visual || kavro_core::model::is_gap(item)) continue;
            // The changes go into a copy first, so that items.edit(i) is called only for a cut
            // whose extra really differs; a cut that already has this look is left untouched.
            json::Object extra = item.extra;
            if (adjust) {
                json::set(extra, kavro_core::adjust::ADJUST, *adjust);
            } else {
                json::remove(extra, kavro_core::adjust::ADJUST);
            }
            kavro_core::grade::put_grade(extra, grade.value_or(kavro_core::grade::Grade{}));
            if (extra != item.extra) items.edit(i).extra = std::move(extra);
        }
        return s;
    });
}

}  // namespace

// Indexes and lanes count from 0 but are shown from 1: cut index 0 reads "Adjust cut 1" and a
// layer on lane 2 reads "track 3". A layer id found in no overlay keeps lane 0 and reads "track
// 1".
std::string adjust_label(const Session& session, const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return fmt::format("Adjust cut {}", cut->index + 1);
    std::uint64_t lane = 0;
    if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) lane = o.lane;
        }
    }
    return fmt::format("Adjust picture on track {}", lane + 1);
}

// The grade takes a round trip through its JSON form before it is put, so the item holds exactly
// what read_grade makes of the saved values.
void store_grade(json::Object& item, const kavro_core::grade::Grade& grade) {
    kavro_core::grade::put_grade(item, kavro_core::grade::read_grade(kavro_core::grade::grade_json(grade)));
}

// An untouched channel, or one past the end of the curves, yields the straight line from (0, 0) to
// (1, 1), so the caller has two end points to work with even then.
std::vector<kavro_core::grade::Point> curve_points(const kavro_core::grade::Grade& grade, std::size_t channel) {
    if (channel < grade.curves.size() && !grade.curves[channel].empty()) return grade.curves[channel];
    return {{0, 0}, {1, 1}};
}

float colour_tab(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                 const json::Object& values, float x, float y, float width) {
    ColourUi& cu = parts.tab;
    if (const auto picked = seg(ui, ed, PAGES, cu.page < PAGES.size() ? cu.page : 0, "ed-adjust-sub", x, y, width)) {
        cu.page = *picked;
    }
    // Read again after the switch, so a click shows its page in this same call; an index out of
    // range falls back to Basic.
    const std::size_t page = cu.page < PAGES.size() ? cu.page : 0;
    float cy = y + 40;
    const kavro_core::grade::Grade grade = kavro_core::grade::grade_of(values).value_or(kavro_core::grade::Grade{});
    switch (page) {
        case 1:
            cy += hsl_section(ui, ed, session, parts, target, grade, x, cy, width);
            break;
        case 2:
            cy += curves_section(ui, ed, session, parts, target, grade, x, cy, width);
            break;
        case 3:
            cy += wheels_section(ui, ed, session, parts, target, grade, x, cy, width);
            break;
        case 4:
            // The mask that limits where the grade applies; the page has no foot.
            return 40 + details::mask_card(ui, ed, session, parts.mask, target, values, details::MaskScope::Grade, x,
                                           cy, width);
        default: {
            cy += filter_section(ui, ed, session, parts, target, values, x, cy, width) + 4;
            // split gives back the new y itself, so it is assigned, while the sections give back
            // heights, which are added.
            cy = inspector::cards::split(ui, details::kit_colours(ed), x, width, cy);
            cy += adjust_section(ui, ed, session, parts, target, values, x, cy, width);
            break;
        }
    }
    // The foot's room is counted for every target, though only a cut gets buttons in it. With a
    // section 200 high the result is 40 + 200 + 8 + 34 = 282.
    const float foot = cy + 8;
    if (std::holds_alternative<Cut>(target)) {
        if (view::btn(ui, ed, {x, foot, x + 96, foot + 28}, "Apply to all", std::nullopt, "ed-adjust-apply-all")
                .clicked) {
            look_on_every_cut(session, values);
        }
        auto& looks = cu.looks;
        // The page test comes first, so the button is neither drawn nor hit-tested away from
        // Basic.
        if (page == 0 && view::btn(ui, ed, {x + 102, foot, x + 252, foot + 28}, "Auto adjust every cut", std::nullopt,
                                   "ed-auto-adjust-all")
                             .clicked) {
            if (!looks) looks = std::make_shared<look_work::LookWork>();
            // A click while an earlier job is still busy is dropped, not queued.
            if (!looks->busy())
                (void)looks->auto_adjust(session, look_work::every_cut(session), "Auto adjust: every cut");
        }
    }
    return foot + 34 - y;
}

}  // namespace kavro_editor::editor::colour
