#include "kavro_editor/account/sign_in.h"

#include "sign_in_widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <tuple>

#include "detail/draw.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/chat/faces.h"
#include "kavro_editor/emoji.h"
#include "kavro_editor/field_focus.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account {

namespace {

namespace net = kavro_net::account;
using widgets::ButtonKind;
using namespace sign_in;

constexpr float CARD_WIDTH = 390;
constexpr float WIDE_FROM = 916;
// The Caps Lock pill's allowance beside a password field while Caps Lock is on.
constexpr float CAPS_PILL = 104;

// Whether a field is a password, its characters shown as bullets.
enum class Secret : std::uint8_t { No, Yes };

// The keyboard is asked to move to `spot`: what is typed until it is there is held for it.
void move_keyboard(AccountUi& a, Spot spot) {
    a.focus_next = spot;
    a.typing_for = spot;
    a.typing_frames = 0;
}

// A form being laid out down the card's column.
struct Form {
    AccountUi& a;
    const ui::Ui& ui;
    float x;
    float y;
    float card_cx;
    double now;
    // The spot of the field holding the keyboard in this frame.
    std::optional<Spot> focused;
    // The spot of the field that held it in the frame before.
    std::optional<Spot> before;
    bool napping() const { return a.nap_until && *a.nap_until > now; }
    std::string nap_words() const {
        return fmt::format("Try again in {} s", static_cast<long long>(std::ceil(*a.nap_until - now)));
    }

    void heading(std::string_view title, std::optional<std::string_view> subtitle = std::nullopt) {
        widgets::paint_wrapped(ui, fonts::sf(590, 23), x, y, ui::WHITE, title, 1e6f);
        widgets::readable(ui, {x, y, x + 330, y + 28}, title);
        if (!subtitle) {
            y += 34;
            return;
        }
        const auto font = fonts::sf(400, 13.5f);
        widgets::paint_wrapped(ui, font, x, y + 34, rgb(0x9A, 0x9A, 0x9A), *subtitle, 330);
        y += 34 + widgets::wrapped_size(font, *subtitle, 330).second + 18;
    }
    // A labelled field card; true when its text changed in this frame.
    bool field(std::string_view name, std::string& text, std::string_view hint, std::string_view icon, Spot spot,
               Secret kind = Secret::No) {
        const bool secret = kind == Secret::Yes;
        widgets::paint_wrapped(ui, fonts::sf(590, 12), x, y, rgb(0xA0, 0xA0, 0xA0), name, 1e6f);
        const bool wrong = a.mistake_shown && a.mistake_shown->first == spot;
        const float glow =
            wrong ? std::max(static_cast<float>(std::clamp(1 - (now - a.mistake_at) / 1.2, 0.0, 1.0)), 0.001f) : 0;
        // Tab or Shift+Tab asked for this field to take the keyboard.
        if (a.focus_next == spot) {
            widgets::focus_next_field(ui);
            a.focus_next.reset();
        }
        const std::string before_text = text;
        // A password keeps room on the right for its eye button, and for the Caps Lock pill while that is on.
        const float right = secret ? 26 + (a.caps ? CAPS_PILL : 0) : 0;
        const auto card = card_field(ui, name, text, hint, icon, secret && !a.show_password, x, y + 20, glow, right);
        // A code keeps only its digits, at most six.
        if (name == "Code") {
            std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
            if (text.size() > 6) text.resize(6);
        }
        y += 20 + card.height;
        if (wrong) {
            y -= 6;
            y += reason(ui, a.mistake_shown->second, x, y);
        }
        const bool changed = before_text != text;
        if (changed && wrong) a.typed_in(spot);
        a.spots.emplace_back(spot, std::pair{card.rect.center_x(), card.rect.center_y()});
        if (card.edit.focused) focused = spot;
        if (secret) password_eye(ui, card.rect, ui.id_of("account-field", name), a, a.caps ? CAPS_PILL : 0);
        return changed;
    }
    // The field "Code"; true when it starts its call by itself (six digits typed in this frame, nothing waiting).
    bool code_field() {
        const bool changed = field("Code", a.code, "6-digit code", "shield-check", Spot::Code);
        return changed && six_digits(a.code) && !a.busy;
    }
    bool email() { return field("Email", a.email, "name@example.com", "mail", Spot::Email); }
    bool button(std::string_view label, bool enabled) {
        a.button_at = std::pair{card_cx, y + 23};
        return go(ui, label, enabled, x, y);
    }
    // The two-segment switch between the password and the e-mailed code.
    void switch_views() {
        const ui::Rect track{x, y, x + 330, y + 38};
        ui::fill_rect(ui, track, rgb(0x0A, 0x0A, 0x0A), 10);
        ui::stroke_rect(ui, track, rgb(0x26, 0x26, 0x26), 10, 1);
        constexpr std::array<std::pair<std::string_view, SignInView>, 2> SEGMENTS{
            {{"Password", SignInView::Password}, {"Email code", SignInView::EmailCode}}};
        for (std::size_t i = 0; i < SEGMENTS.size(); ++i) {
            const auto& [label, v] = SEGMENTS[i];
            const ui::Rect seg = ui::Rect::xywh(x + 3 + 162 * static_cast<float>(i), y + 3, 162, 32);
            const bool current = a.view == v;
            const auto hit = widgets::hit(ui, seg, ui.id_of("account-switch", label), label, widgets::Sense::Click);
            if (current) ui::fill_rect(ui, seg, rgb(0x26, 0x26, 0x26), 7);
            const auto font = fonts::sf(590, 13);
            const float h = widgets::wrapped_size(font, label, 1e6f).second;
            widgets::paint_wrapped(ui, font, seg.center_x() - widgets::text_width(ui, label, font) / 2,
                                   seg.center_y() - h / 2, current ? ui::WHITE : rgb(0x8A, 0x8A, 0x8A), label, 1e6f);
            if (hit.clicked && !current) {
                a.view = v;
                a.code_sent = false;
                a.notice.reset();
                a.error.reset();
                a.mistake_shown.reset();
                if (v == SignInView::EmailCode) {
                    a.face.set_mood(Mood::Surprised);
                    a.reactions.emplace_back(now + 1.1, Reaction::Happy);
                }
            }
        }
        y += 54;
    }
    // A link centred on the card; true when clicked.
    bool centred_link(std::string_view text) {
        const bool clicked = link2(ui, text, Anchor::Centre, card_cx, y + 9, 0);
        return clicked;
    }
    void trouble(float at) { y = at + trouble_line(ui, a, x, at); }
};

// Tab or Shift+Tab pressed in this frame: +1 or -1, else 0.
int tab_pressed(const ui::Ui& ui) {
    const auto keys = ui.gui().window().pressed_keys();
    if (std::find(keys.begin(), keys.end(), "Shift+Tab") != keys.end()) return -1;
    if (std::find(keys.begin(), keys.end(), "Tab") != keys.end()) return 1;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false)) return ImGui::GetIO().KeyShift ? -1 : 1;
    return 0;
}

// Tab moves the keyboard from the field that held it in the frame before to the card's next field (in the order
// they were drawn then), Shift+Tab to the one before, round the card; the toolkit's own moving of the focus is off
// in this program's windows. Run before the fields are drawn: the field left gives the keyboard up at once, so
// what is typed right after the Tab reaches the next field and none of it the one left.
void follow_tab(AccountUi& a, const ui::Ui& ui) {
    const int step = tab_pressed(ui);
    if (step == 0 || !a.focus_spot || a.spots.size() < 2) return;
    const Spot holding = *a.focus_spot;
    const auto at = std::find_if(a.spots.begin(), a.spots.end(), [&](const auto& s) { return s.first == holding; });
    if (at == a.spots.end()) return;
    const auto n = static_cast<std::ptrdiff_t>(a.spots.size());
    const auto i = ((at - a.spots.begin()) + step + n) % n;
    move_keyboard(a, a.spots[static_cast<std::size_t>(i)].first);
    ImGui::ClearActiveID();
}

// Takes this frame's typed characters while the keyboard is on its way to another field, and hands them, before
// anything typed later, to that field once it has the keyboard (typing fast after Tab would otherwise reach the
// field left or none). After a few frames without the field taking the keyboard they are dropped.
void hold_typing(AccountUi& a) {
    if (!a.typing_for) return;
    auto& queue = ImGui::GetIO().InputQueueCharacters;
    if (a.focus_spot == a.typing_for) {
        std::vector<std::uint32_t> typed = std::move(a.typed_ahead);
        typed.insert(typed.end(), queue.begin(), queue.end());
        queue.clear();
        for (const std::uint32_t c : typed) ImGui::GetIO().AddInputCharacter(c);
        a.typed_ahead.clear();
        a.typing_for.reset();
        return;
    }
    constexpr int GIVE_UP_AFTER = 30;
    if (++a.typing_frames > GIVE_UP_AFTER) {
        a.typed_ahead.clear();
        a.typing_for.reset();
        return;
    }
    a.typed_ahead.insert(a.typed_ahead.end(), queue.begin(), queue.end());
    queue.clear();
}

// Whether a move to another form forgets that a code was sent.
enum class Sent : std::uint8_t { Forget, Keep };

// Shows another form: its failures and notices go.
void to_view(AccountUi& a, SignInView v, Sent sent = Sent::Forget) {
    a.view = v;
    a.error.reset();
    a.notice.reset();
    a.mistake_shown.reset();
    if (sent == Sent::Forget) a.code_sent = false;
}

// Enter pressed in this frame, in a field or anywhere else.
bool enter_pressed(const ui::Ui& ui) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)) {
        return true;
    }
    const auto keys = ui.gui().window().pressed_keys();
    return std::find(keys.begin(), keys.end(), "Enter") != keys.end();
}

void two_step(Form& f, const std::string& pending) {
    AccountUi& a = f.a;
    const bool idle = !a.busy;
    if (!a.use_recovery) {
        f.heading("Two-step verification",
                  fmt::format("Enter the 6-digit code from your authenticator app ({}).", pending));
        if (f.code_field()) a.mfa();
        if (f.button("Verify code", idle && six_digits(a.code))) a.mfa();
    } else {
        f.heading("Two-step verification",
                  "Enter one of your recovery codes. It turns 2-step verification off; turn it on again in Settings.");
        f.field("Recovery code", a.recovery_code, "xxxx-xxxx", "key-round", Spot::Code);
        if (f.button("Verify code", idle && !trimmed(a.recovery_code).empty())) a.mfa_recovery();
    }
    f.y += 64;
    if (f.centred_link(a.use_recovery ? "Use the authenticator app instead" : "Use a recovery code instead")) {
        a.use_recovery = !a.use_recovery;
    }
    f.y += 28;
    if (f.centred_link("Sign in with another account")) a.sign_out();
    f.y += 28;
}

// Signing in with a password or an e-mailed code, with the switch between the two.
void password_form(Form& f) {
    AccountUi& a = f.a;
    const bool idle = !a.busy;
    const bool napping = f.napping();
    const bool has_email = !trimmed(a.email).empty();
    f.heading("Welcome back", "Sign in to keep editing where you left off.");
    f.switch_views();
    f.email();
    if (a.view == SignInView::Password) {
        f.field("Password", a.password, "Your password", "lock", Spot::Password, Secret::Yes);
        f.y -= 4;
        const double since = f.now - a.hint_at;
        const float glow =
            since >= 0 && since < 3 ? std::max(static_cast<float>(std::sin(std::numbers::pi * since)), 0.0f) : 0;
        if (link2(f.ui, "Forgot password?", Anchor::Right, f.x + 330, f.y + 9, glow) && idle) {
            to_view(a, SignInView::Reset);
        }
        f.y += 30;
        const bool enabled = idle && !napping && has_email && !a.password.empty();
        const std::string label = a.busy ? "Signing in…" : napping ? f.nap_words() : "Sign in";
        const bool clicked = f.button(label, enabled);
        if ((clicked || (enabled && enter_pressed(f.ui))) && a.view == SignInView::Password) a.sign_in();
        f.y += 46;
    } else if (!a.code_sent) {
        f.y -= 4;
        constexpr std::string_view ABOUT = "We’ll email you a 6-digit code. No password needed.";
        const auto font = fonts::sf(400, 12.5f);
        f.y += widgets::paragraph(f.ui, ABOUT, font, rgb(0x8A, 0x8A, 0x8A), f.x, f.y, 330) + 14;
        if (f.button(napping ? f.nap_words() : "Send code", idle && !napping && has_email)) a.send_code();
        f.y += 46;
    } else {
        if (f.code_field()) a.verify_code();
        if (f.button("Verify code", idle && six_digits(a.code))) a.verify_code();
        f.y += 62;
        resend(f.ui, f.card_cx, f.y, a, false);
        f.y += 10;
    }
    f.trouble(f.y + 12);
    f.y += 20;
    if (footer2(f.ui, "New to Kavro?", "Create an account", f.card_cx, f.y)) {
        to_view(a, SignInView::Create, Sent::Keep);
    }
    f.y += 28;
}

// Creating an account.
void create_form(Form& f) {
    AccountUi& a = f.a;
    const bool idle = !a.busy;
    const bool napping = f.napping();
    const bool has_email = !trimmed(a.email).empty();
    f.heading("Create your account");
    f.field("Full name", a.name, "Full name", "user", Spot::Name);
    f.email();
    f.field("Password (8 or more characters)", a.password, "8 or more characters", "lock", Spot::Password, Secret::Yes);
    const bool enabled =
        idle && !napping && !trimmed(a.name).empty() && has_email && kavro_core::utf8::count(a.password) >= 8;
    if (f.button("Create account", enabled)) a.sign_up();
    f.y += 46;
    f.trouble(f.y + 12);
    f.y += 20;
    if (footer2(f.ui, "Already have an account?", "Sign in", f.card_cx, f.y)) {
        to_view(a, SignInView::Password, Sent::Keep);
    }
    f.y += 28;
}

// Confirming a new account's address with the mailed code.
void confirm_form(Form& f) {
    AccountUi& a = f.a;
    const bool idle = !a.busy;
    f.heading("Confirm your email",
              fmt::format("We sent a 6-digit code to {}. Enter it to finish signing up.", trimmed(a.email)));
    if (f.code_field()) a.verify_code();
    if (f.button("Verify code", idle && six_digits(a.code))) a.verify_code();
    f.y += 62;
    resend(f.ui, f.card_cx, f.y, a, false);
    f.y += 28;
    if (f.centred_link("Back")) {
        a.view = SignInView::Create;
        a.notice.reset();
        a.mistake_shown.reset();
    }
    f.y += 30;
}

// Resetting a forgotten password: asking for the code, then the code and the new password.
void reset_form(Form& f) {
    AccountUi& a = f.a;
    const bool idle = !a.busy;
    const bool napping = f.napping();
    const bool has_email = !trimmed(a.email).empty();
    if (!a.code_sent) {
        f.heading("Reset your password", "We’ll email you a 6-digit code to choose a new password.");
        f.email();
        if (f.button("Send code", idle && !napping && has_email)) a.recover();
        f.y += 62;
    } else {
        f.heading("Reset your password", "Enter the code from your email and choose a new password.");
        f.field("Code", a.code, "6-digit code", "shield-check", Spot::Code);
        f.field("New password", a.new_password, "8 or more characters", "lock", Spot::NewPassword, Secret::Yes);
        const bool enabled = idle && six_digits(a.code) && kavro_core::utf8::count(a.new_password) >= 8;
        if (f.button("Set new password", enabled)) a.reset_password();
        f.y += 62;
        resend(f.ui, f.card_cx, f.y, a, true);
        f.y += 28;
    }
    f.trouble(f.y);
    if (f.centred_link("Back")) to_view(a, SignInView::Password);
    f.y += 30;
}

void forms(Form& f) {
    if (const auto* pending = std::get_if<net::MfaPending>(&*f.a.state)) {
        two_step(f, pending->email);
        return;
    }
    switch (f.a.view) {
        case SignInView::Password:
        case SignInView::EmailCode:
            password_form(f);
            break;
        case SignInView::Create:
            create_form(f);
            break;
        case SignInView::ConfirmEmail:
            confirm_form(f);
            break;
        case SignInView::Reset:
            reset_form(f);
            break;
    }
}

// Whether the mascot still moves, so that the screen draws again.
bool face_busy(const face::Face& m, double now) {
    const bool intro = (now - m.born) * 2.4 / m.intro < 2.4;
    const float gaze = std::hypot(m.look.first - m.look_target.first, m.look.second - m.look_target.second);
    const double gesture = std::max({m.shake_at, m.hop_at, m.sweat_at});
    return intro || m.morph < 1 || m.act != Act::Idle || gaze > 0.05f ||
           std::abs(m.closed - (m.eyes_shut ? 1.0f : 0.0f)) > 0.01f ||
           std::abs(m.peek - (m.peeking ? 1.0f : 0.0f)) > 0.01f || (m.wink > 0.001f && m.wink < 0.999f) ||
           now - gesture < 1.7;
}

// Whether the form on show has a password field.
bool has_password_field(const AccountUi& a) {
    if (a.state && std::holds_alternative<net::MfaPending>(*a.state)) return false;
    switch (a.view) {
        case SignInView::Password:
        case SignInView::Create:
            return true;
        case SignInView::Reset:
            return a.code_sent;
        case SignInView::EmailCode:
        case SignInView::ConfirmEmail:
            break;
    }
    return false;
}

// Caps Lock, read while a password field has the focus, and the mascot's gaze: it follows the e-mail being typed
// and covers its eyes on a password, peeking while the password is shown. A reaction still playing keeps the face
// to itself.
void follow_focus(AccountUi& a, std::optional<Spot> was, double now, bool caps_lock) {
    const std::optional<Spot> f = a.focus_spot;
    const bool reacting =
        std::any_of(a.reactions.begin(), a.reactions.end(), [&](const auto& r) { return r.first > now; }) ||
        now - a.mistake_at < 2.8 || a.trouble.has_value();
    if (f == Spot::Password || f == Spot::NewPassword) {
        if (caps_lock && !a.caps) {
            a.say("Caps Lock is on ⇪", false);
            a.face.set_mood(Mood::Surprised);
            a.reactions.emplace_back(now + 0.9, Reaction::Happy);
        }
        a.caps = caps_lock;
    } else if (!has_password_field(a)) {
        // Elsewhere the pill stays beside the password field it was shown for.
        a.caps = false;
    }
    if (reacting) return;
    if (f == Spot::Password || f == Spot::NewPassword) {
        a.face.look_target = {0, 0};
        a.face.eyes_shut = true;
        a.face.peeking = a.show_password;
        if (f != was) a.face.set_mood(Mood::Happy);
    } else if (f == Spot::Email) {
        const auto n = static_cast<float>(kavro_core::utf8::count(a.email));
        a.face.look_target = {std::clamp(0.45f * n - 5, -5.0f, 8.0f), 4};
        a.face.eyes_shut = false;
        if (was != Spot::Email) a.face.set_mood(Mood::Neutral);
    } else if (f != was) {
        a.face.look_target = {0, 0};
        a.face.eyes_shut = false;
        a.face.peeking = false;
        a.face.set_mood(Mood::Happy);
    }
}

// The wide layout's column left of the card: the mascot, the headline, the line under it and three feature rows.
void hero(AccountUi& a, const ui::Ui& ui, float hx, float cy, double now) {
    a.face.paint_with(ui, ACCENT, std::nullopt, hx + 45, cy - 148, 134, now);
    const auto big = fonts::sf(590, 42);
    widgets::paint_wrapped(ui, big, hx, cy - 69, ui::WHITE, "Edit videos", 1e6f);
    widgets::paint_wrapped(ui, big, hx, cy - 23, ui::WHITE, "that ", 1e6f);
    widgets::paint_wrapped(ui, big, hx + widgets::text_width(ui, "that ", big), cy - 23, ACCENT, "move.", 1e6f);
    widgets::readable(ui, {hx, cy - 69, hx + 370, cy + 23}, "Edit videos that move.");
    const auto lead_font = fonts::sf(400, 14.5f);
    constexpr std::string_view LEAD = HERO_LEAD;
    widgets::paint_wrapped(ui, lead_font, hx, cy + 37, ui::Color{0xA5, 0xA5, 0xA5, 255}, LEAD, 370);
    float row = cy + 37 + widgets::wrapped_size(lead_font, LEAD, 370).second + 18;
    const auto row_font = fonts::sf(400, 14);
    for (const std::string_view feature :
         {"Your projects on every device", "Thousands of transitions, effects and fonts", "Works without internet"}) {
        const ui::Rect box{hx, row, hx + 20, row + 20};
        ui::fill_rect(ui, box, alpha(ACCENT, 41), 6);
        icons::paint(ui, box, "check", ui::Color{0xFF, 0x9A, 0x6E, 255}, 13);
        const float h = widgets::wrapped_size(row_font, feature, 1e6f).second;
        widgets::paint_wrapped(ui, row_font, hx + 30, row + 10 - h / 2, ui::Color{0xD8, 0xD8, 0xD8, 255}, feature,
                               1e6f);
        row += 31;
    }
}

// The card under the form: a soft shadow, the translucent fill with its hairline border and a light along the top
// edge, brightest in the middle.
void card_background(const ui::Ui& ui, float left, float top, float bottom) {
    const ui::Rect card{left, top, left + CARD_WIDTH, bottom};
    ui::shadow(ui, card, ui::Color{0, 0, 0, 204}, 20, 0, 30, 80);
    ui::fill_rect(ui, card, alpha(ui::Color{0x0F, 0x0F, 0x0F, 255}, 214), 20);
    ui::stroke_rect(ui, card, alpha(ui::WHITE, 20), 20, 1);
    for (int i = 0; i < 24; ++i) {
        const float fi = static_cast<float>(i);
        const float strength = 1 - std::abs((2 * fi + 1) / 24 - 1);
        ui::line(ui, left + CARD_WIDTH * (0.24f + 0.52f * fi / 24), top + 0.5f,
                 left + CARD_WIDTH * (0.24f + 0.52f * (fi + 1) / 24), top + 0.5f, ACCENT.times(strength), 1);
    }
}

// The mascot's speech bubble with its lower-left corner at (ax, ay) and a tail towards the face; it pops up a
// little larger than its size, settles, and a timed one fades out in its last 0.2 s.
void bubble(const AccountUi& a, const ui::Ui& ui, float ax, float ay, double now) {
    if (!a.said) return;
    const Said& said = *a.said;
    const auto pop = static_cast<float>(std::clamp((now - said.at) / 0.28, 0.0, 1.0));
    const float s = 0.85f + 0.15f * (1 + 2.70158f * std::pow(pop - 1, 3.0f) + 1.70158f * std::pow(pop - 1, 2.0f));
    const float fade = said.keep ? 1.0f : static_cast<float>(std::clamp((said.until - now) / 0.2, 0.0, 1.0));
    const float al = pop * fade;
    if (al <= 0) return;
    auto [words, emoji] = bubble_parts(said.text);
    std::optional<ui::Texture> picture;
    if (!emoji.empty()) picture = widgets::emoji::picture(ui, std::string(emoji), 64);
    const auto font = fonts::sf(590, 13.5f * s);
    const float wrap = 240 * s;
    const auto [tw, th] = widgets::wrapped_size(font, words, wrap);
    const float inner_w = tw + (picture ? 18 * s + 5 : 0);
    const float inner_h = std::max(th, picture ? 18 * s : 0.0f);
    const ui::Rect box{ax, ay - inner_h - 18 * s, ax + inner_w + 26 * s, ay};
    const ui::Color white = ui::WHITE.times(al);
    ui::shadow(ui, box, ui::Color{0, 0, 0, static_cast<std::uint8_t>(std::min(140 * al, 255.0f))}, 14, 0, 10, 30);
    ui::fill_rect(ui, box, white, 14);
    const std::array<std::pair<float, float>, 3> tail{{{ax - 7, ay - 12}, {ax + 4, ay - 22}, {ax + 4, ay - 8}}};
    ui::fill_convex(ui, tail, white);
    const float tx = ax + 13 * s, ty = box.min_y + 9 * s;
    widgets::paint_wrapped(ui, font, tx, ty, ui::Color{0x11, 0x11, 0x11, 255}.times(al), words, wrap);
    if (picture) {
        const float row = font.size;
        const float last_top = ty + th - row;
        const float px = tx + widgets::text_width(ui, rows_of(ui, words, font, wrap).back(), font) + 5;
        const float side = 18 * s;
        ui::image(ui, *picture, {px, last_top + row / 2 - side / 2, px + side, last_top + row / 2 + side / 2}, 0, 0, 1,
                  1, white);
    }
    widgets::readable(ui, box, said.text);
}

// The card's left edge: right of the middle on a wide screen, else centred; a mistake shakes it, three and a half
// swings in half a second, dying away.
float card_left(const AccountUi& a, bool wide, float cx, double now) {
    float left = wide ? cx + 28 : cx - CARD_WIDTH / 2;
    const double shake = 2 * (now - a.card_shake_at);
    if (shake >= 0 && shake < 1) {
        const auto t = static_cast<float>(shake);
        left += 8 * (1 - t) * std::sin(7 * std::numbers::pi_v<float> * t);
    }
    return left;
}

// The frames asked for: the next one while anything moves, the nap's count every quarter second, and the end of
// the celebration on time.
void ask_repaints(const AccountUi& a, const ui::Ui& ui, bool again) {
    auto& window = ui.gui().window();
    if (again) window.repaint_after(std::chrono::milliseconds(16));
    if (a.trouble && std::holds_alternative<trouble::TooMany>(*a.trouble)) {
        window.repaint_after(std::chrono::milliseconds(250));
    }
    if (a.celebrate_until) {
        const auto wait = *a.celebrate_until - AccountUi::Clock::now();
        if (wait > AccountUi::Clock::duration::zero()) {
            window.repaint_after(std::chrono::ceil<std::chrono::milliseconds>(wait));
        }
    }
}

}  // namespace

void sign_in_screen(AccountUi& a, const ui::Ui& root, const theme::Palette& /*palette*/, const ui::Rect& screen) {
    const double now = a.now();
    a.tick(now);
    follow_tab(a, root);
    hold_typing(a);
    a.spots.clear();
    const std::optional<Spot> was_focused = a.focus_spot;
    a.focus_spot.reset();
    const ui::Ui ui = ui::begin_floating(root.gui(), "account-sign-in", screen);
    ui::fill_rect(ui, screen, ui::Color{0, 0, 0, 255});
    const bool dots_moving = dots::paint_mood(ui, screen, a.start_at, a.dots);
    const float cx = screen.center_x();
    const float cy = screen.center_y();
    if (!a.state) {
        icons::logo(ui, icons::square(screen, 56), 56);
        a.focus_spot = was_focused;
        ui::end_floating();
        return;
    }
    // The mascot starts its intro on the screen's first frame.
    if (!a.replayed) {
        a.face.replay(now);
        a.replayed = true;
    }
    a.face.step(now);

    const bool wide = screen.width() >= WIDE_FROM;
    const float left = card_left(a, wide, cx, now);
    const float half = a.card_height > 0 ? a.card_height / 2 : 260;
    const float top = std::max(cy - half, screen.min_y + 20);
    const float card_cx = left + CARD_WIDTH / 2;

    // The card's height is known once the form is laid out: its background is painted then, on the list's back
    // channel, so that it lies under everything painted from here on.
    ImDrawList* list = ui::detail::draw_list(ui);
    ImDrawListSplitter layers;
    layers.Split(list, 2);
    layers.SetCurrentChannel(list, 1);
    const float hx = cx - 418;
    if (wide) {
        hero(a, ui, hx, cy, now);
    } else {
        a.face.paint_with(ui, ACCENT, std::nullopt, card_cx, top + 80, 96, now);
    }
    Form f{a, ui, left + 30, top + (wide ? 32.0f : 144.0f), card_cx, now, std::nullopt, was_focused};
    forms(f);
    if (a.notice) f.y += para(ui, *a.notice, rgb(0x88, 0x88, 0x88), f.x, f.y, 330) + 4;
    a.focus_spot = f.focused;
    const float bottom = f.y + 20;
    const auto focused_password = a.focus_spot == Spot::Password || a.focus_spot == Spot::NewPassword;
    follow_focus(a, was_focused, now, focused_password && ui.gui().window().caps_lock());
    layers.SetCurrentChannel(list, 0);
    card_background(ui, left, top, bottom);
    layers.Merge(list);
    bool again = dots_moving || face_busy(a.face, now) || a.said.has_value() || now - a.card_shake_at < 0.6;
    if (std::abs(bottom - top - a.card_height) > 0.5f) {
        a.card_height = bottom - top;
        again = true;
    }
    if (wide) {
        bubble(a, ui, hx + 118.7f, cy - 172.12f, now);
    } else {
        bubble(a, ui, card_cx + 54, top + 60, now);
    }
    ask_repaints(a, ui, again);
    ui::end_floating();
}

std::pair<std::string_view, std::string_view> bubble_parts(std::string_view line) {
    const auto space = line.rfind(' ');
    if (space == std::string_view::npos) return {line, {}};
    const std::string_view tail = line.substr(space + 1);
    for (std::size_t at = 0; at < tail.size();) {
        const auto [c, next] = kavro_core::utf8::decode(tail, at);
        if ((c >= 0x2600 && c <= 0x27BF) || c >= 0x1F000) return {line.substr(0, space), tail};
        at = next;
    }
    return {line, {}};
}

std::tuple<float, float, float> face_place(const ui::Rect& screen, float card_top) {
    const float cx = screen.center_x();
    if (screen.width() >= WIDE_FROM) return {cx - 418 + 45, screen.center_y() - 148, 134};
    return {cx, card_top + 80, 96};
}

void splash_at(const ui::Ui& ui, const ui::Rect& screen, splash::SplashFace* face, double t) {
    ui::fill_rect(ui, screen, ui::Color{0, 0, 0, 255});
    (void)dots::paint_at_mood(ui, screen, dots::SNAKES, Dots{}, t);
    if (face != nullptr) {
        face->play(t);
        face->face.paint_with(ui, chat::faces::ORANGE, std::nullopt, screen.center_x(), screen.center_y(),
                              SPLASH_FACE_SIZE, t);
    }
    const float half = SPLASH_FACE_SIZE / 2;
    widgets::readable(
        ui, {screen.center_x() - half, screen.center_y() - half, screen.center_x() + half, screen.center_y() + half},
        "Kavro");
}

void splash_screen(AccountUi& a, const ui::Ui& root, const ui::Rect& screen) {
    const auto since = a.splash_start.value_or(AccountUi::Clock::now());
    const double t = std::max(std::chrono::duration<double>(AccountUi::Clock::now() - since).count(), 0.0);
    const ui::Ui ui = ui::begin_floating(root.gui(), "account-splash", screen);
    splash_at(ui, screen, a.splash ? &*a.splash : nullptr, t);
    ui::end_floating();
    ui.gui().window().repaint_after(std::chrono::milliseconds(16));
}

void offline_pill(const ui::Ui& ui, bool night, const ui::Rect& rect) {
    const auto font = fonts::sf(510, 11.5f);
    const float w = widgets::text_width(ui, OFFLINE_PILL, font) + 24;
    const float cx = rect.center_x();
    const float c = rect.min_y + 18;
    const ui::Rect pill{cx - w / 2, c - 12, cx + w / 2, c + 12};
    ui::fill_rect(ui, pill, night ? ui::Color{38, 38, 38, 255} : ui::Color{237, 237, 237, 255}, 12);
    widgets::text(ui, widgets::CENTER, OFFLINE_PILL, font,
                  night ? ui::Color{148, 148, 148, 255} : ui::Color{102, 102, 102, 255}, cx, c, w);
    ui.gui().a11y().add(
        {ui.id_of("account-offline"), ui::a11y::Role::Label, std::string(OFFLINE_PILL), pill, false, std::nullopt});
}

}  // namespace kavro_editor::account
