/*
 * Draws the card that asks which attributes to paste, and acts on the answer in the same call. The
 * optional state.attr_paste is both the sign that the dialog is open and the list of ticked ids,
 * so dialog does nothing while it is empty and cancelling resets it. Each call reads the offer
 * again from the state, draws one row per id through tick and changes the ticked list in place.
 * Last it hands the list to state.paste_attributes, or closes.
 */
#include "kavro_editor/editor/attr_paste.h"

#include <algorithm>
#include <array>
#include <utility>

#include "detail/interact.h"
#include "kavro_core/attributes.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::attr_paste {
namespace {

// Attribute ids with the words shown for them. The size is written out, so a new row needs the 22
// raised with it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> LABELS = {{
    {"position", "Position and size"},
    {"opacity", "Opacity"},
    {"blend", "Blend"},
    {"cropFlip", "Crop and flip"},
    {"chroma", "Chroma key"},
    {"mask", "Mask"},
    {"animation", "Animation"},
    {"speed", "Speed"},
    {"adjust", "Adjustments"},
    {"hsl", "HSL"},
    {"curves", "Curves"},
    {"wheels", "Colour wheels"},
    {"adjustMask", "Adjustment mask"},
    {"filter", "Filter"},
    {"volume", "Volume"},
    {"fades", "Fades"},
    {"duck", "Ducking"},
    {"fillChannel", "Fill channel"},
    {"denoise", "Noise reduction"},
    {"voiceFx", "Voice effect"},
    {"textStyle", "Text style"},
    {"textMotion", "Text animation"},
}};

// The card's width; a row takes 40 less, which leaves 20 free on either side.
constexpr float WIDTH = 360;
constexpr float ROW = 28;

// A tick box with its label; true when clicked.
bool tick(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, bool ticked, float x, float y) {
    const ui::Rect area{x, y, x + WIDTH - 40, y + ROW};
    // The widget id is built from the label, so two rows of one dialog must not share a label.
    const auto id = ui.id_of("ed-attr-tick", label);
    const auto r = widgets::detail::interact(ui, area, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    // Here `ticked` is still the state before this click: the caller flips it after the return, so
    // the new mark shows from the next draw.
    ui.gui().a11y().add({id, ui::a11y::Role::CheckBox, std::string(label), area, true, ticked});
    if (r.hovered) {
        ui::pointing_hand();
    }
    const ui::Rect box{x + 2, y + 5, x + 20, y + 23};
    if (ticked) {
        ui::fill_rect(ui, box, ed.accent, 5);
        ui::line(ui, box.min_x + 5, box.center_y(), box.min_x + 8, box.center_y() + 3, ui::WHITE, 2);
        ui::line(ui, box.min_x + 8, box.center_y() + 3, box.max_x - 4.5f, box.center_y() - 3, ui::WHITE, 2);
    } else {
        ui::stroke_rect(ui, box, ed.text_muted, 5, 1.6f);
    }
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text, x + 30, area.center_y(), 12.5f);
    return r.clicked;
}

}  // namespace

std::string_view label_of(std::string_view id) {
    for (const auto& [key, label] : LABELS) {
        if (key == id) {
            return label;
        }
    }
    // An id without a label is shown as it is; the view then points at the caller's characters.
    return id;
}

void dialog(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state) {
    if (!state.attr_paste) {
        return;
    }
    const std::vector<std::string_view> offered = state.offered_attrs();
    std::vector<std::string_view>& ticked = *state.attr_paste;
    // The extra row is the keyframe choice. Three offered ids give 120 + 28 * 4 = 232: that row
    // ends at 166 and the buttons begin at 184.
    const float h = 120 + ROW * static_cast<float>(offered.size() + 1);
    const ui::Rect card{screen.center_x() - WIDTH / 2, screen.center_y() - h / 2, screen.center_x() + WIDTH / 2,
                        screen.center_y() + h / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-attr-paste", screen);
    const auto backdrop = widgets::modal_card(
        area, screen, card,
        {"ed-attr-backdrop", "Close paste attributes", "ed-attr-card", "Paste attributes", ed.card});
    view::text(area, widgets::LEFT_CENTER, "Paste attributes", 590, ed.text_strong, card.min_x + 20, card.min_y + 26,
               15);
    float y = card.min_y + 48;
    for (const std::string_view id : offered) {
        const auto at = std::find(ticked.begin(), ticked.end(), id);
        if (tick(area, ed, label_of(id), at != ticked.end(), card.min_x + 20, y)) {
            if (at != ticked.end()) {
                // Erasing ends the use of `at`; the loop itself walks `offered`, a separate list.
                ticked.erase(at);
            } else {
                // Ticked ids keep the order of the offer.
                ticked.push_back(id);
                // With position, opacity, blend on offer and the first and last ticked, ticking
                // opacity gives position, blend, opacity, and this walk puts it back in the
                // middle. It also drops ticked ids that are no longer offered.
                std::vector<std::string_view> ordered;
                for (const std::string_view o : offered) {
                    if (std::find(ticked.begin(), ticked.end(), o) != ticked.end()) {
                        ordered.push_back(o);
                    }
                }
                ticked = std::move(ordered);
            }
        }
        y += ROW;
    }
    if (tick(area, ed, "Stretch keyframes to each clip's length", state.attr_fit_keys, card.min_x + 20, y + 6)) {
        state.attr_fit_keys = !state.attr_fit_keys;
    }
    const ui::Rect cancel{card.max_x - 200, card.max_y - 48, card.max_x - 116, card.max_y - 16};
    const ui::Rect paste{card.max_x - 104, card.max_y - 48, card.max_x - 20, card.max_y - 16};
    const bool cancelled = view::btn(area, ed, cancel, "Cancel", std::nullopt, "ed-attr-cancel").clicked;
    const bool pasted =
        view::btn_primary_named(area, ed, paste, "Paste", "Paste", std::nullopt, "ed-attr-paste").clicked;
    ui::end_floating();

    const auto keys = ui.gui().window().pressed_keys();
    const bool escape = std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
    bool beside = false;
    // A press on the backdrop closes the dialog only when the pointer is known and lies outside
    // the card.
    if (backdrop.clicked) {
        const auto at = ui::pointer();
        beside = at && !card.contains(at->first, at->second);
    }
    if (pasted) {
        // `ticked` refers into state.attr_paste, so the call gets a copy that stays valid whatever
        // happens to that list.
        const std::vector<std::string_view> chosen = ticked;
        state.paste_attributes(chosen, state.attr_fit_keys);
    } else if (cancelled || escape || beside) {
        state.attr_paste.reset();
    }
}

}  // namespace kavro_editor::editor::attr_paste
