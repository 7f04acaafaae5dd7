/*
 * Draws the feedback trigger, its floating panel and both views of the panel, and hands a finished
 * note to the sender. On each frame `feedback` first collects a send result, then lets an
 * unfinished screenshot pick take over the frame, and otherwise draws the panel or the trigger.
 * FeedbackUi carries everything between frames: `state` chooses form or outcome, `pick` drives the
 * capture, and `note` and `shots` hold what will be sent. Clicks that remove, capture, close or
 * send are only recorded while drawing; `draw_panel` applies them once the floating layer has
 * ended.
 */
#include "kavro_editor/feedback/panel.h"

#include <fmt/format.h>

#include <algorithm>

#include "feedback/shot_pick.h"
#include "kavro_core/text.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/crash_reports.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/menu_panel.h"

namespace kavro_editor::feedback::panel {
namespace {

using Kind = State::Kind;
using widgets::Anchor;

constexpr ui::Color TRIGGER{0xC9, 0x44, 0x1C, 255};
constexpr ui::Color TRIGGER_HOVER{0xA9, 0x37, 0x16, 255};
constexpr ui::Color WHITE{255, 255, 255, 255};
constexpr std::string_view NO_ACCOUNT = "Feedback needs your Kavro account.";

// What the panel's clicks asked for, applied once it is drawn.
struct Clicks {
    // Index into `fb.shots` as it stood while this frame was drawn, so it has to be applied before
    // anything else changes that list.
    std::optional<std::size_t> remove;
    std::optional<ShotPick::Kind> capture;
    bool close = false;
    bool send = false;
};

// Only this test trims: a note of nothing but blanks counts as empty, while `send_note` passes the
// text on as it was typed.
bool note_empty(const std::string& note) { return kavro_core::text::trim(note).empty(); }

// Cuts the note at the most characters a note may have (whole characters).
void cap_note(std::string& note) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < note.size(); ++i) {
        // In UTF-8 a continuation byte has the form 10xxxxxx, so only bytes that begin a character
        // are counted. The cut falls on the first byte of the character past the limit and never
        // splits one. With a limit of 3, "aébc" takes 5 bytes; "c" at index 4 is the fourth
        // character, so 4 bytes remain: "aéb".
        if ((static_cast<unsigned char>(note[i]) & 0xC0) != 0x80 && ++chars > kavro_net::feedback::MAX_NOTE_CHARS) {
            note.resize(i);
            return;
        }
    }
}

void frame_of(const ui::Ui& area, const theme::Palette& p, const ui::Rect& r) {
    ui::shadow(area, r, p.shadow, 22, 0, 10, 28);
    ui::fill_rect(area, r, p.card, 22);
    ui::stroke_rect(area, r, p.line, 22, 1);
}

// Screenshot boxes from `left` at `top`, each with its remove badge.
void thumbnails(app::PageServices& app, FeedbackUi& fb, const ui::Ui& area, float left, float top, bool enabled,
                Clicks& clicks) {
    const bool night = app.night();
    for (std::size_t i = 0; i < fb.shots.size(); ++i) {
        // The step of 70 is the 64 wide box plus a gap of 6, so the third box starts 140 to the
        // right of `left`.
        const float x = left + 70.0f * static_cast<float>(i);
        const ui::Rect box{x, top, x + 64, top + 64};
        ui::fill_rect(area, box, night ? ui::Color{0x26, 0x26, 0x26, 255} : ui::Color{0xED, 0xED, 0xED, 255}, 8);
        // Without a thumbnail, or with one of zero size, the plain box stays. The size test also
        // keeps the aspect division below from dividing by zero.
        if (const auto t = fb.thumb(i, app.gui().window()); t && t->width > 0 && t->height > 0) {
            // Cover the box: the picture's shorter side fills it, the overflow is cut evenly.
            const float aspect = static_cast<float>(t->width) / static_cast<float>(t->height);
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (aspect > 1) {
                // A 200 by 100 picture has aspect 2, so u runs from 0.25 to 0.75 and the middle
                // half of its width is shown.
                u0 = (1 - 1 / aspect) / 2;
                u1 = 1 - u0;
            } else {
                // A 100 by 200 picture has aspect 0.5, so v runs from 0.25 to 0.75 and equal
                // strips are lost at top and bottom.
                v0 = (1 - aspect) / 2;
                v1 = 1 - v0;
            }
            ui::image(area, *t, box, u0, v0, u1, v1, WHITE, 8);
        }
        widgets::readable(area.child(fmt::format("fb-shot-{}", i)), box, fmt::format("Screenshot {}", i + 1));
        const ui::Rect badge{box.max_x - 4 - 16, box.min_y + 4, box.max_x - 4, box.min_y + 20};
        ui::fill_rect(area, badge, ui::Color{0, 0, 0, 170}, 8);
        icons::paint(area, badge, "x", WHITE, 10);
        const std::string tip = fmt::format("Remove screenshot {}", i + 1);
        const auto r = widgets::hit(area, badge, area.id_of("fb-shot-x", i), tip, widgets::Sense::Click);
        if (r.hovered) {
            ui::tooltip(area, tip);
        }
        // The badge keeps its hover and tooltip while a note is being sent, but the click is
        // dropped then.
        if (r.clicked && enabled) {
            // Recorded rather than done here, because the loop is still indexing `fb.shots`.
            clicks.remove = i;
        }
    }
}

// Lays the form out from the top with a running `y`, while Cancel and Send hang from the bottom
// edge. `panel_height` has to leave room for both, so a changed size or gap here needs the same
// change there. Every control is inactive unless the state is Idle.
void form(app::PageServices& app, FeedbackUi& fb, const ui::Ui& area, const theme::Palette& p, const ui::Rect& r,
          Clicks& clicks) {
    const bool idle = fb.state.kind == Kind::Idle;
    label(area, widgets::LEFT_CENTER, "Send feedback", r.min_x + 16, r.min_y + 26, p.text, 15, 700);
    const ui::Rect box{r.min_x + 12, r.min_y + 48, r.max_x - 12, r.min_y + 48 + 150};
    ui::fill_rect(area, box, p.control, 16);
    const ui::Rect field{box.min_x + 12, box.min_y + 10, box.max_x - 12, box.max_y - 10};
    const fonts::FontId font = fonts::jk(500, 13.5f);
    if (idle) {
        (void)widgets::text_area(area, field, area.id_of("fb-note"), fb.note, font, p.text, p.muted, "Your note",
                                 "Share an idea or report a bug");
        // Runs after the text area on every editable frame, so an overlong paste is cut before
        // this frame's Send click can use the note.
        cap_note(fb.note);
    } else {
        // Locked while it is sent: shown, not editable.
        ui::push_clip(area, field);
        widgets::paint_wrapped(area, font, field.min_x, field.min_y, p.muted, fb.note, field.width());
        ui::pop_clip(area);
        widgets::readable(area.child("fb-note"), field, "Your note");
    }
    float y = box.max_y + 12;
    if (!fb.shots.empty()) {
        thumbnails(app, fb, area, r.min_x + 16, y, idle, clicks);
        y += 64 + 12;
    }
    // At the limit the whole row of capture buttons goes away, which is the case `panel_height`
    // answers with 346 instead of 386.
    if (fb.shots.size() < kavro_net::feedback::MAX_SCREENSHOTS) {
        // The 40 is a margin of 16 on each side plus the gap of 8 between the buttons. In a panel
        // 320 wide each button gets 140.
        const float w = (r.width() - 40) / 2;
        const ui::Rect whole{r.min_x + 16, y, r.min_x + 16 + w, y + 30};
        const ui::Rect area_r{whole.max_x + 8, y, whole.max_x + 8 + w, y + 30};
        if (widgets::button(area, p, whole, "Whole app", "camera", widgets::ButtonKind::Outline, true, idle).clicked) {
            clicks.capture = ShotPick::Kind::WholeApp;
        }
        if (widgets::button(area, p, area_r, "Select area", "square-dashed-mouse-pointer", widgets::ButtonKind::Outline,
                            true, idle)
                .clicked) {
            // Starts the drag overlay instead of a capture; `picking` switches to Area once a
            // large enough part has been dragged.
            clicks.capture = ShotPick::Kind::Picking;
        }
    }
    const float by = r.max_y - 16 - 34;
    const ui::Rect send_r{r.max_x - 16 - 92, by, r.max_x - 16, by + 34};
    const ui::Rect cancel_r{send_r.min_x - 8 - 92, by, send_r.min_x - 8, by + 34};
    if (widgets::button(area, p, cancel_r, "Cancel", std::nullopt, widgets::ButtonKind::Plain, false, idle).clicked) {
        clicks.close = true;
    }
    // Checked again next to `clicked` below, so a send is recorded only for an idle form with a
    // note that isn't blank, whatever the button reports while disabled.
    const bool can_send = idle && !note_empty(fb.note);
    if (widgets::named_button(area, p, send_r, idle ? "Send" : "Sending", "Send", std::nullopt,
                              widgets::ButtonKind::Primary, false, can_send)
            .clicked &&
        can_send) {
        clicks.send = true;
    }
}

// The thank-you and failure views.
void outcome(FeedbackUi& fb, const ui::Ui& area, const theme::Palette& p, const ui::Rect& r, Clicks& clicks) {
    // `draw_panel` calls this for states other than Idle and Sending, and whatever isn't Sent is
    // shown as a failure.
    const bool sent = fb.state.kind == Kind::Sent;
    const float cx = r.center_x();
    icons::paint(area, {cx - 14, r.min_y + 22, cx + 14, r.min_y + 50}, sent ? "circle-check" : "triangle-alert",
                 sent ? p.accent : p.danger, 28);
    label(area, widgets::CENTER, sent ? "Thanks!" : "It couldn\u2019t be sent", cx, r.min_y + 68, p.text, 16, 700);
    const std::string said = sent ? std::string("Your note helps us make Kavro better.")
                                  : fb.state.message.value_or("Check your connection and try again.");
    const float wrap = r.width() - 40;
    // Measured with the same font, size and wrap width that `words` gets below. `words` takes a
    // left edge, so the measured width is what centres the text; a change to one call alone would
    // shift it.
    const auto [tw, th] = widgets::wrapped_size(fonts::jk(500, 12.5f), said, wrap);
    (void)th;
    words(area, said, cx - tw / 2, r.min_y + 84, wrap, p.muted, 12.5f, 500);
    const float by = r.max_y - 20 - 34;
    if (sent) {
        const ui::Rect close_r{cx - 55, by, cx + 55, by + 34};
        if (widgets::button(area, p, close_r, "Close", std::nullopt, widgets::ButtonKind::Outline, false, true)
                .clicked) {
            clicks.close = true;
        }
        return;
    }
    // The two buttons are 110 wide and sit 4 to either side of the centre line, leaving a gap of
    // 8.
    const ui::Rect close_r{cx - 4 - 110, by, cx - 4, by + 34};
    const ui::Rect again_r{cx + 4, by, cx + 4 + 110, by + 34};
    if (widgets::button(area, p, close_r, "Close", std::nullopt, widgets::ButtonKind::Plain, false, true).clicked) {
        clicks.close = true;
    }
    // "Try again" takes effect at once: the form shows from the next frame with the note and screenshots kept.
    if (widgets::button(area, p, again_r, "Try again", std::nullopt, widgets::ButtonKind::Primary, false, true)
            .clicked) {
        fb.state = {};
    }
}

void draw_panel(app::PageServices& app, FeedbackUi& fb, const ui::Ui& ui, const ui::Rect& window,
                std::string_view page) {
    const theme::Palette p = app.palette();
    // Takes 86% of the window up to 320: a window 300 wide gives 258, and from about 372 on the
    // width stays at 320.
    const float w = std::min(window.width() * 0.86f, 320.0f);
    // Taken from the state before drawing. If "Try again" resets the state during this frame, the
    // new height follows on the next one.
    const float h = panel_height(fb.state, fb.shots.size());
    const ui::Rect r{window.max_x - 16 - w, window.max_y - 16 - h, window.max_x - 16, window.max_y - 16};
    Clicks clicks;
    {
        const ui::Ui area = ui::begin_floating(ui.gui(), "fb-panel", r);
        frame_of(area, p, r);
        if (fb.state.kind == Kind::Idle || fb.state.kind == Kind::Sending) {
            form(app, fb, area, p, r, clicks);
        } else {
            outcome(fb, area, p, r, clicks);
        }
        ui::end_floating();
    }
    // The recorded clicks are applied only now, after the floating layer is closed, so shots, pick
    // and state keep their values while the views read them.
    if (clicks.remove) {
        fb.remove_shot(*clicks.remove, app.gui().window());
    }
    if (clicks.capture) {
        // A fresh ShotPick drops the start, latest and asked values of an earlier pick; a leftover
        // `asked` would make `capture` wait without requesting a picture.
        fb.pick = {};
        fb.pick.kind = *clicks.capture;
        app.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
    if (clicks.close) {
        fb.open = false;
        fb.pick = {};
        // A sent note's thanks are not shown again at the next opening. A failure is kept, so
        // reopening the panel shows it with "Try again".
        if (fb.state.kind == Kind::Sent) {
            fb.state = {};
        }
    }
    if (clicks.send) {
        send_note(app, fb, page);
    }
}

void trigger_button(app::PageServices& app, FeedbackUi& fb, const ui::Ui& ui, const ui::Rect& window) {
    // The disc has a radius of 24 around a centre 40 from both edges, which leaves the same margin
    // of 16 that the panel has.
    const float cx = window.max_x - 40, cy = window.max_y - 40;
    const ui::Rect disc{cx - 24, cy - 24, cx + 24, cy + 24};
    // The layer is 2 taller than the disc, to hold the shadow disc painted 2 lower.
    const ui::Rect room{disc.min_x, disc.min_y, disc.max_x, disc.max_y + 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "fb-trigger", room);
    // The hit test comes before the painting because the disc's colour depends on its hover
    // result.
    const auto r = widgets::hit(area, disc, area.id_of("fb-trigger"), "Send feedback", widgets::Sense::Click);
    ui::fill_rect(area, {disc.min_x, disc.min_y + 2, disc.max_x, disc.max_y + 2}, app.palette().shadow, 24);
    ui::fill_rect(area, disc, r.hovered ? TRIGGER_HOVER : TRIGGER, 24);
    icons::paint(area, disc, "message-square", WHITE, 20);
    if (r.hovered) {
        ui::tooltip(area, "Send feedback");
        ui::pointing_hand();
    }
    ui::end_floating();
    if (r.clicked) {
        fb.open = true;
        if (fb.state.kind == Kind::Sent) {
            fb.state = {};
        }
    }
}

}  // namespace

// Has to match the layout in `form`. Without shots the capture buttons end at 48 + 150 + 12 + 30 =
// 240 and Send starts at 310 - 50 = 260. A row of shots adds 64 + 12 = 76, giving 386. At the
// limit the capture buttons are gone, so 346 is enough.
float panel_height(const State& state, std::size_t shots) {
    if (state.kind == Kind::Sent || state.kind == Kind::Failed) {
        return 190;
    }
    if (shots == 0) {
        return 310;
    }
    return shots >= kavro_net::feedback::MAX_SCREENSHOTS ? 346 : 386;
}

void label(const ui::Ui& ui, Anchor anchor, std::string_view text, float x, float y, ui::Color color, float size,
           std::uint16_t weight) {
    // The child's name is made from the text, so labels with different text under one parent stay
    // apart, while equal texts would share a name.
    widgets::text(ui.child(fmt::format("fb-label{}", text)), anchor, text, fonts::jk(weight, size), color, x, y, 0);
}

float words(const ui::Ui& ui, std::string_view text, float x, float y, float wrap, ui::Color color, float size,
            std::uint16_t weight) {
    return widgets::paragraph(ui.child("fb-words"), text, fonts::jk(weight, size), color, x, y, wrap);
}

// Moves the state to Sending and starts the send, or to Failed when there is no sender. It does
// not check for a blank note; the form does that before it records the click.
void send_note(app::PageServices& app, FeedbackUi& fb, std::string_view page) {
    const auto sender = sender_of(app);
    if (!sender) {
        // The account may be null; that case gets the words asking for an account, as does an
        // account whose `no_server` is not set.
        const auto* account = app.account_ui();
        const bool none = account != nullptr && account->no_server;
        fb.state = {Kind::Failed, std::string(none ? kavro_net::account::NO_SERVER_WORDS : NO_ACCOUNT)};
        return;
    }
    // Built without moving from `fb.note` or `fb.shots`, so both are still there for "Try again"
    // after a failure.
    kavro_net::feedback::FeedbackNote note{fb.note, std::string(crash_reports::version()), fb.shots,
                                           kavro_net::feedback::context_of(page_context(app, page))};
    // Set before the send starts, so that a result taken by `collect` below isn't overwritten with
    // Sending.
    fb.state = {Kind::Sending, std::nullopt};
    fb.rx = start_send(std::move(note), *sender, app.gui().window().waker());
    // With inline calls the result is collected right here instead of at the start of the next
    // `feedback` call.
    if (sender->inline_calls) {
        fb.collect(app.gui().window());
    }
}

void feedback(app::PageServices& app, FeedbackUi& fb, const ui::Ui& ui, const ui::Rect& window, std::string_view page,
              Trigger trigger) {
    // Comes before every early return, so a send result is picked up even while a screenshot is
    // being taken or the panel is closed.
    fb.collect(app.gui().window());
    // Neither panel nor trigger is drawn while picking, so they don't cover the part the user
    // wants to drag over.
    if (fb.pick.kind == ShotPick::Kind::Picking) {
        picking(app, fb, ui, window);
        return;
    }
    // While `capture` waits it returns false and the frame ends without the panel, which keeps the
    // panel out of the picture. Once it returns true, drawing goes on in this same frame.
    if ((fb.pick.kind == ShotPick::Kind::WholeApp || fb.pick.kind == ShotPick::Kind::Area) &&
        !detail::capture(app, fb)) {
        return;
    }
    // An open panel is drawn whatever `trigger` says; that argument only decides about the button.
    if (fb.open) {
        draw_panel(app, fb, ui, window, page);
    } else if (trigger == Trigger::Shown) {
        trigger_button(app, fb, ui, window);
    }
}

}  // namespace kavro_editor::feedback::panel
