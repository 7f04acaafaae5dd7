#pragma once
// The brand kit page of the editor's "Yours" view: the user's brand colours and brand files (logos and pictures,
// backgrounds, stickers, intros and outros, music) kept in the presets folder, added, renamed, deleted and used in
// the open project. The page draws from the panel state's listing and carries out what was clicked after drawing.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/brand_kit.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
struct Services;
}

namespace kavro_editor::editor {
class Session;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::yours {

namespace kit = kavro_core::brand_kit;

/// The page's state lives in the editor state (`EditorState::yours_ui`), so each open project starts afresh.
using editor::YoursUi;

/// The brand kit of the data folder's presets folder, as it is now.
[[nodiscard]] kit::BrandKit kit_of(const std::filesystem::path& data);

/// Where a used brand file goes.
enum class UsePlace : std::uint8_t { Default, Start, End };

/// The five parts of the kit in panel order, with their section titles and chip labels.
struct Section {
    kit::BrandKind kind;
    std::string_view title;
    std::string_view chip;
    std::string_view icon;
    std::size_t limit;
    std::string_view filter_name;
    std::vector<std::string> extensions;
};
[[nodiscard]] const std::vector<Section>& sections();

/// Reads the kit's listing into the panel state (an unreachable kit gives an empty listing with `ok` false) and
/// hands its colours to the colour popups.
void refresh(YoursUi& ui, const kit::BrandKit& kit);
/// Hands the colours of a listing to every colour popup (none when the kit is unreachable).
void show_brand_colours(const kit::KitList& listing);
/// Adds the colour a colour popup asked to add to the brand kit, says how it went and reads the kit again. Called
/// by the editor screen every frame; does nothing when no colour is waiting.
void take_colour_add(const Services& host, Session& session, YoursUi& page);

/// Adds `hex` (white space trimmed) as a new colour named "Colour {n}", n the first free number from the count + 1.
[[nodiscard]] kit::Said<kit::BrandColour> add_colour(const kit::BrandKit& kit, std::string_view hex);

/// Adds files to one part of the kit, in order: how many were added and one sentence per refused file ("{} can’t be
/// used here", "{} is too big ({} MB at most)", or the store's sentence without its full stop).
[[nodiscard]] std::pair<std::size_t, std::vector<std::string>> add_files(
    const kit::BrandKit& kit, kit::BrandKind kind, const std::vector<std::filesystem::path>& paths);
/// The one message an upload shows: "1 file added to the brand kit" or "{n} files added to the brand kit", then
/// the refusals, joined by " · "; empty when there is nothing to say.
[[nodiscard]] std::string upload_words(std::size_t added, const std::vector<std::string>& refusals);

/// A copy of a kept file under its own name (slashes, colons and backslashes made dashes, the extension added when
/// missing) in a temporary folder of its own; none when it could not be made.
[[nodiscard]] std::optional<std::filesystem::path> named_copy(const kit::BrandKit& kit, const kit::BrandFile& file);

/// Uses a picture, background or video of the kit in the open project: read into the project's media like a
/// picked file, then put at the start or end of the main track of an own-footage project, or (default, other
/// projects) onto the selected cut. True when the project changed; what went wrong is said in the editor.
bool use_brand_file(const Services& host, Session& session, const kit::BrandKit& kit, const kit::BrandFile& file,
                    UsePlace place);

/// Draws the page in `rect` (scrolling) and carries out what was clicked; `text_ui` holds the colour popups.
void kit_view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
              YoursUi& page, TextUi& text_ui);

}  // namespace kavro_editor::editor::yours
