// The pointer over the timeline's lanes: the hand tool, the context menu, presses that seek, scrub or pick up a
// clip, drags of clips and of the marquee, the click on release, and the cursor.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "editor/timeline/frame.h"
#include "editor/timeline/rules.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/panels.h"

namespace kavro_editor::editor::timeline {

void Frame::pointer(const ui::Response& lanes) {
    View& view = p_.view;
    const ImGuiIO& io = ImGui::GetIO();
    const auto p = ui::pointer();

    // A secondary click opens the context menu for what lies under the pointer (nothing: the timeline's own).
    if (io.MouseClicked[1] && p && lanes.hovered && lanes_.contains(p->first, p->second) && !p_.live_drag &&
        !view.keys.blocks(p->first, p->second)) {
        const auto [cx, cy] = content(p->first, p->second);
        p_.services.open_menu(drag::hit(p_, layout_, p->second < lanes_.min_y + RULER, cx, cy), p->first, p->second,
                              ImGui::GetTime());
    }

    hover_preview(p, io.MouseDown[0]);
    // The hand tool pans the lanes while held (the grabbing cursor) and shows the open hand otherwise; it never
    // presses, so a press under way is dropped.
    if (session_.editing.tool == edit::Tool::Hand) {
        if (p && lanes_.contains(p->first, p->second)) {
            if (io.MouseDown[0]) {
                p_.scroll = std::max(p_.scroll - io.MouseDelta.x, 0.0);
                view.scroll_y = std::max(view.scroll_y - io.MouseDelta.y, 0.0);
            }
            ImGui::SetMouseCursor(io.MouseDown[0] ? ImGuiMouseCursor_ResizeAll : ImGuiMouseCursor_Hand);
        }
        view.press.reset();
        return;
    }
    press(lanes, p);
    if (view.press && io.MouseDown[0] && p) {
        held(*p);
    }
    if (view.press && (!io.MouseDown[0] || io.MouseReleased[0])) {
        release(p);
    }
    cursor(p);
    paint_marquee();
}

// The press is taken where the button went down, which may lie before this frame's pointer position: a marker seeks
// to its time, empty lanes scrub there, and whatever was hit may become a drag.
void Frame::press(const ui::Response& lanes, const std::optional<std::pair<float, float>>& p) {
    View& view = p_.view;
    const ImGuiIO& io = ImGui::GetIO();
    const std::optional<std::pair<float, float>> down =
        io.MouseClicked[0] && p ? std::optional(std::pair{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y})
                                : std::nullopt;
    // A press on a keyframe panel (as last drawn) is that panel's, not the lanes'.
    if (!down || !lanes.hovered || !lanes_.contains(down->first, down->second) ||
        view.keys.blocks(down->first, down->second)) {
        return;
    }
    const auto [cx, cy] = content(down->first, down->second);
    auto target = drag::hit(p_, layout_, down->second < lanes_.min_y + RULER, cx, cy);
    view.playhead_at_press = session_.playhead;
    if (target && target->kind == drag::Target::Kind::Marker) {
        for (const auto& m : session_.doc.markers) {
            if (m.id == target->id) {
                session_.seek(m.time);
            }
        }
    } else if (!target) {
        p_.services.scrub_to(time_at(down->first));  // the session holds it within the video
    }
    view.press = drag::Press{down->first, down->second, std::move(target)};
}

// While the button is held: a pressed clip is dragged, the marquee drawn from empty lanes, the ruler scrubbed.
void Frame::held(std::pair<float, float> p) {
    const drag::Press& press = *p_.view.press;
    const float moved = std::hypot(p.first - press.x, p.second - press.y);
    if (press.target) {
        drag_target(p, moved);
    } else if (press.y >= lanes_.min_y + RULER) {
        marquee(p, moved);
    } else {
        p_.services.scrub_to(time_at(p.first));
    }
}

// Near either end of the lanes a drag scrolls them.
void Frame::edge_scroll(float x) {
    if (x < lanes_.min_x + 24) {
        p_.scroll = std::max(p_.scroll - 12, 0.0);
    } else if (x > lanes_.max_x - 24) {
        p_.scroll += 12;
    }
}

void Frame::drag_target(std::pair<float, float> p, float moved) {
    const drag::Press& press = *p_.view.press;
    const ImGuiIO& io = ImGui::GetIO();
    if (!p_.live_drag && moved > DRAG_SLOP && !lyric() && session_.editing.tool == edit::Tool::Select) {
        const double t0 = std::max((press.x - origin_.first - 16) / std::max(p_.zoom, rules::MIN_SCALE), 0.0);
        const auto [start, end] = drag::start_of(session_, *press.target);
        drag::TlDrag d;
        d.target = *press.target;
        d.grab = t0 - start;
        d.shown = start;
        d.start = start;
        p_.live_drag = std::move(d);
    }
    if (!p_.live_drag) {
        return;
    }
    edge_scroll(p.first);
    auto& d = *p_.live_drag;
    const double y = p.second - origin_.second;
    d.new_lane.reset();
    if (!d.target.edge) {
        if (d.target.kind == drag::Target::Kind::Layer) {
            d.new_lane = drag::insert_at(layout_, y);
        } else if (d.target.kind == drag::Target::Kind::Effect) {
            d.new_lane = drag::effect_slot_at(layout_, y);
        } else if (d.target.kind == drag::Target::Kind::Music) {
            d.new_lane = drag::music_slot_at(layout_, y);
        }
    }
    drag::update(p_, d, geometry::hit_lane(layout_, y), layout_, io.KeyCtrl, io.KeyAlt, time_at(p.first));
    if (const auto at = drag::follow_time(p_, d)) {
        session_.seek(*at);
    }
    ui_.gui().window().repaint_after(std::chrono::milliseconds(0));
}

// A press on empty lanes that moves draws the marquee; what it holds is picked, added to the earlier pick when
// command or shift was held.
void Frame::marquee(std::pair<float, float> p, float moved) {
    View& view = p_.view;
    const drag::Press& press = *view.press;
    if (!view.marquee && moved <= DRAG_SLOP) {
        return;
    }
    edge_scroll(p.first);
    if (!view.marquee) {
        const ImGuiIO& io = ImGui::GetIO();
        view.marquee = drag::Marquee{};
        view.marquee->base = io.KeyCtrl || io.KeyShift ? std::optional<edit::Pick>(session_.editing.pick)
                                                       : std::optional<edit::Pick>(edit::Pick{});
        const auto [x0, y0] = content(press.x, press.y);
        view.marquee->x0 = x0;
        view.marquee->y0 = y0;
    }
    const auto [x1, y1] = content(p.first, p.second);
    view.marquee->x1 = x1;
    view.marquee->y1 = y1;
    const auto& m = *view.marquee;
    session_.editing.pick =
        drag::add_picks(m.base.value_or(edit::Pick{}), drag::marquee_pick(p_, layout_, m.x0, m.y0, m.x1, m.y1));
}

// The button went up: a marquee ends, a drag is finished, and a press that stayed put is a click.
void Frame::release(const std::optional<std::pair<float, float>>& p) {
    View& view = p_.view;
    const drag::Press press = std::move(*view.press);
    view.press.reset();
    if (view.marquee) {
        view.marquee.reset();
    } else if (p_.live_drag) {
        drag::TlDrag d = std::move(*p_.live_drag);
        p_.live_drag.reset();
        drag::finish(p_, std::move(d));
    } else {
        const ImGuiIO& io = ImGui::GetIO();
        const float rx = p ? p->first : press.x;
        const float ry = p ? p->second : press.y;
        const bool near = std::hypot(rx - press.x, ry - press.y) <= DRAG_SLOP;
        // A double-click on a cut of a compound clip opens it.
        const bool opened = near && io.MouseClickedLastCount[0] >= 2 && press.target &&
                            press.target->kind == drag::Target::Kind::Cut &&
                            clip_tools::open_compound_at(session_, p_.view.open_compound, press.target->index);
        if (!opened && near && !(press.y < lanes_.min_y + RULER && !press.target)) {
            drag::click(p_, press.target, io.KeyCtrl, io.KeyShift, time_at(press.x));
        }
    }
}

// The cursor over what lies under the pointer.
void Frame::cursor(const std::optional<std::pair<float, float>>& p) {
    if (!p_.live_drag && p && lanes_.contains(p->first, p->second)) {
        const auto [cx, cy] = content(p->first, p->second);
        if (const auto target = drag::hit(p_, layout_, p->second < lanes_.min_y + RULER, cx, cy)) {
            if (session_.editing.tool == edit::Tool::Blade) {
                ui_.gui().window().show_crosshair();
            } else if (target->is_edge()) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
            }
        }
    }
    // From the press on a target (before it moves far enough to drag) until the release: the resize cursor on an
    // edge, the grabbing one on a body.
    const auto& press = p_.view.press;
    const drag::Target* held = p_.live_drag                                            ? &p_.live_drag->target
                               : press && press->target && ImGui::GetIO().MouseDown[0] ? &*press->target
                                                                                       : nullptr;
    if (held != nullptr) {
        ImGui::SetMouseCursor(held->is_edge() ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeAll);
    }
}

void Frame::paint_marquee() {
    const View& view = p_.view;
    if (!view.marquee) {
        return;
    }
    const auto& m = *view.marquee;
    const ui::Rect box{static_cast<float>(std::min(m.x0, m.x1) + origin_.first),
                       static_cast<float>(std::min(m.y0, m.y1) + origin_.second),
                       static_cast<float>(std::max(m.x0, m.x1) + origin_.first),
                       static_cast<float>(std::max(m.y0, m.y1) + origin_.second)};
    const ui::Rect shown = intersect(box, tracks());
    const ui::Ui top = ui_.child("tl-marquee", ui::Layer::Foreground);
    ui::fill_rect(top, shown, ui::Color{18, 18, 18, 18});
    ui::stroke_rect(top, shown, ui::Color{28, 28, 28, 28}, 0, 1);
}

}  // namespace kavro_editor::editor::timeline
