#include "kavro_core/stock.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"

namespace kavro_core::stock {

namespace {

const std::vector<Param> REFERRAL = {{"utm_source", "kavro_studio"}, {"utm_medium", "referral"}};
const std::vector<Param> SIZE = {{"fm", "jpg"}, {"q", "85"}, {"fit", "max"}, {"w", "2560"}, {"h", "2560"}};

const json::Value& child(const json::Value& v, std::string_view key) {
    static const json::Value NONE;
    const json::Object* o = v.if_object();
    const json::Value* c = o ? o->if_contains(key) : nullptr;
    return c ? *c : NONE;
}

std::string trimmed(const json::Value& v, std::string_view key) { return std::string(text::trim(s(v, key))); }

std::string description(const json::Value& hit) {
    std::string text = trimmed(hit, "alt_description");
    if (text.empty()) text = trimmed(hit, "description");
    // `plain` folds white space; the text has no markup worth keeping, but a "<" must survive, so fold by hand.
    std::string folded;
    std::size_t i = 0;
    const std::string_view t = text;
    bool space = false;
    while (i < t.size()) {
        const utf8::Decoded d = utf8::decode(t, i);
        const std::string_view piece = t.substr(i, d.next - i);
        if (text::trim(piece).empty()) {
            space = true;
        } else {
            if (space && !folded.empty()) folded.push_back(' ');
            space = false;
            folded.append(piece);
        }
        i = d.next;
    }
    return std::string(utf8::first(utf8::lossy(folded), 300));
}

}  // namespace

std::optional<std::string> unsplash_link(std::string_view address) {
    const std::string_view t = text::trim(address);
    const auto url = weburl::WebUrl::parse(t);
    if (!url || url->scheme != "https" || url->host != UNSPLASH_SITE_HOST) return std::nullopt;
    return set_params(t, REFERRAL);
}

std::optional<std::string> unsplash_image(std::string_view address, const std::vector<Param>& params) {
    const std::string_view t = text::trim(address);
    const auto url = weburl::WebUrl::parse(t);
    if (!url || url->scheme != "https" || url->host != UNSPLASH_IMAGE_HOST) return std::nullopt;
    if (url->path.size() < 7 || !url->path.starts_with("/photo-")) return std::nullopt;
    return params.empty() ? std::string(t) : set_params(t, params);
}

bool download_location(std::string_view address) {
    const auto url = weburl::WebUrl::parse(address);
    if (!url || url->scheme != "https" || url->host != UNSPLASH_API_HOST) return false;
    const std::string_view path = url->path;
    if (path.size() < 17 || !path.starts_with("/photos/") || !path.ends_with("/download")) return false;
    return word_id(path.substr(8, path.size() - 8 - 9));
}

std::optional<Visual> unsplash_photo(const json::Value& hit, std::string_view query, std::string_view orientation) {
    if (!hit.is_object()) return std::nullopt;
    const json::Object& o = hit.get_object();
    const std::string id = trimmed(hit, "id");
    if (!word_id(id)) return std::nullopt;
    if (json::flag_of(o, "premium")) return std::nullopt;
    if (const json::Value* type = o.if_contains("asset_type");
        type && !(type->is_string() && type->get_string() == "photo")) {
        return std::nullopt;
    }
    const double w = n(hit, "width");
    const double h = n(hit, "height");
    if (w == 0 || h == 0) return std::nullopt;
    if (orientation == "landscape" ? !(w >= h) : !(w < h)) return std::nullopt;
    const json::Value& urls = child(hit, "urls");
    const auto image = unsplash_image(s(urls, "raw"), SIZE);
    const auto thumb = unsplash_image(s(urls, "small"), {});
    const auto check = unsplash_image(s(urls, "regular"), {});
    if (!image || !thumb || !check) return std::nullopt;
    const json::Value& user = child(hit, "user");
    const std::string creator(utf8::first(utf8::lossy(trimmed(user, "name")), 200));
    const auto creator_url = unsplash_link(s(child(user, "links"), "html"));
    if (!creator_url) return std::nullopt;
    const json::Value& links = child(hit, "links");
    const auto page = unsplash_link(s(links, "html"));
    if (!page) return std::nullopt;
    const std::string tracking = trimmed(links, "download_location");
    if (creator.empty() || !download_location(tracking)) return std::nullopt;
    const std::string alt = description(hit);

    json::Object r;
    r["id"] = "unsplash-" + id;
    r["kind"] = "image";
    r["pexelsId"] = 0;
    r["source"] = "unsplash";
    r["query"] = query;
    r["sourceUrl"] = *page;
    r["creatorName"] = creator;
    r["creatorUrl"] = *creator_url;
    r["imageUrl"] = *image;
    r["thumbnailUrl"] = *thumb;
    r["checkImageUrl"] = *check;
    r["width"] = json::num_value(w);
    r["height"] = json::num_value(h);
    r["alt"] = alt.empty() ? std::string(query) : alt;
    r["downloadLocation"] = tracking;
    return visual(json::Value(std::move(r)));
}

}  // namespace kavro_core::stock
