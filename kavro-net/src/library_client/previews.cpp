/*
 * Fetches the items' small WebP pictures and stores one version per item. previews() drops pairs
 * that are already on disk or known to have no picture, asks for the rest in batches, checks each
 * picture sent and writes it before removing older ones. prefetch_pictures() feeds it from the
 * index, and pictures_missing() counts what is still lacking by the same tests. no_pictures_ is
 * shared between them under a mutex of its own.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "kavro_core/base64.h"
#include "kavro_net/library_items.h"

namespace kavro_net::library {

namespace preview_detail {
namespace {

namespace account = kavro_net::account;
namespace fs = std::filesystem;

// The shortest size that holds the RIFF header as far as the "WEBP" mark, which fills bytes 8 to
// 11.
constexpr std::size_t MIN_PICTURE = 12;
// 200 times 1,024 bytes; it limits both the base64 decoding and the final check.
constexpr std::size_t MAX_PICTURE = 204'800;

// Looks at the container marks only and does not decode the image. Bytes 4 to 7 hold the RIFF
// length and are not compared. The size test must come first, since substr(8, 4) throws on a
// shorter text.
bool is_webp(std::string_view bytes) {
    return bytes.size() >= MIN_PICTURE && bytes.size() <= MAX_PICTURE && bytes.substr(0, 4) == "RIFF" &&
           bytes.substr(8, 4) == "WEBP";
}

bool regular_file(const fs::path& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link at a picture's name does not count as a stored
    // picture.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::uint64_t> whole_number(const boost::json::value& v) {
    if (v.is_int64() && v.get_int64() >= 1) return static_cast<std::uint64_t>(v.get_int64());
    if (v.is_uint64() && v.get_uint64() >= 1) return v.get_uint64();
    return std::nullopt;
}

// The ids the answer sent a picture entry for, usable or not.
std::set<std::string, std::less<>> answered_ids(const json::Array* pictures) {
    std::set<std::string, std::less<>> answered;
    if (pictures != nullptr)
        for (const auto& p : *pictures)
            if (const auto* o = p.if_object())
                if (const auto* id = o->if_contains("id"); id != nullptr && id->is_string())
                    answered.insert(std::string(id->get_string()));
    return answered;
}

struct SentPicture {
    // A view into the parsed answer, valid only while that answer lives. The bytes are decoded and
    // owned here.
    std::string_view id;
    std::uint64_t version = 0;
    std::string bytes;
};

// A picture entry with an id, a version from 1 and a WebP picture of a sane size in base64.
std::optional<SentPicture> sent_picture(const json::Value& p) {
    const auto* o = p.if_object();
    if (o == nullptr) return std::nullopt;
    const auto* id = o->if_contains("id");
    const auto* version = o->if_contains("version");
    const auto* webp = o->if_contains("webp");
    if (id == nullptr || !id->is_string() || version == nullptr || webp == nullptr || !webp->is_string())
        return std::nullopt;
    const auto number = whole_number(*version);
    if (!number) return std::nullopt;
    auto bytes = kavro_core::base64::decode(webp->get_string(), MAX_PICTURE);
    // Text that is not base64, a picture over the limit and data without the WebP marks all end
    // here, and the entry is skipped.
    if (!bytes || !is_webp(*bytes)) return std::nullopt;
    return SentPicture{id->get_string(), *number, std::move(*bytes)};
}

// The item's pictures of other versions beside the one just written.
void remove_other_versions(const fs::path& target, std::string_view id) {
    // The '@' belongs to the prefix so that only this exact id matches.
    const std::string prefix = std::string(id) + "@";
    const std::string name = target.filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string other = entry.path().filename().string();
        // The file just written is spared by its full name. After writing "<id>@7.webp", an older
        // "<id>@5.webp" is removed.
        if (other.starts_with(prefix) && other != name) {
            std::error_code gone;
            fs::remove(entry.path(), gone);
        }
    }
}

}  // namespace
}  // namespace preview_detail

using namespace preview_detail;

// Takes pairs of item id and preview number and returns how many pictures were written. Calling it
// again is cheap, because stored pictures and known gaps are not asked for.
std::size_t KeptLibrary::previews(const std::vector<std::pair<std::string, std::uint64_t>>& pairs,
                                  const KeepGoing& keep_going) {
    std::set<std::pair<std::string, std::uint64_t>> none;
    {
        std::lock_guard lock(no_pictures_mutex_);
        // Copied so that the file checks below run without the lock.
        none = no_pictures_;
    }
    std::vector<std::pair<std::string, std::uint64_t>> asked;
    std::set<std::string, std::less<>> seen;
    for (const auto& pair : pairs) {
        // Only the first pair of an id is used; a second one with another number is ignored.
        if (!is_item_id(pair.first) || !seen.insert(pair.first).second) continue;
        if (none.contains(pair) || regular_file(picture_file(pair.first, pair.second))) continue;
        asked.push_back(pair);
    }

    std::size_t written = 0;
    for (std::size_t from = 0; from < asked.size(); from += BATCH) {
        // The first batch is sent without asking keep_going, which is consulted only between
        // batches. An empty function means go on to the end.
        if (from > 0 && keep_going && !keep_going()) break;
        const std::size_t to = std::min(asked.size(), from + BATCH);
        std::string query;
        for (std::size_t i = from; i < to; ++i) query += (i > from ? "," : "") + asked[i].first;
        auto answer = call("GET", "/v1/library/previews?ids=" + query, account::Empty{}, account::ReplyAs::Listing);
        // A failed request ends the run. Pictures from earlier batches stay on disk and are still
        // counted in the result.
        if (!answer) break;
        const auto* object = account::json_of(*answer).if_object();
        const auto* pictures_value = object ? object->if_contains("pictures") : nullptr;
        const json::Array* pictures = pictures_value ? pictures_value->if_array() : nullptr;

        const std::set<std::string, std::less<>> answered = answered_ids(pictures);
        {
            std::lock_guard lock(no_pictures_mutex_);
            // An id left out of the answer is remembered together with its preview number, so a
            // later number for the same item is asked for again. An entry that was sent but
            // unusable is not remembered and can be retried.
            for (std::size_t i = from; i < to; ++i)
                if (!answered.contains(asked[i].first)) no_pictures_.insert(asked[i]);
        }
        if (pictures == nullptr) continue;
        for (const auto& p : *pictures) {
            const auto sent = sent_picture(p);
            if (!sent) continue;
            // The id becomes part of a file name, so it must equal one of the ids asked for, and
            // those passed is_item_id.
            const bool in_batch = std::any_of(asked.begin() + static_cast<std::ptrdiff_t>(from),
                                              asked.begin() + static_cast<std::ptrdiff_t>(to),
                                              [&](const auto& pair) { return pair.first == sent->id; });
            if (!in_batch) continue;
            // Stored under the version the server sent, which may differ from the number asked
            // for.
            const fs::path target = picture_file(sent->id, sent->version);
            // The other versions are removed only after this write succeeds, so a failed one
            // leaves the earlier picture in place.
            if (!write_atomic(target, sent->bytes)) continue;
            ++written;
            remove_other_versions(target, sent->id);
        }
    }
    return written;
}

// Asks for the pictures of shown items that have a preview number. Hidden items cost no request.
std::size_t KeptLibrary::prefetch_pictures(const KeepGoing& keep_going) {
    std::vector<std::pair<std::string, std::uint64_t>> pairs;
    for (const auto& record : index())
        if (record.shown && record.preview) pairs.emplace_back(record.id, *record.preview);
    return previews(pairs, keep_going);
}

// Counts pictures that prefetch_pictures() would still have to fetch. Items known to have none are
// left out, so they do not keep the count above zero.
std::size_t KeptLibrary::pictures_missing() {
    std::set<std::pair<std::string, std::uint64_t>> none;
    {
        std::lock_guard lock(no_pictures_mutex_);
        none = no_pictures_;
    }
    std::size_t missing = 0;
    for (const auto& record : index()) {
        if (!record.shown || !record.preview || !is_item_id(record.id)) continue;
        if (none.contains({record.id, *record.preview})) continue;
        if (!regular_file(picture_file(record.id, *record.preview))) ++missing;
    }
    return missing;
}

}  // namespace kavro_net::library
