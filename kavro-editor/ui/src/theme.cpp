/*
 * Builds the night and day colour sets and loads one of them into ImGui's global style. Palette
 * colours are premultiplied; on the way into the style they pass through ui::detail::im_color,
 * which gives ImGui the straight alpha it blends with. The palette's night flag picks the ImGui
 * base colours and is what apply() remembers, so applied() can tell which set is in force. An
 * ImGui context must be current when apply() runs.
 */
#include "kavro_editor/theme.h"

#include <imgui.h>

#include "detail/draw.h"

namespace kavro_editor::theme {
namespace {

using ui::Color;

// One value for the whole process, empty until the first apply().
std::optional<bool>& last_applied() {
    static std::optional<bool> v;
    return v;
}

ImVec4 v4(Color c) { return ImGui::ColorConvertU32ToFloat4(ui::detail::im_color(c)); }

}  // namespace

// The four-number colours are written premultiplied, with the channels already scaled by the alpha
// in the last place. The night hover {20, 20, 20, 20} is therefore white at alpha 20, since 20 *
// 255 / 20 = 255, and not a dark grey.
Palette Palette::of(bool night) {
    if (night) {
        return {
            .bg = Color::hex(0x0D0D0D),
            .bg_soft = Color::hex(0x141414),
            .card = Color::hex(0x1C1C1C),
            .control = Color::hex(0x262626),
            .field = Color::hex(0x1C1C1C),
            .line = Color::hex(0x262626),
            .text = Color::hex(0xE0E0E0),
            .muted = Color::hex(0x949494),
            .faint = Color::hex(0x7A7A7A),
            .hover = {20, 20, 20, 20},
            .accent = Color::hex(0xFF8A5C),
            .accent_fill = Color::hex(0xC9441C),
            .accent_fill_hover = Color::hex(0xA93716),
            .danger = Color::hex(0xFF7A7A),
            .danger_soft = {35, 12, 12, 35},
            .accent_glow = {90, 30, 13, 114},
            .scrim = {7, 7, 7, 140},
            .shadow = {0, 0, 0, 96},
            .shadow_deep = {3, 3, 5, 140},
            .night = true,
        };
    }
    return {
        .bg = Color::hex(0xF5F5F5),
        .bg_soft = Color::hex(0xFAFAFA),
        .card = Color::hex(0xFFFFFF),
        .control = Color::hex(0xEDEDED),
        .field = Color::hex(0xFFFFFF),
        .line = Color::hex(0xE3E3E3),
        .text = Color::hex(0x262626),
        .muted = Color::hex(0x666666),
        .faint = Color::hex(0x858585),
        .hover = {0, 0, 0, 15},
        .accent = Color::hex(0xC9441C),
        .accent_fill = Color::hex(0xC9441C),
        .accent_fill_hover = Color::hex(0xA93716),
        .danger = Color::hex(0xC0392B),
        .danger_soft = {19, 6, 4, 25},
        .accent_glow = {90, 30, 13, 114},
        .scrim = {135, 135, 135, 140},
        .shadow = {3, 2, 6, 35},
        .shadow_deep = {5, 4, 9, 56},
        .night = false,
    };
}

void apply(const Palette& p) {
    // A fresh style, so nothing of the previous set survives a switch. The assignment at the end
    // replaces the sizes and spacings too, which go back to ImGui's defaults.
    ImGuiStyle style;
    if (p.night) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = v4(p.text);
    c[ImGuiCol_WindowBg] = v4(p.bg);
    c[ImGuiCol_ChildBg] = v4(p.card);
    c[ImGuiCol_PopupBg] = v4(p.card);
    c[ImGuiCol_FrameBg] = v4(p.field);
    c[ImGuiCol_Separator] = v4(p.line);
    c[ImGuiCol_Border] = v4(p.line);
    for (const auto idx : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_FrameBgHovered,
                           ImGuiCol_FrameBgActive, ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive}) {
        // Rest, hover and press share one colour, so ImGui's own buttons and headers do not light
        // up under the pointer.
        c[idx] = v4(p.control);
    }
    c[ImGuiCol_TextSelectedBg] = v4(p.accent_fill.times(0.45f));
    c[ImGuiCol_NavHighlight] = v4(p.accent_fill);
    c[ImGuiCol_CheckMark] = v4(p.accent);
    c[ImGuiCol_SliderGrab] = v4(p.accent);
    ImGui::GetStyle() = style;
    last_applied() = p.night;
}

std::optional<bool> applied() { return last_applied(); }

}  // namespace kavro_editor::theme
