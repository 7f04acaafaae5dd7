#pragma once
// Release notes on screen: the notes this program comes with, the small text widgets the updater's screens draw
// with (`small_button`, `para`, `words`), the sections of one version ("New", "Improved", "Fixed") and the window
// that shows notes over the whole application. Everything here runs on the UI thread inside a frame and keeps no
// state of its own between frames; what must last (the open view, the earlier versions unfolded) is `UpdateUi`.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_core/changelog.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/updates/beta.h"
#include "kavro_editor/updates/card.h"
#include "kavro_net/update/status.h"

namespace kavro_os::window {
class Context;
}

namespace kavro_editor::updates {

/// The release notes compiled into the program, newest version first.
[[nodiscard]] std::string_view release_notes();

}  // namespace kavro_editor::updates

namespace kavro_editor::updates::ui {

using Ui = kavro_editor::ui::Ui;
using Rect = kavro_editor::ui::Rect;
using Color = kavro_editor::ui::Color;

/// What notes with no version to show say.
inline constexpr std::string_view NO_NOTES = "No notes came with this version.";

/// Styles of `small_button`.
enum class ButtonStyle { Primary = 0, Secondary = 1, Quiet = 2 };

/// A button 30 points high (`widgets::small_button_width` wide) with its top-left corner at (x, y); true when clicked
/// in this frame (never when disabled).
bool small_button(const Ui& ui, const theme::Palette& p, std::string_view label, ButtonStyle style, bool enabled,
                  float x, float y);
/// `text` wrapped at `width` from (x, y), recorded as readable; its height.
float para(const Ui& ui, std::string_view text, const fonts::FontId& font, Color colour, float x, float y, float width);
/// One unwrapped line of `text` starting at x and centred vertically on y, recorded as readable.
void words(const Ui& ui, std::string_view text, const fonts::FontId& font, Color colour, float x, float y);

/// The colour of a section heading of `kind`.
[[nodiscard]] Color kind_colour(kavro_core::changelog::ChangeKind kind);
/// The heading of a section of `kind`: "New", "Improved" or "Fixed".
[[nodiscard]] std::string_view kind_heading(kavro_core::changelog::ChangeKind kind);

/// Draws the sections of one version top-down from (x, y): each kind's heading in its colour, then a bullet per
/// item with its bold title before its text. `compact` is the smaller form (the about page, older versions).
/// Returns the height used (0 for no sections).
float sections(const Ui& ui, const theme::Palette& p, const std::vector<kavro_core::changelog::ChangeSection>& list,
               bool compact, float x, float y, float width);

/// The notes of every version, the program's own.
struct AllNotes {
    bool operator==(const AllNotes&) const = default;
};
/// The notes of the update on offer (the update card's "What’s new").
struct Update {
    bool operator==(const Update&) const = default;
};
/// The notes of the version that has just been installed, shown by themselves once after an update.
struct AfterUpdate {
    std::string version;
    std::optional<std::string> notes;
    bool operator==(const AfterUpdate&) const = default;
};
/// Which release notes the window shows.
using NotesView = std::variant<AllNotes, AfterUpdate, Update>;

/// The window's title, its line under the title (none) and the notes text it reads for `view`.
struct NotesText {
    std::string title;
    std::optional<std::string> sub_line;
    std::optional<std::string> notes;
};
/// `status` is the updater's (the notes and version of an update on offer); `busy`: work is running that an update
/// must not cut short.
[[nodiscard]] NotesText notes_text(const NotesView& view, const kavro_net::update::UpdateStatus& status, bool busy);

/// What the window did in a frame.
struct NotesReport {
    bool closed = false;   ///< "OK" or Escape
    bool install = false;  ///< "Restart to update" (the notes of a ready update)
};
/// The window's rectangle on `screen`: centred, min(width − 40, 520) wide and min(height − 120, 560) high.
[[nodiscard]] Rect notes_rect(const Rect& screen);
/// Draws the notes window of `view` over `screen`, taking every click behind it; `earlier` is whether the older
/// versions are unfolded (flipped by their line). `escaped` (Escape pressed in this frame) closes it like "OK".
/// The notes of a ready update offer "Restart to update", greyed while `busy`.
NotesReport notes_window(const Ui& ui, const theme::Palette& p, const Rect& screen, const NotesView& view,
                         const kavro_net::update::UpdateStatus& status, bool busy, bool& earlier, bool escaped);
/// While the window is open nothing behind it takes keys: takes every press of this frame out of the input and
/// tells whether Escape was among them.
bool take_keys(kavro_os::window::Context& window);

/// The application's release-notes state, for the whole run and never saved.
struct UpdateUi {
    beta::BetaUi beta;              ///< the beta window
    std::optional<NotesView> open;  ///< the notes on screen
    bool earlier = false;           ///< the older versions are unfolded
    bool notes_checked = false;     ///< the notes of a new version were offered in this run
    CardMemory card;                ///< the update card
};

}  // namespace kavro_editor::updates::ui
