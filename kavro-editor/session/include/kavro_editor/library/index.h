// The read side of the kept library's index for the editor: the `Index` the library service publishes, to look
// rows up by kind and app id or by font family, and the readers of "index.json" and of a row's preview picture.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_net/library_items.h"

namespace kavro_editor::library {

using kavro_net::library::Summary;

/// The key of an item beside its kind: "{kind}:{app id}", the app id being the row's "appId" or "dl:" and its id.
[[nodiscard]] std::string item_key(std::string_view kind, std::string_view app_id);

/// An immutable view of the index rows; shared between the service and its readers.
class Index {
  public:
    Index() = default;
    /// The rows in file order; of two rows with one key (or one font family), the first wins.
    [[nodiscard]] static Index of(std::vector<Summary> rows);
    [[nodiscard]] const Summary* get(std::string_view kind, std::string_view app_id) const;
    /// The row of a font family (white space around it and letter case do not count).
    [[nodiscard]] const Summary* font(std::string_view family) const;
    [[nodiscard]] const std::vector<Summary>& rows() const { return rows_; }
    [[nodiscard]] bool empty() const { return rows_.empty(); }

  private:
    std::vector<Summary> rows_;
    std::map<std::string, std::size_t, std::less<>> keys_;
    std::map<std::string, std::size_t, std::less<>> fonts_;
};

/// A font family as the index files it: trimmed, then lower-cased (full Unicode rules).
[[nodiscard]] std::string font_family_key(std::string_view family);

/// The parsed "index.json" of a library folder, read again only when its modification time or length changed
/// (one cache for the process, any thread); none when it is missing or does not parse.
[[nodiscard]] std::shared_ptr<const kavro_core::json::Value> index_json(const std::filesystem::path& folder);

/// The index rows of a library's folder (empty for a library of no folder, or a missing or damaged index).
[[nodiscard]] std::vector<Summary> index_rows(const kavro_core::library::Library& library);

/// Whether an item's payload file is on this computer: a regular file there, not a link.
[[nodiscard]] bool payload_here(const std::filesystem::path& file);

/// The item `library` keeps as `kind`:`key`, when all of it is on this computer still: null when the library holds
/// none, or when its payload file has gone since the library was read (removed by hand), so that an item whose file
/// has gone is never taken for kept: it shows as not downloaded and is downloaded again when it is wanted. The one
/// test of "kept" that every view and every add asks.
[[nodiscard]] std::shared_ptr<const kavro_core::library::KeptItem> kept_item(
    const kavro_core::library::Library& library, std::string_view kind, std::string_view key);

/// The row's preview picture in the library's "previews" folder, when it is a regular file there.
[[nodiscard]] std::optional<std::filesystem::path> picture_of(const kavro_core::library::Library& library,
                                                              const Summary& row);

}  // namespace kavro_editor::library
