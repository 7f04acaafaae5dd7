#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_net/sources.h"
#include "sources/patterns.h"

#include <cmath>

namespace kavro_net::sources {

namespace {

using kavro_core::json::Array;
using kavro_core::json::num_value;
using kavro_core::json::Object;
using kavro_core::pattern::Pattern;

constexpr double MAX_DVIDS_FILE_BYTES = 157'286'400;  // 150 MiB

const Json* dvids_field(const Json* v, std::string_view name) {
    const Object* o = v == nullptr ? nullptr : v->if_object();
    return o == nullptr ? nullptr : o->if_contains(name);
}

std::string normalised_query(std::string_view query) {
    return cut(one_space(kavro_core::text::trim(kavro_core::utf8::lossy(query))), 200);
}

std::string picture_on(const Json* value, const std::string& host) {
    const auto u = on_host(str_of(value), host, "/thumbs/");
    return u ? u->text : std::string();
}

}  // namespace

std::string dvids_page(const Json* value, const Endpoints& at) {
    const auto u = on_host(str_of(value), at.dvids_site, "");
    return u ? u->text : std::string();
}

namespace {

// The asset's MP4 files on the video host, each under 150 MiB with its size and picture size.
Array dvids_files(const Json* results, const Endpoints& at) {
    Array entries;
    const Json* files = dvids_field(results, "files");
    if (files == nullptr || !files->is_array()) return entries;
    for (const Json& f : files->get_array()) {
        const auto src = on_host(str_of(dvids_field(&f, "src")), at.dvids_video, "/video/");
        if (!src) continue;
        if (str_of(dvids_field(&f, "type")) != "video/mp4") continue;
        const double size = num(dvids_field(&f, "size"));
        const double width = num(dvids_field(&f, "width"));
        const double height = num(dvids_field(&f, "height"));
        if (size > MAX_DVIDS_FILE_BYTES || width == 0 || height == 0 || size == 0) continue;
        entries.push_back(Object{{"url", src->text},
                                 {"mimeType", "video/mp4"},
                                 {"width", num_value(width)},
                                 {"height", num_value(height)},
                                 {"quality", kavro_core::json::to_text(num_value(height)) + "p"},
                                 {"fileSize", num_value(size)}});
    }
    return entries;
}

struct DvidsCredit {
    std::string text;
    std::string link;
};

// The credit line: each credited person's rank and name, else the unit, else "DVIDS"; it links to the first
// person's page, else the asset's.
DvidsCredit dvids_credit(const Json* results, const std::string& unit, const std::string& page, const Endpoints& at) {
    std::vector<const Json*> credits;
    if (const Json* c = dvids_field(results, "credit"); c != nullptr && c->is_array()) {
        for (const Json& one : c->get_array()) {
            if (one.is_object() && !str_of(dvids_field(&one, "name")).empty()) credits.push_back(&one);
        }
    }
    DvidsCredit out{{}, page};
    for (const Json* c : credits) {
        std::string one = str_of(dvids_field(c, "rank"));
        const std::string name = str_of(dvids_field(c, "name"));
        if (!one.empty() && !name.empty()) one += ' ';
        one += name;
        if (!out.text.empty()) out.text += ", ";
        out.text += one;
    }
    if (credits.empty()) out.text = unit.empty() ? std::string("DVIDS") : unit;
    out.text = cut(out.text, 200);
    if (!credits.empty()) {
        if (std::string first = dvids_page(dvids_field(credits.front(), "url"), at); !first.empty()) out.link = first;
    }
    return out;
}

// The first eight of the asset's comma-separated keywords, trimmed.
std::vector<std::string> dvids_keywords(const Json* results) {
    std::vector<std::string> keywords;
    const std::string all = str_of(dvids_field(results, "keywords"));
    std::size_t from = 0;
    while (from <= all.size() && keywords.size() < 8) {
        const std::size_t comma = all.find(',', from);
        const std::string_view piece =
            std::string_view(all).substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (const auto t = kavro_core::text::trim(piece); !t.empty()) keywords.emplace_back(t);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return keywords;
}

// The picture's description: the title, the unit and the keywords, those that are not empty.
std::string dvids_alt(const std::string& title, const std::string& unit, const std::vector<std::string>& keywords) {
    std::string alt;
    auto add_alt = [&alt](std::string_view part) {
        if (part.empty()) return;
        if (!alt.empty()) alt += ", ";
        alt += part;
    };
    add_alt(title);
    add_alt(unit);
    for (const auto& k : keywords) add_alt(k);
    return alt;
}

}  // namespace

std::optional<Visual> dvids_clip(http::Http& transport, const Endpoints& at, std::string_view id,
                                 std::string_view query, std::string_view key_text) {
    static const Pattern VID("^video:(\\d{1,12})$");
    const std::string url =
        at.dvids_api + "/asset?" +
        stock::params({{"id", std::string(id)}, {"api_key", std::string(key_text)}, {"thumb_width", "640"}});
    auto got = get_json(transport, url);
    if (!got || got->status < 200 || got->status > 299 || !got->body) return std::nullopt;
    const Json* results = dvids_field(&*got->body, "results");
    if (results == nullptr) return std::nullopt;
    const auto m = VID.find(id);
    if (!m || !m->groups[0]) return std::nullopt;
    const std::string number_text(*m->groups[0]);

    const double duration = num(dvids_field(results, "duration"));
    if (duration == 0 || duration > 600) return std::nullopt;
    Array entries = dvids_files(results, at);
    if (entries.empty()) return std::nullopt;

    const Json* thumb_v = dvids_field(results, "thumbnail");
    if (thumb_v != nullptr && thumb_v->is_object()) thumb_v = dvids_field(thumb_v, "url");
    const std::string thumbnail = picture_on(thumb_v, at.dvids_thumbs);
    std::string preview = picture_on(dvids_field(results, "image"), at.dvids_thumbs);
    if (preview.empty()) preview = thumbnail;
    const std::string page = dvids_page(dvids_field(results, "url"), at);
    if (thumbnail.empty() || page.empty()) return std::nullopt;

    const std::string unit = str_of(dvids_field(results, "unit_name"));
    const DvidsCredit credit = dvids_credit(results, unit, page, at);

    const Json* tallest = &entries.front();
    const Json* smallest = &entries.front();
    for (const Json& e : entries) {
        if (num(dvids_field(&e, "height")) > num(dvids_field(tallest, "height"))) tallest = &e;
        if (num(dvids_field(&e, "fileSize")) < num(dvids_field(smallest, "fileSize"))) smallest = &e;
    }
    const Json width = *dvids_field(tallest, "width");
    const Json height = *dvids_field(tallest, "height");
    const std::string smallest_url(dvids_field(smallest, "url")->get_string());

    const std::string title = title_of(str_of(dvids_field(results, "title")));
    const std::string full_id = "dvids-video-" + number_text;
    Object o = detail::clip_record({full_id, "dvids", std::string(query), page, credit.text, credit.link, thumbnail,
                                    preview, smallest_url, duration, width, height, std::move(entries)});
    o["alt"] = dvids_alt(title, unit, dvids_keywords(results));
    o["title"] = title;
    o["license"] = Object{{"code", "pdm"},
                          {"name", "U.S. Government work (public domain), via DVIDS"},
                          {"url", at.dvids_api + "/docs/copyright"}};
    return visual(std::move(o));
}

tl::expected<std::vector<Visual>, StockErr> dvids_clips(http::Http& transport, const Endpoints& at,
                                                        std::string_view key_text, std::string_view query) {
    static const Pattern VID("^video:\\d{1,12}$");
    const std::string q = normalised_query(query);
    const std::string k(kavro_core::text::trim(kavro_core::utf8::lossy(key_text)));
    if (q.empty() || k.empty()) return std::vector<Visual>{};
    const std::string url = at.dvids_api + "/search?" +
                            stock::params({{"api_key", k},
                                           {"q", q},
                                           {"category", "B-Roll"},
                                           {"sort", "score"},
                                           {"max_results", "8"},
                                           {"thumb_width", "640"},
                                           {"type[]", "video"}});
    auto body = judged(Archive::Dvids, get_json(transport, url));
    if (!body) return tl::make_unexpected(std::move(body.error()));
    std::vector<std::string> ids;
    const Json* results = *body ? dvids_field(&**body, "results") : nullptr;
    if (results != nullptr && results->is_array()) {
        for (const Json& r : results->get_array()) {
            const Json* d = dvids_field(&r, "duration");
            if (d == nullptr || !d->is_number()) continue;
            const double seconds = d->to_number<double>();
            if (!std::isfinite(seconds) || seconds <= 0 || seconds > 600) continue;
            std::string id = str_of(dvids_field(&r, "id"));
            if (!VID.find(id)) continue;
            ids.push_back(std::move(id));
            if (ids.size() == 3) break;
        }
    }
    return at_once(std::move(ids), [&](const std::string& id) { return dvids_clip(transport, at, id, q, k); });
}

}  // namespace kavro_net::sources
