/*
 * Reads an index document into rows, narrows them to the items of one kind that can be listed, and
 * finds an item's preview image on disk. Rows are tolerant: only a string "kind" is required, and
 * other fields fall back when missing or wrongly typed. The stricter demands, an app id and being
 * shown, are made in index_items.
 */
#include "kavro_core/library/index_items.h"

#include <fmt/format.h>

#include <set>
#include <system_error>

namespace kavro_core::library {

std::vector<IndexRow> index_rows(const json::Value& index) {
    std::vector<IndexRow> out;
    const auto* items = index.is_object() ? index.get_object().if_contains("items") : nullptr;
    if (items == nullptr || !items->is_array()) return out;
    for (const auto& value : items->get_array()) {
        if (!value.is_object()) continue;
        const auto& o = value.get_object();
        const auto kind = json::str_of(o, "kind");
        if (!kind) continue;
        IndexRow row;
        row.kind = std::string(*kind);
        IndexItem& item = row.item;
        // A missing app id becomes an empty string, which index_items later uses to leave the row
        // out.
        item.app_id = std::string(json::str_of(o, "appId").value_or(""));
        item.item_id = std::string(json::str_of(o, "id").value_or(""));
        if (const auto* v = o.if_contains("version")) {
            // A non-negative integer may be held as signed or unsigned, so both are tested. A
            // negative or fractional version leaves the field as it was constructed.
            if (v->is_uint64()) item.version = v->get_uint64();
            if (v->is_int64() && v->get_int64() >= 0) item.version = static_cast<std::uint64_t>(v->get_int64());
        }
        item.name = std::string(json::str_of(o, "name").value_or(""));
        item.group = std::string(json::str_of(o, "group").value_or(""));
        if (const auto* f = o.if_contains("featured"); f != nullptr && f->is_bool()) item.featured = f->get_bool();
        if (const auto origin = json::str_of(o, "origin")) row.origin = std::string(*origin);
        if (const auto* shown = o.if_contains("shown"); shown != nullptr && shown->is_bool()) {
            row.shown = shown->get_bool();
        }
        if (row.kind == "font") {
            // A "font" key that is there decides, even when it is no object.
            const auto* font = o.contains("font") ? o.if_contains("font") : o.if_contains("meta");
            if (font != nullptr && font->is_object()) row.font = *font;
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<IndexItem> index_items(const json::Value& index, std::string_view kind) {
    std::vector<IndexItem> out;
    std::set<std::string, std::less<>> seen;
    for (auto& row : index_rows(index)) {
        // This filter runs before the duplicate check, so a hidden row does not claim its app id
        // and a later shown row with the same id is still listed.
        if (row.kind != kind || row.item.app_id.empty() || !row.shown) continue;
        // The first row with a given app id wins, whatever the versions are. The set keeps its own
        // copy of the id, so the item can be moved out afterwards.
        if (!seen.emplace(row.item.app_id).second) continue;
        out.push_back(std::move(row.item));
    }
    return out;
}

std::optional<std::filesystem::path> preview_of(const IndexItem& item, const std::filesystem::path& folder) {
    if (folder.empty()) return std::nullopt;
    // The item id names a file inside "previews": one that reaches out of it names none.
    if (item.item_id.find_first_of("/\\") != std::string::npos) return std::nullopt;
    const auto file = folder / "previews" / fmt::format("{}@{}.webp", item.item_id, item.version);
    std::error_code ec;
    // With the error code overload, a file that is absent or cannot be examined means no preview
    // instead of an exception.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace kavro_core::library
