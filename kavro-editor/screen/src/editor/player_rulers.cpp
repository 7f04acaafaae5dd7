// The player's rulers along the top and left edges, measuring the picture in frame pixels, and the guide lines
// dragged out of them: guides are fractions of the picture, so they stay put when the player is resized or zoomed.

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kavro_core/frames.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_tools {
namespace {

// Draws the two rulers and the guide lines, and handles both kinds of drag. rulers() starts a new
// guide from a band and adds it to ToolsUi on release; guide_lines() draws the stored guides and
// moves or removes the one being dragged. Both keep their drag in ToolsUi between frames and turn
// pointer offsets into fractions through guide_fraction(), so snapping is the same for new and
// moved guides. Frame pixels come in just for the tick values and the guides' labels, through
// frame_px().
constexpr float BAND = 18;
// The width of the strip that catches the pointer, centred on a guide's line, which is itself only
// 1 wide.
constexpr float STRIP = 7;
// Measured on the screen and not in frame pixels, so the pull of an edge or the centre feels the
// same at any zoom.
constexpr double SNAP_PT = 6;
constexpr std::size_t MAX_TICKS = 2000;
constexpr ui::Color GUIDE{34, 211, 238, 255};

// The axis is the direction the ruler measures along: 'x' for the top one. Ticks are worked out
// relative to the ruler's own start, so origin is where the picture's pixel 0 falls on it,
// negative when the picture begins before the ruler does.
void draw_ruler(const ui::Ui& ui, ui::Color band, ui::Color ink, const ui::Rect& rect, char axis,
                const ui::Rect& picture, double scale) {
    ui::fill_rect(ui, rect, band);
    const bool across = axis == 'x';
    const double origin = across ? picture.min_x - rect.min_x : picture.min_y - rect.min_y;
    const double length = across ? rect.width() : rect.height();
    const float cross = across ? rect.height() : rect.width();
    const fonts::FontId font = fonts::sf(400, 9);
    for (const RulerTick& t : ruler_ticks(origin, length, scale)) {
        // Marks grow outwards from the edge that faces the picture. In a band 18 thick a major
        // mark is 9.9 long and a minor one 4.5.
        const float reach = (t.major ? 0.55f : 0.25f) * cross;
        if (across) {
            const float x = rect.min_x + t.at;
            ui::line(ui, x, rect.max_y, x, rect.max_y - reach, ink, 1);
        } else {
            const float y = rect.min_y + t.at;
            ui::line(ui, rect.max_x, y, rect.max_x - reach, y, ink, 1);
        }
        if (!t.major) {
            continue;
        }
        const std::string label = std::to_string(t.value);
        if (across) {
            widgets::paint_wrapped(ui, font, rect.min_x + t.at + 2, rect.min_y + 1, ink, label, 0);
        } else {
            widgets::paint_turned(ui, font, rect.min_x + 10, rect.min_y + t.at + 2, ink, label);
        }
    }
}

// The fraction a guide being dragged takes: snapped inside the picture, as it is outside (it follows the pointer
// there, and is removed if let go there).
double dragged_fraction(double offset, double span) {
    // This tests whether there is a value, not what it is, so a guide snapped to 0.0 is still
    // taken from here.
    if (const auto f = guide_fraction(offset, span)) {
        return *f;
    }
    // Outside the picture the result falls below 0 or above 1 on purpose: apply_guide_drag() reads
    // that as let go off the picture. An empty span gives 0 instead of a division by zero.
    return span > 0 ? offset / span : 0;
}

}  // namespace

// The picture's size in frame pixels, from the project's quality and frame shape, whatever size it
// is shown at.
std::pair<double, double> frame_px(const Session& state) {
    namespace fr = kavro_core::frames;
    const auto [w, h] = fr::picture_size(fr::project_short_side(state.doc.project.options.quality), state.doc.frame());
    return {static_cast<double>(w), static_cast<double>(h)};
}

// Scale is screen length per frame pixel. The result runs in rising order, and is empty when the
// scale is zero, negative or not a number, or when the origin or length is not finite.
std::vector<RulerTick> ruler_ticks(double origin, double length, double scale) {
    std::vector<RulerTick> out;
    if (!(scale > 0) || !std::isfinite(origin) || !std::isfinite(length)) {
        return out;
    }
    static constexpr std::array<double, 18> STEPS = {1,    2,    5,    10,    20,    50,    100,    200,    500,
                                                     1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000};
    double major = 1000000;
    for (const double step : STEPS) {
        // Takes the smallest step whose labels stand at least 56 apart on the screen. At scale 0.5
        // a step of 100 gives only 50, so 200 is taken and minor ticks fall every 40. If no step
        // is wide enough, major stays at 1000000.
        if (step * scale >= 56) {
            major = step;
            break;
        }
    }
    const double minor = major / 5;
    // Starts on a multiple of the minor step so ticks stay tied to pixel 0 as the picture moves.
    // With origin 50, scale 0.5 and minor 40, -100 / 40 is cut to -2, so the first tick is -80.
    const double first = minor * std::trunc((-origin / scale) / minor);
    const double last = (length - origin) / scale;
    for (std::size_t i = 0; i < MAX_TICKS; ++i) {
        // Multiplied from the first tick rather than added up, so rounding errors don't grow along
        // the ruler.
        const double v = first + static_cast<double>(i) * minor;
        if (v > last) {
            break;
        }
        const double ratio = v / major;
        out.push_back({static_cast<float>(std::floor(scale * v + origin) + 0.5), std::llround(v),
                       std::abs(ratio - std::round(ratio)) < 0.000001});
    }
    return out;
}

// Gives no value for an offset outside the picture or a span that is not above zero; the negated
// tests turn away NaN too. On a span of 400, offset 205 is 5 from the centre and snaps to 0.5. On
// a span of 300, offset 100 snaps to nothing and is rounded to 0.3333.
std::optional<double> guide_fraction(double offset, double span) {
    if (!(span > 0)) {
        return std::nullopt;
    }
    const double f = offset / span;
    if (!(f >= 0 && f <= 1)) {
        return std::nullopt;
    }
    if (std::abs(f) * span <= SNAP_PT) return 0.0;
    if (std::abs(f - 0.5) * span <= SNAP_PT) return 0.5;
    if (std::abs(f - 1) * span <= SNAP_PT) return 1.0;
    return std::floor(f * 10000 + 0.5) / 10000;
}

// Vertical guides' x positions come first, then horizontal guides' y positions, scaled to the
// given size. Both lists are empty while guides are hidden, even though the stored fractions
// remain.
std::pair<std::vector<double>, std::vector<double>> ruler_lines(const ToolsUi& tools, double width, double height) {
    std::pair<std::vector<double>, std::vector<double>> out;
    if (!tools.ruler_guides_on) {
        return out;
    }
    for (const double x : tools.guides_x) out.first.push_back(x * width);
    for (const double y : tools.guides_y) out.second.push_back(y * height);
    return out;
}

void rulers(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, const ui::Rect& picture, ToolsUi& tools,
            const Session& session) {
    if (!tools.rulers_on) {
        // Hiding the rulers drops a half-made guide, so it can't be placed by a later release.
        tools.ruler_drag.reset();
        return;
    }
    const auto [px_w, px_h] = frame_px(session);
    const ui::Rect top{area.min_x, area.min_y, area.max_x, area.min_y + BAND};
    const ui::Rect left{area.min_x, area.min_y, area.min_x + BAND, area.max_y};
    // A picture 960 wide on the screen for 1920 frame pixels gives a scale of 0.5.
    draw_ruler(ui, ed.track, ed.text_muted, top, 'x', picture, picture.width() / px_w);
    draw_ruler(ui, ed.track, ed.text_muted, left, 'y', picture, picture.height() / px_h);
    // Painted after both rulers to cover the marks that run into the corner they share.
    ui::fill_rect(ui, {area.min_x, area.min_y, area.min_x + BAND, area.min_y + BAND}, ed.track);
    ui::line(ui, area.min_x, top.max_y, area.max_x, top.max_y, ed.line, 1);
    ui::line(ui, left.max_x, area.min_y, left.max_x, area.max_y, ed.line, 1);

    struct Band {
        ui::Rect rect;
        // The axis of the guide this band makes, the opposite of the one its ruler measures: the
        // top band makes 'y' guides, which are horizontal lines.
        char axis;
        std::string_view label;
        ImGuiMouseCursor cursor;
    };
    const std::array<Band, 2> bands = {{
        {top, 'y', "Top ruler — drag down for a guide", ImGuiMouseCursor_ResizeNS},
        {left, 'x', "Left ruler — drag right for a guide", ImGuiMouseCursor_ResizeEW},
    }};
    const auto at = ui::pointer();
    for (const Band& band : bands) {
        const auto r = widgets::hit(ui, band.rect, ui.id_of("ed-pruler", std::string_view(&band.axis, 1)), band.label,
                                    widgets::Sense::Click);
        if (r.hovered) {
            ImGui::SetMouseCursor(band.cursor);
        }
        if ((r.drag_started || r.dragged) && at) {
            // The position is stored on each frame of the drag, and the release below places the
            // guide from it, so it still works if there is no pointer on that frame.
            tools.ruler_drag = ToolsUi::RulerDrag{band.axis, *at};
        }
        if (r.drag_stopped && tools.ruler_drag && tools.ruler_drag->axis == band.axis) {
            const auto [x, y] = tools.ruler_drag->at;
            const bool vertical = band.axis == 'x';
            // Let go off the picture there is no fraction, so no guide is added.
            if (const auto f = vertical ? guide_fraction(x - picture.min_x, picture.width())
                                        : guide_fraction(y - picture.min_y, picture.height())) {
                (vertical ? tools.guides_x : tools.guides_y).push_back(*f);
                // Guides may be hidden when a new one is pulled out; showing them keeps it from
                // vanishing on release.
                tools.ruler_guides_on = true;
            }
            tools.ruler_drag.reset();
        }
    }
    // Clears a drag whose end the band never reported. It has to follow the loop, or the drag
    // would be gone before the release could place its guide.
    if (tools.ruler_drag && !ImGui::GetIO().MouseDown[ImGuiMouseButton_Left]) {
        tools.ruler_drag.reset();
    }
    if (tools.ruler_drag) {
        // The preview follows the pointer without snapping, so the guide may land up to SNAP_PT
        // away from it.
        const auto [x, y] = tools.ruler_drag->at;
        ui::push_clip(ui, area);
        if (tools.ruler_drag->axis == 'x') {
            ui::line(ui, x, area.min_y, x, area.max_y, GUIDE, 1);
        } else {
            ui::line(ui, area.min_x, y, area.max_x, y, GUIDE, 1);
        }
        ui::pop_clip(ui);
    }
}

// What is left of the area once the bands are taken off. The limits keep an area smaller than a
// band from turning inside out: one 10 wide becomes 0 wide.
ui::Rect inside_rulers(const ui::Rect& area, const ToolsUi& tools) {
    if (!tools.rulers_on) {
        return area;
    }
    return {std::min(area.min_x + BAND, area.max_x), std::min(area.min_y + BAND, area.max_y), area.max_x, area.max_y};
}

namespace {

// One guide's line across the picture at fraction `f`, and the strip a press on it takes with its label.
std::pair<ui::Rect, std::string> draw_guide(const ui::Ui& ui, const ui::Rect& picture, bool vertical, double f,
                                            double px) {
    if (vertical) {
        const float x = picture.min_x + picture.width() * static_cast<float>(f);
        ui::line(ui, x, picture.min_y, x, picture.max_y, GUIDE, 1);
        // The strip runs the length of the picture. The label drops the fraction of a pixel:
        // 0.3333 of 1920 is 639.936 and reads 639.
        return {{x - STRIP / 2, picture.min_y, x + STRIP / 2, picture.max_y},
                fmt::format("Vertical guide at {} px", static_cast<long long>(std::trunc(px * f)))};
    }
    const float y = picture.min_y + picture.height() * static_cast<float>(f);
    ui::line(ui, picture.min_x, y, picture.max_x, y, GUIDE, 1);
    return {{picture.min_x, y - STRIP / 2, picture.max_x, y + STRIP / 2},
            fmt::format("Horizontal guide at {} px", static_cast<long long>(std::trunc(px * f)))};
}

// The dragged guide takes its new place, or goes when it was let go off the picture.
void apply_guide_drag(ToolsUi& tools, double moved, bool released) {
    // A guide drag must be under way, since it is read here without a test. The index is checked
    // against the list because it was stored on an earlier frame.
    std::vector<double>& list = tools.guide_drag->axis == 'x' ? tools.guides_x : tools.guides_y;
    const std::size_t i = tools.guide_drag->index;
    if (i < list.size()) {
        // While the button is held, a place off the picture is stored like any other, so the guide
        // can still be brought back; only letting go there erases it.
        if (released && !(moved >= 0 && moved <= 1)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            list[i] = moved;
        }
    }
}

}  // namespace

// Must run with the same picture rectangle that is on the screen, since it both places the lines
// and turns the pointer back into fractions.
void guide_lines(const ui::Ui& ui, const ui::Rect& picture, ToolsUi& tools, const Session& session) {
    if (!tools.ruler_guides_on || (tools.guides_x.empty() && tools.guides_y.empty())) {
        tools.guide_drag.reset();
        return;
    }
    const auto [px_w, px_h] = frame_px(session);
    const auto at = ui::pointer();
    // What the dragged guide does once every guide is drawn: take a new place, or go when let go off the picture.
    std::optional<double> moved;
    // The change waits until the loop is over: erasing a guide inside it would shift the indices
    // that the loop, the widget ids and the drag itself rely on.
    bool released = false;
    ui::push_clip(ui, picture);
    for (const char axis : {'x', 'y'}) {
        const bool vertical = axis == 'x';
        const std::vector<double>& list = vertical ? tools.guides_x : tools.guides_y;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const double f = list[i];
            const auto [strip, label] = draw_guide(ui, picture, vertical, f, vertical ? px_w : px_h);
            const auto r = widgets::hit(ui, strip, ui.id_of("ed-rguide", std::string_view(&axis, 1), i), label,
                                        widgets::Sense::Click);
            if (r.hovered || r.pressed) {
                ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
            }
            if (r.drag_started) {
                tools.guide_drag = ToolsUi::GuideDrag{axis, i};
            }
            // Tested after the drag may have started just above, so a guide moves from the first
            // frame. The drag is known by axis and index, so the order of a list must not change
            // while it lasts.
            const bool mine = tools.guide_drag && tools.guide_drag->axis == axis && tools.guide_drag->index == i;
            if (mine && at) {
                moved = vertical ? dragged_fraction(at->first - picture.min_x, picture.width())
                                 : dragged_fraction(at->second - picture.min_y, picture.height());
            }
            if (mine && r.drag_stopped) {
                released = true;
            }
        }
    }
    ui::pop_clip(ui);
    // Without a pointer there is no new place, and the guide stays where the last frame put it.
    if (tools.guide_drag && moved) {
        apply_guide_drag(tools, *moved, released);
    }
    // The release ends the drag even when the guide's strip did not see it.
    if (released || !ImGui::GetIO().MouseDown[ImGuiMouseButton_Left]) {
        tools.guide_drag.reset();
    }
}

}  // namespace kavro_editor::editor::player_tools
