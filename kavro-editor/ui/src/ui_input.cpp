// The pointer and the keyboard as the screens ask after them (which text field holds the keyboard), and the hover
// tips placed by the control they explain.
#include "kavro_editor/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace kavro_editor::ui {

std::optional<std::pair<float, float>> pointer() {
    const ImVec2 p = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&p)) {
        return std::nullopt;
    }
    return std::make_pair(p.x, p.y);
}

bool pointer_pressed() { return ImGui::IsMouseClicked(ImGuiMouseButton_Left); }

bool pointer_changed() {
    for (int b = 0; b < 3; ++b) {
        if (ImGui::IsMouseClicked(b) || ImGui::IsMouseReleased(b)) {
            return true;
        }
    }
    return false;
}

namespace {
// The toolkit frame in which a text field last asked for the keyboard (UI thread only). The toolkit moves the
// focus in the next frame and reports the field as typing one frame later still; a key in between would reach
// the screen's commands (Backspace deleting the picked clip).
thread_local int asked_in = -10;
thread_local std::uint64_t asked_of = 0;  // the `context_serial` of the context that frame count belongs to

// A context's serial rides on a hook of its own, which ends with the context: a context made at the same address
// later has no such hook and gets a new serial. The hook itself does nothing.
constexpr ImGuiID SERIAL_OWNER = 0x4b53524cu;
void serial_hook(ImGuiContext*, ImGuiContextHook*) {}
std::atomic<std::uint64_t> last_serial{0};
}  // namespace

std::uint64_t context_serial() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiContextHook& hook : g.Hooks) {
        if (hook.Owner == SERIAL_OWNER && hook.Callback == serial_hook) {
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hook.UserData));
        }
    }
    const std::uint64_t serial = ++last_serial;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Owner = SERIAL_OWNER;
    hook.Callback = serial_hook;
    hook.UserData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(serial));
    ImGui::AddContextHook(&g, &hook);
    return serial;
}

bool keyboard_taken() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool typing_now = g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
    const int now = ImGui::GetFrameCount();
    const bool asked = asked_of == context_serial() && asked_in >= now - 1 && asked_in <= now;
    return ImGui::GetIO().WantTextInput || typing_now || asked;
}

bool typing_into_field() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return ImGui::GetIO().WantTextInput || (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId);
}

void keyboard_asked() {
    asked_in = ImGui::GetFrameCount();
    asked_of = context_serial();
}

namespace {
constexpr float TOOLTIP_PT = 12.0f;

// Where a tip of `size` goes by `control`: above it with a gap, under it when the window has no room above, moved
// sideways to stay inside the window; none when it fits on neither side. Above first, because what lies under a
// control is most often what it fills or acts on (a list, its rows, a track) and is read next.
std::optional<ImVec2> tip_place(const Rect& control, ImVec2 size) {
    constexpr float GAP = 6;
    constexpr float MARGIN = 4;
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    const float x = std::max(MARGIN, std::min(control.min_x, window.x - MARGIN - size.x));
    if (control.min_y - GAP - size.y >= MARGIN) return ImVec2(x, control.min_y - GAP - size.y);
    if (control.max_y + GAP + size.y <= window.y - MARGIN) return ImVec2(x, control.max_y + GAP);
    return std::nullopt;
}

// Whether an area is most of the window (a backdrop that takes clicks), which no tip is placed by.
bool window_sized(const Rect& r) {
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    return r.width() > window.x * 0.6f && r.height() > window.y * 0.6f;
}

// Where a tip of `size` goes by a row of a floating panel (a menu's row, a list's entry): beside the panel, level
// with the row, right of it or else left of it, for above or under the row it would hide the rows next to it. None
// when the control is no such row (the panel is most of the window, or the control is not one of its rows spanning
// its width) or the tip fits on neither side.
std::optional<ImVec2> beside_panel(const Rect& control, ImVec2 size) {
    constexpr float GAP = 6;
    constexpr float MARGIN = 4;
    constexpr float ROW_SHARE = 0.8f;  // a control this much of its panel's width is one of its rows
    const ImGuiWindow* panel = ImGui::GetCurrentWindow();
    // A scrolled list inside a side panel is a child area, not a panel floating over the screen.
    if (panel == nullptr || (panel->Flags & ImGuiWindowFlags_ChildWindow) != 0) return std::nullopt;
    const Rect area{panel->Pos.x, panel->Pos.y, panel->Pos.x + panel->Size.x, panel->Pos.y + panel->Size.y};
    const bool row = area.contains(control.min_x, control.min_y) &&
                     area.contains(control.max_x - 0.5f, control.max_y - 0.5f) &&
                     control.width() >= area.width() * ROW_SHARE;
    if (!row || window_sized(area)) return std::nullopt;
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    const float y = std::max(MARGIN, std::min(control.min_y, window.y - MARGIN - size.y));
    if (area.max_x + GAP + size.x <= window.x - MARGIN) return ImVec2(area.max_x + GAP, y);
    if (area.min_x - GAP - size.x >= MARGIN) return ImVec2(area.min_x - GAP - size.x, y);
    return std::nullopt;
}

// Whether the pointer is over the area being drawn (or an area inside it), rather than over a dialog, menu or other
// floating area drawn above it: a tip explains only what the person can see under the pointer.
bool pointer_over_this_area() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.HoveredWindow != nullptr && g.CurrentWindow != nullptr &&
           g.HoveredWindow->RootWindow == g.CurrentWindow->RootWindow;
}

void tooltip_text(const Ui& ui, std::optional<Rect> control, std::string_view text) {
    if (!pointer_over_this_area()) return;
    // The font atlas is baked at twice the interface's text size for sharp letters: the hover text is drawn at
    // the interface's own 12 pt, not over the controls at the atlas's size.
    // Long texts (a switch's description) wrap at about 32 characters' width instead of running off the window.
    const float base = ImGui::GetCurrentContext()->FontBaseSize;
    const float px = TOOLTIP_PT * ImGui::GetIO().FontGlobalScale;
    const float wrap = px * 18.0f;
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    const ImVec2 inner = ImGui::GetFont()->CalcTextSizeA(px, FLT_MAX, wrap, text.data(), text.data() + text.size());
    const ImVec2 size(inner.x + pad.x * 2, inner.y + pad.y * 2);
    // Next to the control it explains rather than at the pointer, which stands on the control.
    auto place = control ? beside_panel(*control, size) : std::nullopt;
    if (!place && control) place = tip_place(*control, size);
    if (place) ImGui::SetNextWindowPos(*place, ImGuiCond_Always);
    // One tooltip a frame: a later, more specific one (a button's with its key and the step it undoes) replaces
    // the one drawn before it instead of stacking under it.
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
    if (base > 0) ImGui::SetWindowFontScale(TOOLTIP_PT / base);
    const ImVec2 at = ImGui::GetWindowPos();
    ui.gui().set_tip({std::string(text), Rect::xywh(at.x, at.y, size.x, size.y), control.value_or(Rect{})});
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

void tooltip(const Ui& ui, std::string_view text) {
    std::optional<Rect> control = ui.gui().hovered_control();
    if (control && window_sized(*control)) control.reset();
    // A toolkit field draws itself: its own rectangle when it is under the pointer and not part of the control.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        const Rect item{a.x, a.y, b.x, b.y};
        const bool inside = control && control->contains(item.min_x, item.min_y) &&
                            control->contains(item.max_x - 0.5f, item.max_y - 0.5f);
        if (!inside && !window_sized(item)) control = item;
    }
    tooltip_text(ui, control, text);
}

void tooltip_by(const Ui& ui, const Rect& rect, std::string_view text) { tooltip_text(ui, rect, text); }

void pointing_hand() { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }

void not_allowed() { ImGui::SetMouseCursor(ImGuiMouseCursor_NotAllowed); }

}  // namespace kavro_editor::ui
