// The user's own fonts: imported files kept under names made from their content in one folder, with an index
// ("index.json") listing family, format, weight and style of each.
#pragma once

#include <kavro_os/fs.h>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::fonts::own {

/// Why an imported file was refused.
enum class OwnFontError { NotFont, Collection, Damaged, TooBig };

/// The sentence the import shows for an error.
[[nodiscard]] std::string_view message(OwnFontError e);

/// Files above this size are refused.
inline constexpr std::size_t MAX_OWN_FONT = 15u * 1024 * 1024;

/// What a font file says about itself.
struct FontFileInfo {
    std::optional<std::string> family;  ///< from its "name" table
    boost::json::value weight;          ///< 1 to 1000, or [min, max] of its "wght" axis
    std::string format;                 ///< "ttf", "otf", "woff" or "woff2"
    bool italic = false;
};

[[nodiscard]] tl::expected<FontFileInfo, OwnFontError> read_font_file(std::span<const std::uint8_t> bytes);

/// Imports a font: stores the file under its content name and adds its entry to the index, which it returns.
/// The same file imported again returns its existing entry and writes nothing. `taken` are family names the
/// font pickers already show; a family equal to one of them gets " Own" added. `stamp` goes to "addedAt".
[[nodiscard]] tl::expected<boost::json::object, OwnFontError> add_own_font(const std::filesystem::path& folder,
                                                                           std::string_view file_name,
                                                                           std::span<const std::uint8_t> bytes,
                                                                           const std::vector<std::string>& taken,
                                                                           std::string_view stamp);

/// The valid entries of the index, in order, each font once: an entry whose id (hexadecimal digits in either case)
/// or whose file (a link to another entry's file included) an earlier entry has is left out. Empty when the index
/// is missing or unreadable.
[[nodiscard]] std::vector<boost::json::object> list_own_fonts(const std::filesystem::path& folder);

/// Removes every entry of a family (ASCII case ignored) and its files; the number removed.
std::size_t remove_own_family(const std::filesystem::path& folder, std::string_view family);

/// Writes the index with these entries, atomically.
[[nodiscard]] kavro_os::Io<void> write_index(const std::filesystem::path& folder,
                                             const std::vector<boost::json::object>& entries);

/// A family name of letters, numbers, spaces and "'&.-" only, single-spaced, at most 60 characters; none when
/// nothing is left.
[[nodiscard]] std::optional<std::string> clean_family(std::string_view text);

/// The path of an entry's font file, when the entry's "id" and "format" are valid.
[[nodiscard]] std::optional<std::filesystem::path> file_of(const std::filesystem::path& folder,
                                                           const boost::json::object& entry);

}  // namespace kavro_text::fonts::own
