/*
 * Resolves key combinations to actions and actions to the keys and labels shown for them. A Keymap
 * stores only the actions that differ from the built-in table, plus the order in which they were
 * changed. Looking up a combination tries the changed actions from the latest back, then the table
 * rows nobody changed, so `keys` and `order` have to name the same actions; set_key, clean and
 * apply_set each leave them that way. One keymap is in force for the whole process, copied in and
 * out under a lock, and the menu and shortcut labels are read from such a copy.
 */
#include "kavro_editor/editor/keymap.h"

#include "kavro_os/key_names.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "kavro_core/json.h"
#include "kavro_core/preferences.h"

#include "editor/keymap_rows.h"

namespace kavro_editor::editor::keymap {
namespace {

using detail::has;
using detail::set_rows;
using detail::SetRow;

// The names known_key accepts by exact match; letters, digits and function keys are matched by
// their pattern instead.
constexpr std::string_view NAMED[] = {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Escape",      "Backspace",
                                      "Enter",     "Space",      "Delete",  "Home",      "End",         "PageUp",
                                      "PageDown",  "Comma",      "Period",  "Slash",     "Backslash",   "Semicolon",
                                      "Quote",     "Minus",      "Equal",   "Backquote", "BracketLeft", "BracketRight"};

// Takes a bare key name without modifiers, and case matters: KeyA passes, Keya does not.
bool known_key(std::string_view name) {
    if (name.size() == 4 && name.starts_with("Key")) {
        return name[3] >= 'A' && name[3] <= 'Z';
    }
    if (name.size() == 6 && name.starts_with("Digit")) {
        return name[5] >= '0' && name[5] <= '9';
    }
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F') {
        const auto rest = name.substr(1);
        // A leading zero is refused, so F1 has one spelling and F01 is unknown. F13 gets past this
        // test and fails the range check below.
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }) && rest[0] != '0') {
            const int n = rest.size() == 1 ? rest[0] - '0' : (rest[0] - '0') * 10 + (rest[1] - '0');
            return n >= 1 && n <= 12;
        }
        return false;
    }
    return std::find(std::begin(NAMED), std::end(NAMED), name) != std::end(NAMED);
}

// The keymap in force. Readers copy it out under the shared lock and never hold the lock while they work.
std::shared_mutex current_lock;
Keymap current_keymap;

}  // namespace

const Def* def(std::string_view id) {
    for (const Def& row : table()) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// An entry with an empty list means the action was left without a key; only a missing entry falls
// back to the table.
std::vector<std::string> Keymap::keys_of(std::string_view id) const {
    if (const auto it = keys.find(id); it != keys.end()) {
        return it->second;
    }
    if (const Def* row = def(id)) {
        return {row->keys.begin(), row->keys.end()};
    }
    return {};
}

// Only the first combination is shown, even when the action has several.
std::string Keymap::label_of(std::string_view id) const {
    const auto combos = keys_of(id);
    return combos.empty() ? std::string() : combo_label(combos.front());
}

// When two changed actions share a combination, the one changed last wins, and any changed action
// wins over an unchanged one.
std::optional<std::string_view> Keymap::action_for(std::string_view combo) const {
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto entry = keys.find(*it);
        if (entry == keys.end() || !has(entry->second, combo)) {
            continue;
        }
        if (const Def* row = def(*it)) {
            // The id is returned from the table row and not from `order`, so the view does not
            // depend on this keymap, which may be a short-lived copy.
            return row->id;
        }
        return std::nullopt;
    }
    for (const Def& row : table()) {
        // A changed action has given up its table keys: once moved from KeyS to KeyD, it is no
        // longer found under KeyS.
        if (!keys.contains(row.id) && has(row.keys, combo)) {
            return row.id;
        }
    }
    return std::nullopt;
}

// Lists the other actions that share at least one combination with `id`, in table order, using the
// keys in force for each.
std::vector<std::string_view> Keymap::clashes_of(std::string_view id) const {
    std::vector<std::string_view> out;
    const auto mine = keys_of(id);
    if (mine.empty()) {
        return out;
    }
    for (const Def& row : table()) {
        if (row.id == id) {
            continue;
        }
        const auto theirs = keys_of(row.id);
        if (std::any_of(theirs.begin(), theirs.end(), [&](const std::string& c) { return has(mine, c); })) {
            out.push_back(row.id);
        }
    }
    return out;
}

// Replaces all keys of the action with one, or with none when `combo` is empty; the empty entry
// stays so that the table's keys do not return.
void Keymap::set_key(std::string_view id, const std::optional<std::string>& combo) {
    auto& list = keys[std::string(id)];
    list.clear();
    if (combo) {
        list.push_back(*combo);
    }
    // Dropping the old place before appending keeps the id in `order` once, as the latest change.
    std::erase(order, id);
    order.emplace_back(id);
}

Keymap Keymap::clean(Keymap keymap) {
    // This has to come before `order` is rebuilt, since the ids kept there are those still found
    // in `keys`.
    std::erase_if(keymap.keys, [](const auto& entry) { return def(entry.first) == nullptr; });
    for (auto& [id, list] : keymap.keys) {
        if (list.size() > MOST_KEYS) {
            list.resize(MOST_KEYS);
        }
    }
    // Each changed action once, at its latest place: lookups walk from the latest change, so an earlier repeat of
    // the same id never decides anything, and a stored list stays as long as the table at most.
    std::vector<std::string> order;
    // Holds views into the old `order` strings, so that list is replaced only after the last
    // lookup here.
    std::set<std::string_view> seen;
    for (auto it = keymap.order.rbegin(); it != keymap.order.rend(); ++it) {
        if (keymap.keys.contains(*it) && seen.insert(*it).second) {
            order.push_back(*it);
        }
    }
    std::reverse(order.begin(), order.end());
    // An action missing from `order` would never be found by action_for, whose table pass skips
    // everything in `keys`. With keys for a, b and c and the order a, b, a, the result is b, a, c.
    for (const auto& [id, list] : keymap.keys) {
        if (!seen.contains(id)) {
            order.push_back(id);
        }
    }
    keymap.order = std::move(order);
    return keymap;
}

// Replaces every change with a ready-made set; a number outside 0 to 3 does nothing. A set without
// rows leaves `keys` empty, which means the table as it is.
void Keymap::apply_set(int set) {
    if (set < 0 || set > 3) {
        return;
    }
    decltype(keys) fresh;
    const auto rows = set_rows(set);
    for (const SetRow& row : rows) {
        fresh[std::string(row.id)] = {row.keys.begin(), row.keys.end()};
    }
    if (!rows.empty()) {
        for (const Def& row : table()) {
            if (fresh.contains(row.id)) {
                continue;
            }
            // An action the set does not name loses the table keys the set gives to others. It
            // gets an entry only if it lost one, and that entry may be empty.
            std::vector<std::string> left;
            for (const auto combo : row.keys) {
                const bool taken =
                    std::any_of(rows.begin(), rows.end(), [&](const SetRow& r) { return has(r.keys, combo); });
                if (!taken) {
                    left.emplace_back(combo);
                }
            }
            if (left.size() != row.keys.size()) {
                fresh[std::string(row.id)] = std::move(left);
            }
        }
    }
    keys = std::move(fresh);
    order.clear();
    for (const auto& [id, list] : keys) {
        order.push_back(id);
    }
    from = std::string(SET_IDS[static_cast<std::size_t>(set)]);
}

std::string combo_label(std::string_view combo) { return kavro_os::keys::label_of(combo); }

// Modifiers are accepted once each and only in the order Mod, Alt, Shift. Shift+Mod+KeyA fails
// because Mod+KeyA is left over after the last prefix.
bool well_formed(std::string_view combo) {
    std::string_view rest = combo;
    for (const std::string_view prefix : {"Mod+", "Alt+", "Shift+"}) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
        }
    }
    return known_key(rest);
}

// Refuses the listed combinations as new shortcuts. The whole text is compared, so a listed key
// with a further modifier is not covered.
bool recordable(std::string_view combo) {
    static constexpr std::string_view KEPT[] = {"Tab",      "Mod+Tab",  "Shift+Tab", "Mod+KeyQ",
                                                "Mod+KeyW", "Mod+KeyH", "Mod+KeyM",  "Mod+Comma"};
    return std::find(std::begin(KEPT), std::end(KEPT), combo) == std::end(KEPT);
}

// Gives the key text for a menu item, following the user's changes. Some menu actions go by
// another id in the table, so the name before the first colon is translated first; for arrange,
// the word after it picks the action.
std::string menu_keys(std::string_view action, std::string_view shown) {
    const auto colon = action.find(':');
    const std::string_view name = action.substr(0, colon);
    std::string_view id = name;
    if (name == "arrange") {
        std::string_view how = colon == std::string_view::npos ? std::string_view() : action.substr(colon + 1);
        how = how.substr(0, how.find(':'));
        id = how == "forward"    ? "bringForward"
             : how == "backward" ? "sendBackward"
             : how == "front"    ? "bringToFront"
             : how == "back"     ? "sendToBack"
                                 : "";
    } else if (name == "moveLeft") {
        id = "swapLeft";
    } else if (name == "moveRight") {
        id = "swapRight";
    } else if (name == "makeCompound") {
        id = "compound";
    } else if (name == "ungroupCompound") {
        id = "uncompound";
    }
    const Def* row = def(id);
    if (row == nullptr) {
        return std::string(shown);
    }
    if (shown.empty()) {
        return {};
    }
    // Only text that matches the action's built-in first key is swapped for the current one. Other
    // text is kept as the menu gave it. The swap yields an empty text when the action now has no
    // key.
    if (!row->keys.empty() && shown == combo_label(row->keys[0])) {
        return current().label_of(row->id);
    }
    return std::string(shown);
}

Keymap current() {
    std::shared_lock lock(current_lock);
    return current_keymap;
}

void set_current(const Keymap& keymap) {
    // Copied before locking, so readers wait only for the move.
    Keymap copy = keymap;
    std::unique_lock lock(current_lock);
    current_keymap = std::move(copy);
}

std::string shortcut_label(std::string_view id) { return current().label_of(id); }

}  // namespace kavro_editor::editor::keymap
