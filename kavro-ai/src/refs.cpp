#include <fmt/format.h>
#include <cmath>

#include "kavro_ai/jstext.h"
#include "kavro_ai/turn.h"
#include "kavro_core/pattern.h"

namespace kavro_ai::turn {

namespace bj = boost::json;

namespace {

const kavro_core::pattern::Pattern& citation() {
    static const kavro_core::pattern::Pattern p("\\[(p[0-9]{1,4})\\]");
    return p;
}

constexpr std::size_t MAX_SOURCES = 40;

}  // namespace

std::string RefBook::ref(const PictureFact& picture) {
    std::string key = fmt::format("{}:{}", picture.site, picture.id);
    if (const auto it = keys.find(key); it != keys.end()) return it->second;
    std::string made = fmt::format("p{}", keys.size() + 1);
    keys.emplace(std::move(key), made);
    pictures.insert_or_assign(made, picture);
    return made;
}

bj::array RefBook::sources(std::string_view reply) const {
    bj::array out;
    citation().each(reply, [&](const kavro_core::pattern::Pattern::Match& m) {
        const std::string ref(*m.groups[0]);
        const auto it = pictures.find(ref);
        if (it == pictures.end()) return;
        const PictureFact& p = it->second;
        const auto site = stock_site(p.site);
        if (!site || !site->domain || !p.page.starts_with("https://")) return;
        for (const auto& e : out) {
            if (e.at("ref").get_string() == ref) return;
        }
        const std::string licence = p.license ? fmt::format(" \u00b7 {}", *p.license) : std::string();
        const std::string title = jstext::slice(
            fmt::format("{} by {} on {}{}", p.kind == "video" ? "Video" : "Photo", p.by, site->name, licence), 400);
        out.push_back(bj::object{{"ref", ref}, {"title", title}, {"domain", *site->domain}, {"url", p.page}});
    });
    if (out.size() > MAX_SOURCES) out.resize(MAX_SOURCES);
    return out;
}

std::optional<StockSite> stock_site(std::string_view site) {
    static constexpr std::pair<std::string_view, StockSite> SITES[] = {
        {"web", {"the web", std::nullopt}},
        {"local", {"your files", std::nullopt}},
        {"library", {"Kavro library", std::nullopt}},
        {"nasa", {"NASA", "nasa.gov"}},
        {"dvids", {"DVIDS", "dvidshub.net"}},
        {"pexels", {"Pexels", "pexels.com"}},
        {"pixabay", {"Pixabay", "pixabay.com"}},
        {"youtube", {"YouTube", "youtube.com"}},
        {"archive", {"Internet Archive", "archive.org"}},
        {"unsplash", {"Unsplash", "unsplash.com"}},
        {"openverse", {"Openverse", "openverse.org"}},
        {"dailymotion", {"Dailymotion", "dailymotion.com"}},
    };
    for (const auto& [name, s] : SITES) {
        if (name == site) return s;
    }
    return std::nullopt;
}

std::string score_text(const PictureFact& picture) {
    if (picture.tier) {
        if (*picture.tier == "strong") return "Strong";
        if (*picture.tier == "usable") return "Usable";
        if (*picture.tier == "reject") return "Rejected";
        return *picture.tier;
    }
    if (picture.score) return jstext::num(*picture.score) + "/10";
    return "";
}

bj::object picture_out(RefBook& book, const PictureFact& picture) {
    bj::object out;
    out["ref"] = book.ref(picture);
    out["kind"] = picture.kind;
    out["site"] = picture.site;
    out["by"] = jstext::slice(picture.by, 300);
    if (picture.score) {
        const double s = *picture.score;
        if (!std::isfinite(s)) {
            out["score"] = nullptr;
        } else if (std::trunc(s) == s && std::abs(s) < 9e15) {
            out["score"] = static_cast<std::int64_t>(s);
        } else {
            out["score"] = s;
        }
    }
    if (picture.tier) out["tier"] = *picture.tier;
    return out;
}

bj::object picture_ref(const PictureFact& picture) {
    return bj::object{
        {"id", picture.id}, {"kind", picture.kind}, {"thumb", picture.url}, {"by", picture.by}, {"site", picture.site}};
}

}  // namespace kavro_ai::turn
