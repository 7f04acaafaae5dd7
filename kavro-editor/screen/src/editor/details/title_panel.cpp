/*
 * Draws the panel of one title layer: it finds the layer by id, reads its stored recipe into a
 * model, and hands both to the row functions as one Shown value. Those functions draw at a given y
 * and return the height they used, so the page is built by adding heights from top to bottom. The
 * open tab and segment live in the TextUi passed in, which keeps them between calls. Edits are
 * made inside the row functions through the session.
 */
#include "kavro_editor/editor/details/title_panel.h"

#include <fmt/format.h>

#include <array>

#include "editor/details/title_rows.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/shape_panel.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/motion.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/words.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/tabs.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/edits.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::details {
namespace {

namespace json = kavro_core::json;
namespace tmodel = kavro_text::model;

// The tab index is cast to TitlePage and back, so this order must follow the enum's values.
constexpr std::array<std::string_view, 2> TITLE_TABS = {"Text", "Motion"};
// The position here is the stored segment number that the branches of the panel test: 0 Basic, 1
// Bubble, otherwise Effects.
constexpr std::array<std::string_view, 3> TEXT_SEGMENTS = {"Basic", "Bubble", "Effects"};

}  // namespace

void title_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, TextUi& tui,
                 std::uint32_t shift_step, std::string_view id) {
    using namespace title_rows;  // NOLINT(google-build-using-namespace): the rows of the page
    const kavro_core::overlays::Overlay* layer = nullptr;
    for (const auto& o : state.doc.overlays) {
        if (o.id == id) layer = &o;
    }
    const json::Value* recipe = layer != nullptr ? kavro_core::edits::live_text::title_recipe(*layer) : nullptr;
    // An unknown id, a layer without a title recipe and a recipe the model cannot read all end as
    // an empty item, and so in the message below.
    auto item = recipe != nullptr ? tmodel::glyphworks_graphic_of(*recipe) : std::nullopt;
    TextUi& text_ui = tui;
    // The tabs come before the check for a readable title, so they are drawn and can be switched
    // even above that message.
    const auto picked = inspector::tabs(ui, kit_colours(ed), rect, TITLE_TABS, static_cast<std::size_t>(text_ui.page));
    if (picked) text_ui.page = static_cast<TitlePage>(*picked);
    const float x = rect.min_x + 14;
    const float w = rect.width() - 28;
    if (!item) {
        later_page(ui, ed, "This title cannot be read; its words are missing or damaged.", x, rect.min_y + 52, w);
        return;
    }
    // An item exists only if the recipe and the layer were found, which makes these dereferences
    // valid. The item is moved out here; use t.item from now on.
    const Shown t{std::string(id), layer->lane, *recipe, std::move(*item)};
    text::words::follow_title(text_ui.draft, t.id, t.item, text_ui.draft.words_focused);

    // Each tab and segment keeps its own scroll place.
    const ui::Scroll scroll =
        ui::begin_scroll(ui, fmt::format("ed-text-page{}{}", static_cast<int>(text_ui.page), text_ui.text_segment),
                         {rect.min_x, rect.min_y + 44, rect.max_x, rect.max_y});
    float y = scroll.top + 10;
    if (text_ui.page == TitlePage::Text) {
        // A stored segment past the end of the list falls back to Basic before it is used as an
        // index.
        if (text_ui.text_segment >= TEXT_SEGMENTS.size()) text_ui.text_segment = 0;
        if (const auto seg = colour::seg(scroll.ui, ed, TEXT_SEGMENTS, text_ui.text_segment, "ed-text-seg", x, y, w)) {
            text_ui.text_segment = *seg;
        }
        y += 40;
        if (text_ui.text_segment == 0) {
            y += text::words::words_section(scroll.ui, ed, state, tui, shift_step, t.id, t.item, x, y, w);
            y += font_rows(scroll.ui, ed, state, tui, shift_step, t, x, y, w) + 4;
            y += text_colour(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            y += preset_styles(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            y += path_rows(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            // The layer's Transform, Blend and Motion blur cards, as every layer page has them, then the style foot.
            y += layer_sections(scroll.ui, ed, state, shift_step, t.id, t.lane + 1, x, y, w) + 8;
            y += style_foot(scroll.ui, ed, state, tui, t, x, y, w, FootRows::All);
        } else if (text_ui.text_segment == 1) {
            y += bubble_rows(scroll.ui, ed, state, tui, t, x, y, w) + 8;
            // Here the foot is the preset row alone, 40 high; with FootRows::All it is 116.
            y += style_foot(scroll.ui, ed, state, tui, t, x, y, w, FootRows::PresetOnly);
        } else {
            y += look_rows(scroll.ui, ed, state, tui, shift_step, t, x, y, w) + 8;
            y += effect_rows(scroll.ui, ed, state, tui, shift_step, t, x, y, w) + 8;
        }
    } else {
        y += text::motion::motion_tab(scroll.ui, ed, state, text_ui, shift_step, t.id, x, y, w);
    }
    // Closes the scroll opened above with the content's full height: the rows, the 10 above them
    // and 16 below. The early return comes before the scroll is opened, so the pair stays
    // balanced.
    ui::end_scroll(y - scroll.top + 16);
}

}  // namespace kavro_editor::editor::details
