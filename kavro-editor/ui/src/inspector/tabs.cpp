// The tab strip and the pill row of the inspector, and the gliding highlight both share.
#include "kavro_editor/inspector/tabs.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "detail/draw.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::inspector {
namespace {

constexpr float PILL_GAP = 6;
constexpr float PILL_H = 24;

float ease_out(float p) { return 1 - (1 - p) * (1 - p) * (1 - p); }

ui::Rect lerp(const ui::Rect& a, const ui::Rect& b, float e) {
    return {a.min_x + (b.min_x - a.min_x) * e, a.min_y + (b.min_y - a.min_y) * e, a.max_x + (b.max_x - a.max_x) * e,
            a.max_y + (b.max_y - a.max_y) * e};
}

// A rectangle kept as four floats under ids derived from `id`.
ui::Rect load(ImGuiStorage* s, std::uint32_t id, char tag) {
    return {s->GetFloat(ui::detail::mix(ui::detail::mix(id, tag), 0)),
            s->GetFloat(ui::detail::mix(ui::detail::mix(id, tag), 1)),
            s->GetFloat(ui::detail::mix(ui::detail::mix(id, tag), 2)),
            s->GetFloat(ui::detail::mix(ui::detail::mix(id, tag), 3))};
}
void store(ImGuiStorage* s, std::uint32_t id, char tag, const ui::Rect& r) {
    const float v[4] = {r.min_x, r.min_y, r.max_x, r.max_y};
    for (int i = 0; i < 4; ++i) {
        s->SetFloat(ui::detail::mix(ui::detail::mix(id, tag), i), v[i]);
    }
}

struct RowState {
    std::uint64_t picked_hash = 0;
    float offset = 0;
    bool eased = false;
};

std::uint64_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key) | 1u; }

RowState load_row(ImGuiStorage* s, std::uint32_t id) {
    RowState r;
    const auto lo = static_cast<std::uint32_t>(s->GetInt(ui::detail::mix(id, 'l'), 0));
    const auto hi = static_cast<std::uint32_t>(s->GetInt(ui::detail::mix(id, 'h'), 0));
    r.picked_hash = (static_cast<std::uint64_t>(hi) << 32) | lo;
    r.offset = s->GetFloat(ui::detail::mix(id, 'o'), 0);
    r.eased = s->GetBool(ui::detail::mix(id, 'e'), false);
    return r;
}
void store_row(ImGuiStorage* s, std::uint32_t id, const RowState& r) {
    s->SetInt(ui::detail::mix(id, 'l'), static_cast<int>(static_cast<std::uint32_t>(r.picked_hash)));
    s->SetInt(ui::detail::mix(id, 'h'), static_cast<int>(static_cast<std::uint32_t>(r.picked_hash >> 32)));
    s->SetFloat(ui::detail::mix(id, 'o'), r.offset);
    s->SetBool(ui::detail::mix(id, 'e'), r.eased);
}

// One end of a scrolled row: the fade into the panel colour and the round arrow button; 1 when clicked.
int row_end(const ui::Ui& ui, const Colours& c, const ui::Rect& row, ui::Color fade, bool left,
            std::string_view id_key) {
    const float h = row.height();
    const ui::Color clear{0, 0, 0, 0};
    if (left) {
        ui::gradient_rect(ui, {row.min_x, row.min_y, row.min_x + 44, row.max_y}, fade, clear, clear, fade);
    } else {
        ui::gradient_rect(ui, {row.max_x - 44, row.min_y, row.max_x, row.max_y}, clear, fade, fade, clear);
    }
    const ui::Rect sq = left ? ui::Rect{row.min_x, row.min_y, row.min_x + h, row.max_y}
                             : ui::Rect{row.max_x - h, row.min_y, row.max_x, row.max_y};
    const auto r = widgets::hit(ui, sq, ui.id_of(id_key, left ? "\u2039" : "\u203A"),
                                left ? "Scroll left" : "Scroll right", widgets::Sense::Click);
    ui::detail::draw_list(ui)->AddCircleFilled(ImVec2(sq.center_x(), sq.center_y()), h / 2 - 1,
                                               ui::detail::im_color(r.hovered ? c.raised_hover : c.raised), 24);
    icons::paint(ui, {sq.min_x + h / 4, sq.min_y + h / 4, sq.max_x - h / 4, sq.max_y - h / 4},
                 left ? "chevron-left" : "chevron-right", c.ink_soft, h / 2);
    return r.clicked ? 1 : 0;
}

// A label painted centred in `r`; the hit area over it already names it for accessibility.
void centred(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color colour, const ui::Rect& r) {
    const auto [w, h] = widgets::wrapped_size(font, text, 0);
    widgets::paint_wrapped(ui, font, r.center_x() - w / 2, r.center_y() - h / 2, colour, text, 0);
}

}  // namespace

ui::Rect glide(const ui::Ui& ui, std::uint32_t id, float origin_x, float origin_y, const ui::Rect& target) {
    ImGuiStorage* s = ImGui::GetStateStorage();
    const std::uint32_t gid = ui::detail::mix(id, "glide");
    const ui::Rect t{target.min_x - origin_x, target.min_y - origin_y, target.max_x - origin_x,
                     target.max_y - origin_y};
    const std::uint32_t seen = ui::detail::mix(gid, 's');
    const std::uint32_t p_id = ui::detail::mix(gid, 'p');
    if (!s->GetBool(seen, false)) {
        s->SetBool(seen, true);
        store(s, gid, 'f', t);
        store(s, gid, 't', t);
        s->SetFloat(p_id, 1);
    }
    ui::Rect from = load(s, gid, 'f');
    const ui::Rect to = load(s, gid, 't');
    float p = s->GetFloat(p_id, 1);
    const bool moved = std::abs(to.min_x - t.min_x) > 0.5f || std::abs(to.min_y - t.min_y) > 0.5f ||
                       std::abs(to.max_x - t.max_x) > 0.5f || std::abs(to.max_y - t.max_y) > 0.5f;
    if (moved) {
        from = lerp(from, to, ease_out(p));
        p = 0;
        store(s, gid, 'f', from);
        store(s, gid, 't', t);
    }
    if (p < 1) {
        p = std::min(1.0f, p + ImGui::GetIO().DeltaTime / GLIDE_SECONDS);
        ui.gui().window().repaint_after(std::chrono::milliseconds(16));
    }
    s->SetFloat(p_id, p);
    const ui::Rect shown = lerp(from, t, ease_out(p));
    return {shown.min_x + origin_x, shown.min_y + origin_y, shown.max_x + origin_x, shown.max_y + origin_y};
}

std::optional<std::size_t> tabs(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                std::span<const std::string_view> labels, std::size_t picked) {
    const float top = rect.min_y;
    ui::fill_rect(ui, {rect.min_x, top, rect.max_x, top + TAB_STRIP}, c.strip, 8);
    ui::fill_rect(ui, {rect.min_x, top + 8, rect.max_x, top + TAB_STRIP}, c.strip);  // square bottom corners
    ImDrawList* list = ui::detail::draw_list(ui);
    ImDrawListSplitter layers;
    layers.Split(list, 2);
    layers.SetCurrentChannel(list, 1);
    const fonts::FontId font = fonts::sf(510, 12);
    std::optional<std::size_t> clicked;
    std::optional<ui::Rect> picked_rect;
    float x = rect.min_x + 8;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const float w = widgets::text_width(ui, labels[i], font) + 20;
        const ui::Rect tab{x, top + 5, x + w, top + 31};
        const auto r = widgets::hit(ui, tab, ui.id_of("ed-dtab", labels[i]), labels[i], widgets::Sense::Click);
        if (i != picked) {
            const float t = animate_bool(ui, ui::detail::mix(r.id, "hover"), r.hovered, 0.12f);
            if (t > 0) {
                ui::fill_rect(ui, tab, c.raised.times(0.45f * t), 6);
            }
        } else {
            picked_rect = tab;
        }
        centred(ui, labels[i], font, i == picked ? c.accent_text : c.muted, tab);
        if (r.clicked) {
            clicked = i;
        }
        x += w + 4;
    }
    layers.SetCurrentChannel(list, 0);
    if (picked_rect) {
        ui::fill_rect(ui, glide(ui, ui.id_of("ed-dtabs"), rect.min_x, top, *picked_rect), c.raised, 6);
    }
    layers.Merge(list);
    return clicked;
}

std::vector<float> pill_widths(std::span<const float> label_widths, float avail) {
    std::vector<float> w;
    w.reserve(label_widths.size());
    for (const float l : label_widths) {
        w.push_back(l + 20);
    }
    if (w.empty()) {
        return w;
    }
    const auto n = static_cast<float>(w.size());
    float total = PILL_GAP * (n - 1);
    for (const float v : w) {
        total += v;
    }
    if (total <= avail) {
        const float even = (avail - PILL_GAP * (n - 1)) / n;
        const float widest = *std::max_element(w.begin(), w.end());
        const float share = (avail - total) / n;
        for (float& v : w) {
            v = even >= widest ? even : v + share;
        }
    }
    return w;
}

namespace {

// When the picked pill changes, scroll just enough to bring it (with a margin) into view.
void scroll_to_picked(RowState& st, std::span<const Pill> pills, std::span<const float> widths, std::string_view picked,
                      float avail) {
    const std::uint64_t h = key_hash(picked);
    if (h == st.picked_hash) {
        return;
    }
    st.eased = false;
    float a = 0;
    for (std::size_t i = 0; i < pills.size(); ++i) {
        if (pills[i].key == picked) {
            if (a < st.offset + 24) {
                st.offset = std::max(a - 24, 0.0f);
            } else if (a + widths[i] > avail + st.offset - 24) {
                st.offset = a + widths[i] - avail + 24;
            }
            break;
        }
        a += widths[i] + PILL_GAP;
    }
    st.picked_hash = h;
}

// A row wider than its rect scrolls with the wheel under the pointer; the row takes the wheel.
void scroll_by_wheel(RowState& st, const ui::Rect& rect, float overflow) {
    if (overflow <= 0) {
        return;
    }
    if (const auto at = ui::pointer(); at && rect.contains(at->first, at->second)) {
        ImGuiIO& io = ImGui::GetIO();
        const float d = io.MouseWheelH != 0 ? io.MouseWheelH : io.MouseWheel;
        if (d != 0) {
            st.offset -= d * 20;
            st.eased = false;
            io.MouseWheel = 0;
            io.MouseWheelH = 0;
        }
    }
}

// Draws the pills scrolled by `shown`, the picked one's highlight gliding beneath them; returns the clicked key.
std::optional<std::string> draw_pills(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                      std::span<const Pill> pills, std::span<const float> widths,
                                      std::string_view picked, std::string_view id_key, std::uint32_t id, float shown) {
    const fonts::FontId font = fonts::sf(510, 11.5f);
    ImDrawList* list = ui::detail::draw_list(ui);
    ImDrawListSplitter layers;
    layers.Split(list, 2);
    layers.SetCurrentChannel(list, 1);
    std::optional<std::string> clicked;
    std::optional<ui::Rect> picked_rect;
    float x = rect.min_x - shown;
    for (std::size_t i = 0; i < pills.size(); ++i) {
        const ui::Rect pill{x, rect.min_y, x + widths[i], rect.min_y + PILL_H};
        x += widths[i] + PILL_GAP;
        const ui::Rect seen{std::max(pill.min_x, rect.min_x), pill.min_y, std::min(pill.max_x, rect.max_x), pill.max_y};
        const bool visible = seen.max_x > seen.min_x;
        const auto r = widgets::hit(ui, visible ? seen : pill, ui.id_of(id_key, pills[i].key), pills[i].label,
                                    widgets::Sense::Click);
        if (r.clicked) {
            clicked = std::string(pills[i].key);
        }
        if (!visible) {
            continue;
        }
        const bool is_picked = pills[i].key == picked;
        const float t = animate_bool(ui, ui::detail::mix(r.id, "hover"), r.hovered, 0.12f);
        if (!is_picked && t > 0) {
            ui::fill_rect(ui, pill, c.raised.times(0.45f * t), 12);
        }
        ui::stroke_rect(ui, {pill.min_x + 0.5f, pill.min_y + 0.5f, pill.max_x - 0.5f, pill.max_y - 0.5f}, c.line, 11.5f,
                        1);
        centred(ui, pills[i].label, font, is_picked ? c.accent_text : c.ink_mid, pill);
        if (is_picked) {
            picked_rect = pill;
        }
    }
    layers.SetCurrentChannel(list, 0);
    if (picked_rect) {
        const ui::Rect g = glide(ui, id, rect.min_x - shown, rect.min_y, *picked_rect);
        ui::fill_rect(ui, g, c.accent_wash, 12);
        ui::stroke_rect(ui, {g.min_x + 0.5f, g.min_y + 0.5f, g.max_x - 0.5f, g.max_y - 0.5f}, c.accent.times(0.75f),
                        11.5f, 1);
    }
    layers.Merge(list);
    return clicked;
}

}  // namespace

std::optional<std::string> pill_row(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                    std::span<const Pill> pills, std::string_view picked, ui::Color fade,
                                    std::string_view id_key) {
    const fonts::FontId font = fonts::sf(510, 11.5f);
    const float avail = rect.width();
    std::vector<float> labels;
    labels.reserve(pills.size());
    for (const Pill& p : pills) {
        labels.push_back(widgets::text_width(ui, p.label, font));
    }
    const std::vector<float> widths = pill_widths(labels, avail);
    float total = pills.empty() ? 0 : PILL_GAP * static_cast<float>(pills.size() - 1);
    for (const float w : widths) {
        total += w;
    }
    const std::uint32_t id = ui.id_of("pill-row", id_key);
    ImGuiStorage* s = ImGui::GetStateStorage();
    RowState st = load_row(s, id);
    scroll_to_picked(st, pills, widths, picked, avail);
    const float overflow = std::max(total - avail, 0.0f);
    scroll_by_wheel(st, rect, overflow);
    st.offset = std::clamp(st.offset, 0.0f, overflow);
    const float shown = animate_value(ui, ui::detail::mix(id, "anim"), st.offset, st.eased ? 0.15f : 0.0f);

    ui::push_clip(ui, rect);
    std::optional<std::string> clicked = draw_pills(ui, c, rect, pills, widths, picked, id_key, id, shown);
    int direction = 0;
    if (shown > 0.5f) {
        direction -= row_end(ui, c, rect, fade, true, id_key);
    }
    if (shown < overflow - 0.5f) {
        direction += row_end(ui, c, rect, fade, false, id_key);
    }
    ui::pop_clip(ui);
    if (direction != 0) {
        st.offset = std::clamp(st.offset + avail * static_cast<float>(direction) * 0.6f, 0.0f, overflow);
        st.eased = true;
    }
    store_row(s, id, st);
    if (std::abs(shown - st.offset) > 0.1f) {
        ui.gui().window().repaint_after(std::chrono::milliseconds(16));
    }
    return clicked;
}

}  // namespace kavro_editor::inspector
