// The account menu under the avatar, the avatar itself, the recent sign-ins' words and the photo's crop.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "kavro_core/base64.h"
#include "kavro_core/data_url.h"
#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/picture.h"
#include "kavro_os/fs.h"

namespace kavro_editor::account {

namespace settings {
std::string qr_svg(std::string_view data_url) { return kavro_core::data_url::payload(data_url); }
}  // namespace settings

// Called while drawing: it paints the menu and handles its clicks in the same pass. The menu hangs
// 8 below the anchor with their right edges in line.
void account_menu(AccountUi& a, const ui::Ui& root, const theme::Palette& p, const ui::Rect& anchor,
                  services::Sheets& sheets) {
    if (!a.menu_open) return;
    constexpr float W = 240;
    // 222 has room for four rows: they start at 66, are 38 apart and 36 high, so the last ends at
    // 216 with 6 to spare. Without a server the sign-out row is left out and one step of 38 comes
    // off.
    const float H = a.no_server ? 222 - 38 : 222;
    const ui::Rect r{anchor.max_x - W, anchor.max_y + 8, anchor.max_x, anchor.max_y + 8 + H};
    const ui::Ui ui = ui::begin_floating(root.gui(), "account-menu", r);
    ui::fill_rect(ui, r, p.card, 12);
    ui::stroke_rect(ui, r, p.line, 12, 1);
    const AccountUser* user = a.user();
    // Without an account server nobody can be signed in: the menu says so and offers the pages, not a sign-out.
    const std::string_view who = a.no_server ? "Not signed in" : user != nullptr ? std::string_view(user->name) : "";
    const std::string_view sub = a.no_server       ? "No account server is set up"
                                 : user != nullptr ? std::string_view(user->email)
                                                   : "";
    widgets::text(ui, widgets::LEFT_CENTER, who, fonts::jk(700, 14), p.text, r.min_x + 14, r.min_y + 22, W - 28);
    widgets::text(ui, widgets::LEFT_CENTER, sub, fonts::sf(400, 12), p.muted, r.min_x + 14, r.min_y + 42, W - 28);
    ui::fill_rect(ui, {r.min_x, r.min_y + 60, r.max_x, r.min_y + 61}, p.line);
    bool chosen = false;
    // A negative page marks the sign-out item, other values are the settings page to open. Rows
    // are placed by their index even when an item is skipped, so the sign-out item has to stay
    // last or a gap would show.
    for (std::size_t i = 0; i < MENU_ITEMS.size(); ++i) {
        const MenuItem& m = MENU_ITEMS[i];
        if (a.no_server && m.page < 0) continue;
        const float top = r.min_y + 66 + 38 * static_cast<float>(i);
        const ui::Rect item{r.min_x + 6, top, r.max_x - 6, top + 36};
        const auto hit = widgets::hit(ui, item, ui.id_of("account-menu", m.label), m.label, widgets::Sense::Click);
        if (hit.hovered) ui::fill_rect(ui, item, p.hover, 8);
        const float cx = r.min_x + 24;
        icons::paint(ui, {cx - 8, item.center_y() - 8, cx + 8, item.center_y() + 8}, m.icon, p.muted, 16);
        widgets::text(ui, widgets::LEFT_CENTER, m.label, fonts::sf(510, 13), p.text, r.min_x + 42, item.center_y(),
                      W - 56);
        if (hit.clicked) {
            chosen = true;
            a.menu_open = false;
            if (m.page < 0) {
                a.sign_out();
            } else {
                sheets.open_settings(m.page);
            }
        }
    }
    ui::end_floating();
    // A press outside closes the menu, but not one on the anchor, so this check does not interfere
    // with what the anchor does with that press. A press without a known position counts as
    // outside.
    if (!chosen && ui::pointer_pressed()) {
        const auto at = ui::pointer();
        const auto inside = [&](const ui::Rect& b) {
            return at && at->first >= b.min_x && at->first <= b.max_x && at->second >= b.min_y && at->second <= b.max_y;
        };
        if (!inside(r) && !inside(anchor)) a.menu_open = false;
    }
}

}  // namespace kavro_editor::account

namespace kavro_editor::account {

// Takes the first and last word and ignores those between: "one two three" gives "OT", a single
// word gives one initial, and an empty or blank name gives "?".
std::string initials(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && blank(name[i])) ++i;
        const std::size_t from = i;
        while (i < name.size() && !blank(name[i])) ++i;
        // Trailing blanks end the loop with an empty word. It must not be stored, as the first
        // character is read below without a check.
        if (i > from) words.push_back(name.substr(from, i - from));
    }
    if (words.empty()) return "?";
    // The first character of a word in upper case, by the full mapping ("ß" gives "SS").
    const auto first = [](std::string_view w) {
        const auto lead = static_cast<unsigned char>(w.front());
        // The lead byte tells how long a UTF-8 character is: 0xC3, which begins "é", gives 2. A
        // stray continuation byte counts as one, and the limit to the word's size covers a
        // character that is cut short.
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return editor::effects::capitalised(w.substr(0, std::min(n, w.size())));
    };
    return words.size() == 1 ? first(words.front()) : first(words.front()) + first(words.back());
}

// Shows the photo if it decodes, otherwise the initials on an accent disc, or the bare disc when
// nobody is signed in.
void avatar(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, textures::Textures& textures, const ui::Rect& r) {
    const float radius = r.width() / 2;
    // The encoded photo is kept between calls and built just while the URL is empty. Code that
    // replaces one photo with another must therefore clear the URL, or the old picture stays.
    if (a.photo && a.photo_url.empty()) a.photo_url = "data:image/jpeg;base64," + kavro_core::base64::encode(*a.photo);
    if (!a.photo) a.photo_url.clear();
    if (!a.photo_url.empty()) {
        // Decoded once; a photo that does not decode is remembered as such and the initials show.
        if (const auto t = textures.data_url(ui.gui(), a.photo_url)) {
            textures::paint_cover(ui, *t, r, radius, 1);
            return;
        }
    }
    ui::fill_rect(ui, r, p.accent, radius);
    const AccountUser* user = a.user();
    if (user == nullptr) return;
    widgets::text(ui, widgets::CENTER, initials(user->name), fonts::jk(700, 0.75f * radius), ui::WHITE, r.center_x(),
                  r.center_y(), r.width());
}

// Gives the first n bytes with "T" turned into a space, so "abcT12" cut at 5 becomes "abc 1". Text
// shorter than n gives nothing rather than a partial time.
std::string time_cut(std::string_view text, std::size_t n) {
    if (text.size() < n) return {};
    // A cut inside a character (a continuation byte next) shows nothing.
    if (text.size() > n && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) return {};
    std::string out(text.substr(0, n));
    std::replace(out.begin(), out.end(), 'T', ' ');
    return out;
}

// Unknown codes fall back to "Account change", so a new kind of event still gets a line. A missing
// detail equals none of the words compared and ends there too.
std::string_view event_words(std::string_view action, std::optional<std::string_view> detail) {
    if (action == "sign_in") {
        if (detail == "sign_up") return "Account created";
        if (detail == "email_code") return "Signed in with an email code";
        if (detail == "reset_code") return "Signed in with a password reset code";
        if (detail == "password") return "Signed in with password";
        return "Account change";
    }
    // The views point to string literals, so the result stays valid after the call. Keep the array
    // size equal to the number of entries: a larger size adds empty pairs, and an empty action
    // would match one.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> WORDS{{
        {"sign_out", "Signed out"},
        {"mfa_enabled", "2-step verification turned on"},
        {"mfa_verified", "2-step code entered"},
        {"mfa_disabled", "2-step verification turned off"},
        {"mfa_recovery_used", "Recovery code used (2-step turned off)"},
        {"recovery_codes_renewed", "New recovery codes made"},
        {"name_changed", "Name changed"},
        {"photo_changed", "Photo changed"},
        {"photo_removed", "Photo removed"},
        {"password_changed", "Password changed"},
        {"signed_out_device", "A device was signed out"},
        {"signed_out_others", "All other devices were signed out"},
        {"signed_out_by_admin", "Signed out everywhere by Kavro"},
        {"blocked_by_admin", "Blocked by Kavro"},
        {"unblocked_by_admin", "Unblocked by Kavro"},
    }};
    for (const auto& [code, words] : WORDS) {
        if (code == action) return words;
    }
    return "Account change";
}

// Turns a picture of any readable format into a 256 × 256 JPEG of at most PHOTO_BYTES. Pictures
// without width or height are refused before the scaling.
tl::expected<std::string, PhotoError> square_photo(std::string_view bytes) {
    namespace picture = kavro_media::picture;
    const auto decoded =
        picture::load_picture(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), UINT32_MAX);
    if (!decoded || decoded->width == 0 || decoded->height == 0) {
        return tl::make_unexpected(PhotoError{PhotoError::Code::Unreadable, std::string(PHOTO_UNREADABLE)});
    }
    const auto square = picture::fill(*decoded, 256, 256);
    // Goes from the best quality down and keeps the first result that fits, so quality is given up
    // just as far as needed. A failed encoding is passed over like one that is too big, and both
    // end in the too-large error.
    for (const int quality : {88, 75, 60}) {
        auto jpeg = picture::jpeg(square, quality);
        if (jpeg && jpeg->size() <= PHOTO_BYTES) return std::move(*jpeg);
    }
    return tl::make_unexpected(PhotoError{PhotoError::Code::TooLarge, std::string(PHOTO_TOO_LARGE)});
}

// Cancelling the dialog leaves everything as it was, including an earlier error message.
void photo_flow(AccountUi& a, editor::Dialogs& dialogs) {
    const auto path = dialogs.pick_picture();
    if (!path) return;
    // Pictures larger than any photo worth sending are not read.
    const auto bytes = kavro_os::read_all(*path, std::uint64_t{64} << 20);
    if (!bytes) {
        a.error = std::string(PHOTO_UNREADABLE);
        return;
    }
    auto photo = square_photo(*bytes);
    if (!photo) {
        a.error = photo.error().sentence;
        return;
    }
    // The old error goes once a photo is ready to send. The type is fixed because square_photo has
    // re-encoded the picture as JPEG, whatever format was picked.
    a.error.reset();
    a.start(Job::SetPhoto, {std::move(*photo), "image/jpeg"});
}

}  // namespace kavro_editor::account
