// The content library in memory: the installed items (effects, transitions, animations, text looks ...) in
// library order, each read from its JSON object.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::library {

/// One content-library item.
struct KeptItem {
    std::string kind;                   ///< "effect", "transition", "animation", "text" ...
    std::string name;                   ///< the display name
    std::string group;                  ///< as written in the item
    std::string origin = "builtin";     ///< "builtin" when the item does not say
    std::optional<std::string> app_id;  ///< "appId": the name projects use
    std::uint64_t version = 1;          ///< 1 unless the item gives a non-negative integer
    json::Value data;                   ///< the item's payload
    bool operator==(const KeptItem&) const = default;
};

/// Reads an item from its JSON object; none when the value is not an object or has no "kind" text. Other fields
/// of the wrong kind take their defaults.
[[nodiscard]] std::optional<KeptItem> kept_item_of(const json::Value& value);

/// The content library: shared items in library order, never changed once built.
struct Library {
    std::vector<std::shared_ptr<const KeptItem>> items;
    /// The folder the items were read from, which keeps the library's "index.json" and preview pictures; empty for
    /// a library of no folder.
    std::filesystem::path folder;

    /// The items whose kind equals `kind`, in library order.
    [[nodiscard]] std::vector<std::shared_ptr<const KeptItem>> of_kind(std::string_view kind) const;
    /// The first item of `kind` whose app id is `app_id`; null when there is none.
    [[nodiscard]] std::shared_ptr<const KeptItem> get(std::string_view kind, std::string_view app_id) const;
};

}  // namespace kavro_core::library
