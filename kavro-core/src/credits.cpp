/*
 * Builds the plain-text credits for a video from the JSON of its visuals and music. stock_credits
 * passes the items to tally, which decides what to credit, keeps one line per id and gathers the
 * time spans used. Web and library lines are worded only after that loop, once all their spans are
 * known. The providers come first in the text, then the lines, then the notices; video_credits
 * adds music and animated emoji below. music_credits prepares the music entries, and
 * credits_path_for names a text file beside the video.
 */
#include "kavro_core/credits.h"

#include "detail/text.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <variant>

namespace kavro_core::credits {

namespace {

// One row per known source: the key is the stored word, the name is what the reader sees. An empty
// address keeps a row out of the first pass of provided_by, which words "web" and "library"
// separately.
struct Site {
    std::string_view key;
    std::string_view name;
    std::string_view address;  ///< the provider's home page; empty when the site provides nothing itself
};

// The fixed order matters: it is the order of the providers in the credits' provided-by line.
constexpr std::array<Site, 12> SITES{{
    {"pexels", "Pexels", "https://www.pexels.com"},
    {"pixabay", "Pixabay", "https://pixabay.com"},
    {"openverse", "Openverse", "https://openverse.org"},
    {"nasa", "NASA", "https://images.nasa.gov"},
    {"youtube", "YouTube", "https://www.youtube.com"},
    {"dailymotion", "Dailymotion", "https://www.dailymotion.com"},
    {"archive", "Internet Archive", "https://archive.org"},
    {"unsplash", "Unsplash", "https://unsplash.com/?utm_source=kavro_studio&utm_medium=referral"},
    {"dvids", "DVIDS", "https://www.dvidshub.net"},
    {"web", "the web", ""},
    {"library", "Kavro library", ""},
    {"local", "your files", ""},
}};

constexpr std::string_view CC_BY_DEED = "https://creativecommons.org/licenses/by/4.0/";
constexpr std::string_view CC_BY_SA_DEED = "https://creativecommons.org/licenses/by-sa/4.0/";
constexpr std::string_view NOTO_ANIMATIONS = "https://googlefonts.github.io/noto-emoji-animation/";
constexpr std::size_t MAX_FIELD_CHARS = 2000;
// Stored licence names are compared with this text too, so a licence bearing it is treated like no
// licence at all.
constexpr std::string_view NOT_STATED = "licence not stated";

// The pointer refers to the constant table and stays valid; null means the source is unknown,
// which callers handle as an ordinary case.
const Site* find_site(std::string_view key) {
    const auto it = std::find_if(SITES.begin(), SITES.end(), [&](const Site& s) { return s.key == key; });
    return it == SITES.end() ? nullptr : &*it;
}

// No text under the key reads as empty, so callers test empty() and need no optional. The view
// points into o and must not outlive it.
std::string_view str(const json::Object& o, std::string_view key) { return json::str_of(o, key).value_or(""); }

const json::Object* obj(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

// Changes ASCII letters only, whatever the locale, and leaves the bytes of other UTF-8 characters
// as they are.
std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return out;
}

bool is_code(std::string_view code) {
    static constexpr std::array<std::string_view, 8> CODES{"by",   "cc0",   "pdm",     "web",
                                                           "nasa", "by-sa", "youtube", "excerpt"};
    return std::find(CODES.begin(), CODES.end(), code) != CODES.end();
}

// A string of at most 2,000 characters under `key`; `required` makes an absent key fail too.
bool short_text(const json::Object& o, std::string_view key, bool required) {
    const auto* v = o.if_contains(key);
    if (v == nullptr) return !required;
    return v->is_string() && detail::char_count(v->get_string()) <= MAX_FIELD_CHARS;
}

// The stock visual a local still was taken from, when it can be credited.
bool creditable_frame(const json::Object& f) {
    if (str(f, "source") == "local") return false;
    // The credit line needs the creator and the page, and tally needs the id to spot repeats. The
    // other fields may be absent, but have to be well formed when present.
    if (!short_text(f, "id", true) || !short_text(f, "creatorName", true) || !short_text(f, "sourceUrl", true))
        return false;
    if (!short_text(f, "creatorUrl", false) || !short_text(f, "title", false)) return false;
    if (const auto* kind = f.if_contains("kind")) {
        if (!kind->is_string() || (kind->get_string() != "image" && kind->get_string() != "video")) return false;
    }
    if (const auto* license = f.if_contains("license")) {
        if (!license->is_object()) return false;
        const auto& l = license->get_object();
        // An absent code reads as empty, which is not in the list, so it fails like an unknown
        // one.
        if (!is_code(str(l, "code")) || !json::str_of(l, "name") || !json::str_of(l, "url")) return false;
    }
    return true;
}

// Minutes and two-digit seconds: 63.4 → "1:03".
std::string clock(double t) {
    // Both parts are rounded down, so 59.9 gives 0:59. Minutes are not split into hours: 3723
    // seconds give 62:03.
    const double minutes = std::floor(t / 60);
    const double seconds = std::floor(std::fmod(t, 60));
    return fmt::format("{}:{:02}", static_cast<long long>(minutes), static_cast<int>(seconds));
}

std::optional<double> number(std::string_view text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number has to fill the whole text: "12.5s" is refused because parsing stops before the
    // s.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::string kind_word(const json::Object& v) { return str(v, "kind") == "video" ? "Video" : "Photo"; }

// The result brings its own leading space, so callers put it straight after the kind word and no
// gap is left when there is no title.
std::string title_part(const json::Object& v) {
    const auto title = str(v, "title");
    return title.empty() ? std::string() : fmt::format(" \"{}\"", title);
}

// The place of a web medium: the page's host without its leading "www."s.
std::string place_of(std::string_view url) {
    const auto parsed = weburl::WebUrl::parse(url);
    if (!parsed) return "the web";
    std::string_view host = parsed->host;
    while (host.starts_with("www.")) host.remove_prefix(4);
    // The host is copied out because the view rests on parsed, which ends with this function.
    return std::string(host);
}

// The source a visual names: its "source" text. A visual without one is the user's own ("local") when it has a file
// of its own, a stock candidate of the older form when it comes from a Pexels page, and from nowhere known (empty)
// otherwise: nothing is credited to a service that did not provide it.
std::string source_of(const json::Object& v) {
    // An empty "source" is returned as it stands and so also counts as nowhere known; the tests
    // below run only when there is no such text.
    if (const auto source = json::str_of(v, "source")) return std::string(*source);
    if (json::str_of(v, "localPath") || json::str_of(v, "linkedPath")) return "local";
    const auto page = weburl::WebUrl::parse(str(v, "sourceUrl"));
    if (page && (page->host == "pexels.com" || page->host.ends_with(".pexels.com"))) return "pexels";
    return {};
}

// Holds the visual and not finished text, because later items may still add spans to it. WebLine
// and LibraryLine have the same content; the separate types tell stock_credits which wording to
// use.
struct WebLine {
    json::Object visual;
};
struct LibraryLine {
    json::Object visual;
};
using Line = std::variant<std::string, WebLine, LibraryLine>;

using Ranges = std::vector<std::pair<double, double>>;

std::string stock_line(const json::Object& v, std::string_view site) {
    // Openverse finds works hosted elsewhere, hence "via" where the others get "on".
    const std::string site_part =
        site == "openverse" ? std::string("via Openverse") : fmt::format("on {}", library_site_name(site));
    // With a licence object the line names title, licence and licence address; without one it
    // shrinks to kind, creator, site and page. The note on cropping goes with the two Creative
    // Commons codes, whose licences ask that changes be stated.
    if (const auto* license = obj(v, "license")) {
        const auto code = str(*license, "code");
        return fmt::format("{}{} by {}, {} ({}){}, {}: {}", kind_word(v), title_part(v), str(v, "creatorName"),
                           str(*license, "name"), str(*license, "url"),
                           code == "by" || code == "by-sa" ? ", cropped and resized" : "", site_part,
                           str(v, "sourceUrl"));
    }
    return fmt::format("{} by {} on {}: {}", kind_word(v), str(v, "creatorName"), library_site_name(site),
                       str(v, "sourceUrl"));
}

std::string licence_name(const json::Object& v) {
    const auto* license = obj(v, "license");
    return license == nullptr ? std::string() : std::string(str(*license, "name"));
}

std::string web_line(const json::Object& v, const Ranges* ranges) {
    const std::string name = licence_name(v);
    const std::string licence = !name.empty() && name != NOT_STATED
                                    ? fmt::format("licence as stated on the page: {}", name)
                                    : "licence not stated";
    std::string note;
    // Only a video has spans to name. A photo, or a visual whose items lacked a start or an end,
    // gets no note.
    if (str(v, "kind") == "video" && ranges != nullptr && !ranges->empty()) {
        const auto* clip = obj(v, "clip");
        const auto* files = clip == nullptr ? nullptr : clip->if_contains("files");
        std::string_view url;
        if (files != nullptr && files->is_array() && !files->get_array().empty() && files->get_array()[0].is_object()) {
            url = str(files->get_array()[0].get_object(), "url");
        }
        // The file address may end in a time fragment, "#t=from,to", giving the part of the source
        // that the clip was cut from. Spans count from the start of that cut, so its first number
        // is added to them: "#t=30,45" with a span of 2 to 5 is noted as 0:32 to 0:35.
        if (const auto at = url.rfind("#t="); at != std::string_view::npos) {
            const std::string_view rest = url.substr(at + 3);
            const auto comma = rest.find(',');
            if (comma != std::string_view::npos) {
                const auto from = number(rest.substr(0, comma));
                const auto to = number(rest.substr(comma + 1));
                // The second number serves only as a check. If either one doesn't parse, the note
                // is left out, since its times would have no known starting point.
                if (from && to) note = uses_words(*ranges, *from);
            }
        }
    }
    return fmt::format("{}{} by {}, {}, on {}: {}{}", kind_word(v), title_part(v), str(v, "creatorName"), licence,
                       place_of(str(v, "sourceUrl")), str(v, "sourceUrl"), note);
}

std::string library_line(const json::Object& v, const Ranges* ranges) {
    const std::string name = licence_name(v);
    const auto* library = obj(v, "library");
    std::string licence(NOT_STATED);
    if (!name.empty() && name != NOT_STATED) {
        // The licence name sits in "license" but its address in "library". Without an address the
        // name stands alone, with no empty parentheses.
        const auto url = library == nullptr ? std::string_view() : str(*library, "licenseUrl");
        licence = url.empty() ? name : fmt::format("{} ({})", name, url);
    }
    std::string note;
    if (str(v, "kind") == "video" && ranges != nullptr && !ranges->empty()) {
        // "sourceStart" plays the part that the time fragment plays in web_line; with 0 the spans
        // count from the beginning of the clip.
        const double start = library == nullptr ? 0.0 : json::num_of(*library, "sourceStart").value_or(0.0);
        note = uses_words(*ranges, start);
    }
    // The site is where the item first came from; the library itself is named at the end of the
    // line.
    const std::string site = library == nullptr ? std::string() : library_site_name(str(*library, "site"));
    return fmt::format("{}{} by {}, {}, on {}: {}{}, via the Kavro library", kind_word(v), title_part(v),
                       str(v, "creatorName"), licence, site, str(v, "sourceUrl"), note);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::optional<std::string_view> site_of(std::string_view source) {
    const Site* s = find_site(source);
    // Returns the key from the table and not the caller's text, so the view stays valid after
    // source is gone.
    return s == nullptr ? std::nullopt : std::optional<std::string_view>(s->key);
}

std::string_view site_name(std::string_view key) {
    const Site* s = find_site(key);
    // An unknown key comes back as given, and that view lasts only as long as the caller's text.
    return s == nullptr ? key : s->name;
}

std::string library_site_name(std::string_view site) {
    if (site == "chatgpt") return "ChatGPT (a made picture)";
    if (site == "wikimedia") return "Wikimedia Commons";
    if (site == "ai-generated") return "an AI picture";
    // Asked before the table, whose names for these three are phrases such as "your files"; here
    // the bare word is kept.
    if (site == "web" || site == "library" || site == "local") return std::string(site);
    if (const Site* s = find_site(site)) return std::string(s->name);
    return std::string(site);
}

std::optional<std::string> provider_of(const json::Object& visual) {
    const std::string source = source_of(visual);
    // The user's own files and visuals of unknown origin have no provider. The rest name the most
    // precise one at hand: the host for a web page, the original site for a library item.
    if (source.empty() || source == "local") return std::nullopt;
    if (source == "web") return place_of(str(visual, "sourceUrl"));
    if (source == "library") {
        const auto* library = obj(visual, "library");
        const std::string site = library == nullptr ? std::string() : library_site_name(str(*library, "site"));
        // A library visual that names no site is put down to the library itself.
        return site.empty() ? std::string(site_name("library")) : site;
    }
    return library_site_name(source);
}

CreditItem CreditItem::of(const json::Value& item) {
    CreditItem c;
    // Anything but an object gives an item with nothing set, which tally passes over.
    if (!item.is_object()) return c;
    const auto& o = item.get_object();
    c.start = json::num_of(o, "start");
    c.end = json::num_of(o, "end");
    c.video_offset = json::num_of(o, "videoOffset");
    c.speed = json::num_of(o, "speed");
    if (const auto* v = obj(o, "visual")) c.visual = *v;
    return c;
}

std::filesystem::path credits_path_for(const std::filesystem::path& video) {
    std::string name = "video";
    const auto file = video.filename();
    if (!file.empty() && file != "." && file != "..") {
        const std::string& raw = file.native();
        // A name that is not valid UTF-8 would be altered by lossy, so the comparison fails and
        // the plain "video" stays.
        if (utf8::lossy(raw) == raw) name = raw;
    }
    // The ending is compared in lower case but cut from the name as written; lowering ASCII keeps
    // the byte count, so the lengths agree. Trip.MOV gives "Trip credits.txt". Only one ending is
    // removed, so a.mp4.mov keeps its .mp4.
    const std::string lower = detail::ascii_lower(name);
    for (std::string_view ext : {".mp4", ".mov", ".webm"}) {
        if (lower.ends_with(ext)) {
            name.resize(name.size() - ext.size());
            break;
        }
    }
    return video.parent_path() / (name + " credits.txt");
}

std::vector<MusicCredit> music_credits(const json::Array& music) {
    std::vector<MusicCredit> out;
    std::set<std::string> seen;
    for (const auto& clip : music) {
        if (!clip.is_object()) continue;
        const auto* track = obj(clip.get_object(), "track");
        if (track == nullptr) continue;
        const auto* license = obj(*track, "license");
        if (license == nullptr) continue;
        const auto from = json::str_of(*track, "from");
        const auto source = str(*track, "source");
        // A track from a file is credited only when it says where it came from.
        if (source == "file" && !from) continue;
        // The address identifies a track, so one used in several clips is credited once. The
        // insert follows the other checks, so a clip passed over doesn't hide a later, creditable
        // one with the same address.
        if (!seen.insert(std::string(str(*track, "url"))).second) continue;
        MusicCredit m;
        m.title = str(*track, "title");
        m.author = str(*track, "author");
        if (m.author.empty()) m.author = "unknown";
        if (const auto page = json::str_of(*track, "page")) {
            m.page = *page;
        } else {
            // Without a page of its own, the track is referred to by its file address.
            m.page = str(*track, "url");
        }
        m.license_name = str(*license, "name");
        m.license_url = str(*license, "url");
        // The "from" text wins over the name that would follow from the source. A source with no
        // wording here is shown as stored.
        if (from) {
            m.site = *from;
        } else if (source == "freesound") {
            m.site = "Freesound";
        } else if (source == "wikimedia") {
            m.site = "Wikimedia Commons";
        } else if (source == "jamendo") {
            m.site = "Jamendo";
        } else {
            m.site = source;
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::string uses_words(const std::vector<std::pair<double, double>>& ranges, double offset) {
    std::vector<std::string> parts;
    for (const auto& [from, to] : ranges) {
        // The start is rounded down by clock and the end is rounded up, so the stated span covers
        // all that was used: 1.2 to 3.1 with an offset of 10 reads 0:11 to 0:14. Times below zero
        // are shown as 0:00.
        parts.push_back(fmt::format("{}\u2013{}", clock(std::max(from + offset, 0.0)),
                                    clock(std::max(std::ceil(to + offset), 0.0))));
    }
    return fmt::format(" ({} used, no sound)", joined(parts, ", "));
}

namespace {

// What the stock credits have found so far: one line per credited visual, the spans used of each, the sites and
// the licences that need a notice.
struct StockTally {
    std::vector<Line> lines;
    std::set<std::string> ids;
    std::map<std::string, Ranges> ranges;
    std::set<std::string, std::less<>> sites;  ///< table keys, and the sources the table does not know as named
    bool cc_by = false, cc_by_sa = false, made = false;
};

// The visual to credit: a local frame taken from a stock visual is credited as that visual; none for any other
// local file.
std::optional<json::Object> credited_visual(const json::Object& visual) {
    const std::string source = source_of(visual);
    if (source.empty()) return std::nullopt;
    if (source != "local") {
        json::Object credited = visual;
        // The source that was worked out is written back, so that tally and the line wording see
        // it even when the visual named none.
        json::set(credited, "source", json::Value(source));
        return credited;
    }
    const auto* frame = obj(visual, "frameOf");
    if (frame == nullptr || !creditable_frame(*frame)) return std::nullopt;
    json::Object credited = visual;
    // The frame's members replace those of the still, the id among them. A still and the visual it
    // was taken from therefore share an id and end in one line.
    for (const auto& kv : *frame) json::set(credited, kv.key(), kv.value());
    // Set after the copying, so it holds even when the frame has no kind; video is then assumed.
    json::set(credited, "kind", str(*frame, "kind") == "image" ? "image" : "video");
    return credited;
}

void tally(StockTally& t, const CreditItem& item) {
    if (!item.visual) return;
    const json::Object& visual = *item.visual;
    // A made picture only raises the flag for its notice. It gets no line and adds no site.
    if (str(visual, "made") == "chatgpt") {
        t.made = true;
        return;
    }
    auto found = credited_visual(visual);
    if (!found) return;
    json::Object credited = std::move(*found);
    const std::string source(str(credited, "source"));
    const std::string id(str(credited, "id"));
    // Spans are gathered ahead of the check for repeats: a second use adds a span but no second
    // line. Placed after that check, the later spans would be lost.
    if ((source == "library" || source == "web") && item.start && item.end) {
        const double o = item.video_offset.value_or(0.0);
        const double s = item.speed.value_or(1.0);
        // Time on the timeline multiplied by speed is the length of source used. An item from 10
        // to 14 at speed 2 with offset 3 uses the source from 3 to 11.
        t.ranges[id].emplace_back(o, o + (*item.end - *item.start) * s);
    }
    if (!t.ids.insert(id).second) return;
    // A source outside the table is counted under its own name, and provided_by lists it after the
    // known ones.
    const std::string site(site_of(source).value_or(source));
    t.sites.insert(site);
    const auto* license = obj(credited, "license");
    const std::string_view code = license == nullptr ? std::string_view() : str(*license, "code");
    const std::string name = upper(licence_name(credited));
    const bool library = source == "library";
    // For library visuals the licence name is searched as well as the code. "CC BY-SA" contains
    // "CC BY", so such a name raises both flags, just as the code "by-sa" does.
    t.cc_by = t.cc_by || code == "by" || code == "by-sa" ||
              (library && (name.find("CC BY") != std::string::npos || name.find("CC-BY") != std::string::npos));
    t.cc_by_sa =
        t.cc_by_sa || code == "by-sa" ||
        (library && (name.find("CC BY-SA") != std::string::npos || name.find("CC-BY-SA") != std::string::npos));
    if (library) {
        // code is a view into credited, so the move has to come after the flags are set.
        t.lines.emplace_back(LibraryLine{std::move(credited)});
    } else if (source == "web") {
        t.lines.emplace_back(WebLine{std::move(credited)});
    } else {
        // Stock lines carry no spans, so their text can be finished at once.
        t.lines.emplace_back(stock_line(credited, site));
    }
}

// "A (address), B (address) and C": who provided the pictures; none when no service provided any.
std::optional<std::string> provided_by(const std::set<std::string, std::less<>>& sites) {
    std::vector<std::string> providers;
    // Walking the table and not the set gives the table's order; the set would sort by key.
    for (const Site& s : SITES) {
        if (sites.contains(s.key) && !s.address.empty()) providers.push_back(fmt::format("{} ({})", s.name, s.address));
    }
    // Sources without a row follow in the sorted order of the set, with no address because none is
    // known for them.
    for (const auto& site : sites) {
        if (find_site(site) == nullptr) providers.push_back(library_site_name(site));
    }
    if (sites.contains("web")) providers.emplace_back("pages found on the web");
    if (sites.contains("library"))
        providers.emplace_back("the Kavro library (each line names where it first came from)");
    if (providers.empty()) return std::nullopt;
    std::string provided = providers.back();
    if (providers.size() > 1) {
        // The last provider was copied out before it is removed here, so commas join the rest and
        // "and" stands once: A, B, C becomes "A, B and C".
        providers.pop_back();
        provided = fmt::format("{} and {}", joined(providers, ", "), provided);
    }
    return provided;
}

// The notices the licences and sites of the credited visuals ask for.
std::vector<std::string> notices_of(const StockTally& t) {
    std::vector<std::string> notices;
    // Share-alike material raises cc_by too, so both notices appear for it: the duty to credit and
    // the duty to share alike.
    if (t.cc_by) notices.emplace_back("CC BY pictures must be credited: keep their lines in the video's description.");
    if (t.cc_by_sa) {
        notices.push_back(
            fmt::format("This video contains CC BY-SA material: share it under CC BY-SA 4.0 ({}) and "
                        "keep these credits.",
                        CC_BY_SA_DEED));
    }
    if (t.sites.contains("nasa")) notices.emplace_back("NASA material: NASA does not endorse this video.");
    if (t.sites.contains("dvids")) {
        notices.emplace_back(
            "DVIDS material (U.S. Department of Defense): its appearance does not imply DoD endorsement.");
    }
    if (t.sites.contains("web")) {
        notices.emplace_back(
            "Pictures and clips found on the web: each licence is as its page states it \u2014 Kavro did not check "
            "it.");
    }
    if (t.made) notices.emplace_back("Some pictures were made with ChatGPT (OpenAI) image generation.");
    return notices;
}

}  // namespace

std::string stock_credits(const std::vector<CreditItem>& items) {
    StockTally t;
    for (const auto& item : items) tally(t, item);

    std::vector<std::string> out;
    if (const auto provided = provided_by(t.sites)) {
        // The empty second entry becomes the blank line below the sentence.
        out = {fmt::format("Photos and videos provided by {}.", *provided), ""};
    }
    for (const auto& line : t.lines) {
        if (const auto* text = std::get_if<std::string>(&line)) {
            out.push_back(*text);
            continue;
        }
        const json::Object& v =
            std::holds_alternative<WebLine>(line) ? std::get<WebLine>(line).visual : std::get<LibraryLine>(line).visual;
        // The id is the same key that tally filed the spans under, so the lookup brings together
        // every recorded use. No entry means that no use had both a start and an end.
        const auto found = t.ranges.find(std::string(str(v, "id")));
        const Ranges* r = found == t.ranges.end() ? nullptr : &found->second;
        out.push_back(std::holds_alternative<WebLine>(line) ? web_line(v, r) : library_line(v, r));
    }
    const std::vector<std::string> notices = notices_of(t);
    if (!notices.empty()) {
        // The blank line is added only when something stands above the notices, so the text can't
        // begin with one.
        if (!out.empty()) out.emplace_back();
        out.insert(out.end(), notices.begin(), notices.end());
    }
    if (out.empty()) out.emplace_back("No photos or videos need credits.");
    return joined(out, "\n") + "\n";
}

std::string video_credits(const std::vector<CreditItem>& main, const std::vector<CreditItem>& overlays,
                          const std::vector<MusicCredit>& music) {
    // Both lists go through one tally, so a visual used in the main track and in an overlay gets
    // one line. With the main items first, that line keeps its main-track place.
    std::vector<CreditItem> all(main);
    all.insert(all.end(), overlays.begin(), overlays.end());
    std::string text = stock_credits(all);
    if (!music.empty()) {
        std::vector<std::string> lines;
        for (const auto& m : music) {
            lines.push_back(fmt::format("\"{}\" by {}, {} ({}), from {}: {}", m.title, m.author, m.license_name,
                                        m.license_url, m.site, m.page));
        }
        text += "\nMusic:\n" + joined(lines, "\n") + "\n";
    }
    // These emoji are recognised by the "graphic" object of an overlay, apart from the stock
    // credits, and one sentence serves however many are used.
    const bool noto = std::any_of(overlays.begin(), overlays.end(), [](const CreditItem& c) {
        if (!c.visual) return false;
        const auto* graphic = obj(*c.visual, "graphic");
        return graphic != nullptr && str(*graphic, "kind") == "animated" && str(*graphic, "set") == "noto";
    });
    if (noto) {
        text += fmt::format("\nAnimated emoji: Noto Emoji animations by Google, CC BY 4.0 ({}): {}\n", CC_BY_DEED,
                            NOTO_ANIMATIONS);
    }
    return text;
}

}  // namespace kavro_core::credits
