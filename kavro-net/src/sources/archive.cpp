#include "kavro_core/icu_text.h"
#include "kavro_core/pattern.h"
#include "kavro_core/stock.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_net/sources.h"
#include "sources/patterns.h"

#include <algorithm>
#include <cmath>

namespace kavro_net::sources {

namespace {

using kavro_core::json::Array;
using kavro_core::json::num_value;
using kavro_core::json::Object;
using kavro_core::pattern::Pattern;

constexpr double MAX_ARCHIVE_FILE_BYTES = 314'572'800;  // 300 MiB
constexpr double MAX_ARCHIVE_SECONDS = 1800;

const Json* archive_field(const Json* v, std::string_view name) {
    const Object* o = v == nullptr ? nullptr : v->if_object();
    return o == nullptr ? nullptr : o->if_contains(name);
}

std::string lower_ascii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string archive_encoded(std::string_view id) { return kavro_core::stock::uri_component(id); }

std::string file_url(const Endpoints& at, std::string_view id, std::string_view name) {
    std::string url = at.archive + "/download/" + archive_encoded(id) + "/";
    std::size_t from = 0;
    for (bool first = true;; first = false) {
        const std::size_t slash = name.find('/', from);
        if (!first) url += '/';
        url +=
            archive_encoded(name.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
        if (slash == std::string_view::npos) break;
        from = slash + 1;
    }
    return url;
}

// A JSON number, or a JSON string that reads as a finite decimal number, above 0.
bool positive(const Json* v) {
    if (v == nullptr || !(v->is_number() || v->is_string())) return false;
    return number(v) > 0;
}

Json license_of(const Endpoints& at, const std::string& url) {
    const std::string lowered = lower_ascii(url);
    if (lowered.find("publicdomain/zero") != std::string::npos) {
        return Object{{"code", "cc0"}, {"name", "CC0 1.0"}, {"url", at.creative_commons + "/publicdomain/zero/1.0/"}};
    }
    if (lowered.find("publicdomain") != std::string::npos) {
        return Object{
            {"code", "pdm"}, {"name", "Public Domain Mark"}, {"url", at.creative_commons + "/publicdomain/mark/1.0/"}};
    }
    return Object{{"code", "excerpt"},
                  {"name", "Excerpt \u2014 Prelinger Archives (Internet Archive)"},
                  {"url", at.archive + "/details/prelinger"}};
}

}  // namespace

std::optional<std::string> archive_query(std::string_view text) {
    static const Pattern JOINERS(detail::with_ascii_boundaries("(?-u:\\b)(and|or|not)(?-u:\\b)"));
    static const Pattern MARKS("[^\\p{L}\\p{N}\\s]+");
    std::string t = kavro_core::icu_text::lower(text);
    t = MARKS.replace_all(JOINERS.replace_all(t, " "), " ");
    std::vector<std::string> words;
    std::string_view rest = kavro_core::text::trim(t);
    while (!rest.empty() && words.size() < 8) {
        std::size_t i = 0;
        while (i < rest.size()) {
            const auto d = kavro_core::utf8::decode(rest, i);
            if (kavro_core::text::trim(rest.substr(i, d.next - i)).empty()) break;
            i = d.next;
        }
        words.emplace_back(rest.substr(0, i));
        rest = kavro_core::text::trim(rest.substr(i));
    }
    if (words.empty()) return std::nullopt;
    std::string joined;
    for (const auto& w : words) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    return "(" + joined + ") AND collection:(prelinger OR universal_newsreels OR nasa) AND mediatype:movies";
}

tl::expected<std::optional<Json>, StockErr> archive_get(http::Http& transport, std::string url) {
    return judged(Archive::InternetArchive, get_json(transport, std::move(url)));
}

std::optional<double> thumb_second(std::string_view name) {
    static const Pattern T("(?i)\\.thumbs/.*_(\\d{6})\\.jpg$");
    const auto m = T.find(name);
    if (!m || !m->groups[0]) return std::nullopt;
    double seconds = 0;
    for (const char c : *m->groups[0]) seconds = seconds * 10 + (c - '0');
    return seconds;
}

namespace {

struct ArchiveMp4 {
    const Json* file;
    std::string format;
};

// The first MP4 with a size, in the order of the formats preferred.
std::optional<ArchiveMp4> archive_mp4(const Array& files) {
    for (const char* wanted : {"h.264", "MPEG4", "512Kb MPEG4"}) {
        for (const Json& f : files) {
            if (!f.is_object()) continue;
            if (a_str(archive_field(&f, "format")) != wanted) continue;
            if (!kavro_core::icu_text::lower(a_str(archive_field(&f, "name"))).ends_with(".mp4")) continue;
            if (!positive(archive_field(&f, "width")) || !positive(archive_field(&f, "height"))) continue;
            return ArchiveMp4{&f, wanted};
        }
    }
    return std::nullopt;
}

struct ArchiveFrame {
    std::string name;
    double time;
};

// The item's thumbnails nearest a quarter, half and three quarters of the film, each once; none with fewer than 3.
std::vector<ArchiveFrame> archive_check_frames(const Array& files, double length) {
    std::vector<ArchiveFrame> frames;
    for (const Json& f : files) {
        std::string name = a_str(archive_field(&f, "name"));
        if (const auto t = thumb_second(name)) frames.push_back({std::move(name), *t});
    }
    std::vector<ArchiveFrame> picks;
    if (frames.size() < 3) return picks;
    std::stable_sort(frames.begin(), frames.end(),
                     [](const ArchiveFrame& a, const ArchiveFrame& b) { return a.time < b.time; });
    for (const double fraction : {0.25, 0.5, 0.75}) {
        const double target = length * fraction;
        const ArchiveFrame* best = &frames.front();
        for (const ArchiveFrame& f : frames) {
            if (std::abs(f.time - target) < std::abs(best->time - target)) best = &f;
        }
        const bool repeat =
            std::any_of(picks.begin(), picks.end(), [&](const ArchiveFrame& p) { return p.name == best->name; });
        if (!repeat) picks.push_back(*best);
    }
    return picks;
}

}  // namespace

std::optional<Visual> archive_film(http::Http& transport, const Endpoints& at, std::string_view identifier,
                                   std::string_view query) {
    auto got = archive_get(transport, at.archive + "/metadata/" + archive_encoded(identifier));
    if (!got || !*got) return std::nullopt;
    const Json& item = **got;
    const Json* files_v = archive_field(&item, "files");
    const Array empty;
    const Array& files = files_v != nullptr && files_v->is_array() ? files_v->get_array() : empty;
    const Json* metadata = archive_field(&item, "metadata");

    const auto mp4 = archive_mp4(files);
    if (!mp4) return std::nullopt;
    const Json* chosen = mp4->file;
    const std::string& format = mp4->format;
    const double length = number(archive_field(chosen, "length"));
    const double size = number(archive_field(chosen, "size"));
    if (size > MAX_ARCHIVE_FILE_BYTES || length == 0 || length > MAX_ARCHIVE_SECONDS || size == 0) return std::nullopt;

    const std::vector<ArchiveFrame> picks = archive_check_frames(files, length);
    const double width = number(archive_field(chosen, "width"));
    const double height = number(archive_field(chosen, "height"));
    std::string title = a_str(archive_field(metadata, "title"));
    if (title.empty()) title = std::string(identifier);
    title = cut(one_space(title), 300);
    std::string creator = a_str(archive_field(metadata, "creator"));
    if (creator.empty()) creator = "Internet Archive";
    creator = cut(creator, 200);
    const std::string page = at.archive + "/details/" + archive_encoded(identifier);
    const std::string preview = picks.size() >= 2 ? file_url(at, identifier, picks[1].name)
                                                  : at.archive + "/services/img/" + archive_encoded(identifier);
    const std::string file = file_url(at, identifier, a_str(archive_field(chosen, "name")));
    const std::string id = "archive-" + std::string(identifier);

    Array files_out{Object{{"url", file},
                           {"mimeType", "video/mp4"},
                           {"width", num_value(width)},
                           {"height", num_value(height)},
                           {"quality", format},
                           {"fileSize", num_value(size)}}};
    Object o = detail::clip_record({id, "archive", std::string(query), page, creator, page, preview, preview,
                                    std::nullopt, length, num_value(width), num_value(height), std::move(files_out)});
    o["alt"] = title;
    o["title"] = title;
    o["license"] = license_of(at, a_str(archive_field(metadata, "licenseurl")));
    if (picks.size() == 3) {
        Array urls, times;
        for (const ArchiveFrame& p : picks) {
            urls.emplace_back(file_url(at, identifier, p.name));
            times.push_back(num_value(p.time));
        }
        o["previewFrames"] = std::move(urls);
        o["checkFrameTimes"] = std::move(times);
    }
    return visual(std::move(o));
}

tl::expected<std::vector<Visual>, StockErr> archive_films(http::Http& transport, const Endpoints& at,
                                                          std::string_view query) {
    static const Pattern ID("^[A-Za-z0-9_.-]{1,120}$");
    const auto expression = archive_query(cut(query, 200));
    if (!expression) return std::vector<Visual>{};
    const std::string url = at.archive + "/advancedsearch.php?q=" + archive_encoded(*expression) +
                            "&fl[]=identifier&fl[]=title&fl[]=licenseurl&fl[]=creator&rows=8&output=json";
    auto body = archive_get(transport, url);
    if (!body) return tl::make_unexpected(std::move(body.error()));
    std::vector<std::string> ids;
    if (*body) {
        boost::system::error_code ec;
        const Json* docs = (*body)->find_pointer("/response/docs", ec);
        if (docs != nullptr && docs->is_array()) {
            for (const Json& d : docs->get_array()) {
                std::string id = a_str(archive_field(&d, "identifier"));
                if (!ID.find(id)) continue;
                ids.push_back(std::move(id));
                if (ids.size() == 3) break;
            }
        }
    }
    const std::string caller(query);
    return at_once(std::move(ids), [&](const std::string& id) { return archive_film(transport, at, id, caller); });
}

}  // namespace kavro_net::sources
