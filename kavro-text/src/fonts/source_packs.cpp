// The downloaded font packs: a pack's archive read, and the packs kept on this computer loaded.
#include "kavro_text/fonts/source.h"

#include "detail/files.h"
#include "fonts/source_faces.h"

#include <kavro_core/json.h>

#include <zip.h>

#include <charconv>
#include <map>

namespace kavro_text::fonts::source {

namespace json = kavro_core::json;
namespace fs = std::filesystem;
using face::Face;
using face::FaceWeight;

namespace {

// Discarding closes the archive without writing anything back, and releases the source it took
// over on opening.
struct ZipFree {
    void operator()(zip_t* z) const { zip_discard(z); }
};

/// A member of an open archive read whole, when it exists and is at most `max` bytes.
std::optional<std::vector<std::uint8_t>> member(zip_t* z, const char* name, std::size_t max) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The stated size is held against `max` before the buffer is allocated, so an oversized member
    // costs no memory.
    if (zip_stat(z, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > max) {
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(st.size));
    zip_int64_t n = zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    // The sign is tested first because a failed read gives -1, which the cast would turn into a
    // huge size. A short read fails as well, so no half-filled buffer is returned.
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

// Reads the family and the list of faces from font.json, then adds each listed file, skipping
// those that fail. The archive reads from `bytes` without copying them, so they must stay valid
// during the call.
std::size_t load_pack(FontBook& book, std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        return 0;
    }
    std::unique_ptr<zip_t, ZipFree> z(zip_open_from_source(src, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!z) {
        // Only a successful open takes over the source; after a failed one it still has to be
        // freed here.
        zip_source_free(src);
        return 0;
    }
    auto manifest = member(z.get(), "font.json", 1u << 20);
    if (!manifest) {
        return 0;
    }
    auto value = json::parse(std::string_view(reinterpret_cast<const char*>(manifest->data()), manifest->size()));
    if (!value || !value->is_object()) {
        return 0;
    }
    const auto& o = value->as_object();
    std::string family(json::str_of(o, "family").value_or(""));
    const auto* faces = o.if_contains("faces");
    if (!faces || !faces->is_array()) {
        return 0;
    }
    std::size_t added = 0;
    for (const auto& fv : faces->as_array()) {
        if (!fv.is_object()) {
            continue;
        }
        auto file = json::str_of(fv.as_object(), "file");
        if (!file) {
            continue;
        }
        // The copy into a string supplies the terminating zero that member needs for its name.
        auto data = member(z.get(), std::string(*file).c_str(), detail::MAX_FONT_FILE);
        if (data && add_file(book, *data, 0, family, weight_of(fv.as_object()), italic_of(fv.as_object()))) {
            ++added;
        }
    }
    return added;
}

std::size_t load_kept(FontBook& book, const fs::path& kept) {
    std::error_code ec;
    fs::directory_iterator it(kept / "font", ec);
    if (ec) {
        return 0;
    }
    std::map<std::string, std::pair<std::uint32_t, fs::path>> newest;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::string name = it->path().filename().string();
        if (!name.ends_with(".file")) {
            continue;
        }
        std::string stem = name.substr(0, name.size() - 5);
        // The last '@' parts the two, so an id may itself contain one: x@y@3 gives id x@y and
        // version 3.
        auto at = stem.rfind('@');
        if (at == std::string::npos) {
            continue;
        }
        std::string id = stem.substr(0, at);
        std::string_view v = std::string_view(stem).substr(at + 1);
        // from_chars does not accept a plus sign, so "+3" would otherwise fail and count as 0.
        if (v.starts_with('+')) {
            v.remove_prefix(1);
        }
        std::uint32_t version = 0;
        auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), version);
        // A version that is not wholly a number, or is too large, counts as 0: the file is still
        // loaded if its id has no higher version.
        if (err != std::errc() || end != v.data() + v.size()) {
            version = 0;
        }
        auto found = newest.find(id);
        if (found == newest.end() || version > found->second.first) {
            newest[id] = {version, it->path()};
        }
    }
    std::size_t added = 0;
    // The map is sorted by id, so packs load in the same order however the folder lists them.
    for (const auto& [id, kept_file] : newest) {
        if (auto bytes = detail::read_bounded(kept_file.second, detail::MAX_FONT_FILE)) {
            added += load_pack(book, *bytes);
        }
    }
    return added;
}

}  // namespace kavro_text::fonts::source
