#pragma once
// What the Stickers tab keeps while a project is open: its view, search, shape colour and fill, the library's
// stickers as read, the tile pictures made so far, and the request to pick a file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/stickers/library.h"
#include "kavro_editor/editor/stickers/sequence.h"
#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::stickers {

/// A straight-alpha RGBA picture for a tile.
using TilePicture = tile_shelf::Picture;

/// A tile showing the first frame of a picture file, at most `max_w` pixels wide.
struct FileTile {
    std::filesystem::path path;
    std::uint32_t max_w = 0;
};
/// A tile showing an emoji.
struct EmojiTile {
    std::string emoji;
};
/// A tile showing a shape kind (or "lineArrow") in a colour, filled or as an outline.
struct ShapeTile {
    std::string kind;
    std::string colour;
    bool outline = false;
};
/// What a sticker tile shows; nothing draws no picture (the tile keeps its placeholder).
using PictureOf = std::variant<std::monostate, FileTile, EmojiTile, ShapeTile>;

/// The picture of a tile; no pixels when it cannot be made. Any thread.
[[nodiscard]] TilePicture tile_picture(const PictureOf& of);

/// The tab's tile pictures by key, drawn on a shelf's job, as textures "stk-{key}".
class Pictures : public tile_shelf::Shelf<PictureOf> {
  public:
    Pictures();
};

/// The pen tool while it is on: the points clicked on the picture (fractions of it, at most 200), and the colour
/// and outline setting of the shape it makes.
struct DrawShape {
    std::vector<std::pair<double, double>> points;
    std::string colour;
    bool outline = false;
};

/// The chart panel's boxes being typed in: the layer they belong to, the text of each box by its key ("title",
/// "label-{row}", "col-{column}", "cell-{row}-{column}"), and the paste box.
struct ChartDraft {
    std::string id;
    std::map<std::string, std::string, std::less<>> boxes;
    bool fonts_open = false;  ///< the font list is open
    bool paste_open = false;  ///< the paste box is open (for every chart)
    std::string paste_text;   ///< what is typed or pasted into it
};

/// A picture-sequence sticker being made on its worker: its answer channel, the frames written and the pictures.
struct Making {
    std::shared_ptr<kavro_core::work::Channel<SequenceAnswer>> answers =
        std::make_shared<kavro_core::work::Channel<SequenceAnswer>>();
    std::shared_ptr<std::atomic<std::uint32_t>> done = std::make_shared<std::atomic<std::uint32_t>>(0);
    std::size_t pictures = 0;
    kavro_core::work::Job job;  // last: stopped and joined before the rest goes
};

}  // namespace kavro_editor::editor::stickers

namespace kavro_editor::library::live {
class LiveLibrary;
}

namespace kavro_editor::editor {

struct LibraryHub;

namespace stickers {
/// Where the pictures of a sequence are chosen: a folder of them, or picture files.
enum class SequencePick { Folder, Pictures };
}  // namespace stickers

/// The Stickers tab's state.
struct StickersUi {
    LibraryPrefs prefs;              ///< the stored "stickers" favourites and recents, kept as read; first, as stored
    std::string view = "all";        ///< the side navigation's choice
    std::string search{};            ///< typed in the search box
    std::string colour = "#ffffff";  ///< the colour of new shapes
    bool outline = false;            ///< new shapes are outlines
    std::optional<stickers::DrawShape> draw{};  ///< the pen tool, while it is on
    stickers::ChartDraft chart{};               ///< the chart panel's typing
    std::size_t chip = 0;
    bool sequence_open = false;  ///< the picture-sequence options are shown
    /// The chooser the user asked for to make a picture sequence; the screen serves it.
    std::optional<stickers::SequencePick> sequence_pick{};
    std::string rate = "24";  ///< the sequence's frame rate as typed
    /// The sequence sticker being made, while it is.
    std::shared_ptr<stickers::Making> making{};  ///< the library views' chip: 0 All, 1 Favourites, 2 Recent
    bool add_file = false;  ///< the user asked for a file to add as a sticker; the screen serves it
    /// The library's stickers, read once the tab is first shown (none: not read yet) and again when the library
    /// service has published a changed library (a sticker downloaded for a project shows then).
    std::optional<std::vector<stickers::LibrarySticker>> library{};
    std::uint64_t library_generation = 0;  ///< the published library's generation when `library` was read
    /// The live library whose generation `library` follows and the library folder it is read from (set by the tab).
    std::shared_ptr<kavro_editor::library::live::LiveLibrary> library_live{};
    std::filesystem::path library_folder{};
    /// The editor's library hub: downloads a sticker not on this computer (none: nothing is downloaded).
    LibraryHub* library_hub = nullptr;
    std::shared_ptr<stickers::Pictures> pictures = std::make_shared<stickers::Pictures>();
};

}  // namespace kavro_editor::editor
