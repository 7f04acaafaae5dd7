/*
 * Turns the loosely typed JSON of a chat record's newest video into typed facts about its lines,
 * cuts, pictures and briefs. The small readers at the top turn a missing or wrongly typed field
 * into an empty string, a nullopt or, through num_of, a zero, so odd data gives plainer facts and
 * not an error. facts_of_video builds the lines first and then the cuts, since each cut also
 * enters its number on its line. cut_detail_saved runs that same build and then adds the
 * candidates and the brief for a single cut. The record counts parts, lines and shots from 0,
 * while the facts number lines and cuts from 1.
 */
#include "kavro_ai/facts.h"

#include <cmath>
#include <variant>

#include "kavro_ai/jstext.h"
#include "kavro_core/chats.h"
#include "kavro_core/json.h"

namespace kavro_ai::facts {

namespace bj = boost::json;
using kavro_core::chats::ChatRecord;

namespace {

// The result points into `v`, so it holds only as long as `v` lives unchanged.
const bj::value* member(const bj::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

// A missing field, a wrong type and an empty string all come back as "", so callers can't tell
// them apart.
std::string text_of(const bj::value& v, std::string_view key) {
    const auto* m = member(v, key);
    return m != nullptr && m->is_string() ? std::string(m->get_string()) : std::string();
}

std::optional<double> number_at(const bj::value& v, std::string_view key) {
    const auto* m = member(v, key);
    return m != nullptr ? kavro_core::json::as_number(*m) : std::nullopt;
}

// Only a real JSON boolean counts: a 1 or the string "true" gives nullopt.
std::optional<bool> flag_at(const bj::value& v, std::string_view key) {
    const auto* m = member(v, key);
    return m != nullptr && m->is_bool() ? std::optional<bool>(m->get_bool()) : std::nullopt;
}

// Any value but "video", a missing one included, counts as a photo.
std::string picture_kind(const bj::value& v) { return text_of(v, "kind") == "video" ? "video" : "photo"; }

// Walks from the end so that the latest of several videos wins. The pointer leads into the
// record's events and must not outlive them or a change to them.
const kavro_core::chats::Video* newest_video(const ChatRecord& record) {
    for (auto it = record.events.rbegin(); it != record.events.rend(); ++it) {
        if (const auto* v = std::get_if<kavro_core::chats::Video>(&*it)) return v;
    }
    return nullptr;
}

namespace {

// Each of the first `lines` lines with the words of its parts joined, cut to 200 characters.
std::vector<LineFact> line_facts_of(const kavro_core::chats::Video& video, std::size_t lines) {
    std::vector<LineFact> out(lines);
    std::vector<std::string> joined(lines);
    std::vector<bool> started(lines, false);
    for (const auto& part : video.parts) {
        const auto line = number_at(part, "line");
        // Drops parts whose line is absent, negative, fractional or past the end; NaN also fails,
        // as it never equals itself. This has to come before the cast, which is undefined for such
        // values.
        if (!line || *line < 0 || std::trunc(*line) != *line || *line >= static_cast<double>(lines)) continue;
        const auto i = static_cast<std::size_t>(*line);
        // The space depends on an earlier part having been seen, not on its words: parts "" and
        // "go" give " go".
        if (started[i]) joined[i] += ' ';
        started[i] = true;
        joined[i] += text_of(part, "words");
    }
    for (std::size_t i = 0; i < lines; ++i) {
        out[i].line = static_cast<double>(i + 1);
        out[i].text = jstext::slice(joined[i], 200);
    }
    return out;
}

// What a shot and a candidate tell alike of their picture.
PictureFact picture_basics(const bj::value& v) {
    PictureFact pic;
    pic.id = text_of(v, "id");
    pic.kind = picture_kind(v);
    pic.site = text_of(v, "source");
    pic.by = text_of(v, "by");
    pic.query = text_of(v, "query");
    pic.url = text_of(v, "url");
    pic.score = number_at(v, "score");
    return pic;
}

std::optional<PictureFact> shot_picture(const bj::value& shot) {
    // A shot without an id has no picture at all, which differs from a picture with empty fields.
    if (text_of(shot, "id").empty()) return std::nullopt;
    PictureFact pic = picture_basics(shot);
    pic.page = text_of(shot, "page");
    return pic;
}

// Cut `k`, numbered from 1, with its part's words and kind; the cut is also listed on its line.
CutFact cut_fact_of(const kavro_core::chats::Video& video, std::size_t k, std::vector<LineFact>& lines) {
    const bj::value& shot = video.shots[k];
    CutFact c;
    c.cut = static_cast<double>(k + 1);
    // A shot that names no part reads as 0 and so takes the first part; only a negative or NaN
    // value leaves the cut without one.
    const double p = num_of(shot, "part");
    const bj::value* part = nullptr;
    if (p >= 0) {
        c.part = p;
        if (std::trunc(p) == p && p < static_cast<double>(video.parts.size())) {
            part = &video.parts[static_cast<std::size_t>(p)];
        }
    }
    const double line = num_of(shot, "line");
    // Only a whole number inside the list may index it. Cuts arrive in rising order, so each
    // line's list is sorted.
    if (line >= 0 && std::trunc(line) == line && line < static_cast<double>(lines.size())) {
        lines[static_cast<std::size_t>(line)].cuts.push_back(static_cast<std::uint32_t>(k + 1));
    }
    // Set even when the line is not in the list, so c.line can lie past the last entry of `lines`.
    c.line = line + 1;
    if (part != nullptr) {
        c.words = jstext::slice(text_of(*part, "words"), 300);
        const auto* kind = member(*part, "kind");
        c.kind = kind != nullptr && kind->is_string() ? std::string(kind->get_string()) : "line";
    } else {
        c.kind = "line";
    }
    c.picture = shot_picture(shot);
    c.start = round2(num_of(shot, "start"));
    c.end = round2(num_of(shot, "end"));
    c.weak = flag_at(shot, "weak").value_or(false);
    return c;
}

}  // namespace

Facts facts_of_video(const kavro_core::chats::Video& video) {
    Facts f;
    f.source = "saved";
    f.format = video.format;
    f.duration = round2(video.duration);
    // A fractional count is rounded down, 2.7 to 2; a negative, NaN or infinite one gives no
    // lines.
    const double count = std::isfinite(video.lines) && video.lines > 0 ? std::floor(video.lines) : 0;
    // A count the record cannot have held (more lines than parts could name) is bounded by the parts' own lines.
    const auto lines = static_cast<std::size_t>(std::min(count, 1e6));
    f.lines = line_facts_of(video, lines);
    f.cuts.reserve(video.shots.size());
    // Needs f.lines at its full size, as cut_fact_of adds to it. One cut per shot, in the same
    // order, lets cut_detail_saved use one index for both.
    for (std::size_t k = 0; k < video.shots.size(); ++k) f.cuts.push_back(cut_fact_of(video, k, f.lines));
    return f;
}

PictureFact candidate_of(const bj::value& c) {
    PictureFact pic = picture_basics(c);
    // The tier stays unset when the text is empty; keep and has_text likewise stay unset unless a
    // boolean is there, which keeps "unknown" apart from "no".
    if (auto tier = text_of(c, "tier"); !tier.empty()) pic.tier = std::move(tier);
    pic.keep = flag_at(c, "keep");
    pic.has_text = flag_at(c, "hasText");
    if (const auto* reason = member(c, "reason"); reason != nullptr && reason->is_string()) {
        pic.reason = std::string(reason->get_string());
    }
    return pic;
}

}  // namespace

double round2(double x) { return std::floor(x * 100 + 0.5) / 100; }

double num_of(const bj::value& value, std::string_view key) { return number_at(value, key).value_or(0); }

// Has three outcomes: nullopt when the part has no "brief" key, an empty Brief when that key holds
// something other than an object, and otherwise the fields that could be read.
std::optional<Brief> brief_of(const bj::value* part) {
    if (part == nullptr || !part->is_object()) return std::nullopt;
    const auto* brief = part->get_object().if_contains("brief");
    if (brief == nullptr) return std::nullopt;
    Brief b;
    if (!brief->is_object()) return b;
    b.show = text_of(*brief, "show");
    b.avoid = text_of(*brief, "avoid");
    b.prefer = text_of(*brief, "prefer");
    if (const auto* q = member(*brief, "queries"); q != nullptr && q->is_array()) {
        for (const auto& s : q->get_array()) {
            // Skips empty strings and values that aren't strings, so the list can be shorter than
            // the stored one.
            if (s.is_string() && !s.get_string().empty()) b.searches.emplace_back(s.get_string());
        }
    }
    return b;
}

std::optional<Facts> facts_from_record(const ChatRecord& record) {
    const auto* video = newest_video(record);
    if (video == nullptr) return std::nullopt;
    return facts_of_video(*video);
}

std::optional<CutDetail> cut_detail_saved(const ChatRecord& record, std::uint32_t cut) {
    const auto* video = newest_video(record);
    // `cut` counts from 1, so 0 is refused before the `cut - 1` below could wrap around.
    if (video == nullptr || cut == 0 || cut > video->shots.size()) return std::nullopt;
    Facts facts = facts_of_video(*video);
    CutFact& c = facts.cuts[cut - 1];
    const bj::value& shot = video->shots[cut - 1];
    CutDetail d;
    // Moving out of `c` is fine because `facts` is a local built for this call; the record itself
    // is not touched.
    d.picture = std::move(c.picture);
    d.words = std::move(c.words);
    d.kind = std::move(c.kind);
    d.cut = cut;
    d.line = num_of(shot, "line") + 1;
    const double p = num_of(shot, "part");
    const bj::value* part = nullptr;
    if (p >= 0 && p < static_cast<double>(video->parts.size())) part = &video->parts[static_cast<std::size_t>(p)];
    if (part != nullptr) {
        if (const auto* list = member(*part, "candidates"); list != nullptr && list->is_array()) {
            for (const auto& candidate : list->get_array()) {
                // Keeps the first six candidates in their stored order.
                if (d.candidates.size() == 6) break;
                d.candidates.push_back(candidate_of(candidate));
            }
        }
        d.brief = brief_of(part);
    }
    return d;
}

bj::array lines_json(const std::vector<LineFact>& lines) {
    bj::array out;
    out.reserve(lines.size());
    for (const auto& l : lines) {
        bj::object o;
        o["line"] = kavro_core::json::num(l.line);
        o["text"] = l.text;
        bj::array cuts;
        cuts.reserve(l.cuts.size());
        for (const auto c : l.cuts) cuts.emplace_back(static_cast<std::uint64_t>(c));
        o["cuts"] = std::move(cuts);
        out.emplace_back(std::move(o));
    }
    return out;
}

// The list goes out as "searches", while brief_of reads it from "queries", so this output is not
// the form the record holds.
bj::value brief_json(const Brief& brief) {
    bj::object o;
    o["show"] = brief.show;
    o["avoid"] = brief.avoid;
    o["prefer"] = brief.prefer;
    bj::array s;
    for (const auto& q : brief.searches) s.emplace_back(q);
    o["searches"] = std::move(s);
    return o;
}

}  // namespace kavro_ai::facts
