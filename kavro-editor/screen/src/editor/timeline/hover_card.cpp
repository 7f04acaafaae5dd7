// The hover card of a main-track cut: when it shows, what it says and where it stands beside the cut.
#include "kavro_editor/editor/timeline/hover_card.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "editor/timeline/draw.h"
#include "kavro_core/media_views.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline::hover_card {

namespace {

constexpr ui::Color MAIN_TEXT = ui::Color::hex(0xE0E0E0);
constexpr ui::Color MEDIA_NAME = ui::Color::hex(0x949494);
constexpr ui::Color WARNING = ui::Color::hex(0xF5B041);
constexpr float CARD_W = 248;
constexpr float WRAP = 228;
constexpr float RULER_BAND = 24;

void hide(HoverCard& card, double now) {
    if (card.shown) {
        card.hidden_at = now;
    }
    card.cut.reset();
    card.shown = false;
}

// Whatever else the timeline is being used for hides the card.
bool busy(const EditorState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool held = io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2];
    const bool moving = io.MouseWheel != 0 || io.MouseWheelH != 0;
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    return held || moving || escape || state.timeline_drag || state.timeline_view.marquee || state.media_drag ||
           state.sound_drag || state.transition_drag;
}

// The cut body under a content point: a cut that is not a gap, away from its edges.
std::optional<std::size_t> cut_at(const EditorState& state, const kavro_core::timeline::geometry::LaneLayout& layout,
                                  double x, double y) {
    const auto target = drag::hit(state, layout, false, x, y);
    if (!target || target->kind != drag::Target::Kind::Cut) {
        return std::nullopt;
    }
    const auto& items = state.doc.project.items;
    if (target->index >= items.size() || kavro_core::model::is_gap(items[target->index])) {
        return std::nullopt;
    }
    return target->index;
}

}  // namespace

std::pair<std::string, std::string> head(const EditorState& state, std::size_t index) {
    const auto& items = state.doc.project.items;
    std::size_t n = 1;
    for (std::size_t i = 0; i < index && i < items.size(); ++i) {
        n += kavro_core::model::is_gap(items[i]) ? 0 : 1;
    }
    const auto& cut = items[index];
    std::string title = kavro_core::model::is_own(state.doc.project)
                            ? fmt::format("Clip {}", n)
                            : fmt::format("Cut {} \u00b7 Line {}", n, cut.phrase_index + 1);
    return {std::move(title), fmt::format("{:.1f} s", cut.end - cut.start)};
}

std::vector<Line> card_lines(const EditorState& state, std::size_t index) {
    const auto& cut = state.doc.project.items[index];
    std::vector<Line> lines;
    if (!cut.keyword.empty()) {
        lines.push_back({cut.keyword, 12, MAIN_TEXT});
    }
    if (!cut.visual) {
        lines.push_back({"\u26a0 No picture yet", 11, WARNING});
        return lines;
    }
    lines.push_back({kavro_core::media_views::tile_name(*cut.visual), 11, MEDIA_NAME});
    if (kavro_core::media_views::is_missing(state.doc.folder, *cut.visual)) {
        lines.push_back({"\u26a0 Its file is missing \u2014 Find file\u2026 on its Picture page", 11, WARNING});
    }
    return lines;
}

void show(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const ui::Rect& lanes,
          const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin) {
    HoverCard& card = state.timeline_view.hover_card;
    const double now = ImGui::GetTime();
    if (busy(state)) {
        hide(card, now);
        return;
    }
    const auto p = ui::pointer();
    std::optional<std::size_t> cut;
    if (p && p->first >= lanes.min_x && p->first <= lanes.max_x && p->second > lanes.min_y + RULER_BAND &&
        p->second <= lanes.max_y && !state.timeline_view.keys.blocks(p->first, p->second)) {
        cut = cut_at(state, layout, p->first - origin.first, p->second - origin.second);
    }
    if (!cut) {
        hide(card, now);
        return;
    }
    if (card.cut != cut) {
        card.cut = cut;
        card.since = now;
        card.shown = card.shown || (card.hidden_at && now - *card.hidden_at < AGAIN);
    }
    if (now - card.since >= REST) {
        card.shown = true;
    }
    if (!card.shown) {
        ui.gui().window().repaint_after(std::chrono::milliseconds(150));
        return;
    }
    const auto& item = state.doc.project.items[*cut];
    const auto [title, subtitle] = head(state, *cut);
    const std::vector<Line> lines = card_lines(state, *cut);
    float h = 28 + 6;
    std::vector<float> heights;
    for (const Line& line : lines) {
        heights.push_back(widgets::wrapped_size(fonts::sf(400, line.size), line.text, WRAP).second);
        h += heights.back() + 4;
    }
    const ui::Rect screen = ui::content_rect();
    const float span_left = std::max(origin.first + 16 + static_cast<float>(item.start * state.zoom), lanes.min_x);
    const float span_right = std::min(origin.first + 16 + static_cast<float>(item.end * state.zoom), lanes.max_x);
    const float x = std::clamp((span_left + span_right) / 2 - CARD_W / 2, screen.min_x + 8,
                               std::max(screen.max_x - 256, screen.min_x + 8));
    const float top = std::max(origin.second + static_cast<float>(layout.main.top), lanes.min_y);
    const float bottom =
        std::min(origin.second + static_cast<float>(layout.main.top + layout.main.height), lanes.max_y);
    const float y = top - screen.min_y < 150 ? bottom + 8 : top - 8 - h;
    const ui::Rect rect{x, y, x + CARD_W, y + h};
    const paint::Colors c = paint::Colors::of(ed.night);
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-hover-card", rect, ui::Pointer::PassesThrough);
    ui::shadow(area, rect, {0, 0, 0, 140}, 8, 0, 6, 18);
    ui::fill_rect(area, rect, c.raised, 8);
    ui::stroke_rect(area, rect, c.border, 8, 1);
    const paint::draw::Pen pen{area, {0, 0}};
    const float t = y + 10;
    paint::draw::text(pen, title, fonts::sf(590, 12.5f), x + 10, t + 8, c.ink_strong);
    const auto sub_font = fonts::sf(400, 11.5f);
    paint::draw::text(pen, subtitle, sub_font, x + CARD_W - 10 - widgets::text_width(area, subtitle, sub_font), t + 8,
                      c.ink_muted);
    float ly = t + 18;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        widgets::paint_wrapped(area, fonts::sf(400, lines[i].size), x + 10, ly, lines[i].color, lines[i].text, WRAP);
        ly += heights[i] + 4;
    }
    widgets::readable(area, rect, fmt::format("{}, {}", title, subtitle));
    ui::end_floating();
}

}  // namespace kavro_editor::editor::timeline::hover_card
