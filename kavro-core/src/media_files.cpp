/*
 * Works out which file on disk, or which web address, stands behind a picture, video or music
 * reference. Web addresses map to names made from their SHA-256 digest under media/stock in the
 * project folder, so the same address always leads to the same file. Paths relative to the project
 * go through inside_file, and files elsewhere are reached only as absolute linked paths with a
 * listed extension. The choice of rendition made by best_mp4 sets the address, and with it the
 * name local_file looks for. The linked path helpers at the top collect entries for a caller to
 * change in place.
 */
#include "kavro_core/media_files.h"

#include "kavro_core/fsx.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

namespace kavro_core::media_files {

namespace {

// media_key keeps these endings and names everything else "bin", so an address ending in ".jpeg"
// or ".mov" is stored as ".bin". Changing the list changes the names under which existing copies
// are looked up.
constexpr std::array<std::string_view, 5> KEPT_EXTENSIONS = {"jpg", "png", "webp", "mp4", "webm"};

// Lowercase endings that a linked file may have; linked_file lowers the path's ending before
// comparing.
constexpr std::array<std::string_view, 8> EXTENSIONS = {"jpg", "jpeg", "png", "webp", "mp4", "mov", "m4v", "webm"};

void visual_of(json::Value& entry, std::vector<json::Object*>& out) {
    json::Object* o = entry.if_object();
    json::Value* visual = o ? o->if_contains("visual") : nullptr;
    json::Object* v = visual ? visual->if_object() : nullptr;
    // The pointer leads into the project tree itself, so it holds only until the containing arrays
    // or objects are changed in structure.
    if (v != nullptr && v->contains("linkedPath")) out.push_back(v);
}

// Items and overlays carry the link in their "visual" object, while bin entries carry it directly.
// Parts with an unexpected type are passed over.
void walk(json::Value& project, std::vector<json::Object*>& out) {
    json::Object* doc = project.if_object();
    if (doc == nullptr) return;
    for (const char* key : {"items", "overlays"}) {
        if (json::Value* list = doc->if_contains(key); list && list->is_array()) {
            for (auto& entry : list->get_array()) visual_of(entry, out);
        }
    }
    if (json::Value* bin = doc->if_contains("bin"); bin && bin->is_array()) {
        for (auto& entry : bin->get_array()) {
            if (json::Object* e = entry.if_object(); e && e->contains("linkedPath")) out.push_back(e);
        }
    }
    if (json::Value* timelines = doc->if_contains("timelines"); timelines && timelines->is_array()) {
        for (auto& t : timelines->get_array()) {
            json::Object* to = t.if_object();
            // A timeline's data has the same layout as the project, so the same walk handles it at
            // any depth.
            if (json::Value* data = to ? to->if_contains("data") : nullptr) walk(*data, out);
        }
    }
}

}  // namespace

void linked_visuals_mut(json::Value& project, std::vector<json::Object*>& out) { walk(project, out); }

std::optional<LinkPaths> link_paths(const json::Object& visual) {
    const auto linked = json::str_of(visual, model::LINKED_PATH);
    const auto local = json::str_of(visual, model::LOCAL_PATH);
    // Both paths must be present as strings; one alone gives nothing.
    if (!linked || !local) return std::nullopt;
    return LinkPaths{*linked, *local};
}

// Accepts a path only if it starts with '/', has a listed extension and names an existing regular
// file.
std::optional<std::filesystem::path> linked_file(const model::Visual& visual) {
    auto linked = json::str_of(visual.extra, "linkedPath");
    if (!linked || linked->empty() || linked->front() != '/') return std::nullopt;
    std::filesystem::path path{std::string(*linked)};
    std::string ext = path.extension().native();
    if (ext.empty()) return std::nullopt;
    // The extension comes with its dot, so ".MP4" becomes "MP4" here and "mp4" after the next
    // step.
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (std::find(EXTENSIONS.begin(), EXTENSIONS.end(), ext) == EXTENSIONS.end()) return std::nullopt;
    std::error_code ec;
    // With the error code overload, a file system error reads as "not a file" instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> inside_file(const std::filesystem::path& folder, std::string_view relative) {
    const std::filesystem::path rel{std::string(relative)};
    // A rooted path has to be refused before joining, because the join would discard the folder
    // and use that path alone.
    if (relative.empty() || rel.has_root_path()) return std::nullopt;
    for (const auto& part : rel) {
        // Refuses "..", which could climb out of the folder, as well as "." and the empty last
        // part left by a trailing slash.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    }
    std::filesystem::path path = folder / rel;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> local_file(const std::filesystem::path& folder, const model::Visual& visual) {
    // A copy of a stock rendition kept in the project: one rendition is kept, for the project's format, and any of
    // them shows the same picture.
    for (const std::string_view orientation : {"landscape", "portrait"}) {
        for (const std::string_view quality : {"1080p", "720p"}) {
            const auto url = render_file_url(visual, orientation, quality);
            if (!url) continue;
            if (auto path = kept(folder, *url)) return path;
        }
    }
    // Visuals whose source is "local" get here without a stock lookup, since render_file_url gives
    // no address for them.
    if (auto local = json::str_of(visual.extra, "localPath")) {
        if (auto path = inside_file(folder, *local)) return path;
    }
    return linked_file(visual);
}

// Finds the stored copy of an address, if there is one; it doesn't fetch anything.
std::optional<std::filesystem::path> kept(const std::filesystem::path& folder, std::string_view url) {
    const auto key = media_key(url);
    if (!key) return std::nullopt;
    if (auto file = inside_file(folder, "media/stock/" + *key)) return file;
    // Projects saved before link clips kept their extension hold them as "{digest}.bin".
    if (!clip_window(url)) return std::nullopt;
    // The digest covers the whole address, so only the ending differs between old and new names:
    // the part after the last dot is swapped for "bin".
    return inside_file(folder, "media/stock/" + key->substr(0, key->rfind('.')) + ".bin");
}

std::optional<std::filesystem::path> music_file(const std::filesystem::path& folder, std::string_view source,
                                                std::string_view url) {
    // For this source the url holds a path relative to the project folder; other sources have no
    // file here.
    if (source != "file") return std::nullopt;
    return inside_file(folder, url);
}

// Recognises a time range at the end of an address. "#t=12.5,20" passes, "#t=12" fails for lack of
// a comma, and "#t=1,2,3" fails because the second part may hold only digits and dots.
bool clip_window(std::string_view url) {
    const std::size_t hash = url.find('#');
    if (hash == std::string_view::npos || !url.substr(hash + 1).starts_with("t=")) return false;
    const std::string_view window = url.substr(hash + 3);
    const std::size_t comma = window.find(',');
    if (comma == std::string_view::npos) return false;
    const auto number = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    };
    return number(window.substr(0, comma)) && number(window.substr(comma + 1));
}

std::optional<std::string_view> web_still_ext(std::string_view text) {
    constexpr std::string_view PREFIX = "kavro-media://web/";
    if (text.size() < PREFIX.size() || !text.starts_with(PREFIX)) return std::nullopt;
    const std::string_view rest = text.substr(PREFIX.size());
    // The first dot must follow exactly 64 characters. This also proves the text is long enough
    // for the range check and the cut at 65 below.
    if (rest.find('.') != 64) return std::nullopt;
    const bool hex = std::all_of(rest.begin(), rest.begin() + 64,
                                 [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex) return std::nullopt;
    // The returned view points into the caller's text and lives no longer than it. Uppercase
    // endings don't match.
    const std::string_view ext = rest.substr(65);
    for (const std::string_view kept : {"jpg", "png", "jpeg", "webp"}) {
        if (ext == kept) return ext;
    }
    return std::nullopt;
}

// Inline data is passed on unchanged, a stored copy is preferred to the web, and the address
// itself is the last choice. Text that is neither a kept still nor an address media_key can name
// gives nothing.
std::optional<ThumbSource> thumb_source_of(const std::filesystem::path& folder, std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.size() >= 5 && text.starts_with("data:")) return ThumbSource{ThumbSource::Kind::Data, std::string(text)};
    const bool still = web_still_ext(text).has_value();
    if (!still && !media_key(text)) return std::nullopt;
    if (auto file = kept(folder, text)) return ThumbSource{ThumbSource::Kind::File, {}, std::move(*file)};
    if (still) return std::nullopt;  // a kept still is never fetched from the web
    return ThumbSource{ThumbSource::Kind::Url, std::string(text)};
}

// Builds the stored file name as digest, dot and extension. The digest is taken over the full
// text, so addresses that differ only in their query get separate files.
std::optional<std::string> media_key(std::string_view url) {
    if (const auto ext = web_still_ext(url)) {
        auto digest = fsx::sha256_hex(url);
        if (!digest) return std::nullopt;
        return *digest + "." + std::string(*ext);
    }
    std::string_view rest = url;
    for (const std::string_view scheme : {"https://", "http://"}) {
        // The scheme is compared without regard to case, but the digest below uses the address as
        // written.
        if (rest.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), rest.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            rest.remove_prefix(scheme.size());
            break;
        }
    }
    // An unchanged length means that neither scheme matched. This has to be checked before the
    // query is cut off, which shortens the text too.
    if (rest.size() == url.size()) return std::nullopt;
    // Query and fragment are cut only to find the extension.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    // A slash right after the scheme, or nothing at all, means there is no host.
    if (slash == 0 || rest.empty()) return std::nullopt;
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // Only the last path segment is searched, so dots in the host or in a folder aren't taken for
    // an extension. Without a path, rfind gives npos, adding 1 wraps to 0, and the segment is
    // empty.
    const std::string_view last = path.substr(path.rfind('/') + 1);
    const std::size_t dot = last.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : std::string(last.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return std::tolower(static_cast<unsigned char>(c)); });
    if (std::find(KEPT_EXTENSIONS.begin(), KEPT_EXTENSIONS.end(), ext) == KEPT_EXTENSIONS.end()) ext = "bin";
    // A stretch cut from a web page's video is always written as MP4, whatever the page's own address ends with.
    if (clip_window(url)) ext = "mp4";

    auto digest = fsx::sha256_hex(url);
    if (!digest) return std::nullopt;
    return *digest + "." + ext;
}

namespace {

bool blank(std::string_view text) {
    // Empty text counts as blank. The unsigned cast is required, as isspace is undefined for
    // negative char values.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

double rendition_number(const json::Object& file, std::string_view key) {
    // A missing number reads as 0, which best_mp4 refuses for width and height and takes as
    // unknown for the file size.
    return json::num_of(file, key).value_or(0.0);
}

}  // namespace

// Picks the rendition closest to the wanted shape and quality. The result points into the given
// array, so that must outlive it; null means no usable MP4 was found.
const json::Object* best_mp4(const json::Array& files, std::string_view orientation, std::string_view quality) {
    struct Candidate {
        const json::Object* file;
        double width, height, size;
    };
    std::vector<Candidate> all;
    for (const auto& entry : files) {
        const json::Object* f = entry.if_object();
        if (f == nullptr) continue;
        const auto url = json::str_of(*f, "url");
        if (!url || blank(*url)) continue;
        const double w = rendition_number(*f, "width");
        const double h = rendition_number(*f, "height");
        if (!(w > 0) || !(h > 0)) continue;
        const auto mime = json::str_of(*f, "mimeType");
        // Either sign is enough: the declared type, or ".mp4" anywhere in the address, which also
        // finds it ahead of a query.
        const bool mp4 =
            (mime && ascii_lower(*mime) == "video/mp4") || ascii_lower(*url).find(".mp4") != std::string::npos;
        if (mp4) all.push_back({f, w, h, rendition_number(*f, "fileSize")});
    }
    if (all.empty()) return nullptr;
    const bool landscape = orientation == "landscape";
    std::vector<Candidate> shaped;
    for (const auto& c : all) {
        // A square rendition counts as landscape and not as portrait.
        if (landscape ? c.width >= c.height : c.height > c.width) shaped.push_back(c);
    }
    // The shape is a preference: if no rendition has it, all of them compete.
    std::vector<Candidate>& pool = shaped.empty() ? all : shaped;
    // The target is the length of the shorter side, so it suits both shapes. A quality other than
    // "4k" or "720p" means 1080.
    const double target = quality == "4k" ? 2160 : quality == "720p" ? 720 : 1080;
    std::stable_sort(pool.begin(), pool.end(), [target](const Candidate& a, const Candidate& b) {
        const double sa = std::min(a.width, a.height);
        const double sb = std::min(b.width, b.height);
        const double da = std::abs(sa - target);
        const double db = std::abs(sb - target);
        if (da != db) return da < db;
        // At equal distance the smaller picture wins: for a target of 1080, a shorter side of 720
        // goes before 1440.
        if (sa != sb) return sa < sb;
        if (a.size > 0 && b.size > 0) return a.size < b.size;
        return false;
    });
    return pool.front().file;
}

// Gives the web address to use for a visual. A video without a usable MP4 gives nothing instead of
// falling back to its still pictures.
std::optional<std::string> render_file_url(const model::Visual& visual, std::string_view orientation,
                                           std::string_view quality) {
    const json::Object& o = visual.extra.get();
    if (json::str_of(o, "source") == std::optional<std::string_view>("local")) return std::nullopt;
    if (visual.kind == "video") {
        const json::Value* clip = o.if_contains("clip");
        const json::Object* c = clip ? clip->if_object() : nullptr;
        const json::Value* files = c ? c->if_contains("files") : nullptr;
        if (files == nullptr || !files->is_array()) return std::nullopt;
        const json::Object* best = best_mp4(files->get_array(), orientation, quality);
        if (best == nullptr) return std::nullopt;
        // best_mp4 returns only entries that have an address, so the optional is known to be
        // filled.
        return std::string(*json::str_of(*best, "url"));
    }
    // The full image comes before the thumbnail. Orientation and quality play no part for
    // pictures.
    for (const char* key : {"imageUrl", "thumbnailUrl"}) {
        if (const auto url = json::str_of(o, key); url && !blank(*url)) return std::string(*url);
    }
    return std::nullopt;
}

}  // namespace kavro_core::media_files
