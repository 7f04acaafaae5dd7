// The thumbnail store: small pictures by text key, made by the store's own worker threads through a loader
// the owner supplies. Lookups never wait for loading (and, when asked, not for the store's lock); memory is
// bounded by a picture count (least recently used pictures go first) and the wanted list by 2,000 keys.
#pragma once

#include "kavro_core/work/job.h"
#include "kavro_media/picture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_media::thumbs {

/// Milliseconds since 1970 by the system clock (0 before 1970).
[[nodiscard]] std::uint64_t system_ms();

struct ThumbOptions {
    std::function<std::uint64_t()> clock = system_ms;  ///< milliseconds
    std::uint32_t capacity = 700;                      ///< pictures kept
    std::uint32_t workers = 1;                         ///< worker threads; 0 counts as 1
    std::uint64_t retry_ms = 30'000;                   ///< a failed key is not loaded again before this
};

/// Makes the picture of a key; none when it cannot. Runs on the workers, several at once, and may block.
using Loader = std::function<std::optional<picture::Picture>(const std::string& key)>;
/// Called on a worker after each stored picture, and on the caller of a `Lookup::Try` lookup that found the store
/// busy (the owner asks for a new interface frame, in which the lookup is made again).
using Ready = std::function<void()>;

/// The key of the thumbnail of a video's picture at `ms` milliseconds: the path, "\x01", the whole milliseconds.
[[nodiscard]] std::string frame_key(const std::filesystem::path& clip, std::uint64_t ms);

/// A loader of `frame_key` keys: the picture fitted into `max_width` × `max_height`. Each worker keeps the
/// reader of the clip it read last, so the thumbnails of one clip neither open the file nor read its stream
/// information again, and nearby times decode on from where the last one stopped.
[[nodiscard]] Loader frame_loader(std::uint32_t max_width, std::uint32_t max_height);

/// Average colour: red, green, blue.
using Colour = std::array<std::uint8_t, 3>;

/// How a lookup takes the store's lock: `Wait` for it (a worker holds it only to update its maps), or `Try` it and
/// answer none while a worker holds it — for the interface thread, which must not wait on a worker that the
/// system has paused while holding the lock.
enum class Lookup { Wait, Try };

class ThumbStore {
  public:
    /// Starts max(workers, 1) worker jobs.
    ThumbStore(Loader loader, Ready ready, ThumbOptions options = {});
    /// Stops the workers: waiting ones end at once, a loading one stores its picture, calls `ready` and ends.
    /// Does not wait for them: they are joined on a job of the stores' own.
    ~ThumbStore();
    ThumbStore(const ThumbStore&) = delete;
    ThumbStore& operator=(const ThumbStore&) = delete;

    /// The cached picture (shared, read-only), or none; a miss asks the workers for it.
    [[nodiscard]] std::shared_ptr<const picture::Picture> get(std::string_view key, Lookup how = Lookup::Wait);
    /// The average colour, or none; asks for the picture unless it is cached.
    [[nodiscard]] std::optional<Colour> colour(std::string_view key, Lookup how = Lookup::Wait);

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    kavro_core::work::Job workers_;  // the first worker, which owns the others
};

}  // namespace kavro_media::thumbs
