#include "kavro_editor/chat/thread.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/sources.h"
#include "kavro_editor/chat/stills.h"
#include "kavro_editor/chat/welcome.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/textures.h"

namespace kavro_editor::chat::thread {

using ui::Color;
using ui::Rect;
using widgets::LEFT_CENTER;

namespace {

constexpr auto FRAME_33 = std::chrono::milliseconds(33);

// The pictures of the thread being drawn, for `still`: set while `page` draws it (UI thread only).
stills::Stills* drawn_stills = nullptr;
struct DrawingStills {
    explicit DrawingStills(stills::Stills& s) { drawn_stills = &s; }
    ~DrawingStills() { drawn_stills = nullptr; }
    DrawingStills(const DrawingStills&) = delete;
    DrawingStills& operator=(const DrawingStills&) = delete;
};

// The header's right-hand primary buttons: as wide as the label plus 48, 30 high, centred on `middle`.
ui::Response header_button(const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view icon,
                           float& right, float middle) {
    const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + 48;
    const Rect r{right - w, middle - 15, right, middle + 15};
    right -= w + 10;
    return widgets::button(ui, p, r, label, icon, widgets::ButtonKind::Primary, true, true);
}

void saved_badge(const ui::Ui& ui, const theme::Palette& p, float& right, float middle) {
    constexpr std::string_view LABEL = "Saved in the project";
    const auto font = fonts::jk(600, 11.5f);
    const float w = widgets::text_width(ui, LABEL, font) + 34;
    const Rect b{right - w, middle - 12, right, middle + 12};
    const Color green = p.night ? Color{52, 211, 153, 255} : Color{5, 150, 105, 255};
    ui::fill_rect(ui, b, green.times(0.12f), 12);
    ui::stroke_rect(ui, b, green.times(0.35f), 12, 1);
    icons::paint(ui, Rect::xywh(b.min_x + 8, middle - 6, 12, 12), "check", green, 12);
    widgets::text(ui, LEFT_CENTER, LABEL, font, green, b.min_x + 25, middle, 0);
    right -= w + 12;
}

}  // namespace

float column_width(float page_width) { return std::min(page_width - 152, 760.0f); }

Color mix(Color a, Color b, float t) {
    const auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(
            std::clamp(std::round(t * static_cast<float>(x) + (1 - t) * static_cast<float>(y)), 0.0f, 255.0f));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255};
}

namespace {

// The header bar: the chat's picture, title and line, "Continue here" for an earlier edition's chat, "Open editor"
// once it has a video, and the saved badge.
void header_bar(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& rect,
                const std::string& chat_id, const real_chat::Thread* thread) {
    const float L = rect.min_x, T = rect.min_y, R = rect.max_x;
    static const real_chat::Header OPENING{std::nullopt, "Opening the chat\u2026", "", false};
    const real_chat::Header& header = thread ? thread->header : OPENING;
    const float M = T + 30;
    ui::line(ui, L, T + 60, R, T + 60, p.line, 1);
    const Rect pic = Rect::xywh(L + 22, M - 17, 34, 34);
    if (header.picture) {
        still(ui, p, header.picture, pic, 9);
    } else {
        welcome::thumb_box(ui, p, pic, header.title);
    }
    float E = R - 22;
    if (state.live.read_only(chat_id)) {
        const bool copying = state.agent.copy_reader != nullptr;
        const std::string_view label = copying ? "Copying\u2026" : "Continue here";
        const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + 48;
        const Rect r{E - w, M - 15, E, M + 15};
        E -= w + 10;
        if (widgets::button(ui, p, r, label, "copy", widgets::ButtonKind::Primary, true, !copying).clicked) {
            state.continue_asked = true;
        }
        widgets::readable(ui, r,
                          fmt::format("{}\u2019s chat \u2014 read only here. Continue here makes your own copy to "
                                      "chat in.",
                                      sources::EARLIER_NAME));
    }
    const bool has_video = thread && std::any_of(thread->items.begin(), thread->items.end(), [](const auto& e) {
                               return std::holds_alternative<real_chat::item::Video>(e);
                           });
    if (has_video && header_button(ui, p, "Open editor", "film", E, M).clicked) {
        if (state.sample) {
            app.toast(demo::SAMPLE_ONLY, false);
        } else {
            state.video.presses.emplace_back(chat_id, video_run::Press::OpenEditor);
        }
    }
    if (header.in_project) saved_badge(ui, p, E, M);
    const float x0 = pic.max_x + 12;
    widgets::text(ui, LEFT_CENTER, header.title, fonts::jk(700, 15), p.text, x0, M - 9, std::max(1.0f, E - x0));
    widgets::text(ui, LEFT_CENTER, header.subtitle, fonts::jk(500, 12), p.muted, x0, M + 10, std::max(1.0f, E - x0));
}

// The thread's length as its scroll takes it: while a run's step card is live the thread never gets shorter, so a
// card that folds into its step line leaves its room below instead of pulling the cards above it (and the Stop a
// person is about to click) down as the scroll follows the end. Once nothing is live it is its own length again.
float held_length(screens::ChatUi& state, const std::string& chat_id, const real_chat::Thread* thread, float length) {
    const bool live = thread != nullptr && std::any_of(thread->items.begin(), thread->items.end(), [](const auto& e) {
                          const auto* w = std::get_if<real_chat::item::Working>(&e);
                          return w != nullptr && w->live;
                      });
    auto& held = state.held_length;
    if (!live) {
        if (held && held->first == chat_id) held.reset();
        return length;
    }
    if (!held || held->first != chat_id) held.emplace(chat_id, 0.0f);
    held->second = std::max(held->second, length);
    return held->second;
}

// The thread's items in `area`, in a scroll that follows its end; only those in sight are drawn.
void thread_items(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Rect& area,
                  const std::string& chat_id, const real_chat::Thread* thread, float cx, float C) {
    // The thread follows its end (a reply as it grows, the row under it when the turn ends, a smaller window)
    // while the owner has not scrolled away from it.
    auto scroll = ui::begin_scroll(ui, fmt::format("chat-thread-{}", chat_id), area, ui::Follow::End);
    if (state.scroll_to) {
        ui::set_scroll(*state.scroll_to);
        state.scroll_to.reset();
    }
    float y = 20;
    if (thread) {
        // A message sent from the composer above drops the thread's cache (the chat is read again): the
        // thread then counts by measured heights alone this frame, and is drawn from the new reading next.
        screens::ShownThread* cache = state.shown ? &*state.shown : nullptr;
        if (cache != nullptr && (cache->width != C || cache->heights.size() != thread->items.size())) {
            cache->width = C;
            cache->heights.assign(thread->items.size(), 0.0f);
        }
        const float left = cx - C / 2;
        for (std::size_t i = 0; i < thread->items.size(); ++i) {
            float h = cache != nullptr ? cache->heights[i] : 0.0f;
            if (h == 0) {
                h = height(thread->items[i], C);
                if (cache != nullptr) cache->heights[i] = h;
            }
            const float top = scroll.top + y;
            // Only the items in sight are drawn; the others count by their heights.
            if (cache != nullptr && top + h >= scroll.visible.min_y && top <= scroll.visible.max_y) {
                h = item(app, state, scroll.ui, p, thread->items[i], fmt::format("{}-{}", chat_id, i), left, top, C);
                // A press in the item may have dropped the thread's cache (an undone reply is read again): the
                // rest is drawn from the new reading next frame, and counts by its heights until then so the
                // thread keeps its length.
                if (!state.shown) {
                    cache = nullptr;
                } else {
                    cache->heights[i] = h;
                }
            }
            y += h + 14;
        }
    }
    ui::end_scroll(scroll, held_length(state, chat_id, thread, y + 12));
}

}  // namespace

void page(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const Rect& rect, const std::string& chat_id) {
    const theme::Palette p = app.palette();
    const float L = rect.min_x, T = rect.min_y, R = rect.max_x, B = rect.max_y, W = rect.width();
    const float cx = rect.center_x();

    const auto thread = screens::shown(state, chat_id);
    state.stills.show(ui.gui(), thread && state.shown ? state.shown->pics : nullptr);
    const DrawingStills drawing(state.stills);
    header_bar(app, state, ui, p, rect, chat_id, thread.get());

    // The composer, then the thread above it.
    const float C = column_width(W);
    const Rect box{cx - (C + 8) / 2, B - 146, cx + (C + 8) / 2, B - 34};
    composer::composer(app, state, ui, box, "Ask for a change, or tell the AI what to do next\u2026");

    if (state.open && thread == nullptr && state.agent.working) {
        widgets::paragraph(ui, "This chat opens when the AI has finished its reply.", fonts::jk(500, 14), p.muted,
                           cx - C / 2, T + 80, C);
    }
    const Rect area{L, T + 60, R, box.min_y - 8};
    if (area.height() > 0) thread_items(app, state, ui, p, area, chat_id, thread.get(), cx, C);

    widgets::text(ui, widgets::CENTER, FOOTER, fonts::jk(500, 11), p.faint, cx, B - 16, std::max(1.0f, W - 48));
}

void card_head(const ui::Ui& ui, const theme::Palette& p, const Rect& card, std::string_view icon,
               std::string_view title, std::optional<std::string_view> subtitle, bool busy) {
    const float x = card.min_x, y = card.min_y, w = card.width();
    const Rect tile = Rect::xywh(x + 14, y + 14, 36, 36);
    ui::fill_rect(ui, tile, p.accent_fill.times(p.night ? 0.2f : 0.1f), 10);
    icons::paint(ui, icons::square(tile, 18), icon, p.accent, 18);
    const float limit = std::max(1.0f, w - 104);
    widgets::text(ui, LEFT_CENTER, title, fonts::jk(700, 14.5f), p.text, x + 60, subtitle ? y + 24 : y + 32, limit);
    if (subtitle) widgets::text(ui, LEFT_CENTER, *subtitle, fonts::jk(500, 12), p.muted, x + 60, y + 42, limit);
    if (busy) spinner(ui, p, x + w - 24, y + 32);
}

void spinner(const ui::Ui& ui, const theme::Palette& p, float cx, float cy) {
    constexpr float RADIUS = 7;
    const Color ring = p.accent_fill.times(0.25f);
    constexpr int SEGMENTS = 24;
    for (int i = 0; i < SEGMENTS; ++i) {
        const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / SEGMENTS;
        const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / SEGMENTS;
        ui::line(ui, cx + RADIUS * std::cos(a0), cy + RADIUS * std::sin(a0), cx + RADIUS * std::cos(a1),
                 cy + RADIUS * std::sin(a1), ring, 2);
    }
    const auto t = static_cast<float>(ui::clock());
    for (int i = 0; i < 12; ++i) {
        const float a0 = 5 * t + 0.13f * static_cast<float>(i);
        const float a1 = a0 + 0.13f;
        ui::line(ui, cx + RADIUS * std::cos(a0), cy + RADIUS * std::sin(a0), cx + RADIUS * std::cos(a1),
                 cy + RADIUS * std::sin(a1), p.accent_fill, 2);
    }
    ui.gui().window().repaint_after(FRAME_33);
}

ui::Response pill(const ui::Ui& ui, const theme::Palette& p, const Rect& rect, std::string_view label, int style,
                  bool enabled) {
    const auto r = widgets::hit(ui, rect, ui.id_of("pill", label, static_cast<int>(rect.min_y)), label,
                                enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    const bool hov = enabled && r.hovered;
    const float radius = std::min(rect.height() / 2, 255.0f);
    Color fill = ui::TRANSPARENT;
    Color ink = p.text;
    switch (style) {
        case 0:
            fill = hov ? p.accent_fill_hover : p.accent_fill;
            ink = ui::WHITE;
            break;
        case 1:
            fill = hov ? mix(p.text, p.control, 0.08f) : p.control;
            break;
        case 2:
            fill = hov ? p.control : p.bg;
            break;
        default:
            if (hov) fill = p.control;
            break;
    }
    if (!enabled) {
        fill = fill.times(0.45f);
        ink = ink.times(0.45f);
    }
    if (fill.a > 0) ui::fill_rect(ui, rect, fill, radius);
    if (style == 3) ui::stroke_rect(ui, rect, p.line, radius, 1);
    widgets::text(ui, widgets::CENTER, label, fonts::jk(700, 13.5f), ink, rect.center_x(), rect.center_y(),
                  std::max(1.0f, rect.width() - 8));
    return r;
}

void still(const ui::Ui& ui, const theme::Palette& p, real_chat::Pic picture, const Rect& rect, float radius) {
    if (drawn_stills != nullptr) {
        if (const auto texture = drawn_stills->texture(ui.gui(), picture)) {
            textures::paint_cover(ui, *texture, rect, radius, 1);
            return;
        }
    }
    // Pictures are shown by their placeholder tint until they are loaded.
    const float t = 0.12f + 0.05f * static_cast<float>(picture.value_or(0) % 4);
    ui::fill_rect(ui, rect, mix(p.accent_fill, p.control, t), radius);
}

void stills_row(const ui::Ui& ui, const theme::Palette& p, const Rect& rect,
                const std::vector<real_chat::Pic>& pictures) {
    const float w = rect.width();
    const std::size_t n = std::max<std::size_t>(pictures.size(), 1);
    const float c = (w - 4 * static_cast<float>(n - 1)) / static_cast<float>(n);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const float l = rect.min_x + static_cast<float>(k) * (c + 4);
        still(ui, p, pictures[k], Rect{l, rect.min_y, l + c, rect.max_y}, 6);
    }
    const double t = ui::clock() / 2;
    const float x = rect.min_x + w * static_cast<float>(t - std::floor(t));
    ui::fill_rect(ui, Rect{std::max(x - 40, rect.min_x), rect.min_y, std::min(x + 40, rect.max_x), rect.max_y},
                  Color{28, 28, 28, 28}, 6);
    ui::line(ui, x, rect.min_y, x, rect.max_y, p.accent_fill.times(0.8f), 2);
    ui.gui().window().repaint_after(FRAME_33);
}

float para(const ui::Ui& ui, std::string_view text, const widgets::FontId& font, Color color, float x, float y,
           float wrap) {
    const auto [w, h] = widgets::wrapped_size(font, text, wrap);
    if (!text.empty()) widgets::paint_wrapped(ui, font, x, y, color, text, wrap);
    widgets::readable(ui, Rect{x, y, x + w, y + h}, text);
    return h;
}

widgets::Size measure(std::string_view text, const widgets::FontId& font, float wrap) {
    const auto [w, h] = widgets::wrapped_size(font, text, wrap);
    return {w, h};
}

}  // namespace kavro_editor::chat::thread
