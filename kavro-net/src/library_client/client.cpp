/*
 * Talks to the library service and keeps the local index and the map of kept items in step with
 * it. Requests go through call(), which paces them and reduces failures to a few error kinds. The
 * index and the kept map are read from disk on first use and then held in memory under
 * state_mutex_. The lock is taken for short copies and updates and is not held during a request.
 * refresh() compares the server's list with the index, saves a changed one and fetches newer
 * versions of items already kept.
 */
#include <sys/stat.h>

#include <algorithm>

#include "kavro_net/library_client.h"
#include "kavro_net/library_items.h"
#include "kavro_os/fs.h"

namespace kavro_net::library {

namespace client_detail {
namespace {

namespace account = kavro_net::account;
namespace fs = std::filesystem;

// The records of an "items" array, the rejected ones left out.
std::vector<Summary> summaries_of(const json::Value& answer) {
    // An answer of the wrong shape gives an empty list, the same as an answer with no items.
    std::vector<Summary> out;
    const auto* object = answer.if_object();
    const auto* items = object ? object->if_contains("items") : nullptr;
    if (items == nullptr || !items->is_array()) return out;
    out.reserve(items->get_array().size());
    for (const auto& element : items->get_array())
        if (auto record = Summary::of(element)) out.push_back(std::move(*record));
    return out;
}

// Shape check for the date of a use, applied before it is sent. It wants ten characters of digits
// with dashes at positions 4 and 7, and lets any time of day follow.
bool dated(std::string_view at) {
    if (at.size() < 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? at[i] != '-' : (at[i] < '0' || at[i] > '9')) return false;
    }
    return true;
}

}  // namespace
}  // namespace client_detail

using namespace client_detail;

// ---- Requests
// ---------------------------------------------------------------------------------------------------------

LibResult<account::Reply> KeptLibrary::call(std::string_view method, std::string_view path, account::Body body,
                                            account::ReplyAs as) {
    if (!api_) return tl::make_unexpected(LibError::Failed);
    // The wait comes before the request, so each call takes its place in the pacer's window
    // whether or not it succeeds.
    if (pacer_) pacer_->wait();
    auto reply = api_->call(method, path, std::move(body), as);
    if (!reply) {
        const auto& code = reply.error().code;
        // Offline and Stalled are kept apart because download_many reports them separately. Every
        // other code becomes Failed.
        return tl::make_unexpected(code == "offline"   ? LibError::Offline
                                   : code == "stalled" ? LibError::Stalled
                                                       : LibError::Failed);
    }
    return std::move(*reply);
}

// The caller must hold state_mutex_ and may use the reference only while holding it. The first
// call scans the disk inside the lock, so other threads wait for that scan.
std::map<std::string, Kept>& KeptLibrary::kept_map_locked() {
    if (!kept_map_) kept_map_ = read_kept();
    return *kept_map_;
}

// Returns a copy, so callers can walk it without the lock.
std::vector<Summary> KeptLibrary::index() {
    std::lock_guard lock(state_mutex_);
    if (!index_cache_) {
        // One summary of a few hundred bytes per kept item.
        constexpr json::Bounds INDEX_BOUNDS{16 << 20, 0};
        auto text = kavro_os::read_all(index_file(), INDEX_BOUNDS.max_bytes);
        auto parsed =
            text ? json::parse(*text, INDEX_BOUNDS) : json::Read<json::Value>(tl::make_unexpected(json::ReadError{}));
        // An unreadable or missing index is remembered as an empty list and not read again. The
        // next refresh() that finds a difference fills it.
        index_cache_ = parsed ? summaries_of(*parsed) : std::vector<Summary>{};
    }
    return *index_cache_;
}

std::vector<Kept> KeptLibrary::kept() {
    std::vector<Kept> out;
    {
        std::lock_guard lock(state_mutex_);
        for (const auto& [id, kept] : kept_map_locked()) out.push_back(kept);
    }
    std::sort(out.begin(), out.end(), [](const Kept& a, const Kept& b) { return a.id < b.id; });
    return out;
}

namespace {

// The size of a regular file at `path` (a link or anything else is not one); none when there is none.
std::optional<std::uint64_t> regular_size(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec || st.type() != fs::file_type::regular) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

// Whether the files of a kept item are on disk as they were kept: its item file, and its payload when it has one,
// adding up to the bytes kept.
bool whole(const fs::path& root, const Kept& kept) {
    const auto text = regular_size(KeptLibrary::item_file(root, kept.kind, kept.id, kept.version, "json"));
    // Text larger than the total cannot match, and the check also keeps the unsigned subtraction
    // below from wrapping.
    if (!text || *text > kept.bytes) return false;
    // The payload's share is what the text leaves. With 5,000 bytes kept and a text of 1,200, the
    // payload file must hold exactly 3,800.
    const std::uint64_t payload = kept.bytes - *text;
    // A payload record has a size of at least 1, so a rest of zero means the item has no payload
    // file.
    if (payload == 0) return true;
    return regular_size(KeptLibrary::item_file(root, kept.kind, kept.id, kept.version, "file")) == payload;
}

}  // namespace

// Drops the given items whose files no longer match what was kept and returns their ids. Ids that
// are not kept, or whose files are whole, are left alone and not returned.
std::vector<std::string> KeptLibrary::forget_lost(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    std::lock_guard lock(state_mutex_);
    auto& map = kept_map_locked();
    for (const auto& id : ids) {
        const auto it = map.find(id);
        if (it == map.end() || whole(root_, it->second)) continue;
        std::error_code ec;
        // Both files go, so a surviving half is not left behind. The entry is erased only
        // afterwards, since the paths are built from it.
        fs::remove(item_file(root_, it->second.kind, id, it->second.version, "json"), ec);
        fs::remove(item_file(root_, it->second.kind, id, it->second.version, "file"), ec);
        map.erase(it);
        out.push_back(id);
    }
    return out;
}

LibResult<bool> KeptLibrary::refresh() {
    auto answer = call("GET", "/v1/library", account::Empty{}, account::ReplyAs::Listing);
    if (!answer) return tl::make_unexpected(answer.error());
    std::vector<Summary> fresh = summaries_of(account::json_of(*answer));
    // index() takes state_mutex_ itself and so must be called before the lock below.
    const std::vector<Summary> before = index();
    const bool changed = fresh != before;
    if (changed) {
        json::Array items;
        items.reserve(fresh.size());
        for (const auto& record : fresh) items.push_back(record.to_json());
        json::Object top;
        top["items"] = std::move(items);
        // The file is written before the cache is changed. If the write fails the cache still
        // holds the old list, and the next refresh() finds the difference again.
        if (!write_atomic(index_file(), json::to_text(json::Value(std::move(top)))))
            return tl::make_unexpected(LibError::Failed);
    }
    std::map<std::string, Kept> kept_copy;
    {
        std::lock_guard lock(state_mutex_);
        if (changed) index_cache_ = fresh;
        kept_copy = kept_map_locked();
    }
    std::vector<std::string> newer;
    for (const auto& record : fresh) {
        const auto it = kept_copy.find(record.id);
        // Only items already kept are brought up to date; an item that is new in the list is not
        // downloaded. A kept version 2 against a listed 3 is fetched.
        if (it != kept_copy.end() && it->second.version < record.version) newer.push_back(record.id);
    }
    // The outcome is dropped on purpose, as the list itself was refreshed. An item that failed
    // keeps its old version and is tried again by the next refresh().
    if (!newer.empty()) (void)download_many(newer);
    return changed;
}

// Gives the payload from the kept copy when it can be read and asks the server otherwise. Bytes
// from the server are returned without being stored.
LibResult<std::string> KeptLibrary::listen(std::string_view id) {
    if (!is_item_id(id)) return tl::make_unexpected(LibError::Failed);
    // The entry is copied out so that the file is read without holding the lock.
    std::optional<Kept> kept;
    {
        std::lock_guard lock(state_mutex_);
        auto& map = kept_map_locked();
        if (const auto it = map.find(std::string(id)); it != map.end()) kept = it->second;
    }
    if (kept) {
        if (auto bytes = kavro_os::read_all(item_file(root_, kept->kind, id, kept->version, "file"), MAX_FETCH_BYTES))
            return std::move(*bytes);
    }
    auto answer = call("GET", "/v1/library/" + std::string(id) + "/file", account::Empty{}, account::ReplyAs::Bytes);
    if (!answer) return tl::make_unexpected(answer.error());
    auto* bytes = std::get_if<account::Bytes>(&*answer);
    if (bytes == nullptr || bytes->bytes.size() > MAX_FETCH_BYTES) return tl::make_unexpected(LibError::Failed);
    return std::move(bytes->bytes);
}

// All or nothing: one bad id, count or date refuses the whole list before any request is made. The
// result tells only whether the server accepted it, not why it failed.
bool KeptLibrary::send_uses(const std::vector<Use>& uses) {
    if (uses.empty() || uses.size() > MAX_USES) return false;
    json::Array list;
    for (const auto& use : uses) {
        // A count must lie from 1 to 10,000, both included.
        if (!is_item_id(use.id) || use.n < 1 || use.n > 10'000 || !dated(use.at)) return false;
        json::Object one;
        one["id"] = use.id;
        one["n"] = use.n;
        one["at"] = use.at;
        list.push_back(std::move(one));
    }
    json::Object body;
    body["uses"] = std::move(list);
    return call("PUT", "/v1/library/uses", json::Value(std::move(body)), account::ReplyAs::Json).has_value();
}

}  // namespace kavro_net::library
