#pragma once
// Tile pictures drawn off the UI thread, for the side tabs' shelves of tiles: a tile asked for is queued with what it
// shows, a job draws the queue in batches, and a few textures are made each frame, so a screen full of new tiles
// never holds a frame up. A tile that cannot be drawn is remembered and keeps its placeholder. What a tile shows
// (`Item`) and how it is drawn are the shelf's only differences from one tab to another.
//
// A tile is either asked for by a key that names its picture once and for all (`tile`), or by a key whose picture
// follows what is asked for under it (`shot`): a key asked for with another item is drawn again into the same
// texture, so a key that shows many pictures over time (the tile under the pointer, a panel's preview) holds one
// texture.

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::tile_shelf {

/// A drawn tile: straight-alpha RGBA pixels, `width` × `height`; no pixels when it could not be drawn.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

/// The first frame of picture file `path` (any picture or sticker format), scaled down to at most `max_w` wide;
/// none when it does not read or has no frame. Blocks: for a shelf's job.
[[nodiscard]] std::optional<Picture> file_picture(const std::filesystem::path& path, std::uint32_t max_w);

/// How a shelf paces its work.
struct Pace {
    std::size_t batch = 4;              ///< tiles one job draws before it reports
    std::size_t uploads_per_frame = 6;  ///< textures made in one frame at most
};

/// A tile drawn by the job, by its key.
struct Drawn {
    std::string key;
    Picture picture;
    std::uint64_t serial = 0;  ///< for a shot: which request for the key it answers (0: a tile)
};

/// What a shot's key shows while its newly asked picture is being drawn.
enum class Stale : std::uint8_t {
    Hide,  ///< nothing: the caller paints its placeholder
    Keep,  ///< the picture drawn for the key before
};

/// What every shelf keeps whatever its tiles show: the tiles asked for, the drawn ones waiting for a texture, the
/// textures made and the drawing job.
class ShelfBase {
  public:
    ShelfBase(const ShelfBase&) = delete;
    ShelfBase& operator=(const ShelfBase&) = delete;
    /// Stops the drawing job and frees the textures made.
    ~ShelfBase();

    /// Textures made so far.
    [[nodiscard]] std::size_t made() const;
    /// Forgets the tiles that could not be drawn, so they are drawn again when next asked for.
    void retry_failed();

  protected:
    /// `texture_prefix` starts the names of the textures made (the prefix and the key).
    ShelfBase(std::string texture_prefix, Pace pace) : pace_(pace), prefix_(std::move(texture_prefix)) {}

    /// The tile's texture when it is done (none inside when it could not be drawn); null while it is not.
    [[nodiscard]] const std::optional<ui::Texture>* done(std::string_view key) const;
    /// Whether `key` is asked for the first time (it is then noted).
    [[nodiscard]] bool first_ask(std::string_view key) { return asked_.insert(std::string(key)).second; }
    /// On the UI thread: takes what the job drew and makes at most the pace's textures; true when no batch is being
    /// drawn, so the next can start.
    bool take(ui::Gui& gui);
    /// Starts drawing a batch on the job.
    void start(ui::Gui& gui, std::function<std::vector<Drawn>(const std::stop_token&)> work);
    /// Tiles drawn or being drawn and not made into textures yet.
    [[nodiscard]] std::size_t in_hand() const { return ready_.size() + (busy_ ? pace_.batch : 0); }
    /// A shot key's texture once the picture for request `serial` is in it; with `stale` `Keep`, the picture drawn
    /// for the key before it while that one is being drawn.
    [[nodiscard]] std::optional<ui::Texture> shown(std::string_view key, std::uint64_t serial, Stale stale) const;

    Pace pace_;

  private:
    std::string prefix_;
    std::vector<Drawn> ready_;
    std::map<std::string, std::optional<ui::Texture>, std::less<>> made_;
    std::set<std::string, std::less<>> asked_;
    // For each shot key, the request its texture answers and whether that one could be drawn.
    std::map<std::string, std::pair<std::uint64_t, bool>, std::less<>> shown_;
    kavro_os::window::Context* window_ = nullptr;
    std::shared_ptr<kavro_core::work::Channel<std::vector<Drawn>>> results_ =
        std::make_shared<kavro_core::work::Channel<std::vector<Drawn>>>();
    bool busy_ = false;
    kavro_core::work::Job job_;  // last: stopped before the rest goes
};

/// A shelf of tiles showing `Item`s (copied to the job, so an item holds values, never references into the UI).
template <class Item>
class Shelf : public ShelfBase {
  public:
    /// Draws one tile; runs on the shelf's job.
    using Draw = std::function<Picture(std::string_view key, const Item& item)>;
    /// Called on the UI thread when a batch is due: the drawing for it, or none while drawing cannot start yet (the
    /// fonts still loading); it is then asked again 100 ms later.
    using Prepare = std::function<std::optional<Draw>()>;

    Shelf(Prepare prepare, std::string texture_prefix, Pace pace = {})
        : ShelfBase(std::move(texture_prefix), pace), prepare_(std::move(prepare)) {}

    /// The texture of tile `key` when it is drawn; otherwise queues the item `make()` gives (made only then) and
    /// gives none.
    template <class Make>
    requires std::invocable<Make&>
    [[nodiscard]] std::optional<ui::Texture> tile(std::string_view key, Make&& make) {
        if (const auto* texture = done(key)) return *texture;
        if (first_ask(key)) wanted_.push_back({std::string(key), make(), 0});
        return std::nullopt;
    }
    /// The texture of tile `key` when it is drawn; otherwise queues `item` and gives none.
    [[nodiscard]] std::optional<ui::Texture> tile(std::string_view key, const Item& item) {
        return tile(key, [&] { return item; });
    }

    /// The texture of shot key `key` once it shows `item`. A key asked for with an item other than the last one
    /// asked for under it is drawn again (a request still waiting for the key is dropped) into the key's texture;
    /// until then it gives what `stale` says. A request that could not be drawn is not drawn again until the key is
    /// asked for with another item.
    [[nodiscard]] std::optional<ui::Texture> shot(std::string_view key, const Item& item,
                                                  Stale stale = Stale::Hide) requires std::equality_comparable<Item> {
        auto it = shots_.find(key);
        if (it == shots_.end() || !(it->second.first == item)) {
            const std::uint64_t serial = ++serial_;
            if (it == shots_.end()) {
                it = shots_.emplace(std::string(key), std::pair{item, serial}).first;
            } else {
                it->second = {item, serial};
            }
            std::erase_if(wanted_, [&](const Wanted& w) { return w.key == key; });
            wanted_.push_back({std::string(key), item, serial});
        }
        return shown(key, it->second.second, stale);
    }

    /// Once a frame, on the UI thread: takes drawn tiles, makes at most the pace's textures and starts the next
    /// batch when none is being drawn.
    void pump(ui::Gui& gui) {
        if (!take(gui) || wanted_.empty()) return;
        auto draw = prepare_();
        if (!draw) {
            gui.window().repaint_after(std::chrono::milliseconds(100));
            return;
        }
        const auto n = static_cast<long>(std::min(pace_.batch, wanted_.size()));
        std::vector<Wanted> batch(std::make_move_iterator(wanted_.begin()),
                                  std::make_move_iterator(wanted_.begin() + n));
        wanted_.erase(wanted_.begin(), wanted_.begin() + n);
        start(gui, [draw = std::move(*draw), batch = std::move(batch)](const std::stop_token& stop) {
            std::vector<Drawn> out;
            for (const auto& w : batch) {
                if (stop.stop_requested()) break;
                out.push_back({w.key, draw(w.key, w.item), w.serial});
            }
            return out;
        });
    }

    /// Tiles waiting to be drawn or made into textures.
    [[nodiscard]] std::size_t pending() const { return wanted_.size() + in_hand(); }

  private:
    struct Wanted {
        std::string key;
        Item item;
        std::uint64_t serial = 0;  // a shot's request, 0 for a tile
    };
    Prepare prepare_;
    std::vector<Wanted> wanted_;
    std::map<std::string, std::pair<Item, std::uint64_t>, std::less<>> shots_;  // the last item asked for per shot key
    std::uint64_t serial_ = 0;
};

}  // namespace kavro_editor::editor::tile_shelf
