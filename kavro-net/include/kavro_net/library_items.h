// The records of the maker's content library as its server lists them and as the library folder keeps them: one
// item (`Summary`), its payload (`FileInfo`), the item versions found on disk (`Kept`) and the folder's file names
// (`KeptLibrary`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"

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
    /// "version", "appId", "origin", "engine" breaks its rule. The other keys never reject the item.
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
/// with "{id}@{preview}.webp".
class KeptLibrary {
  public:
    explicit KeptLibrary(std::filesystem::path root) : root_(std::move(root)) {}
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

  private:
    std::filesystem::path root_;
};

}  // namespace kavro_net::library
