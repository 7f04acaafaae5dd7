#include "kavro_core/pattern.h"
#include "kavro_core/stock.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_net/sources.h"
#include "sources/patterns.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <cmath>
#include <cstdlib>

namespace kavro_net::sources {

namespace {

using kavro_core::json::Array;
using kavro_core::json::num_value;
using kavro_core::json::Object;
using kavro_core::pattern::Pattern;

const Pattern& nasa_first() {
    static const Pattern p(detail::with_ascii_boundaries("(?i)^(nasa|jpl)(?-u:\\b)"));
    return p;
}
const Pattern& others() {
    static const Pattern p(detail::with_ascii_boundaries(
        "(?i)(?-u:\\b)(esa|esa/hubble|csa|jaxa|isro|roscosmos|cnes|dlr|asi|stsci|eso|noirlab|spacex|boeing|rocket "
        "lab|blue origin|ula|united launch alliance|northrop|lockheed|sierra "
        "space|axiom|virgin|getty|reuters|ap photo)(?-u:\\b)"));
    return p;
}
const Pattern& credit_line() {
    static const Pattern p(
        detail::with_ascii_boundaries("(?i)(?-u:\\b)(?:photo |image |video )?credits?:?\\s*([^.\\n]{0,120})"));
    return p;
}
const Pattern& not_footage() {
    static const Pattern p(detail::with_ascii_boundaries(
        "(?i)(?-u:\\b)(briefings?|conferences?|teleconference|press|interviews?|panel|livestream|live "
        "stream|webinar|lectures?|town hall|q ?& ?a|this week @ ?nasa|sciencecasts?|podcasts?|talks?|remarks|hearings?"
        "|announcements?|news|update|explains?|answers|coverage|asknasa|#asknasa)(?-u:\\b)"));
    return p;
}
const Pattern& not_clip_credit() {
    static const Pattern p(
        detail::with_ascii_boundaries("(?i)(?-u:\\b)(esa|jaxa|spacex|boeing|getty|reuters|ap)(?-u:\\b)"));
    return p;
}
const Pattern& picture_path() {
    static const Pattern p("(?i)\\.(jpe?g|png)$");
    return p;
}
const Pattern& clock() {
    static const Pattern p("^(\\d+):(\\d{2}):(\\d{2}(?:\\.\\d+)?)$");
    return p;
}
const Pattern& seconds_text() {
    static const Pattern p("^(\\d+(?:\\.\\d+)?) s$");
    return p;
}

const Json* nasa_field(const Json& v, std::string_view name) {
    const Object* o = v.if_object();
    return o == nullptr ? nullptr : o->if_contains(name);
}

const Array* items_of(const std::optional<Json>& body) {
    if (!body) return nullptr;
    boost::system::error_code ec;
    const Json* items = body->find_pointer("/collection/items", ec);
    return items == nullptr ? nullptr : items->if_array();
}

// The first element of a hit's "data" when it is an object.
const Json* record_of(const Json& hit) {
    const Json* data = nasa_field(hit, "data");
    if (data == nullptr || !data->is_array() || data->get_array().empty()) return nullptr;
    const Json& first = data->get_array().front();
    return first.is_object() ? &first : nullptr;
}

std::string cleaned(std::string_view query) {
    return cut(one_space(kavro_core::text::trim(kavro_core::utf8::lossy(query))), 200);
}

std::string details_url(const Endpoints& at, std::string_view id) {
    return at.nasa_site + "/details/" + kavro_core::stock::uri_component(id);
}

std::string picture_address(const Json& link, const Endpoints& at) {
    const auto u = on_host(str_of(nasa_field(link, "href")), at.nasa_assets, "/");
    if (!u || !picture_path().find(u->path)) return {};
    return u->text;
}

bool has_rendition(const std::string& address, std::string_view name) {
    return address.find("~" + std::string(name) + ".") != std::string::npos;
}

tl::expected<std::optional<Json>, StockErr> search(http::Http& transport, const Endpoints& at, const std::string& q,
                                                   bool video) {
    const std::string url =
        at.nasa_api + "/search?" +
        stock::params({{"q", q}, {"media_type", video ? "video" : "image"}, {"page_size", video ? "10" : "5"}});
    return nasa_get(transport, url);
}

// An asset file's address when it is an https file of the asset host's video folder ("http" taken as "https").
std::optional<std::string> video_file(const Json& item, const Endpoints& at) {
    const std::string href = str_of(nasa_field(item, "href"));
    auto parsed = boost::urls::parse_absolute_uri(href);
    if (!parsed) return std::nullopt;
    boost::urls::url u(*parsed);
    if (u.scheme() == "http") u.set_scheme("https");
    const std::string text(u.buffer());
    const auto checked = on_host(text, at.nasa_assets, "/video/");
    if (!checked) return std::nullopt;
    return checked->text;
}

bool ends_decoded(const std::string& address, std::string_view tail) { return percent_decode(address).ends_with(tail); }

std::optional<std::string> first_ending(const std::vector<std::string>& files, std::string_view tail) {
    for (const auto& f : files) {
        if (ends_decoded(f, tail)) return f;
    }
    return std::nullopt;
}

std::string credit_or_center(const std::string& credit, const Json& record) {
    if (!credit.empty()) return credit;
    const std::string center = str_of(nasa_field(record, "center"));
    return center.empty() ? std::string("NASA") : "NASA/" + center;
}

}  // namespace

tl::expected<std::optional<Json>, StockErr> nasa_get(http::Http& transport, std::string url) {
    return judged(Archive::Nasa, get_json(transport, std::move(url)));
}

Json nasa_license(const Endpoints& at) {
    return Object{{"code", "nasa"},
                  {"name", "NASA media (not copyrighted)"},
                  {"url", at.nasa_web + "/nasa-brand-center/images-and-media/"}};
}

std::vector<std::string> nasa_keywords(const Json& record) {
    std::vector<std::string> out;
    const Json* k = nasa_field(record, "keywords");
    if (k == nullptr || !k->is_array()) return out;
    for (const Json& v : k->get_array()) {
        std::string word = str_of(&v);
        if (word.empty()) continue;
        out.push_back(std::move(word));
        if (out.size() == 8) break;
    }
    return out;
}

bool nasa_clip_credit(std::string_view credit) {
    if (credit.empty()) return true;
    return nasa_first().find(credit).has_value() && !not_clip_credit().find(credit);
}

bool third_party_in_text(std::string_view description) {
    const std::string text = kavro_core::utf8::lossy(description);
    bool found = false;
    credit_line().each(text, [&](const Pattern::Match& m) {
        if (!found && m.groups[0] && others().find(*m.groups[0])) found = true;
    });
    return found;
}

bool is_footage_title(std::string_view title) {
    return !not_footage().find(kavro_core::text::trim(kavro_core::utf8::lossy(title)));
}

std::optional<double> nasa_duration(const Json& metadata) {
    const Json* v = nullptr;
    for (const char* name : {"QuickTime:Duration", "QuickTime:MediaDuration", "QuickTime:TrackDuration"}) {
        const Json* found = nasa_field(metadata, name);
        if (found != nullptr && !found->is_null()) {
            v = found;
            break;
        }
    }
    const std::string text = v != nullptr && v->is_string() ? str_of(v) : std::string();
    auto part = [](std::optional<std::string_view> p) {
        if (!p) return 0.0;
        const std::string t(*p);
        char* end = nullptr;
        const double d = std::strtod(t.c_str(), &end);
        return end != t.c_str() && std::isfinite(d) ? d : 0.0;
    };
    if (const auto m = clock().find(text)) {
        return part(m->groups[0]) * 3600 + part(m->groups[1]) * 60 + part(m->groups[2]);
    }
    if (const auto m = seconds_text().find(text)) return part(m->groups[0]);
    return std::nullopt;
}

namespace {

// The photo's credits when NASA took it and no one else is named; none when it is someone else's.
std::optional<std::vector<std::string>> nasa_photo_credits(const Json& record) {
    std::vector<std::string> credits;
    for (const char* name : {"photographer", "secondary_creator"}) {
        std::string c = str_of(nasa_field(record, name));
        if (!c.empty()) credits.push_back(std::move(c));
    }
    for (const auto& c : credits) {
        if (!nasa_first().find(c) || others().find(c)) return std::nullopt;
    }
    if (third_party_in_text(str_of(nasa_field(record, "description")))) return std::nullopt;
    return credits;
}

struct NasaLink {
    const Json* json;
    std::string address;
};

// The hit's links with the picture address of each.
std::vector<NasaLink> nasa_links(const Json& hit, const Endpoints& at) {
    const Json* links_v = nasa_field(hit, "links");
    const Array empty;
    const Array& links = links_v != nullptr && links_v->is_array() ? links_v->get_array() : empty;
    std::vector<NasaLink> all;
    for (const Json& l : links) {
        if (l.is_object()) all.push_back({&l, picture_address(l, at)});
    }
    return all;
}

// The full picture: the large rendition, else the canonical one unless it is over 12 MiB.
const NasaLink* nasa_full_link(const std::vector<NasaLink>& all) {
    for (const auto& l : all) {
        if (has_rendition(l.address, "large")) return &l;
    }
    for (const auto& l : all) {
        const Json* rel = nasa_field(*l.json, "rel");
        if (rel != nullptr && rel->is_string() && rel->get_string() == "canonical" && !l.address.empty()) {
            const Json* size = nasa_field(*l.json, "size");
            if (!(size != nullptr && size->is_number() && num(size) > 12'582'912)) return &l;
            return nullptr;
        }
    }
    return nullptr;
}

// The small picture: the thumb rendition, else the small one.
const NasaLink* nasa_small_link(const std::vector<NasaLink>& all) {
    for (const char* name : {"thumb", "small"}) {
        for (const auto& l : all) {
            if (has_rendition(l.address, name)) return &l;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Visual> nasa_photo(const Json& hit, const Endpoints& at, std::string_view query,
                                 std::string_view orientation) {
    const Json* record = record_of(hit);
    if (record == nullptr) return std::nullopt;
    const std::string id = str_of(nasa_field(*record, "nasa_id"));
    if (id.empty() || kavro_core::utf8::decoded_count(id) > 150) return std::nullopt;
    if (!nasa_field(*record, "media_type") || !nasa_field(*record, "media_type")->is_string() ||
        nasa_field(*record, "media_type")->get_string() != "image") {
        return std::nullopt;
    }
    const auto credits = nasa_photo_credits(*record);
    if (!credits) return std::nullopt;

    const std::vector<NasaLink> all = nasa_links(hit, at);
    const NasaLink* full = nasa_full_link(all);
    if (full == nullptr) return std::nullopt;
    const NasaLink* small = nasa_small_link(all);
    if (small == nullptr) return std::nullopt;
    const double w = num(nasa_field(*full->json, "width"));
    const double h = num(nasa_field(*full->json, "height"));
    if (std::max(w, h) < 1280) return std::nullopt;
    if (orientation == "landscape" ? w < h : w >= h) return std::nullopt;

    const std::string credit = credit_or_center(credits->empty() ? std::string() : credits->front(), *record);
    std::string check = small->address;
    for (const auto& l : all) {
        if (has_rendition(l.address, "medium")) {
            if (!l.address.empty()) check = l.address;
            break;
        }
    }
    const std::string title = title_of(str_of(nasa_field(*record, "title")));
    Object o;
    o["id"] = "nasa-image-" + id;
    o["kind"] = "image";
    o["pexelsId"] = 0;
    o["source"] = "nasa";
    o["query"] = std::string(query);
    o["sourceUrl"] = details_url(at, id);
    o["creatorName"] = cut(credit, 200);
    o["creatorUrl"] = at.nasa_site;
    o["imageUrl"] = full->address;
    o["thumbnailUrl"] = small->address;
    o["checkImageUrl"] = check;
    o["width"] = num_value(w);
    o["height"] = num_value(h);
    o["alt"] = alt_of(title, nasa_keywords(*record));
    o["title"] = title;
    o["license"] = nasa_license(at);
    return visual(std::move(o));
}

namespace {

// The files of the clip's assets; none when the asset list cannot be had.
std::optional<std::vector<std::string>> nasa_clip_files(http::Http& transport, const Endpoints& at,
                                                        const std::string& id) {
    const auto assets = nasa_get(transport, at.nasa_api + "/asset/" + kavro_core::stock::uri_component(id));
    if (!assets || !*assets) return std::nullopt;
    const Array* items = items_of(*assets);
    std::vector<std::string> files;
    if (items != nullptr) {
        for (const Json& item : *items) {
            if (auto f = video_file(item, at)) files.push_back(std::move(*f));
        }
    }
    return files;
}

// The clip's MP4 renditions, largest first, each with its size at the clip's aspect (W by H).
Array nasa_renditions(const std::vector<std::string>& files, double W, double H) {
    struct Rendition {
        const char* name;
        double width;
    };
    static constexpr Rendition RENDITIONS[] = {{"large", 1920}, {"medium", 1080}, {"small", 640}, {"mobile", 320}};
    Array entries;
    for (const auto& r : RENDITIONS) {
        const auto f = first_ending(files, "~" + std::string(r.name) + ".mp4");
        if (!f || f->empty()) continue;
        const double height = 2 * std::floor(r.width * H / W / 2 + 0.5);
        entries.push_back(Object{{"url", *f},
                                 {"mimeType", "video/mp4"},
                                 {"width", num_value(r.width)},
                                 {"height", num_value(height)},
                                 {"quality", r.name}});
    }
    return entries;
}

}  // namespace

std::optional<Visual> nasa_clip(http::Http& transport, const Endpoints& at, const Json& hit, std::string_view query) {
    const Json* record = record_of(hit);
    if (record == nullptr) return std::nullopt;
    const std::string id = str_of(nasa_field(*record, "nasa_id"));
    if (id.empty() || kavro_core::utf8::decoded_count(id) > 200) return std::nullopt;
    const Json* type = nasa_field(*record, "media_type");
    if (type == nullptr || !type->is_string() || type->get_string() != "video") return std::nullopt;

    const auto clip_files = nasa_clip_files(transport, at, id);
    if (!clip_files) return std::nullopt;
    const std::vector<std::string>& files = *clip_files;
    const auto meta_url = first_ending(files, "metadata.json");
    if (!meta_url) return std::nullopt;
    const auto meta = nasa_get(transport, *meta_url);
    if (!meta || !*meta || !(*meta)->is_object()) return std::nullopt;
    const Json& metadata = **meta;
    const auto length = nasa_duration(metadata);
    if (!length || *length == 0 || *length > 600) return std::nullopt;
    double W = number(nasa_field(metadata, "QuickTime:ImageWidth"));
    double H = number(nasa_field(metadata, "QuickTime:ImageHeight"));
    if (W == 0) W = 1920;
    if (H == 0) H = 1080;

    Array entries = nasa_renditions(files, W, H);
    std::optional<std::string> preview = first_ending(files, "~mobile.mp4");
    if (!preview) preview = first_ending(files, "~preview.mp4");
    if (!preview && !entries.empty()) preview = std::string(entries.back().get_object().at("url").get_string());
    std::optional<std::string> still;
    for (const char* tail : {"~medium.jpg", "~thumb.jpg", "~small.jpg"}) {
        if ((still = first_ending(files, tail))) break;
    }
    if (!still || !preview || entries.empty()) return std::nullopt;
    Array frames;
    for (const int n : {1, 3, 5}) {
        auto f = first_ending(files, "~medium_" + std::to_string(n) + ".jpg");
        if (!f) f = first_ending(files, "~thumb_" + std::to_string(n) + ".jpg");
        if (f) frames.emplace_back(*f);
    }
    const std::string credit = cut(credit_or_center(str_of(nasa_field(*record, "photographer")), *record), 200);
    const std::string full_id = "nasa-video-" + id;
    const std::string page = details_url(at, id);
    const std::string title = title_of(str_of(nasa_field(*record, "title")));

    Object o = detail::clip_record({full_id, "nasa", std::string(query), page, credit, at.nasa_site, *still, *still,
                                    *preview, *length, num_value(W), num_value(H), std::move(entries)});
    o["alt"] = alt_of(title, nasa_keywords(*record));
    o["title"] = title;
    o["license"] = nasa_license(at);
    if (!frames.empty()) o["previewFrames"] = std::move(frames);
    return visual(std::move(o));
}

tl::expected<std::vector<Visual>, StockErr> nasa_photos(http::Http& transport, const Endpoints& at,
                                                        std::string_view query, std::string_view orientation) {
    const std::string q = cleaned(query);
    std::vector<Visual> out;
    if (q.empty()) return out;
    auto body = search(transport, at, q, false);
    if (!body) return tl::make_unexpected(std::move(body.error()));
    if (const Array* items = items_of(*body)) {
        for (const Json& hit : *items) {
            if (auto v = nasa_photo(hit, at, q, orientation)) out.push_back(std::move(*v));
        }
    }
    return out;
}

tl::expected<std::vector<Visual>, StockErr> nasa_clips(http::Http& transport, const Endpoints& at,
                                                       std::string_view query) {
    const std::string q = cleaned(query);
    if (q.empty()) return std::vector<Visual>{};
    auto body = search(transport, at, q, true);
    if (!body) return tl::make_unexpected(std::move(body.error()));
    std::vector<const Json*> kept;
    if (const Array* items = items_of(*body)) {
        for (const Json& hit : *items) {
            const Json* record = record_of(hit);
            if (record == nullptr) continue;
            if (!is_footage_title(str_of(nasa_field(*record, "title")))) continue;
            if (!nasa_clip_credit(str_of(nasa_field(*record, "photographer"))) ||
                !nasa_clip_credit(str_of(nasa_field(*record, "secondary_creator")))) {
                continue;
            }
            kept.push_back(&hit);
            if (kept.size() == 3) break;
        }
    }
    return at_once(std::move(kept), [&](const Json* hit) { return nasa_clip(transport, at, *hit, q); });
}

}  // namespace kavro_net::sources
