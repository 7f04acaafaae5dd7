#include "kavro_core/stock.h"
#include "kavro_core/text.h"
#include "kavro_core/weburl.h"

#include "detail/text.h"
#include "stock/ids.h"

#include <cmath>

namespace kavro_core::stock {

namespace {

bool usable_file(const json::Value& file) {
    const json::Object* o = file.if_object();
    if (!o) return false;
    const std::optional<std::string_view> link = json::str_of(*o, "link");
    if (!link || link->empty()) return false;
    const std::optional<std::string_view> type = json::str_of(*o, "file_type");
    if (type && detail::ascii_lower(*type) == "video/mp4") return true;
    return detail::ascii_lower(*link).find(".mp4") != std::string::npos;
}

json::Object file_record(const json::Value& file) {
    json::Object r;
    r["url"] = s(file, "link");
    r["mimeType"] = or_text(s(file, "file_type"), "video/mp4");
    r["width"] = json::num_value(n(file, "width"));
    r["height"] = json::num_value(n(file, "height"));
    const json::Object& o = file.get_object();
    if (const json::Value* q = o.if_contains("quality"); q && q->is_string()) r["quality"] = q->get_string();
    if (const json::Value* size = o.if_contains("size"); size && size->is_number()) {
        r["fileSize"] = json::num_value(json::as_number(*size).value_or(0.0));
    }
    return r;
}

double width_of(const json::Object& record) { return json::num_of(record, "width").value_or(0.0); }

// The first small file ("sd" or at most 960 wide), else the first at most full HD, else the first.
const json::Object& preview_file(const std::vector<json::Object>& files) {
    for (const json::Object& f : files) {
        const std::optional<std::string_view> q = json::str_of(f, "quality");
        const double w = width_of(f);
        if ((q && detail::ascii_lower(*q) == "sd") || (w > 0 && w <= 960)) return f;
    }
    for (const json::Object& f : files) {
        const double w = width_of(f);
        if (w > 0 && w <= 1920) return f;
    }
    return files.front();
}

json::Array texts(const std::vector<std::string>& list) {
    json::Array out;
    for (const std::string& t : list) out.emplace_back(t);
    return out;
}

/// The clip's length: a finite number of seconds above zero.
std::optional<double> pexels_seconds(const json::Object& o) {
    const json::Value* duration = o.if_contains("duration");
    const std::optional<double> seconds = duration ? json::as_number(*duration) : std::nullopt;
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0)) return std::nullopt;
    return seconds;
}

/// The records of the clip's usable files; none when "video_files" is not a list.
std::vector<json::Object> pexels_files(const json::Object& o) {
    std::vector<json::Object> files;
    const json::Value* video_files = o.if_contains("video_files");
    if (!video_files || !video_files->is_array()) return files;
    for (const json::Value& f : video_files->get_array()) {
        if (usable_file(f)) files.push_back(file_record(f));
    }
    return files;
}

}  // namespace

std::optional<Visual> pexels_clip(const json::Value& hit, std::string_view query) {
    if (!hit.is_object()) return std::nullopt;
    const json::Object& o = hit.get_object();
    const double id = n(hit, "id");
    const std::string image = s(hit, "image");
    if (!(id > 0)) return std::nullopt;
    const std::optional<double> seconds = pexels_seconds(o);
    if (!seconds) return std::nullopt;
    if (text::trim(image).empty()) return std::nullopt;
    std::vector<json::Object> files = pexels_files(o);
    if (files.empty()) return std::nullopt;
    const std::string preview_url(json::str_of(preview_file(files), "url").value_or(""));

    const std::string id_text = id_number_text(id);
    const json::Value* user = o.if_contains("user");
    const json::Value no_user;
    const std::string page = or_text(s(hit, "url"), std::string(PEXELS_SITE) + "/video/" + id_text + "/");
    const std::string creator = or_text(s(user ? *user : no_user, "name"), "Pexels Creator");
    const std::string creator_url = or_text(s(user ? *user : no_user, "url"), PEXELS_SITE);
    const double whole_seconds = std::floor(*seconds + 0.5);
    const json::Value width = json::num_value(n(hit, "width"));
    const json::Value height = json::num_value(n(hit, "height"));

    json::Array file_list;
    for (json::Object& f : files) file_list.emplace_back(std::move(f));
    json::Object clip;
    clip["id"] = "clip-" + id_text;
    clip["pexelsVideoId"] = json::num_value(id);
    clip["sourceUrl"] = page;
    clip["creatorName"] = creator;
    clip["creatorUrl"] = creator_url;
    clip["previewImageUrl"] = image;
    clip["previewVideoUrl"] = preview_url;
    clip["durationSeconds"] = json::num_value(whole_seconds);
    clip["width"] = width;
    clip["height"] = height;
    clip["files"] = std::move(file_list);
    clip["matchedQuery"] = query;
    clip["score"] = 0;
    clip["confidence"] = "fair";

    json::Object r;
    r["id"] = "video-" + id_text;
    r["kind"] = "video";
    r["source"] = "pexels";
    r["pexelsId"] = json::num_value(id);
    r["query"] = query;
    r["sourceUrl"] = page;
    r["creatorName"] = creator;
    r["creatorUrl"] = creator_url;
    r["thumbnailUrl"] = image;
    r["width"] = width;
    r["height"] = height;
    r["clip"] = std::move(clip);
    r["durationSeconds"] = json::num_value(whole_seconds);
    r["previewFrames"] = texts(preview_frames(o.if_contains("video_pictures"), image));
    return visual(json::Value(std::move(r)));
}

std::optional<Visual> pexels_photo(const json::Value& hit, std::string_view query, std::string_view orientation,
                                   std::string_view quality) {
    if (!hit.is_object()) return std::nullopt;
    const json::Object& o = hit.get_object();
    const double id = n(hit, "id");
    const json::Value* src = o.if_contains("src");
    const json::Value none;
    const json::Value& sizes = src ? *src : none;
    const std::string original = s(sizes, "original");
    if (!(id > 0) || text::trim(original).empty()) return std::nullopt;
    if (!weburl::WebUrl::parse(original)) return std::nullopt;
    const std::string image =
        set_params(original, {{"auto", "compress"},
                              {"cs", "tinysrgb"},
                              {orientation == "portrait" ? "h" : "w", quality == "720p" ? "1500" : "2200"}});
    const std::string id_text = id_number_text(id);
    json::Object r;
    r["id"] = "image-" + id_text;
    r["kind"] = "image";
    r["pexelsId"] = json::num_value(id);
    r["query"] = query;
    r["sourceUrl"] = or_text(s(hit, "url"), std::string(PEXELS_SITE) + "/photo/" + id_text + "/");
    r["creatorName"] = or_text(s(hit, "photographer"), "Pexels Creator");
    r["creatorUrl"] = or_text(s(hit, "photographer_url"), PEXELS_SITE);
    r["thumbnailUrl"] = or_text(s(sizes, "medium"), image);
    r["width"] = json::num_value(n(hit, "width"));
    r["height"] = json::num_value(n(hit, "height"));
    r["imageUrl"] = image;
    r["source"] = "pexels";
    if (std::string alt = s(hit, "alt"); !alt.empty()) r["alt"] = alt;
    return visual(json::Value(std::move(r)));
}

}  // namespace kavro_core::stock
