// Inspector cards: each open card draws its rows into the front channel of a draw-list splitter of its own, so the
// background painted when the card closes lands in the back channel, beneath the rows. Splitters stack, so cards
// nest; the innermost open card is always the one closed.
#include "kavro_editor/inspector/cards.h"

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "detail/draw.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::inspector::cards {
namespace {

struct Open {
    std::size_t slot = 0;  ///< the splitter in `Stack::splitters` holding the card's background layer
    ImDrawList* list = nullptr;
    float left = 0;
    float width = 0;
    float top = 0;
};

// The UI thread's open cards and the splitters they use, kept for reuse so that opening a card allocates nothing
// once the panel has been drawn.
struct Stack {
    std::vector<Open> open;
    std::vector<std::unique_ptr<ImDrawListSplitter>> splitters;
};

Stack& stack() {
    thread_local Stack s;
    return s;
}

void paint_card(ImDrawList* list, const Colours& c, const Open& card, float bottom) {
    const ImVec2 a(card.left, card.top);
    const ImVec2 b(card.left + card.width, bottom);
    list->AddRectFilled(a, b, ui::detail::im_color(c.card_fill), RADIUS);
    // The border lies inside the edge.
    list->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), ui::detail::im_color(c.card_border),
                  RADIUS - 0.5f, 0, 1.0f);
}

}  // namespace

float begin(const ui::Ui& ui, float left, float top, float width) {
    Stack& s = stack();
    const std::size_t slot = s.open.size();
    if (s.splitters.size() <= slot) {
        s.splitters.push_back(std::make_unique<ImDrawListSplitter>());
    }
    ImDrawList* list = ui::detail::draw_list(ui);
    s.splitters[slot]->Split(list, 2);
    s.splitters[slot]->SetCurrentChannel(list, 1);
    s.open.push_back({slot, list, left, width, top});
    return top + TOP_PAD;
}

float end(const ui::Ui&, const Colours& c, float y) {
    Stack& s = stack();
    if (s.open.empty()) {
        return y;
    }
    const Open card = s.open.back();
    s.open.pop_back();
    const float bottom = y + BOTTOM_PAD;
    ImDrawListSplitter& splitter = *s.splitters[card.slot];
    splitter.SetCurrentChannel(card.list, 0);
    paint_card(card.list, c, card, bottom);
    splitter.Merge(card.list);
    return bottom;
}

float split(const ui::Ui& ui, const Colours& c, float x, float width, float y) {
    Stack& s = stack();
    if (s.open.empty()) {
        ui::line(ui, x, y + 8, x + width, y + 8, c.line, 1);
        return y + 18;
    }
    const Open card = s.open.back();
    end(ui, c, y);
    return begin(ui, card.left, y + BOTTOM_PAD + GAP, card.width);
}

std::size_t open_count() { return stack().open.size(); }

float wrap(const ui::Ui& ui, const Colours& c, float x, float y, float width, const Body& body) {
    Stack& s = stack();
    const std::size_t slot = s.open.size();
    if (s.splitters.size() <= slot) {
        s.splitters.push_back(std::make_unique<ImDrawListSplitter>());
    }
    ImDrawList* list = ui::detail::draw_list(ui);
    ImDrawListSplitter& splitter = *s.splitters[slot];
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    // Held as an open card so that a nested card inside the body takes the next splitter.
    s.open.push_back({slot, list, x, width, y});
    const float h = body(ui, x + INSET, y + TOP_PAD, width - 2 * INSET);
    s.open.pop_back();
    splitter.SetCurrentChannel(list, 0);
    const bool shown = h > 0.5f;
    if (shown) {
        paint_card(list, c, {slot, list, x, width, y}, y + h + 24);
    }
    splitter.Merge(list);
    return shown ? h + 34 : 0;
}

void card_title(const ui::Ui& ui, const Colours& c, std::string_view icon, std::string_view title, float x, float y) {
    icons::paint(ui, {x + 0.5f, y + 0.5f, x + 15.5f, y + 15.5f}, icon, c.ink, 15);
    widgets::text(ui, widgets::LEFT_CENTER, title, fonts::sf(590, 13.5f), c.ink, x + 24, y + 8, 0);
}

void guide(const ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string_view text) {
    const auto r = widgets::hit(ui, rect, ui.id_of("ed-guide", key), key, widgets::Sense::Hover);
    if (r.hovered) {
        ui::tooltip(ui, text);
    }
}

float smooth(const ui::Ui& ui, std::string_view key, std::string_view target, float x, float y, float width,
             const Body& body) {
    const std::uint32_t id = ui.id_of("ed-smooth", key, target);
    ImGuiStorage* store = ImGui::GetStateStorage();
    const float stored = store->GetFloat(id, -1.0f);
    const float clip_bottom = stored < 0 ? y - 4 + 4004 : y - 4 + stored + 8;
    // The toolkit's clip limits both the painting and the pointer, so the hidden part of a section takes no click.
    ImGui::PushClipRect(ImVec2(x - 6, y - 4), ImVec2(x + width + 6, clip_bottom), true);
    const float h = body(ui::Ui(ui.gui(), id, ui.layer()), x, y, width);
    ImGui::PopClipRect();
    const std::uint32_t anim = ui::detail::mix(id, "h");
    float shown = h;
    if (stored < 0) {
        (void)animate_value(ui, anim, h, 0);
    } else {
        shown = animate_value(ui, anim, h, 0.18f);
    }
    store->SetFloat(id, shown);
    return shown;
}

}  // namespace kavro_editor::inspector::cards
