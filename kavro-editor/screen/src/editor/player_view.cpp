// The player's zoom and pan: Ctrl + wheel zooms about the pointer, the wheel and a drag pan the zoomed picture,
// and the header's chip shows the zoom and fits the picture again.

#include <imgui.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kavro_core/frames.h"
#include "kavro_core/player_tools.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_tools {
namespace core = kavro_core::player_tools;

namespace {

// Points a notch of the wheel pans by, and the zoom a notch of Ctrl + wheel multiplies by.
constexpr float WHEEL_STEP = 40;
constexpr double WHEEL_ZOOM = 1.1;

// Limits a pan for the given zoom and fitted size. Both wheel panning and dragging go through here
// before they store a pan.
std::pair<double, double> held(std::pair<double, double> pan, double zoom, const ui::Rect& fit) {
    return core::clamp_pan(pan.first, pan.second, zoom, fit.width(), fit.height());
}

// Whether another tool on the picture owns presses this frame: a handle, a mask or a guide being dragged, a ruler
// being dragged out, or a pending pipette.
bool picture_busy(const ToolsUi& tools, const PictureGestures& others) {
    return others.handle || others.other || tools.ruler_drag.has_value() || tools.guide_drag.has_value();
}

}  // namespace

// The pan is the distance from the fitted centre to the zoomed picture's centre, in points. A 400
// by 200 fit centred at (200, 100), with zoom 2 and pan (50, 0), spans x from -150 to 650 and y
// from -100 to 300.
ui::Rect zoomed_rect(const ui::Rect& fit, double zoom, std::pair<double, double> pan) {
    const auto z = static_cast<float>(zoom);
    const float cx = fit.center_x() + static_cast<float>(pan.first);
    const float cy = fit.center_y() + static_cast<float>(pan.second);
    const float hw = fit.width() * z / 2;
    const float hh = fit.height() * z / 2;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

void pan_and_zoom(const ui::Ui& /*ui*/, const ui::Rect& area, ToolsUi& tools, const PictureGestures& others) {
    // Pan and zoom are measured against the fitted rectangle, so until one is set the input is
    // ignored.
    if (!tools.fit_rect) {
        return;
    }
    const ui::Rect fit = *tools.fit_rect;
    const ImGuiIO& io = ImGui::GetIO();
    const auto at = ui::pointer();
    // The rulers, the meters and an open scope panel lie over the player, so the wheel and presses
    // there don't move the picture. The missing pointer is ruled out first because the later tests
    // read it.
    const bool inside = at && inside_rulers(area, tools).contains(at->first, at->second) &&
                        !on_meters(area, tools, *at) &&
                        !(tools.scope && panel_rect(area, tools.rulers_on).contains(at->first, at->second));

    if (inside && io.MouseWheel != 0 && io.KeyCtrl) {
        // The pointer is passed relative to the fitted centre, the same origin the pan uses.
        // Raising the step to the wheel's amount makes notches multiply: two give 1.21, and one
        // back undoes one forward.
        const auto next =
            core::zoom_about({tools.player_zoom, tools.player_pan.first, tools.player_pan.second},
                             std::pow(WHEEL_ZOOM, static_cast<double>(io.MouseWheel)), at->first - fit.center_x(),
                             at->second - fit.center_y(), fit.width(), fit.height());
        tools.player_zoom = next.zoom;
        tools.player_pan = {next.pan_x, next.pan_y};
    } else if (inside && tools.player_zoom > 1 && (io.MouseWheel != 0 || io.MouseWheelH != 0)) {
        tools.player_pan = held({tools.player_pan.first - io.MouseWheelH * WHEEL_STEP,
                                 tools.player_pan.second + io.MouseWheel * WHEEL_STEP},
                                tools.player_zoom, fit);
    }

    // The middle button may grab at any zoom, the left one only when zoomed in, which leaves plain
    // clicks alone on a fitted picture.
    const bool pressed =
        io.MouseClicked[ImGuiMouseButton_Middle] || (io.MouseClicked[ImGuiMouseButton_Left] && tools.player_zoom > 1);
    if (inside && pressed && !tools.pan_grab && !picture_busy(tools, others)) {
        tools.pan_grab = ToolsUi::PanGrab{*at, tools.player_pan};
    }
    // This runs before the drag below, so the restored pan isn't overwritten in the same frame.
    if (tools.pan_grab && picture_busy(tools, others)) {
        // A guide or handle took the press once it moved: the picture goes back to where the press found it.
        tools.player_pan = tools.pan_grab->pan;
        tools.pan_grab.reset();
    }
    if (tools.pan_grab) {
        // Either button keeps the grab alive, so it ends only when both are up.
        if (!io.MouseDown[ImGuiMouseButton_Left] && !io.MouseDown[ImGuiMouseButton_Middle]) {
            tools.pan_grab.reset();
        } else if (at) {
            // The pan is worked out from the press, not from the last frame, so limiting it loses
            // nothing: when the pointer comes back, the picture returns with it. A press at (100,
            // 100) with pan (10, 0), moved to (130, 90), asks for (40, -10).
            const auto& grab = *tools.pan_grab;
            tools.player_pan = held(
                {grab.pan.first + (at->first - grab.press.first), grab.pan.second + (at->second - grab.press.second)},
                tools.player_zoom, fit);
        }
    }
    if (inside && tools.player_zoom > 1 && !others.handle) {
        ImGui::SetMouseCursor(tools.pan_grab ? ImGuiMouseCursor_ResizeAll : ImGuiMouseCursor_Hand);
    }
}

// Returns the x that the next item to the left can end at: the chip's left edge, or `right`
// unchanged when no chip is drawn.
float zoom_chip(const ui::Ui& ui, const tokens::Ed& ed, ToolsUi& tools, float right, float centre_y) {
    // Repeated multiplying can leave the zoom a rounding error away from 1, so an exact comparison
    // could show a chip reading 100%.
    if (std::abs(tools.player_zoom - 1) < 0.000000001) {
        return right;
    }
    const std::string text = fmt::format("{}%", std::lround(tools.player_zoom * 100));
    const fonts::FontId font = fonts::sf(510, 11);
    const float w = widgets::text_width(ui, text, font) + 16;
    const ui::Rect chip{right - 6 - w, centre_y - 11, right - 6, centre_y + 11};
    const auto hit = widgets::hit(ui, chip, ui.id_of("ed-zoom-chip"), fmt::format("Zoom {} — click to fit", text),
                                  widgets::Sense::Click);
    ui::fill_rect(ui, chip, hit.hovered ? ed.control_hover : ed.control, 11);
    view::text(ui, widgets::CENTER, text, 510, ed.text, chip.center_x(), chip.center_y(), 11);
    // Zoom and pan are reset together, since a leftover pan would keep the picture off centre. The
    // chip already drawn keeps its old text for this frame.
    if (hit.clicked) {
        tools.player_zoom = 1;
        tools.player_pan = {0, 0};
    }
    return chip.min_x;
}

void second_screen(const ui::Ui& ui, ToolsUi& tools, const player::Player& preview, const Session& session) {
    if (!tools.second_screen_on) {
        return;
    }
    kavro_os::window::SecondWindow content;
    content.title = "Kavro";
    if (const auto texture = preview.texture()) {
        content.texture = texture->id;
    }
    // The shape comes from the document's frame, not the texture, so it is known even when there
    // is no texture yet.
    const auto ratio = kavro_core::frames::ratio(session.doc.frame());
    content.ratio_w = ratio.width;
    content.ratio_h = ratio.height;
    // A false result clears the switch, so later calls return at the top until something turns it
    // on again.
    if (!ui.gui().window().second_window(content)) {
        tools.second_screen_on = false;
        return;
    }
    ui::a11y::Node node;
    node.id = ui.id_of("ed-second-screen");
    node.label = "Another screen";
    node.bounds = ui::Rect{0, 0, static_cast<float>(content.width), static_cast<float>(content.height)};
    ui.gui().a11y().add(std::move(node));
}

}  // namespace kavro_editor::editor::player_tools
