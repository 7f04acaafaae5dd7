// The scopes panel over the player: the tabs, the close button and the plot of the shown scope, drawn from the
// picture the player shows.
#include "kavro_editor/editor/scope_panel.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include "kavro_core/player_tools.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_tools {

namespace {

namespace core = kavro_core::player_tools;

constexpr ui::Color MUTED{163, 163, 170, 255};

// White at opacity `a` with the colour already multiplied by it, which is why all four channels
// are equal.
ui::Color white(std::uint8_t a) { return {a, a, a, a}; }

// A picture point of the scope in the plot.
struct Plot {
    // `r` is the plot on screen, and `sx` and `sy` are the points per pixel of the 256 by 150
    // scope picture. Marks given in picture pixels thus stay on the picture at any panel width.
    ui::Rect r;
    float sx, sy;
    [[nodiscard]] float x(double px) const { return r.min_x + static_cast<float>(px) * sx; }
    [[nodiscard]] float y(double py) const { return r.min_y + static_cast<float>(py) * sy; }
};

void waveform_lines(const ui::Ui& ui, const Plot& p) {
    // Quarters of the span from 4.5 to 146.5, each 35 or 36 rows from the next; the half puts a
    // line on the middle of a pixel row.
    for (const double row : {4.5, 40.5, 75.5, 111.5, 146.5})
        ui::line(ui, p.r.min_x, p.y(row), p.r.max_x, p.y(row), white(31), 1);
}

// The circle's centre is (128, 75) and its radius 71, all in picture pixels, so it spans 57 to 199
// across and 4 to 146 down. The colour targets below count from that corner.
void vectorscope_graticule(const ui::Ui& ui, const Plot& p) {
    const float cx = p.x(128);
    const float cy = p.y(75);
    const float radius = 71 * p.sy;
    constexpr int SEGMENTS = 64;
    // Each piece works out both its ends from the index; the last one ends at a full turn and so
    // closes the circle.
    for (int i = 0; i < SEGMENTS; ++i) {
        const double a0 = 2 * std::numbers::pi * i / SEGMENTS;
        const double a1 = 2 * std::numbers::pi * (i + 1) / SEGMENTS;
        ui::line(ui, cx + radius * static_cast<float>(std::cos(a0)), cy + radius * static_cast<float>(std::sin(a0)),
                 cx + radius * static_cast<float>(std::cos(a1)), cy + radius * static_cast<float>(std::sin(a1)),
                 white(41), 1);
    }
    ui::line(ui, cx - 71 * p.sx, cy, cx + 71 * p.sx, cy, white(41), 1);
    ui::line(ui, cx, cy - 71 * p.sy, cx, cy + 71 * p.sy, white(41), 1);
    ui::line(ui, cx, cy, p.x(91.9453125), p.y(30.0703125), ui::Color{89, 70, 52, 89}, 1);
    struct Target {
        std::string_view label;
        std::uint8_t r, g, b;
    };
    // The three primaries and their mixtures at 191 of 255, about 75 percent.
    static constexpr Target TARGETS[] = {{"R", 191, 0, 0},    {"Mg", 191, 0, 191}, {"B", 0, 0, 191},
                                         {"Cy", 0, 191, 191}, {"G", 0, 191, 0},    {"Yl", 191, 191, 0}};
    for (const auto& t : TARGETS) {
        const auto [u, v] = core::vectorscope_cell(t.r, t.g, t.b);
        // Adding 0.5 aims at the middle of the cell instead of its corner; 57 and 4 are the left
        // and top of the circle's square.
        const float px = p.x((u + 0.5) * VECTORSCOPE_CELL + 57);
        const float py = p.y((v + 0.5) * VECTORSCOPE_CELL + 4);
        ui::stroke_rect(ui, {px - 3, py - 3, px + 3, py + 3}, white(77), 0, 1);
        view::text(ui, widgets::Anchor{widgets::HAlign::Left, widgets::VAlign::Bottom}, t.label, 400,
                   ui::Color{115, 115, 115, 115}, px + 5, py + 3, 8);
    }
}

// Joins the 256 luma counts with 255 straight pieces, scaled to the histogram's `max`.
void luma_curve(const ui::Ui& ui, const Plot& p, const ScopeSample& s) {
    const HistogramCounts h = histogram_counts(s);
    const auto& luma = h.counts[3];
    const auto point = [&](int i) {
        // Picture rows grow downwards: a count of 0 lies on the bottom at 150, half of `max` at 77
        // and `max` itself at 4. A count above `max` is held at 4, so the curve can't leave the
        // top.
        const double y = 150 - 146 * std::min(luma[i] / static_cast<double>(h.max), 1.0);
        // Dividing by 255 puts the first count on the left edge and the last exactly on the right
        // edge, 256.
        return std::pair{p.r.min_x + p.sx * static_cast<float>(256.0 * i / 255),
                         p.r.min_y + p.sy * static_cast<float>(y)};
    };
    auto last = point(0);
    for (int i = 1; i < 256; ++i) {
        const auto next = point(i);
        ui::line(ui, last.first, last.second, next.first, next.second, ui::Color{204, 204, 204, 204}, 1);
        last = next;
    }
}

}  // namespace

// Does nothing while no scope is chosen. Otherwise it draws card and tabs, renews the player's
// scope texture if it is out of date, and paints the plot with its marks.
void scope_panel(const ui::Ui& ui, const ui::Rect& player, ToolsUi& tools, Player& preview, bool playing) {
    if (!tools.scope) return;
    // Copied once for the whole frame: a tab clicked below changes `tools.scope`, but tab, picture
    // and marks go on agreeing on the old kind until the next frame.
    const ScopeKind kind = *tools.scope;
    const ui::Rect card = panel_rect(player, tools.rulers_on);
    const float pw = card.width();
    ui::fill_rect(ui, card, ui::Color{13, 13, 15, 235}, 8);
    ui::stroke_rect(ui, {card.min_x - 0.5f, card.min_y - 0.5f, card.max_x + 0.5f, card.max_y + 0.5f}, white(20), 8, 1);
    (void)widgets::hit_below(ui, card, ui.id_of("ed-scope"), "Scopes");

    // The 32 points kept back hold the margin and the close button. On a card 272 wide each step
    // is 80, the last tab ends at 242 and the button starts at 246.
    const float tw = (pw - 32) / 3;
    for (std::uint8_t i = 0; i < 3; ++i) {
        const ui::Rect tab{card.min_x + 4 + i * tw, card.min_y + 4, card.min_x + 4 + i * tw + tw - 2, card.min_y + 26};
        const auto r = widgets::hit(ui, tab, ui.id_of("ed-scope-tab", i), SCOPE_LABELS[i], widgets::Sense::Click);
        // The loop's index is also the ScopeKind's number and the place in SCOPE_LABELS, so the
        // three orders have to match.
        const bool shown = static_cast<std::uint8_t>(kind) == i;
        if (shown) ui::fill_rect(ui, tab, white(26), 5);
        if (r.hovered) ui::pointing_hand();
        view::text(ui, widgets::CENTER, SCOPE_LABELS[i], 400, shown || r.hovered ? ui::WHITE : MUTED, tab.center_x(),
                   tab.center_y(), 11);
        if (r.clicked) tools.scope = static_cast<ScopeKind>(i);
    }
    const ui::Rect close{card.max_x - 26, card.min_y + 4, card.max_x - 4, card.min_y + 26};
    const auto closed = widgets::hit(ui, close, ui.id_of("ed-scope-close"), "Close the scope", widgets::Sense::Click);
    if (closed.hovered) ui::pointing_hand();
    if (closed.clicked) {
        tools.scope.reset();
        return;
    }
    icons::paint(ui, close, "x", MUTED, 13);

    // The height follows from the width at 150 to 256, which makes both scales equal and keeps the
    // vectorscope's circle round.
    const Plot plot{{card.min_x + 4, card.min_y + 30, card.min_x + 4 + pw - 8, card.min_y + 30 + (pw - 8) * 150 / 256},
                    (pw - 8) / 256,
                    (pw - 8) * 150 / 256 / 150};
    Player& player_state = preview;
    const auto& sample = player_state.scope_sample();
    // One number for sample and kind together: serial 10 gives 40, 41 or 42, and serial 11 starts
    // at 44, so no two pairs meet. A new sample or another tab changes the key, and only then is
    // the texture made again.
    const std::uint64_t key = player_state.scope_serial() * 4 + static_cast<std::uint64_t>(kind);
    if (sample && key != tools.scope_drawn) {
        // The picture comes made with the sample, off the UI thread; another tab works it out here once.
        if (const auto* made = player_state.scope_picture(kind)) {
            player_state.show_scope(ui.gui(), *made);
        } else {
            player_state.show_scope(ui.gui(), scope_picture(kind, *sample));
        }
        // Noted only after a picture was handed over. While there is no sample the old key stays,
        // so the update is tried again on later frames.
        tools.scope_drawn = key;
    }
    ui::push_clip(ui, plot.r);
    ui::fill_rect(ui, plot.r, ui::Color{11, 11, 13, 255}, 5);
    // The marks go under the picture and the luma curve over it, so the order of these lines
    // matters. The curve also needs the sample itself, not just the texture made from it.
    if (kind == ScopeKind::Waveform) waveform_lines(ui, plot);
    if (kind == ScopeKind::Vectorscope) vectorscope_graticule(ui, plot);
    if (const auto texture = player_state.scope_texture()) ui::image(ui, *texture, plot.r, 0, 0, 1, 1, ui::WHITE);
    if (kind == ScopeKind::Histogram && sample) luma_curve(ui, plot, *sample);
    widgets::readable(ui, plot.r, SCOPE_LABELS[static_cast<std::size_t>(kind)]);
    ui::pop_clip(ui);
    // About 15 frames a second are enough for the scope while playing; when paused, the panel asks
    // for no frames of its own.
    if (playing) ui.gui().window().repaint_after(std::chrono::milliseconds(66));
}

}  // namespace kavro_editor::editor::player_tools
