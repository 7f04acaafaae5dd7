// The records of the maker's content library as its server lists them and as the library folder keeps them: one
// item (`Summary`), its payload (`FileInfo`), the item versions found on disk (`Kept`) and the folder's file names
// (`KeptLibrary`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_net/library.h"
#include "kavro_net/library_client.h"

namespace kavro_net::library {

namespace json = kavro_core::json;

/// The largest payload an item may have.
inline constexpr std::uint64_t MAX_PAYLOAD_BYTES = std::uint64_t{64} << 20;

/// The whole count of a JSON number that is finite and not negative, rounded down and saturating; 0 for anything
/// else and for none.
[[nodiscard]] std::uint64_t count(const json::Value* value);

/// The payload of an item.
struct FileInfo {
    std::string type;         ///< "type": a media type
    std::string sha256;       ///< "sha256": 64 lower-case hex digits
    std::uint64_t bytes = 0;  ///< "bytes": 1 to `MAX_PAYLOAD_BYTES`
    /// None unless `value` is an object whose three keys all hold to their rules.
    [[nodiscard]] static std::optional<FileInfo> of(const json::Value& value);
    /// Why `of` refuses `value`, as the end of a sentence ("its payload record is not an object"); none when it
    /// takes it.
    [[nodiscard]] static std::optional<std::string> problem(const json::Value& value);
    bool operator==(const FileInfo&) const = default;
};

/// One library item as listed.
struct Summary {
    std::string id;    ///< 36 characters: lower-case hex in groups of 8, 4, 4, 4 and 12
    std::string kind;  ///< one of the eleven kinds
    std::string name;  ///< trimmed, not empty
    std::string group;
    std::uint64_t version = 1;          ///< at least 1
    std::optional<std::string> app_id;  ///< "appId"
    std::string origin = "panel";       ///< "panel" or "builtin"
    std::string engine = "data";        ///< "data" or "app"
    bool shown = true;
    bool starter = false;
    bool featured = false;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    std::optional<std::uint64_t> preview;
    std::optional<std::uint64_t> motion;
    std::string created_at = "1970-01-01T00:00:00.000Z";  ///< "createdAt"
    std::optional<FileInfo> file;
    std::optional<json::Object> meta;  ///< kinds "music" and "sound" only
    std::optional<json::Object> font;  ///< kind "font" only
    std::optional<std::uint64_t> uses;

    /// The record of an item object; none when the value is no object or one of "id", "kind", "name", "group",
    /// "version", "appId", "origin", "engine" breaks its rule, or "file" is there, not null, and refused by
    /// `FileInfo::of` (an item is never kept without the payload it names). The other keys never reject the item.
    [[nodiscard]] static std::optional<Summary> of(const json::Value& value);
    /// The kept form: "id", "kind", "name", "group", "version", "shown", "appId", "origin", "engine", "starter",
    /// "createdAt", "file", in this order.
    [[nodiscard]] json::Object item_fields() const;
    /// The listing form: the kept form, then "featured", "position", "size", "preview", "motion", then "font" (kind
    /// "font") or "meta" (kinds "music" and "sound"), then "uses" when there is a use count.
    [[nodiscard]] json::Value to_json() const;
    /// The appId when there is one, else "dl:" and the id.
    [[nodiscard]] std::string key() const;
    bool operator==(const Summary&) const;
};

/// Whether `id` is an item id: 36 characters, lower-case hex digits in groups of 8, 4, 4, 4 and 12 joined by "-".
[[nodiscard]] bool is_item_id(std::string_view id);

/// Whether the library service keeps the item of this index row by itself, with no use asking for it: a shown
/// data item of a kind the panels list whole (texts, effects, filters, captions, templates, animations,
/// transitions).
[[nodiscard]] bool filled_unasked(const Summary& row);

/// One item version found on disk.
struct Kept {
    std::string id;
    std::string kind;
    std::string key;  ///< "appId" when there is one, else "dl:" and the id
    std::uint64_t version = 0;
    std::uint64_t bytes = 0;  ///< the item file's size plus its payload's
    bool operator==(const Kept&) const = default;
};

/// The library folder: "index.json", one folder per kind with "{id}@{version}.json" and ".file", and "previews"
/// with "{id}@{preview}.webp"; and, when made with a request interface, the client of the library endpoints of the
/// maker's server that keeps that folder.
///
/// The client's operations block (run them on the library service's thread) and may be called from any thread.
/// Every request waits on the pacer first. The index and the kept items are read from the folder once, at first
/// need, and then kept current by the client's own writes.
class KeptLibrary {
  public:
    explicit KeptLibrary(std::filesystem::path root) : root_(std::move(root)) {}
    /// The client of the folder `root` and of the server behind `api`. Touches no file.
    KeptLibrary(std::filesystem::path root, std::shared_ptr<LibraryApi> api, std::shared_ptr<Pacer> pacer)
        : root_(std::move(root)), api_(std::move(api)), pacer_(std::move(pacer)) {}
    KeptLibrary(const KeptLibrary&) = delete;
    KeptLibrary& operator=(const KeptLibrary&) = delete;
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    /// The path of an item file; `ext` is "json" or "file".
    [[nodiscard]] static std::filesystem::path item_file(const std::filesystem::path& root, std::string_view kind,
                                                         std::string_view id, std::uint64_t version,
                                                         std::string_view ext);
    [[nodiscard]] std::filesystem::path picture_file(std::string_view id, std::uint64_t preview) const;
    [[nodiscard]] std::filesystem::path index_file() const { return root_ / "index.json"; }

    /// The item versions kept on disk, highest version per id. Only reads; damaged, stray and half-written files
    /// are skipped, and so are payloads that are not regular files (a link or a FIFO is never followed).
    [[nodiscard]] std::map<std::string, Kept> read_kept() const;

    // ---- The client ----------------------------------------------------------------------------------------------

    /// The most ids one items or previews request names.
    static constexpr std::size_t BATCH = 40;
    /// The largest payload the client fetches, and the largest kept item text it writes.
    static constexpr std::uint64_t MAX_FETCH_BYTES = std::uint64_t{16} << 20;
    static constexpr std::uint64_t MAX_KEPT_TEXT = std::uint64_t{1} << 20;
    /// The most use reports one sending carries.
    static constexpr std::size_t MAX_USES = 200;

    /// One request through the pacer and the request interface; "offline" becomes `Offline`, "stalled" `Stalled`,
    /// any other error `Failed` (also without a request interface).
    [[nodiscard]] LibResult<kavro_net::account::Reply> call(std::string_view method, std::string_view path,
                                                            kavro_net::account::Body body,
                                                            kavro_net::account::ReplyAs as);
    /// The kept index: the records of "index.json" in its order (empty when it is missing or damaged).
    [[nodiscard]] std::vector<Summary> index();
    /// The kept items, by id in byte order.
    [[nodiscard]] std::vector<Kept> kept();
    /// Forgets the kept items of `ids` whose files are gone or no longer whole (removed or cut short by hand since
    /// they were kept), removing what is left of them, so that they are downloaded again; the other kept items are
    /// left as they are. The ids forgotten, in the order given.
    [[nodiscard]] std::vector<std::string> forget_lost(const std::vector<std::string>& ids);
    /// Fetches the server's list, replaces "index.json" when it changed, and downloads newer versions of kept
    /// items. Whether the list changed.
    [[nodiscard]] LibResult<bool> refresh();
    /// Downloads the items of `ids` that are valid, new or listed at a higher version than kept, 40 per request,
    /// each payload checked against its size and digest before anything of the item is written.
    [[nodiscard]] Many download_many(const std::vector<std::string>& ids);
    /// A sound's payload: the kept file when there is one, else fetched (at most 16 MiB) and not kept.
    [[nodiscard]] LibResult<std::string> listen(std::string_view id);
    /// Sends 1 to 200 valid use reports in one request; whether the server took them. Invalid lists send nothing.
    [[nodiscard]] bool send_uses(const std::vector<Use>& uses);

    /// Asked between two batches of pictures whether to go on; called with no lock held.
    using KeepGoing = std::function<bool()>;
    /// Fetches the preview pictures of (id, preview number) pairs whose file is missing, 40 per request; how many
    /// were written. Pairs the server did not answer for are not asked for again while the client lives.
    [[nodiscard]] std::size_t previews(const std::vector<std::pair<std::string, std::uint64_t>>& pairs,
                                       const KeepGoing& keep_going);
    /// `previews` of every shown record of the kept index that has a preview number, in index order.
    [[nodiscard]] std::size_t prefetch_pictures(const KeepGoing& keep_going);
    /// How many shown records of the kept index with a preview number still lack their picture and were not
    /// found missing at the server.
    [[nodiscard]] std::size_t pictures_missing();

  private:
    /// The kept map, read from the folder at first need. Caller holds `state_mutex_`.
    std::map<std::string, Kept>& kept_map_locked();
    /// Why an item of an items answer was not kept: its payload's request could not reach the server, or stalled;
    /// `why` the reason when the server's record of it was refused.
    struct Missed {
        bool offline = false;
        bool stalled = false;
        std::string why;
    };
    /// Keeps one item of an items answer; false when it cannot be kept, with what `missed` says of it.
    [[nodiscard]] bool keep_one(const std::string& id, const json::Array* items, Missed& missed);

    std::filesystem::path root_;
    std::shared_ptr<LibraryApi> api_{};
    std::shared_ptr<Pacer> pacer_{};
    std::mutex state_mutex_;
    std::optional<std::vector<Summary>> index_cache_;
    std::optional<std::map<std::string, Kept>> kept_map_;
    std::mutex no_pictures_mutex_;
    std::set<std::pair<std::string, std::uint64_t>> no_pictures_;
};

}  // namespace kavro_net::library
