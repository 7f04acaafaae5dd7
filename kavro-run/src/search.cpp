/*
 * Turns script parts into search queries and judges what comes back, without sending any request
 * itself. Text goes through two normal forms: normal_query for what is asked and compared as a
 * query, and flat for matching whole words in descriptions. youtube_queries and monster_names pick
 * the parts that deserve a web or name ask and return them with their index in the given span.
 * youtube_visual shapes a web hit like a stock result, so both can sit in one list, where unique
 * and abstract_term thin them out. Apart from one pattern built on first use, the functions share
 * no changing state.
 */
#include <kavro_core/json.h>
#include <kavro_core/pattern.h>
#include <kavro_core/weburl.h>
#include <kavro_run/js.h>
#include <kavro_run/search.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace kavro_run::search {

namespace bj = boost::json;
using kavro_core::json::str_of;

std::string_view kind_word(Kind kind) { return kind == Kind::Image ? "image" : "video"; }

// The names are shown to the user and also begin the cache keys of the extra sources, so two
// sources must not share one.
std::string_view extra_name(Extra extra) {
    switch (extra) {
        case Extra::Unsplash:
            return "Unsplash";
        case Extra::Openverse:
            return "Openverse";
        case Extra::Library:
            return "the Kavro library";
        case Extra::Nasa:
            return "NASA";
        case Extra::Archive:
            return "the Internet Archive";
        case Extra::Dvids:
            return "DVIDS";
    }
    return "";
}

// A cap of 0 means the source is off: any() looks for a cap above that, and the search returns an
// empty list for such a source before asking it.
unsigned Extras::cap(Extra extra) const {
    switch (extra) {
        case Extra::Unsplash:
            return unsplash;
        case Extra::Openverse:
            return openverse;
        case Extra::Library:
            return library;
        case Extra::Nasa:
            return nasa;
        case Extra::Archive:
            return archive;
        case Extra::Dvids:
            return dvids;
    }
    return 0;
}

bool Extras::any() const {
    return std::ranges::any_of(ALL_EXTRAS, [this](Extra e) { return cap(e) != 0; });
}

// Doubled braces print as single ones in fmt. A duration of 2500 ms is written "Some(2500ms)" and
// an unset one "None".
std::string extras_text(const Extras& e) {
    const auto ms = [](const std::optional<std::chrono::milliseconds>& d) {
        return d ? fmt::format("Some({}ms)", d->count()) : std::string("None");
    };
    return fmt::format(
        "Extras {{ unsplash: {}, openverse: {}, library: {}, nasa: {}, archive: {}, dvids: {}, space_topic: {}, "
        "military_topic: {}, slow: {}, slow_reading: {} }}",
        e.unsplash, e.openverse, e.library, e.nasa, e.archive, e.dvids, e.space_topic, e.military_topic, ms(e.slow),
        ms(e.slow_reading));
}

SearchPart search_part_of(const parts::LinePart& part) {
    return SearchPart{part.text, part.brief.queries, part.brief.show, part.brief.look};
}

// A word other than "images" or "videos" gives both kinds. Pictures stand first, and the stock
// search walks this list in order, so they also come first in its results.
std::vector<Kind> kinds_for_mix(std::string_view mix) {
    if (mix == "images") return {Kind::Image};
    if (mix == "videos") return {Kind::Video};
    return {Kind::Image, Kind::Video};
}

// "  Red   Fox " and "red fox" become the same text, which lets them share one cache entry and one
// request.
std::string normal_query(std::string_view text) { return js::lower(js::collapse_spaces(js::trim(text))); }

// ---- Web-video candidates -----------------------------------------------------------------------------------------

namespace {

constexpr std::string_view WATCH_HOST = "www.youtube.com";
constexpr std::string_view IMAGE_HOST = "i.ytimg.com";

// Rounds halves up at the second decimal: 1.875 becomes 188 hundredths, so 1.88.
double hundredths(double x) { return std::floor(x * 100 + 0.5) / 100; }

}  // namespace

// Spends the budget on "imagined" parts first, then on the others in script order. With a budget
// of 2 and only part 1 of three imagined, parts 1 and 0 are asked and part 2 is not. The index
// returned is the place in the span, not the sorted place.
std::vector<std::pair<std::size_t, YoutubeAsk>> youtube_queries(std::span<const SearchPart> parts, std::size_t budget) {
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort has to be stable, as that is what keeps script order inside both groups.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        const auto imagined = [&](std::size_t i) { return parts[i].look && *parts[i].look == "imagined"; };
        return imagined(a) && !imagined(b);
    });
    std::vector<std::pair<std::size_t, YoutubeAsk>> out;
    for (const std::size_t i : order) {
        if (out.size() >= budget) break;
        const std::string text(js::trim(parts[i].queries[0]));
        // A blank first query is skipped without using up budget, because the budget is measured
        // by what has been put in the result.
        if (text.empty()) continue;
        const std::string look = parts[i].look.value_or("");
        if (look == "unseen") {
            out.emplace_back(i, YoutubeAsk{fmt::format("{} 3d animation", text), false, false});
        } else if (look == "imagined") {
            out.emplace_back(i, YoutubeAsk{fmt::format("{} realistic", text), true, false});
        } else {
            out.emplace_back(i, YoutubeAsk{text, false, false});
        }
    }
    return out;
}

// Writes the same facts twice, once on the visual and once in its nested clip. Width, height and
// the Pexels ids are fixed values here, not read from the hit. An empty channel name is replaced
// so that the credit is not blank.
Visual youtube_visual(const YoutubeHit& hit, std::string_view query) {
    using kavro_core::json::num_value;
    const std::string& v = hit.id;
    const std::string id = "youtube-" + v;
    const std::string watch = fmt::format("https://{}/watch?v={}", WATCH_HOST, v);
    const std::string thumb = fmt::format("https://{}/vi/{}/mqdefault.jpg", IMAGE_HOST, v);
    const std::string creator = hit.channel.empty() ? std::string("YouTube") : hit.channel;
    bj::array previews;
    for (int n = 1; n <= 3; ++n) previews.emplace_back(fmt::format("https://{}/vi/{}/mq{}.jpg", IMAGE_HOST, v, n));
    bj::array checks;
    // The times to check lie at a quarter, half and three quarters of the clip: a 40 second hit
    // gives 10, 20 and 30.
    for (const double f : {0.25, 0.5, 0.75}) checks.push_back(num_value(hundredths(f * hit.duration)));
    bj::object file{{"url", watch}, {"mimeType", "video/mp4"}, {"width", 1280}, {"height", 720}, {"quality", "hd"}};
    bj::object clip;
    clip["id"] = id;
    clip["pexelsVideoId"] = 0;
    clip["sourceUrl"] = watch;
    clip["creatorName"] = creator;
    clip["creatorUrl"] = "";
    clip["previewImageUrl"] = thumb;
    clip["durationSeconds"] = num_value(hit.duration);
    clip["width"] = 1280;
    clip["height"] = 720;
    clip["files"] = bj::array{file};
    clip["matchedQuery"] = query;
    clip["score"] = 0;
    clip["confidence"] = "fair";
    bj::object o;
    o["id"] = id;
    o["kind"] = "video";
    o["pexelsId"] = 0;
    o["query"] = query;
    o["sourceUrl"] = watch;
    o["creatorName"] = creator;
    o["creatorUrl"] = "";
    o["thumbnailUrl"] = thumb;
    o["width"] = 1280;
    o["height"] = 720;
    o["durationSeconds"] = num_value(hit.duration);
    o["source"] = "youtube";
    o["license"] = bj::object{{"code", "youtube"},
                              {"name", "a short YouTube excerpt, no sound"},
                              {"url", fmt::format("https://{}/t/terms", WATCH_HOST)}};
    o["title"] = hit.title;
    o["previewFrames"] = std::move(previews);
    o["checkFrameTimes"] = std::move(checks);
    o["clip"] = std::move(clip);
    auto read = kavro_core::model::read_visual(std::move(o));
    // If the model can't read the object, the caller still gets a visual with the right id and
    // kind but no further fields.
    return read ? std::move(*read) : Visual{id, "video", {}};
}

// A "web" source may also deliver pictures, so there the kind decides. A visual without a source
// is not a web clip.
bool is_web_clip(const Visual& visual) {
    const auto source = str_of(visual.extra, "source");
    if (!source) return false;
    if (*source == "youtube" || *source == "dailymotion") return true;
    if (*source == "web") return visual.kind != "image";
    return false;
}

// ---- Text helpers -------------------------------------------------------------------------------------------------

namespace {

// Built once on first use and then shared; C++ guards the setup of a local static, so search
// workers may arrive here together.
const kavro_core::pattern::Pattern& not_alnum() {
    static const kavro_core::pattern::Pattern NOT_ALNUM("[^\\p{L}\\p{N}]+");
    return NOT_ALNUM;
}

// Terms are lower case because flat lowers the text they are matched with. When several match, the
// earliest in this table is the one returned.
constexpr std::array<std::string_view, 24> ABSTRACT_TERMS = {
    "abstract", "bokeh",   "glitter",       "particles",       "wallpaper", "backdrop", "texture",    "green screen",
    "chroma",   "overlay", "seamless loop", "motion graphics", "glitch",    "static",   "light leak", "lens flare",
    "render",   "3d",      "animation",     "end screen",      "outro",     "intro",    "subscribe",  "template"};
// These words count against a visual only when it comes from Pixabay; from other sources they are
// let through.
constexpr std::array<std::string_view, 5> PIXABAY_ONLY = {"3d", "bokeh", "static", "texture", "backdrop"};

std::string url_path(std::string_view url) {
    const auto u = kavro_core::weburl::WebUrl::parse(url);
    return u ? u->path : std::string();
}

}  // namespace

// The space at both ends lets has() match whole words even at the edges: "Sci-Fi, 3D!" becomes "
// sci fi 3d ".
std::string flat(std::string_view text) {
    const std::string spaced = not_alnum().replace_all(js::lower(js::nfc(text)), " ");
    return " " + std::string(js::trim(spaced)) + " ";
}

// Expects text already passed through flat. Plural endings are tried too, so "glitch" finds
// "glitches", while "intro" does not find "introduction". "particles" is plural in the table and
// needs its singular spelled out.
bool has(std::string_view flattened, std::string_view term) {
    std::vector<std::string> forms;
    if (term == "particles") {
        forms = {"particle", "particles"};
    } else {
        forms = {std::string(term), std::string(term) + "s", std::string(term) + "es"};
    }
    return std::ranges::any_of(
        forms, [&](const std::string& f) { return flattened.find(" " + f + " ") != std::string_view::npos; });
}

// Returns the term that marks a visual as decoration, or nullopt. A term the script text uses
// itself is allowed. For the text "city at night" and the description "bokeh lights", a Pixabay
// visual yields "bokeh" and one from elsewhere passes. The view points into the constant table, so
// it outlives the call.
std::optional<std::string_view> abstract_term(const Visual& visual, std::string_view text) {
    const std::string t = flat(text);
    const bool pixabay = str_of(visual.extra, "source") == "pixabay";
    const std::string alt(str_of(visual.extra, "alt").value_or(""));
    const std::string path = url_path(str_of(visual.extra, "sourceUrl").value_or(""));
    // The page address often describes the picture in words, so its path is searched along with
    // the alt text. An address that can't be parsed adds nothing.
    const std::string d = flat(alt + " " + path);
    for (const auto term : ABSTRACT_TERMS) {
        if (has(t, term)) continue;
        if (pixabay) {
            if (has(d, term)) return term;
            continue;
        }
        if (std::ranges::find(PIXABAY_ONLY, term) != PIXABAY_ONLY.end()) continue;
        if (has(d, term)) return term;
    }
    return std::nullopt;
}

// The first visual with an id stays and later ones are dropped, so callers put the preferred order
// in before calling.
std::vector<Visual> unique(std::vector<Visual> list) {
    std::set<std::string> seen;
    std::vector<Visual> out;
    out.reserve(list.size());
    for (auto& v : list) {
        if (seen.insert(v.id).second) out.push_back(std::move(v));
    }
    return out;
}

// Takes the third query of an "imagined" part as a name if it has one to three words. Blank or
// longer texts are passed over, since the result is used as a search for clips of that name.
std::vector<std::pair<std::size_t, std::string>> monster_names(std::span<const SearchPart> parts) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].look || *parts[i].look != "imagined") continue;
        const std::string name(js::trim(parts[i].queries[2]));
        const auto n = js::words(name).size();
        if (n >= 1 && n <= 3) out.emplace_back(i, name);
    }
    return out;
}

}  // namespace kavro_run::search
