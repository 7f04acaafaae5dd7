#pragma once
// The items the content library's index lists ("items" of its index.json), read for the library tabs: what each
// item is called, where it is filed and which preview picture it has, whether or not it is kept on this computer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_core::library {

/// One item of the index.
struct IndexItem {
    std::string app_id;            ///< "appId": the id a project stores
    std::string item_id;           ///< "id": the library's own id, which names the preview file; empty when none
    std::uint64_t version = 1;     ///< "version" when a non-negative integer, else 1
    std::string name;              ///< "name"; empty when none
    std::string group;             ///< "group"; empty when none
    std::optional<bool> featured;  ///< "featured" when it is a boolean
    bool operator==(const IndexItem&) const = default;
};

/// One row of the index as read, whatever its kind.
struct IndexRow {
    IndexItem item;                ///< `item.app_id` is empty when the row has no "appId" text
    std::string kind;              ///< "kind"
    std::string origin = "panel";  ///< "origin"; "panel" when the row does not say
    bool shown = true;             ///< false only when "shown" is false
    /// The font description of a "font" row: its "font" when that key is there, else its "meta"; kept only when it
    /// is an object (null otherwise and for other kinds).
    json::Value font;
    bool operator==(const IndexRow&) const = default;
};

/// Every object of the index's "items" array that has a "kind" text, in index order; empty for an index of another
/// shape.
[[nodiscard]] std::vector<IndexRow> index_rows(const json::Value& index);

/// The items of `kind` in index order: objects whose "appId" is a string and whose "kind" is `kind`, without those
/// whose "shown" is false; of items with the same app id only the first. Empty for an index of another shape.
[[nodiscard]] std::vector<IndexItem> index_items(const json::Value& index, std::string_view kind);

/// The item's preview picture in the library folder `folder`: "previews/{item id}@{version}.webp" when that is a
/// regular file; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> preview_of(const IndexItem& item,
                                                              const std::filesystem::path& folder);

}  // namespace kavro_core::library
