#pragma once
// The two searched shelves of the media tab's Library view: the Kavro library (footage the maker's server keeps,
// for a signed-in user) and the green screens (clips searched on Pexels and Pixabay with the user's own keys). A
// tile's add button downloads the item into the program's stock folder on a worker, reads it into the project's
// media and places it as one step: a library item where the project takes it, a green screen keyed on a track over
// the video.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/model/visual.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/ui.h"
#include "kavro_net/library.h"
#include "kavro_net/stock.h"

namespace kavro_editor::editor {

namespace tokens {
struct Ed;
}

struct Services;
class EditorState;

namespace library_search {

using kavro_core::model::Visual;

/// The topic chips of the Kavro library shelf: label and search words.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 10> TOPICS = {{
    {"Nature", "nature forest mountains"},
    {"City", "city street skyline"},
    {"People", "people"},
    {"Sky", "sky clouds sunset"},
    {"Water", "water ocean river lake"},
    {"Space", "space stars planet"},
    {"Abstract", "abstract"},
    {"Textures", "texture background"},
    {"Food", "food cooking"},
    {"Animals", "animals wildlife"},
}};

struct GreenScreen {
    std::string_view id, label, query;
};
/// The green-screen categories, in chip order.
inline constexpr std::array<GreenScreen, 8> GREEN_SCREENS = {{
    {"explosion", "Explosions", "green screen explosion"},
    {"smoke", "Smoke", "green screen smoke"},
    {"fire", "Fire", "green screen fire"},
    {"birds", "Birds", "green screen birds"},
    {"confetti", "Confetti", "green screen confetti"},
    {"snow", "Snow", "green screen snow"},
    {"lightning", "Lightning", "green screen lightning"},
    {"butterflies", "Butterflies", "green screen butterflies"},
}};

/// How a picked item goes into the project.
enum class How : std::uint8_t { Place = 0, Green = 1 };

/// The Kavro library shelf's state: nobody signed in; a search running (showing what was shown before); its answer;
/// its failure sentence.
struct SignedOut {};
struct Searching {
    std::vector<Visual> shown;
};
struct Found {
    std::vector<Visual> shown;
};
struct Failed {
    std::string text;
};
using KavroShelf = std::variant<SignedOut, Searching, Found, Failed>;

using kavro_net::stock::StockFound;

/// What a finished job tells the shelves: a Kavro library search (its words and visuals, or its failure), a
/// green-screen search (its key and answer), or an add (the item, how, and the kept file or why not).
struct KavroAnswer {
    std::string words;
    std::variant<std::vector<Visual>, std::string> result;
};
struct GreenAnswer {
    std::string key;
    StockFound found;
};
struct AddAnswer {
    Visual item;
    How how = How::Place;
    std::variant<std::filesystem::path, std::string> result;
};
using Answer = std::variant<KavroAnswer, GreenAnswer, AddAnswer>;

struct Searches {
    std::string kavro_words;
    std::optional<std::string> kavro_asked;
    KavroShelf kavro = Searching{};
    std::size_t green_index = 0;
    std::set<std::string> green_asked;
    std::map<std::string, StockFound> green_found;
    /// The credit line of the tile the pointer last rested on.
    std::optional<std::string> credit;
    /// The id of the item being downloaded and added; none while no add runs.
    std::optional<std::string> adding;
    /// Jobs running or done; finished ones are let go each frame (a later search never waits for an earlier one).
    std::vector<kavro_core::work::Job> jobs;
    std::shared_ptr<kavro_core::work::Channel<Answer>> answers = std::make_shared<kavro_core::work::Channel<Answer>>();
};

/// The green-screen search key of a category and the project's orientation: "{id}|{orientation}".
[[nodiscard]] std::string green_key(std::size_t index, std::string_view orientation);

/// The file of a Kavro library item kept in `folder` as "{id}.{ext}" (already kept: no download), fetched through
/// the signed-in account from the maker's server at `base`; else the sentence why not. Only files of that server
/// are fetched with the account's token; a clip may have 64 MiB, a picture 25 MiB. Blocks: a worker's call.
[[nodiscard]] std::variant<std::filesystem::path, std::string> fetch_footage(kavro_net::library::LibraryApi& route,
                                                                             std::string_view base, const Visual& item,
                                                                             const std::filesystem::path& folder);

/// "{Video|Photo} by {creator} on {site}{ · licence}".
[[nodiscard]] std::string credit_line(const Visual& visual);

/// The caption under a library tile: its label cut in the middle to at most 22 characters.
[[nodiscard]] std::string tile_caption(std::string_view label);

/// A Kavro library tile's caption: the title (else the creator), then " · From {site}".
[[nodiscard]] std::string kavro_caption(const Visual& visual);

/// The Kavro library shelf drawn into `area`, its answers taken in first.
void kavro_shelf(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
                 Searches& shelf);
/// The green-screen shelf drawn into `area`, its answers taken in first.
void green_shelf(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
                 Searches& shelf);

}  // namespace library_search
}  // namespace kavro_editor::editor
