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
        const auto c = static_cast<unsigned char>(t[i]);
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash_place ? c != '-' : std::isxdigit(c) == 0) return std::nullopt;
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

}  // namespace

std::optional<Visual> footage_visual(const json::Value& record, std::string_view query, std::string_view api) {
    const json::Object* o = record.if_object();
    if (!o) return std::nullopt;
    const auto uuid = uuid_text(o->if_contains("id"));
    if (!uuid) return std::nullopt;
    const json::Value* mime_value = o->if_contains("mime");
    if (!mime_value || !mime_value->is_string()) return std::nullopt;
    const std::string mime(mime_value->get_string());
    const json::Value* kind_value = o->if_contains("kind");
    if (!kind_value || !kind_value->is_string()) return std::nullopt;
    const std::string_view kind = kind_value->get_string();
    if (kind != "photo" && kind != "video") return std::nullopt;

    const std::string file = footage_file_url(api, *uuid, mime);
    std::optional<std::string> still;
    if (mime.size() >= 6 && mime.starts_with("image/")) {
        still = file;
    } else if (const json::Value* has = o->if_contains("hasStill"); has && has->is_bool() && has->get_bool()) {
        still = fmt::format("{}/v1/footage/{}/still?ext=jpg", api, *uuid);
    }
    const std::string page = given(*o, "pageUrl").value_or(file);
    const std::string site = s(record, "site");
    const std::string creator = given(*o, "creator").value_or(credits::library_site_name(site));
    const std::string creator_url = given(*o, "creatorUrl").value_or("");
    const double width = n(record, "width");
    const double height = n(record, "height");
    const std::string title = s(record, "title");

    std::vector<std::string> words;
    if (!title.empty()) words.push_back(title);
    if (auto sees = s(record, "sees"); !sees.empty()) words.push_back(std::move(sees));
    if (const json::Value* list = o->if_contains("keywords"); list && list->is_array()) {
        std::size_t taken = 0;
        for (const json::Value& k : list->get_array()) {
            if (taken == 8) break;
            if (!k.is_string()) continue;
            ++taken;
            if (!k.get_string().empty()) words.emplace_back(k.get_string());
        }
    }
    std::string alt;
    for (const std::string& w : words) alt += alt.empty() ? w : ", " + w;

    const std::string id = "library-" + *uuid;
    json::Object out;
    out["id"] = id;
    out["pexelsId"] = 0;
    out["source"] = "library";
    out["query"] = query;
    out["sourceUrl"] = page;
    out["creatorName"] = creator;
    out["creatorUrl"] = creator_url;
    out["width"] = json::num_value(width);
    out["height"] = json::num_value(height);
    out["title"] = title;
    out["alt"] = alt;
    json::Object license;
    license["code"] = "web";
    license["name"] = given(*o, "license").value_or("licence not stated");
    license["url"] = given(*o, "licenseUrl").value_or(page);
    out["license"] = std::move(license);
    json::Object library;
    library["id"] = *uuid;
    library["site"] = site;
    library["licenseUrl"] = raw(*o, "licenseUrl");
    library["sourceStart"] = raw(*o, "sourceStart");
    library["sourceEnd"] = raw(*o, "sourceEnd");
    out["library"] = std::move(library);
    if (kind == "photo") {
        out["kind"] = "image";
        out["thumbnailUrl"] = still.value_or(file);
        out["imageUrl"] = file;
        out["checkImageUrl"] = file;
    } else {
        const double seconds = n(record, "seconds");
        out["kind"] = "video";
        out["thumbnailUrl"] = still.value_or("");
        out["durationSeconds"] = json::num_value(seconds);
        json::Object entry;
        entry["url"] = file;
        entry["fileType"] = mime;
        entry["width"] = json::num_value(width);
        entry["height"] = json::num_value(height);
        entry["quality"] = json::to_text(json::num_value(height)) + "p";
        entry["fileSize"] = json::num_value(n(record, "size"));
        json::Object clip;
        clip["id"] = id;
        clip["pexelsVideoId"] = 0;
        clip["sourceUrl"] = page;
        clip["creatorName"] = creator;
        clip["creatorUrl"] = creator_url;
        clip["previewImageUrl"] = still.value_or("");
        clip["durationSeconds"] = json::num_value(seconds);
        clip["width"] = json::num_value(width);
        clip["height"] = json::num_value(height);
        clip["files"] = json::Array{json::Value(std::move(entry))};
        clip["matchedQuery"] = query;
        clip["score"] = 0;
        clip["confidence"] = "fair";
        out["clip"] = std::move(clip);
    }
    return visual(json::Value(std::move(out)));
}

}  // namespace kavro_core::stock
