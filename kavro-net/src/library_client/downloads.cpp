/*
 * Downloads items and stores them as kept copies. download_many sifts the ids against the index
 * and the kept map, asks for the records in batches and hands each to keep_one, which checks it,
 * fetches its payload and writes both files. The order in keep_one matters: payload first, then
 * the item file, then removal of the old version, then the map. Each wanted id ends up as kept or
 * failed, with further lists saying why.
 */
#include <algorithm>

#include "kavro_net/library_client.h"
#include "kavro_net/library_items.h"
#include "kavro_os/fs.h"

namespace kavro_net::library {

namespace download_detail {
namespace {

namespace account = kavro_net::account;
namespace fs = std::filesystem;

// Joins the half-open range from `from` up to but not including `to`. From 2 to 4 gives the ids at
// 2 and 3 with one comma between them.
std::string joined(const std::vector<std::string>& ids, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ',';
        out += ids[i];
    }
    return out;
}

}  // namespace
}  // namespace download_detail

using namespace download_detail;

Many KeptLibrary::download_many(const std::vector<std::string>& ids) {
    std::map<std::string, std::uint64_t, std::less<>> listed;
    // When the index lists an id twice, emplace keeps the first version.
    for (const auto& record : index()) listed.emplace(record.id, record.version);
    std::map<std::string, Kept> kept_copy;
    {
        std::lock_guard lock(state_mutex_);
        kept_copy = kept_map_locked();
    }
    std::vector<std::string> wanted;
    std::set<std::string, std::less<>> taken;
    for (const auto& id : ids) {
        // Malformed ids and repeats are dropped here and appear in none of the result lists.
        if (!is_item_id(id) || taken.contains(id)) continue;
        const auto kept = kept_copy.find(id);
        if (kept != kept_copy.end()) {
            const auto row = listed.find(id);
            // A kept item is fetched again only if the index lists a higher version. An id that is
            // not kept is asked for even when the index does not know it.
            if (row == listed.end() || kept->second.version >= row->second) continue;
        }
        taken.insert(id);
        wanted.push_back(id);
    }

    Many out;
    for (std::size_t from = 0; from < wanted.size(); from += BATCH) {
        // The last batch may be short. If BATCH were 20, 45 ids would go out as 0 to 20, 20 to 40
        // and 40 to 45.
        const std::size_t to = std::min(wanted.size(), from + BATCH);
        auto answer = call("GET", "/v1/library/items?ids=" + joined(wanted, from, to), account::Empty{},
                           account::ReplyAs::Listing);
        if (!answer) {
            if (answer.error() == LibError::Offline) out.offline = true;
            for (std::size_t i = from; i < to; ++i) {
                out.failed.push_back(wanted[i]);
                // A failed request fails every id of its batch; the stalled ones are listed a
                // second time. Later batches are still tried.
                if (answer.error() == LibError::Stalled) out.stalled.push_back(wanted[i]);
            }
            continue;
        }
        const auto* object = account::json_of(*answer).if_object();
        const auto* items_value = object ? object->if_contains("items") : nullptr;
        const json::Array* items = items_value ? items_value->if_array() : nullptr;
        for (std::size_t i = from; i < to; ++i) {
            Missed missed;
            if (keep_one(wanted[i], items, missed)) {
                out.kept.push_back(wanted[i]);
                continue;
            }
            out.failed.push_back(wanted[i]);
            out.offline = out.offline || missed.offline;
            if (missed.stalled) out.stalled.push_back(wanted[i]);
            // Only a failure with a stated reason counts as refused. A failed transfer or disk
            // write leaves the reason empty.
            if (!missed.why.empty()) out.refused.emplace_back(wanted[i], std::move(missed.why));
        }
    }
    return out;
}

// Stores one item from a batch answer and returns true once both files and the map are up to date.
// On false, `missed` may say why, and the map still has its earlier entry.
bool KeptLibrary::keep_one(const std::string& id, const json::Array* items, Missed& missed) {
    if (items == nullptr) return false;
    const json::Object* element = nullptr;
    for (const auto& item : *items) {
        const auto* object = item.if_object();
        const auto* item_id = object ? object->if_contains("id") : nullptr;
        // Matched by id and not by position, so the answer may be in another order or lack some
        // items.
        if (item_id != nullptr && item_id->is_string() && item_id->get_string() == id) {
            element = object;
            break;
        }
    }
    if (element == nullptr) return false;
    const auto record = Summary::of(json::Value(*element));
    const auto* data = element->if_contains("data");
    if (!record) {
        const auto* file = element->if_contains("file");
        // Summary::of says only that the record failed. The payload record is checked again by
        // itself to give a more exact reason where it is the cause.
        const auto file_problem = file != nullptr && !file->is_null() ? FileInfo::problem(*file) : std::nullopt;
        missed.why = file_problem ? *file_problem : std::string("the server's record of it is not valid");
        return false;
    }
    if (data == nullptr || !data->is_object()) {
        missed.why = "the server sent none of its data";
        return false;
    }
    // The stored text is rebuilt from the checked fields plus "data" as it was sent, so unknown
    // fields of the server's record do not reach the disk.
    json::Object kept_form = record->item_fields();
    kept_form["data"] = *data;
    json::Object top;
    top["item"] = std::move(kept_form);
    const std::string text = json::to_text(json::Value(std::move(top)));
    if (text.size() > MAX_KEPT_TEXT) return false;

    std::uint64_t payload_bytes = 0;
    if (record->file) {
        const FileInfo& info = *record->file;
        // Refused by the stated size before the payload is requested.
        if (info.bytes > MAX_FETCH_BYTES) return false;
        auto payload = call("GET", "/v1/library/" + id + "/file", account::Empty{}, account::ReplyAs::Bytes);
        if (!payload) {
            missed.offline = payload.error() == LibError::Offline;
            missed.stalled = payload.error() == LibError::Stalled;
            return false;
        }
        const auto* bytes = std::get_if<account::Bytes>(&*payload);
        // The cheap size comparison comes first. sha256_hex gives an empty text when hashing
        // fails, which cannot equal a 64-digit digest, so that case is refused too.
        if (bytes == nullptr || bytes->bytes.size() != info.bytes || sha256_hex(bytes->bytes) != info.sha256)
            return false;
        // The payload goes first because read_kept starts from the item files. A stop after this
        // line leaves a payload that no new item file points to, rather than an item without its
        // payload.
        if (!write_atomic(item_file(root_, record->kind, id, record->version, "file"), bytes->bytes)) return false;
        payload_bytes = info.bytes;
    }
    if (!write_atomic(item_file(root_, record->kind, id, record->version, "json"), text)) return false;

    std::optional<Kept> before;
    {
        std::lock_guard lock(state_mutex_);
        auto& map = kept_map_locked();
        if (const auto it = map.find(id); it != map.end()) before = it->second;
    }
    // With the same version and kind the old paths are the ones just written, and removing them
    // would delete the new copy. Otherwise the old files go only now, when the new ones are in
    // place.
    if (before && (before->version != record->version || before->kind != record->kind)) {
        std::error_code ec;
        fs::remove(item_file(root_, before->kind, id, before->version, "json"), ec);
        fs::remove(item_file(root_, before->kind, id, before->version, "file"), ec);
    }
    std::lock_guard lock(state_mutex_);
    // The total is payload plus text, 3,800 and 1,200 giving 5,000, the same sum read_kept makes
    // and whole() takes apart.
    kept_map_locked().insert_or_assign(id, Kept{id, record->kind, record->key(), record->version,
                                                payload_bytes + static_cast<std::uint64_t>(text.size())});
    return true;
}

}  // namespace kavro_net::library
