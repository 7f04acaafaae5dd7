/*
 * Builds a JSON list of the media a project document uses, with the place of each in the project
 * and where it came from. media_list goes through cuts, overlays and music in that order and
 * appends to one array. Each entry starts with the shared head from media_entry. Cuts and overlays
 * then take their source facts from visual_entry, while music reads them from its track. The
 * document is read as raw JSON, so values that are absent or of the wrong type end up as null, as
 * 0 or as a key left out.
 */
#include "kavro_core/media_list.h"

#include "kavro_core/media_files.h"
#include "kavro_core/model/visual.h"

#include <cmath>
#include <string>
#include <string_view>

namespace kavro_core::media_list {

namespace {

using json::Array;
using json::Object;
using json::Value;

/// A time as the list writes it: rounded to the millisecond, null when not finite.
Value ms_time(double t) {
    // JSON has no number for infinity or NaN. A time of 1.23456 becomes 1235 / 1000 = 1.235.
    if (!std::isfinite(t)) return nullptr;
    return std::round(t * 1000.0) / 1000.0;
}

/// A time of the document: its number, 0 when it holds none.
double time_of(const Object& o, std::string_view key) {
    const Value* v = o.if_contains(key);
    return v != nullptr && v->is_number() ? v->to_number<double>() : 0.0;
}

std::optional<std::string_view> text_of(const Object& o, std::string_view key) { return json::str_of(o, key); }

// Treats an empty text like a missing one, so that callers write null or leave the key out instead
// of listing a blank.
std::optional<std::string_view> filled_text(const Object& o, std::string_view key) {
    auto t = text_of(o, key);
    return t && !t->empty() ? t : std::nullopt;
}

// Used where the key must stay in the entry even without a value; optional keys such as the title
// are left out by their callers instead.
Value text_or_null(std::optional<std::string_view> t) {
    if (!t) return nullptr;
    return Value(std::string_view(*t));
}

// Gives a null pointer both for a missing key and for a value that is no object, so callers need
// one check.
const Object* object_at(const Object& o, std::string_view key) {
    const Value* v = o.if_contains(key);
    return v ? v->if_object() : nullptr;
}

/// The licence name of an object's "license" object, when it is a text.
std::optional<std::string_view> license_name(const Object& o) {
    const Object* lic = object_at(o, "license");
    return lic ? text_of(*lic, "name") : std::nullopt;
}

// The fallback applies when the option is missing or is no text; an empty text is returned as it
// stands. The view leads into the project or the fallback, so it must not outlive them.
std::string_view option_text(const Value& project, std::string_view key, std::string_view fallback) {
    const Object* doc = project.if_object();
    const Object* options = doc ? object_at(*doc, "options") : nullptr;
    const auto t = options ? text_of(*options, key) : std::nullopt;
    return t ? *t : fallback;
}

/// A number of the "#t=a,b" fragment: digits and points only, not empty.
std::optional<double> fragment_number(std::string_view text) {
    // std::stod alone would also take leading spaces, signs, exponents and words such as "inf", so
    // other characters are turned away first.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
    // A text like "." passes the check above but makes std::stod throw, as does a number too large
    // for a double. Both count as no number.
    try {
        std::size_t used = 0;
        const double v = std::stod(std::string(text), &used);
        // std::stod stops at the second point: for "1.2.3" it reads 3 of 5 characters, and the
        // text is refused.
        if (used != text.size()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

/// Where in its source a web clip's cut starts: the start of its "#t=" window, when its clip address has one.
std::optional<double> clip_window_start(const Object& visual) {
    // Only the first file of the clip is looked at. An address that ends in "#t=12.5,20" gives
    // 12.5, while "#t=12.5" without a comma gives nothing.
    const Object* clip = object_at(visual, "clip");
    const Value* files = clip ? clip->if_contains("files") : nullptr;
    const Array* list = files ? files->if_array() : nullptr;
    const Object* first = list && !list->empty() ? (*list)[0].if_object() : nullptr;
    const auto url = first ? text_of(*first, "url") : std::nullopt;
    if (!url) return std::nullopt;
    const std::size_t at = url->rfind("#t=");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view window = url->substr(at + 3);
    const std::size_t comma = window.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // The end is not returned, but it must be a number too, or the window does not count as one.
    const auto a = fragment_number(window.substr(0, comma));
    const auto b = fragment_number(window.substr(comma + 1));
    if (!a || !b) return std::nullopt;
    return a;
}

// Since emplace leaves an existing key alone, the first value put under a key stays. Use this to
// add keys, not to change them.
void put(Object& o, std::string_view key, Value v) { o.emplace(key, std::move(v)); }

using Source = std::optional<std::string_view>;

/// The site a visual came from: a made picture names its maker, a visual with no source came from Pexels.
std::string visual_site(const Object& visual, Source source) {
    // The maker is checked before the source, so a made picture is named after its maker even when
    // it also has a source.
    if (text_of(visual, "made") == Source("chatgpt")) return "chatgpt";
    if (source && !source->empty()) return std::string(*source);
    return "pexels";
}

// A licence named in the record goes first. Otherwise the site decides, and for other sites the
// key is written as null rather than left out.
void put_visual_license(Object& out, const Object& visual, const std::string& site) {
    if (const auto lic = license_name(visual)) {
        put(out, "license", Value(std::string_view(*lic)));
    } else if (site == "pixabay") {
        put(out, "license", "Pixabay Content License");
    } else if (site == "pexels") {
        put(out, "license", "Pexels License");
    } else {
        put(out, "license", nullptr);
    }
}

// A web visual counts as a video page unless its kind is "image", so one without a kind counts
// too.
bool is_video_page(const Object& visual, Source source) {
    return source == Source("youtube") || source == Source("dailymotion") ||
           (source == Source("web") && text_of(visual, "kind") != Source("image"));
}

/// A video page's channel and the part of the page's video the cut shows.
void put_page_times(Object& out, const Object& visual, Source source, std::optional<double> speed, double start,
                    double end, double offset) {
    if (const auto channel = text_of(visual, "creatorName")) put(out, "channel", Value(std::string_view(*channel)));
    double from = offset;
    double to = offset + end - start;
    if (source == Source("web")) {
        // The offset counts from the start of the window, so the window's start is added to reach
        // the page's own time. With a window at 30, offset 2, a cut from 10 to 14 and speed 2,
        // this gives from 32 and to 32 + 4 * 2 = 40. Without a window the times set above stay.
        if (const auto window = clip_window_start(visual)) {
            from = offset + *window;
            to = from + (end - start) * speed.value_or(1.0);
        }
    }
    put(out, "from", ms_time(from));
    put(out, "to", ms_time(to));
}

const Array* doc_array(const Object& doc, std::string_view key) {
    const Value* v = doc.if_contains(key);
    return v ? v->if_array() : nullptr;
}

// The index is the position in the project's own list, not in the result, so it still finds the
// right element when others were skipped.
Object media_entry(std::string_view kind, std::size_t index, const Object& o) {
    Object e;
    put(e, "kind", Value(std::string_view(kind)));
    put(e, "index", static_cast<std::int64_t>(index));
    put(e, "start", ms_time(time_of(o, "start")));
    put(e, "end", ms_time(time_of(o, "end")));
    return e;
}

}  // namespace

// Describes where one visual came from. Page, file, creator and license are present in every
// entry, null when unknown, while title, channel and times are added only when they apply.
Object visual_entry(const Object& visual, const Value& project, std::optional<double> speed, double start, double end,
                    double offset) {
    Object out;
    const auto source = text_of(visual, "source");
    // A file of the user's own gets fixed values and returns early, so nothing from its record,
    // such as a path or title, reaches the list.
    if (source == Source("local")) {
        put(out, "site", "local");
        put(out, "page", nullptr);
        put(out, "file", nullptr);
        put(out, "creator", nullptr);
        put(out, "license", nullptr);
        put(out, "title", "your file");
        return out;
    }
    const std::string site = visual_site(visual, source);
    put(out, "site", Value(std::string_view(site)));
    put(out, "page", text_or_null(filled_text(visual, "sourceUrl")));

    // Stays null when the record cannot be read as a visual or yields no address. The address
    // depends on the project's orientation and quality, with landscape and 1080p as defaults.
    Value file = nullptr;
    if (auto read = model::read_visual(Value(visual))) {
        if (auto url = media_files::render_file_url(*read, option_text(project, "orientation", "landscape"),
                                                    option_text(project, "quality", "1080p"))) {
            file = Value(std::string_view(*url));
        }
    }
    put(out, "file", std::move(file));
    put(out, "creator", text_or_null(filled_text(visual, "creatorName")));
    // Takes the resolved site, not the raw source, so a visual without a source gets the Pexels
    // licence along with the Pexels name.
    put_visual_license(out, visual, site);
    if (const auto title = filled_text(visual, "title")) put(out, "title", Value(std::string_view(*title)));
    if (is_video_page(visual, source)) put_page_times(out, visual, source, speed, start, end, offset);
    return out;
}

namespace {

// Merges the source facts into an entry that already has its head. Keys already in the entry win,
// because emplace does not overwrite.
void add_visual_keys(Object& e, const Object& visual, const Value& project, std::optional<double> speed,
                     const Object& o) {
    for (auto& [k, v] :
         visual_entry(visual, project, speed, time_of(o, "start"), time_of(o, "end"), time_of(o, "videoOffset"))) {
        e.emplace(k, v);
    }
}

// Elements that are no object or have no visual are skipped, but the index still counts them.
void list_cuts(const Array& items, const Value& project, Array& out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Object* item = items[i].if_object();
        const Object* visual = item ? object_at(*item, "visual") : nullptr;
        if (visual == nullptr) continue;
        Object e = media_entry("cut", i, *item);
        if (const Value* line = item->if_contains("phraseIndex"); line && line->is_number()) put(e, "line", *line);
        if (const auto kw = filled_text(*item, "keyword")) put(e, "keyword", Value(std::string_view(*kw)));
        std::optional<double> speed;
        // A stored speed of 0 counts as not set, so put_page_times falls back to 1.0 instead of
        // giving a range of no length.
        if (const Value* s = item->if_contains("speed"); s && s->is_number() && s->to_number<double>() != 0) {
            speed = s->to_number<double>();
        }
        add_visual_keys(e, *visual, project, speed, *item);
        out.emplace_back(std::move(e));
    }
}

/// Overlays with a visual from a site; drawn charts and shapes have no source to list.
void list_overlays(const Array& overlays, const Value& project, Array& out) {
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        const Object* layer = overlays[i].if_object();
        const Object* visual = layer ? object_at(*layer, "visual") : nullptr;
        if (visual == nullptr) continue;
        const Object* graphic = object_at(*visual, "graphic");
        const auto drawn = graphic ? text_of(*graphic, "kind") : std::nullopt;
        // Only these drawn kinds are left out; an overlay with a graphic of another kind is still
        // listed.
        if (drawn && (*drawn == "chart" || *drawn == "glyphworks" || *drawn == "glyphworks-shape")) continue;
        Object e = media_entry("overlay", i, *layer);
        add_visual_keys(e, *visual, project, std::nullopt, *layer);
        out.emplace_back(std::move(e));
    }
}

void list_music(const Array& music, Array& out) {
    // Stands in for a music element that is no object. It is static so that the reference to it
    // stays valid, and it gives such an element an entry with zero times and null facts instead of
    // skipping it.
    static const Object NOTHING;
    for (std::size_t i = 0; i < music.size(); ++i) {
        const Object* clip = music[i].if_object();
        const Object& c = clip ? *clip : NOTHING;
        Object e = media_entry("music", i, c);
        const Object* track = object_at(c, "track");
        auto track_text = [&](std::string_view key) {
            return track ? text_or_null(text_of(*track, key)) : Value(nullptr);
        };
        put(e, "site", track_text("source"));
        put(e, "page", track_text("page"));
        put(e, "file", track_text("url"));
        put(e, "creator", track_text("author"));
        put(e, "license", track ? text_or_null(license_name(*track)) : Value(nullptr));
        // The part of the track that is heard: offset 5 with a clip from 10 to 25 gives from 5 and
        // to 5 + 25 - 10 = 20.
        const double from = time_of(c, "offset");
        put(e, "from", ms_time(from));
        put(e, "to", ms_time(from + time_of(c, "end") - time_of(c, "start")));
        if (const auto title = track ? text_of(*track, "title") : std::nullopt) {
            put(e, "title", Value(std::string_view(*title)));
        }
        out.emplace_back(std::move(e));
    }
}

}  // namespace

// A project that is no object gives an empty list, and a list that is missing or no array is
// passed over without affecting the others.
Array media_list(const Value& project) {
    Array out;
    const Object* doc = project.if_object();
    if (doc == nullptr) return out;
    if (const Array* items = doc_array(*doc, "items")) list_cuts(*items, project, out);
    if (const Array* overlays = doc_array(*doc, "overlays")) list_overlays(*overlays, project, out);
    if (const Array* music = doc_array(*doc, "music")) list_music(*music, out);
    return out;
}

}  // namespace kavro_core::media_list
