// The link card's rows: the link field and "Open", the status line, the page's still and facts, the "Minute from"
// row, the minute's frame, play and scrub, "Set In" and "Set Out", and the footer's buttons.
#include "editor/link/window_card.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_core/text.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::link::window {
namespace {

constexpr std::string_view LINK_HINT = "Paste a video link (YouTube, Vimeo, archive.org)\u2026";

// A button drawn in the control fill (or the accent when `primary`); clicked only when enabled.
bool link_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label, std::string_view id,
                 bool enabled, bool primary = false) {
    // The hit is taken even when the button is disabled; `enabled` then gates the hover fill, the
    // hand cursor and the result, so callers may act on the returned value without testing the
    // state again.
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
    // No worker and no running install both end as an empty optional, which picks the plain
    // reading text. The count is shown in millions: 12400000 gives "12.4 MB".
    const auto got = state.link_work != nullptr ? state.link_work->installing() : std::nullopt;
    if (!got) return "Reading the link\u2026";
    return fmt::format("Getting the web-video reader\u2026 {:.1f} MB", static_cast<double>(*got) / 1e6);
}

// The frame of the minute at the playhead, uploaded when it is another than the one shown.
void link_frame(const ui::Ui& ui, LinkUi& link, const ui::Rect& view) {
    if (!link.reader) return;
    const kavro_media::decode::Frame* f = link.reader->frame_at(link.playhead);
    // Uploads only when the serial differs from the stored one, so redrawing a paused minute costs
    // no upload. With no frame for this playhead, the last texture stays on screen.
    if (f != nullptr && f->width > 0 && f->height > 0 && (!link.frame || link.frame->first != f->serial)) {
        auto& window = ui.gui().window();
        const int w = static_cast<int>(f->width);
        const int h = static_cast<int>(f->height);
        if (const auto id = window.load_texture("ed-link-frame", kavro_os::window::Image{w, h, f->rgba})) {
            // The old texture is freed only after the new one has loaded. If loading fails, the
            // old picture and its serial stay in place, so a later draw can try again.
            if (link.frame) window.free_texture(link.frame->second.id);
            link.frame = std::pair{f->serial, ui::Texture{*id, w, h}};
        }
    }
    if (!link.frame) return;
    const ui::Texture& t = link.frame->second;
    // The smaller ratio fits the whole frame inside the view, centred. In a view 480 by 270, a
    // 1080 by 1920 frame gets min(0.444, 0.141), so it is drawn about 152 wide and 270 high. The
    // floor of 1 keeps a zero size out of the division.
    const float scale = std::min(view.width() / static_cast<float>(std::max(t.width, 1)),
                                 view.height() / static_cast<float>(std::max(t.height, 1)));
    const float w = static_cast<float>(t.width) * scale;
    const float h = static_cast<float>(t.height) * scale;
    ui::image(ui, t,
              {view.center_x() - w / 2, view.center_y() - h / 2, view.center_x() + w / 2, view.center_y() + h / 2}, 0,
              0, 1, 1, ui::WHITE);
}

}  // namespace

void link_text(const ui::Ui& ui, widgets::Anchor anchor, std::string_view text, float weight, float size,
               ui::Color colour, float x, float y, float width) {
    (void)widgets::text(ui, anchor, text, fonts::sf(weight, size), colour, x, y, width);
}

// The link field and its "Open" button (Enter opens too).
void link_row(Card& c, float row, bool reading) {
    // The 84 kept free on the right is a gap of 8 and a button of 76, so the button's right edge
    // lands on the end of the card's width.
    const ui::Rect field{c.left, row, c.left + c.width - 84, row + 30};
    ui::fill_rect(c.area, field, c.ed.field, 6);
    const auto edit =
        widgets::text_edit(c.area, {field.min_x + 10, field.min_y + 6, field.max_x - 8, field.max_y - 6},
                           c.area.id_of("ed-link-field"), c.link.link_text, fonts::FontId{12.5f, "sf400"}, c.ed.text,
                           LINK_HINT, false, false, widgets::FieldHint{LINK_HINT, c.ed.text_muted});
    const bool can_read = !reading && !kavro_core::text::trim(c.link.link_text).empty();
    // Leaving the field counts as Enter only when that key went down in this frame and Escape did
    // not end the edit; a click elsewhere must not open the link.
    const bool entered =
        edit.entered || (edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    // The button must stay the left operand: `link_button` also draws, and with `entered` first
    // the short circuit would leave the button out of the frame in which Enter opens the link.
    if (link_button(c.area, c.ed, {field.max_x + 8, row, field.max_x + 84, row + 30}, "Open", "ed-link-open",
                    can_read) ||
        (entered && can_read)) {
        // Controls only record what was asked. `action` holds one value, so if two controls ask in
        // the same frame, the one drawn later wins.
        c.action = Action::Read;
    }
}

// The status line: reading (or getting the reader, redrawn while its download runs), or why the link failed.
void status_line(Card& c, const EditorState& state, kavro_os::window::Context& gui_window, float top, bool reading) {
    if (reading) {
        link_text(c.area, widgets::LEFT_TOP, reading_text(state), 400, 12, c.ed.text_muted, c.left, top, c.width);
        // The download's figure changes without any input, so the next redraw is asked for here;
        // each one asks again until `installing` gives nothing.
        if (state.link_work != nullptr && state.link_work->installing()) {
            gui_window.repaint_after(std::chrono::milliseconds(250));
        }
    } else if (const auto* failed = std::get_if<stage::Failed>(&c.link.stage)) {
        // Why it failed can take more than a line (what to install, say): wrapped, never cut.
        (void)widgets::paragraph(c.area, failed->text, fonts::sf(400, 12), c.ed.red_text, c.left, top, c.width);
    }
}

// The page's still, title, creator and length; the top of what follows.
float page_facts(Card& c, const kavro_net::link::LinkInfo& info, float top) {
    const std::string host = kavro_net::link::host_of(info.url);
    float text_left = c.left;
    if (c.link.still) {
        // The height follows from the still's proportions at a width of 64, held to 48 so that it
        // ends within the 58 this block takes. A 1280 by 720 still gives 36; a 480 by 640 one
        // gives 85.3 and is held to 48.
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
    // Handing `top` back unchanged leaves no gap, so what follows moves up into this row's place.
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
    // Failure is tested first, so it shows even if a reader is still held. A minute marked ready
    // but without a reader counts as loading.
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
    // The button is drawn in any state, but a click counts only with the minute ready. Pausing
    // drops only the start time, so the playhead stays where it was.
    if (play_hit.clicked && minute_ready) {
        if (playing) {
            link.playing_since.reset();
        } else {
            // Play within 0.05 s of the end starts over: with a length of 60, a playhead at 59.97
            // goes back to 0, while 59.5 plays on from there.
            link.play_from = std::abs(link.playhead - length) <= 0.05 ? 0 : link.playhead;
            link.playhead = link.play_from;
            link.playing_since = std::chrono::steady_clock::now();
            gui_window.repaint_after(std::chrono::milliseconds(0));
        }
    }
    const ui::Rect track{c.left + 40, top + 9, c.left + 430, top + 19};
    ui::fill_rect(c.area, track, c.ed.field, 5);
    // The tiny floor keeps a length of 0 from dividing by zero in `x_of`, and the clamp there
    // keeps the result on the track. With length 60, a time of 15 lies 0.25 along the 390 wide
    // track, 97.5 from its left end.
    const double share_of = std::max(length, 0.000001);
    const auto x_of = [&](double t) {
        return track.min_x + track.width() * static_cast<float>(std::clamp(t / share_of, 0.0, 1.0));
    };
    // Marks are in the video's own time, the track in time since the minute's start, so the span's
    // start is taken off. With a span from 120 to 180, marks at 135 and 150 become 15 and 30 and
    // fill the track from 0.25 to 0.5.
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
    // Scrubbing stops playback. The knob was drawn above from the earlier playhead, so it moves at
    // the next draw, while the time text below already uses the new one.
    if (minute_ready && (scrub.pressed || scrub.clicked)) {
        if (const auto at = ui::pointer()) {
            const double share =
                std::clamp(static_cast<double>(at->first - track.min_x) / std::max(track.width(), 1.0f), 0.0, 1.0);
            link.playhead = share * length;
            link.playing_since.reset();
        }
    }
    // The playhead counts from the start of the minute, so the span's start is added for display.
    // With a span from 120 to 180 and a playhead of 15, the text pairs 135 s with 180 s, the
    // span's end rather than its length.
    const double shown_from = link.span ? link.span->first : 0;
    link_text(
        c.area, widgets::RIGHT_CENTER,
        fmt::format("{} / {}", fine_clock(shown_from + link.playhead), whole_clock(link.span ? link.span->second : 0)),
        400, 11.5f, c.ed.text_muted, c.left + c.width, top + 14);
    return top + 40;
}

// "Set In", "Set Out" and the marked stretch.
void marks_row(Card& c, float top, bool minute_ready) {
    // Both buttons need the loaded minute and only ask; the marks are not changed here. A stretch
    // already set is shown whether or not the minute is ready.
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
    // Without a page, Cancel sits 20 from the card's right edge. With one it ends 170 from the
    // edge, 10 clear of the add button.
    const float cancel_right = has_page ? card.max_x - 170 : card.max_x - 20;
    if (link_button(c.area, c.ed, {cancel_right - 80, foot, cancel_right, foot + 30}, "Cancel", "ed-link-cancel",
                    true)) {
        c.action = Action::Close;
    }
    if (has_page) {
        // Adding needs a marked stretch and no add under way, so a second click cannot ask twice.
        // Cancel stays enabled meanwhile.
        const bool can_add = c.link.marks.has_value() && !c.link.adding;
        if (link_button(c.area, c.ed, {card.max_x - 160, foot, card.max_x - 20, foot + 30},
                        c.link.adding ? "Adding\u2026" : "Add to the video", "ed-link-add", can_add, true)) {
            c.action = Action::Add;
        }
    }
}

}  // namespace kavro_editor::editor::link::window
