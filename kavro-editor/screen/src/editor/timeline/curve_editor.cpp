// The curve editor card of a picked key and the ease menu of a key or of every key at one time. The card keeps no
// state: it shows the curve it is given and says what the person did; the caller writes it and reads it back.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "editor/timeline/draw.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/keyframes.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline::keyframes {

namespace {

using paint::draw::Pen;

// The graph's size is tied to the card's: 244 less a 14 point margin on both sides is 216, and
// graph() leaves 142 above and 62 below it, so 404 - 142 - 62 = 200. A change to one of these
// numbers needs the matching change in the others.
constexpr float CARD_W = 244;
constexpr float CARD_H = 404;
constexpr float GRAPH_W = 216;
constexpr float GRAPH_H = 200;

// The card's graph: progress across, value up from -0.25 to 1.25.
struct Graph {
    // Must measure GRAPH_W by GRAPH_H: x() and y() scale by those constants and take only an edge
    // from this rectangle.
    ui::Rect g;
    [[nodiscard]] float x(double p) const { return g.min_x + GRAPH_W * static_cast<float>(p); }
    // Screen y grows downward, so the value is measured up from the bottom edge. With a height of
    // 200, -0.25 lies on the bottom, 0 about 33 points above it, 1 about 167 above it and 1.25 on
    // the top.
    [[nodiscard]] float y(double v) const { return g.max_y - GRAPH_H * static_cast<float>((v + 0.25) / 1.5); }
};

// Flags of 0 leave the line open, so the last point is not joined back to the first.
void polyline(const ui::Ui& ui, const std::vector<ImVec2>& points, ui::Color c, float width) {
    Pen{ui, {0, 0}}.list()->AddPolyline(points.data(), static_cast<int>(points.size()), ui::detail::im_color(c), 0,
                                        width);
}

// Built anew for one frame and dropped after run(). It works on a copy of the curve, so a change
// reaches the screen only once the caller has stored the outcome and passes it in again.
class CurveCard {
  public:
    CurveCard(const ui::Ui& ui, const tokens::Ed& ed, const Curve& curve, std::size_t span, std::size_t most,
              bool& open, const ui::Rect& card)
        : ui_(ui), c_(paint::Colors::of(ed.night)), curve_(curve), span_(span), most_(most), open_(open), r_(card) {}

    // Painting goes from back to front, with the shadow and panel first, since later shapes cover
    // earlier ones. The parts report through out_, and each one that has something to say replaces
    // the whole outcome, so it carries a new curve or a new span, not both. Closing the card is
    // told through open_ instead.
    CurveOutcome run() {
        ui::shadow(ui_, r_, {0, 0, 0, 70}, 10, 0, 4, 8);
        ui::fill_rect(ui_, r_, c_.raised, 8);
        ui::stroke_rect(ui_, r_, c_.border, 8, 1);
        (void)widgets::hit_below(ui_, r_, ui_.id_of("ed-key-curve-card"), "Curve");
        paint::draw::text(Pen{ui_, {0, 0}}, "Curve", fonts::sf(590, 12), r_.min_x + 12, r_.min_y + 16, c_.ink_strong);
        close_button();
        span_row();
        preset_grid();
        graph();
        paint::draw::text(Pen{ui_, {0, 0}},
                          fmt::format("{:.2f}, {:.2f}, {:.2f}, {:.2f}", curve_[0], curve_[1], curve_[2], curve_[3]),
                          fonts::sf(400, 10.5f), r_.min_x + 12, r_.max_y - 14, c_.ink_muted);
        return out_;
    }

  private:
    void close_button() {
        const ui::Rect b{r_.max_x - 28, r_.min_y + 4, r_.max_x - 4, r_.min_y + 28};
        if (widgets::hit(ui_, b, ui_.id_of("ed-key-curve-close"), "Close the curve", widgets::Sense::Click).clicked) {
            open_ = false;
        }
        icons::paint(ui_, {b.min_x + 5, b.min_y + 5, b.max_x - 5, b.max_y - 5}, "x", c_.ink_muted, 13);
    }

    void span_row() {
        const float top = r_.max_y - 52;
        paint::draw::text(Pen{ui_, {0, 0}}, "Spans", fonts::sf(400, 11.5f), r_.min_x + 12, top + 11, c_.ink_muted);
        paint::draw::text(Pen{ui_, {0, 0}},
                          span_ == 1 ? std::string("the next key") : fmt::format("the next {} keys", span_),
                          fonts::sf(590, 11.5f), r_.min_x + 62, top + 11, c_.ink_soft);
        for (int i = 0; i < 2; ++i) {
            const ui::Rect b = i == 0 ? ui::Rect{r_.max_x - 60, top, r_.max_x - 38, top + 22}
                                      : ui::Rect{r_.max_x - 34, top, r_.max_x - 12, top + 22};
            // Keeps the span within 1 to most_. It also guards the unsigned subtraction below,
            // which would wrap round from 0.
            const bool enabled = i == 0 ? span_ > 1 : span_ < most_;
            const ui::Response h =
                widgets::hit(ui_, b, ui_.id_of("ed-key-span", i), i == 0 ? "Span fewer keys" : "Span more keys",
                             enabled ? widgets::Sense::Click : widgets::Sense::Hover);
            ui::fill_rect(ui_, b, enabled && h.hovered ? c_.raised_hover : c_.field, 4);
            icons::paint(ui_, {b.min_x + 5, b.min_y + 5, b.max_x - 5, b.max_y - 5}, i == 0 ? "minus" : "plus",
                         enabled ? c_.ink_soft : c_.ink_disabled, 11);
            if (enabled && h.clicked) {
                out_ = {std::nullopt, i == 0 ? span_ - 1 : span_ + 1};
            }
        }
    }

    void preset_grid() {
        // Six cells and the five gaps of 4 between them fill the graph's width: (244 - 28 - 20) /
        // 6 is about 32.7 for each cell.
        const float w = (CARD_W - 28 - 20) / 6;
        for (std::size_t i = 0; i < presets().size(); ++i) {
            const Preset& p = presets()[i];
            const float left = r_.min_x + 14 + static_cast<float>(i % 6) * (w + 4);
            // Rows are 22 high and 26 apart. A fourth row ends 132 points down, just clear of the
            // graph at 142; a fifth would run into it, so the card has room for 24 presets.
            const float top = r_.min_y + 32 + 26 * static_cast<float>(i / 6);
            const ui::Rect cell{left, top, left + w, top + 22};
            const ui::Response h = widgets::hit(ui_, cell, ui_.id_of("ed-key-curve-preset", static_cast<int>(i)),
                                                p.name, widgets::Sense::Click);
            // A preset is lit only while the curve equals it, so a curve shaped by hand may light
            // none.
            const bool chosen = p.curve == curve_;
            ui::fill_rect(ui_, cell, chosen ? c_.accent_wash : h.hovered ? c_.raised_hover : c_.field, 4);
            std::vector<ImVec2> points;
            for (int j = 0; j <= 12; ++j) {
                const double t = j / 12.0;
                const double v = kavro_core::keyframes::cubic_bezier(p.curve, t);
                // The thumbnail spans values from -0.5 to 1.5 over 14 points, which leaves room
                // for curves that overshoot: 0 is drawn 3.5 points above the base and 1 is drawn
                // 10.5 above it.
                points.emplace_back(cell.min_x + 3 + (w - 6) * static_cast<float>(t),
                                    cell.max_y - 4 - 14 * static_cast<float>((v + 0.5) / 2));
            }
            polyline(ui_, points, chosen ? c_.accent_ink : c_.ink_soft, 1.2f);
            if (h.hovered) {
                ui::tooltip(ui_, p.name);
            }
            if (h.clicked) {
                out_ = {p.curve, std::nullopt};
            }
        }
    }

    void graph() {
        const Graph gr{{r_.min_x + 14, r_.min_y + 142, r_.min_x + 230, r_.max_y - 62}};
        ui::fill_rect(ui_, gr.g, c_.field, 4);
        const ui::Color faint = c_.border.times(0.6f);
        for (const double p : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            ui::line(ui_, gr.x(p), gr.g.min_y, gr.x(p), gr.g.max_y, faint, 1);
        }
        for (const double v : {0.0, 1.0}) {
            ui::line(ui_, gr.g.min_x, gr.y(v), gr.g.max_x, gr.y(v), c_.border, 1);
        }
        ui::line(ui_, gr.g.min_x, gr.y(0.5), gr.g.max_x, gr.y(0.5), faint, 1);
        std::vector<ImVec2> points;
        for (int j = 0; j <= 40; ++j) {
            const double p = j / 40.0;
            points.emplace_back(gr.x(p), gr.y(kavro_core::keyframes::cubic_bezier(curve_, p)));
        }
        polyline(ui_, points, c_.accent, 2);
        // The handles come after the curve so that they are painted on top of it.
        handle(gr, 0);
        handle(gr, 1);
    }

    void handle(const Graph& gr, int which) {
        // The curve holds two control points as x1, y1, x2, y2, so the second handle starts at
        // index 2.
        const std::size_t at = which == 0 ? 0 : 2;
        const float hx = gr.x(curve_[at]);
        const float hy = gr.y(curve_[at + 1]);
        // One number serves for both axes, because the curve runs from (0, 0) to (1, 1): the first
        // handle is tied to the start and the second to the end.
        const double end = which == 0 ? 0 : 1;
        ui::line(ui_, gr.x(end), gr.y(end), hx, hy, c_.ink_dim, 1);
        const ui::Response h =
            widgets::hit(ui_, {hx - 8, hy - 8, hx + 8, hy + 8}, ui_.id_of("ed-key-curve-handle", which),
                         which == 0 ? "Curve handle 1" : "Curve handle 2", widgets::Sense::Click);
        const Pen pen{ui_, {0, 0}};
        const double radius = h.hovered || h.dragged ? 6 : 5;
        paint::draw::disc(pen, hx, hy, radius, c_.white);
        paint::draw::ring(pen, hx, hy, radius, c_.accent, 1.5);
        if (h.dragged) {
            if (const auto q = ui::pointer()) {
                // These two lines undo Graph::x and Graph::y. A pointer 100 points above the
                // graph's bottom gives 1.5 * 100 / 200 - 0.25 = 0.5. Nothing is limited here, so a
                // pointer outside the graph hands moved_handle a progress below 0 or above 1.
                const double p = (q->first - gr.g.min_x) / GRAPH_W;
                const double v = 1.5 * (gr.g.max_y - q->second) / GRAPH_H - 0.25;
                out_ = {moved_handle(curve_, which, p, v), std::nullopt};
            }
        }
        paint::draw::disc(pen, gr.x(end), gr.y(end), 3, c_.ink_soft);
    }

    const ui::Ui& ui_;
    paint::Colors c_;
    Curve curve_;
    std::size_t span_;
    std::size_t most_;
    // The caller's own flag, written straight through when the close button is clicked.
    bool& open_;
    ui::Rect r_;
    CurveOutcome out_;
};

}  // namespace

CurveOutcome curve_editor(const ui::Ui& ui, const tokens::Ed& ed, const Curve& curve, std::size_t span,
                          std::size_t max_span, bool& open, std::vector<ui::Rect>& blocking, float left,
                          float lanes_top, float band_top) {
    // The card goes above the lanes with a gap of 6 (410 less its height of 404) when they start
    // more than 10 points below band_top, otherwise it starts at lanes_top. With band_top at 300,
    // lanes at 500 put it at 90, while lanes at 305 put it at 305.
    const float top = lanes_top - 410 > band_top - 400 ? lanes_top - 410 : lanes_top;
    const ui::Rect card{left, top, left + CARD_W, top + CARD_H};
    blocking.push_back(card);
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-key-curve", card);
    // The whole card has to run between begin_floating and end_floating, as it draws into the area
    // the first one returns.
    const CurveOutcome out = CurveCard(area, ed, curve, span, max_span, open, card).run();
    ui::end_floating();
    return out;
}

namespace {

constexpr float EASE_MENU_W = 190;
constexpr float EASE_ROW = 28;
constexpr float EASE_PAD = 5;

// Kept 4 points inside the window's bottom and right edges, moved up and left (never down or right).
ui::Rect ease_menu_rect(std::pair<float, float> at) {
    // Comes to 10 + 140 + 9 = 159. The five rows are the quick eases and the delete row, and the 9
    // is the divider's strip in ease_menu, so adding an ease means raising the 5.
    const float height = EASE_PAD * 2 + EASE_ROW * 5 + 9;
    const ui::Rect window = ui::content_rect();
    const float left = std::min(at.first, window.max_x - 4 - EASE_MENU_W);
    const float top = std::min(at.second, window.max_y - 4 - height);
    return {left, top, left + EASE_MENU_W, top + height};
}

// A press of any button away from the menu, after the frame it opened in.
bool pressed_away_from(const ui::Rect& rect, double opened_at) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pressed = io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2];
    // ImGui's time stands still within a frame, so the press that opened the menu, still reported
    // in that frame, does not close it at once.
    if (!pressed || !(ImGui::GetTime() > opened_at)) {
        return false;
    }
    const auto p = ui::pointer();
    return p && !rect.contains(p->first, p->second);
}

}  // namespace

void ease_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, KeysUi& keys) {
    if (!keys.menu) {
        return;
    }
    // A copy, so the rows and the closing test do not depend on keys.menu, which is reset at the
    // end.
    const EaseMenu menu = *keys.menu;
    const paint::Colors c = paint::Colors::of(ed.night);
    constexpr float ROW = EASE_ROW;
    constexpr float PAD = EASE_PAD;
    const ui::Rect rect = ease_menu_rect(menu.at);
    keys.blocking.push_back(rect);
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-key-ease-menu", rect);
    ui::shadow(area, rect, {0, 0, 0, 70}, 8, 0, 4, 8);
    ui::fill_rect(area, rect, c.raised, 8);
    ui::stroke_rect(area, rect, c.border, 8, 1);
    bool done = false;
    const Pen pen{area, {0, 0}};
    float y = rect.min_y + PAD;
    // Draws a row at y, moves y down to the next one and returns whether it was clicked. The order
    // of the calls is therefore the order on screen. The label is also part of the row's id, so no
    // two rows may share one.
    const auto row = [&](std::string_view label) {
        const ui::Rect r{rect.min_x + PAD, y, rect.max_x - PAD, y + ROW};
        const ui::Response h =
            widgets::hit(area, r, area.id_of("ed-key-ease-row", label), label, widgets::Sense::Click);
        if (h.hovered) {
            ui::fill_rect(area, r, c.raised_hover, 5);
        }
        paint::draw::text(pen, label, fonts::sf(400, 12.5f), r.min_x + 10, (r.min_y + r.max_y) / 2, c.ink_soft);
        y += ROW;
        return h.clicked;
    };
    // The loop goes on after a click, so the remaining rows are still drawn in that frame.
    for (const QuickEase& q : quick_eases()) {
        if (row(q.name)) {
            done = true;
            // With a property set, the change is for that property's key alone; without one it is
            // for the target's keys at that time. The result is dropped, so the menu closes even
            // if the session changed nothing.
            if (menu.prop) {
                (void)session.set_prop_ease(menu.target, *menu.prop, q.ease, menu.time);
            } else {
                (void)session.set_keys_ease(menu.target, q.ease, menu.time);
            }
        }
    }
    ui::line(area, rect.min_x + PAD, y + 4, rect.max_x - PAD, y + 4, c.border, 1);
    // Must stay equal to the 9 in ease_menu_rect, or the last row no longer fits the panel.
    y += 9;
    if (row("Delete keyframe")) {
        done = true;
        if (menu.prop) {
            (void)session.delete_prop_key(menu.target, *menu.prop, menu.time);
        } else {
            (void)session.delete_keys_at(menu.target, menu.time);
        }
    }
    ui::end_floating();
    const bool outside = pressed_away_from(rect, menu.opened_at);
    // A press on the menu's padding or divider keeps it open. The false turns key repeat off, so
    // holding Escape counts once.
    if (done || outside || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        keys.menu.reset();
    }
}

}  // namespace kavro_editor::editor::timeline::keyframes
