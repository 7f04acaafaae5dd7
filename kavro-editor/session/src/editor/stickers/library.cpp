/*
 * Builds the list of stickers a user can choose from and keeps the favourite and recent ones. The
 * list comes from the library folder's index, joined by id with what is kept on this computer;
 * when that gives nothing, the kept stickers are listed instead, and either way one sort sets the
 * order. Favourites and recents are plain lists of string keys, newest first, which are turned
 * into a JSON value for storing and read back from one.
 */
#include "kavro_editor/editor/stickers/library.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

#include "kavro_core/library_uses/project.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/editor/library_files.h"
#include "kavro_editor/library/index.h"

namespace kavro_editor::editor::stickers {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

// The order here is the order on screen after sorting, as group_rank returns the place in this
// array. Moving a name moves its group.
constexpr std::array<std::string_view, 10> GROUPS = {"smileys", "people",  "animals", "food",  "activities",
                                                     "travel",  "objects", "symbols", "flags", "more"};

// JSON may hold a whole number as signed or unsigned. An unsigned one is taken only if it fits the
// signed type, since a larger one would otherwise turn negative; it gives 0, as does a missing
// position.
std::int64_t position_of(const json::Object& data) {
    const json::Value* v = data.if_contains("position");
    if (v == nullptr) return 0;
    if (v->is_int64()) return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(v->get_uint64());
    }
    return 0;  // a float is no position
}

// What the library keeps of a sticker: its file on this computer and its search words.
struct Kept {
    std::optional<fs::path> file;
    std::string words;
};

// The kept stickers by id (the item's own, and its content's "id"): the payload beside the item file, else the
// content's "file" inside `folder`, when it is a regular file there.
std::map<std::string, Kept, std::less<>> kept_stickers(const kavro_core::library::Library& library,
                                                       const std::optional<fs::path>& folder) {
    std::map<std::string, Kept, std::less<>> out;
    for (const auto& item : library.of_kind("sticker")) {
        Kept kept;
        const json::Object* data = item->data.if_object();
        if (data != nullptr) kept.words = std::string(json::str_of(*data, "words").value_or(""));
        std::error_code ec;
        // symlink_status looks at the link itself, so a symbolic link doesn't count as a regular
        // file. With the error code it doesn't throw: a missing payload just leads on to the
        // content's "file".
        if (item->file && fs::symlink_status(*item->file, ec).type() == fs::file_type::regular) {
            kept.file = item->file;
        } else if (const auto file = library_files::shown_data_file(item->data); file && folder) {
            kept.file = library_files::file_inside(*folder, *file);
        }
        const auto own = data != nullptr ? json::str_of(*data, "id") : std::nullopt;
        // The item goes in under both ids, copied first and moved second, so this order matters.
        // emplace leaves an existing entry alone: if two items share an id the earlier one stays,
        // and if both ids of an item are equal the second call adds nothing.
        if (own && !own->empty()) out.emplace(std::string(*own), kept);
        if (!item->id.empty()) out.emplace(item->id, std::move(kept));
    }
    return out;
}

// The stickers the library's index lists, in its order: shown data stickers with a file, each with what the kept
// library holds of it (none of it when it is not on this computer).
std::vector<LibrarySticker> listed_stickers(const kavro_core::library::Library& library, const fs::path& folder) {
    std::vector<LibrarySticker> out;
    const auto index = kavro_editor::library::index_json(folder);
    const json::Value* items = index && index->is_object() ? index->as_object().if_contains("items") : nullptr;
    // No readable index, or one without an array of items, gives an empty list, and
    // library_stickers then falls back on the kept stickers.
    if (items == nullptr || !items->is_array()) return out;
    const auto kept = kept_stickers(library, folder);
    for (const json::Value& element : items->get_array()) {
        const json::Object* o = element.if_object();
        if (o == nullptr || json::str_of(*o, "kind") != std::optional<std::string_view>("sticker") ||
            json::str_of(*o, "engine") != std::optional<std::string_view>("data"))
            continue;
        const json::Value* file = o->if_contains("file");
        const json::Value* shown = o->if_contains("shown");
        // Only an explicit false hides a sticker. A missing "shown", or one that isn't a boolean,
        // leaves it in the list.
        if (file == nullptr || file->is_null() || (shown != nullptr && shown->is_bool() && !shown->get_bool()))
            continue;
        LibrarySticker s;
        s.id = std::string(json::str_of(*o, "id").value_or(""));
        // Used to find the preview. It stays 1 when the index gives no version, a negative one or
        // one that isn't a whole number.
        std::uint64_t version = 1;
        if (const json::Value* v = o->if_contains("version"); v != nullptr) {
            if (v->is_uint64()) version = v->get_uint64();
            if (v->is_int64() && v->get_int64() >= 0) version = static_cast<std::uint64_t>(v->get_int64());
        }
        if (const auto app = json::str_of(*o, "appId")) s.app_id = std::string(*app);
        s.name = std::string(json::str_of(*o, "name").value_or(""));
        s.group = std::string(json::str_of(*o, "group").value_or(""));
        const json::Value* featured = o->if_contains("featured");
        s.featured = featured != nullptr && featured->is_bool() && featured->get_bool();
        s.position = position_of(*o);
        s.from_panel = json::str_of(*o, "origin") == std::optional<std::string_view>("panel");
        s.preview = library_files::preview_of(folder, s.id, version);
        // Without a match the file stays empty. The sticker is still listed, and
        // add_library_sticker says that it isn't downloaded.
        if (const auto it = kept.find(s.id); it != kept.end()) {
            s.file = it->second.file;
            s.words = it->second.words;
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Puts the key at the front and doesn't search the list itself. Its callers see to it that the key
// isn't there: note_recent erases it first, and toggle_favourite comes here only for a key it
// didn't find.
void append_unique(std::vector<std::string>& list, std::string_view key) {
    list.insert(list.begin(), std::string(key));
}

}  // namespace

// The "dl:" prefix marks keys made from a library id: id "ab12" gives "dl:ab12". An app id is used
// as it is, with whatever prefix it carries.
std::string LibrarySticker::key() const { return app_id ? *app_id : "dl:" + id; }

// Unknown groups get 10, one past the last listed rank, so they sort after "more", which is 9.
int group_rank(std::string_view group) {
    const auto it = std::find(GROUPS.begin(), GROUPS.end(), group);
    return it == GROUPS.end() ? 10 : static_cast<int>(it - GROUPS.begin());
}

std::vector<LibrarySticker> library_stickers(const kavro_core::library::Library& library,
                                             const std::optional<fs::path>& folder) {
    // The index lists stickers that are not on this computer yet too; without one, the kept stickers.
    std::vector<LibrarySticker> out = folder ? listed_stickers(library, *folder) : std::vector<LibrarySticker>{};
    // Taken only when the index gave no stickers at all, so the two sources are never mixed in one
    // list.
    const auto kept_items = out.empty() ? library.of_kind("sticker") : decltype(library.of_kind("sticker")){};
    for (const auto& item : kept_items) {
        const auto file = library_files::shown_data_file(item->data);
        if (!file) continue;
        const json::Object* data = item->data.if_object();
        LibrarySticker s;
        s.id = std::string(json::str_of(*data, "id").value_or(""));
        s.name = item->name;
        s.group = item->group;
        s.app_id = item->app_id;
        s.words = std::string(json::str_of(*data, "words").value_or(""));
        s.position = position_of(*data);
        const json::Value* featured = data->if_contains("featured");
        s.featured = featured != nullptr && featured->is_bool() && featured->get_bool();
        s.from_panel = item->origin == "panel";
        // Without a folder the stickers are still listed, but with neither file nor preview.
        if (folder) {
            s.file = library_files::file_inside(*folder, *file);
            s.preview = library_files::preview_of(*folder, s.id, item->version);
        }
        out.push_back(std::move(s));
    }
    // Featured stickers come first whatever their group, then the groups by rank, then within a
    // group those not from the panel, then lower positions. A featured "flags" sticker thus stands
    // before a plain "smileys" one. Being stable, the sort leaves full ties in the order they were
    // gathered.
    std::stable_sort(out.begin(), out.end(), [](const LibrarySticker& a, const LibrarySticker& b) {
        if (a.featured != b.featured) return a.featured;
        if (const int ra = group_rank(a.group), rb = group_rank(b.group); ra != rb) return ra < rb;
        if (a.from_panel != b.from_panel) return !a.from_panel;
        return a.position < b.position;
    });
    return out;
}

std::string emoji_key(std::string_view text) { return kavro_core::library_uses::emoji_key(text); }

std::string shape_key(std::string_view kind) { return fmt::format("shape:{}", kind); }

// Erasing before inserting moves a known key to the front and keeps it single. Cutting the tail
// then drops the oldest. The key must not be a view into this same list, because erasing shifts
// the strings it would point to.
void StickerPrefs::note_recent(std::string_view key) {
    std::erase(recent, key);
    append_unique(recent, key);
    if (recent.size() > MAX_RECENT) recent.resize(MAX_RECENT);
}

// A new favourite goes to the front. Unlike the recent keys, favourites have no upper limit here.
void StickerPrefs::toggle_favourite(std::string_view key) {
    if (is_favourite(key)) {
        std::erase(favourites, key);
    } else {
        append_unique(favourites, key);
    }
}

bool StickerPrefs::is_favourite(std::string_view key) const {
    return std::find(favourites.begin(), favourites.end(), key) != favourites.end();
}

// Both lists are written even when empty, in their present order, which is what keeps newest first
// after reading back.
json::Value StickerPrefs::to_value() const {
    json::Array fav, rec;
    for (const auto& k : favourites) fav.emplace_back(k);
    for (const auto& k : recent) rec.emplace_back(k);
    return json::Object{{"favourites", std::move(fav)}, {"recent", std::move(rec)}};
}

StickerPrefs sticker_prefs_of(const json::Value& value) {
    StickerPrefs out;
    auto lists = kavro_core::preferences::sticker_lists_of(value);
    out.favourites = std::move(lists.favourites);
    out.recent = std::move(lists.recent);
    // The limit is applied on reading too, so a longer stored list is cut to its newest keys and
    // not left long until the next note_recent.
    if (out.recent.size() > MAX_RECENT) out.recent.resize(MAX_RECENT);
    return out;
}

}  // namespace kavro_editor::editor::stickers
