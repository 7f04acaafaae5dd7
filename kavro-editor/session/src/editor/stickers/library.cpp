#include "kavro_editor/editor/stickers/library.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "kavro_core/library_uses/project.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/editor/library_files.h"

namespace kavro_editor::editor::stickers {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

constexpr std::array<std::string_view, 10> GROUPS = {"smileys", "people",  "animals", "food",  "activities",
                                                     "travel",  "objects", "symbols", "flags", "more"};

std::int64_t position_of(const json::Object& data) {
    const json::Value* v = data.if_contains("position");
    if (v == nullptr) return 0;
    if (v->is_int64()) return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(v->get_uint64());
    }
    return 0;  // a float is no position
}

void append_unique(std::vector<std::string>& list, std::string_view key) {
    list.insert(list.begin(), std::string(key));
}

}  // namespace

std::string LibrarySticker::key() const { return app_id ? *app_id : "dl:" + id; }

int group_rank(std::string_view group) {
    const auto it = std::find(GROUPS.begin(), GROUPS.end(), group);
    return it == GROUPS.end() ? 10 : static_cast<int>(it - GROUPS.begin());
}

std::vector<LibrarySticker> library_stickers(const kavro_core::library::Library& library,
                                             const std::optional<fs::path>& folder) {
    std::vector<LibrarySticker> out;
    for (const auto& item : library.of_kind("sticker")) {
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
        if (folder) {
            s.file = library_files::file_inside(*folder, *file);
            s.preview = library_files::preview_of(*folder, s.id, item->version);
        }
        out.push_back(std::move(s));
    }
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

void StickerPrefs::note_recent(std::string_view key) {
    std::erase(recent, key);
    append_unique(recent, key);
    if (recent.size() > MAX_RECENT) recent.resize(MAX_RECENT);
}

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
    if (out.recent.size() > MAX_RECENT) out.recent.resize(MAX_RECENT);
    return out;
}

}  // namespace kavro_editor::editor::stickers
