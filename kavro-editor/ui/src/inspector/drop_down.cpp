// The inspector's drop-down and its list.
#include "kavro_editor/inspector/drop_down.h"

#include <imgui.h>

#include <algorithm>

#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::inspector {
namespace {

constexpr float GAP = 4;  // between the face and the list, and around the list's entries

// Where the list goes: under the face, or over it when it would leave the window below and there is room above;
// at most `max_height` tall when that is above 0 (the list then scrolls).
ui::Rect list_rect(const ui::Rect& face, std::size_t count, float max_height) {
    // Headings count as full rows, as they do when the list is drawn. The two gaps are the margins
    // above the first row and below the last.
    float h = static_cast<float>(count) * DROP_ROW + 2 * GAP;
    if (max_height > 0) h = std::min(h, max_height);
    const ui::Rect window = ui::content_rect();
    // With a window from 0 to 600, a face from 500 to 524 and a list 150 tall, the bottom would be
    // 678, so the list goes over the face, from 346 to 496. If neither side has room it stays
    // below.
    if (face.max_y + GAP + h > window.max_y && face.min_y - GAP - h >= window.min_y) {
        return {face.min_x, face.min_y - GAP - h, face.max_x, face.min_y - GAP};
    }
    return {face.min_x, face.max_y + GAP, face.max_x, face.max_y + GAP + h};
}

// The open list; the key of the entry clicked this frame.
std::optional<std::string> list(const ui::Ui& ui, const Colours& c, const ui::Rect& box, std::span<const Pill> choices,
                                std::string_view current, std::uint32_t id) {
    std::optional<std::string> clicked;
    const ui::Ui area = ui::begin_floating(ui.gui(), "drop-down-list", box);
    ui::shadow(area, box, ui::Color{0, 0, 0, 90}, 8, 0, 4, 12);
    ui::fill_rect(area, box, c.card_fill, 8);
    ui::stroke_rect(area, box, c.card_border, 8, 1);
    const auto scroll = ui::begin_scroll(area, "drop-down-rows", box);
    float y = scroll.top + GAP;
    for (const Pill& choice : choices) {
        const ui::Rect row{box.min_x + GAP, y, box.max_x - GAP, y + DROP_ROW};
        // Advanced before the row can be skipped, so rows out of view still take up their height.
        y += DROP_ROW;
        if (row.max_y < scroll.visible.min_y || row.min_y > scroll.visible.max_y) continue;
        // An empty key marks a heading: it gets no hit area and can't be chosen.
        if (choice.key.empty()) {
            widgets::text(scroll.ui, widgets::LEFT_CENTER, choice.label, fonts::sf(590, 11), c.muted, row.min_x + 8,
                          row.center_y() + 2, row.width() - 16);
            continue;
        }
        const bool picked = choice.key == current;
        // The id is built from the entry's key, so keys must differ within one list.
        const auto r = widgets::hit(scroll.ui, row, ui::detail::mix(ui::detail::mix(id, "entry"), choice.key),
                                    choice.label, widgets::Sense::Click);
        if (r.hovered) {
            ui::fill_rect(scroll.ui, row, c.raised_hover, 5);
            ui::pointing_hand();
        }
        // The text ends 24 points from the row's right edge, 4 short of the check mark.
        widgets::text(scroll.ui, widgets::LEFT_CENTER, choice.label, fonts::sf(picked ? 590 : 400, 12),
                      picked ? c.accent_text : c.ink, row.min_x + 8, row.center_y(), row.width() - 32);
        if (picked) {
            icons::paint(scroll.ui, {row.max_x - 20, row.center_y() - 6, row.max_x - 8, row.center_y() + 6}, "check",
                         c.accent, 12);
        }
        if (r.clicked) clicked = std::string(choice.key);
    }
    // Reports the height of all rows plus both margins, the same sum list_rect starts from, so the
    // content is taller than the box only when max_height cut it. The scroll area is closed before
    // the floating one that holds it.
    ui::end_scroll(y - scroll.top + GAP);
    ui::end_floating();
    return clicked;
}

}  // namespace

// Headings are passed over, so an empty current value never shows a heading's label. A value
// without an entry is shown as it is. The result is a view, so the text behind it must stay alive
// while it is used.
std::string_view drop_down_face(std::span<const Pill> choices, std::string_view current) {
    const auto it =
        std::find_if(choices.begin(), choices.end(), [&](const Pill& p) { return !p.key.empty() && p.key == current; });
    return it != choices.end() ? it->label : current;
}

std::optional<std::string> drop_down(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                     std::span<const Pill> choices, std::string_view current, std::string_view label,
                                     std::string_view id_key, float max_height) {
    const std::uint32_t id = ui.id_of("drop-down", id_key);
    // The face's own id keeps its drag state in the same memory.
    const std::uint32_t open_key = ui::detail::mix(id, "open");
    // The open flag lives in the storage of the current ImGui window, so it lasts between frames
    // only while the caller keeps the same id and window.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    bool open = memory->GetBool(open_key, false);
    const auto face = widgets::hit(ui, rect, id, label, widgets::Sense::Click);
    if (face.hovered) ui::pointing_hand();
    ui::fill_rect(ui, rect, c.field, 6);
    ui::stroke_rect(ui, rect, open ? c.accent : face.hovered ? c.line : c.field, 6, 1);
    const std::string_view shown = drop_down_face(choices, current);
    // Cuts a long label off 4 points before the chevron.
    ui::push_clip(ui, {rect.min_x + 2, rect.min_y, rect.max_x - 24, rect.max_y});
    widgets::text(ui, widgets::LEFT_CENTER, shown, fonts::sf(400, 12), c.ink, rect.min_x + 10, rect.center_y(), 0);
    ui::pop_clip(ui);
    icons::paint(ui, {rect.max_x - 20, rect.center_y() - 6, rect.max_x - 8, rect.center_y() + 6},
                 open ? "chevron-up" : "chevron-down", c.ink_soft, 12);
    // A press on the face is the face's own; the list is left alone in the frame that opens it.
    const bool pressed_here = [&] {
        const auto at = ui::pointer();
        return at && rect.contains(at->first, at->second);
    }();
    // Leaves before the list is handled, so a newly opened list first appears in the next frame.
    if (face.clicked) {
        open = !open;
        memory->SetBool(open_key, open);
        return std::nullopt;
    }
    if (!open) return std::nullopt;
    const ui::Rect box = list_rect(rect, choices.size(), max_height);
    auto chosen = list(ui, c, box, choices, current, id);
    const auto at = ui::pointer();
    // Without the pressed_here test, a press on the face would close the list and a click reported
    // in a later frame would open it again.
    const bool pressed_outside = ui::pointer_pressed() && !pressed_here && !(at && box.contains(at->first, at->second));
    if (chosen || pressed_outside) memory->SetBool(open_key, false);
    // Choosing the current entry closes the list but reports nothing, so a returned key is always
    // a change.
    if (chosen && *chosen == current) chosen.reset();
    return chosen;
}

}  // namespace kavro_editor::inspector
