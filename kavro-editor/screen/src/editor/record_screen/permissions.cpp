// The permissions card of the screen recorder: the four accesses a recording can need, which of them this
// computer gives now, and for each one it doesn't, the sentence that says what would give it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "kavro_capture/access.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::record_screen {
namespace {

using kavro_capture::Access;
using kavro_capture::Need;

// The fixed text of one row. `reason` does double duty: it is shown as it stands for an access the
// choices need, and with "off in your choices" after it for one they don't.
struct NeedRow {
    std::string_view icon;
    std::string_view title;
    std::string_view reason;
};

// The order is part of the meaning: one index k picks the row here, the entry of `s.access` and,
// by a cast, the Need itself. A row moved on its own would show its title beside another access's
// state.
constexpr std::array<NeedRow, 4> NEED_ROWS = {{
    {"monitor-play", "Screen (X11 display)", "To record your screen and its windows"},
    {"mic", "Microphone and computer sound (PulseAudio)", "To record your voice and what the computer plays"},
    {"camera", "Camera (Video4Linux)", "To record you"},
    {"keyboard", "Keystrokes (X input extension)", "To show the keys you press"},
}};

// Serves both as the age at which the access answers are read again and as the delay of the
// repaint that makes this happen.
constexpr auto ACCESS_READ_EVERY = std::chrono::milliseconds(500);

// DISPLAY as it is at this call. An unset variable gives an empty string, because a std::string
// must not be built from a null pointer.
std::string x_display_now() {
    const char* d = std::getenv("DISPLAY");
    return d == nullptr ? std::string() : std::string(d);
}

bool perms_escape(const ui::Ui& ui) {
    const auto keys = ui.gui().window().pressed_keys();
    return std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
}

// Denied leaves the switch and shares the last return with a value outside the three names, so an
// unknown state reads as "Not allowed" and never as allowed.
std::string_view access_word(Access a) {
    switch (a) {
        case Access::Allowed:
            return "Allowed";
        case Access::NotAsked:
            return "Not there yet";
        case Access::Denied:
            break;
    }
    return "Not allowed";
}

// What the recorder's camera row says when no camera is listed.
constexpr std::string_view NO_CAMERA = "No camera found";

// No camera is chosen and none was found on this computer.
bool no_camera_found(const ScreenUi& s) { return !s.camera && s.cameras.empty(); }

}  // namespace

// Whether the present choices use this access. Microphone stands for both sound switches: with the
// microphone off and computer sound on it is still needed.
bool needed(const ScreenUi& s, Need need) {
    switch (need) {
        case Need::ScreenRecording:
            return true;
        case Need::Microphone:
            return s.mic || s.system_sound;
        case Need::Camera:
            return s.camera.has_value();
        case Need::InputMonitoring:
            return s.keys;
    }
    return false;
}

// Lists what is needed but not held, in the order of Need's values. NotAsked counts as missing
// just like Denied. With the microphone on, keys off, no camera chosen and all four accesses
// denied, the result is ScreenRecording, then Microphone.
std::vector<Need> missing(const ScreenUi& s) {
    std::vector<Need> out;
    for (std::size_t k = 0; k < s.access.size(); ++k) {
        const auto need = static_cast<Need>(k);
        if (needed(s, need) && s.access[k] != Access::Allowed) out.push_back(need);
    }
    return out;
}

// Gives an error for the first missing access only, so the user gets one sentence at a time. It
// judges by the answers last stored in `s.access` and doesn't read them again; call refresh_access
// first where they may be old.
std::optional<kavro_capture::CaptureError> start_refused(const ScreenUi& s) {
    const auto lacking = missing(s);
    if (lacking.empty()) return std::nullopt;
    return kavro_capture::CaptureError::failed(
        kavro_capture::access::why_not(lacking.front(), x_display_now(), s.camera));
}

// Overwrites all the stored answers in one go. DISPLAY is read once, so that each check of a round
// works with the same display, and the time is noted last, which starts the wait until
// permissions() reads again.
void refresh_access(ScreenUi& s) {
    const std::string display = x_display_now();
    for (std::size_t k = 0; k < s.access.size(); ++k) {
        s.access[k] = s.check(static_cast<Need>(k), display, s.camera);
    }
    s.portal = kavro_capture::screen::path_now().path == kavro_capture::portal::Path::Portal;
    s.access_read = std::chrono::steady_clock::now();
}

namespace {

// Each row is 58 points high, or as high as the sentence of an access it can't have.
struct NeedSizes {
    // An empty sentence means the access is held or isn't needed; paint_need_row chooses between
    // sentence and reason by that alone.
    std::array<std::string, 4> sentences;
    std::array<float, 4> heights{};
    // The rows' heights plus a gap of 8 under each one, the last included: four plain rows make 4
    // * (58 + 8) = 264.
    float rows_h = 0;
};

// Works out sentences and heights before anything is painted, since the card is centred and its
// height depends on them.
NeedSizes measure_need_rows(const ScreenUi& s, const std::string& display, float text_w) {
    NeedSizes out;
    for (std::size_t k = 0; k < 4; ++k) {
        const auto need = static_cast<Need>(k);
        if (needed(s, need) && s.access[k] != Access::Allowed) {
            out.sentences[k] = kavro_capture::access::why_not(need, display, s.camera);
            // The sentence starts 31 points below the row's top (19 to the title's middle, then
            // 12), and 36 leaves 5 under it. Text 15 points high gives 51 and so the least height,
            // 58; text 44 points high gives 80.
            out.heights[k] =
                std::max(58.0f, 36.0f + widgets::wrapped_size(fonts::sf(400, 11), out.sentences[k], text_w).second);
        } else {
            out.heights[k] = 58;
        }
        out.rows_h += out.heights[k] + 8;
    }
    return out;
}

// The card's title, its close button and the line under the title; false when the card was closed.
bool perms_head(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, const ui::Rect& c, ScreenUi& s) {
    const float L = c.min_x;
    const float T = c.min_y;
    const float R = c.max_x;
    widgets::modal_card(ui, content, c, {"ed-perms", "Close Permissions", "ed-perms-card", "Permissions", ed.card, 12});
    ui::stroke_rect(ui, c, ed.line, 12, 1);
    view::text(ui, widgets::LEFT_CENTER, "Allow Kavro to record", 590, ed.text, L + 20, T + 28, 15);
    if (view::icon_btn(ui, ed, {R - 38, T + 17, R - 16, T + 39}, "x", "Close Permissions", ed.text_soft, 13, true)
            .clicked) {
        // The false return makes permissions() stop here, so no rows or footer are painted for a
        // card that was just closed.
        s.show_permissions = false;
        return false;
    }
    view::text(ui, widgets::LEFT_CENTER,
               "Linux asks no question for each: this is what Kavro can reach now. It only records while you record.",
               400, ed.text_muted, L + 20, T + 52, 12);
    return true;
}

// One access: its icon and title, why it is needed or the sentence of what would give it, and its state or a
// button that checks again.
void paint_need_row(const ui::Ui& ui, const tokens::Ed& ed, ScreenUi& s, std::size_t k, const ui::Rect& card, float y,
                    float height, const std::string& sentence, float text_w) {
    const auto need = static_cast<Need>(k);
    const NeedRow& row = NEED_ROWS[k];
    const float L = card.min_x;
    const float R = card.max_x;
    const ui::Rect r{L + 20, y, R - 20, y + height};
    ui::fill_rect(ui, r, ed.well, 10);
    // The title's middle line, measured from the row's top and not from its centre, so icon, title
    // and button stay level with each other when a long sentence makes the row taller.
    const float top = r.min_y + 19;
    icons::paint(ui, {L + 34, top - 10, L + 54, top + 10}, row.icon, ed.text_soft, 18);
    const std::string_view title = k == 0 && s.portal ? std::string_view("Screen (desktop portal)") : row.title;
    view::text(ui, widgets::LEFT_CENTER, title, 590, ed.text, L + 68, top, 13);
    const bool need_now = needed(s, need);
    // Nothing to record with is no access to have: the camera row says so, as the recorder's camera row does,
    // rather than that it is allowed.
    const bool no_camera = need == Need::Camera && s.access[k] == Access::Allowed && no_camera_found(s);
    // The sentence comes first: it is only there for an access that is needed and lacking. After
    // it come the missing camera, the plain reason, and the reason marked as off.
    if (!sentence.empty()) {
        widgets::paragraph(ui, sentence, fonts::sf(400, 11), ed.orange, L + 68, top + 12, text_w);
    } else {
        const std::string reason = no_camera  ? fmt::format("{} \u2014 plug one in and check again", NO_CAMERA)
                                   : need_now ? std::string(row.reason)
                                              : fmt::format("{} \u2014 off in your choices", row.reason);
        view::text(ui, widgets::LEFT_CENTER, reason, 400, ed.text_muted, L + 68, top + 19, 11.5f);
    }
    widgets::readable(ui, r, fmt::format("{}: {}", title, no_camera ? NO_CAMERA : access_word(s.access[k])));
    // The control's middle is 10 points below the title's line, 29 from the row's top, which is
    // the exact middle of a plain 58-point row.
    const ui::Rect control{R - 152, top - 14 + 10, R - 32, top + 14 + 10};
    if (no_camera) {
        if (view::btn(ui, ed, control, "Check again", std::nullopt, fmt::format("ed-perms-{}", k)).clicked) {
            // refresh_access doesn't touch `s.cameras`, so the devices have to be listed again
            // here; without that a camera plugged in meanwhile would leave this row unchanged.
            s.cameras = s.devices.list();
            refresh_access(s);
        }
    } else if (s.access[k] == Access::Allowed) {
        ui::fill_rect(ui, control, ed.green_soft, 14);
        view::text(ui, widgets::CENTER, "\u2713 Allowed", 590, ed.green_text, control.center_x(), control.center_y(),
                   12);
    } else if (view::btn(ui, ed, control, "Check again", std::nullopt, fmt::format("ed-perms-{}", k)).clicked) {
        // Sentences and heights were measured before the rows were painted, so a changed answer
        // gets its full layout on the next frame.
        refresh_access(s);
    }
}

}  // namespace

// Draws one frame of the card: read the accesses if they are old, measure, paint the head, the
// rows and the footer. It closes by clearing `s.show_permissions`, from Escape, the close button
// or the footer's button.
void permissions(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, EditorState& state) {
    ScreenUi& s = state.screen_ui;
    const auto now = std::chrono::steady_clock::now();
    // The first frame has no read time yet and reads at once. Later frames reuse the answers until
    // they are half a second old, so that frequent repaints don't repeat the checks.
    if (!s.access_read || now - *s.access_read >= ACCESS_READ_EVERY) refresh_access(s);
    // Asks for a frame even when there is no input; this is how an access given outside the
    // program shows up while the card just stands open.
    ui.gui().window().repaint_after(ACCESS_READ_EVERY);
    if (perms_escape(ui)) {
        s.show_permissions = false;
        return;
    }
    const float w = std::min(content.width() - 32, 560.0f);
    // Takes off the rows' insets (40), the icon column (48) and the button's room (140). At the
    // full width of 560 this leaves 332, and the text ends 8 points before the button begins.
    const float text_w = w - 40 - 48 - 140;
    const NeedSizes sizes = measure_need_rows(s, x_display_now(), text_w);
    // 74 is the head, where the first row starts, and 62 the footer. With four plain rows the card
    // wants 74 + 264 + 62 = 400, and it gets less where the content is lower than that plus 32.
    const float h = std::min(content.height() - 32, 74 + sizes.rows_h + 62);
    const float cx = content.center_x();
    const float cy = content.center_y();
    const ui::Rect c{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    if (!perms_head(ui, ed, content, c, s)) {
        return;
    }
    float y = c.min_y + 74;
    for (std::size_t k = 0; k < 4; ++k) {
        paint_need_row(ui, ed, s, k, c, y, sizes.heights[k], sizes.sentences[k], text_w);
        y += sizes.heights[k] + 8;
    }
    const float R = c.max_x;
    const float F = c.max_y - 54;
    // Asked after the rows, because a "Check again" pressed in this frame may just have changed
    // the answers.
    const bool complete = missing(s).empty();
    if (view::btn(ui, ed, {R - 120, F + 12, R - 20, F + 42}, complete ? "Done" : "Later", std::nullopt, "ed-perms-done")
            .clicked) {
        s.show_permissions = false;
        // The sources are listed only when nothing needed is missing and the list is still empty;
        // a list that already has entries is kept, and "Later" only closes the card.
        if (complete && s.sources.empty()) state.refresh_sources();
    }
}

}  // namespace kavro_editor::editor::record_screen
