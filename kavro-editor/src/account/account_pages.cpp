// The account's own settings page: name, photo, e-mail, the backup, signing out and deleting the account (the
// security page is in security_page.cpp), and the fields and buttons both pages are drawn with.

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "account_page_widgets.h"
#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/cloud.h"
#include "sign_in_widgets.h"

namespace kavro_editor::account {

namespace {

using sign_in::six_digits;
using sign_in::trimmed;
using widgets::ButtonKind;

}  // namespace

namespace page_widgets {

// `clicked` is overwritten on every call, so one flag can serve several buttons in a row as long
// as it is read before the next one is drawn. The returned width lets a caller place a neighbour,
// as photo_section does with "Remove"; the height is fixed at 30.
float small_button(const ui::Ui& ui, const theme::Palette& p, std::string_view label, float x, float y, bool enabled,
                   bool& clicked, ButtonKind kind) {
    const float w = widgets::small_button_width(ui, label);
    clicked =
        widgets::button(ui, p, {x, y, x + w, y + 30}, label, std::nullopt, kind, true, enabled).clicked && enabled;
    return w;
}

// The label is also part of the edit box's id, so fields drawn at the same time need different
// labels, as "Current password" and "Password to delete" have. The height is 58 at any width: 18
// for the label, 30 for the box and 10 of space below.
float page_field(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string& text,
                 bool secret, float x, float y, float width) {
    widgets::text(ui, widgets::LEFT_TOP, label, fonts::sf(590, 12), p.muted, x, y, width);
    // The box stops growing at 320, however wide the page is; a narrower request is kept, so the
    // code fields that pass 160 get a box of 160.
    const ui::Rect box{x, y + 18, x + std::min(width, 320.0f), y + 18 + 30};
    ui::fill_rect(ui, box, p.field, 6);
    ui::stroke_rect(ui, box, p.line, 6, 1);
    (void)widgets::text_edit(ui, {box.min_x + 8, box.min_y + 2, box.max_x - 8, box.max_y - 2},
                             ui.id_of("account-page-field", label), text, fonts::sf(400, 13), p.text, label, false,
                             secret);
    (void)a;
    return 18 + 30 + 10;
}

// The first visit of a page in a sign-in starts what it shows.
void ask_pages(AccountUi& a, int page) {
    // Page 5 takes bit 1 and any other page takes bit 2, so `pages_asked` is 3 once both pages
    // have been visited.
    const auto bit = static_cast<std::uint8_t>(page == 5 ? 1 : 2);
    // The sign-in test comes before the bit is set: a visit while signed out leaves the bit clear,
    // and the first visit after signing in still loads the page. forget_account zeroes the bits,
    // so the next sign-in loads everything afresh.
    if ((a.pages_asked & bit) != 0 || !a.signed_in()) return;
    a.pages_asked |= bit;
    a.open_page(page);
}

float error_line(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    if (!a.error) return 0;
    return widgets::paragraph(ui, *a.error, fonts::sf(500, 12.5f), p.danger, x, y, width) + 8;
}

}  // namespace page_widgets

namespace {

using page_widgets::ask_pages;
using page_widgets::error_line;
using page_widgets::page_field;
using page_widgets::small_button;

}  // namespace

namespace {

// A section's heading and its note; the height they take.
float section_heading(const ui::Ui& ui, const theme::Palette& p, std::string_view heading, std::string_view note,
                      float x, float y, float width) {
    // An empty note adds neither height nor gap. A heading 18 tall gives 18 + 4 + 4 = 26 on its
    // own, and 18 + 4 + 15 + 8 + 4 = 49 with a note 15 tall.
    const float start = y;
    y += widgets::paragraph(ui, heading, fonts::jk(700, 15), p.text, x, y, width) + 4;
    if (!note.empty()) y += widgets::paragraph(ui, note, fonts::sf(400, 12), p.muted, x, y, width) + 8;
    return y - start + 4;
}

// The backup switch and the space used, while the backup runs.
float cloud_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width,
                    services::Cloud& cloud) {
    const float start = y;
    y += widgets::paragraph(ui, "Saved to your account", fonts::sf(590, 13), p.text, x, y, width) + 4;
    y += widgets::paragraph(ui,
                            "Encrypted on Kavro\u2019s server. Bring them back on any computer from Home \u203a From "
                            "my account.",
                            fonts::sf(400, 12), p.muted, x, y, width) +
         8;
    const float row_w = std::min(width, 460.0f);
    const ui::Rect row{x, y, x + row_w, y + 30};
    // Read once, so the track, the knob and the click below all work from the same value; a click
    // asks for the opposite, and the switch is drawn in its new place at the next draw.
    const bool on = cloud.enabled();
    const auto hit =
        widgets::hit(ui, row, ui.id_of("cloud-switch"), "Save my projects to my account", widgets::Sense::Click);
    widgets::text(ui, widgets::LEFT_CENTER, "Save my projects to my account", fonts::sf(510, 13), p.text, x,
                  row.center_y(), 0);
    const ui::Rect track{row.max_x - 40, row.center_y() - 11, row.max_x, row.center_y() + 11};
    ui::fill_rect(ui, track, on ? p.accent : p.field, 11);
    // The track is 40 by 22 and the knob 16 across. A centre 11 from either end leaves an even
    // margin of 3 around the knob, so these numbers have to change together.
    const float knob_x = on ? track.max_x - 11 : track.min_x + 11;
    ui::fill_rect(ui, {knob_x - 8, track.center_y() - 8, knob_x + 8, track.center_y() + 8},
                  ui::Color{255, 255, 255, 255}, 8);
    if (hit.clicked) cloud.set_enabled(!on);
    y += 30 + 8;
    // Without usage words the whole block is skipped and `y` stays put, so the section closes up
    // instead of leaving a gap.
    if (const auto words = cloud.usage_words(a.inline_calls)) {
        widgets::text(ui, widgets::LEFT_TOP, "Space used", fonts::sf(400, 12), p.muted, x, y, 0);
        widgets::text(ui, widgets::LEFT_TOP, *words, fonts::sf(510, 12.5f), p.text, x + 120, y, 0);
        y += 18;
        y += widgets::paragraph(ui, kavro_net::cloud::KEPT_WORDS, fonts::sf(400, 11.5f), p.muted, x, y, width) + 4;
    }
    return y + 12 - start;
}

}  // namespace

namespace {

// The photo with "Upload" (which asks for a picture) and "Remove".
float photo_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width, bool idle,
                    textures::Textures& textures, bool& pick_photo) {
    const float start = y;
    bool clicked = false;
    y += section_heading(ui, p, "Photo", "A square picture for your account.", x, y, width);
    avatar(a, ui, p, textures, ui::Rect::xywh(x, y, 64, 64));
    const float bx = x + 80;
    const float upload_w = small_button(ui, p, "Upload", bx, y + 17, idle, clicked, ButtonKind::Outline);
    // The flag is only ever raised here; lowering it is up to the caller that owns it. It must be
    // read before the "Remove" button below, which writes to the same `clicked`.
    if (clicked) pick_photo = true;
    if (a.photo) {
        small_button(ui, p, "Remove", bx + upload_w + 8, y + 17, idle, clicked, ButtonKind::Danger);
        if (clicked) a.start(Job::RemovePhoto, {});
    }
    // The section is as tall as the picture, 64, plus 18 of space. The buttons are 30 tall and
    // start 17 down, which puts their middle at 32, level with the middle of the picture.
    y += 64 + 18;
    return y - start;
}

// The full name and "Save name".
float name_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width, bool idle,
                   const AccountUser& user) {
    const float start = y;
    bool clicked = false;
    y += section_heading(ui, p, "Name", "", x, y, width);
    // The name is filled in here because the page keeps its own editable copy. Emptiness is the
    // sign that it needs filling, so a field the user has cleared gets the account's name back at
    // the next draw.
    if (a.page_name.empty() && !user.name.empty()) a.page_name = user.name;
    y += page_field(a, ui, p, "Full name", a.page_name, false, x, y, width);
    // Saving needs a loaded profile and a name that differs from the current one after trimming:
    // with "Ann" stored, "Ann " keeps the button disabled. A successful rename brings a new state
    // whose name equals the field, which disables the button again.
    small_button(ui, p, "Save name", x, y,
                 idle && a.profile && !trimmed(a.page_name).empty() && trimmed(a.page_name) != user.name, clicked,
                 ButtonKind::Primary);
    if (clicked) a.start(Job::Rename, {trimmed(a.page_name)});
    y += 48;
    return y - start;
}

// The address and whether it is verified; a change of address, then the mailed code that confirms it.
float email_section(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width, bool idle) {
    const float start = y;
    bool clicked = false;
    y += section_heading(ui, p, "Email", "", x, y, width);
    const bool verified = a.profile && a.profile->email_verified;
    y += widgets::paragraph(ui,
                            fmt::format("{} \u00b7 {}", a.profile ? a.profile->user.email : std::string(),
                                        verified ? "Verified" : "Not verified"),
                            fonts::sf(400, 13), p.text, x, y, width) +
         8;
    // `email_code_sent` picks the step. A successful ChangeEmail job sets it, and a successful
    // VerifyEmail job or leaving the account clears it, so a failed call keeps the user on the
    // step they were on.
    if (!a.email_code_sent) {
        y += page_field(a, ui, p, "New email", a.page_email, false, x, y, width);
        y += page_field(a, ui, p, "Current password", a.page_email_password, true, x, y, width);
        // An "@" anywhere is enough to enable the button; the finer judgement is left to the
        // account call. The password is passed on exactly as typed, since blanks may belong to it,
        // while the address is trimmed.
        small_button(ui, p, "Change email", x, y,
                     idle && a.page_email.find('@') != std::string::npos && !a.page_email_password.empty(), clicked,
                     ButtonKind::Outline);
        if (clicked) a.start(Job::ChangeEmail, {trimmed(a.page_email), a.page_email_password});
    } else {
        y += widgets::paragraph(ui, fmt::format("We sent a 6-digit code to {}.", trimmed(a.page_email)),
                                fonts::sf(400, 12.5f), p.muted, x, y, width) +
             6;
        y += page_field(a, ui, p, "Email code", a.page_email_code, false, x, y, 160);
        // Only the length after trimming is tested, so " 123456 " enables the button and "12345"
        // does not. Whether the characters are digits is not looked at here.
        small_button(ui, p, "Verify email", x, y, idle && trimmed(a.page_email_code).size() == 6, clicked,
                     ButtonKind::Primary);
        // The address goes along with the code, so `page_email` must survive from the first step.
        // Its field is not drawn in this branch, which keeps it the same address the code was
        // requested for.
        if (clicked) a.start(Job::VerifyEmail, {trimmed(a.page_email), trimmed(a.page_email_code)});
    }
    y += 48;
    return y - start;
}

// Member since, the last sign-in and the account's id, once the profile is read.
float details_section(const AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width) {
    if (!a.profile) return 0;
    const float start = y;
    const std::string since = time_cut(a.profile->user.created_at, 10);
    // An account without a recorded last sign-in keeps its row with an empty value, so the section
    // is the same height either way: three rows of 24 plus 12, or 84.
    const std::string last = a.profile->last_sign_in_at ? time_cut(*a.profile->last_sign_in_at, 16) : "";
    for (const auto& [label, value] : {std::pair<std::string_view, std::string>{"Member since", since},
                                       {"Last sign-in", last},
                                       {"Account ID", a.profile->user.id}}) {
        widgets::text(ui, widgets::LEFT_TOP, label, fonts::sf(400, 12), p.muted, x, y, 110);
        widgets::text(ui, widgets::LEFT_TOP, value, fonts::sf(400, 12.5f), p.text, x + 120, y, width - 120);
        y += 24;
    }
    y += 12;
    return y - start;
}

// "Sign out of Kavro", then deleting the account behind its password (and two-step code) once asked.
float leave_sections(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width,
                     bool idle) {
    const float start = y;
    bool clicked = false;
    y += section_heading(ui, p, "Sign out", "Signs out on this computer only.", x, y, width);
    small_button(ui, p, "Sign out of Kavro", x, y, idle, clicked, ButtonKind::Outline);
    if (clicked) a.sign_out();
    y += 48;

    y += section_heading(ui, p, "Delete account",
                         "Deletes your online account: profile, photo and sign-ins. Projects on this computer stay.", x,
                         y, width);
    // Deleting takes two clicks with the password in between. The first click only sets
    // `confirm_delete`, which brings up the fields at the next draw; forget_account clears it once
    // the account is gone.
    if (!a.confirm_delete) {
        small_button(ui, p, "Delete account\u2026", x, y, idle, clicked, ButtonKind::Danger);
        if (clicked) a.confirm_delete = true;
    } else {
        y += widgets::paragraph(ui, "Enter your password to delete the account. This can\u2019t be undone.",
                                fonts::sf(400, 12.5f), p.danger, x, y, width) +
             6;
        y += page_field(a, ui, p, "Password to delete", a.page_delete_password, true, x, y, width);
        // Without a profile the account counts as having no two-step code: the code field is not
        // drawn and the button does not wait for it.
        const bool mfa = a.profile && a.profile->mfa;
        if (mfa) y += page_field(a, ui, p, "2-step code", a.page_delete_code, false, x, y, 160);
        small_button(ui, p, "Delete my account", x, y,
                     idle && !a.page_delete_password.empty() && (!mfa || trimmed(a.page_delete_code).size() == 6),
                     clicked, ButtonKind::DangerSoft);
        if (clicked) {
            // An empty second input stands for "no code": run_job turns it into std::nullopt
            // before calling the client.
            a.start(Job::DeleteAccount, {a.page_delete_password, mfa ? trimmed(a.page_delete_code) : std::string()});
        }
    }
    y += 44;
    return y - start;
}

}  // namespace

// Each section draws at the `y` it is given and returns the height it used, so sections can be
// added, dropped or reordered by changing the sum alone. The returned total includes whatever
// error and notice lines were shown.
float account_page(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width,
                   services::Cloud& cloud, textures::Textures& textures, bool& pick_photo) {
    ask_pages(a, 5);
    const float start = y;
    // This points into `a.state`, so the state must not be replaced while the page draws. The
    // buttons respect that: start and sign_out only queue or launch a job, and its answer changes
    // the state later, in poll.
    const AccountUser* user = a.user();
    if (user == nullptr) {
        return widgets::paragraph(ui, "Not signed in.", fonts::sf(400, 12.5f), p.muted, x, y, width);
    }
    y += error_line(a, ui, p, x, y, width);
    if (a.page_notice) y += widgets::paragraph(ui, *a.page_notice, fonts::sf(500, 12.5f), p.text, x, y, width) + 8;

    // Nothing to show: the first load failed. A loaded profile stays shown through a failed reload.
    if (a.load_failed && !a.profile) {
        bool clicked = false;
        y += widgets::paragraph(ui, LOAD_FAILED, fonts::sf(400, 12.5f), p.muted, x, y, width) + 10;
        small_button(ui, p, "Try again", x, y, true, clicked, ButtonKind::Outline);
        // Calls open_page directly because ask_pages has already marked the page as visited and
        // would do nothing. `load_failed` stays set until a profile arrives, so this message
        // remains while the retry is under way.
        if (clicked) a.open_page(5);
        y += 44;
        return y - start;
    }

    // The buttons are enabled by what was under way when the page began to draw.
    const bool idle = !a.busy;
    y += photo_section(a, ui, p, x, y, width, idle, textures, pick_photo);
    y += name_section(a, ui, p, x, y, width, idle, *user);
    y += email_section(a, ui, p, x, y, width, idle);
    y += details_section(a, ui, p, x, y, width);
    if (cloud.running()) y += cloud_section(a, ui, p, x, y, width, cloud);
    y += leave_sections(a, ui, p, x, y, width, idle);
    return y - start;
}

}  // namespace kavro_editor::account
