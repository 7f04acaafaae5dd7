// The content library in memory: the installed items (effects, transitions, animations, text looks ...) in
// library order, each read from its JSON object, looked up by kind and key.
#pragma once

#include "kavro_core/json.h"

#include <kavro_os/fs.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::library {

/// The eleven item kinds, in the order a library folder is read; each kind's folder carries the kind's name.
inline constexpr std::array<std::string_view, 11> KINDS = {
    "transition", "effect", "caption", "text", "template", "animation", "filter", "sticker", "music", "sound", "font"};
/// Whether `kind` is one of `KINDS`, compared exactly.
[[nodiscard]] bool is_kind(std::string_view kind);

/// The largest item file a library folder's reader takes (a kept item is compact JSON of at most this many bytes).
inline constexpr std::uint64_t MAX_ITEM_BYTES = std::uint64_t{1} << 20;

/// One content-library item.
struct KeptItem {
    std::string kind;                           ///< one of `KINDS`
    std::string name;                           ///< the display name
    std::string group;                          ///< as written in the item
    std::string origin = "builtin";             ///< "builtin" when the item does not say
    std::optional<std::string> app_id;          ///< "appId": the name projects use
    std::uint64_t version = 1;                  ///< 1 unless the item gives a non-negative integer
    json::Value data;                           ///< the item's content object
    std::string id;                             ///< "id": the library's own id; empty when none
    bool shown = true;                          ///< false only when "shown" is JSON false
    std::string engine = "data";                ///< "engine"
    bool starter = false;                       ///< true only when "starter" is JSON true
    std::optional<std::filesystem::path> file;  ///< the item's payload file beside its item file, when there is one
    /// The key the library files it under beside its kind: the app id when it has one, else "dl:" and its id.
    [[nodiscard]] std::string key() const;
    bool operator==(const KeptItem&) const = default;
};

/// Reads an item from its JSON object as the library folder's reader does: none when the value is not an object,
/// its "kind" is not one of `KINDS` or its "data" is not an object. Other fields of the wrong type take their
/// defaults; `payload` becomes the item's file.
[[nodiscard]] std::optional<KeptItem> item_of(const json::Value& value,
                                              std::optional<std::filesystem::path> payload = std::nullopt);

/// Reads an item from its JSON object leniently, for items made in memory: none only when the value is not an
/// object or has no "kind" text; an item without "data" gets null data. Other fields as `item_of`.
[[nodiscard]] std::optional<KeptItem> kept_item_of(const json::Value& value);

/// Where a library folder's reader says why it left an item file out (one sentence each); may be empty.
using Problems = std::function<void(const std::string&)>;

/// The content library: shared items in library order, never changed once built.
struct Library {
    std::vector<std::shared_ptr<const KeptItem>> items;
    /// The folder the items were read from, which keeps the library's "index.json" and preview pictures; empty for
    /// a library of no folder.
    std::filesystem::path folder;

    /// Reads a library folder: for each kind of `KINDS` in order, the files of its folder whose extension is exactly
    /// "json" (regular files of at most `MAX_ITEM_BYTES`, never a link), each holding the item object or an object
    /// whose "item" is the item object; the payload beside it ("file" in place of "json") counts only when it is a
    /// regular file that is not a link. Never fails: missing folders and unreadable files are skipped, and files
    /// that are there but refused (a link, a FIFO, too large, not JSON, not an item, a payload that is no regular
    /// file) are each said once to `problems`. The folder becomes the library's folder.
    [[nodiscard]] static Library open(const std::filesystem::path& folder, const Problems& problems = {});
    /// Reads a bundle file, one object whose "items" lists item objects (no payloads); an element without "id"
    /// gets the positional id "00000000-0000-4000-8000-" and its 0-based position in twelve digits. Fails with the
    /// error of reading or parsing the file.
    [[nodiscard]] static kavro_os::Io<Library> from_bundle(const std::filesystem::path& path);
    /// A library of `items`: of items with the same kind and key, the highest version stays, at the position of the
    /// first of them read; among equal versions the first one read.
    [[nodiscard]] static Library from_items(std::vector<std::shared_ptr<const KeptItem>> items);

    /// The items whose kind equals `kind`, in library order.
    [[nodiscard]] std::vector<std::shared_ptr<const KeptItem>> of_kind(std::string_view kind) const;
    /// The item of `kind` filed under `key` (its app id, or "dl:" and its id); null when there is none.
    [[nodiscard]] std::shared_ptr<const KeptItem> get(std::string_view kind, std::string_view key) const;

  private:
    /// (kind, key) to position in `items`; built by `from_items` and `open`. A library filled by hand has none and
    /// is searched in order.
    std::map<std::pair<std::string, std::string>, std::size_t, std::less<>> index_;
};

}  // namespace kavro_core::library
