/*
 * Finds the library's listed items by kind and key or by font family, and reads what the library
 * folder holds: its index.json, preview pictures and payload files. An Index is built once from
 * its rows and then only looked up. The parsed index.json is remembered for the whole process
 * under a lock, so repeated reads of an unchanged file cost one stat.
 */
#include "kavro_editor/library/index.h"

#include <sys/stat.h>

#include <mutex>

#include "kavro_core/icu_text.h"
#include "kavro_os/fs.h"

namespace kavro_editor::library {

// The kind "animation" with the id "anim:caption:pop" gives "animation:anim:caption:pop". The
// index and the hub's marks both use this form, so a change here reaches both.
std::string item_key(std::string_view kind, std::string_view app_id) {
    std::string out;
    out.reserve(kind.size() + 1 + app_id.size());
    out.append(kind).append(":").append(app_id);
    return out;
}

// Used both when the index is built and when it is searched, so that names differing in case or
// outer blanks meet in one key.
std::string font_family_key(std::string_view family) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!family.empty() && blank(family.front())) family.remove_prefix(1);
    while (!family.empty() && blank(family.back())) family.remove_suffix(1);
    return kavro_core::icu_text::lower(family);
}

Index Index::of(std::vector<Summary> rows) {
    Index out;
    out.rows_ = std::move(rows);
    for (std::size_t n = 0; n < out.rows_.size(); ++n) {
        const Summary& row = out.rows_[n];
        // emplace keeps an existing entry, so the first row with a key wins. The map holds
        // positions, not pointers, and so stays right when the Index is moved.
        out.keys_.emplace(item_key(row.kind, row.key()), n);
        if (row.font) {
            const auto* family = row.font->if_contains("family");
            if (family != nullptr && family->is_string())
                out.fonts_.emplace(font_family_key(std::string_view(family->get_string())), n);
        }
    }
    return out;
}

// Does not follow a symbolic link, so a link does not count as a payload. A missing file gives
// false and throws nothing.
bool payload_here(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::regular;
}

std::shared_ptr<const kavro_core::library::KeptItem> kept_item(const kavro_core::library::Library& library,
                                                               std::string_view kind, std::string_view key) {
    auto item = library.get(kind, key);
    // An item whose payload file is gone counts as not kept, so callers ask for it again. An item
    // that names no file passes.
    if (item && item->file && !payload_here(*item->file)) return nullptr;
    return item;
}

// The pointer leads into the index's own rows; hold the index for as long as it is used.
const Summary* Index::get(std::string_view kind, std::string_view app_id) const {
    const auto it = keys_.find(item_key(kind, app_id));
    return it == keys_.end() ? nullptr : &rows_[it->second];
}

const Summary* Index::font(std::string_view family) const {
    const auto it = fonts_.find(font_family_key(family));
    return it == fonts_.end() ? nullptr : &rows_[it->second];
}

namespace {

struct LastIndex {
    std::mutex mutex;
    std::filesystem::path path;
    struct timespec modified {};
    off_t length = -1;
    std::shared_ptr<const kavro_core::json::Value> value;
};

LastIndex& last_index() {
    static LastIndex last;
    return last;
}

}  // namespace

std::shared_ptr<const kavro_core::json::Value> index_json(const std::filesystem::path& folder) {
    const auto path = folder / "index.json";
    struct stat st {};
    // Taken before the file is read. If the file is replaced in between, the older time and size
    // are stored with the text, so the next call sees a difference and reads again.
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    LastIndex& last = last_index();
    // Held through reading and parsing, so callers arriving together do not parse the same file
    // twice.
    std::lock_guard lock(last.mutex);
    if (last.value && last.path == path && last.modified.tv_sec == st.st_mtim.tv_sec &&
        last.modified.tv_nsec == st.st_mtim.tv_nsec && last.length == st.st_size)
        return last.value;
    // Bounded and regular only: the server's index of tens of thousands of rows is a few megabytes.
    auto text = kavro_os::read_all(path, std::uint64_t{256} << 20);
    if (!text) return nullptr;
    auto parsed = kavro_core::json::parse(*text);
    if (!parsed) return nullptr;
    // Reached only after a good parse; a failed read or parse leaves the remembered value and its
    // stamp as they were.
    last.path = path;
    last.modified = st.st_mtim;
    last.length = st.st_size;
    last.value = std::make_shared<const kavro_core::json::Value>(std::move(*parsed));
    return last.value;
}

std::vector<Summary> index_rows(const kavro_core::library::Library& library) {
    std::vector<Summary> out;
    if (library.folder.empty()) return out;
    const auto doc = index_json(library.folder);
    if (!doc || !doc->is_object()) return out;
    const auto* items = doc->get_object().if_contains("items");
    if (items == nullptr || !items->is_array()) return out;
    // An element that does not make a Summary is left out, and the rest still count.
    for (const auto& element : items->get_array())
        if (auto row = Summary::of(element)) out.push_back(std::move(*row));
    return out;
}

std::optional<std::filesystem::path> picture_of(const kavro_core::library::Library& library, const Summary& row) {
    if (library.folder.empty() || !row.preview) return std::nullopt;
    auto candidate = library.folder / "previews" / (row.id + "@" + std::to_string(*row.preview) + ".webp");
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return candidate;
}

}  // namespace kavro_editor::library
