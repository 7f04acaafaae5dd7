// The per-id animations of the inspector kit, kept in the GUI toolkit's temporary memory of the drawing window.
#include "kavro_editor/inspector/kit.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "detail/draw.h"

namespace kavro_editor::inspector {
namespace {

// Each animation keeps a few floats under ids derived from its own.
std::uint32_t slot(std::uint32_t id, char tag) { return ui::detail::mix(id, tag); }

void again(const ui::Ui& ui) { ui.gui().window().repaint_after(std::chrono::milliseconds(16)); }

}  // namespace

float animate_bool(const ui::Ui& ui, std::uint32_t id, bool on, float seconds) {
    ImGuiStorage* store = ImGui::GetStateStorage();
    const float target = on ? 1.0f : 0.0f;
    const std::uint32_t seen = slot(id, 's');
    if (!store->GetBool(seen, false)) {
        store->SetBool(seen, true);
        store->SetFloat(slot(id, 'v'), target);
        return target;
    }
    float v = store->GetFloat(slot(id, 'v'), target);
    if (v != target) {
        const float step = seconds > 0 ? ImGui::GetIO().DeltaTime / seconds : 1.0f;
        v = on ? std::min(1.0f, v + step) : std::max(0.0f, v - step);
        store->SetFloat(slot(id, 'v'), v);
        if (v != target) {
            again(ui);
        }
    }
    return v;
}

float animate_value(const ui::Ui& ui, std::uint32_t id, float target, float seconds) {
    ImGuiStorage* store = ImGui::GetStateStorage();
    const std::uint32_t seen = slot(id, 's');
    const std::uint32_t from_id = slot(id, 'f');
    const std::uint32_t to_id = slot(id, 't');
    const std::uint32_t p_id = slot(id, 'p');
    if (!store->GetBool(seen, false) || seconds <= 0) {
        store->SetBool(seen, true);
        store->SetFloat(from_id, target);
        store->SetFloat(to_id, target);
        store->SetFloat(p_id, 1.0f);
        return target;
    }
    float from = store->GetFloat(from_id, target);
    float to = store->GetFloat(to_id, target);
    float p = store->GetFloat(p_id, 1.0f);
    if (to != target) {
        // A new target starts from where the value is shown now.
        from = from + (to - from) * p;
        to = target;
        p = 0;
        store->SetFloat(from_id, from);
        store->SetFloat(to_id, to);
    }
    if (p < 1) {
        p = std::min(1.0f, p + ImGui::GetIO().DeltaTime / seconds);
        store->SetFloat(p_id, p);
        if (p < 1) {
            again(ui);
        }
    }
    return from + (to - from) * p;
}

void diamond(const ui::Ui& ui, float cx, float cy, float r, ui::Color colour, bool filled, float stroke) {
    ImDrawList* list = ui::detail::draw_list(ui);
    const ImVec2 a(cx, cy - r), b(cx + r, cy), c(cx, cy + r), d(cx - r, cy);
    if (filled) {
        list->AddQuadFilled(a, b, c, d, ui::detail::im_color(colour));
    } else {
        list->AddQuad(a, b, c, d, ui::detail::im_color(colour), stroke);
    }
}

}  // namespace kavro_editor::inspector
