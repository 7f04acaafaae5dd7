/*
 * Loads library items from a folder tree or a single bundle into a list of shared, immutable items
 * with an index by kind and key. Both loaders build items through item_of and hand them to
 * from_items, which keeps one item per kind and key, preferring the higher version. An unusable
 * item is skipped without failing the load; an error comes back only when the bundle itself cannot
 * be read or parsed. Lookups go through the index first, then scan the list.
 */
#include "kavro_core/library.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "kavro_core/fsx.h"

namespace kavro_core::library {

namespace fs = std::filesystem;

namespace {

// A JSON number may be held as unsigned, signed or double, so each form is tried. 3 and 3.0 both
// give 3, while -1 and 2.5 give nothing.
std::optional<std::uint64_t> whole(const json::Value& v) {
    if (v.is_uint64()) return v.get_uint64();
    if (v.is_int64()) {
        if (v.get_int64() < 0) return std::nullopt;
        return static_cast<std::uint64_t>(v.get_int64());
    }
    if (v.is_double()) {
        const double d = v.get_double();
        // The upper bound sits just below 2^64 (about 1.8447e19), because casting a larger double
        // to uint64 is undefined. NaN fails the first comparison.
        if (d >= 0 && d < 1.8e19 && std::floor(d) == d) return static_cast<std::uint64_t>(d);
    }
    return std::nullopt;
}

// The fields every reading takes the same way; `kind` and "data" are the caller's.
void read_fields(const json::Object& o, KeptItem& item) {
    // Each field is assigned only when it is present with the right type; otherwise the item keeps
    // the value it was constructed with.
    if (auto s = json::str_of(o, "id")) item.id = std::string(*s);
    if (auto s = json::str_of(o, "name")) item.name = std::string(*s);
    if (auto s = json::str_of(o, "group")) item.group = std::string(*s);
    if (const json::Value* v = o.if_contains("version")) {
        if (auto n = whole(*v)) item.version = *n;
    }
    if (const json::Value* v = o.if_contains("shown"); v != nullptr && v->is_bool()) item.shown = v->get_bool();
    if (auto s = json::str_of(o, "appId")) item.app_id = std::string(*s);
    if (auto s = json::str_of(o, "origin")) item.origin = std::string(*s);
    if (auto s = json::str_of(o, "engine")) item.engine = std::string(*s);
    if (const json::Value* v = o.if_contains("starter"); v != nullptr && v->is_bool()) item.starter = v->get_bool();
}

std::string file_name(const fs::path& p) { return p.filename().string(); }

// A payload beside an item file: only a regular file that is not a link counts, so nothing outside the library's
// folder is ever taken for one; a folder of that name is no payload. Anything else there (a link, a FIFO, a device)
// is said, and the caller drops the item.
std::optional<fs::path> payload_of(const fs::path& item_file, const Problems& problems) {
    // The result has three states: no value for an item without a payload, a filled path for a
    // usable one, and an empty path for a refusal.
    fs::path payload = item_file;
    payload.replace_extension(".file");
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link shows up as a link and not as the file
    // it points to.
    const fs::file_status st = fs::symlink_status(payload, ec);
    // A status that cannot be read counts as no payload, so the item itself is still kept.
    if (ec || st.type() == fs::file_type::not_found) return std::nullopt;
    if (st.type() == fs::file_type::regular) return payload;
    if (st.type() == fs::file_type::directory) return std::nullopt;
    if (problems) {
        problems(fmt::format("The library item file \"{}\" has a payload that is not a plain file and is left out.",
                             file_name(item_file)));
    }
    return fs::path{};  // refused: the caller drops the item
}

}  // namespace

bool is_kind(std::string_view kind) { return std::find(KINDS.begin(), KINDS.end(), kind) != KINDS.end(); }

// An item without an app id gets its id behind a prefix: id "42" gives "dl:42". An app id that is
// present wins even when it is empty.
std::string KeptItem::key() const { return app_id ? *app_id : "dl:" + id; }

std::optional<KeptItem> item_of(const json::Value& value, std::optional<fs::path> payload) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    const std::optional<std::string_view> kind = json::str_of(o, "kind");
    if (!kind || !is_kind(*kind)) return std::nullopt;
    const json::Value* data = o.if_contains("data");
    // Both the kind and an object under "data" are required here, before any other field is read.
    if (data == nullptr || !data->is_object()) return std::nullopt;
    KeptItem item;
    item.kind = std::string(*kind);
    read_fields(o, item);
    item.data = *data;
    item.file = std::move(payload);
    return item;
}

// Looser than item_of: the kind may be any string, and "data" may be any JSON value or be absent.
// No payload path is set.
std::optional<KeptItem> kept_item_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    const std::optional<std::string_view> kind = json::str_of(o, "kind");
    if (!kind) return std::nullopt;
    KeptItem item;
    item.kind = std::string(*kind);
    read_fields(o, item);
    if (const json::Value* d = o.if_contains("data")) item.data = *d;
    return item;
}

Library Library::open(const fs::path& folder, const Problems& problems) {
    auto say = [&](const fs::path& file, std::string_view why) {
        if (problems) problems(fmt::format("The library item file \"{}\" {} and is left out.", file_name(file), why));
    };
    std::vector<std::shared_ptr<const KeptItem>> found;
    for (std::string_view kind : KINDS) {
        std::error_code ec;
        fs::directory_iterator it(folder / kind, ec);
        // A kind whose folder is absent or cannot be opened is passed over without a message, so a
        // folder with none of them gives an empty library.
        if (ec) continue;
        // increment(ec) reports a failure through ec where ++ would throw. A failure partway ends
        // the listing of this kind, and the items already found stay.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::path& path = it->path();
            const std::string name = file_name(path);
            const auto dot = name.rfind('.');
            // The last dot decides: "a.b.json" is taken, while ".json" has no stem and "a.JSON"
            // differs in case, so both are passed over.
            if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "json") continue;
            std::error_code sec;
            const fs::file_status st = it->symlink_status(sec);
            if (sec) continue;
            if (st.type() != fs::file_type::regular) {
                say(path, "is not a plain file");
                continue;
            }
            // Read without following a link swapped in since the listing, and without blocking on anything else.
            auto bytes = kavro_os::read_all(path, MAX_ITEM_BYTES);
            if (!bytes) {
                say(path, "cannot be read");
                continue;
            }
            auto parsed = json::parse(*bytes);
            if (!parsed) {
                say(path, "is not JSON");
                continue;
            }
            // The file may hold the item directly or wrap it in an "item" member. The pointer
            // refers into parsed, which must stay alive until item_of has copied the fields.
            const json::Value* object = &*parsed;
            if (parsed->is_object()) {
                if (const json::Value* inner = parsed->get_object().if_contains("item")) object = inner;
            }
            auto payload = payload_of(path, problems);
            // The empty path is payload_of's refusal. It has already been reported there, so no
            // second message is sent.
            if (payload && payload->empty()) continue;
            auto item = item_of(*object, std::move(payload));
            if (!item) {
                say(path, "is not a library item");
                continue;
            }
            found.push_back(std::make_shared<const KeptItem>(std::move(*item)));
        }
    }
    // Directory order is unspecified, so between duplicates of equal version the listing decides
    // which one from_items keeps.
    Library lib = from_items(std::move(found));
    lib.folder = folder;
    return lib;
}

kavro_os::Io<Library> Library::from_bundle(const fs::path& path) {
    auto bytes = kavro_os::read_all(path);
    if (!bytes) return tl::unexpected(bytes.error());
    auto parsed = json::parse(*bytes);
    if (!parsed) {
        // A parse failure has no system error code of its own, so EINVAL stands in and the
        // parser's message carries the detail.
        return tl::unexpected(kavro_os::IoError{EINVAL, parsed.error().message});
    }
    std::vector<std::shared_ptr<const KeptItem>> found;
    if (parsed->is_object()) {
        // A document without an "items" array gives an empty library, not an error.
        if (const json::Value* items = parsed->get_object().if_contains("items"); items && items->is_array()) {
            std::size_t i = 0;
            for (const json::Value& element : items->get_array()) {
                if (auto item = item_of(element)) {
                    // The position fills the last twelve digits, so element 3 ends in
                    // "000000000003". Without this, items lacking both id and app id would all
                    // have the key "dl:", and from_items would keep just one per kind.
                    if (item->id.empty()) item->id = fmt::format("00000000-0000-4000-8000-{:012}", i);
                    found.push_back(std::make_shared<const KeptItem>(std::move(*item)));
                }
                // Refused elements are counted too, so a made-up id depends on the place in the
                // array and not on how many items were accepted.
                ++i;
            }
        }
    }
    return from_items(std::move(found));
}

Library Library::from_items(std::vector<std::shared_ptr<const KeptItem>> items) {
    Library lib;
    lib.items.reserve(items.size());
    for (auto& item : items) {
        if (!item) continue;
        // The index records the position the item is about to take, so a fresh entry must be
        // appended before anything else changes the list.
        auto [it, fresh] = lib.index_.try_emplace(std::pair{item->kind, item->key()}, lib.items.size());
        if (fresh) {
            lib.items.push_back(std::move(item));
        } else if (lib.items[it->second]->version < item->version) {
            // The newer item takes over the older one's slot, which keeps the index right and the
            // order of first appearance. On a tie the earlier stays: versions 2, 5, 5 leave the
            // first 5.
            lib.items[it->second] = std::move(item);
        }
    }
    return lib;
}

std::vector<std::shared_ptr<const KeptItem>> Library::of_kind(std::string_view kind) const {
    std::vector<std::shared_ptr<const KeptItem>> out;
    for (const auto& item : items) {
        if (item && item->kind == kind) out.push_back(item);
    }
    return out;
}

std::shared_ptr<const KeptItem> Library::get(std::string_view kind, std::string_view key) const {
    if (auto it = index_.find(std::pair{std::string(kind), std::string(key)}); it != index_.end()) {
        // The indexed position is only a hint, since the list may have been shortened or reordered
        // since. The entry found there must still match both kind and key.
        if (it->second < items.size()) {
            const auto& item = items[it->second];
            if (item && item->kind == kind && item->key() == key) return item;
        }
    }
    // Items added by hand after the index was built are found in order.
    for (const auto& item : items) {
        if (item && item->kind == kind && item->key() == key) return item;
    }
    return nullptr;
}

}  // namespace kavro_core::library
