#include "kavro_core/stock.h"
#include "kavro_core/utf8.h"

#include <algorithm>

namespace kavro_core::stock {

namespace {

const json::Value& child(const json::Value& v, std::string_view key) {
    static const json::Value NONE;
    const json::Object* o = v.if_object();
    const json::Value* c = o ? o->if_contains(key) : nullptr;
    return c ? *c : NONE;
}

json::Object licence(std::string_view code) {
    if (code == "cc0") {
        return {{"code", "cc0"}, {"name", "CC0 1.0"}, {"url", "https://creativecommons.org/publicdomain/zero/1.0/"}};
    }
    return {{"code", "by"}, {"name", "CC BY 4.0"}, {"url", "https://creativecommons.org/licenses/by/4.0/"}};
}

json::Object track(std::string_view source, std::string url, std::string title, std::string author, std::string page,
                   json::Object license, double duration) {
    json::Object t;
    t["source"] = source;
    t["url"] = std::move(url);
    t["title"] = title.empty() ? std::string("Untitled") : std::move(title);
    t["author"] = std::move(author);
    t["page"] = std::move(page);
    t["license"] = std::move(license);
    t["duration"] = json::num_value(std::max(duration, 0.0));
    return t;
}

}  // namespace

std::optional<json::Object> freesound_track(const json::Value& hit) {
    if (!hit.is_object()) return std::nullopt;
    // Freesound names the licence by its deed address.
    const std::string deed = s(hit, "license");
    std::string code;
    if (deed.find("publicdomain/zero") != std::string::npos) {
        code = "cc0";
    } else if (deed.find("licenses/by/") != std::string::npos) {
        code = "by";
    } else {
        return std::nullopt;
    }
    const json::Value& previews = child(hit, "previews");
    std::string preview = https(previews, "preview-hq-mp3");
    if (preview.empty()) preview = https(previews, "preview-lq-mp3");
    if (preview.empty()) return std::nullopt;
    json::Object l = licence(code);
    if (deed.starts_with("https://") || deed.starts_with("http://")) l["url"] = deed;
    return track("freesound", std::move(preview), plain(s(hit, "name")), plain(s(hit, "username")), https(hit, "url"),
                 std::move(l), n(hit, "duration"));
}

std::optional<json::Object> openverse_track(const json::Value& hit) {
    if (!hit.is_object()) return std::nullopt;
    const std::string code = s(hit, "license");
    if (code != "cc0" && code != "by") return std::nullopt;
    std::string url = https(hit, "url");
    if (url.empty()) return std::nullopt;
    json::Object l = licence(code);
    if (std::string deed = https(hit, "license_url"); !deed.empty()) l["url"] = deed;
    return track("openverse", std::move(url), plain(s(hit, "title")), plain(s(hit, "creator")),
                 https(hit, "foreign_landing_url"), std::move(l), n(hit, "duration") / 1000.0);
}

std::vector<json::Object> merged(std::vector<json::Object> tracks, std::string_view words) {
    std::vector<json::Object> out;
    std::vector<std::string> urls;
    const std::string cut(utf8::first(utf8::lossy(words), 100));
    for (json::Object& t : tracks) {
        if (out.size() >= 30) break;
        std::string url(json::str_of(t, "url").value_or(""));
        if (std::ranges::find(urls, url) != urls.end()) continue;
        urls.push_back(std::move(url));
        if (!t.contains("words")) t["words"] = cut;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace kavro_core::stock
