#pragma once
// The data side of the Stickers tab: the stickers the content library offers, the keys under which stickers, emoji
// and shapes are remembered, and the favourites-and-recents record kept in the preferences.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/library.h"

namespace kavro_editor::editor::stickers {

/// A sticker of the content library as the Stickers tab lists it.
struct LibrarySticker {
    std::string id;
    std::string name;
    std::string group;
    std::string words;
    std::optional<std::string> app_id;
    std::optional<std::filesystem::path> preview;  ///< a picture of it in the library folder, when there
    std::optional<std::filesystem::path> file;     ///< the sticker file, absent while it is not on this computer
    std::int64_t position = 0;
    bool featured = false;
    bool from_panel = false;
    bool operator==(const LibrarySticker&) const = default;

    /// The key kept in favourites and recents: the app id, else "dl:" and the id.
    [[nodiscard]] std::string key() const;
};

/// The rank of a sticker group in the tab's order ("smileys" 0 … "more" 9, any other 10).
[[nodiscard]] int group_rank(std::string_view group);

/// The library's stickers in display order, featured first, then by group, by origin and by position: those the
/// folder's "index.json" lists as shown data stickers with a file (each with the kept item's file and words when
/// the library keeps it, else none: a sticker not on this computer yet), else the kept items of kind "sticker" whose
/// payload is a data sticker that is shown ("engine" "data", a "file", "shown" not false). A kept sticker's file is
/// the payload beside its item file, else its payload's "file" inside `folder` (the library folder), kept only when
/// it is a regular file there; its preview is "previews/{id}@{version}.webp" there when that exists.
[[nodiscard]] std::vector<LibrarySticker> library_stickers(const kavro_core::library::Library& library,
                                                           const std::optional<std::filesystem::path>& folder);

/// The key of an emoji text: its code points in lower-case hexadecimal joined by "_" ("2764_fe0f").
[[nodiscard]] std::string emoji_key(std::string_view text);
/// The key of a shape kind: "shape:" and the kind.
[[nodiscard]] std::string shape_key(std::string_view kind);

/// Most recents kept.
inline constexpr std::size_t MAX_RECENT = 20;

/// Favourites and recents of one library, newest first.
struct StickerPrefs {
    std::vector<std::string> favourites;
    std::vector<std::string> recent;  ///< at most 20
    bool operator==(const StickerPrefs&) const = default;

    /// Puts `key` first in the recents (once), keeping at most 20.
    void note_recent(std::string_view key);
    /// Removes `key` from the favourites when there, else puts it first.
    void toggle_favourite(std::string_view key);
    [[nodiscard]] bool is_favourite(std::string_view key) const;

    /// The record as stored: {"favourites": […], "recent": […]}.
    [[nodiscard]] kavro_core::json::Value to_value() const;
};

/// Reads a stored record: an object with "favourites" and "recent" (missing: empty; unknown keys ignored) or the
/// two-element array form. Anything else, or a list holding something but text, gives empty lists.
[[nodiscard]] StickerPrefs sticker_prefs_of(const kavro_core::json::Value& value);

}  // namespace kavro_editor::editor::stickers
