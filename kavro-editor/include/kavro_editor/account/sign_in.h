#pragma once
// The sign-in screen (password, e-mailed code, new account, confirming the address, password reset and the
// two-step forms), the offline pill, and the Account and Security pages of the settings sheet.

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/services.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::account {

/// Draws the sign-in screen over `screen` and starts the calls its buttons ask for.
void sign_in_screen(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, const ui::Rect& screen);
/// A said line's text and its emoji for the mascot's bubble: the part after the last space when it holds a character
/// of U+2600–U+27BF or from U+1F000 on is the emoji, shown as a picture; otherwise there is none.
[[nodiscard]] std::pair<std::string_view, std::string_view> bubble_parts(std::string_view line);
/// Where the sign-in screen puts its mascot in `screen` with the card's top at `card_top`: centre x, centre y, size.
[[nodiscard]] std::tuple<float, float, float> face_place(const ui::Rect& screen, float card_top);

/// The side of the splash face, in points.
inline constexpr float SPLASH_FACE_SIZE = 150;
/// One frame of the splash at `t` seconds since it started: the dots field on black and, when there is one, the
/// splash face played to `t`, 150 points at the centre.
void splash_at(const ui::Ui& ui, const ui::Rect& screen, splash::SplashFace* face, double t);
/// The splash over `screen` for the account's splash clock; asks for the next frame.
void splash_screen(AccountUi& account, const ui::Ui& ui, const ui::Rect& screen);

/// The text of the offline pill.
/// The line under the sign-in screen's headline; each computer's build names the computers it runs on.
#ifdef __APPLE__
inline constexpr std::string_view HERO_LEAD = "The video editor for Mac and iPad \u2014 fast, offline, yours.";
#else
inline constexpr std::string_view HERO_LEAD = "The video editor for Linux \u2014 fast, offline, yours.";
#endif
inline constexpr std::string_view OFFLINE_PILL = "Offline — signed in on this computer";
/// The pill shown at the top of `rect` while the user is signed in on a session the server could not confirm.
void offline_pill(const ui::Ui& ui, bool night, const ui::Rect& rect);

/// The settings sheet's Account page at (x, y), `width` wide; its height.
/// `cloud` is the account backup, whose switch and space used the page shows while it runs; `textures` makes the
/// photo's picture; "Upload" sets `pick_photo` for the sheet to ask for a picture after the frame.
float account_page(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width,
                   services::Cloud& cloud, textures::Textures& textures, bool& pick_photo);

/// The letters shown for a name without a photo: "?" for no word, else the first character of the first word and
/// of the last (when there are two or more), in upper case by the full mapping.
[[nodiscard]] std::string initials(std::string_view name);
/// The account picture in `r`: the photo as a disc, else the user's initials on the accent (nothing on it while
/// signed out).
void avatar(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, textures::Textures& textures,
            const ui::Rect& r);

/// The sentence of an account that could not be loaded, with "Try again" under it.
inline constexpr std::string_view LOAD_FAILED = "Couldn\u2019t load your account. Check the internet connection.";
/// The sentences of a photo that cannot be used.
inline constexpr std::string_view PHOTO_UNREADABLE = "Choose a JPEG, PNG or WebP picture.";
inline constexpr std::string_view PHOTO_TOO_LARGE = "The picture is too large.";
/// The most bytes of the photo sent to the server.
inline constexpr std::size_t PHOTO_BYTES = 262'144;
/// Why a picture cannot be the photo: it does not read as a picture, or no quality fits `PHOTO_BYTES`; with the
/// sentence the page shows.
struct PhotoError {
    enum class Code : std::uint8_t { Unreadable, TooLarge };
    Code code = Code::Unreadable;
    std::string sentence;
    bool operator==(const PhotoError&) const = default;
};
/// The photo to upload made from a picture file's bytes: the centred square, 256 × 256, as a JPEG of quality 88,
/// 75 or 60, the first of at most `PHOTO_BYTES`; else `PHOTO_UNREADABLE` or `PHOTO_TOO_LARGE`.
[[nodiscard]] tl::expected<std::string, PhotoError> square_photo(std::string_view bytes);
/// Asks for a picture and starts its upload, or says why it cannot be used (on the page's error line).
void photo_flow(AccountUi& account, editor::Dialogs& dialogs);
/// The words of a security event.
[[nodiscard]] std::string_view event_words(std::string_view action, std::optional<std::string_view> detail);
/// The first `n` bytes of a server time with "T" as a space; empty when shorter or cut inside a character.
[[nodiscard]] std::string time_cut(std::string_view text, std::size_t n);
/// The settings sheet's Security page (password, two-step verification, signed-in computers); its height.
float security_page(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width);

namespace settings {
/// The bytes of the QR picture the server sends with a two-step set-up: the payload of its "qrCode" data address
/// (an SVG document); empty when the address holds none.
[[nodiscard]] std::string qr_svg(std::string_view data_url);
}  // namespace settings

/// An item of the account menu: its label, the icon painted before it and the settings page it opens (-1 signs out).
struct MenuItem {
    std::string_view label;
    std::string_view icon;
    int page;
};
inline constexpr std::array<MenuItem, 4> MENU_ITEMS{{
    {"Account", "user", 5},
    {"Security", "shield", 6},
    {"Keys", "key-round", 7},
    {"Sign out", "log-out", -1},
}};

/// The account menu under the account photo `anchor` while `account.menu_open`: who is signed in, the Account,
/// Security and Keys pages, and signing out. A click outside it and the photo closes it.
void account_menu(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, const ui::Rect& anchor,
                  services::Sheets& sheets);

}  // namespace kavro_editor::account
