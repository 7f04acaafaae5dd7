#include "kavro_core/stock.h"

#include "stock/ids.h"

#include <array>

namespace kavro_core::stock {

namespace {

const json::Value* rendition(const json::Value& hit, std::string_view name) {
    const json::Object* o = hit.if_object();
    const json::Value* videos = o ? o->if_contains("videos") : nullptr;
    const json::Object* list = videos ? videos->if_object() : nullptr;
    const json::Value* r = list ? list->if_contains(name) : nullptr;
    if (!r || !r->is_object()) return nullptr;
    if (https(*r, "url").empty() || !(n(*r, "width") > 0) || !(n(*r, "height") > 0)) return nullptr;
    return r;
}

json::Object rendition_record(const json::Value& r, std::string_view name) {
    json::Object out;
    out["url"] = https(r, "url");
    out["mimeType"] = "video/mp4";
    out["width"] = json::num_value(n(r, "width"));
    out["height"] = json::num_value(n(r, "height"));
    out["quality"] = name;
    if (const json::Value* size = r.get_object().if_contains("size"); size && size->is_number()) {
        const double bytes = json::as_number(*size).value_or(0.0);
        if (bytes != 0) out["fileSize"] = json::num_value(bytes);
    }
    return out;
}

std::string thumbnail(const json::Value& hit) {
    const json::Value* videos = hit.get_object().if_contains("videos");
    if (!videos || !videos->is_object()) return {};
    const json::Object& list = videos->get_object();
    for (const std::string_view name : {"medium", "tiny"}) {
        if (const json::Value* r = list.if_contains(name)) {
            if (std::string t = https(*r, "thumbnail"); !t.empty()) return t;
        }
    }
    return {};
}

}  // namespace

std::pair<std::string, std::string> pixabay_creator(const json::Value& hit) {
    std::string name = or_text(s(hit, "user"), "Pixabay user");
    const double user_id = n(hit, "user_id");
    std::string page(PIXABAY_SITE);
    if (user_id != 0) page += "/users/" + uri_component(name) + "-" + id_number_text(user_id) + "/";
    return {std::move(name), std::move(page)};
}

namespace {

/// A filmed clip: it has an id, was not made by a model and is not an animation.
bool is_pixabay_footage(const json::Value& hit, double id) {
    if (id == 0 || ai_made(hit)) return false;
    const json::Value* type = hit.get_object().if_contains("type");
    return !(type && type->is_string() && type->get_string() == "animation");
}

/// The clip's renditions, largest first, each address once.
json::Array pixabay_files(const json::Value& hit) {
    json::Array files;
    std::vector<std::string> urls;
    for (const std::string_view name : {"large", "medium", "small", "tiny"}) {
        const json::Value* r = rendition(hit, name);
        if (!r) continue;
        std::string url = https(*r, "url");
        if (std::ranges::find(urls, url) != urls.end()) continue;
        urls.push_back(std::move(url));
        files.emplace_back(rendition_record(*r, name));
    }
    return files;
}

}  // namespace

std::optional<Visual> pixabay_clip(const json::Value& hit, std::string_view query, std::string_view orientation) {
    const double id = n(hit, "id");
    if (!is_pixabay_footage(hit, id)) return std::nullopt;
    const json::Value* medium = rendition(hit, "medium");
    if (!medium) return std::nullopt;
    const double w = n(*medium, "width");
    const double h = n(*medium, "height");
    if (orientation == "landscape" ? !(w >= h) : !(w < h)) return std::nullopt;

    json::Array files = pixabay_files(hit);
    const json::Value* preview = rendition(hit, "tiny");
    if (!preview) preview = rendition(hit, "small");
    const std::string preview_url = https(preview ? *preview : *medium, "url");
    const std::string thumb = thumbnail(hit);
    if (thumb.empty()) return std::nullopt;

    const std::string id_text = id_number_text(id);
    const std::string page = or_text(https(hit, "pageURL"), std::string(PIXABAY_SITE) + "/videos/id-" + id_text + "/");
    auto [creator, creator_url] = pixabay_creator(hit);
    const json::Value duration = json::num_value(n(hit, "duration"));

    json::Object clip;
    clip["id"] = "pixabay-video-" + id_text;
    clip["pexelsVideoId"] = 0;
    clip["sourceUrl"] = page;
    clip["creatorName"] = creator;
    clip["creatorUrl"] = creator_url;
    clip["previewImageUrl"] = thumb;
    clip["previewVideoUrl"] = preview_url;
    clip["durationSeconds"] = duration;
    clip["width"] = json::num_value(w);
    clip["height"] = json::num_value(h);
    clip["files"] = std::move(files);
    clip["matchedQuery"] = query;
    clip["score"] = 0;
    clip["confidence"] = "fair";

    json::Object r;
    r["id"] = "pixabay-video-" + id_text;
    r["kind"] = "video";
    r["pexelsId"] = 0;
    r["pixabayId"] = json::num_value(id);
    r["source"] = "pixabay";
    r["query"] = query;
    r["sourceUrl"] = page;
    r["creatorName"] = creator;
    r["creatorUrl"] = creator_url;
    r["thumbnailUrl"] = thumb;
    r["width"] = json::num_value(w);
    r["height"] = json::num_value(h);
    r["clip"] = std::move(clip);
    r["durationSeconds"] = duration;
    r["alt"] = s(hit, "tags");
    r["previewFrames"] = json::Array{json::Value(thumb)};
    return visual(json::Value(std::move(r)));
}

std::optional<Visual> pixabay_photo(const json::Value& hit, std::string_view query) {
    const double id = n(hit, "id");
    const std::string large = https(hit, "largeImageURL");
    const std::string small = https(hit, "previewURL");
    if (id == 0 || large.empty() || small.empty() || ai_made(hit)) return std::nullopt;
    const std::string id_text = id_number_text(id);
    auto [creator, creator_url] = pixabay_creator(hit);
    json::Object r;
    r["id"] = "pixabay-image-" + id_text;
    r["kind"] = "image";
    r["pexelsId"] = 0;
    r["pixabayId"] = json::num_value(id);
    r["source"] = "pixabay";
    r["query"] = query;
    r["sourceUrl"] = or_text(https(hit, "pageURL"), std::string(PIXABAY_SITE) + "/photos/id-" + id_text + "/");
    r["creatorName"] = creator;
    r["creatorUrl"] = creator_url;
    r["thumbnailUrl"] = small;
    r["checkImageUrl"] = or_text(https(hit, "webformatURL"), small);
    r["imageUrl"] = large;
    r["width"] = json::num_value(n(hit, "imageWidth"));
    r["height"] = json::num_value(n(hit, "imageHeight"));
    r["alt"] = s(hit, "tags");
    return visual(json::Value(std::move(r)));
}

}  // namespace kavro_core::stock
