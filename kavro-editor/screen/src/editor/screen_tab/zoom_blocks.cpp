// The zoom blocks of the screen recordings on the timeline. A drag shows the moved block every frame from the span
// the drag began with; only the finished drag writes the zoom, as one "Move zoom" step.
#include "kavro_editor/editor/screen_tab/zoom_blocks.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::screen_tab {

namespace {

namespace geometry = kavro_core::timeline::geometry;

// The least length a stretch leaves a zoom. It counts in the zoom's stored times, so the block's
// length on the timeline depends on what to_timeline makes of that span.
constexpr double SHORTEST = 0.3;
constexpr ui::Color VIOLET{0x8B, 0x5C, 0xF6, 0xFF};
constexpr ui::Color VIOLET_SOFT{0x8B, 0x5C, 0xF6, 190};
constexpr ui::Color WHITE{255, 255, 255, 255};

// A recording clip on the timeline: its target, its span and its row in layout points.
struct RecordingRow {
    details::Target target;
    double start = 0, end = 0;
    double top = 0, height = 0;
};

// Gathers the main-lane cuts and the overlay layers whose extra data has a "screen" entry. An
// empty result means no recording is on the timeline, and zoom_blocks then drops any drag.
std::vector<RecordingRow> recording_rows(const Session& session, const geometry::LaneLayout& layout) {
    std::vector<RecordingRow> out;
    const auto& items = session.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item.extra.may_hold("screen") || item.extra.get().if_contains("screen") == nullptr) continue;
        out.push_back({details::Cut{i}, item.start, item.end, layout.main.top, layout.main.height});
    }
    for (const auto& o : session.doc.overlays) {
        if (!o.extra.may_hold("screen") || o.extra.get().if_contains("screen") == nullptr) continue;
        RecordingRow row{details::Layer{o.id}, o.start, o.end, 0, 0};
        if (o.lane < layout.overlays.size()) {
            row.top = layout.overlays[o.lane].top;
            row.height = layout.overlays[o.lane].height;
        } else {
            // A lane not laid out yet stands where a new layer lane would open, as tall as its size makes it.
            row.height = geometry::layer_row_height(layout.media, layout.sizes, o.lane);
            row.top = layout.layers_top - row.height;
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Part 0 is the body, 1 the start edge and 2 the end edge. draw() numbers its spans this way, and
// ZoomDrag and dragged_span use the same codes, so they must change together.
std::string part_label(std::uint8_t part, double scale) {
    if (part == 1) return "Zoom\u2019s start \u2014 drag to stretch it";
    if (part == 2) return "Zoom\u2019s end \u2014 drag to stretch it";
    return fmt::format("Zoom {} \u2014 drag to move it", scale_text(scale));
}

// The picked clip alone: its cut or its layer.
edit::Pick pick_of(const details::Target& target) {
    if (const auto* layer = std::get_if<details::Layer>(&target)) return edit::Pick::of_overlay(layer->id);
    edit::Pick pick;
    if (const auto* cut = std::get_if<details::Cut>(&target)) pick.cut = cut->index;
    return pick;
}

// One frame of the blocks of one recording row.
struct Row {
    const ui::Ui& ui;
    Session& session;
    ZoomBlocksUi& blocks;
    double zoom;
    float origin_x;
    std::vector<ui::Rect>& blocking;

    // The zoom is in points per unit of timeline time, and time zero stands 16 points right of the
    // origin: with origin_x 100 and zoom 50, time 2 is at 216.
    [[nodiscard]] double x_of(double t) const { return origin_x + 16 + t * zoom; }

    // A block as drawn this frame: its zoom, its left and right edges and the timeline times of its shown span.
    struct Drawn {
        // Points into the zooms of the look that draw() holds, so a Drawn must not outlast that
        // call.
        const kavro_core::recording::zoom::Zoom* zoom;
        float x0, x1;
        double t0, t1;
    };

    // Paints all blocks of the row first and takes their input afterwards. A drag that handle()
    // starts or moves therefore shows from the next frame on.
    void draw(const RecordingRow& row, float left, float right, float strip_top, float strip_bottom) {
        const auto look = screen_look::look_of(session, row.target);
        if (!look || look->zooms.empty()) return;
        std::vector<Drawn> drawn;
        for (const auto& z : look->zooms)
            if (auto d = block(row, z, left, right, strip_top, strip_bottom)) drawn.push_back(*d);
        // Blocks may overlap: the one drawn last lies on top, so its parts are offered the pointer first.
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
            const auto& [z, x0, x1, t0, t1] = *it;
            // Body, start edge, end edge, with 6 points for each edge. A block from 100 to 140
            // gives 106–134, 100–106 and 134–140. One from 100 to 108 has an empty body, which is
            // skipped below, and edges that overlap from 102 to 106, where the start edge is
            // offered first.
            const std::array<std::pair<float, float>, 3> spans{
                {{x0 + 6, x1 - 6}, {x0, std::min(x0 + 6, x1)}, {std::max(x1 - 6, x0), x1}}};
            for (std::uint8_t part = 0; part < 3; ++part) {
                const auto [a, b] = spans[part];
                if (!(b > a)) continue;
                handle(row, *z, part, ui::Rect{a, strip_top, b, strip_bottom}, t0, t1);
            }
        }
    }

    // Paints one zoom and returns what handle() needs, or nothing when it is not shown: an end
    // without a timeline time, or less than 2 points left after clamping. A zoom not returned here
    // takes no input this frame.
    std::optional<Drawn> block(const RecordingRow& row, const kavro_core::recording::zoom::Zoom& z, float left,
                               float right, float strip_top, float strip_bottom) {
        const bool dragged = blocks.drag && blocks.drag->target == row.target && blocks.drag->zoom_id == z.id;
        const auto [s, e] =
            dragged ? dragged_span(blocks.drag->start, blocks.drag->end, blocks.drag->part, blocks.drag->delta)
                    : std::pair{z.start, z.end};
        const auto t0 = screen_look::to_timeline(session, row.target, s);
        const auto t1 = screen_look::to_timeline(session, row.target, e);
        if (!t0 || !t1) return std::nullopt;
        // Only the drawn edges are held 1 point inside the clip. The times returned stay
        // unclamped, because handle() works out its time scale from the whole span.
        const auto x0 = static_cast<float>(std::max(x_of(*t0), static_cast<double>(left) + 1));
        const auto x1 = static_cast<float>(std::min(x_of(*t1), static_cast<double>(right) - 1));
        if (x1 - x0 < 2) return std::nullopt;
        const ui::Rect rect{x0, strip_top, x1, strip_bottom};
        const bool picked =
            session.picked_zoom && session.picked_zoom->first == row.target && session.picked_zoom->second == z.id;
        ui::fill_rect(ui, rect, picked ? VIOLET : VIOLET_SOFT, 3);
        // Inset by 0.75, half the stroke's width of 1.5, to keep the outline within the block.
        if (picked)
            ui::stroke_rect(ui, {x0 + 0.75f, strip_top + 0.75f, x1 - 0.75f, strip_bottom - 0.75f}, WHITE, 3, 1.5f);
        if (x1 - x0 > 34)
            widgets::text(ui, widgets::LEFT_CENTER, scale_text(z.scale), fonts::sf(590, 9.5f), WHITE, x0 + 5,
                          rect.center_y(), 0);
        // Reported to the caller along with the menu's rectangle, as the areas these controls
        // cover.
        blocking.push_back(rect);
        return Drawn{&z, x0, x1, *t0, *t1};
    }

    // Runs one part of one block. A drag start fills blocks.drag before `ours` is worked out, so
    // the same frame can already move it; then come the end of the drag, a plain click and the
    // menu. The order matters: the click has to know whether this frame ended a drag.
    void handle(const RecordingRow& row, const kavro_core::recording::zoom::Zoom& z, std::uint8_t part,
                const ui::Rect& area, double t0, double t1) {
        const ImGuiIO& io = ImGui::GetIO();
        const ui::Response r = widgets::hit(ui, area, ui.id_of("ed-zoom-block", z.id, static_cast<int>(part)),
                                            part_label(part, z.scale), widgets::Sense::Click);
        if (r.drag_started) {
            // Measures from where the button went down, not from where the movement was recognised
            // as a drag, so the first few points of travel count too. If the button is already up,
            // the present position has to do.
            const float press_x = io.MouseDown[0] ? io.MouseClickedPos[0].x : io.MousePos.x;
            blocks.drag = ZoomDrag{row.target, z.id, z.start, z.end, 0, press_x, part};
            session.picked_zoom = std::pair{row.target, z.id};
        }
        // The part is compared as well, since the three parts of a block share one drag and just
        // the one that began it may move or end it.
        const bool ours = blocks.drag && blocks.drag->target == row.target && blocks.drag->zoom_id == z.id &&
                          blocks.drag->part == part;
        if (part != 0 && (r.hovered || ours)) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        if (ours && r.dragged)
            if (const auto p = ui::pointer()) {
                const double stored = std::max(blocks.drag->end - blocks.drag->start, 1e-6);
                // Worked out afresh from the press position each frame, so no rounding adds up.
                // Points divided by zoom give timeline time, and the second factor turns that into
                // stored time. For a move of a zoom stored as 2 to 6 and shown from 1 to 3 at zoom
                // 100, 50 points to the right are 0.5 on the timeline and 1.0 stored. The floors
                // keep the divisors above zero.
                blocks.drag->delta =
                    (p->first - blocks.drag->press_x) / std::max(zoom, 1e-9) * (stored / std::max(t1 - t0, 1e-6));
            }
        bool ended = false;
        // A button found up ends the drag as well, even if no stop was reported. The drag is taken
        // out of the shared state before the write, which works from the copy.
        if (ours && (r.drag_stopped || !io.MouseDown[0])) {
            const ZoomDrag done = *std::exchange(blocks.drag, std::nullopt);
            ended = true;
            // A drag that comes back to where it began writes nothing.
            if (std::abs(done.delta) > 1e-6) {
                const auto [s, e] = dragged_span(done.start, done.end, done.part, done.delta);
                (void)screen_look::set_zoom_span(session, done.target, done.zoom_id, s, e);
            }
        }
        // A release that ended a drag is not also taken as a click. A click selects the clip along
        // with the zoom, whereas starting a drag picks the zoom alone.
        if (r.clicked && !ended) {
            session.picked_zoom = std::pair{row.target, z.id};
            session.editing.pick = pick_of(row.target);
        }
        if (r.secondary_clicked)
            if (const auto p = ui::pointer()) blocks.menu = ZoomMenu{row.target, z.id, *p, ImGui::GetTime()};
    }
};

}  // namespace

// A stretch moves one edge and stops SHORTEST before the other: for 2 to 4, part 1 with delta 3
// gives 3.7 to 4, and part 2 with delta -3 gives 2 to 2.3. A move keeps the length and has no
// limit here, so a delta of -3 gives -1 to 1.
std::pair<double, double> dragged_span(double start, double end, std::uint8_t part, double delta) {
    if (part == 1) return {std::min(start + delta, end - SHORTEST), end};
    if (part == 2) return {start, std::max(end + delta, start + SHORTEST)};
    return {start + delta, end + delta};
}

std::string scale_text(double scale) { return fmt::format("{:.1f}\u00D7", scale); }

void zoom_blocks(const ui::Ui& ui, const tokens::Ed& /*ed*/, const ui::Rect& band, Session& session,
                 ZoomBlocksUi& blocks, double zoom, const geometry::LaneLayout& layout, std::pair<float, float> origin,
                 std::vector<ui::Rect>& blocking) {
    const auto rows = recording_rows(session, layout);
    if (rows.empty()) {
        // With no row left, handle() never runs to end the drag, so it is dropped here unwritten.
        blocks.drag.reset();
        return;
    }
    Row drawer{ui, session, blocks, zoom, origin.first, blocking};
    ui::push_clip(ui, band);
    for (const auto& row : rows) {
        const auto left = static_cast<float>(drawer.x_of(row.start));
        const auto right = static_cast<float>(drawer.x_of(row.end));
        const auto top = static_cast<float>(origin.second + row.top);
        const auto bottom = static_cast<float>(top + row.height);
        if (right < band.min_x || left > band.max_x || bottom < band.min_y || top > band.max_y) continue;
        // The strip is 12 points tall and ends 16 above the clip's lower edge: with bottom 200 it
        // runs from 172 to 184.
        drawer.draw(row, left, right, bottom - 28, bottom - 16);
    }
    ui::pop_clip(ui);
}

// Draws the one-row menu while blocks.menu is set. handle() sets it on a secondary click, and the
// last line here clears it.
void zoom_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, ZoomBlocksUi& blocks,
               std::vector<ui::Rect>& blocking) {
    if (!blocks.menu) return;
    const ZoomMenu menu = *blocks.menu;
    const timeline::paint::Colors c = timeline::paint::Colors::of(ed.night);
    constexpr float W = 160;
    constexpr float PAD = 5;
    constexpr float ROW = 28;
    const ui::Rect window = ui::content_rect();
    // Opens at the pointer but keeps 4 points from the window's right and bottom edges. With the
    // right edge at 1000, a click at 900 puts the left side at 836.
    const float left = std::min(menu.at.first, window.max_x - 4 - W);
    const float top = std::min(menu.at.second, window.max_y - 4 - (ROW + 2 * PAD));
    const ui::Rect rect{left, top, left + W, top + ROW + 2 * PAD};
    blocking.push_back(rect);
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-zoom-block-menu", rect);
    ui::shadow(area, rect, {0, 0, 0, 70}, 8, 0, 4, 8);
    ui::fill_rect(area, rect, c.raised, 8);
    ui::stroke_rect(area, rect, c.border, 8, 1);
    const ui::Rect row{rect.min_x + PAD, rect.min_y + PAD, rect.max_x - PAD, rect.min_y + PAD + ROW};
    const ui::Response h =
        widgets::hit(area, row, area.id_of("ed-zoom-block-delete"), "Delete zoom", widgets::Sense::Click);
    if (h.hovered) ui::fill_rect(area, row, c.raised_hover, 5);
    widgets::text(area, widgets::LEFT_CENTER, "Delete zoom", fonts::sf(400, 12.5f), c.ink_soft, row.min_x + 10,
                  row.center_y(), 0);
    ui::end_floating();
    bool done = false;
    if (h.clicked) {
        done = true;
        (void)screen_look::delete_zoom(session, menu.target, menu.zoom_id);
    }
    const ImGuiIO& io = ImGui::GetIO();
    bool outside = false;
    // ImGui's time stands still within a frame, so a press in the very frame that opened the menu
    // cannot close it.
    if ((io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2]) && ImGui::GetTime() > menu.opened_at)
        if (const auto p = ui::pointer()) outside = !rect.contains(p->first, p->second);
    if (done || outside || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) blocks.menu.reset();
}

}  // namespace kavro_editor::editor::screen_tab
