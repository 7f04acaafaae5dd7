// The rules of a saved chat's progress events (a run of the video maker, its video) and of its song events.
#include "detail/chat_run_kinds.h"

#include "detail/chat_terms.h"

#include "kavro_core/pattern.h"

namespace kavro_core::chats::kinds {

namespace {

using namespace terms;

// ---- The progress kinds -----------------------------------------------------------------------

const auto source_name = words({"web", "nasa", "dvids", "local", "pexels", "pixabay", "youtube", "archive", "library",
                                "unsplash", "openverse", "dailymotion"});
// These word lists are built once, during static initialisation, and reused by the rules below. A
// word added to one widens each rule that uses it: source_name and media_kind serve both shots and
// candidates.
const auto step_kind = words({"cuts", "voice", "script", "checking", "searching"});
const auto step_status = words({"done", "failed", "pending", "running", "stopped", "skipped"});
const auto label_key = words({"run.step.youtubeOnly", "run.step.searchYoutube"});
const auto media_kind = words({"image", "video"});

// One row of a plan step. Its thumbs are held to https addresses, at most three of them, and segs
// to at most 200 finite numbers.
bool row_ok(const Object& r) {
    return must(r, "id", text_of(100)) &&
           must(r, "icon", words({"cut", "kept", "weak", "voice", "quote", "image", "timing"})) &&
           must(r, "text", text_of(2000)) && maybe(r, "quote", text_of(2000)) && maybe(r, "meta", text_of(500)) &&
           maybe(r, "thumbs",
                 [](const Value& v) { return array_max(v, 3, [](const Value& t) { return https_max(t, 4096); }); }) &&
           maybe(r, "more", finite) && maybe(r, "score", finite) &&
           maybe(r, "segs", [](const Value& v) { return array_max(v, 200, finite); }) && maybe(r, "pinned", is_bool);
}

// Six step ids exist, the same number as run_ok's limit on the plan's length. Ids are not compared
// between steps, so a new id means raising that limit too if a plan is to hold them all. "rows"
// must be present.
bool plan_step_ok(const Object& p) {
    return must(p, "id", words({"search", "vision", "review", "voiceover", "keywords", "timeline"})) &&
           must(p, "kind", step_kind) && must(p, "label", text_of(200)) && must(p, "status", step_status) &&
           maybe(p, "summary", text_of(2000)) && maybe(p, "action", words({"turn-on-check"})) &&
           maybe(p, "labelKey", label_key) &&
           must(p, "rows", [](const Value& v) { return array_max(v, 400, object_with(row_ok)); });
}

// Score, tier and weak may be absent, so code that reads a shot cannot count on having them. Start
// and end are each checked as finite, without comparing the two.
bool shot_ok(const Object& s) {
    return must(s, "line", finite) && must(s, "part", finite) && must(s, "start", finite) && must(s, "end", finite) &&
           must(s, "url", text_of(4096)) && must(s, "kind", media_kind) && maybe(s, "seconds", finite) &&
           must(s, "id", text_of(200)) && maybe(s, "score", finite) && maybe(s, "tier", tier) &&
           maybe(s, "weak", is_bool) && must(s, "query", text_of(500)) && must(s, "source", source_name) &&
           must(s, "by", text_of(300)) && must(s, "page", text_of(4096)) && maybe(s, "license", text_of(100)) &&
           maybe(s, "title", text_of(300));
}

// Unlike a shot, a candidate must give its width and height. Its keep, score, tier and reason are
// optional, so one that carries no verdict still passes.
bool candidate_ok(const Object& c) {
    return must(c, "id", text_of(200)) && must(c, "url", text_of(4096)) && must(c, "kind", media_kind) &&
           maybe(c, "seconds", finite) && must(c, "width", finite) && must(c, "height", finite) &&
           maybe(c, "score", finite) && maybe(c, "tier", tier) && maybe(c, "keep", is_bool) &&
           maybe(c, "hasText", is_bool) && maybe(c, "frame", finite) && maybe(c, "reason", text_of(2000)) &&
           must(c, "by", text_of(300)) && must(c, "source", source_name) && must(c, "query", text_of(500)) &&
           maybe(c, "license", text_of(100));
}

bool script_part_ok(const Object& p) {
    return must(p, "line", finite) && must(p, "words", text_of(2000)) && must(p, "kind", part_kind) &&
           must(p, "brief", object_with([](const Object& b) {
                    return must(b, "queries",
                                [](const Value& q) {
                                    // Exactly three queries are wanted, and array_max sets just an
                                    // upper limit, so two would get past it; the size test refuses
                                    // them. is_array has to come first because get_array is called
                                    // next.
                                    return q.is_array() && q.get_array().size() == 3 && array_max(q, 3, text_of(200));
                                }) &&
                           must(b, "show", text_of(500)) && must(b, "avoid", text_of(500)) &&
                           must(b, "prefer", words({"any", "clip", "photo"}));
                })) &&
           must(p, "candidates", [](const Value& v) { return array_max(v, 12, object_with(candidate_ok)); });
}

// ---- The song kinds ---------------------------------------------------------------------------

const Pattern& jpeg_data() {
    static const Pattern p("^data:image/jpeg;base64,[A-Za-z0-9+/=]+\\z");
    return p;
}

// A line's times: a start in the song, and an end, when there is one, not before it.
bool line_times(const Object& l) {
    // This return guards the next line, which reads "start" with at() and dereferences the number
    // without a test of its own.
    if (!must(l, "start", song_time)) return false;
    const double start = *json::as_number(l.at("start"));
    // With a start of 12.5, an end of 12.5 passes and 12.4 fails; a line with no end passes.
    // song_time runs before the dereference for the same reason as above.
    return maybe(l, "end", [start](const Value& v) { return song_time(v) && *json::as_number(v) >= start; });
}

}  // namespace

bool run_ok(const Object& o) {
    return must(o, "startedAt", text_of(40)) && maybe(o, "endedAt", text_of(40)) &&
           must(o, "steps", object_with([](const Object& steps) {
                    // Step names are free here; the loop checks the values, each a text of at most
                    // 500. An empty object passes.
                    for (const auto& kv : steps)
                        if (!text_max(kv.value(), 500)) return false;
                    return true;
                })) &&
           must(o, "activity", [](const Value& v) { return array_max(v, 200, text_of(2000)); }) &&
           maybe(o, "plan", [](const Value& v) { return array_max(v, 6, object_with(plan_step_ok)); }) &&
           maybe(o, "card", deep::plan_facts);
}

// The counts, such as cuts and weak, are checked as finite numbers and are not compared with the
// lengths of the shots and parts lists, which have their own limit of 2000 each.
bool video_ok(const Object& o) {
    return must(o, "duration", finite) && must(o, "lines", finite) && must(o, "cuts", finite) &&
           must(o, "weak", finite) && must(o, "format", text_of(100)) &&
           must(o, "shots", [](const Value& v) { return array_max(v, 2000, object_with(shot_ok)); }) &&
           must(o, "parts", [](const Value& v) { return array_max(v, 2000, object_with(script_part_ok)); }) &&
           maybe(o, "unchecked", [](const Value& v) { return v.is_bool() && v.get_bool(); });
}

bool lyric_settings_ok(const Object& o) {
    // "part" must be present even when nothing is chosen: null is accepted, a missing field is
    // not.
    return must(o, "part", [](const Value& v) { return v.is_null() || one_of(v, {"choose", "whole", "best"}); });
}

bool lyric_lines_ok(const Object& o) {
    return must(o, "lines",
                [](const Value& v) {
                    return array_max(v, 400, object_with([](const Object& l) {
                                         return must(l, "index", finite) && must(l, "text", text_of(500)) &&
                                                line_times(l);
                                     }));
                }) &&
           must(o, "pick", [](const Value& v) {
               // Null stands for no pick, but the field itself must be there. Otherwise it is a
               // range with both ends included in the comparison: first 4 and last 4 passes, first
               // 5 and last 4 fails. The finite checks come first because the comparison
               // dereferences both numbers. The range is not compared with the lines listed above.
               if (v.is_null()) return true;
               if (!v.is_object()) return false;
               // A reference, so the pick is read in place and not copied.
               const auto& p = v.get_object();
               // Both ends are needed, so a pick with just one of them fails.
               return must(p, "first", finite) && must(p, "last", finite) &&
                      *json::as_number(p.at("first")) <= *json::as_number(p.at("last"));
           });
}

bool lyric_video_ok(const Object& o) {
    return must(o, "file",
                [](const Value& v) {
                    // The length check goes first, so the file name is known to be text before
                    // get_string hands it to the pattern.
                    return text_max(v, 300) && deep::matches(deep::Named::LyricFile, v.get_string());
                }) &&
           must(o, "duration", finite) && must(o, "title", text_of(300)) &&
           must(o, "part",
                object_with([](const Object& p) { return must(p, "from", finite) && must(p, "to", finite); })) &&
           must(o, "scenes", finite) &&
           must(o, "sync",
                object_with([](const Object& p) { return must(p, "checked", finite) && must(p, "out", finite); })) &&
           maybe(o, "poster",
                 [](const Value& v) { return text_max(v, 200000) && matches_pattern(jpeg_data(), v.get_string()); });
}

// The card is required here, while run_ok accepts a run without one. It must be an object before
// song_plan_facts looks at it. "waiting" may be absent, and when present names one of two things,
// "lines" or "lyrics".
bool lyric_run_ok(const Object& o) {
    return must(o, "startedAt", text_of(40)) && maybe(o, "endedAt", text_of(40)) &&
           maybe(o, "waiting", words({"lines", "lyrics"})) &&
           must(o, "card", [](const Value& v) { return v.is_object() && deep::song_plan_facts(v); });
}

}  // namespace kavro_core::chats::kinds
