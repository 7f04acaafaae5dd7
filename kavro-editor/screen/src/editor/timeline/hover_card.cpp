// The hover card of a main-track cut or a caption page: when it shows, what it says and where it stands beside it.
#include "kavro_editor/editor/timeline/hover_card.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "editor/timeline/draw.h"
#include "kavro_core/cut_marks.h"
#include "kavro_core/media_views.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline::hover_card {

namespace {

constexpr ui::Color MAIN_TEXT = ui::Color::hex(0xE0E0E0);
constexpr ui::Color MEDIA_NAME = ui::Color::hex(0x949494);
constexpr ui::Color WARNING = ui::Color::hex(0xF5B041);
constexpr float CARD_W = 248;
// Text width inside the card: CARD_W less a margin of 10 on either side. Line heights are measured
// in show and painted in paint_hover_card with this same width; two different widths would make
// the card too short or too tall for its text.
constexpr float WRAP = 228;
// Height at the top of the lanes rectangle that pointed_at leaves out, so resting on the ruler
// opens no card.
constexpr float RULER_BAND = 24;
constexpr float THUMB_H = 124;
// Has static storage because pages_of returns a reference to it when there are no caption pages.
const Pages NO_PAGES;

// Runs on every frame without a target, so the closing time is written only when a visible card
// goes away. Writing it each time would keep moving the AGAIN window forward, and the next card
// would skip its rest however long ago the last one closed.
void hide(HoverCard& card, double now) {
    if (card.shown) {
        card.hidden_at = now;
    }
    card.target.reset();
    card.shown = false;
}

// The result refers into the captions' own rows, or to the empty list when these have no spans
// yet, so callers can index or measure it without a null check.
const Pages& pages_of(const Parts& parts) {
    const auto& spans = parts.captions.rows.spans;
    return spans ? *spans : NO_PAGES;
}

// Whatever else the timeline is being used for hides the card.
bool busy(const Parts& parts) {
    const ImGuiIO& io = ImGui::GetIO();
    // Reads the buttons as held, not as just clicked, so the card stays away for the whole length
    // of a press or drag.
    const bool held = io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2];
    const bool moving = io.MouseWheel != 0 || io.MouseWheelH != 0;
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    const bool menu = parts.services.menu_open && parts.services.menu_open();
    return held || moving || escape || menu || parts.live_drag || parts.view.marquee || parts.media_drag ||
           parts.sound_drag || parts.transition_drag;
}

// What lies under a content point: a cut body that is not a gap (away from its edges), or a caption page.
std::optional<Hovered> hovered_at(const Parts& parts, const kavro_core::timeline::geometry::LaneLayout& layout,
                                  double x, double y) {
    const auto target = drag::hit(parts, layout, false, x, y);
    if (!target) {
        return std::nullopt;
    }
    if (target->kind == drag::Target::Kind::Caption) {
        return Hovered{Hovered::Kind::Caption, target->index};
    }
    if (target->kind != drag::Target::Kind::Cut) {
        return std::nullopt;
    }
    const auto& items = parts.session.doc.project.items;
    // The bounds test has to come first, since is_gap reads the item. Dropping gaps here also lets
    // the later code call shot() on a hovered cut without asking again.
    if (target->index >= items.size() || kavro_core::model::is_gap(items[target->index])) {
        return std::nullopt;
    }
    return Hovered{Hovered::Kind::Cut, target->index};
}

// The cover-cropped texture coordinates of a `w` × `h` picture in a box of `bw` × `bh`.
std::pair<ImVec2, ImVec2> cover_uv(float w, float h, float bw, float bh) {
    // Written as negated comparisons so that NaN sizes fall in here along with zero and negative
    // ones; the whole texture is then used and nothing is divided by zero.
    if (!(w > 0) || !(h > 0) || !(bw > 0) || !(bh > 0)) return {{0, 0}, {1, 1}};
    const float picture = w / h, box = bw / bh;
    // A picture wider than the box loses its sides. A 400 × 100 picture in a 200 × 100 box has
    // ratios 4 and 2, so keep is 0.5 and u runs from 0.25 to 0.75 while v stays whole.
    if (picture > box) {
        const float keep = box / picture;
        return {{(1 - keep) / 2, 0}, {(1 + keep) / 2, 1}};
    }
    // A taller or equal picture loses its top and bottom in the same way; with equal ratios keep
    // is 1 and nothing is cut off.
    const float keep = picture / box;
    return {{0, (1 - keep) / 2}, {1, (1 + keep) / 2}};
}

}  // namespace

std::string page_time(double seconds) {
    const std::int64_t c =
        std::isfinite(seconds) && seconds > 0 ? static_cast<std::int64_t>(std::floor(seconds * 100 + 0.5)) : 0;
    const std::int64_t cs = c % 100, secs = c / 100 % 60, minutes = c / 6000 % 60, hours = c / 360000;
    // Under an hour the minutes have no leading zero: 75.5 s is 7550 hundredths and gives 1:15.50.
    // From 360000 on an hour field leads, so 3661.25 s gives 1:01:01.25.
    if (c < 360000) return fmt::format("{}:{:02}.{:02}", c / 6000, secs, cs);
    return fmt::format("{}:{:02}:{:02}.{:02}", hours, minutes, secs, cs);
}

// The title and subtitle of a card. The index must be valid for its kind: a bad page index throws
// from at(), while a cut index is used unchecked, which is why show tests the range first.
std::pair<std::string, std::string> head(const Session& session, const Hovered& what, const Pages& pages) {
    if (what.kind == Hovered::Kind::Caption) {
        const auto& page = pages.at(what.index);
        return {fmt::format("Caption {}", what.index + 1),
                fmt::format("{} \u2013 {}", page_time(page.start), page_time(page.end))};
    }
    const std::size_t index = what.index;
    const auto& items = session.doc.project.items;
    // Gaps are items too but take no number. With a cut, a gap and a cut, the item at index 2
    // counts one cut before it and is titled as number 2.
    std::size_t n = 1;
    for (std::size_t i = 0; i < index && i < items.size(); ++i) {
        n += kavro_core::model::is_gap(items[i]) ? 0 : 1;
    }
    const auto& cut = items[index];
    // A project of the user's own clips shows no script line; otherwise the zero-based phrase
    // index is raised by one for reading.
    std::string title = kavro_core::model::is_own(session.doc.project)
                            ? fmt::format("Clip {}", n)
                            : fmt::format("Cut {} \u00b7 Line {}", n, cut.shot().phrase_index + 1);
    return {std::move(title), fmt::format("{:.1f} s", cut.end - cut.start)};
}

// Builds the body from top to bottom: the words, the picture's name or its absence, then warnings.
// A caption page yields just its text. The cut must exist and must not be a gap, since its shot is
// read straight away.
std::vector<Line> card_lines(const Session& session, const Hovered& what, const Pages& pages) {
    std::vector<Line> lines;
    if (what.kind == Hovered::Kind::Caption) {
        lines.push_back({pages.at(what.index).text, 12, MAIN_TEXT});
        return lines;
    }
    const auto& cut = session.doc.project.items[what.index];
    // The cut's line of the script when it has one, else its keyword.
    std::string words = cut.shot().keyword;
    if (const auto line = kavro_core::cut_marks::script_line(cut); line && !line->empty()) {
        words = std::string(*line);
    }
    // With neither a script line nor a keyword the card starts at the picture line, with no blank
    // row.
    if (!words.empty()) {
        lines.push_back({std::move(words), 12, MAIN_TEXT});
    }
    if (!cut.shot().visual) {
        lines.push_back({"\u26a0 No picture yet", 11, WARNING});
    } else {
        lines.push_back({kavro_core::media_views::tile_name(*cut.shot().visual), 11, MEDIA_NAME});
        // Asked only when there is a visual, so a cut gets either the warning about having no
        // picture or the one about a missing file, never both.
        if (kavro_core::media_views::is_missing(session.doc.folder, *cut.shot().visual)) {
            lines.push_back({"\u26a0 Its file is missing \u2014 Find file\u2026 on its Picture page", 11, WARNING});
        }
    }
    // Independent of the picture lines above, so a cut can carry a missing-file warning and one of
    // these together. Any other reason adds no line.
    const auto weak = kavro_core::cut_marks::weak_reason(cut);
    if (weak == kavro_core::cut_marks::WeakReason::Repeat) {
        lines.push_back({"\u26a0 This picture was shown before", 11, WARNING});
    } else if (weak == kavro_core::cut_marks::WeakReason::CloseUp) {
        lines.push_back({"\u26a0 A close-up of the cut before", 11, WARNING});
    }
    return lines;
}

namespace {

// The cut or caption page under the pointer, when the pointer is over the lanes below the ruler.
std::optional<Hovered> pointed_at(const Parts& parts, const ui::Rect& lanes,
                                  const kavro_core::timeline::geometry::LaneLayout& layout,
                                  std::pair<float, float> origin) {
    const auto p = ui::pointer();
    // The blocked areas are those that the keyframe diamonds and lanes put down, so no card opens
    // for a cut lying behind them. Subtracting the origin turns the screen point into the content
    // point that hovered_at expects.
    if (p && p->first >= lanes.min_x && p->first <= lanes.max_x && p->second > lanes.min_y + RULER_BAND &&
        p->second <= lanes.max_y && !parts.view.keys.blocks(p->first, p->second)) {
        return hovered_at(parts, layout, p->first - origin.first, p->second - origin.second);
    }
    return std::nullopt;
}

// The card shows once the pointer has rested on one target, or at once when another card just closed.
bool hover_rested(const ui::Ui& ui, HoverCard& card, const Hovered& target, double now) {
    // A new target restarts the clock but keeps an open card open, so sliding from one cut
    // straight to the next swaps the content without another wait. A card closed less than AGAIN
    // ago counts as open too.
    if (card.target != target) {
        card.target = target;
        card.since = now;
        card.shown = card.shown || (card.hidden_at && now - *card.hidden_at < AGAIN);
    }
    if (now - card.since >= REST) {
        card.shown = true;
    }
    if (!card.shown) {
        // A pointer at rest sends no input that would cause a new frame, so one is asked for;
        // otherwise the REST time could pass with nothing drawn.
        ui.gui().window().repaint_after(std::chrono::milliseconds(150));
    }
    return card.shown;
}

// The time span of the hovered target and, for a cut with a picture, its thumbnail.
struct HoverSpan {
    double start = 0, end = 0;
    bool thumbed = false;
    std::optional<paint::Picture> thumb;
};

HoverSpan hover_span(const Parts& parts, const Hovered& target, const Pages& pages,
                     const paint::PaintSources* sources) {
    HoverSpan span;
    if (target.kind == Hovered::Kind::Caption) {
        span.start = pages[target.index].start;
        span.end = pages[target.index].end;
        return span;
    }
    const auto& item = parts.session.doc.project.items[target.index];
    span.start = item.start;
    span.end = item.end;
    if (item.shot().visual) {
        if (const auto url = kavro_core::media_views::thumbnail_url(*item.shot().visual)) {
            span.thumbed = true;
            if (sources != nullptr) span.thumb = sources->thumb(*url);
        }
    }
    return span;
}

// Centred over the target's span on screen, above its lane, or below it when there is no room above.
ui::Rect hover_card_rect(const Parts& parts, const ui::Rect& lanes, const kavro_core::timeline::geometry::LaneBox& lane,
                         std::pair<float, float> origin, const HoverSpan& span, float h) {
    const ui::Rect screen = ui::content_rect();
    // The span is cut to the visible lanes before it is centred on, so a long cut scrolled partly
    // away gets its card over the part in view. With the origin at 100, zoom 50 and a cut from 2
    // to 4 s, the edges are 216 and 316 and the card starts at 142.
    const float span_left = std::max(origin.first + 16 + static_cast<float>(span.start * parts.zoom), lanes.min_x);
    const float span_right = std::min(origin.first + 16 + static_cast<float>(span.end * parts.zoom), lanes.max_x);
    // The 256 is the card width plus a margin of 8. The inner max keeps the upper bound from
    // falling under the lower one on a narrow screen, which std::clamp does not allow.
    const float x = std::clamp((span_left + span_right) / 2 - CARD_W / 2, screen.min_x + 8,
                               std::max(screen.max_x - 256, screen.min_x + 8));
    const float top = std::max(origin.second + static_cast<float>(lane.top), lanes.min_y);
    const float bottom = std::min(origin.second + static_cast<float>(lane.top + lane.height), lanes.max_y);
    // With less than 150 points between the screen's top and the lane, the card goes 8 under the
    // lane; otherwise its bottom edge ends 8 above it.
    const float y = top - screen.min_y < 150 ? bottom + 8 : top - 8 - h;
    return {x, y, x + CARD_W, y + h};
}

// What is painted, measured beforehand: heights[i] is the wrapped height of lines[i], so both
// lists must have the same length.
struct CardText {
    std::string title, subtitle;
    std::vector<Line> lines;
    std::vector<float> heights;
};

// The offsets here must agree with the height added up in show. Text starts at 142 (10 + 124 + 8)
// under a thumbnail or at 10 without one, and the lines start 18 further down, which gives the 160
// and 28 used there.
void paint_hover_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const HoverSpan& span,
                      const CardText& text) {
    const float x = rect.min_x, y = rect.min_y;
    const paint::Colors c = paint::Colors::of(ed.night);
    // The pointer passes through, so a card that opens under it does not take the hover away from
    // the timeline.
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-hover-card", rect, ui::Pointer::PassesThrough);
    ui::shadow(area, rect, {0, 0, 0, 140}, 8, 0, 6, 18);
    ui::fill_rect(area, rect, c.raised, 8);
    ui::stroke_rect(area, rect, c.border, 8, 1);
    const paint::draw::Pen pen{area, {0, 0}};
    if (span.thumbed) {
        const ui::Rect box{x + 10, y + 10, x + CARD_W - 10, y + 10 + THUMB_H};
        ui::fill_rect(area, box, c.field, 6);
        if (const auto& thumb = span.thumb) {
            const auto [uv0, uv1] = cover_uv(thumb->width, thumb->height, box.width(), box.height());
            pen.list()->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(thumb->texture.id)),
                                        pen.at(box.min_x, box.min_y), pen.at(box.max_x, box.max_y), uv0, uv1,
                                        IM_COL32_WHITE, 6);
        }
    }
    const float t = span.thumbed ? y + 142 : y + 10;
    paint::draw::text(pen, text.title, fonts::sf(590, 12.5f), x + 10, t + 8, c.ink_strong);
    const auto sub_font = fonts::sf(400, 11.5f);
    paint::draw::text(pen, text.subtitle, sub_font,
                      x + CARD_W - 10 - widgets::text_width(area, text.subtitle, sub_font), t + 8, c.ink_muted);
    float ly = t + 18;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const Line& line = text.lines[i];
        widgets::paint_wrapped(area, fonts::sf(400, line.size), x + 10, ly, line.color, line.text, WRAP);
        ly += text.heights[i] + 4;
    }
    widgets::readable(area, rect, fmt::format("{}, {}", text.title, text.subtitle));
    ui::end_floating();
}

}  // namespace

// Called each frame. It settles the target first, then the waiting time, and gathers and measures
// text only once a card is really due, so an idle timeline costs little.
void show(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, const ui::Rect& lanes,
          const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin,
          const paint::PaintSources* sources) {
    HoverCard& card = parts.view.hover_card;
    const double now = ImGui::GetTime();
    const std::optional<Hovered> target = busy(parts) ? std::nullopt : pointed_at(parts, lanes, layout, origin);
    if (!target) {
        hide(card, now);
        return;
    }
    if (!hover_rested(ui, card, *target, now)) {
        return;
    }
    const Pages& pages = pages_of(parts);
    const bool caption = target->kind == Hovered::Kind::Caption;
    // Guards the unchecked indexing in hover_span, head and card_lines, so it has to stay ahead of
    // all three.
    if (caption ? target->index >= pages.size() : target->index >= parts.session.doc.project.items.size()) {
        return;
    }
    const HoverSpan span = hover_span(parts, *target, pages, sources);
    auto [title, subtitle] = head(parts.session, *target, pages);
    CardText text{std::move(title), std::move(subtitle), card_lines(parts.session, *target, pages), {}};
    float h = (span.thumbed ? 160.0f : 28.0f) + 6;
    for (const Line& line : text.lines) {
        text.heights.push_back(widgets::wrapped_size(fonts::sf(400, line.size), line.text, WRAP).second);
        h += text.heights.back() + 4;
    }
    const auto& lane = caption ? layout.captions : layout.main;
    paint_hover_card(ui, ed, hover_card_rect(parts, lanes, lane, origin, span, h), span, text);
}

}  // namespace kavro_editor::editor::timeline::hover_card
