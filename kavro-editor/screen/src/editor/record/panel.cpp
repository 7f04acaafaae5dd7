// The "Record audio" panel (microphone, level, take options, prompter, Record / Stop) and what the recorder draws
// over the preview picture: the prompter scrolling while a take records and the 3-2-1 count-in.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "detail/interact.h"
#include "kavro_editor/editor/record.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::editor::record {
namespace {

using Clock = std::chrono::steady_clock;

// Draws the panel afresh on each call and handles its input in the same pass. The panel function
// reads the phase in RecordUi to decide what may be pressed, writes the user's choices straight
// into RecordPrefs and returns true when one of them changed. Starting, stopping and closing go
// through EditorState instead and are not reported that way. Drawing order matters, because the
// microphone list has to come last to lie over the other rows. The over_player function reads the
// same phase, count and start time to paint the prompter and the count-in over the picture, and
// changes no preference.
constexpr float WIDTH = 300;
constexpr ui::Color RED = ui::Color::hex(0xE5484D);
constexpr ui::Color GREY = ui::Color::hex(0x606060);
// Counted in characters, not bytes: 20,000 two-byte letters fit and take 40,000 bytes.
constexpr std::size_t PROMPTER_MAX = 20'000;

// The microphone drop-down: its face, and the list while open; true when a choice was made.
bool mic_choice(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, RecordUi& r, RecordPrefs& prefs,
                bool enabled) {
    const ui::Rect field{x, y, x + 172, y + 22};
    // With no microphone saved, the face shows the system choice with the default device's name.
    // The drawn face is shortened to 22, while the hit area is given the full name.
    const std::string face = prefs.mic ? *prefs.mic : system_choice(r.default_device);
    const auto h = widgets::hit(ui, field, ui.id_of("ed-record-mic"), fmt::format("Microphone: {}", face),
                                enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, field, h.hovered && enabled ? ed.control_hover : ed.field, 6);
    view::text(ui, widgets::LEFT_CENTER, view::short_text(face, 22), 400, enabled ? ed.text : ed.text_muted,
               field.min_x + 8, field.center_y(), 12);
    icons::paint(ui, {field.max_x - 18, field.center_y() - 5, field.max_x - 8, field.center_y() + 5}, "chevron-down",
                 ed.text_muted, 10);
    if (!enabled) {
        // Closed here so that a list left open when a take starts doesn't come back once the panel
        // is idle again.
        r.mic_open = false;
        return false;
    }
    if (h.clicked) r.mic_open = !r.mic_open;
    if (!r.mic_open) return false;
    // Row 0 is the system default and the devices follow, so row k stands for devices[k - 1]. A
    // saved microphone that isn't listed marks no row as current, though the face still shows its
    // name.
    tracks_view::Section section{"Microphone", {{system_choice(r.default_device), !prefs.mic, true}}};
    for (const auto& name : r.devices) section.rows.push_back({name, prefs.mic == name, true});
    const std::array<tracks_view::Section, 1> sections = {section};
    const auto out = tracks_view::pop_rows(ui, ed, "ed-record-mic-list", sections, field.min_x, field.max_y);
    if (out.chosen) {
        // There is a single section, so only the row number is needed. Row 0 has to be dealt with
        // before k - 1 is formed, as the unsigned subtraction would wrap. With two devices, row 2
        // gives devices[1].
        const std::size_t k = out.chosen->second;
        if (k == 0) {
            prefs.mic.reset();
        } else if (k - 1 < r.devices.size()) {
            prefs.mic = r.devices[k - 1];
        }
        r.mic_open = false;
        return true;
    }
    if (out.dismissed) r.mic_open = false;
    return false;
}

// One option row: a box ticked in the accent colour and its label; true when toggled.
bool option(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, int index, std::string_view label, bool on,
            bool enabled) {
    const std::uint32_t id = ui.id_of("ed-record-opt", index);
    const auto h = widgets::detail::interact(ui, row, id, enabled ? widgets::Sense::Click : widgets::Sense::Hover,
                                             widgets::detail::Overlap::No);
    // Entered under the same id as the hit test, with the enabled and ticked states, so that the
    // row is announced as a check box.
    ui.gui().a11y().add({id, ui::a11y::Role::CheckBox, std::string(label), row, enabled, on});
    if (enabled && h.hovered) ui::pointing_hand();
    const ui::Rect box{row.min_x, row.min_y + 3, row.min_x + 16, row.min_y + 19};
    ui::stroke_rect(ui, box, on ? ed.accent : ed.text_muted, 4, 1.2f);
    if (on) ui::fill_rect(ui, {box.min_x + 3, box.min_y + 3, box.max_x - 3, box.max_y - 3}, ed.accent, 2);
    view::text(ui, widgets::LEFT_CENTER, label, 400, enabled ? ed.text_soft : ed.text_muted, row.min_x + 24,
               row.min_y + 11, 12.5f);
    // Only the click is reported; the caller flips the value, and the new tick is drawn on the
    // next call.
    return enabled && h.clicked;
}

// The prompter's text box and its three speeds; true when either changed.
bool prompter_rows(const ui::Ui& ui, const tokens::Ed& ed, float x0, float right, float y, RecordPrefs& prefs) {
    bool changed = false;
    const ui::Rect box{x0 + 14, y, right - 14, y + 84};
    ui::fill_rect(ui, box, ed.well, 6);
    // The box edits a copy, so the comparison below can tell whether the text changed and the
    // preference is written only then.
    std::string text = prefs.prompter_text;
    (void)widgets::text_area(ui, {box.min_x + 6, box.min_y + 6, box.max_x - 6, box.max_y - 6},
                             ui.id_of("ed-record-prompter"), text, fonts::FontId{12.5F, "sf400"}, ed.text,
                             ed.text_muted, "Prompter text", "The text you'll read");
    if (text != prefs.prompter_text) {
        // Held to its most, counted in characters: a longer paste keeps its beginning.
        std::size_t chars = 0;
        // Starts at the full length, so a text within the limit goes through resize unchanged.
        std::size_t cut = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and aren't counted, so a cut
            // always falls on the start of a character and never splits one.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
            // Compares before counting: the test holds at the start of character 20,001, when
            // 20,000 have gone by, and the text ends just before it.
            if (chars++ == PROMPTER_MAX) {
                cut = i;
                break;
            }
        }
        text.resize(cut);
        prefs.prompter_text = std::move(text);
        changed = true;
    }
    constexpr std::array<std::string_view, 3> SPEEDS = {"Slow", "Medium", "Fast"};
    for (std::size_t k = 0; k < SPEEDS.size(); ++k) {
        const float left = x0 + 14 + 70.0f * float(k);
        const ui::Rect pill{left, y + 90, left + 64, y + 114};
        // The stored speed is the pill's index, which prompter_speed turns into a rate. A stored
        // value above 2 lights no pill, yet scrolls at the fastest rate.
        const bool chosen = prefs.prompter_speed == k;
        const auto h = widgets::hit(ui, pill, ui.id_of("ed-record-speed", int(k)), SPEEDS[k], widgets::Sense::Click);
        ui::fill_rect(ui, pill, chosen ? ed.control : ed.well, 12);
        view::text(ui, widgets::CENTER, SPEEDS[k], chosen ? 590 : 400, ed.text_soft, pill.center_x(), pill.center_y(),
                   12);
        if (h.clicked && !chosen) {
            prefs.prompter_speed = k;
            changed = true;
        }
    }
    return changed;
}

// The Record / Stop recording button at (cx, cy).
void record_button(const ui::Ui& ui, float cx, float cy, EditorState& state) {
    const RecordUi& r = state.record_ui;
    const bool recording = r.phase == Phase::Recording;
    // While counting in or saving, the button is grey and ignores clicks, so a take can't be
    // started twice or stopped before it runs.
    const bool enabled = r.phase == Phase::Idle || recording;
    const ui::Rect area{cx - 18, cy - 18, cx + 18, cy + 18};
    const auto h = widgets::hit(ui, area, ui.id_of("ed-record-button"), recording ? "Stop recording" : "Record",
                                enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::stroke_rect(ui, {cx - 17, cy - 17, cx + 17, cy + 17}, ui::WHITE, 17, 2);
    if (recording) {
        ui::fill_rect(ui, {cx - 6.5f, cy - 6.5f, cx + 6.5f, cy + 6.5f}, RED, 2);
    } else {
        ui::fill_rect(ui, {cx - 12, cy - 12, cx + 12, cy + 12}, enabled ? RED : GREY, 12);
    }
    if (!enabled || !h.clicked) return;
    if (recording) {
        state.stop_recording();
    } else {
        state.start_recording();
    }
}

}  // namespace

// Distance scrolled per second, in the units the interface is laid out in: ten seconds at speed 1
// move the text up by 300. Any value from 2 upwards gives 45.
double prompter_speed(std::uint64_t speed) {
    if (speed == 0) return 18;
    if (speed == 1) return 30;
    return 45;
}

std::string status_text(const RecordUi& r, Clock::time_point now) {
    switch (r.phase) {
        case Phase::Idle:
            return "00:00";
        case Phase::CountingIn:
            return fmt::format("Starting in {}\u2026", r.count);
        case Phase::Recording: {
            const auto s = std::chrono::duration_cast<std::chrono::seconds>(now - r.started_at).count();
            // A current time earlier than the start would give a negative count, which would
            // become a huge unsigned number; it shows as 00:00 instead.
            const auto whole = static_cast<std::uint64_t>(std::max<std::int64_t>(s, 0));
            // Minutes run on past the hour: 3725 seconds read 62:05.
            return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
        }
        case Phase::Keeping:
            return "Saving\u2026";
    }
    // Reached only if the phase holds none of the values handled above.
    return "00:00";
}

// Sets the panel 8 above the anchor with their right edges in line, then keeps it inside the
// content. With the content's top at 0 and a height of 300, an anchor at 500 puts the top at 192.
// An anchor at 200 would put it at -108, so it stops at 8 and the panel may cover the anchor.
ui::Rect panel_place(const ui::Rect& content, const ui::Rect& anchor, bool prompter) {
    // The extra 120 makes room for the prompter's text box and speed pills, which end 114 below
    // the point where they start.
    const float height = prompter ? 420 : 300;
    const float lo = content.min_x + 8;
    const float hi = content.max_x - 8 - WIDTH;
    // A window narrower than the panel and its margins: the panel keeps to the left margin.
    const float left = hi < lo ? lo : std::clamp(anchor.max_x - WIDTH, lo, hi);
    const float top = std::max(anchor.min_y - 8 - height, content.min_y + 8);
    return {left, top, left + WIDTH, top + height};
}

namespace {

// The microphone's level under its row.
void level_meter(const ui::Ui& ui, const tokens::Ed& ed, float x0, float y0, float right, const RecordUi& r) {
    // No open microphone counts as silence. The clamp keeps the fill within the meter, which is
    // 176 wide: a level of 0.5 fills 88.
    const float level = r.mic ? std::clamp(r.mic->level(), 0.0f, 1.0f) : 0.0f;
    const ui::Rect meter{x0 + 110, y0 + 73, right - 14, y0 + 81};
    ui::fill_rect(ui, meter, ed.well, 4);
    if (level > 0)
        ui::fill_rect(ui, {meter.min_x, meter.min_y, meter.min_x + meter.width() * level, meter.max_y}, ed.green_text,
                      4);
    widgets::readable(ui, meter, fmt::format("Level {}%", static_cast<int>(std::lround(level * 100))));
}

// The recording's switches; all but the prompter only while idle. Whether one changed.
bool option_rows(const ui::Ui& ui, const tokens::Ed& ed, float x0, float y0, float right, RecordPrefs& prefs,
                 bool idle) {
    bool changed = false;
    struct Opt {
        std::string_view label;
        bool RecordPrefs::*key;
    };
    // The order matters: index 3 has to stay the prompter, because the loop below keeps that row
    // usable by its number.
    static constexpr std::array<Opt, 4> OPTIONS = {{{"Mute the project while recording", &RecordPrefs::mute},
                                                    {"Echo reduction", &RecordPrefs::echo},
                                                    {"Voice enhance", &RecordPrefs::enhance},
                                                    {"Prompter", &RecordPrefs::prompter}}};
    for (std::size_t k = 0; k < OPTIONS.size(); ++k) {
        // Rows start 26 apart, so the fourth ends at y0 + 194, just above the prompter's box at y0
        // + 198.
        const float top = y0 + 94 + 26.0f * float(k);
        const ui::Rect row{x0 + 14, top, right - 14, top + 22};
        bool& on = prefs.*(OPTIONS[k].key);
        if (option(ui, ed, row, int(k), OPTIONS[k].label, on, k == 3 || idle)) {
            on = !on;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

bool panel(const ui::Ui& parent, const tokens::Ed& ed, const ui::Rect& content, EditorState& state, RecordPrefs& prefs,
           const ui::Rect& anchor) {
    if (!state.recorder_open) return false;
    RecordUi& r = state.record_ui;
    const ui::Rect p = panel_place(content, anchor, prefs.prompter);
    // Each way out from here on has to call end_floating, including the early return of the close
    // button.
    const ui::Ui ui = ui::begin_floating(parent.gui(), "ed-record", p);
    ui::shadow(ui, p, ui::Color{0, 0, 0, 150}, 10, 0, 8, 24);
    ui::fill_rect(ui, p, ed.card, 10);
    ui::stroke_rect(ui, p, ed.line, 10, 1);
    widgets::readable(ui, p, "Record audio");
    const float x0 = p.min_x;
    const float y0 = p.min_y;
    const float right = p.max_x;
    // Taken once before any input is handled, so the options and the microphone row follow the
    // same phase throughout this call, even if the Record button changes it.
    const bool idle = r.phase == Phase::Idle;

    view::text(ui, widgets::LEFT_CENTER, "Record audio", 590, ed.text, x0 + 14, y0 + 21, 13.5f);
    if (view::icon_btn(ui, ed, {right - 34, y0 + 10, right - 12, y0 + 32}, "x", "Close Record audio", ed.text_soft, 13,
                       true)
            .clicked) {
        state.toggle_recorder();
        ui::end_floating();
        return false;
    }

    view::text(ui, widgets::LEFT_CENTER, "Microphone", 400, ed.text_muted, x0 + 14, y0 + 51, 12);
    // The other rows are drawn first so that the open list lies over them.
    view::text(ui, widgets::LEFT_CENTER, "Level", 400, ed.text_muted, x0 + 14, y0 + 77, 12);
    level_meter(ui, ed, x0, y0, right, r);

    bool changed = option_rows(ui, ed, x0, y0, right, prefs, idle);
    // The call stands to the left of the || on purpose: the other way round, a change in the
    // switches would skip it and the prompter's rows would go undrawn for that frame.
    if (prefs.prompter) changed = prompter_rows(ui, ed, x0, right, y0 + 198, prefs) || changed;

    const float cy = p.max_y - 34;
    record_button(ui, x0 + 34, cy, state);
    // Read after the button, so a phase changed by the click already shows in this frame's text.
    const std::string status = status_text(r, Clock::now());
    view::text(ui, widgets::LEFT_CENTER, status, 510, ed.text_soft, x0 + 64, cy, 13);
    widgets::readable(ui, {x0 + 64, cy - 18, x0 + 184, cy + 18}, status);

    // The drop-down last: its list opens over the rows under it.
    changed = mic_choice(ui, ed, x0 + 110, y0 + 40, r, prefs, idle) || changed;
    ui::end_floating();
    return changed;
}

void over_player(const ui::Ui& parent, EditorState& state, const RecordPrefs& prefs) {
    const auto& fit = state.tools_ui.fit_rect;
    if (!fit) return;
    const RecordUi& r = state.record_ui;
    const bool counting = r.phase == Phase::CountingIn;
    if (!counting && r.phase != Phase::Recording) return;
    const ui::Rect p = *fit;
    const ui::Ui ui = parent.child("ed-record-over", ui::Layer::Foreground);
    // The prompter's text scrolls beyond the picture's edges and has to be cut off there.
    ui::push_clip(ui, p);
    // A text of nothing but white space counts as empty, so the picture isn't dimmed for it.
    const auto first = prefs.prompter_text.find_first_not_of(" \t\r\n\f\v");
    if (prefs.prompter && first != std::string::npos) {
        ui::fill_rect(ui, p, ui::Color{0, 0, 0, 150});
        // Held at 0 during the count-in so the opening lines can be read. Afterwards it comes from
        // the time since the start, not from a sum over frames, so a slow frame doesn't delay the
        // text.
        const double scroll = counting ? 0.0
                                       : std::chrono::duration<double>(Clock::now() - r.started_at).count() *
                                             prompter_speed(prefs.prompter_speed);
        const fonts::FontId font{26.0F, "sf590"};
        // The text starts 35% down the picture: at a height of 400 that is 140, and ten seconds at
        // medium speed bring it to -160. The wrapping width is kept at 1 or more for very narrow
        // pictures.
        widgets::paint_wrapped(ui, font, p.min_x + 24, p.min_y + 0.35f * p.height() - float(scroll), ui::WHITE,
                               prefs.prompter_text, std::max(p.width() - 48, 1.0f));
    }
    // Painted after the prompter so that the number lies on top of its text.
    if (counting) {
        const float cx = p.center_x();
        const float cy = p.center_y();
        const ui::Rect disc{cx - 54, cy - 54, cx + 54, cy + 54};
        ui::fill_rect(ui, disc, ui::Color{0, 0, 0, 160}, 54);
        view::text(ui, widgets::CENTER, fmt::format("{}", r.count), 590, ui::WHITE, cx, cy, 56);
        widgets::readable(ui, disc, fmt::format("Recording starts in {}", r.count));
    }
    ui::pop_clip(ui);
}

}  // namespace kavro_editor::editor::record
