#include "kavro_editor/editor/library_prefs.h"

#include <algorithm>
#include <cstddef>

#include "kavro_core/preferences.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;

// Most ids a recent list keeps.
constexpr std::size_t RECENT_KEPT = 20;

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

}  // namespace

std::vector<std::string> favourites(const LibraryPrefs& prefs) {
    return kavro_core::preferences::library_lists_of(prefs.lists).favourites;
}

std::vector<std::string> recent(const LibraryPrefs& prefs) {
    return kavro_core::preferences::library_lists_of(prefs.lists).recent;
}

void toggle_favourite(LibraryPrefs& prefs, std::string_view id, std::size_t kept) {
    auto ids = favourites(prefs);
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
        std::erase(ids, std::string(id));
    } else {
        ids.insert(ids.begin(), std::string(id));
        if (ids.size() > kept) ids.resize(kept);
    }
    put_ids(prefs, "favourites", ids);
}

void note_recent(LibraryPrefs& prefs, std::string_view id) {
    auto ids = recent(prefs);
    std::erase(ids, std::string(id));
    ids.insert(ids.begin(), std::string(id));
    if (ids.size() > RECENT_KEPT) {
        ids.resize(RECENT_KEPT);
    }
    put_ids(prefs, "recent", ids);
}

}  // namespace kavro_editor::editor
