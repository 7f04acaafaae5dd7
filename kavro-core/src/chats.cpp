// The typed reading of a chat document, the chat gate and the chat file.
#include "kavro_core/chats.h"

#include "kavro_core/fsx.h"
#include "kavro_core/pattern.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <ostream>
#include <system_error>
#include <type_traits>

namespace kavro_core::chats {

namespace {

using json::Read;
using json::ReadError;
using json::Value;

// Copies the text into the error, so a caller may pass a temporary, as read_event does with its
// formatted message.
ReadError fail(std::string_view what) { return ReadError{std::string(what)}; }

// Every key of an object is offered to `take`, which answers whether it knew the key (or fails the read).
using Take = std::function<Read<bool>(std::string_view key, const Value& v)>;

// Stops at the first key whose read fails and hands that error up. A key that `take` does not know
// (false) is passed over, so a document with extra keys still reads; the extra keys just do not
// reach the typed record.
Read<void> each_key(const json::Object& o, const Take& take) {
    for (const auto& kv : o) {
        auto known = take(kv.key(), kv.value());
        if (!known) return tl::unexpected(known.error());
    }
    return {};
}

Read<std::string> str(const Value& v) { return json::read_string(v); }

Read<double> number(const Value& v) { return json::read_f64(v); }

Read<bool> flag(const Value& v) { return json::read_bool(v); }

// Returns the map by value, so the readers below hold their own copy while they walk its keys.
// read_event works on a reference instead.
Read<json::Object> object(const Value& v) {
    if (!v.is_object()) return tl::unexpected(json::wrong_type(v, "a map"));
    return v.get_object();
}

// A whole number as written: no fraction, no exponent, within the signed 64-bit range. The parser keeps 30 as an
// integer and 30.0 or 3e1 as a floating-point number, so the kind of the value tells them apart.
Read<std::int64_t> whole(const Value& v) {
    if (v.is_int64()) return v.get_int64();
    // An unsigned value is taken only when it also fits the signed range: 9223372036854775807
    // passes, while 9223372036854775808 falls through to the error. Without the comparison the
    // cast would turn it into a negative number.
    if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v.get_uint64());
    return tl::unexpected(json::wrong_type(v, "i64"));
}

// A written null becomes an empty optional. A key that is absent never gets here, so its field
// keeps its default; for a field that starts empty, null and absent therefore read the same. A
// value of the wrong type is still an error and not taken as empty.
template <class T, class F>
Read<std::optional<T>> optional(const Value& v, F read) {
    if (v.is_null()) return std::optional<T>{};
    auto r = read(v);
    if (!r) return tl::unexpected(r.error());
    return std::optional<T>{std::move(*r)};
}

// Keeps the order of the elements. One element that fails to read fails the whole list, so a
// caller never gets a shortened one. An empty array gives an empty vector, and null is refused,
// since it is not an array.
template <class T, class F>
Read<std::vector<T>> list(const Value& v, F read) {
    if (!v.is_array()) return tl::unexpected(json::wrong_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.get_array().size());
    for (const auto& e : v.get_array()) {
        auto r = read(e);
        if (!r) return tl::unexpected(r.error());
        out.push_back(std::move(*r));
    }
    return out;
}

// Keeps a value as it stands, whatever its type. A required key read this way must be present but
// may hold null.
Read<Value> any(const Value& v) { return v; }

// One field: its key, where it goes, and whether it must be present.
template <class T>
Read<bool> put(T& field, Read<T> r) {
    // On failure the field is left untouched and the error travels up; on success `true` tells
    // each_key that the key was known.
    if (!r) return tl::unexpected(r.error());
    field = std::move(*r);
    return true;
}

// Reads the keys of `o` into a record through `fields`, then fails on the first required key not seen.
template <class Fill>
Read<void> read_fields(const json::Object& o, std::initializer_list<std::string_view> required, Fill fill) {
    // One mark for each required key, by its place in `required`. The array has 16 places and the
    // index is not checked, so a record may name at most 16 required keys.
    std::array<bool, 16> seen{};
    std::vector<std::string_view> req(required);
    auto r = each_key(o, [&](std::string_view key, const Value& v) -> Read<bool> {
        auto known = fill(key, v);
        // Covers only a failed read. A key unknown to `fill` holds the value false, which is still
        // a success, and goes on to the loop below.
        if (!known) return known;
        for (std::size_t i = 0; i < req.size(); ++i)
            if (req[i] == key) seen[i] = true;
        return *known;
    });
    if (!r) return r;
    // Runs after all keys were read, so a wrong type anywhere is reported before a missing key.
    // With several missing, the order of `required` decides: a video without "cuts" and "parts"
    // names "cuts".
    for (std::size_t i = 0; i < req.size(); ++i)
        if (!seen[i]) return tl::unexpected(json::missing_field(req[i]));
    return {};
}

// Null and absent both leave "hook", "style" and "speed" empty, but the three required answers
// have to be strings. Any string passes here; the choices themselves are not compared with a list.
Read<Answers> read_answers(const Value& v) {
    auto o = object(v);
    if (!o) return tl::unexpected(o.error());
    Answers a;
    auto r =
        read_fields(*o, {"format", "visuals", "transition"}, [&](std::string_view k, const Value& x) -> Read<bool> {
            if (k == "format") return put(a.format, str(x));
            if (k == "visuals") return put(a.visuals, str(x));
            if (k == "transition") return put(a.transition, str(x));
            if (k == "hook") return put(a.hook, optional<std::string>(x, str));
            if (k == "style") return put(a.style, optional<std::string>(x, str));
            if (k == "speed") return put(a.speed, optional<std::string>(x, str));
            return false;
        });
    if (!r) return tl::unexpected(r.error());
    return a;
}

// Reads one entry of an agent event's "tools". All three keys are required, so one incomplete
// entry fails the list and with it the whole event.
Read<AgentTool> read_tool(const Value& v) {
    auto o = object(v);
    if (!o) return tl::unexpected(o.error());
    AgentTool t;
    auto r = read_fields(*o, {"name", "summary", "ok"}, [&](std::string_view k, const Value& x) -> Read<bool> {
        if (k == "name") return put(t.name, str(x));
        if (k == "summary") return put(t.summary, str(x));
        if (k == "ok") return put(t.ok, flag(x));
        return false;
    });
    if (!r) return tl::unexpected(r.error());
    return t;
}

Read<SourceRef> read_source(const Value& v) {
    auto o = object(v);
    if (!o) return tl::unexpected(o.error());
    SourceRef s;
    auto r = read_fields(*o, {"ref", "title", "domain", "url"}, [&](std::string_view k, const Value& x) -> Read<bool> {
        if (k == "ref") return put(s.ref, str(x));
        if (k == "title") return put(s.title, str(x));
        if (k == "domain") return put(s.domain, str(x));
        if (k == "url") return put(s.url, str(x));
        return false;
    });
    if (!r) return tl::unexpected(r.error());
    return s;
}

// A record of two required numbers: a pick, a span, a sync count.
template <class T>
Read<T> two_numbers(const Value& v, std::string_view a, double T::*first, std::string_view b, double T::*second) {
    auto o = object(v);
    if (!o) return tl::unexpected(o.error());
    T out;
    auto r = read_fields(*o, {a, b}, [&](std::string_view k, const Value& x) -> Read<bool> {
        if (k == a) return put(out.*first, number(x));
        if (k == b) return put(out.*second, number(x));
        return false;
    });
    if (!r) return tl::unexpected(r.error());
    return out;
}

Read<LinePick> read_pick(const Value& v) { return two_numbers(v, "first", &LinePick::first, "last", &LinePick::last); }
Read<Span> read_span(const Value& v) { return two_numbers(v, "from", &Span::from, "to", &Span::to); }
Read<SyncCount> read_sync(const Value& v) {
    return two_numbers(v, "checked", &SyncCount::checked, "out", &SyncCount::out);
}

// "end" is the one key a line may leave out or set to null; "start" is required. Neither the order
// of start and end nor the sequence of "index" is checked here.
Read<SongLine> read_line(const Value& v) {
    auto o = object(v);
    if (!o) return tl::unexpected(o.error());
    SongLine l;
    auto r = read_fields(*o, {"index", "text", "start"}, [&](std::string_view k, const Value& x) -> Read<bool> {
        if (k == "index") return put(l.index, number(x));
        if (k == "text") return put(l.text, str(x));
        if (k == "start") return put(l.start, number(x));
        if (k == "end") return put(l.end, optional<double>(x, number));
        return false;
    });
    if (!r) return tl::unexpected(r.error());
    return l;
}

// Readers bound to their element type, in the shape `put` and `optional` expect. They stand at
// namespace scope so that the lambdas of the event readers can use them without a capture.
auto opt_text = [](const Value& x) { return optional<std::string>(x, str); };
auto opt_value = [](const Value& x) { return optional<Value>(x, any); };
auto opt_number = [](const Value& x) { return optional<double>(x, number); };
auto opt_flag = [](const Value& x) { return optional<bool>(x, flag); };
auto texts = [](const Value& x) { return list<std::string>(x, str); };
// Two layers: null gives an empty optional, while an array, even an empty one, gives a vector. A
// null inside the array goes to the string reader and is not dropped.
auto opt_texts = [](const Value& x) { return optional<std::vector<std::string>>(x, texts); };
auto values = [](const Value& x) { return list<Value>(x, any); };

// Shared frame of the event readers: makes an empty E, lets `fill` set its fields key by key, then
// wraps it in the variant. `fill` gets the event as an argument, which is why the readers can pass
// lambdas that capture nothing.
template <class E, class Fill>
Read<ChatEvent> event(const json::Object& o, std::initializer_list<std::string_view> required, Fill fill) {
    E e;
    auto r = read_fields(o, required, [&](std::string_view k, const Value& x) -> Read<bool> {
        // The tag was already used by read_event to pick the reader, so it is not offered to
        // `fill` and needs no field in E.
        if (k == "type") return true;
        return fill(e, k, x);
    });
    if (!r) return tl::unexpected(r.error());
    return ChatEvent{std::move(e)};
}

// The names stand in the order of the variant's alternatives, because type_of looks them up by
// index.
constexpr std::array<std::string_view, 15> TYPES{
    "user",  "ai-text", "questions", "trailer",        "hook",        "voice",     "run",        "video",
    "error", "review",  "agent",     "lyric-settings", "lyric-lines", "lyric-run", "lyric-video"};
// Catches a kind added to only one of the two, but compares just the counts. Two names swapped
// here would still compile and make type_of answer with the wrong one.
static_assert(TYPES.size() == std::variant_size_v<ChatEvent>);

}  // namespace

std::string_view type_of(const ChatEvent& e) { return TYPES[e.index()]; }

namespace {

// One reader per kind of event: its required keys and how each of its keys is read.
Read<ChatEvent> user_event(const json::Object& o) {
    using S = std::string_view;
    return event<User>(o, {"text"}, [](User& e, S k, const Value& x) -> Read<bool> {
        if (k == "text") return put(e.text, str(x));
        if (k == "file") return put(e.file, opt_value(x));
        if (k == "script") return put(e.script, opt_text(x));
        if (k == "topic") return put(e.topic, opt_value(x));
        if (k == "song") return put(e.song, opt_value(x));
        return false;
    });
}

Read<ChatEvent> ai_text_event(const json::Object& o) {
    using S = std::string_view;
    return event<AiText>(o, {"text"}, [](AiText& e, S k, const Value& x) -> Read<bool> {
        if (k == "text") return put(e.text, str(x));
        if (k == "actions") return put(e.actions, opt_texts(x));
        if (k == "says") return put(e.says, opt_value(x));
        return false;
    });
}

// Nothing is required: {"type": "questions"} alone reads as an event with no answers yet. Once
// "answers" holds a map, though, it must carry its own three required keys or the event fails.
Read<ChatEvent> questions_event(const json::Object& o) {
    using S = std::string_view;
    return event<Questions>(o, {}, [](Questions& e, S k, const Value& x) -> Read<bool> {
        if (k == "answers") return put(e.answers, optional<Answers>(x, read_answers));
        if (k == "style") return put(e.style, opt_value(x));
        return false;
    });
}

Read<ChatEvent> trailer_event(const json::Object& o) {
    using S = std::string_view;
    return event<Trailer>(o, {"seconds", "music", "decided"}, [](Trailer& e, S k, const Value& x) -> Read<bool> {
        // Read with `whole`, so 30 is accepted but 30.0 and 3e1 are refused, unlike the other
        // numeric fields, which go through `number`.
        if (k == "seconds") return put(e.seconds, whole(x));
        // The key must be there, yet null is a valid value and is kept as such; leaving the key
        // out fails the event.
        if (k == "music") return put(e.music, any(x));
        if (k == "decided") return put(e.decided, flag(x));
        return false;
    });
}

Read<ChatEvent> hook_event(const json::Object& o) {
    using S = std::string_view;
    return event<Hook>(o, {"line", "formula", "why"}, [](Hook& e, S k, const Value& x) -> Read<bool> {
        if (k == "line") return put(e.line, str(x));
        if (k == "cards") return put(e.cards, opt_texts(x));
        if (k == "title") return put(e.title, opt_text(x));
        if (k == "formula") return put(e.formula, str(x));
        if (k == "why") return put(e.why, str(x));
        return false;
    });
}

Read<ChatEvent> voice_event(const json::Object& o) {
    using S = std::string_view;
    return event<Voice>(o, {}, [](Voice& e, S k, const Value& x) -> Read<bool> {
        if (k == "decision") return put(e.decision, opt_text(x));
        if (k == "voice") return put(e.voice, opt_text(x));
        if (k == "characters") return put(e.characters, opt_number(x));
        return false;
    });
}

Read<ChatEvent> run_event(const json::Object& o) {
    using S = std::string_view;
    return event<Run>(o, {"startedAt", "steps", "activity"}, [](Run& e, S k, const Value& x) -> Read<bool> {
        if (k == "startedAt") return put(e.started_at, str(x));
        if (k == "endedAt") return put(e.ended_at, opt_text(x));
        // Must be a map, but its entries are kept raw: neither the step names nor their values are
        // read here.
        if (k == "steps") return put(e.steps, object(x));
        if (k == "activity") return put(e.activity, texts(x));
        // A null plan stays unset, while [] gives a plan with no entries, so the two remain
        // distinct in the record.
        if (k == "plan") return put(e.plan, optional<std::vector<Value>>(x, values));
        if (k == "card") return put(e.card, opt_value(x));
        return false;
    });
}

// All keys but "unchecked" are required. The counts are held as doubles, so this reader does not
// insist on whole numbers; shots and parts must be arrays, with their elements kept raw.
Read<ChatEvent> video_event(const json::Object& o) {
    using S = std::string_view;
    return event<Video>(o, {"duration", "lines", "cuts", "weak", "format", "shots", "parts"},
                        [](Video& e, S k, const Value& x) -> Read<bool> {
                            if (k == "duration") return put(e.duration, number(x));
                            if (k == "lines") return put(e.lines, number(x));
                            if (k == "cuts") return put(e.cuts, number(x));
                            if (k == "weak") return put(e.weak, number(x));
                            if (k == "format") return put(e.format, str(x));
                            if (k == "shots") return put(e.shots, values(x));
                            if (k == "parts") return put(e.parts, values(x));
                            if (k == "unchecked") return put(e.unchecked, opt_flag(x));
                            return false;
                        });
}

Read<ChatEvent> error_event(const json::Object& o) {
    using S = std::string_view;
    return event<Error>(o, {"message"}, [](Error& e, S k, const Value& x) -> Read<bool> {
        if (k == "message") return put(e.message, str(x));
        if (k == "step") return put(e.step, opt_text(x));
        if (k == "service") return put(e.service, opt_text(x));
        if (k == "stopped") return put(e.stopped, opt_flag(x));
        return false;
    });
}

// "state" and "by" are plain strings here, and no set of allowed words is applied. "endedAt" may
// be missing or null, but nothing ties it to the state.
Read<ChatEvent> review_event(const json::Object& o) {
    using S = std::string_view;
    return event<Review>(o, {"startedAt", "state", "by"}, [](Review& e, S k, const Value& x) -> Read<bool> {
        if (k == "startedAt") return put(e.started_at, str(x));
        if (k == "endedAt") return put(e.ended_at, opt_text(x));
        if (k == "state") return put(e.state, str(x));
        if (k == "by") return put(e.by, str(x));
        if (k == "error") return put(e.error, opt_text(x));
        if (k == "changed") return put(e.changed, opt_number(x));
        if (k == "review") return put(e.review, opt_value(x));
        return false;
    });
}

Read<ChatEvent> agent_event(const json::Object& o) {
    using S = std::string_view;
    return event<Agent>(o, {"turn", "model", "startedAt", "state", "text", "tools"},
                        [](Agent& e, S k, const Value& x) -> Read<bool> {
                            if (k == "turn") return put(e.turn, str(x));
                            if (k == "provider") return put(e.provider, opt_text(x));
                            if (k == "model") return put(e.model, str(x));
                            if (k == "startedAt") return put(e.started_at, str(x));
                            if (k == "endedAt") return put(e.ended_at, opt_text(x));
                            if (k == "state") return put(e.state, str(x));
                            if (k == "stopReason") return put(e.stop_reason, opt_text(x));
                            if (k == "error") return put(e.error, opt_text(x));
                            if (k == "errorCode") return put(e.error_code, opt_text(x));
                            if (k == "text") return put(e.text, str(x));
                            // Required, so a reply that used no tools has to write an empty array;
                            // null or a missing key fails the event.
                            if (k == "tools") return put(e.tools, list<AgentTool>(x, read_tool));
                            if (k == "edits") return put(e.edits, opt_number(x));
                            if (k == "undone") return put(e.undone, opt_flag(x));
                            // May be left out, which keeps the field's default, but there is no
                            // `optional` around the list: a written null is refused as not being a
                            // sequence, unlike null for "edits" or "undone".
                            if (k == "sources") return put(e.sources, list<SourceRef>(x, read_source));
                            return false;
                        });
}

Read<ChatEvent> lyric_settings_event(const json::Object& o) {
    using S = std::string_view;
    return event<LyricSettings>(o, {}, [](LyricSettings& e, S k, const Value& x) -> Read<bool> {
        if (k == "part") return put(e.part, opt_text(x));
        return false;
    });
}

Read<ChatEvent> lyric_lines_event(const json::Object& o) {
    using S = std::string_view;
    return event<LyricLines>(o, {"lines"}, [](LyricLines& e, S k, const Value& x) -> Read<bool> {
        if (k == "lines") return put(e.lines, list<SongLine>(x, read_line));
        // Null or absent means no pick. A pick that is present needs both "first" and "last", and
        // neither is compared with the number of lines.
        if (k == "pick") return put(e.pick, optional<LinePick>(x, read_pick));
        return false;
    });
}

Read<ChatEvent> lyric_run_event(const json::Object& o) {
    using S = std::string_view;
    return event<LyricRun>(o, {"startedAt", "card"}, [](LyricRun& e, S k, const Value& x) -> Read<bool> {
        if (k == "startedAt") return put(e.started_at, str(x));
        if (k == "endedAt") return put(e.ended_at, opt_text(x));
        if (k == "waiting") return put(e.waiting, opt_text(x));
        // Required but of any type, so null is kept as the card's value.
        if (k == "card") return put(e.card, any(x));
        return false;
    });
}

Read<ChatEvent> lyric_video_event(const json::Object& o) {
    using S = std::string_view;
    return event<LyricVideo>(o, {"file", "duration", "title", "part", "scenes", "sync"},
                             [](LyricVideo& e, S k, const Value& x) -> Read<bool> {
                                 if (k == "file") return put(e.file, str(x));
                                 if (k == "duration") return put(e.duration, number(x));
                                 if (k == "title") return put(e.title, str(x));
                                 // "part" and "sync" are nested maps that must be complete:
                                 // {"checked": 12} without "out" fails the whole event.
                                 if (k == "part") return put(e.part, read_span(x));
                                 if (k == "scenes") return put(e.scenes, number(x));
                                 if (k == "sync") return put(e.sync, read_sync(x));
                                 if (k == "poster") return put(e.poster, opt_text(x));
                                 return false;
                             });
}

using EventReader = Read<ChatEvent> (*)(const json::Object&);
// Matched by name, so the order here is free, unlike in TYPES. A new kind of event needs an entry
// in both; without one here read_event refuses it as unknown.
constexpr std::pair<std::string_view, EventReader> EVENT_READERS[] = {
    {"user", user_event},
    {"ai-text", ai_text_event},
    {"questions", questions_event},
    {"trailer", trailer_event},
    {"hook", hook_event},
    {"voice", voice_event},
    {"run", run_event},
    {"video", video_event},
    {"error", error_event},
    {"review", review_event},
    {"agent", agent_event},
    {"lyric-settings", lyric_settings_event},
    {"lyric-lines", lyric_lines_event},
    {"lyric-run", lyric_run_event},
    {"lyric-video", lyric_video_event},
};

}  // namespace

// Finds "type" first, since it decides which keys are required, then hands the whole map to that
// kind's reader. An unknown type is an error and is not skipped, whereas an unknown key inside a
// known event is passed over.
Read<ChatEvent> read_event(const Value& v) {
    if (!v.is_object()) return tl::unexpected(json::wrong_type(v, "a map"));
    const auto& o = v.get_object();
    const auto* tag = o.if_contains("type");
    if (!tag) return tl::unexpected(json::missing_field("type"));
    if (!tag->is_string()) return tl::unexpected(json::wrong_type(*tag, "a string"));
    const std::string_view type = tag->get_string();
    for (const auto& [name, reader] : EVENT_READERS)
        if (name == type) return reader(o);
    return tl::unexpected(fail(fmt::format("unknown event type `{}`", type)));
}

// ---- The gate ---------------------------------------------------------------------------------

namespace {

// Compiled once, at the first call, and shared afterwards. After "chat-" come 6 to 32 lower-case
// letters or digits: "chat-abc123" passes, "chat-abc12" is one short.
const pattern::Pattern& chat_id() {
    static const pattern::Pattern p("^chat-[a-z0-9]{6,32}\\z");
    return p;
}
const pattern::Pattern& project_id() {
    // One leading letter or digit plus up to 79 more characters, so 1 to 80 in all. A hyphen may
    // stand anywhere but first: "a-b" passes, "-ab" does not.
    static const pattern::Pattern p("^[a-z0-9][a-z0-9-]{0,79}\\z");
    return p;
}

// Only searches; it is the ^ and \z in both patterns that make a hit cover the whole text. A
// pattern used here without them would accept a match in the middle.
bool full_match(const pattern::Pattern& p, std::string_view s) { return p.find(s).has_value(); }

// The key must be present and a string; an empty one passes. The length is counted by `units`, not
// in bytes, so 200 accented letters of two bytes each still fit a limit of 200.
bool short_text(const json::Object& o, std::string_view key, std::size_t max) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() && units(v->get_string()) <= max;
}

// Null is neither absent nor a flag, so "pinned": null is refused.
bool absent_or_flag(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return !v || v->is_bool();
}

}  // namespace

bool is_chat_id(std::string_view text) { return full_match(chat_id(), text); }
bool is_project_id(std::string_view text) { return full_match(project_id(), text); }

// Checks the document's own fields first, then each event, and only then builds the record, so a
// caller gets either a full record or the first reason for refusal. The order matters: the later
// lines read fields without asking again whether they exist or have the right type.
ChatResult<ChatRecord> validate_chat(const Value& doc) {
    using R = ChatResult<ChatRecord>;
    const auto refused = [](std::string why) {
        return tl::unexpected(ChatError{ChatError::Code::Refused, std::move(why)});
    };
    if (!doc.is_object()) return refused("not a chat");
    const auto& o = doc.get_object();

    const auto* version = o.if_contains("version");
    const auto vnum = version ? json::as_number(*version) : std::nullopt;
    if (!vnum || !(*vnum == 1 || *vnum == 2 || *vnum == 3)) {
        // Text for the message only: a missing version shows as "undefined", a string without its
        // quotes, and anything else as JSON, such as "unsupported version 4".
        const std::string shown = !version               ? std::string("undefined")
                                  : version->is_string() ? std::string(version->get_string())
                                                         : json::to_text(*version);
        return refused(fmt::format("unsupported version {}", shown));
    }

    const auto* id = o.if_contains("id");
    if (!id || !id->is_string() || !full_match(chat_id(), id->get_string())) return refused("bad chat id");

    const auto* project = o.if_contains("projectId");
    // The key itself is required, though it may hold null for a chat without a project. Leaving it
    // out is refused.
    if (!project || !(project->is_null() || (project->is_string() && full_match(project_id(), project->get_string()))))
        return refused("bad project id");

    if (!short_text(o, "title", 200) || !short_text(o, "createdAt", 40) || !short_text(o, "updatedAt", 40))
        return refused("bad title or dates");

    if (!absent_or_flag(o, "pinned") || !absent_or_flag(o, "archived") || !absent_or_flag(o, "madeProject"))
        return refused("bad pinned, archived or madeProject");

    const auto* events = o.if_contains("events");
    // An empty list is fine, and 500 events is the last accepted count.
    if (!events || !events->is_array() || events->get_array().size() > 500) return refused("bad events");
    const auto& list = events->get_array();

    // All events pass this check before any is read into its type. Messages count from 1, so a
    // fault in list[0] is reported as "event 1 is damaged".
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!event_ok(list[i])) return refused(fmt::format("event {} is damaged", i + 1));

    if (*vnum == 1)
        for (const auto& e : list) {
            // Takes the event as a map without asking, so this loop has to come after the event_ok
            // pass.
            const auto* type = e.get_object().if_contains("type");
            if (type && type->is_string() && type->get_string() == "agent")
                return refused("an agent reply needs version 2");
        }

    ChatRecord record;
    record.events.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto e = read_event(list[i]);
        // The typed reading can still refuse an event that passed event_ok. Its own reason is
        // dropped, and the message is the same as for the first check.
        if (!e) return refused(fmt::format("event {} is damaged", i + 1));
        record.events.push_back(std::move(*e));
    }
    // Fits the byte, as the version was found above to be 1, 2 or 3.
    record.version = static_cast<std::uint8_t>(*vnum);
    record.id = std::string(id->get_string());
    // With null the record's project id keeps its default.
    if (project->is_string()) record.project_id = std::string(project->get_string());
    // `at` and get_string rely on short_text having found these three keys present and holding
    // strings.
    record.title = std::string(o.at("title").get_string());
    record.created_at = std::string(o.at("createdAt").get_string());
    record.updated_at = std::string(o.at("updatedAt").get_string());
    record.pinned = json::flag_of(o, "pinned");
    record.archived = json::flag_of(o, "archived");
    return R{std::move(record)};
}

bool num(const Value& v) {
    const auto n = json::as_number(v);
    return n && std::isfinite(*n);
}

// More than 200 elements are refused before any is checked. An empty array passes, and the first
// element to fail ends the walk.
bool list_of(const Value& v, const std::function<bool(const Value&)>& check) {
    if (!v.is_array() || v.get_array().size() > 200) return false;
    for (const auto& e : v.get_array())
        if (!check(e)) return false;
    return true;
}

// Counts the UTF-16 units of a UTF-8 text from its bytes: an ASCII byte adds 1, a continuation
// byte (0x80 to 0xBF) 0, a lead byte of a two- or three-byte character 1, and one of a four-byte
// character 2, for its surrogate pair. "a€😀" is 8 bytes and gives 1 + 1 + 2 = 4. The text is not
// checked for being valid UTF-8.
std::size_t units(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        n += b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xF0 ? 1 : 2;
    }
    return n;
}

// ---- The chat file ----------------------------------------------------------------------------

namespace {

ChatError chat_error(ChatError::Code code, std::string message) { return ChatError{code, std::move(message)}; }

// The one place a failed write of the file system becomes a chat's error.
ChatError not_written(const fsx::IoError& e) {
    return chat_error(ChatError::Code::NotWritten, fmt::format("The chat was not saved: {}.", e.text));
}

}  // namespace

// Prints the message alone; the code is left out.
std::ostream& operator<<(std::ostream& out, const ChatError& e) { return out << e.message; }

ChatResult<LoadedChat> read_chat_file(const std::filesystem::path& path) {
    using Code = ChatError::Code;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return tl::unexpected(chat_error(Code::Unreadable, "The chat file could not be read."));
    // Asked before reading, so an oversized file gets its own error and is not loaded. The shift
    // by 20 turns bytes into whole megabytes of 1048576 bytes for the message.
    if (size > MAX_CHAT_FILE_BYTES)
        return tl::unexpected(chat_error(
            Code::TooLarge,
            fmt::format("The chat file is larger than {} MB and was not opened.", MAX_CHAT_FILE_BYTES >> 20)));
    // The limit is passed again because the file can grow between the size check and this read. A
    // failure here is reported as unreadable, not as too large.
    auto bytes = fsx::read_file(path, MAX_CHAT_FILE_BYTES);
    if (!bytes) return tl::unexpected(chat_error(Code::Unreadable, "The chat file could not be read."));
    // A chat is messages, cards and small pictures, whose tree takes some two to three times their written text.
    auto tree = json::parse(*bytes, json::Bounds{MAX_CHAT_FILE_BYTES, 3 * MAX_CHAT_FILE_BYTES});
    // Has to come before the general parse error below, or a chat that exceeds the bounds would be
    // called damaged.
    if (!tree && tree.error().too_large)
        return tl::unexpected(
            chat_error(Code::TooLarge, "The chat file holds more than a chat can and was not opened."));
    if (!tree) return tl::unexpected(chat_error(Code::Damaged, "The chat file is damaged: it is not whole JSON."));
    // The gate answers with the code Refused; here it becomes Damaged, since the fault lies in a
    // file already on disk, and the gate's reason is kept in the message.
    auto record = validate_chat(*tree);
    if (!record)
        return tl::unexpected(
            chat_error(Code::Damaged, fmt::format("The chat file is damaged: {}.", record.error().message)));
    // Both forms are returned: the record for typed use, and the tree, which still has the keys
    // the record does not know. The record holds its own copies, so moving the tree does not
    // disturb it.
    return LoadedChat{std::move(*tree), std::move(*record)};
}

// Applies the same gate as reading, so a tree that read_chat_file would call damaged for its
// content is not written. Both checks come before the file system is touched, and a refusal leaves
// the existing file as it was.
ChatResult<void> write_chat_file(const std::filesystem::path& path, const Value& tree) {
    using Code = ChatError::Code;
    if (auto record = validate_chat(tree); !record)
        return tl::unexpected(
            chat_error(Code::Refused, fmt::format("The chat was not saved: {}.", record.error().message)));
    const auto text = json::to_pretty(tree);
    // Measures the indented text that will be written, against the same limit that reading applies
    // to the file's size. Indentation counts, so a tree whose compact form would fit can still be
    // refused.
    if (text.size() > MAX_CHAT_FILE_BYTES)
        return tl::unexpected(chat_error(Code::TooLarge, fmt::format("The chat was not saved: it is larger than {} MB.",
                                                                     MAX_CHAT_FILE_BYTES >> 20)));
    if (auto written = fsx::atomic_write(path, text); !written) return tl::unexpected(not_written(written.error()));
    return {};
}

}  // namespace kavro_core::chats
