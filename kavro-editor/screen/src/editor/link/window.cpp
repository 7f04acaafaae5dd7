#include "kavro_editor/editor/link/window.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>

#include "kavro_core/fsx.h"
#include "kavro_core/media_files.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::link {

namespace fs = std::filesystem;
using kavro_net::ytdlp::Skip;

void LinkUi::close() {
    std::vector<ui::Texture> keep = std::move(stale);
    if (still) keep.push_back(*still);
    if (frame) keep.push_back(frame->second);
    *this = LinkUi{};
    stale = std::move(keep);
}

const kavro_net::link::LinkInfo* LinkUi::ready() const {
    const auto* r = std::get_if<stage::Ready>(&stage);
    return r == nullptr ? nullptr : &r->info;
}

std::string_view skip_text(Skip skip) {
    switch (skip) {
        case Skip::Unreadable:
            return "Kavro couldn't read a video on this page.";
        case Skip::Live:
            return "A live stream can't be clipped.";
        case Skip::NoVideo:
            return "There is no video on this page.";
        case Skip::TooShort:
            return "This video is too short.";
        case Skip::TooLong:
            return "This video is longer than 4 hours.";
        case Skip::TooBig:
            return "This video is too big to read.";
        case Skip::Refused:
            return "Kavro opens only public https video pages.";
        case Skip::Timeout:
            return "The page did not answer in time.";
    }
    return "Kavro couldn't read a video on this page.";
}

std::string fine_clock(double seconds) {
    const double s = std::isfinite(seconds) ? seconds : 0;
    const auto t = static_cast<long long>(std::llround(s * 10));
    const long long minutes = t / 600;
    const long long whole = t / 10 - minutes * 60;
    const long long tenth = t % 10;
    if (tenth == 0) return fmt::format("{}:{:02}", minutes, whole);
    return fmt::format("{}:{:02}.{}", minutes, whole, tenth);
}

std::string whole_clock(double seconds) {
    const auto s = static_cast<long long>(std::llround(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

double millis(double x) { return std::floor(x * 1000 + 0.5) / 1000; }

double chosen_start(std::string_view text, double duration) {
    const std::string t(kavro_core::text::trim(text));
    char* end = nullptr;
    double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v) || v < 0) v = 0;
    const double most = std::isfinite(duration) ? std::floor(std::max(duration, 0.0)) : v;
    return std::min(v, most);
}

Span minute_span(double start, double duration) {
    const bool known = std::isfinite(duration);
    const double length = known ? std::min(std::max(duration, 0.0), MINUTE) : MINUTE;
    double from = std::isfinite(start) ? std::max(start, 0.0) : 0.0;
    if (known) from = std::min(from, std::max(duration - length, 0.0));
    return {millis(from), millis(from + length)};
}

namespace {

// Steps 2 to 5 of both marks: within the span, at most a minute and at least half a second, in milliseconds.
Span link_marks(const Span& span, double a, double b) {
    const auto [from, to] = span;
    double in = std::clamp(std::min(a, b), from, to);
    double out = std::clamp(std::max(a, b), from, to);
    if (out - in > MINUTE) out = in + MINUTE;
    if (out - in < SHORTEST_MARKS) {
        out = std::min(in + SHORTEST_MARKS, to);
        in = std::max(from, out - SHORTEST_MARKS);
    }
    return {millis(in), millis(out)};
}

}  // namespace

Span set_in(const Span& span, const std::optional<Span>& marks, double p) {
    const double other = marks ? std::max(marks->second, p + SHORTEST_MARKS) : p + 3;
    return link_marks(span, p, other);
}

Span set_out(const Span& span, const std::optional<Span>& marks, double p) {
    const double other = marks ? marks->first : std::max(p - 3, span.first);
    return link_marks(span, other, p);
}

std::string tenths(double x) {
    const double r = std::round(x * 10) / 10;
    if (r == 0 || !std::isfinite(r)) return "0";
    return fmt::format("{:g}", r);
}

// ---- The jobs ----

ReadAnswer read_job(work::LinkWork& work, const std::string& text) {
    const std::atomic<bool> never{false};
    // The reader comes first (it may be downloaded now): without one the card says why, not that the page failed.
    if (auto exe = work.bin(); !exe) {
        return ReadAnswer{tl::make_unexpected(kavro_net::ytdlp::Skip::Unreadable), std::nullopt,
                          std::move(exe.error().text)};
    }
    ReadAnswer answer{work.read(text, never), std::nullopt};
    if (answer.page && !answer.page->web_stills.empty()) answer.still = work.still(answer.page->web_stills.front());
    return answer;
}

MinuteAnswer minute_job(work::LinkWork& work, const std::string& page, const fs::path& output, double from, double to,
                        std::uint64_t generation) {
    const std::atomic<bool> never{false};
    auto made = work.make_clip(page, output, never, from, to);
    if (!made) return {generation, tl::make_unexpected(std::move(made.error()))};
    return {generation, output};
}

AddAnswer add_job(work::LinkWork& work, const fs::path& project, const kavro_net::link::LinkInfo& info, double in,
                  double out) {
    static constexpr std::string_view NOT_HERE = "Couldn't add it here now.";
    kavro_core::json::Object record = kavro_net::link::link_visual(info, in, out);
    in = millis(in);
    out = millis(out);
    const auto name = kavro_core::media_files::media_key(kavro_net::link::clip_window_url(info.url, in, out));
    if (!name) return tl::make_unexpected(AddError{std::string(NOT_HERE)});
    const fs::path folder = project / "media" / "stock";
    const std::atomic<bool> never{false};
    if (!work.make_clip(info.url, folder / *name, never, in, out)) {
        return tl::make_unexpected(AddError{"This minute couldn't be loaded. Try another minute or another link."});
    }
    // The still beside the clip serves as its picture; a still that cannot be had leaves the clip without one.
    if (!info.stills.empty() && !info.web_stills.empty()) {
        if (const auto bytes = work.still(info.web_stills.front())) {
            if (const auto still_name = kavro_core::media_files::media_key(info.stills.front())) {
                (void)kavro_core::fsx::atomic_write(folder / *still_name, *bytes);
            }
        }
    }
    auto visual = kavro_core::model::read_visual(std::move(record));
    if (!visual) return tl::make_unexpected(AddError{std::string(NOT_HERE)});
    return std::move(*visual);
}

// ---- The card ----

namespace window {
namespace {

constexpr float LINK_WIDTH = 560;
constexpr float LINK_MARGIN = 20;
constexpr std::string_view LINK_HINT = "Paste a video link (YouTube, Vimeo, archive.org)\u2026";

enum class Action : std::uint8_t { None, Read, Show, SetIn, SetOut, Add, Close };

void link_text(const ui::Ui& ui, widgets::Anchor anchor, std::string_view text, float weight, float size,
               ui::Color colour, float x, float y, float width = 0) {
    (void)widgets::text(ui, anchor, text, fonts::sf(weight, size), colour, x, y, width);
}

// A button drawn in the control fill (or the accent when `primary`); clicked only when enabled.
bool link_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label, std::string_view id,
                 bool enabled, bool primary = false) {
    const auto got = widgets::hit(ui, r, ui.id_of(id), label, widgets::Sense::Click);
    const ui::Color fill = primary && enabled ? ed.accent : got.hovered && enabled ? ed.control_hover : ed.control;
    ui::fill_rect(ui, r, fill, 6);
    const ui::Color words = enabled ? (primary ? ui::WHITE : ed.text) : ed.text_muted;
    (void)widgets::text(ui, widgets::CENTER, label, fonts::sf(510, 12.5f), words, r.center_x(), r.center_y(), 0);
    if (got.hovered && enabled) ui::pointing_hand();
    return enabled && got.clicked;
}

// The status line while a link is read: the reader's download first, when it is being fetched.
std::string reading_text(const EditorState& state) {
    const auto got = state.link_work != nullptr ? state.link_work->installing() : std::nullopt;
    if (!got) return "Reading the link\u2026";
    return fmt::format("Getting the web-video reader\u2026 {:.1f} MB", static_cast<double>(*got) / 1e6);
}

// The frame of the minute at the playhead, uploaded when it is another than the one shown.
void link_frame(const ui::Ui& ui, LinkUi& link, const ui::Rect& view) {
    if (!link.reader) return;
    const kavro_media::decode::Frame* f = link.reader->frame_at(link.playhead);
    if (f != nullptr && f->width > 0 && f->height > 0 && (!link.frame || link.frame->first != f->serial)) {
        auto& window = ui.gui().window();
        const int w = static_cast<int>(f->width);
        const int h = static_cast<int>(f->height);
        if (const auto id = window.load_texture("ed-link-frame", kavro_os::window::Image{w, h, f->rgba})) {
            if (link.frame) window.free_texture(link.frame->second.id);
            link.frame = std::pair{f->serial, ui::Texture{*id, w, h}};
        }
    }
    if (!link.frame) return;
    const ui::Texture& t = link.frame->second;
    const float scale = std::min(view.width() / static_cast<float>(std::max(t.width, 1)),
                                 view.height() / static_cast<float>(std::max(t.height, 1)));
    const float w = static_cast<float>(t.width) * scale;
    const float h = static_cast<float>(t.height) * scale;
    ui::image(ui, t,
              {view.center_x() - w / 2, view.center_y() - h / 2, view.center_x() + w / 2, view.center_y() + h / 2}, 0,
              0, 1, 1, ui::WHITE);
}

}  // namespace

namespace {

// What one frame of the card draws into and what its controls asked for.
struct Card {
    const ui::Ui& area;
    const tokens::Ed& ed;
    LinkUi& link;
    float left = 0;
    float width = 0;
    Action action = Action::None;
    double show_from = 0;
};

// Moves the playhead of a playing minute on, stopping at its end.
void advance_play(LinkUi& link, kavro_os::window::Context& gui_window, double length) {
    if (!link.playing_since) return;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - *link.playing_since).count();
    link.playhead = link.play_from + std::max(since, 0.0);
    if (link.playhead >= length) {
        link.playhead = length;
        link.playing_since.reset();
    }
    gui_window.repaint_after(std::chrono::milliseconds(0));
}

// The link field and its "Open" button (Enter opens too).
void link_row(Card& c, float row, bool reading) {
    const ui::Rect field{c.left, row, c.left + c.width - 84, row + 30};
    ui::fill_rect(c.area, field, c.ed.field, 6);
    const auto edit =
        widgets::text_edit(c.area, {field.min_x + 10, field.min_y + 6, field.max_x - 8, field.max_y - 6},
                           c.area.id_of("ed-link-field"), c.link.link_text, fonts::FontId{12.5f, "sf400"}, c.ed.text,
                           LINK_HINT, false, false, widgets::FieldHint{LINK_HINT, c.ed.text_muted});
    const bool can_read = !reading && !kavro_core::text::trim(c.link.link_text).empty();
    const bool entered =
        edit.entered || (edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    if (link_button(c.area, c.ed, {field.max_x + 8, row, field.max_x + 84, row + 30}, "Open", "ed-link-open",
                    can_read) ||
        (entered && can_read)) {
        c.action = Action::Read;
    }
}

// The status line: reading (or getting the reader, redrawn while its download runs), or why the link failed.
void status_line(Card& c, const EditorState& state, kavro_os::window::Context& gui_window, float top, bool reading) {
    if (reading) {
        link_text(c.area, widgets::LEFT_TOP, reading_text(state), 400, 12, c.ed.text_muted, c.left, top, c.width);
        if (state.link_work != nullptr && state.link_work->installing()) {
            gui_window.repaint_after(std::chrono::milliseconds(250));
        }
    } else if (const auto* failed = std::get_if<stage::Failed>(&c.link.stage)) {
        link_text(c.area, widgets::LEFT_TOP, failed->text, 400, 12, c.ed.red_text, c.left, top, c.width);
    }
}

// The page's still, title, creator and length; the top of what follows.
float page_facts(Card& c, const kavro_net::link::LinkInfo& info, float top) {
    const std::string host = kavro_net::link::host_of(info.url);
    float text_left = c.left;
    if (c.link.still) {
        const float h = std::min(
            64.0f * static_cast<float>(c.link.still->height) / static_cast<float>(std::max(c.link.still->width, 1)),
            48.0f);
        ui::image(c.area, *c.link.still, {c.left, top, c.left + 64, top + h}, 0, 0, 1, 1, ui::WHITE);
        text_left = c.left + 76;
    }
    const float room = c.left + c.width - text_left;
    link_text(c.area, widgets::LEFT_TOP, info.title.empty() ? host : info.title, 590, 13, c.ed.text, text_left, top + 4,
              room);
    link_text(c.area, widgets::LEFT_TOP,
              fmt::format("{} \u00b7 {}", info.creator.value_or(host), whole_clock(info.duration)), 400, 11.5f,
              c.ed.text_muted, text_left, top + 32, room);
    return top + 58;
}

// The "Minute from" row, for videos longer than a minute; the top of what follows.
float minute_row(Card& c, const kavro_net::link::LinkInfo& info, float top) {
    if (info.duration <= MINUTE) return top;
    link_text(c.area, widgets::LEFT_TOP, "Minute from", 400, 12, c.ed.text_soft, c.left, top + 14, 80);
    const ui::Rect box{c.left + 86, top + 6, c.left + 158, top + 34};
    ui::fill_rect(c.area, box, c.ed.field, 6);
    (void)widgets::text_edit(c.area, {box.min_x + 8, box.min_y + 5, box.max_x - 6, box.max_y - 5},
                             c.area.id_of("ed-link-minute"), c.link.minute_text, fonts::FontId{12.5f, "sf400"},
                             c.ed.text, "Minute from", false, false, widgets::FieldHint{"0", c.ed.text_muted});
    const double start = chosen_start(c.link.minute_text, info.duration);
    link_text(c.area, widgets::LEFT_CENTER, whole_clock(start), 400, 12, c.ed.text_muted, box.max_x + 10,
              box.center_y());
    if (link_button(c.area, c.ed, {box.max_x + 56, box.min_y, box.max_x + 120, box.max_y}, "Show", "ed-link-show",
                    true)) {
        c.action = Action::Show;
        c.show_from = start;
    }
    return top + 40;
}

// The loaded minute's frame, or why there is none yet; the top of what follows.
float frame_view(Card& c, float top, bool minute_ready) {
    const ui::Rect view{c.left, top, c.left + c.width, top + 270};
    ui::fill_rect(c.area, view, ui::Color{0, 0, 0, 255}, 8);
    if (std::holds_alternative<minute::Failed>(c.link.minute)) {
        link_text(c.area, widgets::CENTER, "This minute couldn't be loaded. Try another minute or another link.", 400,
                  12, c.ed.red_text, view.center_x(), view.center_y());
    } else if (minute_ready && c.link.reader) {
        link_frame(c.area, c.link, view);
    } else {
        link_text(c.area, widgets::CENTER, "Loading this minute\u2026", 400, 12, ui::Color{200, 200, 200, 255},
                  view.center_x(), view.center_y());
    }
    return view.max_y + 10;
}

// Play or pause, the scrub track with the marked stretch, and the time; the top of what follows.
float play_row(Card& c, kavro_os::window::Context& gui_window, float top, bool minute_ready, double length) {
    LinkUi& link = c.link;
    const bool playing = link.playing_since.has_value();
    const ui::Rect play{c.left, top, c.left + 28, top + 28};
    const auto play_hit =
        widgets::hit(c.area, play, c.area.id_of("ed-link-play"), playing ? "Pause" : "Play", widgets::Sense::Click);
    ui::fill_rect(c.area, {play.min_x + 1, play.min_y + 1, play.max_x - 1, play.max_y - 1},
                  play_hit.hovered ? c.ed.control_hover : c.ed.control, 13);
    icons::paint(c.area, {play.min_x + 8, play.min_y + 8, play.max_x - 8, play.max_y - 8}, playing ? "pause" : "play",
                 c.ed.text, 12);
    if (play_hit.clicked && minute_ready) {
        if (playing) {
            link.playing_since.reset();
        } else {
            link.play_from = std::abs(link.playhead - length) <= 0.05 ? 0 : link.playhead;
            link.playhead = link.play_from;
            link.playing_since = std::chrono::steady_clock::now();
            gui_window.repaint_after(std::chrono::milliseconds(0));
        }
    }
    const ui::Rect track{c.left + 40, top + 9, c.left + 430, top + 19};
    ui::fill_rect(c.area, track, c.ed.field, 5);
    const double share_of = std::max(length, 0.000001);
    const auto x_of = [&](double t) {
        return track.min_x + track.width() * static_cast<float>(std::clamp(t / share_of, 0.0, 1.0));
    };
    if (link.marks && link.span) {
        const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.7)); };
        const ui::Color band{dim(c.ed.accent.r), dim(c.ed.accent.g), dim(c.ed.accent.b), dim(c.ed.accent.a)};
        ui::fill_rect(c.area,
                      {x_of(link.marks->first - link.span->first), track.min_y,
                       x_of(link.marks->second - link.span->first), track.max_y},
                      band, 5);
    }
    const float knob = x_of(link.playhead);
    ui::fill_rect(c.area, {knob - 6, track.center_y() - 6, knob + 6, track.center_y() + 6}, ui::WHITE, 6);
    const auto scrub = widgets::hit(c.area, {track.min_x, track.min_y - 8, track.max_x, track.max_y + 8},
                                    c.area.id_of("ed-link-scrub"), "Playhead", widgets::Sense::Click);
    if (minute_ready && (scrub.pressed || scrub.clicked)) {
        if (const auto at = ui::pointer()) {
            const double share =
                std::clamp(static_cast<double>(at->first - track.min_x) / std::max(track.width(), 1.0f), 0.0, 1.0);
            link.playhead = share * length;
            link.playing_since.reset();
        }
    }
    const double shown_from = link.span ? link.span->first : 0;
    link_text(
        c.area, widgets::RIGHT_CENTER,
        fmt::format("{} / {}", fine_clock(shown_from + link.playhead), whole_clock(link.span ? link.span->second : 0)),
        400, 11.5f, c.ed.text_muted, c.left + c.width, top + 14);
    return top + 40;
}

// "Set In", "Set Out" and the marked stretch.
void marks_row(Card& c, float top, bool minute_ready) {
    if (link_button(c.area, c.ed, {c.left, top, c.left + 80, top + 30}, "Set In", "ed-link-in", minute_ready)) {
        c.action = Action::SetIn;
    }
    if (link_button(c.area, c.ed, {c.left + 88, top, c.left + 168, top + 30}, "Set Out", "ed-link-out", minute_ready)) {
        c.action = Action::SetOut;
    }
    if (c.link.marks) {
        link_text(c.area, widgets::LEFT_CENTER,
                  fmt::format("In {} \u00b7 Out {} \u00b7 {} s", fine_clock(c.link.marks->first),
                              fine_clock(c.link.marks->second), tenths(c.link.marks->second - c.link.marks->first)),
                  510, 12, c.ed.text_soft, c.left + 180, top + 15);
    }
}

// "Cancel", and "Add to the video" once a page is read.
void footer(Card& c, const ui::Rect& card, bool has_page) {
    const float foot = card.max_y - 46;
    const float cancel_right = has_page ? card.max_x - 170 : card.max_x - 20;
    if (link_button(c.area, c.ed, {cancel_right - 80, foot, cancel_right, foot + 30}, "Cancel", "ed-link-cancel",
                    true)) {
        c.action = Action::Close;
    }
    if (has_page) {
        const bool can_add = c.link.marks.has_value() && !c.link.adding;
        if (link_button(c.area, c.ed, {card.max_x - 160, foot, card.max_x - 20, foot + 30},
                        c.link.adding ? "Adding\u2026" : "Add to the video", "ed-link-add", can_add, true)) {
            c.action = Action::Add;
        }
    }
}

// Carries out what the card's controls asked for this frame.
void carry_out(EditorState& state, kavro_os::window::Context& gui_window, Action action, double show_from,
               bool in_place) {
    LinkUi& link = state.link_ui;
    const double p = (link.span ? link.span->first : 0) + link.playhead;
    switch (action) {
        case Action::None:
            break;
        case Action::Read:
            state.read_link(in_place, &gui_window);
            break;
        case Action::Show:
            state.show_minute(in_place, &gui_window, show_from);
            break;
        case Action::SetIn:
            if (link.span) link.marks = set_in(*link.span, link.marks, p);
            break;
        case Action::SetOut:
            if (link.span) link.marks = set_out(*link.span, link.marks, p);
            break;
        case Action::Add:
            state.add_link(in_place, &gui_window);
            break;
        case Action::Close:
            // Closing the card stops what it started: a download of the reader under way ends too.
            if (state.link_work != nullptr) state.link_work->stop_install();
            link.close();
            break;
    }
}

}  // namespace

void window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state, bool in_place) {
    LinkUi& link = state.link_ui;
    auto& gui_window = ui.gui().window();
    for (const ui::Texture& t : std::exchange(link.stale, {})) gui_window.free_texture(t.id);
    if (!link.open) return;
    state.collect_link(in_place, &gui_window);
    if (!link.open) return;  // an add that landed closed the card

    const double length = link.span ? link.span->second - link.span->first : 0;
    advance_play(link, gui_window, length);
    const std::optional<kavro_net::link::LinkInfo> info =
        link.ready() ? std::optional(*link.ready()) : std::optional<kavro_net::link::LinkInfo>{};
    const bool reading = std::holds_alternative<stage::Reading>(link.stage);
    const bool minute_ready = std::holds_alternative<minute::Ready>(link.minute);

    const float height = std::min(info ? 620.0f : 200.0f, screen.height() - 40);
    const ui::Rect card{screen.center_x() - LINK_WIDTH / 2, screen.center_y() - height / 2,
                        screen.center_x() + LINK_WIDTH / 2, screen.center_y() + height / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-link-window", screen);
    (void)widgets::modal_card(area, screen, card,
                              {"ed-link-backdrop", "Close", "ed-link-card", "Clip from a link", ed.card, 12});
    Card c{area, ed, link, card.min_x + LINK_MARGIN, LINK_WIDTH - 2 * LINK_MARGIN};
    link_text(area, widgets::LEFT_CENTER, "Clip from a link", 590, 15, ed.text, c.left, card.min_y + 26);
    link_row(c, card.min_y + 50, reading);
    float top = card.min_y + 94;
    status_line(c, state, gui_window, top, reading);
    if (info) {
        top = page_facts(c, *info, top);
        top = minute_row(c, *info, top);
        top = frame_view(c, top, minute_ready);
        top = play_row(c, gui_window, top, minute_ready, length);
        marks_row(c, top, minute_ready);
    }
    footer(c, card, info.has_value());
    ui::stroke_rect(area, card, ed.line, 12, 1);
    ui::end_floating();

    const auto keys = gui_window.pressed_keys();
    if (std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; })) {
        c.action = Action::Close;
    }
    carry_out(state, gui_window, c.action, c.show_from, in_place);
}

}  // namespace window
}  // namespace kavro_editor::editor::link
