// Scroll areas: vertical ones that may follow the end of their content, horizontal ones, and the visible part of
// the area being drawn.
#include "kavro_editor/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace kavro_editor::ui {

namespace {

// What a following scroll area remembers between frames, in its window's storage: the offset it ended the last
// frame at, and whether that offset was the end of its content.
constexpr std::string_view FOLLOW_Y = "##follow-y";
constexpr std::string_view FOLLOW_END = "##follow-end";
constexpr float AT_END_SLACK = 1.0f;  // points short of the end that still count as the end

ImGuiID storage_key(const ImGuiWindow* w, std::string_view key) { return ImHashStr(key.data(), key.size(), w->ID); }

}  // namespace

Scroll begin_scroll(const Ui& parent, std::string_view salt, const Rect& rect, Follow follow) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(parent.id_of(salt), ImVec2(rect.width(), rect.height()), false, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Scroll out{Ui(parent.gui(), w->ID, parent.layer()), at.x, at.y,
               Rect{w->InnerRect.Min.x, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y}, follow};
    if (follow == Follow::End) {
        ImGuiStorage& kept = w->StateStorage;
        const ImGuiID end_key = storage_key(w, FOLLOW_END);
        const float last_y = kept.GetFloat(storage_key(w, FOLLOW_Y), -1.0f);
        // The area stays at the end while its offset is the one it ended the last frame at; once something else
        // moved it (the wheel, the scroll bar, a shorter content), where it is now decides.
        if (last_y >= 0 && std::abs(w->Scroll.y - last_y) < AT_END_SLACK) {
            out.at_end = kept.GetInt(end_key, 1) != 0;
        } else {
            out.at_end = w->Scroll.y >= w->ScrollMax.y - AT_END_SLACK;
        }
    }
    return out;
}

void end_scroll(float content_height) {
    ImGui::Dummy(ImVec2(1.0f, std::max(0.0f, content_height)));
    ImGui::EndChild();
}

void end_scroll(const Scroll& scroll, float content_height) {
    if (scroll.follow != Follow::End) {
        end_scroll(content_height);
        return;
    }
    ImGui::Dummy(ImVec2(1.0f, std::max(0.0f, content_height)));
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The end as the toolkit will hold the offset next frame: the content drawn, less the window's height.
    const float content = std::floor(std::max(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y) - w->DC.CursorStartPos.y);
    const float end = std::max(0.0f, content - w->InnerRect.GetHeight());
    float next_y = w->Scroll.y;
    bool at_end = scroll.at_end;
    // The toolkit holds offsets at whole points.
    if (w->ScrollTarget.y != FLT_MAX) {
        // An offset asked for in this frame wins; it is the end when it reaches it.
        next_y = std::floor(std::clamp(w->ScrollTarget.y, 0.0f, end));
        at_end = next_y >= end - AT_END_SLACK;
    } else if (at_end && w->Scroll.y < end - AT_END_SLACK) {
        ImGui::SetScrollY(end);
        next_y = std::floor(end);
        scroll.ui.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
    w->StateStorage.SetFloat(storage_key(w, FOLLOW_Y), next_y);
    w->StateStorage.SetInt(storage_key(w, FOLLOW_END), at_end ? 1 : 0);
    ImGui::EndChild();
}

void set_scroll(float y) { ImGui::SetScrollY(std::max(0.0f, y)); }

double clock() { return ImGui::GetTime(); }

Scroll begin_hscroll(const Ui& parent, std::string_view salt, const Rect& rect) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min_x, rect.min_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 12.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(parent.id_of(salt), ImVec2(rect.width(), rect.height()), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    return Scroll{Ui(parent.gui(), w->ID, parent.layer()), at.x, at.y,
                  Rect{w->InnerRect.Min.x, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y}};
}

void end_hscroll(float content_width, float content_height) {
    // The content's size is measured from the area's start: the widgets drawn in it may have moved the cursor on.
    ImGui::SetCursorScreenPos(ImGui::GetCurrentWindow()->DC.CursorStartPos);
    ImGui::Dummy(ImVec2(std::max(1.0f, content_width), std::max(0.0f, content_height)));
    ImGui::EndChild();
}

Rect visible_rect() {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    return {w->InnerRect.Min.x, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y};
}

}  // namespace kavro_editor::ui
