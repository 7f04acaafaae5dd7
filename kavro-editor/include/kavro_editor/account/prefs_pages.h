#pragma once
// The editor preference pages of the settings sheet: Editing, Projects, Performance and Look work on a copy of
// the edit settings (or on the look's two preferences) and hand clicks on acts back as a `PageAct`.
// The Shortcuts page of the settings sheet: one key box per action of the key table, grouped, where a person
// clicks a box and presses the new keys; `record_key` turns a frame's presses into the recorded combination or a
// refusal. The page works on a copy of the user's keymap and hands back what it asks for as a `ShortcutAct`;
// `apply` carries acts and recordings out on the keymap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/storage.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_os::window {
class Context;
}

namespace kavro_editor::account::prefs_pages {

/// What a preference page did in a frame.
struct PageOut {
    float height = 0;            ///< from the page's top to 14 points below its last card
    bool changed = false;        ///< the working edit settings changed
    std::optional<PageAct> act;  ///< what the sheet is asked to do
};

/// The Editing page: timeline steps, the player clock, what new projects start with, export notices. Edits
/// `edit` and `frames_clock` (true: frames) in place.
PageOut editing_page(const ui::Ui& ui, const theme::Palette& p, prefs::EditSettings& edit, bool& frames_clock, float x,
                     float y, float width);
/// The Projects page: the folders, copying media in, the space used (none: not measured yet) and the cache limits.
PageOut projects_page(const ui::Ui& ui, const theme::Palette& p, const std::filesystem::path& projects,
                      const std::filesystem::path& data, prefs::EditSettings& edit,
                      const std::optional<storage::Usage>& usage, float x, float y, float width);
/// The Performance page: playback copies, the player's frame memory, the encoder and the sound output among
/// `devices`; `copies` is the bytes of the smooth-playback copies (none: not measured yet).
PageOut performance_page(const ui::Ui& ui, const theme::Palette& p, prefs::EditSettings& edit,
                         const std::vector<std::string>& devices, std::optional<std::uint64_t> copies, float x, float y,
                         float width);
/// The Look page under `title`: the night or light theme and the size of everything (`scale`).
PageOut look_page(const ui::Ui& ui, const theme::Palette& p, std::string_view title, bool night, float scale, float x,
                  float y, float width);

/// The page's part of the settings sheet's state.
struct KeysUi {
    std::optional<std::string> key_note;   ///< a message line under the group pills
    std::uint8_t key_group = 0;            ///< the group shown, 0–6 (above 6: the seventh)
    std::optional<std::string> recording;  ///< the action whose key is being recorded
};

/// What the page asks of the sheet, at most one per frame.
struct ShortcutAct {
    enum class Kind : std::uint8_t { ApplySet, ResetAll, ResetOne };
    Kind kind = Kind::ResetAll;
    int set = 0;     ///< ApplySet: the key set, 0–3
    std::string id;  ///< ResetOne: the action
};

/// Draws the page from (x, y) over `width`; its height (a 14-point gap at the end included) and what was asked.
std::pair<float, std::optional<ShortcutAct>> shortcuts_page(const ui::Ui& ui, const theme::Palette& p,
                                                            const editor::keymap::Keymap& keymap, KeysUi& page, float x,
                                                            float y, float width);

/// What a recording came to: a combination, or a refusal message (empty: cancelled with Escape).
struct Recorded {
    std::optional<std::string> combo;
    std::string refusal;
};
/// Takes this frame's presses up to the first that decides: Escape alone cancels, a combination the system keeps
/// is refused, any other named key is recorded. Presses used leave the input; none decided: none.
[[nodiscard]] std::optional<Recorded> record_key(kavro_os::window::Context& window);

/// The keymap after an act.
[[nodiscard]] editor::keymap::Keymap apply(editor::keymap::Keymap keymap, const ShortcutAct& act);
/// Ends a recording of `page.recording` with its result: a combination becomes that action's only key (and the
/// latest change); a refusal becomes the note. The keymap after it, and the toast to show (none for a refusal).
[[nodiscard]] std::pair<editor::keymap::Keymap, std::optional<std::string>> apply(editor::keymap::Keymap keymap,
                                                                                  KeysUi& page,
                                                                                  const Recorded& recorded);

}  // namespace kavro_editor::account::prefs_pages
