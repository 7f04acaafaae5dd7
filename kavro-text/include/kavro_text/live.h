// The door through which the rest of the program gets pictures of text items: a text layer at a local time
// becomes a straight-alpha RGBA picture cut to the part of the frame it can touch, with its frame position; and
// the box size of a text item. Also the process-wide text world (fonts) and the planner's graphic reader.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/charts.h"
#include "kavro_text/engine/motion.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/picker.h"
#include "kavro_text/model.h"
#include "kavro_text/model/shape.h"
#include "kavro_text/registry.h"

#include <kavro_core/library.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_text::live {

using canvas::Affine;

/// A picture of an item in frame pixels.
struct LiveRaster {
    std::vector<std::uint8_t> rgba;  ///< straight alpha, width × height × 4
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

using Quad = std::array<std::pair<double, double>, 4>;

/// Where and when to draw an item.
struct Placement {
    Affine place;  ///< item units (origin at the centre of its box) to frame pixels
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::optional<Quad> clip;  ///< frame-pixel quadrilateral outside which nothing is painted
    double rest_width = 0;     ///< the item's unscaled box width
    double rest_height = 0;
    double t = 0;          ///< seconds from the layer's start
    double duration = 0;   ///< the layer's length in seconds
    double box_width = 0;  ///< width the box is shown at, in `place` units
};

using engine::motion::FindMotion;

/// The text at its time; none when it shows nothing (no pieces, outside its time, wholly outside the frame).
/// `find_motion` gives the item's motions by id (an empty function: none).
[[nodiscard]] std::optional<LiveRaster> raster_text(const fonts::book::BookPtr& fonts, const FindMotion& find_motion,
                                                    const model::GlyphworksGraphic& item, const Placement& at);
/// The shape at its time, its box `rest_width` × `rest_height`; none when it shows nothing.
[[nodiscard]] std::optional<LiveRaster> raster_shape(const fonts::book::BookPtr& fonts, const FindMotion& find_motion,
                                                     const model::GlyphworksShapeGraphic& item, const Placement& at);
/// The chart at its time (drawn at any time: the chart decides what a time shows).
[[nodiscard]] std::optional<LiveRaster> raster_chart(const fonts::book::BookPtr& fonts,
                                                     const charts::ChartGraphic& item, const Placement& at);
/// The unscaled box size of a text item: whole numbers, each at least 1.
[[nodiscard]] std::pair<double, double> measure_live_text(const fonts::book::BookPtr& fonts,
                                                          const model::GlyphworksGraphic& item);
/// Where a text item's box (its laid-out words with their margins, grown to hold its speech bubble) lies in its
/// layout area, which is the item's wrap width wide and its layout's height high: layout pixels from the area's top
/// left.
struct TextArea {
    double wrap = 0;
    double height = 0;
    /// The box: its top left corner, width and height.
    double box_x = 0, box_y = 0, box_w = 0, box_h = 0;
};
[[nodiscard]] TextArea text_area(const fonts::book::BookPtr& fonts, const model::GlyphworksGraphic& item);
/// Clips a new canvas to a frame quadrilateral, the canvas's top left lying at (ox, oy) in the frame.
void clip_to(canvas::Canvas& c, const std::optional<Quad>& clip, double ox, double oy);

/// One library item the library's index lists that is not on this computer, as a waiting row of the Text tab.
struct Waiting {
    std::string id;     ///< the item's app id
    std::string name;   ///< the row's name
    std::string label;  ///< a short tag the row's list gives it ("effect", "style", a motion's phase …); may be empty
    std::string group;  ///< the row's group
    std::optional<std::filesystem::path> picture;  ///< its preview picture, when that is on this computer
    bool operator==(const Waiting&) const = default;
};

/// What the Text tab offers of the library, each list in the order its entries were met (library order, then
/// index order) but the fonts.
struct TextCatalogue {
    std::vector<registry::LookPreset> looks;
    std::vector<registry::MotionEntry> motions;
    std::vector<registry::TemplateEntry> templates;
    /// The fonts of the font picker: the library's "font" items and the index's fonts not on this computer (with
    /// their `download`), sorted by name, or the built-in fonts when there are none (see
    /// `fonts::picker::catalogue_fonts`).
    std::vector<fonts::picker::PickerFont> fonts;
    std::vector<Waiting> waiting_looks;            ///< "text" rows: app ids "fx-…" ("effect") and "st-…" ("style")
    std::vector<Waiting> waiting_templates;        ///< "template" rows
    std::vector<Waiting> waiting_motions;          ///< "animation" rows "anim:text:…", labelled by their phase
    std::vector<Waiting> waiting_captions;         ///< "caption" rows
    std::vector<Waiting> waiting_caption_motions;  ///< "animation" rows "anim:caption:…", labelled by their phase
};

/// The catalogue of the library's "text", "animation" and "template" items that read as text entries, and of its
/// "font" items that come with the program, have an app id and name a family; then of the rows of the index kept in
/// the library's folder ("index.json") that come with the program, are shown, have an app id and name no item the
/// library holds. The templates that ship with the program follow the library's own, but those whose id the
/// library holds. A library without a folder or an index that does not read lists no index rows.
[[nodiscard]] TextCatalogue catalogue_of(const kavro_core::library::Library& library);

/// The items of a waiting list a shelf shows, in list order: those labelled `label` (any label when none is given),
/// of group `group` (any group when it is empty or "all"), whose name and group hold every word of `search`
/// (`registry::matches_query`).
[[nodiscard]] std::vector<const Waiting*> waiting_of(const std::vector<Waiting>& list,
                                                     std::optional<std::string_view> label, std::string_view group,
                                                     std::string_view search);
/// The groups of `items`, one an item, in their order (the categories a shelf's chips count them under).
[[nodiscard]] std::vector<std::string_view> groups_of(const std::vector<const Waiting*>& items);

/// Everything drawing text needs besides the item.
struct TextWorld {
    fonts::book::BookPtr fonts;
    std::shared_ptr<const engine::motion::MotionBook> motions = std::make_shared<engine::motion::MotionBook>();
    /// The caption templates of the library's "caption" items; the plain template answers for any other id.
    std::shared_ptr<const captions::templates::CaptionLibrary> captions =
        std::make_shared<const captions::templates::CaptionLibrary>();
    /// What the Text tab offers.
    std::shared_ptr<const TextCatalogue> catalogue = std::make_shared<const TextCatalogue>();
    /// The text looks of the library's "text" items by look id (a later id wins).
    std::shared_ptr<const std::unordered_map<std::string, std::shared_ptr<const model::TextLook>>> looks =
        std::make_shared<const std::unordered_map<std::string, std::shared_ptr<const model::TextLook>>>();

    /// The world over `fonts` with the text motions of the library's "animation" items (a later id wins) and its
    /// caption templates.
    [[nodiscard]] static TextWorld of(fonts::book::BookPtr fonts, const kavro_core::library::Library& library);
    /// The look-up of the world's motions by id.
    [[nodiscard]] FindMotion find_motion() const;
    /// The text look with this id; null when the world has none.
    [[nodiscard]] std::shared_ptr<const model::TextLook> text_look(std::string_view id) const;
};

/// The installed world; none before the first install (once `load_world_beside` has started, its world).
[[nodiscard]] std::shared_ptr<const TextWorld> world();
/// Replaces the world; the previous one lives while anything still holds it.
void set_world(std::shared_ptr<const TextWorld> world);
/// Replaces the world over its own fonts with the world of `library` (motions, caption templates, catalogue and
/// looks read again), so that a library that changed on disk shows without reading the fonts again. A world
/// installed meanwhile by another thread is taken as the base instead of being lost. False when no world is
/// installed yet (the first install reads the library itself).
bool reload_library(const kavro_core::library::Library& library);

/// Fills a font book from the font sources and installs it as the world. Slow (reads the system's fonts): call it
/// off the interface thread. Gives a sentence for the log for each font source that stopped short (see
/// `fonts::source::build_book`); the world is installed with what loaded either way.
[[nodiscard]] std::vector<std::string> load_world(const std::filesystem::path& own_fonts_folder,
                                                  const kavro_core::library::Library& library = {});
/// `load_world` on a thread of its own, for a program that draws text soon after it starts (an export from the command
/// line): its other set-up and the first frames' decoding go on meanwhile. Until that world is installed, `world()`
/// waits for it instead of giving none. The result gives the log's sentences; hold it until the program ends (its
/// last copy waits for the thread).
[[nodiscard]] std::shared_future<std::vector<std::string>> load_world_beside(std::filesystem::path own_fonts_folder,
                                                                             kavro_core::library::Library library);

/// Installs the frame planner's reader of text items, whose records draw themselves with the installed world.
void install_graphic_reader();

/// Installs the renderer's drawer of text masks, which draws and measures them with the installed world.
void install_text_masks();

}  // namespace kavro_text::live
