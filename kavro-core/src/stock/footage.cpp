/*
 * Turns one record of the footage library into a visual for a photo or a video. The record is
 * first checked and reduced to a Found, which settles the addresses and credit with their
 * fallbacks; the output JSON is then filled from it in stages and handed to visual() for the final
 * conversion. A record without a valid id, file type or kind yields nothing, while gaps in the
 * credit or licence are filled with substitutes.
 */
#include "kavro_core/credits.h"
#include "kavro_core/stock.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace kavro_core::stock {

namespace {

// A text key when it holds a non-empty string; none otherwise, so its fallback applies.
std::optional<std::string> given(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    if (!v || !v->is_string() || v->get_string().empty()) return std::nullopt;
    return std::string(v->get_string());
}

// An absent key comes back as null, so the output carries the key either way.
json::Value raw(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v ? *v : json::Value(nullptr);
}

// 36 characters, "-" at 8, 13, 18 and 23 and ASCII hexadecimal digits elsewhere; the text in lower case.
std::optional<std::string> uuid_text(const json::Value* v) {
    if (!v || !v->is_string()) return std::nullopt;
    const std::string_view t = v->get_string();
    if (t.size() != 36) return std::nullopt;
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        const auto c = static_cast<unsigned char>(t[i]);
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash_place ? c != '-' : std::isxdigit(c) == 0) return std::nullopt;
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

}  // namespace

namespace {

// What one footage record says, checked: its id, file, kind and still, and the credit it carries.
struct Found {
    // When photo is false the record is a video, as found_of refuses other kinds. An empty still
    // means that no separate picture is known.
    std::string uuid, mime, file, page, site, creator, creator_url, title;
    bool photo = false;
    std::optional<std::string> still;
    double width = 0, height = 0;
};

// Only id, mime and kind can reject a record. The order of the assignments matters: the file
// address needs the id and type, the page falls back to the file, and the creator falls back to a
// name derived from the site.
std::optional<Found> found_of(const json::Value& record, std::string_view api) {
    const json::Object* o = record.if_object();
    if (!o) return std::nullopt;
    const auto uuid = uuid_text(o->if_contains("id"));
    if (!uuid) return std::nullopt;
    const json::Value* mime_value = o->if_contains("mime");
    if (!mime_value || !mime_value->is_string()) return std::nullopt;
    const json::Value* kind_value = o->if_contains("kind");
    if (!kind_value || !kind_value->is_string()) return std::nullopt;
    const std::string_view kind = kind_value->get_string();
    if (kind != "photo" && kind != "video") return std::nullopt;

    Found f;
    f.uuid = *uuid;
    f.mime = std::string(mime_value->get_string());
    f.photo = kind == "photo";
    f.file = footage_file_url(api, f.uuid, f.mime);
    // A file that is itself an image serves as its own still; for other types the library's still
    // address is used only when "hasStill" is exactly true.
    if (f.mime.size() >= 6 && f.mime.starts_with("image/")) {
        f.still = f.file;
    } else if (const json::Value* has = o->if_contains("hasStill"); has && has->is_bool() && has->get_bool()) {
        f.still = fmt::format("{}/v1/footage/{}/still?ext=jpg", api, f.uuid);
    }
    f.page = given(*o, "pageUrl").value_or(f.file);
    f.site = s(record, "site");
    // Reads f.site, so the site has to be set first.
    f.creator = given(*o, "creator").value_or(credits::library_site_name(f.site));
    f.creator_url = given(*o, "creatorUrl").value_or("");
    f.width = n(record, "width");
    f.height = n(record, "height");
    f.title = s(record, "title");
    return f;
}

// The picture's words: its title, what it shows and its first eight keywords.
std::string alt_of(const json::Value& record, const std::string& title) {
    // Expects a record that found_of has accepted, because get_object below needs an object.
    std::vector<std::string> words;
    if (!title.empty()) words.push_back(title);
    if (auto sees = s(record, "sees"); !sees.empty()) words.push_back(std::move(sees));
    if (const json::Value* list = record.get_object().if_contains("keywords"); list && list->is_array()) {
        std::size_t taken = 0;
        for (const json::Value& k : list->get_array()) {
            if (taken == 8) break;
            if (!k.is_string()) continue;
            // Counted before the empty check, so an empty keyword uses up one of the eight places
            // while a value that is not a string does not. If the second of ten keywords is empty,
            // seven are added.
            ++taken;
            if (!k.get_string().empty()) words.emplace_back(k.get_string());
        }
    }
    std::string alt;
    // The separator goes in only once alt has text: "Harbour", "boats" and "sea" become "Harbour,
    // boats, sea".
    for (const std::string& w : words) alt += alt.empty() ? w : ", " + w;
    return alt;
}

// The licence and the library's own record of where the footage came from.
void put_licence(json::Object& out, const json::Object& o, const Found& f) {
    json::Object license;
    license["code"] = "web";
    license["name"] = given(o, "license").value_or("licence not stated");
    // Without a licence address of its own the licence points to the footage page, and that in
    // turn may be the file address.
    license["url"] = given(o, "licenseUrl").value_or(f.page);
    out["license"] = std::move(license);
    json::Object library;
    library["id"] = f.uuid;
    library["site"] = f.site;
    // Kept exactly as the record has it, including null, so the substitute used in the licence
    // object above can be told apart from a stated address.
    library["licenseUrl"] = raw(o, "licenseUrl");
    library["sourceStart"] = raw(o, "sourceStart");
    library["sourceEnd"] = raw(o, "sourceEnd");
    out["library"] = std::move(library);
}

// A video's length, its one file and the clip record a cut plays.
void put_video(json::Object& out, const json::Value& record, const Found& f, const std::string& id,
               std::string_view query) {
    const double seconds = n(record, "seconds");
    out["kind"] = "video";
    // A video has no image to fall back on, so without a still the thumbnail is an empty string.
    out["thumbnailUrl"] = f.still.value_or("");
    out["durationSeconds"] = json::num_value(seconds);
    json::Object entry;
    entry["url"] = f.file;
    entry["fileType"] = f.mime;
    entry["width"] = json::num_value(f.width);
    entry["height"] = json::num_value(f.height);
    // The label comes from the height alone: 1080 gives "1080p".
    entry["quality"] = json::to_text(json::num_value(f.height)) + "p";
    entry["fileSize"] = json::num_value(n(record, "size"));
    json::Object clip;
    clip["id"] = id;
    clip["pexelsVideoId"] = 0;
    clip["sourceUrl"] = f.page;
    clip["creatorName"] = f.creator;
    clip["creatorUrl"] = f.creator_url;
    clip["previewImageUrl"] = f.still.value_or("");
    clip["durationSeconds"] = json::num_value(seconds);
    clip["width"] = json::num_value(f.width);
    clip["height"] = json::num_value(f.height);
    // The clip lists a single file; entry is moved into the array and must not be read afterwards.
    clip["files"] = json::Array{json::Value(std::move(entry))};
    clip["matchedQuery"] = query;
    clip["score"] = 0;
    clip["confidence"] = "fair";
    out["clip"] = std::move(clip);
}

}  // namespace

// The api prefix goes into the file and still addresses, and query is recorded as the search that
// found the footage. For a video the same "library-" id is written both to the visual and to its
// clip record.
std::optional<Visual> footage_visual(const json::Value& record, std::string_view query, std::string_view api) {
    const auto found = found_of(record, api);
    if (!found) return std::nullopt;
    const Found& f = *found;
    const std::string id = "library-" + f.uuid;
    json::Object out;
    out["id"] = id;
    out["pexelsId"] = 0;
    out["source"] = "library";
    out["query"] = query;
    out["sourceUrl"] = f.page;
    out["creatorName"] = f.creator;
    out["creatorUrl"] = f.creator_url;
    out["width"] = json::num_value(f.width);
    out["height"] = json::num_value(f.height);
    out["title"] = f.title;
    out["alt"] = alt_of(record, f.title);
    // Reading the record as an object is valid here because found_of has already returned a result
    // for it.
    put_licence(out, record.get_object(), f);
    if (f.photo) {
        out["kind"] = "image";
        // A photo whose type does not start with "image/" may lack a still; the file itself is
        // then the thumbnail.
        out["thumbnailUrl"] = f.still.value_or(f.file);
        out["imageUrl"] = f.file;
        out["checkImageUrl"] = f.file;
    } else {
        put_video(out, record, f, id, query);
    }
    return visual(json::Value(std::move(out)));
}

}  // namespace kavro_core::stock
