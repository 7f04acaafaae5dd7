/*
 * Draws the card for a clip from a link, computes its times and marks, and holds the jobs that
 * fetch the page, the minute and the final clip. EditorState starts these jobs and stores their
 * answers in LinkUi, which the card reads anew on each frame. The card's controls only note one
 * action while drawing, and carry_out performs it after the last row. Times are in seconds; marks
 * count from the start of the video, while the playhead counts from the start of the loaded span.
 */
#include "kavro_editor/editor/link/window.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>

#include "editor/link/window_card.h"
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

// Textures can be freed only through the window, which is not at hand here, so their ids survive
// the reset in stale. The receivers go with the reset, and answers still on their way are no
// longer collected.
void LinkUi::close() {
    std::vector<ui::Texture> keep = std::move(stale);
    if (still) keep.push_back(*still);
    if (frame) keep.push_back(frame->second);
    *this = LinkUi{};
    stale = std::move(keep);
}

// The pointer leads into stage and is valid only until stage changes; copy what must outlive that.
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
    // Reached only by a value outside the cases above, which gets the same sentence as Unreadable.
    return "Kavro couldn't read a video on this page.";
}

// Rounds to tenths before splitting, so a carry reaches the minutes: 59.96 gives 600 tenths and
// "1:00". 75.5 gives 755 tenths, 1 minute and 15 seconds with 5 left over, so "1:15.5". A value
// that is not finite shows as "0:00".
std::string fine_clock(double seconds) {
    const double s = std::isfinite(seconds) ? seconds : 0;
    const auto t = static_cast<long long>(std::llround(s * 10));
    const long long minutes = t / 600;
    const long long whole = t / 10 - minutes * 60;
    const long long tenth = t % 10;
    if (tenth == 0) return fmt::format("{}:{:02}", minutes, whole);
    return fmt::format("{}:{:02}.{}", minutes, whole, tenth);
}

// Rounds to whole seconds first, so 59.6 becomes "1:00" and not "0:60". Negative and non-finite
// values count as 0.
std::string whole_clock(double seconds) {
    const auto s = static_cast<long long>(std::llround(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

double millis(double x) { return std::floor(x * 1000 + 0.5) / 1000; }

// Reads the typed start in seconds. The whole trimmed text must be a number: "12abc", a negative
// or an empty text gives 0. A known duration caps the result at its whole seconds, so 90 in a
// video of 60.7 becomes 60; an unknown one sets no cap.
double chosen_start(std::string_view text, double duration) {
    const std::string t(kavro_core::text::trim(text));
    char* end = nullptr;
    double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v) || v < 0) v = 0;
    const double most = std::isfinite(duration) ? std::floor(std::max(duration, 0.0)) : v;
    return std::min(v, most);
}

// Moves a start too near the end back so that the span keeps its full length. With a MINUTE of 60,
// a start of 100 in 120 seconds gives {60, 120}, and a video of 20 seconds gives {0, 20}. An
// unknown duration leaves the start alone and assumes a full minute.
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
    // The marks may come in either order; the smaller becomes the in mark.
    double in = std::clamp(std::min(a, b), from, to);
    double out = std::clamp(std::max(a, b), from, to);
    if (out - in > MINUTE) out = in + MINUTE;
    // The out mark moves first, and the in mark gives way only at the span's end. With half a
    // second as the shortest, 59.8 and 60 in a span ending at 60 become 59.5 and 60.
    if (out - in < SHORTEST_MARKS) {
        out = std::min(in + SHORTEST_MARKS, to);
        in = std::max(from, out - SHORTEST_MARKS);
    }
    return {millis(in), millis(out)};
}

}  // namespace

// Without marks the out mark lands 3 seconds on. An in mark set past the old out pushes the out
// mark along: {10, 20} with p at 25 gives {25, 25.5} when the shortest is half a second.
Span set_in(const Span& span, const std::optional<Span>& marks, double p) {
    const double other = marks ? std::max(marks->second, p + SHORTEST_MARKS) : p + 3;
    return link_marks(span, p, other);
}

// An out mark set before the old in swaps the two instead of pushing: {10, 20} with p at 5 gives
// {5, 10}.
Span set_out(const Span& span, const std::optional<Span>& marks, double p) {
    const double other = marks ? marks->first : std::max(p - 3, span.first);
    return link_marks(span, other, p);
}

std::string tenths(double x) {
    const double r = std::round(x * 10) / 10;
    // Also catches a small negative that rounds to minus zero, which would print as "-0".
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
    // Only the first still is fetched, and the page counts as read without one.
    if (answer.page && !answer.page->web_stills.empty()) answer.still = work.still(answer.page->web_stills.front());
    return answer;
}

MinuteAnswer minute_job(work::LinkWork& work, const std::string& page, const fs::path& output, double from, double to,
                        std::uint64_t generation) {
    const std::atomic<bool> never{false};
    auto made = work.make_clip(page, output, never, from, to);
    // The generation is returned on failure too, since collect_link compares it before it looks at
    // the file.
    if (!made) return {generation, tl::make_unexpected(std::move(made.error()))};
    return {generation, output};
}

AddAnswer add_job(work::LinkWork& work, const fs::path& project, const kavro_net::link::LinkInfo& info, double in,
                  double out) {
    static constexpr std::string_view NOT_HERE = "Couldn't add it here now.";
    kavro_core::json::Object record = kavro_net::link::link_visual(info, in, out);
    in = millis(in);
    out = millis(out);
    // The file name comes from the page's address and the rounded marks, so other marks on the
    // same page ask for another clip address.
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
    // Comes last, so a visual is returned only once its clip has been made.
    auto visual = kavro_core::model::read_visual(std::move(record));
    if (!visual) return tl::make_unexpected(AddError{std::string(NOT_HERE)});
    return std::move(*visual);
}

// ---- The card ----

namespace window {
namespace {

constexpr float LINK_WIDTH = 560;
constexpr float LINK_MARGIN = 20;

// Moves the playhead of a playing minute on, stopping at its end.
void advance_play(LinkUi& link, kavro_os::window::Context& gui_window, double length) {
    if (!link.playing_since) return;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - *link.playing_since).count();
    // Computed from the time play began and not added up per frame, so slow frames do not make it
    // drift: from 12, after 3.5 seconds, it is at 15.5.
    link.playhead = link.play_from + std::max(since, 0.0);
    if (link.playhead >= length) {
        link.playhead = length;
        link.playing_since.reset();
    }
    // Asks for the next frame at once, also on the frame that stops, while a paused minute returns
    // above and asks for none.
    gui_window.repaint_after(std::chrono::milliseconds(0));
}

// Carries out what the card's controls asked for this frame.
void carry_out(EditorState& state, kavro_os::window::Context& gui_window, Action action, double show_from,
               bool in_place) {
    LinkUi& link = state.link_ui;
    // Turns the playhead into video time for the marks: a span from 60 with the playhead at 12.5
    // gives 72.5.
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
    // Comes before the test for open, so the textures of a card that has been closed are freed as
    // well.
    for (const ui::Texture& t : std::exchange(link.stale, {})) gui_window.free_texture(t.id);
    if (!link.open) return;
    state.collect_link(in_place, &gui_window);
    if (!link.open) return;  // an add that landed closed the card

    const double length = link.span ? link.span->second - link.span->first : 0;
    advance_play(link, gui_window, length);
    // A copy, so the rows below do not hang on a pointer into the stage.
    const std::optional<kavro_net::link::LinkInfo> info =
        link.ready() ? std::optional(*link.ready()) : std::optional<kavro_net::link::LinkInfo>{};
    const bool reading = std::holds_alternative<stage::Reading>(link.stage);
    const bool minute_ready = std::holds_alternative<minute::Ready>(link.minute);

    // Taller once there is a page to show, but at least 40 less than the screen: on a screen of
    // 600 the 620 becomes 560.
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
    // Read after the controls, so Escape replaces any other action noted in this frame.
    if (std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; })) {
        c.action = Action::Close;
    }
    // Has to follow the drawing, because Close resets the LinkUi that the rows read from.
    carry_out(state, gui_window, c.action, c.show_from, in_place);
}

}  // namespace window
}  // namespace kavro_editor::editor::link
