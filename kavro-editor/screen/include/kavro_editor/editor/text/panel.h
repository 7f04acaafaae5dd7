#pragma once
// The state the text panel keeps while a project is open.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kavro_editor/editor/demos_ui.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/text/colour_pop.h"
#include "kavro_editor/editor/text/font_samples.h"
#include "kavro_editor/editor/text/tiles.h"

namespace kavro_editor::editor {

struct LibraryHub;

/// The text details panel's pages.
enum class TitlePage : std::uint8_t { Text, Motion };

/// A run of the words box's typed words, in UTF-16 code units, start below end.
struct WordSelection {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const WordSelection&) const = default;
};

/// What the text details panel keeps for the title it shows; one title at a time, waiting for the next when the
/// panel closes.
struct TitleDraft {
    std::string words_for;    ///< the layer whose words the words box holds
    std::string words_typed;  ///< the words box's text
    std::string words_seen;   ///< the layer's words when the box last took them over
    /// The last non-empty selection in the words box; set or cleared only while the box holds the focus.
    std::optional<WordSelection> word_selection{};
    bool words_focused = false;        ///< the words box held the focus in the last frame
    bool fonts_open = false;           ///< the font list is open
    bool selected_fonts_open = false;  ///< the selected text's font list is open
    float selected_font_h = 0;         ///< the height the selected text's open font list took in the last frame
    /// The family under the pointer in the selected text's font list this frame; shown on the selection.
    std::optional<std::string> selection_font_hover{};
};

/// A font list waiting for the family a font import brings.
struct FontWait {
    std::string list;                   ///< the key of the waiting list
    std::optional<std::string> family;  ///< the family imported, once it is; the list takes it as chosen
};

/// What the open font list is searching for: its words and its library chip (a position); a list opened under
/// another key starts afresh.
struct FontFind {
    std::string key;
    std::string query;
    std::size_t chip = 0;
    float height = 0;                       ///< the floating list's height when last drawn; 0 before
    std::optional<std::string> category{};  ///< the font group chosen among the group chips ("sans" …)
};

/// The font group of each family of the text world (the font book's key → group key), kept with the fonts and
/// the catalogue it was made from, so it is made again only when either changes.
struct FontGroups {
    std::shared_ptr<const void> fonts;
    std::shared_ptr<const void> catalogue;
    std::unordered_map<std::string, std::string> of;
};

/// The text panel: its preferences (the saved colours of every colour box and the saved text styles among them),
/// the user fonts folder, the editor's one colour popup, the Text tab's view and tiles, and the title draft.
struct TextUi {
    LibraryPrefs prefs;
    std::filesystem::path fonts_folder;
    std::optional<text::colour::ColourPop> colour_pop;
    /// Raised for every title added; it makes the visual ids of titles added in one millisecond differ.
    std::uint64_t layer_counter = 0;
    /// The Text tab's shelf (`text::shelves::Shelf` as a number) and, for each shelf, its search words, its
    /// category ("all": every category) and its library chip; a shelf keeps them while another is shown.
    std::size_t view = 0;
    std::array<std::string, 6> search{};
    std::array<std::string, 6> cat{"all", "all", "all", "all", "all", "all"};
    std::array<std::size_t, 6> order_chip{};
    std::shared_ptr<text::tiles::TileShelf> tiles = std::make_shared<text::tiles::TileShelf>();
    TitlePage page = TitlePage::Text;
    /// The segment of the title's Text page: 0 Basic, 1 Bubble, 2 Effects; shared by every title.
    std::size_t text_segment = 0;
    /// The phase the title's Motion page shows: 0 In, 1 Out, 2 Loop; shared by every title, as are each phase's
    /// search words and category ("all": every category).
    std::size_t motion_phase = 0;
    std::array<std::string, 3> motion_search{};
    std::array<std::string, 3> motion_cat{"all", "all", "all"};
    TitleDraft draft{};
    /// While set, the title foot shows its naming row and this is the name being typed; one row for every title.
    std::optional<std::string> preset_name{};
    /// Raised before every saved style; it makes the ids of styles saved in one millisecond differ.
    std::uint64_t preset_count = 0;
    /// A panel asked for a font file to import; the editor screen serves it.
    bool font_import_asked = false;
    /// The font list waiting for the family an import brings (its key, then the family once imported); none: the
    /// import goes to the title being shown.
    std::optional<FontWait> font_wait{};
    /// The families of the own fonts folder, read when a font list first needs them and again after an import or
    /// a removal; none until then.
    std::optional<std::vector<std::string>> own_families{};
    /// The open font list's search and chip, and the pictures of the families' names in their own faces.
    FontFind font_find{};
    FontGroups font_groups{};  ///< the groups the font list files the families under
    /// A font list was drawn in the last frame: Escape is its own then (it closes the list).
    bool font_list_drawn = false;
    /// The editor's record of library uses, where the font lists count fonts chosen and read "Used by me"; none:
    /// fonts are not counted.
    LibraryHub* library = nullptr;
    /// Looks, templates and motions fetched for a click on their waiting tile, as (kind, app id): each is used as a
    /// click on its kept tile would use it once the text world lists it (the world is read again after the library).
    std::vector<std::pair<std::string, std::string>> fetched{};
    std::shared_ptr<text::font_samples::SampleShelf> font_samples = std::make_shared<text::font_samples::SampleShelf>();
    /// The library's preview pictures of its items that are not on this computer: fonts under "font:{family}", the
    /// Text tab's and the motion tab's waiting tiles under their tile keys.
    std::shared_ptr<effects::PictureShelf> waiting_pictures = std::make_shared<effects::PictureShelf>();
    /// The title whose path is being drawn in the player; none while drawing mode is off.
    std::optional<std::string> path_drawing{};
    /// The stroke being drawn, in points from the top left of the player picture.
    std::vector<std::pair<double, double>> path_points{};
    /// The find and replace bar of the Text tab: shown, its boxes, Match case, and the current match's place in
    /// the match list (limited to the last match when the list is shorter).
    bool find_open = false;
    bool find_focus = false;  ///< the find box takes the keyboard focus when next drawn
    std::string find{};
    std::string replace{};
    bool find_case = false;
    std::size_t find_at = 0;
    /// The new title played in the player before it is added, if any.
    std::optional<text::demo::TextDemo> demo{};
};

}  // namespace kavro_editor::editor
