#pragma once
// The Shortcuts page of the settings sheet: one key box per action of the key table, grouped, where a person
// clicks a box and presses the new keys; `record_key` turns a frame's presses into the recorded combination or a
// refusal. The page works on a copy of the user's keymap and hands back what it asks for as a `ShortcutAct`;
// `apply` carries acts and recordings out on the keymap.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_os::window {
class Context;
}

namespace kavro_editor::account::prefs_pages {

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
