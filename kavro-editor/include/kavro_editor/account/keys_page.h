#pragma once
// The Keys page of the settings sheet: the user's own keys for stock sites, sounds and voices, in three cards,
// each key masked, with Add, Edit and Remove. The page only draws and says what was asked; the sheet writes the
// key into the key store off the frame (the keyring may take its time) and shows the sentence that comes back.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_net/keys.h"

namespace kavro_editor::account::settings {

/// No key row.
inline constexpr std::uint8_t NO_KEY = 255;

/// The page's part of the settings sheet's state: what is typed, and the row whose entry box (or removal
/// question) is open. At most one of the two rows is set.
struct KeyEdit {
    std::string key_text;
    std::uint8_t key_editing = NO_KEY;
    std::uint8_t key_removing = NO_KEY;
    /// Closes the entry box and the question and forgets what was typed.
    void reset() {
        key_text.clear();
        key_editing = NO_KEY;
        key_removing = NO_KEY;
    }
};

/// One row of the service key table: the store's field and what the page says of it.
struct KeyService {
    kavro_net::keys::KeyField field;
    std::string_view description;
};
/// The table in the store's order (its index is the field's value).
[[nodiscard]] std::span<const KeyService> key_services();

/// A card of the page: its title, its icon and its rows (indexes of `key_services`).
struct KeyGroup {
    std::string_view title;
    std::string_view icon;
    std::span<const std::uint8_t> keys;
};
/// "Stock pictures", "Music & sounds" and "Voice"; the AI keys are edited on the AI pages.
[[nodiscard]] std::span<const KeyGroup> key_groups();

/// The Freesound row's description in a copy of Kavro with no account server, where nothing comes without a key:
/// what the Audio tab's search says there too.
inline constexpr std::string_view NO_SERVER_SOUNDS =
    "Music and sounds \u2014 this copy of Kavro has no account server, so the Audio tab searches only with your own "
    "Freesound or Openverse keys.";

/// How this run keeps and uses the keys the page shows.
struct KeysRun {
    std::string_view keeping;  ///< the sentence of how keys are kept here; empty for the keyring
    bool no_server = false;    ///< no account server: music and sounds come only with the user's own keys
};

/// The description of the row `index` in `run`: the table's, or `NO_SERVER_SOUNDS` for Freesound with no server.
[[nodiscard]] std::string_view key_description(std::uint8_t index, const KeysRun& run);

/// The row's title: "{label} key", or the label alone for the two Openverse halves.
[[nodiscard]] std::string key_title(std::uint8_t index);
/// The line under the title: the description (`description` when not empty, else the table's), with " · key " and
/// the masked key once one is stored.
[[nodiscard]] std::string key_line(std::uint8_t index, const kavro_net::keys::OwnKeys& keys,
                                   std::string_view description = {});
/// "{label} key saved." / "{label} saved."
[[nodiscard]] std::string saved_notice(std::uint8_t index);
/// "{label} key removed." / "{label} removed."
[[nodiscard]] std::string removed_notice(std::uint8_t index);

/// A write the page asks for: `text` stored under `field` (empty: the key removed), and the sentence to show when
/// the store took it.
struct KeyWrite {
    kavro_net::keys::KeyField field;
    std::string text;
    std::string notice;
};

/// What the page did in a frame: the height it used and the write asked for, if any.
struct KeysOut {
    float height = 0;
    std::optional<KeyWrite> write;
};

/// One key's row at (x, y) over `width`: its title, its line (with `description` in place of the table's when not
/// empty), Add or Edit and Remove, and, when open, its entry box or its removal question; a write asked for goes
/// into `write`. The height used.
float key_row(const ui::Ui& ui, const theme::Palette& p, const kavro_net::keys::OwnKeys& keys, std::uint8_t index,
              KeyEdit& edit, std::optional<KeyWrite>& write, float x, float y, float width,
              std::string_view description = {});

/// Draws the page's cards from (x, y) over `width`. `keys` is what the store holds (none: not read yet, the page
/// says it is reading); `run` says how keys are kept and used here.
KeysOut keys_page(const ui::Ui& ui, const theme::Palette& p, const std::optional<kavro_net::keys::OwnKeys>& keys,
                  const KeysRun& run, KeyEdit& edit, float x, float y, float width);

}  // namespace kavro_editor::account::settings
