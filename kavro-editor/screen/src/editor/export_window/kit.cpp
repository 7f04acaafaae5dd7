/*
 * Draws the small controls of the export window and turns its values into words. The controls are
 * immediate mode: a call draws the control for this frame and reports a click or the height used,
 * while the caller keeps the setting and changes it. A drop-down takes two steps: select draws the
 * closed field, keeps the open one's key in the window state and queues its options, and popup
 * draws such a queued entry as a floating list and reports what was picked. The sizes and rates
 * worded here are also used by the form's sections, so a change shows in several places.
 */
#include "editor/export_window/kit.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "detail/interact.h"
#include "kavro_core/frames.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::export_window {

namespace settings = kavro_export::settings;
using namespace std::chrono_literals;
using widgets::HAlign;
using widgets::VAlign;

namespace {

// The lines of `text` wrapped at spaces to `wrap` points (a word longer than the width stands on its own line).
std::vector<std::string> wrap_lines(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, float wrap) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t at = 0;
    // The bound includes text.size() so that a text ending in a space gets a last pass with an
    // empty word, which substr allows at that position. An empty text goes through once and yields
    // no lines at all.
    while (at <= text.size()) {
        const auto space = text.find(' ', at);
        const std::string_view word =
            text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        const std::string tried = current.empty() ? std::string(word) : fmt::format("{} {}", current, word);
        // The test for an empty line comes first: a word wider than the wrap width is then
        // accepted as the start of a line, and no blank line is pushed before it.
        if (!current.empty() && widgets::text_width(ui, tried, font) > wrap) {
            lines.push_back(current);
            current = std::string(word);
        } else {
            current = tried;
        }
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// A square of side 2r whose corner radius is r, which leaves just the circle.
void circle(const ui::Ui& ui, float cx, float cy, float r, ui::Color colour) {
    ui::fill_rect(ui, {cx - r, cy - r, cx + r, cy + r}, colour, r);
}

void ring(const ui::Ui& ui, float cx, float cy, float r, ui::Color colour, float width) {
    ui::stroke_rect(ui, {cx - r, cy - r, cx + r, cy + r}, colour, r, width);
}

// An arc of radius r from angle `from` sweeping `sweep` radians clockwise (screen y points down), in 25 points.
void arc(const ui::Ui& ui, float cx, float cy, float r, float from, float sweep, ui::Color colour, float width) {
    constexpr int POINTS = 25;
    float px = cx + r * std::cos(from);
    float py = cy + r * std::sin(from);
    for (int i = 1; i < POINTS; ++i) {
        // 25 points make 24 segments, hence the division by 24: at i = 24 the angle is exactly
        // from + sweep, so a full sweep closes on its starting point.
        const float a = from + sweep * static_cast<float>(i) / (POINTS - 1);
        const float x = cx + r * std::cos(a);
        const float y = cy + r * std::sin(a);
        ui::line(ui, px, py, x, y, colour, width);
        px = x;
        py = y;
    }
}

// Works byte by byte. The unsigned char parameter matters, because a UTF-8 byte above 127 could
// otherwise arrive negative, which std::tolower doesn't allow.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// Parts of a second are dropped and negative times count as 0: 75.9 gives "01:15". There is no
// hours field, so 3725 seconds give "62:05".
std::string mm_ss(double t) {
    const auto s = static_cast<std::int64_t>(std::floor(std::max(t, 0.0)));
    return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

// Returns the height used, so the caller can place what comes next. A line is 1.3 times the size,
// rounded to whole points: at 11.5 that is 15, so three lines return 45 and an empty text returns
// 0.
float para(const ui::Ui& ui, std::string_view text, ui::Color colour, float x, float y, float size, float wrap) {
    const fonts::FontId font = fonts::sf(400, size);
    const float line_h = std::round(size * 1.3f);
    float at = y;
    for (const auto& line : wrap_lines(ui, text, font, wrap)) {
        widgets::text(ui, widgets::LEFT_TOP, line, font, colour, x, at, 0);
        at += line_h;
    }
    return at - y;
}

// Reports a click and leaves the flag to the caller, who flips it. The whole rect is clickable,
// not just the 16-point box. A disabled one still senses hovering but returns false whatever is
// pressed. The id comes from the label, so boxes drawn under the same ui need different labels.
bool check_enabled(const ui::Ui& ui, const Ed& ed, const ui::Rect& rect, std::string_view label, bool ticked,
                   bool strong, bool enabled) {
    const std::uint32_t id = ui.id_of("ed-ex-check", label);
    const auto r = widgets::detail::interact(ui, rect, id, enabled ? widgets::Sense::Click : widgets::Sense::Hover,
                                             widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::CheckBox, std::string(label), rect, enabled, ticked});
    if (enabled && r.hovered) ui::pointing_hand();
    const float cy = rect.center_y();
    const ui::Rect box{rect.min_x, cy - 8, rect.min_x + 16, cy + 8};
    if (ticked) {
        ui::fill_rect(ui, box, enabled ? ed.accent : ed.text_disabled, 4);
        icons::paint(ui, {box.min_x + 2, box.min_y + 2, box.max_x - 2, box.max_y - 2}, "check", ui::WHITE, 12);
    } else {
        const ui::Color outline = !enabled ? ed.text_disabled : r.hovered ? ed.control_hover : ed.text_muted;
        ui::stroke_rect(ui, box, outline, 4, 1.2f);
    }
    view::text(ui, widgets::LEFT_CENTER, label, strong ? 510 : 400, enabled ? ed.text_strong : ed.text_disabled,
               box.max_x + 8, cy, strong ? 13.5f : 12.5f);
    return enabled && r.clicked;
}

// A check box with strong lettering and a summary at the right. Only the first 200 points from x
// take clicks, so pressing further right on the summary does nothing. It is 28 high; the gap below
// it is added by the caller.
bool section(const ui::Ui& ui, const Ed& ed, std::string_view label, bool checked, float x, float y, float width,
             std::string_view note, bool enabled) {
    const bool clicked = check_enabled(ui, ed, {x, y, x + 200, y + 28}, label, checked, true, enabled);
    if (!note.empty()) {
        // The note is aligned to the right edge and grows leftwards; the clip stops it 150 points
        // from x so a long one can't cover the label.
        ui::push_clip(ui, {x + 150, y, x + width, y + 28});
        view::text(ui, RIGHT_CENTER, note, 400, checked && enabled ? ed.text_muted : ed.text_disabled, x + width,
                   y + 14, 11.5f);
        ui::pop_clip(ui);
    }
    return clicked;
}

// Both texts sit at fixed distances from the top, 16 and 38, so they don't move if a taller rect
// is given.
void figure(const ui::Ui& ui, const Ed& ed, const ui::Rect& rect, std::string_view label, std::string_view value) {
    ui::fill_rect(ui, rect, ed.field, 8);
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, rect.min_x + 12, rect.min_y + 16, 11);
    view::text(ui, widgets::LEFT_CENTER, value, 590, ed.text_strong, rect.min_x + 12, rect.min_y + 38, 15);
}

// Returns the box's height, which depends on how the text wraps: a line is 16 high, so one line
// gives 16 + 20 = 36 and three give 48 + 20 = 68.
float notice(const ui::Ui& ui, const Ed& ed, std::string_view icon, std::string_view text, ui::Color colour, float x,
             float y, float width) {
    const fonts::FontId font = fonts::sf(400, 12);
    // 44 is the 34 points on the left, where the icon stands, and 10 of margin on the right. The
    // text is drawn at x + 34 below, so these numbers have to change together.
    const auto lines = wrap_lines(ui, text, font, width - 44);
    const float line_h = std::round(12 * 1.3f);
    const float text_h = static_cast<float>(lines.size()) * line_h;
    // At least 16, so the box has room for the 15-point icon even when the text is empty. The
    // icon's centre, 18 down, is also the middle of the first line: 10 of padding and half of 16.
    const float h = std::max(text_h, 16.0f) + 20;
    const ui::Rect box{x, y, x + width, y + h};
    ui::fill_rect(ui, box, colour.times(0.14f), 8);
    ui::stroke_rect(ui, box, colour.times(0.45f), 8, 1);
    widgets::readable(ui, box, text);  // read whole, however its lines wrap
    icons::paint(ui, ui::Rect::xywh(x + 18 - 7.5f, y + 18 - 7.5f, 15, 15), icon, colour, 15);
    float at = y + 10;
    for (const auto& line : lines) {
        widgets::text(ui, widgets::LEFT_TOP, line, font, ed.text, x + 34, at, 0);
        at += line_h;
    }
    return h;
}

bool button_icon(const ui::Ui& ui, const Ed& ed, const ui::Rect& rect, std::string_view label,
                 std::optional<std::string_view> icon, bool primary, bool enabled) {
    const std::uint32_t id = ui.id_of("ed-ex-btn", label);
    const auto r = widgets::detail::interact(ui, rect, id, enabled ? widgets::Sense::Click : widgets::Sense::Hover,
                                             widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, std::string(label), rect, enabled, std::nullopt});
    const bool hovered = enabled && r.hovered;
    if (hovered) ui::pointing_hand();
    ui::Color fill = ed.control;
    if (primary) {
        // A disabled primary button has its accent weakened to 0.45. A disabled plain one needs no
        // case here, since hovered is already false for it and the fill stays ed.control.
        fill = !enabled ? ed.accent.times(0.45f) : hovered ? ed.accent_pressed : ed.accent;
    } else if (hovered) {
        fill = ed.control_hover;
    }
    ui::fill_rect(ui, rect, fill, 6);
    const ui::Color ink = primary ? ui::WHITE : enabled ? ed.text_strong : ed.text_disabled;
    const std::uint16_t weight = primary ? 590 : 400;
    const float cy = rect.center_y();
    if (!icon) {
        view::text(ui, widgets::CENTER, label, weight, ink, rect.center_x(), cy, 13);
    } else {
        // Icon and label are centred as one group; 22 is the 14-point icon and a gap of 8. A label
        // 78 wide makes the group 100, so around a centre of 200 the icon starts at 150 and the
        // label at 172. The width is measured in the weight and size used for drawing, or the
        // group would sit off centre.
        const float w = widgets::text_width(ui, label, fonts::sf(weight, 13)) + 22;
        const float left = rect.center_x() - w / 2;
        icons::paint(ui, {left, cy - 7, left + 14, cy + 7}, *icon, ink, 14);
        view::text(ui, widgets::LEFT_CENTER, label, weight, ink, left + 22, cy, 13);
    }
    return enabled && r.clicked;
}

// Goes by the ending alone, in any letter case, so "Clip.PNG" gives "image". Paths shorter than 4
// characters can't hold even the shortest ending listed, and they get "film" like any unlisted
// ending.
std::string_view file_icon(std::string_view path) {
    if (path.size() < 4) return "film";
    const std::string l = lower(path);
    for (std::string_view end : {".gif", ".png"}) {
        if (l.ends_with(end)) return "image";
    }
    for (std::string_view end : {".wav", ".m4a", ".mp3", ".flac"}) {
        if (l.ends_with(end)) return "music";
    }
    for (std::string_view end : {".srt", ".txt", ".vtt", ".scc", ".stl", ".ttml", ".dfxp"}) {
        if (l.ends_with(end)) return "file-text";
    }
    return "film";
}

// The resolution sets the short side and the frame's shape the long one, so an upright frame gets
// the same two numbers swapped. A square frame takes the second branch.
std::pair<std::uint32_t, std::uint32_t> video_size(std::string_view resolution, std::string_view frame) {
    const double s = settings::short_side(resolution);
    const auto r = kavro_core::frames::ratio(frame);
    const double big = std::max(r.width, r.height);
    const double small = std::min(r.width, r.height);
    // Rounds the long side to the nearest even number, since 4:2:0 video needs even sizes. For 16
    // to 9 with a short side of 1080 it is 1920; with 480 it is 853.33, halved 426.67, rounded
    // 427, doubled 854.
    const auto longer = static_cast<std::uint32_t>(2 * std::floor(big * s / small * 0.5 + 0.5));
    const auto shorter = static_cast<std::uint32_t>(s);
    return r.width < r.height ? std::make_pair(shorter, longer) : std::make_pair(longer, shorter);
}

// Whole rates go through an integer and so are written without decimals: 30.0 gives "30", while
// 29.97 keeps its digits.
std::string rate_text(double value) {
    if (value == std::floor(value)) return fmt::format("{}", static_cast<std::int64_t>(value));
    return fmt::format("{}", value);
}

// Returns the icon's name, the title and a line of detail, in that order. The first is a view,
// which is fine because it points at literals; the details are built on the spot and so are
// returned as strings.
std::tuple<std::string_view, std::string, std::string> part_words(Part part, const ExportSettings& s,
                                                                  std::string_view frame) {
    switch (part) {
        case Part::Video: {
            const auto [w, h] = video_size(s.resolution, frame);
            return {"film", "Video",
                    fmt::format("{}\u00d7{} \u00b7 {} \u00b7 {} \u00b7 {} fps", w, h, settings::codec_label(s.codec),
                                s.format, rate_text(s.fps))};
        }
        case Part::Stills:
            return {"image", "Still frames", "PNG"};
        case Part::Gif:
            return {"image", "GIF", fmt::format("{} \u00b7 {} fps", s.gif_size, rate_text(s.gif_fps))};
        case Part::Sound: {
            std::string_view words = "WAV";
            if (s.audio_format == "m4a") words = "M4A (AAC)";
            if (s.audio_format == "mp3") words = "MP3";
            if (s.audio_format == "flac") words = "FLAC";
            return {"music", "Sound file", std::string(words)};
        }
        // Captions shares its case with default, so a Part value without a case of its own is
        // worded as captions.
        case Part::Captions:
        default:
            return {"subtitles", "Captions file", upper(s.captions_format)};
    }
}

// The window state holds one key, so opening a drop-down closes whichever other was open. The list
// isn't drawn here: it is queued in pending with all that popup needs, as the options are built
// anew for each call.
void select(const ui::Ui& ui, const Ed& ed, ExportWin& win, std::string_view key, const ui::Rect& rect,
            std::string_view shown, std::string_view current, std::vector<Opt> options, std::vector<Select>& pending,
            bool enabled) {
    const std::uint32_t id = ui.id_of("ed-ex-select", key);
    const auto r = widgets::detail::interact(ui, rect, id, enabled ? widgets::Sense::Click : widgets::Sense::Hover,
                                             widgets::detail::Overlap::No);
    ui.gui().a11y().add({id, ui::a11y::Role::Button, std::string(shown), rect, enabled, std::nullopt});
    if (enabled && r.hovered) ui::pointing_hand();
    bool open = win.open_select == key;
    ui::fill_rect(ui, rect, ed.field, 6);
    if (open) {
        ui::stroke_rect(ui, rect, ed.accent, 6, 1);
    } else if (r.hovered && enabled) {
        ui::stroke_rect(ui, rect, ed.line, 6, 1);
    }
    ui::push_clip(ui, {rect.min_x + 2, rect.min_y + 2, rect.max_x - 2, rect.max_y - 2});
    view::text(ui, widgets::LEFT_CENTER, shown, 400, enabled ? ed.text_strong : ed.text_disabled, rect.min_x + 12,
               rect.center_y(), 12.5f);
    ui::pop_clip(ui);
    icons::paint(ui, {rect.max_x - 20, rect.center_y() - 6, rect.max_x - 8, rect.center_y() + 6},
                 open ? "chevron-up" : "chevron-down", ed.text_muted, 12);
    if (enabled && r.clicked) {
        if (open) {
            win.open_select.reset();
        } else {
            win.open_select = std::string(key);
        }
        // The local flag follows the click, so an opened list is queued in this same frame, and a
        // closed one is not. The border and arrow above were drawn with the old state and catch up
        // in the next frame.
        open = !open;
    }
    if (open) {
        pending.push_back({std::string(key), rect, std::move(options), std::string(current)});
    }
}

// Changes no setting and doesn't close the list itself: the picked value and a press elsewhere are
// only reported in the result, for the caller to act on.
Popped popup(const ui::Ui& ui, const Ed& ed, const Select& open, const ui::Rect& screen) {
    Popped out;
    float height = 8;
    for (const auto& o : open.options) {
        // The height is summed before drawing because the box is painted first. The 8 is 4 of
        // padding above and below; three two-line options and a one-line one give 8 + 126 + 30 =
        // 164. The row heights in the loop below must stay the same as these.
        height += o.hint || o.note ? 42 : 30;
    }
    ui::Rect box{open.field.min_x, open.field.max_y + 4, open.field.max_x, open.field.max_y + 4 + height};
    // The list opens below its field unless it would come within 8 of the screen's bottom. With a
    // field from 570 to 600, a height of 164 and a screen ending at 760, the box would reach 768,
    // past 752, so it goes above, from 402 to 566.
    if (box.max_y > screen.max_y - 8) {
        box = {open.field.min_x, open.field.min_y - 4 - height, open.field.max_x, open.field.min_y - 4};
    }
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-export-select", box);
    ui::fill_rect(area, {box.min_x, box.min_y + 4, box.max_x, box.max_y + 4}, ui::Color{0, 0, 0, 255}.times(0.27f), 9);
    ui::fill_rect(area, box, ed.control, 8);
    ui::stroke_rect(area, box, ed.line, 8, 1);
    float y = box.min_y + 4;
    for (std::size_t i = 0; i < open.options.size(); ++i) {
        const Opt& o = open.options[i];
        const bool two = o.hint || o.note;
        const float h = two ? 42 : 30;
        const ui::Rect row{box.min_x + 4, y, box.max_x - 4, y + h};
        // A note is the reason an option can't be had: it takes the place of the hint, greys the
        // row and removes its click.
        const bool active = !o.note;
        const std::uint32_t id = area.id_of("ed-ex-option", open.key, static_cast<int>(i));
        const auto r = widgets::detail::interact(area, row, id, active ? widgets::Sense::Click : widgets::Sense::Hover,
                                                 widgets::detail::Overlap::No);
        area.gui().a11y().add({id, ui::a11y::Role::Button, Opt::label(o), row, active, std::nullopt});
        if (active && r.hovered) {
            ui::fill_rect(area, row, ed.control_hover, 5);
            ui::pointing_hand();
        }
        // Compared as text, so the current value has to be spelled exactly like the option's
        // value. Where options share a value, more than one row is ticked.
        const bool chosen = o.value == open.current;
        const float line_y = two ? y + 14 : row.center_y();
        view::text(area, widgets::LEFT_CENTER, o.title, chosen ? 590 : 400, active ? ed.text_strong : ed.text_disabled,
                   row.min_x + 10, line_y, 12.5f);
        if (two) {
            view::text(area, widgets::LEFT_CENTER, o.note ? *o.note : *o.hint, 400, ed.text_muted, row.min_x + 10,
                       y + 30, 11);
        }
        if (chosen) {
            icons::paint(area, {row.max_x - 21, line_y - 7, row.max_x - 7, line_y + 7}, "check", ed.accent, 14);
        }
        if (active && r.clicked) {
            out.chosen = o.value;
        }
        y += h;
    }
    ui::end_floating();
    if (ui::pointer_pressed()) {
        if (const auto at = ui::pointer()) {
            const auto [px, py] = *at;
            // A press on the field itself doesn't count as outside, because select already toggles
            // on that click. If it did, a caller closing the list on the press would see the click
            // open it again.
            out.pressed_outside = !box.contains(px, py) && !open.field.contains(px, py);
        }
    }
    return out;
}

// state is compared as a whole with STEP_DONE and STEP_RUNNING; anything else gets an empty grey
// ring. Its 0x80 bit is read separately and dims the icon and label. The height returned is fixed
// at 32, with or without a note.
float step(const ui::Ui& ui, const Ed& ed, std::string_view icon, std::string_view label, std::string_view note,
           float x, float y, float width, std::optional<float> progress, std::uint8_t state) {
    const float cx = x + 11;
    const float cy = y + 16;
    const bool dim = (state & 0x80) != 0;
    if (state == STEP_DONE) {
        circle(ui, cx, cy, 10, ed.accent);
        icons::paint(ui, {cx - 6, cy - 6, cx + 6, cy + 6}, "check", ui::WHITE, 12);
    } else if (state == STEP_RUNNING) {
        ring(ui, cx, cy, 9, ed.field, 2);
        const auto t = static_cast<float>(ImGui::GetTime());
        // Known progress is drawn clockwise from the top, with at least 8% so that a start is
        // visible: 0.02 is drawn as 0.08, about 29 degrees. Without progress, or at 0, a piece of
        // 1.6 radians circles at 4 radians a second, a turn in about 1.6 seconds.
        if (progress && *progress > 0) {
            arc(ui, cx, cy, 9, -std::numbers::pi_v<float> / 2,
                std::max(*progress, 0.08f) * 2 * std::numbers::pi_v<float>, ed.accent, 2);
        } else {
            arc(ui, cx, cy, 9, 4 * t, 1.6f, ed.accent, 2);
        }
        // Asks for another frame while the step runs, so the ring goes on moving when there is no
        // input to cause a redraw.
        ui.gui().window().repaint_after(100ms);
    } else {
        ring(ui, cx, cy, 9, ed.text_disabled, 1.5f);
    }
    icons::paint(ui, {x + 40 - 7.5f, cy - 7.5f, x + 40 + 7.5f, cy + 7.5f}, icon, dim ? ed.text_disabled : ed.text, 15);
    view::text(ui, widgets::LEFT_CENTER, label, state == STEP_RUNNING ? 590 : 400, dim ? ed.text_muted : ed.text_strong,
               x + 56, cy, 13);
    if (!note.empty()) {
        view::text(ui, RIGHT_CENTER, note, 400, state == STEP_RUNNING ? ed.text : ed.text_muted, x + width, cy, 12);
    }
    return 32;
}

// Units are powers of 1024: 1,572,864 bytes give "1.5 MB". Below 1 MB the size is in whole KB and
// never less than 1, so 0 bytes read "1 KB".
std::string bytes_text(std::uint64_t bytes) {
    constexpr double MB = 1024.0 * 1024.0;
    constexpr double GB = MB * 1024.0;
    const auto b = static_cast<double>(bytes);
    if (b >= GB) return fmt::format("{:.1f} GB", b / GB);
    if (b < MB) return fmt::format("{} KB", std::max<std::int64_t>(1, std::llround(b / 1024.0)));
    return fmt::format("{:.1f} MB", b / MB);
}

}  // namespace kavro_editor::editor::export_window
