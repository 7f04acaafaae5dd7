/*
 * Draws the shortcut list and turns a user's choice into a changed keymap. Drawing leaves the map
 * alone: a reset comes back as a ShortcutAct for the first apply, while a click on a key box
 * stores that action's id in page.recording. record_key then takes a pressed combination from the
 * window, and the second apply binds it to the recorded action. Both apply overloads take the map
 * by value and hand back a new one, so the result must be stored by whoever calls them.
 */
#include "kavro_editor/account/prefs_pages.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <vector>

#include "kavro_editor/widgets.h"
#include "kavro_os/window.h"

namespace kavro_editor::account::prefs_pages {
namespace {

namespace keymap = editor::keymap;

// The labels of a list of combinations, two spaces apart; "No key" for none.
std::string labels_of(const auto& combos) {
    std::string out;
    for (const auto& combo : combos) {
        // Testing the output instead of an index puts the gap between labels and none at the ends:
        // labels "A" and "B" give "A  B".
        if (!out.empty()) {
            out += "  ";
        }
        out += keymap::combo_label(combo);
    }
    return out.empty() ? std::string("No key") : out;
}

}  // namespace

std::pair<float, std::optional<ShortcutAct>> shortcuts_page(const ui::Ui& ui, const theme::Palette& p,
                                                            const keymap::Keymap& map, KeysUi& page, float x, float y,
                                                            float width) {
    // y moves down as a cursor and start stays, so the height returned is their difference plus
    // 14. Without a note, the top part takes 64 + 44 + 46 = 154; one plain row (34) and one
    // clashing row (34 + 20) bring it to 242, and 256 is returned.
    const float start = y;
    // One slot for the whole page: a reset clicked further down replaces one set earlier in the
    // same pass.
    std::optional<ShortcutAct> act;
    widgets::text(ui, widgets::LEFT_CENTER, "Shortcuts", fonts::sf(590, 18), p.text, x, y + 12, 0);
    widgets::text(ui, widgets::LEFT_CENTER, "Click a key, then press the new one. A key used twice turns red.",
                  fonts::sf(400, 13), p.muted, x, y + 40, 0);
    y += 64;

    const float reset_w = widgets::small_button_width(ui, "Reset all");
    // The last argument enables the button, so it can be clicked only while map.keys holds at
    // least one entry.
    if (widgets::button(ui, p, {x, y, x + reset_w, y + 30}, "Reset all", std::nullopt, widgets::ButtonKind::Plain, true,
                        !map.keys.empty())
            .clicked) {
        act = ShortcutAct{ShortcutAct::Kind::ResetAll, 0, {}};
    }
    y += 44;

    const std::array<std::string_view, 7> groups = keymap::GROUP_TITLES;
    // Clamped so that a stored group past the end picks the last title instead of indexing outside
    // the array: with 7 titles, 9 becomes 6.
    const std::size_t shown = std::min<std::size_t>(page.key_group, groups.size() - 1);
    if (const auto picked = widgets::pills(ui, p, groups, shown, "prefs-keygroup", x, y).clicked) {
        page.key_group = static_cast<std::uint8_t>(*picked);
        // The recorded row may belong to the group being left, so a key pressed after the switch
        // must not be bound to it. The rows below still use the old value of shown in this pass.
        page.recording.reset();
    }
    y += 46;

    if (page.key_note) {
        widgets::text(ui, widgets::LEFT_CENTER, *page.key_note, fonts::sf(510, 12.5f), p.danger, x, y + 8, 0);
        y += 26;
    }

    for (const keymap::Def& def : keymap::table()) {
        if (def.group != shown) {
            continue;
        }
        const std::vector<std::string> keys = map.keys_of(def.id);
        const std::vector<std::string_view> clashes = map.clashes_of(def.id);
        const bool recording = page.recording == def.id;
        const std::string box_text = recording ? std::string("Press keys\u2026") : labels_of(keys);
        widgets::text(ui, widgets::LEFT_CENTER, def.label, fonts::sf(510, 13), p.text, x, y + 15, 0);

        const fonts::FontId box_font = fonts::sf(590, 12.5f);
        // At least 72 wide, otherwise 12 of padding on each side: a 30-wide label gives 72, a
        // 60-wide one 84. The box is anchored to the right edge and grows to the left.
        const float bw = std::max(widgets::text_width(ui, box_text, box_font) + 24, 72.0f);
        const ui::Rect box{x + width - bw, y, x + width, y + 30};
        const auto hit = widgets::hit(ui, box, ui.id_of("prefs-key", def.id),
                                      fmt::format("Change the key for {}", def.label), widgets::Sense::Click);
        ui::fill_rect(ui, box, recording ? p.control : p.field, 8);
        // A clash outranks recording for the outline, so a clashing row stays red while it waits
        // for its new key; the fill still shows that it is recording.
        ui::stroke_rect(ui, box, !clashes.empty() ? p.danger : recording ? p.accent : p.line, 8, 1);
        widgets::text(ui, widgets::CENTER, box_text, box_font, !clashes.empty() ? p.danger : p.text, box.center_x(),
                      box.center_y(), 0);
        if (hit.clicked) {
            // A second click on the same row cancels. A click on another row moves the recording
            // there, because page holds a single id.
            page.recording = recording ? std::nullopt : std::optional<std::string>(def.id);
            page.key_note.reset();
        }
        // An entry in map.keys marks an action with its own keys, which is why this row alone gets
        // a reset button. It sits 8 to the left of the key box and shifts with that box's width.
        if (map.keys.contains(def.id)) {
            const float rw = widgets::small_button_width(ui, "Reset");
            const ui::Rect reset{box.min_x - 8 - rw, y, box.min_x - 8, y + 30};
            const auto r = widgets::button(ui, p, reset, "Reset", std::nullopt, widgets::ButtonKind::Plain, true, true);
            if (r.hovered) {
                // def.keys comes from the table, not from the map, so the tooltip names the keys
                // that a reset brings back.
                ui::tooltip(ui, fmt::format("Back to {}", labels_of(def.keys)));
            }
            if (r.clicked) {
                act = ShortcutAct{ShortcutAct::Kind::ResetOne, 0, std::string(def.id)};
            }
        }
        y += 34;
        if (!clashes.empty()) {
            std::vector<std::string_view> names;
            for (const std::string_view other : clashes) {
                // Ids with no definition in the table are left out of the list of names.
                if (const auto* d = keymap::def(other)) {
                    names.push_back(d->label);
                }
            }
            widgets::text(ui, widgets::LEFT_CENTER,
                          fmt::format("Also used by: {} \u2014 the newest choice runs", fmt::join(names, ", ")),
                          fonts::sf(400, 11.5f), p.danger, x, y + 6, 0);
            y += 20;
        }
    }
    return {y - start + 14, act};
}

std::optional<Recorded> record_key(kavro_os::window::Context& window) {
    const std::vector<std::string> pressed = window.pressed_keys();
    for (std::size_t i = 0; i < pressed.size(); ++i) {
        const std::string& combo = pressed[i];
        if (!keymap::well_formed(combo)) {
            continue;  // a key without a name stays in the input
        }
        // Taken before the checks below, so Escape and refused combinations are used up as well.
        // Every path from here returns, so the index can't go stale, and pressed is a separate
        // vector, so combo stays valid after the key is taken.
        window.take_key(i);
        if (combo == "Escape") {
            // Neither a combination nor a refusal: apply reads this as a cancel and clears the
            // note. The match is exact, so a combination that merely includes Escape goes on to
            // the recordable test.
            return Recorded{std::nullopt, {}};
        }
        if (!keymap::recordable(combo)) {
            return Recorded{std::nullopt,
                            fmt::format("{} is kept by the system or the app", keymap::combo_label(combo))};
        }
        return Recorded{combo, {}};
    }
    // Differs from a cancel: nothing usable was pressed, so recording can go on.
    return std::nullopt;
}

keymap::Keymap apply(keymap::Keymap map, const ShortcutAct& act) {
    switch (act.kind) {
        case ShortcutAct::Kind::ApplySet:
            map.apply_set(act.set);
            break;
        case ShortcutAct::Kind::ResetAll:
            map = keymap::Keymap{};
            break;
        case ShortcutAct::Kind::ResetOne:
            map.keys.erase(act.id);
            // The id must leave order together with keys, so the two stay in step.
            std::erase(map.order, act.id);
            break;
    }
    // Every kind of act passes through clean, so the returned map is cleaned even after a full
    // reset.
    return keymap::Keymap::clean(std::move(map));
}

std::pair<keymap::Keymap, std::optional<std::string>> apply(keymap::Keymap map, KeysUi& page,
                                                            const Recorded& recorded) {
    // Ends recording whatever the outcome: after a refusal the user has to click the row again
    // before another key is bound.
    const std::optional<std::string> action = std::exchange(page.recording, std::nullopt);
    if (!recorded.combo || !action) {
        // A refusal's text becomes the note above the rows; a cancel has none and removes any
        // earlier note. The map goes back unchanged, without a toast.
        page.key_note = recorded.refusal.empty() ? std::nullopt : std::optional<std::string>(recorded.refusal);
        return {std::move(map), std::nullopt};
    }
    page.key_note.reset();
    map.set_key(*action, recorded.combo);
    std::optional<std::string> toast;
    // The key is set even when the table has no definition for the id; just the toast is left out
    // then.
    if (const auto* def = keymap::def(*action)) {
        toast = fmt::format("{}: {}", def->label, keymap::combo_label(*recorded.combo));
    }
    return {keymap::Keymap::clean(std::move(map)), toast};
}

}  // namespace kavro_editor::account::prefs_pages
