// The account's security settings page: the password change, two-step sign-in and its recovery codes, the devices
// signed in and the recent sign-ins.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "account_page_widgets.h"
#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "sign_in_widgets.h"

namespace kavro_editor::account {

namespace {

using page_widgets::ask_pages;
using page_widgets::error_line;
using page_widgets::page_field;
using page_widgets::small_button;
using sign_in::six_digits;
using sign_in::trimmed;
using widgets::ButtonKind;

}  // namespace

namespace {

// The server's QR picture of the two-step key in a white 160-point box, scaled to fit; nothing (no height) when
// the server sent none. The address carries a key of the picture, so a new set-up never shows an old code.
float qr_box(const ui::Ui& ui, const std::string& svg, float x, float y) {
    // Zero height lets the caller add the result without testing for a picture, and the text below
    // moves up.
    if (svg.empty()) return 0;
    constexpr float SIDE = 160;
    const ui::Rect box{x, y, x + SIDE, y + SIDE};
    ui::fill_rect(ui, box, ui::Color{255, 255, 255, 255}, 8);
    // The picture is rendered at the screen's density to stay sharp: at 2 pixels per point, 160
    // points ask for 320 pixels. The lower bound of 1 keeps a tiny scale from rounding to zero.
    const int px = std::max(1, static_cast<int>(std::lround(SIDE * ui.gui().window().pixels_per_point())));
    const std::string address = fmt::format("bytes://account/mfa-qr-{:016x}.svg", textures::key(svg));
    if (const auto tex = ui.gui().svg(address, svg, px)) {
        const float w = static_cast<float>(tex->width);
        const float h = static_cast<float>(tex->height);
        // The smaller ratio keeps the whole picture inside the box without stretching it. A 320 by
        // 160 texture gets min(0.5, 1) = 0.5, so it is drawn 160 by 80 with 40 free above and
        // below. A zero side gives scale 0 instead of a division by zero.
        const float scale = w > 0 && h > 0 ? std::min(SIDE / w, SIDE / h) : 0;
        const float dw = w * scale;
        const float dh = h * scale;
        const ui::Rect fit{box.center_x() - dw / 2, box.center_y() - dh / 2, box.center_x() + dw / 2,
                           box.center_y() + dh / 2};
        ui::image(ui, *tex, fit, 0, 0, 1, 1, ui::Color{255, 255, 255, 255}, 8);
    }
    widgets::readable(ui, box, "Two-step QR code");
    // The full height is returned even when no texture came back, so the white box keeps its place
    // and the lines below don't jump.
    return SIDE + 10;
}

}  // namespace

namespace {

// The password change: the current password and the new one.
float password_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    // y is a local copy used as a cursor; the section returns the distance it moved, which the
    // page adds to its own y. The other sections work the same way.
    const float start = y;
    bool clicked = false;
    y += widgets::paragraph(ui, "Password", fonts::sf(590, 13), p.text, x, y, width) + 6;
    y += page_field(a, ui, p, "Current password", a.page_current, true, x, y, width);
    y += page_field(a, ui, p, "New password", a.page_new, true, x, y, width);
    // An empty new password or a running job disables the button. An empty current password does
    // not.
    small_button(ui, p, "Change password", x, y, !a.busy && !a.page_new.empty(), clicked);
    // The arguments go by position, the new password first, which is the reverse of the order of
    // the fields on screen.
    if (clicked) a.start(Job::ChangePassword, {a.page_new, a.page_current});
    y += 46;
    return y - start;
}

// Two-step verification: turning it off or new recovery codes while it is on, the QR code and key while it is being set
// up, else turning it on.
float two_step_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    const float start = y;
    bool clicked = false;
    y += widgets::paragraph(ui, "2-step verification", fonts::sf(590, 13), p.text, x, y, width) + 6;
    // A profile that isn't there counts as off, so the section then offers to turn verification on
    // or to finish a set-up.
    const bool on = a.profile && a.profile->mfa;
    // Stands outside the three branches below, so codes are shown in whichever state the section
    // is, for as long as the list has entries.
    if (!a.recovery_codes.empty()) {
        y += widgets::paragraph(ui, "Recovery codes — keep them somewhere safe:", fonts::sf(400, 12.5f), p.muted, x, y,
                                width) +
             4;
        std::string codes;
        for (const auto& c : a.recovery_codes) codes += (codes.empty() ? "" : "   ") + c;
        y += widgets::paragraph(ui, codes, fonts::sf(500, 13), p.text, x, y, width) + 10;
    }
    // The order of the branches matters: once the profile says on, a leftover enrolment is ignored
    // and the set-up view gives way to this one.
    if (on) {
        y += widgets::paragraph(ui, "On. Signing in asks for a code from your authenticator app.",
                                fonts::sf(400, 12.5f), p.muted, x, y, width) +
             6;
        // a.page_code backs this field and the one in the set-up branch. Since one branch runs per
        // pass, the two are never drawn together.
        y += page_field(a, ui, p, "Code from your app", a.page_code, false, x, y, width);
        // The width returned here places the next button 8 to its right. Both buttons need a
        // six-digit code and no running job, and both send the code trimmed.
        const float w = small_button(ui, p, "Turn off", x, y, !a.busy && six_digits(a.page_code), clicked);
        if (clicked) a.start(Job::MfaDisable, {trimmed(a.page_code)});
        small_button(ui, p, "New recovery codes", x + w + 8, y, !a.busy && six_digits(a.page_code), clicked);
        if (clicked) a.start(Job::MfaNewCodes, {trimmed(a.page_code)});
        y += 46;
    } else if (a.enrolment && a.enrolment->is_object()) {
        const auto& o = a.enrolment->as_object();
        // A missing member or one that isn't a string reads as empty text, so an incomplete reply
        // from the server still draws. The result is a copy and doesn't point into the JSON.
        const auto text_of = [&o](std::string_view name) {
            const auto* v = o.if_contains(name);
            return v != nullptr && v->is_string() ? std::string(v->as_string()) : std::string();
        };
        y +=
            widgets::paragraph(ui, "Scan this QR code with an authenticator app, then enter the 6-digit code it shows.",
                               fonts::sf(400, 12.5f), p.muted, x, y, width) +
            8;
        // Adds 170 with a picture (160 plus a gap of 10) and 0 without one; the key in the text
        // below still allows the set-up by hand.
        y += qr_box(ui, settings::qr_svg(text_of("qrCode")), x, y);
        y += widgets::paragraph(ui, fmt::format("Can\u2019t scan? Enter this key: {}", text_of("secret")),
                                fonts::sf(400, 12.5f), p.muted, x, y, width) +
             8;
        y += page_field(a, ui, p, "Code from your app", a.page_code, false, x, y, width);
        small_button(ui, p, "Turn on", x, y, !a.busy && six_digits(a.page_code), clicked, ButtonKind::Primary);
        if (clicked) {
            const auto* id = o.if_contains("factorId");
            // Two arguments by position: the factor's id, then the code. A missing id is passed as
            // an empty string, so the code keeps second place.
            a.start(Job::MfaConfirm, {id != nullptr && id->is_string() ? std::string(id->as_string()) : std::string(),
                                      trimmed(a.page_code)});
        }
        y += 46;
    } else {
        y += widgets::paragraph(ui, "Off. Add a code from an authenticator app to every sign-in.",
                                fonts::sf(400, 12.5f), p.muted, x, y, width) +
             6;
        small_button(ui, p, "Turn on 2-step verification", x, y, !a.busy, clicked);
        // Starts a set-up without arguments. The QR view above appears in a later pass, once
        // a.enrolment holds an object and the profile still says off.
        if (clicked) a.start(Job::MfaEnroll, {});
        y += 46;
    }
    return y - start;
}

// The computers signed in to the account, and signing the others out.
float devices_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    const float start = y;
    bool clicked = false;
    y += widgets::paragraph(ui, "Signed-in computers", fonts::sf(590, 13), p.text, x, y, width) + 6;
    for (const auto& row : a.devices) {
        // A row of another type is skipped and takes up no height.
        if (!row.is_object()) continue;
        std::string line;
        // Tried in this order, and the first string found wins: a row with "name" set to "Desk"
        // and an "app" as well, but no "device", shows "Desk".
        for (const char* key : {"device", "name", "userAgent", "app"}) {
            if (const auto* v = row.as_object().if_contains(key); v != nullptr && v->is_string()) {
                line = std::string(v->as_string());
                break;
            }
        }
        // Covers a row with none of the four names as well as one whose text is empty, so each
        // device still gets a visible line.
        if (line.empty()) line = "A computer";
        y += widgets::paragraph(ui, line, fonts::sf(400, 12.5f), p.muted, x, y, width) + 4;
    }
    // Enabled whatever the list holds, even when it is empty; a running job is all that disables
    // it.
    small_button(ui, p, "Sign out other computers", x, y, !a.busy, clicked);
    if (clicked) a.start(Job::SignOutOthers, {});
    y += 44;
    return y - start;
}

// The account's last 20 security events, as the server lists them.
float activity_section(const AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    const float start = y;
    y += widgets::paragraph(ui, "Recent activity", fonts::sf(590, 13), p.text, x, y, width) + 4;
    y += widgets::paragraph(ui, "The last 20 security events of your account.", fonts::sf(400, 12), p.muted, x, y,
                            width) +
         6;
    if (a.activity.empty()) {
        y += widgets::paragraph(ui, "Nothing yet.", fonts::sf(400, 12.5f), p.text, x, y, width) + 6;
    }
    std::size_t shown = 0;
    for (const auto& row : a.activity) {
        // Caps the list here, however many rows a.activity holds, which matches the sentence above
        // and limits the rows to 20 × 24 = 480 in height.
        if (shown == 20) break;
        ++shown;
        // Null for a row that isn't an object. Such a row is still drawn and counted, with empty
        // text passed on for its action and time.
        const auto* o = row.if_object();
        // The views point into the row's own JSON, so they hold while a.activity is unchanged;
        // here they are used within the same pass.
        const auto text_of = [&](const char* key) -> std::optional<std::string_view> {
            const auto* v = o ? o->if_contains(key) : nullptr;
            return v && v->is_string() ? std::optional<std::string_view>(v->get_string()) : std::nullopt;
        };
        // The detail stays optional, so event_words can tell a missing one from an empty one,
        // while a missing action becomes empty text. The words get width - 130 and the time 128:
        // at a width of 400 that is 270 and 128, with 2 left between the columns.
        widgets::text(ui, widgets::LEFT_CENTER, event_words(text_of("action").value_or(""), text_of("detail")),
                      fonts::sf(400, 12.5f), p.text, x, y + 12, width - 130);
        widgets::text(ui, widgets::RIGHT_CENTER, time_cut(text_of("at").value_or(""), 16), fonts::sf(400, 11.5f),
                      p.muted, x + width, y + 12, 128);
        y += 24;
    }
    return y - start;
}

}  // namespace

float security_page(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    // Runs on every draw and before the sign-in test, so it is also called when the page shows
    // nothing but "Not signed in."
    ask_pages(a, 6);
    const float start = y;
    // Without an account no section is drawn, so none of their buttons can start a job.
    if (!a.signed_in()) {
        return widgets::paragraph(ui, "Not signed in.", fonts::sf(400, 12.5f), p.muted, x, y, width);
    }
    // A refusal is said above the sections: below the lists of computers and events it lies past the sheet's
    // bottom, and a wrong code would seem to do nothing.
    y += error_line(a, ui, p, x, y, width);
    // Each section returns its own height, so one that grows, such as two-step sign-in with its QR
    // code, pushes the later ones down. They share a.busy, so a running job disables the action
    // buttons in all of them.
    y += password_section(a, ui, p, x, y, width);
    y += two_step_section(a, ui, p, x, y, width);
    y += devices_section(a, ui, p, x, y, width);
    y += activity_section(a, ui, p, x, y, width);
    // The height used, with 8 of space below the last section.
    return y + 8 - start;
}

}  // namespace kavro_editor::account
