/*
 * Draws the interface's text and controls in immediate mode. A control derives an id, lets
 * detail::interact() read the pointer for it, adds an accessibility node and paints itself from
 * the resulting Response, all in one call; the caller owns the value shown and changes it when
 * told of a click. Single-line text goes from a Job through layout(), which cuts it to width, to
 * paint_text(), which mixes font glyphs with emoji pictures. Drags and sliding knobs are
 * remembered between frames in ImGui's window storage under the id, so such ids must stay the same
 * from frame to frame.
 */
#include "kavro_editor/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "detail/draw.h"
#include "detail/fonts.h"
#include "detail/interact.h"
#include "detail/stand_ins.h"
#include "kavro_core/frames.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/emoji.h"
#include "kavro_editor/field_focus.h"
#include "kavro_editor/icons.h"
#include "kavro_os/key_queue.h"

namespace kavro_editor::widgets {

// Returns the number of bytes read. Callers advance by at least 1 whatever it returns, so a loop
// over the text cannot stall.
int detail::next_char(std::string_view s, std::size_t at, unsigned* c) {
    return ImTextCharFromUtf8(c, s.data() + at, s.data() + s.size());
}

namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // "…"

ImVec2 v2(float x, float y) { return ImVec2(x, y); }

// The top-left corner of a box of size (w, h) placed by the anchor at (x, y).
std::pair<float, float> place(Anchor a, float x, float y, float w, float h) {
    // For a width of 40 at x = 100 the left edge is 100, 80 or 60 for the left, centre and right
    // anchors; the top follows the same pattern.
    const float left = a.h == HAlign::Left ? x : a.h == HAlign::Center ? x - w / 2 : x - w;
    const float top = a.v == VAlign::Top ? y : a.v == VAlign::Center ? y - h / 2 : y - h;
    return {left, top};
}

using detail::next_char;

// The time a full slide from one end to the other takes.
constexpr float KNOB_SECONDS = 0.15f;

// One colour channel: t of `a` and 1 − t of `b`.
std::uint8_t mix_channel(std::uint8_t a, std::uint8_t b, float t) {
    // With a = 201, b = 61 and t = 0.5 this gives 131. The clamp keeps the value in range for the
    // cast.
    const float v = std::round(t * static_cast<float>(a) + (1 - t) * static_cast<float>(b));
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// The knob's place between off (0) and on (1), moved towards `on` by this frame's share of the slide; frames keep
// coming while it moves.
float knob(const Ui& ui, std::uint32_t id, bool on) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float target = on ? 1.0f : 0.0f;
    // A switch seen for the first time starts at its target, so it appears in place instead of
    // sliding in. At 60 frames a second the step below is about 0.11, a slide of about nine
    // frames.
    float* t = storage->GetFloatRef(id, target);
    const float step = ImGui::GetIO().DeltaTime / KNOB_SECONDS;
    *t = *t < target ? std::min(target, *t + step) : std::max(target, *t - step);
    // The exact comparison is enough because min and max above land on the target itself, never
    // beside it; repainting stops then.
    if (*t != target) {
        ui.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
    return *t;
}

}  // namespace

namespace detail {

// The one place where a widget's pointer state is read. Call it once per id and frame, while the
// window that holds the area is current, since hovering and the drag memory both belong to that
// window.
Response interact(const Ui& ui, const Rect& rect, std::uint32_t id, Sense sense, Overlap overlap) {
    const ImRect bb(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
    Response r;
    r.id = id;
    r.rect = rect;
    r.enabled = sense == Sense::Click;
    ImGui::ItemAdd(bb, id);
    if (sense == Sense::Hover) {
        // Hover-only areas never take the pointer from clickable ones.
        ImGuiContext& g = *GImGui;
        r.hovered = g.HoveredWindow == g.CurrentWindow && ImGui::IsMouseHoveringRect(bb.Min, bb.Max);
        if (r.hovered) ui.gui().note_hovered(rect, false);
        return r;
    }
    // The toolkit drops an active (held) area that does not say it is still there; drags last many frames.
    ImGui::KeepAliveID(id);
    ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
    if (overlap == Overlap::Yes) {
        // Lets controls submitted later on top of this area take the pointer from it. Both this
        // flag and the SetItemAllowOverlap() call after the button logic are needed for that.
        flags |= ImGuiButtonFlags_AllowItemOverlap;
    }
    bool hovered = false;
    bool held = false;
    r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
    if (overlap == Overlap::Yes) {
        ImGui::SetItemAllowOverlap();
    }
    r.hovered = hovered;
    if (hovered) ui.gui().note_hovered(rect, true);
    r.pressed = held;
    r.secondary_clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    r.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    // Drags are remembered per id in the area's window storage to tell their first and last frames.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // For a press that turns into a drag, drag_started is set on the first frame past ImGui's drag
    // threshold, dragged on that and the following ones, and drag_stopped on the first frame
    // after, when dragged is already false.
    const bool was_dragging = storage->GetBool(id, false);
    const bool dragging = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    r.dragged = dragging;
    r.drag_started = dragging && !was_dragging;
    r.drag_stopped = was_dragging && !dragging;
    if (dragging != was_dragging) {
        storage->SetBool(id, dragging);
    }
    return r;
}

namespace {

// The width of text without emoji, and its count of characters.
float measure_plain(const FontId& font, std::string_view text, float letter_spacing, int* chars) {
    ImFont* f = fonts::detail::font_for(font);
    // Advances are stored for the size the font was baked at, so they are scaled to the size asked
    // for.
    const float scale = font.size / f->FontSize;
    float w = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned c = 0;
        i += static_cast<std::size_t>(std::max(1, next_char(text, i, &c)));
        // Line breaks count for neither the width nor the spacing.
        if (c == '\n' || c == '\r') {
            continue;
        }
        // Characters above U+FFFF are measured as the replacement character U+FFFD; paint_plain()
        // makes the same swap, which keeps measured and drawn widths equal.
        w += f->GetCharAdvance(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD)) * scale;
        ++count;
    }
    if (chars != nullptr) *chars = count;
    // Spacing falls between characters, not after the last: three characters of 10 with a spacing
    // of 2 take 34.
    return w + letter_spacing * static_cast<float>(std::max(0, count - 1));
}

void paint_plain(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text,
                 float letter_spacing) {
    ImFont* f = fonts::detail::font_for(font);
    auto* dl = ui::detail::draw_list(ui);
    const ImU32 col = ui::detail::im_color(color);
    // ImGui's AddText has no letter spacing, so spaced text is placed one character at a time
    // below.
    if (letter_spacing == 0) {
        dl->AddText(f, font.size, v2(x, y), col, text.data(), text.data() + text.size());
        return;
    }
    const float scale = font.size / f->FontSize;
    for (std::size_t i = 0; i < text.size();) {
        unsigned c = 0;
        i += static_cast<std::size_t>(std::max(1, next_char(text, i, &c)));
        const auto ch = static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD);
        f->RenderChar(dl, font.size, v2(x, y), col, ch);
        x += f->GetCharAdvance(ch) * scale + letter_spacing;
    }
}

}  // namespace

// Without a painter for the pictures, emoji stay ordinary text and go through the font.
bool with_pictures(std::string_view text) { return emoji::needs_pictures(text) && emoji::has_painter(); }

float measure(const FontId& font, std::string_view text, float letter_spacing) {
    if (!with_pictures(text)) return measure_plain(font, text, letter_spacing, nullptr);
    float w = 0;
    int count = 0;
    for (const emoji::Run& run : emoji::runs(text)) {
        if (run.emoji) {
            w += emoji::side(font);
            ++count;
        } else {
            // Runs are measured without spacing and only counted here; the spacing is added once
            // at the end over the whole text, so the gaps between runs are included. "ab" and one
            // emoji make three characters and two gaps.
            int chars = 0;
            w += measure_plain(font, run.text, 0, &chars);
            count += chars;
        }
    }
    return w + letter_spacing * static_cast<float>(std::max(0, count - 1));
}

void paint_text(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text,
                float letter_spacing) {
    if (text.empty() || color.a == 0) {
        return;
    }
    if (!with_pictures(text)) {
        paint_plain(ui, font, x, y, color, text, letter_spacing);
        return;
    }
    // Each emoji a picture centred on the line, faded with the text.
    const float s = emoji::side(font);
    const float mid = y + font.size / 2;
    for (const emoji::Run& run : emoji::runs(text)) {
        if (!run.emoji) {
            paint_plain(ui, font, x, y, color, run.text, letter_spacing);
            // measure() leaves out the gap after a run's last character, so it is added here to
            // reach the start of the next run.
            x += measure(font, run.text, letter_spacing) + letter_spacing;
            continue;
        }
        if (const auto texture = emoji::picture(ui, run.text, s)) {
            // White with the text's alpha is not a premultiplied colour, but im_color() caps the
            // channels at 255, so the picture keeps its own colours and only fades.
            ui::image(ui, *texture, {x, mid - s / 2, x + s, mid + s / 2}, 0, 0, 1, 1, Color{255, 255, 255, color.a});
        }
        // Moves on even when there is no picture yet, so the text after it does not jump when the
        // picture arrives.
        x += s + letter_spacing;
    }
}

}  // namespace detail

// Lightens a fill for hovering. Six percent of a very dark channel is lost in the cut to a whole
// number, so channels under 16 get 4 more: 13 becomes 17, while 38 becomes 40. The result is
// opaque whatever alpha came in.
Color lift(Color c) {
    auto up = [](std::uint8_t ch) {
        int v = std::min(255, static_cast<int>(static_cast<float>(ch) * 1.06f));
        if (ch < 16) {
            v += 4;
        }
        return static_cast<std::uint8_t>(std::min(255, v));
    };
    return {up(c.r), up(c.g), up(c.b), 255};
}

// With Sense::Hover the area is still listed for accessibility, marked as not enabled, but it
// shows no hand and reports no clicks.
Response hit(const Ui& ui, const Rect& rect, std::uint32_t id, std::string_view label, Sense sense) {
    Response r = detail::interact(ui, rect, id, sense, detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, std::string(label), rect, sense == Sense::Click, std::nullopt});
    if (sense == Sense::Click && r.hovered) {
        ui::pointing_hand();
    }
    return r;
}

// For areas that carry other controls: call it before drawing those, so that they can take the
// pointer from it.
Response hit_below(const Ui& ui, const Rect& rect, std::uint32_t id, std::string_view label) {
    Response r = detail::interact(ui, rect, id, Sense::Click, detail::Overlap::Yes);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, std::string(label), rect, true, std::nullopt});
    if (r.hovered) {
        ui::pointing_hand();
    }
    return r;
}

// The order matters: the backdrop comes first and the card's own area on top of it, so a click on
// the card does not count as one on the backdrop. The returned Response is the backdrop's, whose
// click the caller can take as a wish to close. Draw the card's content after this call.
Response modal_card(const Ui& ui, const Rect& screen, const Rect& card, const ModalCard& m) {
    const Response backdrop = hit_below(ui, screen, ui.id_of(m.backdrop_id), m.close_label);
    backdrop::scrim(ui, screen, Color{0, 0, 0, 140});
    ui::fill_rect(ui, card, m.fill, m.radius);
    hit_below(ui, card, ui.id_of(m.card_id), m.card_label);
    return backdrop;
}

void readable(const Ui& ui, const Rect& rect, std::string_view text) {
    // The position is part of the id so that the same words in two places stay apart. Moving text
    // changes its id, which does no harm because hover-only areas store nothing between frames.
    const std::uint32_t id = ui.id_of("text", text, static_cast<int>(rect.min_x), static_cast<int>(rect.min_y));
    detail::interact(ui, rect, id, Sense::Hover, detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Label, std::string(text), rect, true, std::nullopt});
}

// Measures without letter spacing, so it does not give the width of a heading(), which is set
// tighter.
float text_width(const Ui&, std::string_view text, const FontId& font) { return detail::measure(font, text, 0); }

float text_width_ctx(const ui::Gui&, std::string_view text, const FontId& font) {
    return detail::measure(font, text, 0);
}

// A max_width of 0 or less means the text is never cut.
Job job(std::string_view text, const FontId& font, Color color, float max_width, float letter_spacing) {
    return {std::string(text), font, color, max_width, letter_spacing};
}

Laid layout(const Job& j) {
    Laid laid{j.text, detail::measure(j.font, j.text, j.letter_spacing), j.font.size};
    if (j.max_width <= 0 || laid.width <= j.max_width) {
        return laid;
    }
    // Cut anywhere: keep the longest start that fits together with the ellipsis.
    const float ellipsis = detail::measure(j.font, ELLIPSIS, 0) + j.letter_spacing;
    // The places the text may be cut: after any character, but never inside an emoji.
    std::vector<std::size_t> ends;
    if (detail::with_pictures(j.text)) {
        ends = detail::char_ends(j.text);
    } else {
        for (std::size_t i = 0; i < j.text.size();) {
            unsigned c = 0;
            i += static_cast<std::size_t>(std::max(1, next_char(j.text, i, &c)));
            ends.push_back(i);
        }
    }
    // If not even one character fits beside the ellipsis, this stays 0 and the ellipsis is shown
    // alone, even where it is wider than max_width.
    std::size_t keep = 0;
    for (const std::size_t next : ends) {
        if (detail::measure(j.font, std::string_view(j.text).substr(0, next), j.letter_spacing) + ellipsis >
            j.max_width) {
            break;
        }
        keep = next;
    }
    laid.shown = j.text.substr(0, keep) + std::string(ELLIPSIS);
    // Measured again because centred and right-aligned text is placed by the width really drawn,
    // not by the limit.
    laid.width = detail::measure(j.font, laid.shown, j.letter_spacing);
    return laid;
}

namespace {
Size paint_job(const Ui& ui, Anchor anchor, const Job& j, float x, float y) {
    // The cut comes before the placing, since the anchor needs the final width. Empty text paints
    // nothing but still reports the height of a line. The accessibility label is the text as
    // shown, ellipsis included.
    const Laid laid = layout(j);
    const auto [left, top] = place(anchor, x, y, laid.width, laid.height);
    if (!j.text.empty()) {
        detail::paint_text(ui, j.font, left, top, j.color, laid.shown, j.letter_spacing);
        readable(ui, Rect::xywh(left, top, laid.width, laid.height), laid.shown);
    }
    return {laid.width, laid.height};
}
}  // namespace

namespace detail {

// The places a text holding emoji may be cut, in byte offsets after each character: never inside an emoji.
std::vector<std::size_t> char_ends(std::string_view text) {
    std::vector<std::size_t> ends;
    // The offset in the whole text where the current run starts; it moves on only after the run's
    // characters are listed. "a", a four-byte emoji and "b" give 1, 5 and 6.
    std::size_t at = 0;
    for (const emoji::Run& run : emoji::runs(text)) {
        if (run.emoji) {
            at += run.text.size();
            ends.push_back(at);
            continue;
        }
        for (std::size_t i = 0; i < run.text.size();) {
            unsigned c = 0;
            i += static_cast<std::size_t>(std::max(1, next_char(run.text, i, &c)));
            ends.push_back(at + i);
        }
        at += run.text.size();
    }
    return ends;
}

// The lines are views into `text`, which must outlive them. Empty text gives one empty line, and a
// line break at the end gives an empty last line. A `wrap` of 0 or less breaks only at line
// breaks.
std::vector<std::string_view> wrap_lines(const FontId& font, std::string_view text, float wrap) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string_view para = text.substr(start, newline == std::string_view::npos ? newline : newline - start);
        // Greedy by words; a word wider than the line is cut between characters.
        std::size_t from = 0;
        // Takes one line from the paragraph per round. Spaces at the start of a line are dropped,
        // which also swallows the space the previous line was cut at.
        while (true) {
            while (from < para.size() && para[from] == ' ') ++from;
            const std::string_view rest = para.substr(from);
            if (wrap <= 0 || measure(font, rest, 0) <= wrap) {
                lines.push_back(rest);
                break;
            }
            std::size_t fit = 0;       // the last word end that fits
            std::size_t fit_char = 0;  // the last character end that fits
            for (const std::size_t end : char_ends(rest)) {
                if (measure(font, rest.substr(0, end), 0) > wrap) break;
                fit_char = end;
                // A word ends where a space follows. If "hello world ag" is the most of "hello
                // world again" that fits, fit is 11 and the line is "hello world".
                if (end < rest.size() && rest[end] == ' ') fit = end;
            }
            std::size_t cut = fit > 0 ? fit : fit_char;
            // `rest` cannot be empty here, because it measured wider than a positive wrap, so
            // front() exists. A cut of at least one character also makes sure the loop ends.
            if (cut == 0) cut = char_ends(rest).front();  // not even one character fits: it goes alone
            lines.push_back(rest.substr(0, cut));
            from += cut;
        }
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return lines;
}

}  // namespace detail

std::pair<float, float> wrapped_size(const FontId& font, std::string_view text, float wrap) {
    // Must choose between the two ways of wrapping by the same test as paint_wrapped(), or the
    // measured size would not match what is drawn. ImGui's own wrapping knows nothing of emoji
    // pictures.
    if (detail::with_pictures(text)) {
        float w = 0;
        const auto lines = detail::wrap_lines(font, text, wrap);
        for (const std::string_view line : lines) w = std::max(w, detail::measure(font, line, 0));
        return {w, font.size * static_cast<float>(lines.size())};
    }
    ImFont* f = fonts::detail::font_for(font);
    const ImVec2 s = f->CalcTextSizeA(font.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

void paint_wrapped(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text, float wrap) {
    if (detail::with_pictures(text)) {
        for (const std::string_view line : detail::wrap_lines(font, text, wrap)) {
            detail::paint_text(ui, font, x, y, color, line, 0);
            // The same line height that wrapped_size() counts with.
            y += font.size;
        }
        return;
    }
    ImFont* f = fonts::detail::font_for(font);
    ui::detail::draw_list(ui)->AddText(f, font.size, ImVec2(x, y), ui::detail::im_color(color), text.data(),
                                       text.data() + text.size(), wrap);
}

void paint_turned(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text) {
    ImDrawList* list = ui::detail::draw_list(ui);
    // Vertices from this index on belong to the text added next; earlier ones in the shared list
    // must not be turned.
    const int first = list->VtxBuffer.Size;
    list->AddText(fonts::detail::font_for(font), font.size, ImVec2(x, y), ui::detail::im_color(color), text.data(),
                  text.data() + text.size());
    // A quarter turn clockwise on a screen whose y runs down: (dx, dy) becomes (-dy, dx).
    for (int i = first; i < list->VtxBuffer.Size; ++i) {
        // A point 10 to the right of (x, y) ends 10 below it, and one 10 below ends 10 to the
        // left. The text thus reads downwards, with its body on the left of x.
        ImVec2& p = list->VtxBuffer[i].pos;
        const float dx = p.x - x;
        const float dy = p.y - y;
        p = ImVec2(x - dy, y + dx);
    }
}

// Returns the wrapped height so the caller can place what comes next. The readable area is at
// least one point each way, but the returned height is not raised.
float paragraph(const Ui& ui, std::string_view text, const FontId& font, Color color, float x, float y, float width) {
    const auto [w, h] = wrapped_size(font, text, width);
    paint_wrapped(ui, font, x, y, color, text, width);
    readable(ui, Rect::xywh(x, y, std::max(w, 1.0f), std::max(h, 1.0f)), text);
    return h;
}

Size text(const Ui& ui, Anchor anchor, std::string_view t, const FontId& font, Color color, float x, float y,
          float max_width) {
    return paint_job(ui, anchor, job(t, font, color, max_width, 0), x, y);
}

Size heading(const Ui& ui, Anchor anchor, std::string_view t, std::uint16_t weight, Color color, float x, float y,
             float size, float max_width) {
    // Headings are drawn one percent of their size tighter per gap: -0.24 at size 24.
    return paint_job(ui, anchor, job(t, fonts::jk(weight, size), color, max_width, -0.01f * size), x, y);
}

float small_button_width(const Ui& ui, std::string_view label) {
    // Uses the font of a compact button plus 12 points on either side. An icon is not counted; it
    // would need another 24.
    return text_width(ui, label, fonts::jk(700, 12)) + 24;
}

Response button(const Ui& ui, const Palette& p, const Rect& rect, std::string_view label,
                std::optional<std::string_view> icon, ButtonKind kind, bool compact, bool enabled) {
    return named_button(ui, p, rect, label, label, icon, kind, compact, enabled);
}

// `label` is what is painted, `name` what accessibility and the id use, so the label may change
// while the button stays the same control. The position is in the id too, to tell equal names
// apart, so a button that moves while held loses its press.
Response named_button(const Ui& ui, const Palette& p, const Rect& rect, std::string_view label, std::string_view name,
                      std::optional<std::string_view> icon, ButtonKind kind, bool compact, bool enabled) {
    const auto id = ui.id_of("btn", name, static_cast<int>(rect.min_x), static_cast<int>(rect.min_y));
    // A disabled button only senses hovering: interact() returns before it looks at clicks.
    const Response r = hit(ui, rect, id, name, enabled ? Sense::Click : Sense::Hover);
    const bool hov = enabled && r.hovered;
    Color fill;
    Color ink;
    std::optional<Color> border;
    switch (kind) {
        case ButtonKind::Primary:
            fill = hov ? p.accent_fill_hover : p.accent_fill;
            ink = ui::WHITE;
            break;
        case ButtonKind::Plain:
            fill = hov ? lift(p.control) : p.control;
            ink = p.text;
            break;
        case ButtonKind::Outline:
            fill = hov ? p.control : ui::TRANSPARENT;
            ink = p.text;
            border = p.line;
            break;
        case ButtonKind::DangerSoft:
            // The soft kind looks the same under the pointer; the remaining kinds in the default
            // case are a plain button with red ink.
            fill = p.danger_soft;
            ink = p.danger;
            break;
        default:
            fill = hov ? lift(p.control) : p.control;
            ink = p.danger;
            break;
    }
    if (!enabled) {
        fill = fill.times(0.45f);
        ink = ink.times(0.45f);
    }
    ui::fill_rect(ui, rect, fill, 10);
    if (border) {
        ui::stroke_rect(ui, rect, *border, 10, 1);
    }
    const FontId font = fonts::jk(700, compact ? 12.0f : 13.5f);
    const float tw = text_width(ui, label, font);
    // The icon takes 16 points and a gap of 8. Around a centre of 100 a label 40 wide makes 64 in
    // all: the icon starts at 68, the label at 92, and both together end at 132.
    const float content = icon ? tw + 24 : tw;
    const float start = rect.center_x() - content / 2;
    if (icon) {
        icons::paint(ui, Rect::xywh(start, rect.center_y() - 8, 16, 16), *icon, ink, 16);
    }
    text(ui, LEFT_CENTER, label, font, ink, icon ? start + 24 : start, rect.center_y(), 0);
    return r;
}

Response icon_button(const Ui& ui, const Palette& p, const Rect& rect, std::string_view icon, std::string_view tip,
                     bool selected) {
    // The tip serves as the id and the accessible name as well, so two icon buttons in the same Ui
    // need different tips.
    const Response r = hit(ui, rect, ui.id_of("icon", tip), tip, Sense::Click);
    const bool lit = selected || r.hovered;
    if (lit) {
        ui::fill_rect(ui, rect, p.card, 10);
    }
    icons::paint(ui, rect, icon, lit ? p.text : p.muted, 18);
    if (r.hovered) {
        ui::tooltip(ui, tip);
    }
    return r;
}

Response link(const Ui& ui, const Palette& p, Anchor anchor, std::string_view t, float x, float y, float size) {
    const FontId font = fonts::jk(600, size);
    const float w = text_width(ui, t, font);
    // The clickable box is taller than the letters. At size 10 it is 14 high and the underline
    // lies 5.5 below its middle, still inside it.
    const float h = size * 1.4f;
    const auto [left, top] = place(anchor, x, y, w, h);
    const Rect box = Rect::xywh(left, top, w, h);
    const Response r = hit(ui, box, ui.id_of("link", t), t, Sense::Click);
    const Color ink = r.hovered ? p.accent.times(0.85f) : p.accent;
    text(ui, LEFT_CENTER, t, font, ink, box.min_x, box.center_y(), 0);
    const float uy = box.center_y() + size * 0.55f;
    ui::line(ui, box.min_x, uy, box.max_x, uy, ink, 1);
    return r;
}

// Returns whether the switch was clicked and leaves `on` to the caller; the knob begins to slide
// once the caller passes the new value.
bool toggle(const Ui& ui, const Palette& p, std::string_view label, bool on, float right, float y) {
    const Rect track{right - 40, y + 1, right, y + 23};
    const std::uint32_t id = ui.id_of("prefs-switch", label);
    const ui::Response r = detail::interact(ui, track, id, Sense::Click, detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::CheckBox, std::string(label), track, true, on});
    if (r.hovered) {
        ui::pointing_hand();
    }
    // The knob needs an id of its own: interact() keeps its drag flag under `id` in the same
    // window storage, and the two values would overwrite each other.
    const float t = knob(ui, ui::detail::mix(id, "knob"), on);
    const std::uint8_t grey = p.night ? 61 : 212;
    ui::fill_rect(
        ui, track,
        {mix_channel(p.accent.r, grey, t), mix_channel(p.accent.g, grey, t), mix_channel(p.accent.b, grey, t), 255},
        11);
    // The knob's centre travels 18 points, from 11 inside the left end to 11 inside the right one.
    // With a radius of 8 it keeps 3 points clear of the track's edge.
    const float cx = track.min_x + 11 + (40 - 22) * t;
    const float cy = track.center_y();
    ui::fill_rect(ui, {cx - 8, cy - 8, cx + 8, cy + 8}, ui::WHITE, 8);
    return r.clicked;
}

Pills pills(const Ui& ui, const Palette& p, std::span<const std::string_view> labels, std::size_t selected,
            std::string_view id, float left, float top) {
    const FontId font = fonts::jk(600, 12.5f);
    // All widths are measured first, because the track behind the pills has to be painted before
    // them.
    std::vector<float> widths;
    float total = 0;
    for (const auto l : labels) {
        widths.push_back(text_width(ui, l, font) + 24);
        total += widths.back();
    }
    // The check for no labels matters: size() - 1 on an unsigned 0 would wrap round to a huge
    // number.
    const float gaps = labels.empty() ? 0 : 4.0f * static_cast<float>(labels.size() - 1);
    Pills out;
    // Three points of margin all round. Pills of 50 and 60 give a track of 120: the second pill
    // starts at left + 57 and ends at left + 117.
    out.track = Rect::xywh(left, top, total + gaps + 6, 34);
    ui::fill_rect(ui, out.track, p.card, 10);
    float x = left + 3;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Rect pill = Rect::xywh(x, top + 3, widths[i], 28);
        // The id comes from the index, so two pills may carry the same label.
        const auto pid = ui.id_of(id, i);
        Response r = detail::interact(ui, pill, pid, Sense::Click, detail::Overlap::No);
        ui.gui().a11y().add({pid, ui::a11y::Role::RadioButton, std::string(labels[i]), pill, true, i == selected});
        if (r.hovered) {
            ui::pointing_hand();
        }
        if (i == selected) {
            ui::fill_rect(ui, pill, p.control, 8);
        }
        text(ui, CENTER, labels[i], font, i == selected || r.hovered ? p.text : p.muted, pill.center_x(),
             pill.center_y(), 0);
        if (r.clicked) {
            // Also reported for a pill that is already selected. The new choice shows when the
            // caller passes it back as `selected`; an index past the end selects none.
            out.clicked = i;
        }
        x += widths[i] + 4;
    }
    return out;
}

Response chip(const Ui& ui, const Palette& p, const Rect& rect, std::optional<std::string_view> frame,
              std::string_view title, std::optional<std::string_view> subtitle, bool selected) {
    const std::string name = subtitle ? std::string(title) + " " + std::string(*subtitle) : std::string(title);
    // No position goes into this id, so chips in one Ui must differ in title or subtitle.
    const auto id = ui.id_of("chip", title, subtitle.value_or(""));
    Response r = detail::interact(ui, rect, id, Sense::Click, detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::RadioButton, name, rect, true, selected});
    if (r.hovered) {
        ui::pointing_hand();
    }
    const Color fill = selected ? p.hover : (r.hovered ? lift(p.control) : p.control);
    ui::fill_rect(ui, rect, fill, 10);
    if (selected) {
        // Halving all four channels keeps the premultiplied colour and halves its strength: (201,
        // 68, 28, 255) becomes (100, 34, 14, 127), which is drawn as the same accent at alpha 127.
        const Color edge{static_cast<std::uint8_t>(p.accent_fill.r / 2), static_cast<std::uint8_t>(p.accent_fill.g / 2),
                         static_cast<std::uint8_t>(p.accent_fill.b / 2),
                         static_cast<std::uint8_t>(p.accent_fill.a / 2)};
        ui::stroke_rect(ui, rect, edge, 10, 1);
    }
    const Color ink = selected ? p.accent : p.text;
    float x = rect.min_x + 12;
    const float mid = rect.center_y();
    if (frame) {
        shape_icon(ui, *frame == "" ? std::nullopt : frame, ink, x + 8, mid);
        // 16 points of icon, centred at x + 8, and a gap of 8.
        x += 24;
    }
    const Size t = text(ui, LEFT_CENTER, title, fonts::jk(600, 12.5f), ink, x, mid, 0);
    // Placed from the width text() returned for the title, so the two never overlap.
    if (subtitle) {
        text(ui, LEFT_CENTER, *subtitle, fonts::jk(500, 11), selected ? p.accent.times(0.8f) : p.muted, x + t.width + 8,
             mid + 0.5f, 0);
    }
    return r;
}

void shape_icon(const Ui& ui, std::optional<std::string_view> frame, Color color, float cx, float cy) {
    const Color c = color.times(0.85f);
    auto* dl = ui::detail::draw_list(ui);
    const ImU32 col = ui::detail::im_color(c);
    if (frame) {
        const auto ratio = kavro_core::frames::ratio(*frame);
        const double longer = std::max(ratio.width, ratio.height);
        const double shorter = std::min(ratio.width, ratio.height);
        // The longer side is 16 points and the shorter follows the ratio, but not below 7, where
        // very long frames would look like a line: 16:9 is drawn 16 by 9, and 21:9 would give 6.9
        // and is raised to 7.
        const float s = std::max(7.0f, static_cast<float>(16.0 * shorter / longer));
        const float w = ratio.width >= ratio.height ? 16.0f : s;
        const float h = ratio.width >= ratio.height ? s : 16.0f;
        dl->AddRect(v2(cx - w / 2, cy - h / 2), v2(cx + w / 2, cy + h / 2), col, 3, 0, 1.6f);
        return;
    }
    // A free shape: a 14-point square drawn dashed.
    const float l = cx - 7;
    const float t = cy - 7;
    const float side = 14;
    auto dashes = [&](float x0, float y0, float dx, float dy) {
        // Dashes of 2.5 points start at 0, 5 and 10 on every 14-point side.
        for (float at = 0; at < side || at == 0; at += 5) {
            const float len = std::min(2.5f, side - at);
            dl->AddLine(v2(x0 + dx * at, y0 + dy * at), v2(x0 + dx * (at + len), y0 + dy * (at + len)), col, 1.6f);
        }
    };
    // The sides run clockwise, each beginning at a corner, so every corner has a dash leaving it.
    dashes(l, t, 1, 0);
    dashes(l + side, t, 0, 1);
    dashes(l + side, t + side, -1, 0);
    dashes(l, t + side, 0, -1);
}

void dashed_box(const Ui& ui, const Rect& rect, float radius, float stroke, Color color, float dash, float gap) {
    auto* dl = ui::detail::draw_list(ui);
    const ImU32 col = ui::detail::im_color(color);
    const float h = stroke / 2;
    // Inset by half the stroke so that the line stays inside `rect`.
    const Rect r{rect.min_x + h, rect.min_y + h, rect.max_x - h, rect.max_y - h};
    // At most half the shorter side, so that the straight parts never run backwards. The inner max
    // keeps the upper bound from dropping below 0 in a box thinner than its stroke, which
    // std::clamp does not allow.
    const float rad = std::clamp(radius, 0.0f, std::max(0.0f, std::min(r.width(), r.height()) / 2));
    auto dashed = [&](ImVec2 a, ImVec2 b) {
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len <= 0) {
            return;
        }
        // A dash of at least half a point, with a negative gap taken as 0, keeps the loop moving
        // forward.
        dash = std::max(dash, 0.5f);
        for (float at = 0; at < len; at += dash + std::max(gap, 0.0f)) {
            // The last dash is cut at the end of the side: with length 10, dash 4 and gap 3 the
            // dashes cover 0 to 4 and 7 to 10.
            const float end = std::min(at + dash, len);
            dl->AddLine(v2(a.x + dx * at / len, a.y + dy * at / len), v2(a.x + dx * end / len, a.y + dy * end / len),
                        col, stroke);
        }
    };
    dashed(v2(r.min_x + rad, r.min_y), v2(r.max_x - rad, r.min_y));
    dashed(v2(r.max_x, r.min_y + rad), v2(r.max_x, r.max_y - rad));
    dashed(v2(r.max_x - rad, r.max_y), v2(r.min_x + rad, r.max_y));
    dashed(v2(r.min_x, r.max_y - rad), v2(r.min_x, r.min_y + rad));
    if (stroke <= 0) {
        return;
    }
    struct Corner {
        float cx;
        float cy;
        float start_deg;
    };
    // With y running down, 180 degrees points left and 270 up, so the first arc goes from the left
    // side to the top one. The others continue clockwise, and all are drawn solid.
    const Corner corners[] = {{r.min_x + rad, r.min_y + rad, 180},
                              {r.max_x - rad, r.min_y + rad, 270},
                              {r.max_x - rad, r.max_y - rad, 0},
                              {r.min_x + rad, r.max_y - rad, 90}};
    for (const auto& c : corners) {
        ImVec2 pts[7];
        for (int i = 0; i < 7; ++i) {
            // Seven points 15 degrees apart span exactly the quarter turn, with both ends meeting
            // the straight sides.
            const double a = (c.start_deg + 15.0 * i) * std::numbers::pi / 180.0;
            pts[i] = v2(c.cx + rad * static_cast<float>(std::cos(a)), c.cy + rad * static_cast<float>(std::sin(a)));
        }
        dl->AddPolyline(pts, 7, col, 0, stroke);
    }
}

}  // namespace kavro_editor::widgets
