/*
 * Keeps the favourite and recent lists of the library and of the fonts in one JSON value,
 * prefs.lists, each under its own key. Changes read a list, edit the copy and go through put_ids,
 * which writes it back and sets the changed flag. The newest entry stands first, so cutting a list
 * to its limit drops the oldest.
 */
#include "kavro_editor/editor/library_prefs.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "kavro_core/preferences.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;

// Most ids a recent list keeps; most families the recent fonts keep.
constexpr std::size_t RECENT_KEPT = 20;
constexpr std::size_t RECENT_FONTS_KEPT = 8;
constexpr std::string_view FONT_FAVOURITES = "fontFavourites";
constexpr std::string_view FONT_RECENT = "fontRecent";

// Lists that are no JSON object are replaced by an empty one, since a key can only be set on an
// object. The other keys of an existing object stay as they are.
void put_ids(LibraryPrefs& prefs, std::string_view key, const std::vector<std::string>& ids) {
    if (!prefs.lists.is_object()) {
        prefs.lists = json::Object{};
    }
    json::Array list;
    for (const auto& id : ids) {
        list.emplace_back(id);
    }
    prefs.lists.get_object()[key] = std::move(list);
    prefs.changed = true;
}

// Removes every copy of `id` from the list under `key` when it holds it, else puts it first, keeping at most `kept`.
void toggle_in(LibraryPrefs& prefs, std::string_view key, std::string_view id, std::size_t kept) {
    auto ids = kavro_core::preferences::texts_of(prefs.lists, key);
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
        std::erase(ids, std::string(id));
    } else {
        ids.insert(ids.begin(), std::string(id));
        // With kept at 2, adding a to [b, c] gives [a, b].
        if (ids.size() > kept) ids.resize(kept);
    }
    put_ids(prefs, key, ids);
}

// Puts `id` first in the list under `key` (once), keeping at most `kept`.
void put_first(LibraryPrefs& prefs, std::string_view key, std::string_view id, std::size_t kept) {
    auto ids = kavro_core::preferences::texts_of(prefs.lists, key);
    // Erasing before the insert keeps the id single: noting c in [a, b, c] gives [c, a, b], and
    // the length does not grow.
    std::erase(ids, std::string(id));
    ids.insert(ids.begin(), std::string(id));
    if (ids.size() > kept) {
        ids.resize(kept);
    }
    put_ids(prefs, key, ids);
}

}  // namespace

std::vector<std::string> favourites(const LibraryPrefs& prefs) {
    return kavro_core::preferences::library_lists_of(prefs.lists).favourites;
}

std::vector<std::string> recent(const LibraryPrefs& prefs) {
    return kavro_core::preferences::library_lists_of(prefs.lists).recent;
}

void toggle_favourite(LibraryPrefs& prefs, std::string_view id, std::size_t kept) {
    toggle_in(prefs, "favourites", id, kept);
}

void note_recent(LibraryPrefs& prefs, std::string_view id) { put_first(prefs, "recent", id, RECENT_KEPT); }

std::vector<std::string> font_favourites(const LibraryPrefs& prefs) {
    return kavro_core::preferences::texts_of(prefs.lists, FONT_FAVOURITES);
}

std::vector<std::string> font_recent(const LibraryPrefs& prefs) {
    auto ids = kavro_core::preferences::texts_of(prefs.lists, FONT_RECENT);
    // A stored list that is too long is cut only in the returned copy; prefs stays unchanged until
    // the next font is noted.
    if (ids.size() > RECENT_FONTS_KEPT) ids.resize(RECENT_FONTS_KEPT);
    return ids;
}

// Font favourites have no limit, so adding one never drops another, unlike toggle_favourite, where
// the caller sets the limit.
void toggle_font_favourite(LibraryPrefs& prefs, std::string_view family) {
    toggle_in(prefs, FONT_FAVOURITES, family, std::numeric_limits<std::size_t>::max());
}

void note_recent_font(LibraryPrefs& prefs, std::string_view family) {
    put_first(prefs, FONT_RECENT, family, RECENT_FONTS_KEPT);
}

}  // namespace kavro_editor::editor
