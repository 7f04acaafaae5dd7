// The media bin's pop-up menus: the rows each menu lists, and what a chosen row does.
#include "editor/bin_menus.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/bin_folders.h"
#include "kavro_editor/editor/listen.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/prefs.h"

namespace kavro_editor::editor::bin_panel {
namespace {

namespace bin_folders = kavro_core::bin_folders;
using bin_view::BinItem;
using media_actions::BinFilter;
using media_actions::BinSort;

// The position in the array is the row number in the Filter menu: menu_rows lists the labels in
// this order and run_menu_row turns the chosen row back into a filter with the same index, so
// reordering here keeps both in step.
constexpr std::array<BinFilter, 4> BIN_FILTERS = {BinFilter::All, BinFilter::Videos, BinFilter::Photos,
                                                  BinFilter::Audio};
constexpr std::array<BinSort, 4> BIN_SORTS = {BinSort::Name, BinSort::DateAdded, BinSort::Length, BinSort::FileSize};

// A row of the item menu: 0 use, 1 remove from the bin only, 2 delete from the whole project.
void item_menu(const Services& host, Session& state, const Parts& parts, const std::string& id, std::size_t row) {
    // Taken by value, so the chosen item can be moved out further down without emptying an element
    // of the session's own list.
    auto items = state.bin_items();
    const auto it = std::find_if(items.begin(), items.end(), [&](const BinItem& i) { return i.id == id; });
    // The menu holds an id, not the item itself, so an item that has left the list since the menu
    // opened makes the choice do nothing.
    if (it == items.end()) {
        return;
    }
    if (row == 0) {
        state.use_bin_item(*it, kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds);
    } else if (row == 1) {
        // Sounds leave through the audio module, pictures and clips through the session; both
        // calls take the id alone.
        it->is_sound() ? audio::remove_sound(state, parts.audio, id) : state.remove_from_bin(id);
    } else {
        std::vector<BinItem> one;
        one.push_back(std::move(*it));
        state.delete_media(std::move(one));
    }
}

// The rows of the open menu, in their sections, and the menu's id; no rows while no menu is open.
std::vector<tracks_view::Section> menu_rows(const Session& state, const BinUi& b, std::string& id) {
    using Section = tracks_view::Section;
    std::vector<Section> sections;
    // The order of sections and rows is a contract with run_menu_row, which sees positions and no
    // labels: a row inserted or moved here needs the same change there.
    switch (b.menu) {
        case BinUi::Menu::None:
            break;
        case BinUi::Menu::Import:
            id = "ed-bin-import-menu";
            sections.push_back({"Import", {{"Files\u2026"}, {"Folder\u2026"}}});
            break;
        case BinUi::Menu::Filter: {
            id = "ed-bin-filter-menu";
            Section s{"Show", {}};
            for (const auto f : BIN_FILTERS) {
                // The second value marks the setting in force: with the filter at Photos, row 2
                // gets true and the other three false.
                s.rows.push_back({std::string(media_actions::filter_label(f)), f == state.bin.filter});
            }
            sections.push_back(std::move(s));
            break;
        }
        case BinUi::Menu::Sort: {
            id = "ed-bin-sort-menu";
            Section s{"Sort by", {}};
            for (const auto k : BIN_SORTS) {
                s.rows.push_back({std::string(media_actions::sort_label(k)), k == state.bin.sort});
            }
            sections.push_back(std::move(s));
            // Section 1 of the Sort menu. The two flags are opposites, so exactly one of the rows
            // is marked.
            sections.push_back({"Order", {{"Ascending", !state.bin.descending}, {"Descending", state.bin.descending}}});
            break;
        }
        case BinUi::Menu::Folder:
            id = "ed-bin-folder-menu";
            sections.push_back({"Folder", {{"Rename"}, {"Delete folder"}}});
            break;
        case BinUi::Menu::Item:
            id = "ed-bin-item-menu";
            sections.push_back(
                {"Media", {{"Add to the timeline"}, {"Remove from the bin"}, {"Delete (from the timeline too)"}}});
            break;
    }
    return sections;
}

// What the chosen row `row` of section `section` of `menu` does.
void run_menu_row(const Services& host, Session& state, const Parts& parts, BinUi::Menu menu, std::size_t section,
                  std::size_t row) {
    auto& b = parts.bin;
    switch (menu) {
        case BinUi::Menu::Import:
            row == 0 ? host.project.import_dialog() : host.project.import_folder();
            break;
        case BinUi::Menu::Filter:
            // The clamp keeps the index inside the array: row 2 gives Photos, and a row past the
            // end, say 9, gives the last entry, Audio.
            state.bin.filter = BIN_FILTERS[std::min<std::size_t>(row, BIN_FILTERS.size() - 1)];
            break;
        case BinUi::Menu::Sort:
            if (section == 0) {
                state.bin.sort = BIN_SORTS[std::min<std::size_t>(row, BIN_SORTS.size() - 1)];
            } else {
                // A choice from the Order section: row 0 sets ascending, row 1 descending, and the
                // sort key stays as it was.
                state.bin.descending = row == 1;
            }
            break;
        case BinUi::Menu::Folder: {
            if (row == 1) {
                state.bin_delete_folder(b.menu_folder);
                break;
            }
            const auto folders = bin_folders::folder_list(state.doc.project.extra);
            const auto f = std::find_if(folders.begin(), folders.end(),
                                        [&](const bin_folders::BinFolder& x) { return x.id == b.menu_folder; });
            // Opens the rename field that folder_caption draws for the folder with the same id,
            // filled with its present name, or with no text if the folder is no longer listed.
            b.renaming = std::pair{b.menu_folder, f == folders.end() ? std::string() : f->name};
            break;
        }
        case BinUi::Menu::Item:
            item_menu(host, state, parts, b.menu_item, row);
            break;
        case BinUi::Menu::None:
            break;
    }
}

}  // namespace

void menus(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Parts& parts) {
    auto& b = parts.bin;
    if (b.menu == BinUi::Menu::None) return;
    std::string id;
    // Rebuilt on each frame the menu is open, so the marks follow the session's current filter and
    // sort. The call also fills in `id`, which pop_rows needs.
    const auto sections = menu_rows(state, b, id);
    const auto got = tracks_view::pop_rows(ui, ed, id, sections, b.menu_x, b.menu_y);
    if (got.dismissed) {
        b.menu = BinUi::Menu::None;
        return;
    }
    if (!got.chosen) {
        return;
    }
    const auto [section, row] = *got.chosen;
    // The kind is copied and the menu closed before the row runs, so run_menu_row has to take the
    // kind as an argument. The folder and item ids in BinUi are left in place, because the row
    // still reads them.
    const BinUi::Menu menu = b.menu;
    b.menu = BinUi::Menu::None;
    run_menu_row(host, state, parts, menu, section, row);
}

}  // namespace kavro_editor::editor::bin_panel
