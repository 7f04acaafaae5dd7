/*
 * Finds a Wikipedia picture for the proper names in a list of text parts. wikipedia_for_names()
 * groups the parts by name, holds back a name whose words all occur in another name, and looks up
 * the rest in small batches. A lookup in wikipedia_picture() goes from a search to an article
 * title, then to the article's picture file, then to a checked address and a filled record. An
 * empty optional stands for "nothing usable" at each of these steps, so a failed request and a
 * missing article look the same to the caller. The results are finally spread back over the
 * positions the names came from.
 */
#include "kavro_core/icu_text.h"
#include "kavro_core/pattern.h"
#include "kavro_core/stock.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"
#include "kavro_net/sources.h"
#include "kavro_os/fnv.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_net::sources {

namespace {

using kavro_core::json::num_value;
using kavro_core::json::Object;
using kavro_core::pattern::Pattern;

// Limits distinct names, not parts: a name already in a group still gains positions after the
// limit is reached.
constexpr std::size_t MOST_NAMES = 20;
constexpr std::size_t AT_A_TIME = 4;
constexpr std::string_view AGENT = "Kavro/1 (private video tool; owner-run)";

// Must be lower case, since proper_name() lowers a word before looking it up here. These words may
// be part of a name but add nothing to its score.
constexpr std::array<std::string_view, 27> STOP_WORDS = {
    "the", "a",   "an",    "in",  "on",   "at",   "by",    "of",    "for",  "to",   "and",   "but",    "or",   "its",
    "his", "her", "their", "our", "this", "that", "these", "those", "then", "when", "after", "before", "today"};

// Null, a value that is not an object and an absent key all give null, so calls can be nested
// without checks in between. The pointer leads into the given value and is good only while that
// value lives.
const Json* wiki_field(const Json* v, std::string_view name) {
    const Object* o = v == nullptr ? nullptr : v->if_object();
    return o == nullptr ? nullptr : o->if_contains(name);
}

// Digits, quotes and letters of scripts without case are not upper case, so "Apollo 11" yields the
// run "Apollo" and a word with an opening quote starts no run.
bool starts_upper(std::string_view word) {
    if (word.empty()) return false;
    return u_isupper(static_cast<UChar32>(kavro_core::utf8::decode(word, 0).c)) != 0;
}

// True for an empty first list, which is why article_named() and wiki_article_title() test for
// emptiness before they call it. Order and repeats do not matter.
bool all_among(const std::vector<std::string>& words, const std::vector<std::string>& among) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return std::find(among.begin(), among.end(), w) != among.end(); });
}

std::vector<std::string> split_white(std::string_view text) {
    std::vector<std::string> out;
    std::string_view rest = kavro_core::text::trim(text);
    // Trimmed text starts with a character that is not white, so the inner loop moves at least one
    // character on and the outer loop ends.
    while (!rest.empty()) {
        std::size_t i = 0;
        while (i < rest.size()) {
            const auto d = kavro_core::utf8::decode(rest, i);
            // A character is white when trim() leaves nothing of it, so the splitting here and the
            // trimming agree on what white space is.
            if (kavro_core::text::trim(rest.substr(i, d.next - i)).empty()) break;
            i = d.next;
        }
        out.emplace_back(rest.substr(0, i));
        rest = kavro_core::text::trim(rest.substr(i));
    }
    return out;
}

std::optional<std::string> plain_value(const Json* extmetadata, std::string_view name) {
    const Json* v = wiki_field(wiki_field(extmetadata, name), "value");
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return plain(std::string_view(v->get_string()));
}

}  // namespace

// Joins two 32-bit hashes into one text of 16 hex digits, each half padded with zeros to eight.
// Hashing runs over UTF-16 units, so a character beyond the basic plane counts as two steps.
std::string hex16(std::string_view text) {
    // The second hash starts at the prime where the first starts at the offset basis.
    std::uint32_t h1 = kavro_os::fnv::OFFSET_32;
    std::uint32_t h2 = kavro_os::fnv::PRIME_32;
    for (const char16_t u : kavro_core::text::utf16(text)) {
        h1 = kavro_os::fnv::fnv1a_32_unit(h1, u);
        h2 = kavro_os::fnv::fnv1a_32_unit(h2, u);
    }
    return fmt::format("{:08x}{:08x}", h1, h2);
}

// Picks the run of capitalised words with the most words that are not stop words. "The Great Wall,
// seen near Beijing" has the runs "The Great Wall" (score 2) and "Beijing" (score 1), so the first
// wins with its "The" kept.
std::optional<std::string> proper_name(std::string_view text) {
    static const Pattern POSS("[\u2019']s$");
    static const Pattern TRAIL("[,;:.!?]+$");
    const std::vector<std::string> words = split_white(kavro_core::utf8::lossy(text));
    std::vector<std::string> best;
    std::size_t best_score = 0;
    for (std::size_t i = 0; i < words.size();) {
        if (!starts_upper(words[i])) {
            ++i;
            continue;
        }
        std::vector<std::string> run;
        std::size_t j = i;
        while (j < words.size() && starts_upper(words[j])) {
            const std::string& word = words[j];
            std::string cleaned = word;
            // Neither pattern can empty the word, because its first character is an upper-case
            // letter.
            if (const auto m = POSS.find(cleaned)) cleaned.erase(m->start, m->end - m->start);
            if (const auto m = TRAIL.find(cleaned)) cleaned.erase(m->start, m->end - m->start);
            run.push_back(cleaned);
            ++j;
            // A possessive or closing punctuation ends the name even if the next word is
            // capitalised: "Paris, France" gives two runs, not one.
            if (cleaned != word) break;
        }
        std::size_t score = 0;
        for (const auto& w : run) {
            const std::string lower = kavro_core::icu_text::lower(w);
            if (std::find(STOP_WORDS.begin(), STOP_WORDS.end(), lower) == STOP_WORDS.end()) ++score;
        }
        // Strictly greater, so the earliest run wins a tie: "Paris" in the example above.
        if (score > best_score) {
            best_score = score;
            best = run;
        }
        // j is at least i + 1 here, so the loop moves on and no word is in two runs.
        i = j;
    }
    // Reached with zero when there is no capitalised word or the runs hold stop words alone, as in
    // "But Then".
    if (best_score == 0) return std::nullopt;
    std::string out;
    for (const auto& w : best) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::optional<Json> wiki_ask(http::Http& transport, const Endpoints& at, stock::Pairs params) {
    params.emplace_back("format", "json");
    params.emplace_back("origin", "*");
    auto got = get_json(transport, at.wikipedia_api + "?" + stock::params(params),
                        {{"api-user-agent", std::string(AGENT)}, {"user-agent", std::string(AGENT)}});
    // An error the API reports in a JSON body with status 200 passes this test; callers notice it
    // when the part of the answer they need is absent.
    if (!got || got->status < 200 || got->status > 299 || !got->body || !got->body->is_object()) return std::nullopt;
    // The body is a member of a local, so without the move it would be copied.
    return std::move(got->body);
}

std::optional<Json> first_page(const std::optional<Json>& answer) {
    if (!answer) return std::nullopt;
    boost::system::error_code ec;
    const Json* pages = answer->find_pointer("/query/pages", ec);
    if (pages == nullptr || !pages->is_object() || pages->get_object().empty()) return std::nullopt;
    // The pages are keyed by page id, which the caller does not know, so the first value is taken.
    // The callers ask for one title at a time.
    const Json& first = pages->get_object().begin()->value();
    if (!first.is_object()) return std::nullopt;
    // Returned as a copy, because callers pass the answer as a temporary that is gone after the
    // call.
    return first;
}

// Reduces an address to one accepted form or rejects it. Text without a scheme is rejected, apart
// from the "//host/path" form, which is read as https.
std::optional<std::string> clean_url(std::string_view text, const Endpoints& at) {
    std::string t(text);
    if (t.starts_with("//")) t = "https:" + t;
    auto parsed = boost::urls::parse_absolute_uri(t);
    if (!parsed) return std::nullopt;
    boost::urls::url u(*parsed);
    // Normalising lowers scheme and host, so the comparisons below do not depend on how the
    // address was written.
    u.normalize();
    // Must come before the host test, which accepts the upload host alone and would turn thumbnail
    // addresses away.
    if (u.encoded_host() == at.wikimedia_thumbs) u.set_host(at.wikimedia_upload);
    u.remove_query();
    if (u.scheme() != "https" || u.encoded_host() != at.wikimedia_upload || u.has_port() || u.has_userinfo()) {
        return std::nullopt;
    }
    return std::string(u.buffer());
}

// Titles are compared with the words of the name, not of the search text, so an added topic can
// change which hits come back but not which are acceptable.
std::optional<std::string> article_named(http::Http& transport, const Endpoints& at,
                                         const std::vector<std::string>& name_tokens, std::string_view search) {
    const auto answer = wiki_ask(
        transport, at,
        {{"action", "query"}, {"list", "search"}, {"srsearch", std::string(search)}, {"srlimit", "5"}, {"srprop", ""}});
    if (!answer) return std::nullopt;
    boost::system::error_code ec;
    const Json* hits = answer->find_pointer("/query/search", ec);
    if (hits == nullptr || !hits->is_array()) return std::nullopt;
    for (const Json& hit : hits->get_array()) {
        const Json* title = wiki_field(&hit, "title");
        if (title == nullptr || !title->is_string() || title->get_string().empty()) continue;
        const std::vector<std::string> words = tokens(std::string_view(title->get_string()));
        if (words.empty() || !all_among(words, name_tokens)) continue;
        // A one-word title is too weak for a longer name. For the tokens "eiffel" and "tower", a
        // title of just "tower" is passed over, while one with both words is taken; a title with
        // any further word has already failed above.
        if (words.size() > 1 || words.size() == name_tokens.size()) return std::string(title->get_string());
    }
    return std::nullopt;
}

namespace {

// The article the name (with the topic, when it says more than the name) is found under.
std::optional<std::string> wiki_article_title(http::Http& transport, const Endpoints& at, std::string_view name,
                                              const std::vector<std::string>& name_tokens,
                                              std::optional<std::string_view> topic) {
    std::string context;
    if (topic) {
        const auto topic_tokens = tokens(*topic);
        // A topic whose words are all in the name would add nothing to the search, so the context
        // stays empty.
        if (!topic_tokens.empty() && !all_among(topic_tokens, name_tokens)) context = " " + std::string(*topic);
    }
    auto title = article_named(transport, at, name_tokens, std::string(name) + context);
    if (!title) {
        // The second search drops the topic. It is skipped for a one-word name, which is then not
        // looked up without its context, and when there was no context, as it would repeat the
        // first search.
        if (name_tokens.size() == 1 || context.empty()) return std::nullopt;
        title = article_named(transport, at, name_tokens, name);
    }
    return title;
}

// The facts of the article's own picture file: its addresses, size, type and licence.
std::optional<Json> wiki_picture_info(http::Http& transport, const Endpoints& at, const std::string& title) {
    // Two requests are needed: the article gives just the name of its picture file, and the file's
    // own page gives address, size, type and licence.
    const auto page = first_page(wiki_ask(
        transport, at,
        {{"action", "query"}, {"titles", title}, {"prop", "pageimages"}, {"piprop", "name"}, {"redirects", "1"}}));
    const Json* file = page ? wiki_field(&*page, "pageimage") : nullptr;
    if (file == nullptr || !file->is_string() || file->get_string().empty()) return std::nullopt;
    const auto details = first_page(wiki_ask(transport, at,
                                             {{"action", "query"},
                                              {"titles", "File:" + std::string(file->get_string())},
                                              {"prop", "imageinfo"},
                                              {"iiprop", "url|size|mime|extmetadata"},
                                              {"iiurlwidth", "1920"},
                                              {"iiextmetadatafilter", "LicenseShortName|Artist"}}));
    const Json* infos = details ? wiki_field(&*details, "imageinfo") : nullptr;
    // The order matters: front() may be called only once the array is known to have an entry.
    if (infos == nullptr || !infos->is_array() || infos->get_array().empty() ||
        !infos->get_array().front().is_object()) {
        return std::nullopt;
    }
    return infos->get_array().front();
}

// The picture's page: the file's own description page, else the article's.
std::string wiki_picture_page(const Json* info, const Endpoints& at, const std::string& title) {
    if (const Json* d = wiki_field(info, "descriptionurl");
        d != nullptr && d->is_string() && !d->get_string().empty()) {
        return std::string(d->get_string());
    }
    // Spaces become underscores before encoding, as in Wikipedia's own article addresses;
    // otherwise they would be percent-encoded.
    return at.wikipedia_site + "/wiki/" +
           kavro_core::stock::uri_component(kavro_core::text::replace_every(title, " ", "_"));
}

}  // namespace

std::optional<Visual> wikipedia_picture(http::Http& transport, const Endpoints& at, std::string_view name,
                                        std::optional<std::string_view> topic) {
    const std::vector<std::string> name_tokens = tokens(name);
    if (name_tokens.empty()) return std::nullopt;
    const auto title = wiki_article_title(transport, at, name, name_tokens, topic);
    if (!title) return std::nullopt;
    const auto picture_info = wiki_picture_info(transport, at, *title);
    if (!picture_info) return std::nullopt;
    const Json* info = &*picture_info;
    const Json* mime_v = wiki_field(info, "mime");
    const std::string mime = mime_v != nullptr && mime_v->is_string() ? std::string(mime_v->get_string()) : "";
    if (mime != "image/jpeg" && mime != "image/png" && mime != "image/webp") return std::nullopt;
    double width = num(wiki_field(info, "width"));
    double height = num(wiki_field(info, "height"));
    std::string_view address_key = "url";
    // Width, height and address key change together, so the recorded size belongs to the recorded
    // address. An original of 4000 by 3000 is replaced by its scaled copy of 1920 by 1440.
    if (width > 1920 && num(wiki_field(info, "thumbwidth")) > 0) {
        width = num(wiki_field(info, "thumbwidth"));
        height = num(wiki_field(info, "thumbheight"));
        address_key = "thumburl";
    }
    // Tests the size actually used: a 9600 by 700 panorama scales to 1920 by 140 and is refused
    // here. From 160 up to just under 640 on the shorter side the picture is kept but marked
    // frameOnly below.
    if (std::min(width, height) < 160) return std::nullopt;
    const Json* address_v = wiki_field(info, address_key);
    const auto picture =
        clean_url(address_v != nullptr && address_v->is_string() ? std::string_view(address_v->get_string()) : "", at);
    if (!picture) return std::nullopt;
    const std::string page_url = wiki_picture_page(info, at, *title);
    const Json* ext = wiki_field(info, "extmetadata");
    const auto artist = plain_value(ext, "Artist");
    const auto licence = plain_value(ext, "LicenseShortName");
    std::string creator;
    if (artist) {
        creator = *artist;
    } else if (const auto u = kavro_core::weburl::WebUrl::parse(page_url)) {
        creator = u->host.starts_with("www.") ? u->host.substr(4) : u->host;
    }
    Object o;
    // The id depends on the page address alone, so the same file reached through different names
    // has the same id.
    o["id"] = "web-" + hex16(page_url);
    o["pexelsId"] = 0;
    o["query"] = std::string(name);
    o["sourceUrl"] = page_url;
    o["creatorName"] = creator;
    o["creatorUrl"] = "";
    o["thumbnailUrl"] = *picture;
    o["width"] = num_value(width);
    o["height"] = num_value(height);
    o["source"] = "web";
    o["license"] = Object{{"code", "web"}, {"name", licence.value_or("licence not stated")}, {"url", page_url}};
    o["title"] = *title + " \u2014 Wikipedia";
    o["kind"] = "image";
    o["imageUrl"] = *picture;
    if (std::min(width, height) < 640) o["frameOnly"] = true;
    return visual(std::move(o));
}

namespace {

// A name the parts give, where they give it, and its words.
struct NameGroup {
    std::string name;
    // Indexes into the list of parts, in rising order.
    std::vector<std::size_t> positions;
    std::vector<std::string> tokens;
};

// The proper names of the name parts, each once with every part that gives it; at most MOST_NAMES.
std::vector<NameGroup> name_groups(const std::vector<NamePart>& parts) {
    std::vector<NameGroup> groups;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].kind != "name") continue;
        auto name = proper_name(parts[i].words);
        if (!name) continue;
        const auto it = std::find_if(groups.begin(), groups.end(), [&](const NameGroup& g) { return g.name == *name; });
        if (it != groups.end()) {
            it->positions.push_back(i);
        } else if (groups.size() < MOST_NAMES) {
            groups.push_back({*name, {i}, tokens(*name)});
        }
    }
    return groups;
}

// The companion of a name: the first other name whose words include all of its words.
const NameGroup* name_companion(const std::vector<NameGroup>& groups, const NameGroup& a) {
    for (const NameGroup& b : groups) {
        // A name contains its own words, so it has to be excluded by text. With "Eiffel" and
        // "Eiffel Tower", the first has the second as companion and the second has none.
        if (b.name != a.name && all_among(a.tokens, b.tokens)) return &b;
    }
    return nullptr;
}

// The article picture of each name, AT_A_TIME names asked at once.
std::vector<std::pair<std::string, Visual>> pictures_of_names(http::Http& transport, const Endpoints& at,
                                                              const std::vector<std::string>& to_search,
                                                              std::optional<std::string_view> topic_view) {
    std::vector<std::pair<std::string, Visual>> found;
    for (std::size_t from = 0; from < to_search.size(); from += AT_A_TIME) {
        // The end is capped for the last batch: ten names go out as 4, 4 and 2.
        std::vector<std::string> batch(
            to_search.begin() + static_cast<std::ptrdiff_t>(from),
            to_search.begin() + static_cast<std::ptrdiff_t>(std::min(from + AT_A_TIME, to_search.size())));
        auto got =
            at_once(std::move(batch), [&](const std::string& name) -> std::optional<std::pair<std::string, Visual>> {
                auto v = wikipedia_picture(transport, at, name, topic_view);
                if (!v) return std::nullopt;
                return std::pair<std::string, Visual>{name, std::move(*v)};
            });
        for (auto& g : got) found.push_back(std::move(g));
    }
    return found;
}

}  // namespace

std::vector<NamedPicture> wikipedia_for_names(http::Http& transport, const Endpoints& at,
                                              const std::vector<NamePart>& parts,
                                              std::optional<std::string_view> topic) {
    std::optional<std::string> topic_name;
    if (topic) topic_name = proper_name(*topic);
    const std::vector<NameGroup> groups = name_groups(parts);
    std::vector<std::string> to_search;
    for (const NameGroup& g : groups) {
        if (name_companion(groups, g) == nullptr) to_search.push_back(g.name);
    }
    // A view into topic_name, which therefore has to stay alive and unchanged until the lookups
    // are done.
    const std::optional<std::string_view> topic_view =
        topic_name ? std::optional<std::string_view>(*topic_name) : std::nullopt;
    const auto found = pictures_of_names(transport, at, to_search, topic_view);
    auto result_of = [&](const std::string& name) -> const Visual* {
        for (const auto& [n, v] : found) {
            if (n == name) return &v;
        }
        return nullptr;
    };
    std::vector<NamedPicture> out;
    for (const NameGroup& g : groups) {
        const Visual* v = result_of(g.name);
        if (v == nullptr) {
            // A name with a companion was never searched itself, so it borrows the companion's
            // picture if there is one. A name whose own search failed has no companion and is left
            // out.
            if (const NameGroup* c = name_companion(groups, g)) v = result_of(c->name);
        }
        if (v == nullptr) continue;
        // Output is ordered by name, not by position: for "Paris", "London", "Paris" the positions
        // come out as 0, 2, 1.
        for (const std::size_t p : g.positions) out.push_back({p, *v});
    }
    return out;
}

}  // namespace kavro_net::sources
