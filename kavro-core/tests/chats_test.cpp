/*
 * Checks chat records from single payloads up to files on disk. A record is judged in layers:
 * rules for the record's own keys, rules for each event by its type, then a typed reading that can
 * still refuse what the rules let through. Loading a file adds bounds on size and content and
 * turns failures into one sentence; saving validates first and leaves the old file alone on
 * refusal. The tests build valid JSON text with small helpers and change one piece at a time. The
 * last test kills a writing process and expects a whole chat afterwards.
 */
#include "kavro_core/chats.h"

#include "support/crash.h"
#include "support/temp_dir.h"

#include "kavro_test/paths.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace {

using namespace kavro_core;
using chats::validate_chat;
namespace fs = std::filesystem;

// Text that is not JSON records a failure and gives a null value, so a typo in a test's own input
// is reported as such and the rest of the table still runs.
json::Value parse(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : json::Value();
}

// A valid chat whose record-level keys are `head` (without braces) and whose events are `events`.
std::string chat(std::string_view events,
                 std::string_view head = R"("version":2,"id":"chat-abc123","projectId":null,)"
                                         R"("title":"A chat","createdAt":"t0","updatedAt":"t1")") {
    // Doubled braces stand for one literal brace, so the first three are an opening brace followed
    // by the slot for the head. Empty events give "events":[], which is a valid chat.
    return fmt::format(R"({{{},"events":[{}]}})", head, events);
}

std::string head_with(std::string_view replaced_key, std::string_view member) {
    // The usual head with one key replaced by `member` (or left out when `member` is empty).
    const std::vector<std::pair<std::string_view, std::string_view>> keys{
        {"version", R"("version":2)"},    {"id", R"("id":"chat-abc123")"},      {"projectId", R"("projectId":null)"},
        {"title", R"("title":"A chat")"}, {"createdAt", R"("createdAt":"t0")"}, {"updatedAt", R"("updatedAt":"t1")"}};
    // Builds the members in a fixed order, so the output differs from the usual head in just the
    // one place a case is about. For "title" with an empty member the result has five members and
    // no title.
    std::string out;
    bool placed = false;
    for (const auto& [k, m] : keys) {
        const std::string_view use = k == replaced_key ? member : m;
        // Remembers that the key was one of the usual six, even when its member is empty;
        // otherwise leaving a key out would also append a stray comma at the end.
        placed = placed || k == replaced_key;
        if (use.empty()) continue;
        if (!out.empty()) out += ',';
        out += use;
    }
    // A key outside the usual six, such as pinned, is added after them. This is how a case adds an
    // optional or unknown member, and the member may itself hold several, as in
    // "madeProject":true,"extra":{"kept":1}.
    if (!placed) out += fmt::format(",{}", member);
    return out;
}

// The smallest valid reply in use here: it names no provider and has no sources. It needs a record
// of version 2 or later.
const char* AGENT =
    R"({"type":"agent","turn":"t1","model":"sonnet","startedAt":"s","state":"done","text":"ok","tools":[]})";
const char* HOOK = R"({"type":"hook","line":"What if?","title":"T","formula":"question","why":"because"})";
// Seconds are written as a plain whole number; the same trailer with 5.0 fails the typed reading.
const char* TRAILER = R"({"type":"trailer","seconds":30,"music":{"kind":"auto"},"decided":true})";

TEST(ValidateChat, RecordLevelKeysAreCheckedInOrderWithTheirOwnReasons) {
    const std::string long_title(200, 'a');
    // 101 characters outside the basic plane take 202 UTF-16 units and 404 bytes. The title is
    // refused while 200 plain letters pass, so the limit of 200 does not count code points, of
    // which there are just 101.
    std::string astral_title;
    for (int i = 0; i < 101; ++i) astral_title += "\xF0\x9F\x98\x80";
    struct Case {
        std::string doc;
        std::string reason;  // empty: accepted
    };
    // The first broken rule decides the reason. The version is quoted as text, so a stored "2" is
    // refused with the same words a number would get, and a missing one reads "undefined", while
    // 2.0 equals 2 and passes. Events are counted from one: with a broken third event the reason
    // is "event 3 is damaged", even though the agent reply before it would be too new for version
    // 1. An optional key may be absent but not null.
    const std::vector<Case> cases{
        {"[]", "not a chat"},
        {chat("", head_with("version", R"("version":2.0)")), ""},
        {chat("", head_with("version", R"("version":"2")")), "unsupported version 2"},
        {chat("", head_with("version", "")), "unsupported version undefined"},
        {chat("", head_with("version", R"("version":null)")), "unsupported version null"},
        {chat("", head_with("version", R"("version":4)")), "unsupported version 4"},
        {chat("", head_with("version", R"("version":2.5)")), "unsupported version 2.5"},
        {chat("", head_with("id", R"("id":"chat-abc12")")), "bad chat id"},
        {chat("", head_with("id", R"("id":"chat-ABC123")")), "bad chat id"},
        {chat("", head_with("id", R"("id":"chat-abc123\n")")), "bad chat id"},
        {chat("", head_with("id", R"("id":7)")), "bad chat id"},
        {chat("", head_with("projectId", "")), "bad project id"},
        {chat("", head_with("projectId", R"("projectId":"")")), "bad project id"},
        {chat("", head_with("projectId", R"("projectId":"-x")")), "bad project id"},
        {chat("", head_with("projectId", R"("projectId":"trip-2024")")), ""},
        {chat("", head_with("title", fmt::format(R"("title":"{}")", long_title))), ""},
        {chat("", head_with("title", fmt::format(R"("title":"{}")", astral_title))), "bad title or dates"},
        {chat("", head_with("createdAt", R"("createdAt":"")")), ""},
        {chat("", head_with("updatedAt", "")), "bad title or dates"},
        {chat("", head_with("pinned", R"("pinned":null)")), "bad pinned, archived or madeProject"},
        {chat("", head_with("madeProject", R"("madeProject":1)")), "bad pinned, archived or madeProject"},
        {chat("", head_with("madeProject", R"("madeProject":true)")), ""},
        {R"({"version":2,"id":"chat-abc123","projectId":null,"title":"","createdAt":"","updatedAt":""})", "bad events"},
        {chat(fmt::format("{},{},{{\"type\":\"hook\"}}", AGENT, HOOK), head_with("version", R"("version":1)")),
         "event 3 is damaged"},
        {chat(AGENT, head_with("version", R"("version":1)")), "an agent reply needs version 2"},
        {chat(AGENT, head_with("version", R"("version":3)")), ""},
        // Passes the rules, refused by the typed reading: a whole number written with a fraction.
        {chat(fmt::format("{},{}", HOOK, R"({"type":"trailer","seconds":5.0,"music":{"kind":"auto"},"decided":true})")),
         "event 2 is damaged"},
        {chat(R"({"type":"nonsense"})"), "event 1 is damaged"},
    };
    for (const auto& c : cases) {
        // Long titles would flood the failure output, so the trace is cut to 200 bytes.
        SCOPED_TRACE(c.doc.substr(0, 200));
        const auto r = validate_chat(parse(c.doc));
        if (c.reason.empty()) {
            EXPECT_TRUE(r) << r.error();
        } else {
            // Must stop here when a chat is accepted by mistake, since there is no error to read
            // the message from.
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, c.reason);
        }
    }
}

TEST(ValidateChat, BuildsTheTypedRecordAndLeavesTheTreeAsItWas) {
    const auto doc = parse(chat(fmt::format("{},{},{}", TRAILER, AGENT, HOOK),
                                head_with("madeProject", R"("madeProject":true,"extra":{"kept":1})")));
    // The text before and after validation is compared, so a reader that moved parts out of the
    // tree or dropped the unknown key "extra" would show up.
    const auto before = json::to_text(doc);
    const auto r = validate_chat(doc);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(json::to_text(doc), before);
    EXPECT_EQ(r->version, 2);
    EXPECT_EQ(r->id, "chat-abc123");
    // A stored null and the absent flags pinned and archived alike become empty optionals.
    EXPECT_FALSE(r->project_id);
    EXPECT_FALSE(r->pinned);
    EXPECT_FALSE(r->archived);
    // Events keep their stored order, and the lookups by type below rely on it: std::get throws
    // when the event holds another kind.
    ASSERT_EQ(r->events.size(), 3u);
    EXPECT_EQ(chats::type_of(r->events[0]), "trailer");
    EXPECT_EQ(std::get<chats::Trailer>(r->events[0]).seconds, 30);
    const auto& agent = std::get<chats::Agent>(r->events[1]);
    // A key missing from the JSON reads as an empty list here, not as an error.
    EXPECT_TRUE(agent.sources.empty());
    EXPECT_EQ(agent.model, "sonnet");
    EXPECT_EQ(std::get<chats::Hook>(r->events[2]).title, "T");

    // The owner's stop is read as one, and an error without the flag as none.
    const auto stops = validate_chat(
        parse(chat(R"({"type":"error","message":"Stopped.","stopped":true},{"type":"error","message":"It broke."})")));
    ASSERT_TRUE(stops) << stops.error();
    // Both events are needed before they are indexed. A missing flag stays absent and does not
    // turn into false.
    ASSERT_EQ(stops->events.size(), 2u);
    EXPECT_EQ(std::get<chats::Error>(stops->events[0]).stopped, true);
    EXPECT_EQ(std::get<chats::Error>(stops->events[1]).stopped, std::nullopt);

    // A copy shares nothing with its origin.
    chats::ChatRecord copy = *r;
    // Changes the copy through its own event list; the check after it fails if the two records
    // shared their events.
    std::get<chats::Hook>(copy.events[2]).line = "changed";
    EXPECT_EQ(std::get<chats::Hook>(r->events[2]).line, "What if?");

    // One event more than 500. The list is refused as a whole, so the reason names no single event
    // although all of them are valid.
    const auto many = parse(chat([&] {
        std::string s;
        for (int i = 0; i < 501; ++i) s += (i ? "," : "") + std::string(HOOK);
        return s;
    }()));
    EXPECT_EQ(validate_chat(many).error().message, "bad events");
}

TEST(ReadEvent, ReadsEachKindByItsKeysAndRefusesWrongKinds) {
    struct Case {
        const char* event;
        bool reads;
    };
    // This layer looks at keys and types, not at meaning: a formula of "f" or a music of null
    // reads here, though the rules for events may refuse it. Whole numbers must be written as
    // such, so 30.5, 30.0 and 3e1 fail alike, and 9223372036854775808 is one more than a signed
    // 64-bit number holds. Null stands for absent at optional keys such as cards and file, but not
    // at a required list such as tools. Type names match exactly, with case and spaces, and
    // unknown keys are ignored.
    const std::vector<Case> cases{
        {R"({"line":"l","formula":"f","why":"w","type":"hook"})", true},
        {R"({"type":"trailer","seconds":30,"music":null,"decided":false})", true},
        {R"({"type":"trailer","seconds":30.5,"music":null,"decided":false})", false},
        {R"({"type":"trailer","seconds":30.0,"music":null,"decided":false})", false},
        {R"({"type":"trailer","seconds":3e1,"music":null,"decided":false})", false},
        {R"({"type":"trailer","seconds":30,"decided":false})", false},
        {R"({"type":"trailer","seconds":9223372036854775808,"music":null,"decided":false})", false},
        {R"({"type":"agent","turn":"t","model":"m","startedAt":"s","state":"done","text":"x"})", false},
        {R"({"type":"agent","turn":"t","model":"m","startedAt":"s","state":"done","text":"x","tools":null})", false},
        {R"({"type":"agent","turn":"t","model":"m","startedAt":"s","state":"done","text":"x",)"
         R"("tools":[{"name":"n","summary":"s","ok":1}]})",
         false},
        {R"({"type":"run","startedAt":"s","steps":{},"activity":[]})", true},
        {R"({"type":"run","startedAt":"s","steps":[],"activity":[]})", false},
        {R"({"type":"hook","line":"l","cards":null,"formula":"f","why":"w"})", true},
        {R"({"type":"hook","line":"l","cards":["a",1],"formula":"f","why":"w"})", false},
        {R"({"type":"user","text":"hi","file":null})", true},
        {R"({"type":"user","file":null})", false},
        {R"({"type":"video","duration":12,"lines":1,"cuts":1,"weak":0,"format":"f","shots":[],"parts":[],)"
         R"("unchecked":"yes"})",
         false},
        {R"({"type":"Hook","line":"l","formula":"f","why":"w"})", false},
        {R"({"type":" hook","line":"l","formula":"f","why":"w"})", false},
        {R"({"type":"questions","answers":{"format":"a","visuals":"b","transition":"c","extra":[1]}})", true},
        {R"({"type":"questions","answers":{"format":"a","visuals":"b"}})", false},
        {R"({"type":"error","message":"m","unknown":{"deep":[1,2]}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(chats::read_event(parse(c.event)).has_value(), c.reads);
    }
    const auto video = chats::read_event(
        parse(R"({"type":"video","duration":12,"lines":1,"cuts":1,"weak":0,"format":"f","shots":[],"parts":[]})"));
    ASSERT_TRUE(video);
    // Written as 12 and read as 12.0: a duration is a fractional number, so a whole number is
    // welcome here, while the reverse fails for seconds.
    EXPECT_EQ(std::get<chats::Video>(*video).duration, 12.0);
    const auto answers =
        chats::read_event(parse(R"({"type":"questions","answers":{"format":"a","visuals":"b","transition":"c"}})"));
    ASSERT_TRUE(answers);
    const auto& a = std::get<chats::Questions>(*answers).answers;
    ASSERT_TRUE(a);
    // Three answers are required and these three are optional; left out, they have to read as
    // absent.
    EXPECT_FALSE(a->hook || a->style || a->speed);
}

TEST(EventOk, TheConversationKindsKeepTheirRules) {
    // Seven characters of prefix and 58 letters make 65. The case that uses it expects a refusal
    // for a provider that is otherwise known.
    const std::string model_65 = "claude-" + std::string(58, 'a');
    // Leaves out the model on purpose, so that a case can supply provider, model or further
    // members. The extra text must begin with a comma, because it is pasted right behind the
    // tools.
    const auto agent = [](std::string_view extra) {
        return fmt::format(R"({{"type":"agent","turn":"t","startedAt":"s","state":"done","text":"x","tools":[]{}}})",
                           extra);
    };
    // 41 sayings are too many, while the hundred actions built below are accepted, so the two
    // lists do not share a limit.
    std::string says_41 = R"({"type":"ai-text","text":"x","says":[)";
    for (int i = 0; i < 41; ++i) says_41 += std::string(i ? "," : "") + R"({"text":"t"})";
    says_41 += "]}";
    std::string actions_100 = R"({"type":"ai-text","text":"x","actions":[)";
    for (int i = 0; i < 100; ++i) actions_100 += std::string(i ? "," : "") + R"("continue")";
    actions_100 += "]}";
    struct Case {
        std::string event;
        bool ok;
    };
    const std::vector<Case> cases{
        {R"({"text":"x"})", false},
        {R"({"type":1,"text":"x"})", false},
        {R"({"type":"User","text":"x"})", false},
        {R"({"type":"user"})", false},
        {R"({"type":"user","text":"x","song":null})", false},
        {R"({"type":"user","text":"x","song":{"kind":"file","asset":"media/lyric/song.mp3"}})", false},
        {R"({"type":"user","text":"x","song":{"kind":"file","name":"n","asset":"media/lyric/song-a_1.flac"}})", true},
        {R"({"type":"user","text":"x","song":{"kind":"youtube","id":"dQw4w9WgXcQ"}})", true},
        {R"({"type":"user","text":"x","song":{"kind":"youtube","id":"dQw4w9WgXcQQ"}})", false},
        {says_41, false},
        {R"({"type":"ai-text","text":"x","says":[{"key":"chat.action.export","params":{"n":1,"s":"a"}}]})", true},
        {R"({"type":"ai-text","text":"x","says":[{"key":"chat.action.export","params":{"n":true}}]})", false},
        {R"({"type":"ai-text","text":"x","says":[{"key":"chat.action.export","params":null}]})", false},
        {R"({"type":"ai-text","text":"x","says":[{"key":3,"text":"t"}]})", true},
        {R"({"type":"ai-text","text":"x","says":[{"key":"chat.no.such","text":"t"}]})", false},
        {actions_100, true},
        {R"({"type":"ai-text","text":"x","actions":["dance"]})", false},
        {R"({"type":"trailer","seconds":30,"music":{"kind":"auto"},"decided":true})", true},
        {R"({"type":"trailer","seconds":31,"music":{"kind":"auto"},"decided":true})", false},
        {R"({"type":"trailer","seconds":2.5,"music":{"kind":"auto"},"decided":true})", false},
        {R"({"type":"trailer","seconds":3,"music":{"kind":"auto"}})", false},
        {R"({"type":"hook","line":"l","cards":["a"],"title":"t","formula":"question","why":"w"})", false},
        {R"({"type":"hook","line":"l","formula":"question","why":"w"})", false},
        {R"({"type":"hook","line":"","title":"t","formula":"question","why":"w"})", false},
        {R"({"type":"hook","line":"l","cards":["a","b","c"],"formula":"bold-claim","why":"w"})", true},
        {agent(R"(,"model":"sonnet")"), true},
        {agent(R"(,"provider":"openai-api","model":"")"), true},
        {agent(R"(,"provider":"gemini-api","model":"")"), false},
        {agent(R"(,"provider":"gemini-api","model":"gemini-2.5-pro")"), true},
        {agent(R"(,"provider":"claude-cli","model":"opus[1m]")"), true},
        {agent(R"(,"provider":"codex-cli","model":"")"), true},
        {agent(fmt::format(R"(,"provider":"anthropic-api","model":"{}")", model_65)), false},
        {agent(R"(,"provider":"other","model":"sonnet")"), false},
        // A reply no AI answered names none, and no model.
        {agent(R"(,"provider":"none","model":"")"), true},
        {agent(R"(,"provider":"none","model":"sonnet")"), false},
        {agent(R"(,"provider":"None","model":"")"), false},
        {R"({"type":"agent","startedAt":"s","state":"done","text":"x","tools":[],"model":"sonnet"})", false},
        {agent(R"(,"model":"sonnet","sources":[{"ref":"1","title":"t","domain":"pexels.com","url":"https://x"}])"),
         true},
        {agent(R"(,"model":"sonnet","sources":[{"ref":"1","title":"t","domain":"pexels.com","url":"http://x"}])"),
         false},
        {agent(R"(,"model":"sonnet","sources":[{"ref":"1","title":"t","domain":"www.pexels.com","url":"https://x"}])"),
         false},
        {agent(R"(,"model":"sonnet","pictures":[{"cut":1,"line":2,"before":null,)"
               R"("after":{"id":"p","kind":"photo","thumb":"t","by":"b","site":"pexels"}}])"),
         true},
        {agent(R"(,"model":"sonnet","pictures":[{"cut":1,"line":2,"before":null,)"
               R"("after":{"id":"p","kind":"photo","thumb":"t","by":"b","site":"Pexels"}}])"),
         false},
        {R"({"type":"review","startedAt":"s","state":"done","by":"ai","review":null})", false},
        {R"({"type":"review","startedAt":"s","state":"done","by":"ai"})", true},
        {R"({"type":"questions","answers":null})", true},
        {R"({"type":"questions","style":{"id":"own:0123456789ab","by":"ai"}})", true},
        {R"({"type":"questions","style":{"id":"own:0123456789AB","by":"ai"}})", false},
        {R"({"type":"questions","style":{"id":"cinematic"}})", false},
        {R"({"type":"voice","decision":null,"characters":12})", true},
        {R"({"type":"voice","decision":"maybe"})", false},
        {R"({"type":"error","message":"m","step":"voiceover","service":"elevenlabs"})", true},
        {R"({"type":"error","message":"m","step":"export"})", false},
        {R"({"type":"error","message":"Stopped.","stopped":true})", true},
        {R"({"type":"error","message":"Stopped.","stopped":"yes"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.substr(0, 200));
        // A refusal gives no reason at this level, so the trace is the way to tell which case
        // failed. A case that breaks two rules would still pass if one of them were lost, so new
        // ones should break just one.
        EXPECT_EQ(chats::event_ok(parse(c.event)), c.ok);
    }
}

// A run's progress card with every block, valid; `edit` changes one part of its text.
std::string run_card(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    // The separator is chosen while the list is still as it was before the append, so the first
    // step gets no comma. The ids stand in the order the card requires.
    std::string steps;
    for (const char* id : {"keywords", "voiceover", "search", "vision", "review", "timeline"})
        steps += fmt::format(R"({}{{"id":"{}","kind":"cuts","status":"done"}})", steps.empty() ? "" : ",", id);
    // Doubled braces are literal; the single pair in the steps array is the slot. The parts,
    // voice, footage, check and cuts blocks are present, so a case can spoil one member and leave
    // the others valid.
    std::string card = fmt::format(
        R"({{"steps":[{}],)"
        R"("parts":{{"lines":["a"],"parts":[{{"line":0,"kind":"idea","show":"s"}}],"linesDone":1,"topic":null}},)"
        R"("voice":{{"label":"l","pieces":[],"done":1,"total":1,"seconds":3,"words":5,"peaks":null,"upload":false}},)"
        R"("footage":{{"found":[{{"part":0,"text":"t","still":null,"clip":null,"source":"pexels","isClip":false}}],)"
        R"("total":1,"clips":0,"counts":{{"pexels":1}},"part":null,"parts":1,"youtube":null}},)"
        R"("check":{{"off":false,"verdicts":[{{"part":0,"text":"t","still":null,"clip":null,"tier":null}}],)"
        R"("watching":null,"parts":1}},)"
        R"("cuts":{{"groups":[{{"line":"trailer","text":"t","cuts":[{{"len":2,"weak":false,"still":null}}]}}],)"
        R"("total":1,"trailer":1,"weak":0,"duration":2,"first":null,"youtube":[]}}}})",
        steps);
    // Edits run in order, each on the result of the one before, and replace the first match only.
    // A piece that occurs in several blocks therefore needs enough text around it to hit the right
    // one, as with "still":null followed by clip and source.
    for (const auto& [from, to] : edits) {
        const auto at = card.find(from);
        // An edit that matches nothing would leave the card valid and test the wrong thing, so it
        // is reported; the check below then avoids replacing at an invalid position.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) card.replace(at, from.size(), to);
    }
    return card;
}

TEST(EventOk, RunsVideosAndTheRunCard) {
    // The extra text is pasted behind the activity list and has to start with a comma.
    const auto run = [](std::string_view extra) {
        return fmt::format(R"({{"type":"run","startedAt":"s","steps":{{"a":"b"}},"activity":["x"]{}}})", extra);
    };
    // One plan step without its rows, which a case adds: missing rows are refused and an empty
    // list is accepted.
    const auto plan = [](std::string_view rows) {
        return fmt::format(R"(,"plan":[{{"id":"search","kind":"searching","label":"l","status":"done"{}}}])", rows);
    };
    const auto row = [](std::string_view extra) {
        return fmt::format(R"(,"rows":[{{"id":"r","icon":"cut","text":"t"{}}}])", extra);
    };
    // Seven steps that are each complete, so the count alone is what can refuse the plan.
    std::string seven = R"(,"plan":[)";
    for (int i = 0; i < 7; ++i)
        seven += std::string(i ? "," : "") + R"({"id":"search","kind":"cuts","label":"l","status":"done","rows":[]})";
    seven += "]";
    // 201 numbers, one past the 200 that a list of numbers may hold.
    std::string segs_201 = R"(,"segs":[)";
    for (int i = 0; i < 201; ++i) segs_201 += std::string(i ? "," : "") + "1";
    segs_201 += "]";
    const std::string shot =
        R"({"line":0,"part":0,"start":0,"end":1,"url":"/tmp/a.jpg","kind":"image","id":"i","query":"q",)"
        R"("source":"local","by":"b","page":"p"})";
    // Takes shots and parts as ready JSON text without the brackets, so an empty text gives an
    // empty list. That lets a case about shots leave out the parts and the other way round.
    const auto video = [](std::string_view shots, std::string_view parts, std::string_view extra = "") {
        return fmt::format(R"({{"type":"video","duration":1,"lines":1,"cuts":1,"weak":0,"format":"f",)"
                           R"("shots":[{}],"parts":[{}]{}}})",
                           shots, parts, extra);
    };
    // Builds one part with the given queries and as many equal candidates as asked for. The
    // queries arrive as JSON text, quotes included, because their number is what the cases vary:
    // three pass, two and four do not.
    const auto part = [](std::string_view queries, int candidates) {
        std::string c;
        for (int i = 0; i < candidates; ++i)
            c += std::string(i ? "," : "") +
                 R"({"id":"c","url":"u","kind":"video","width":1,"height":1,"by":"b","source":"nasa","query":"q"})";
        return fmt::format(R"({{"line":0,"words":"w","kind":"name","brief":{{"queries":[{}],"show":"s","avoid":"a",)"
                           R"("prefer":"any"}},"candidates":[{}]}})",
                           queries, c);
    };
    std::string shots_2000, shots_2001;
    // The first 2000 shots go into one text and the last, with its leading comma, into the other.
    for (int i = 0; i < 2001; ++i) (i < 2000 ? shots_2000 : shots_2001) += (i ? "," : "") + shot;
    // Joined here, so the second text is the first plus exactly one shot. The pair differs in
    // nothing but the count, which puts the limit between 2000 and 2001.
    shots_2001 = shots_2000 + shots_2001;
    struct Case {
        std::string what, event;
        bool ok;
    };
    // Cases come in close pairs, one accepted and one refused, to pin a rule to one member. A card
    // may have six steps, or five when review is left out, but a review block of null is refused,
    // as is a rows key on the card itself. Unchecked may be true or absent, not false. Thumbs need
    // https and cannot be empty, and 12 candidates pass where 13 do not.
    const std::vector<Case> cases{
        {"plain run", run(""), true},
        {"steps array", R"({"type":"run","startedAt":"s","steps":[],"activity":[]})", false},
        {"steps number", R"({"type":"run","startedAt":"s","steps":{"a":1},"activity":[]})", false},
        {"steps empty", R"({"type":"run","startedAt":"s","steps":{},"activity":[]})", true},
        {"seven plan steps", run(seven), false},
        {"plan without rows", run(plan("")), false},
        {"plan empty rows", run(plan(R"(,"rows":[])")), true},
        {"row thumbs https", run(plan(row(R"(,"thumbs":["https://a/b"])"))), true},
        {"row thumbs http", run(plan(row(R"(,"thumbs":["http://a/b"])"))), false},
        {"row thumbs empty", run(plan(row(R"(,"thumbs":[""])"))), false},
        {"four thumbs", run(plan(row(R"(,"thumbs":["https://a","https://b","https://c","https://d"])"))), false},
        {"201 segs", run(plan(row(segs_201))), false},
        {"segs text", run(plan(row(R"(,"segs":["1"])"))), false},
        {"card null", run(R"(,"card":null)"), false},
        {"card", run("," + std::string(R"("card":)") + run_card()), true},
        {"five-step card", run(R"(,"card":)" + run_card({{R"({"id":"review","kind":"cuts","status":"done"},)", ""}})),
         true},
        {"card with rows", run(R"(,"card":)" + run_card({{R"("steps":)", R"("rows":[],"steps":)"}})), false},
        {"card review null", run(R"(,"card":)" + run_card({{R"("steps":)", R"("review":null,"steps":)"}})), false},
        {"voice piece", run(R"(,"card":)" + run_card({{R"("pieces":[])", R"("pieces":[1])"}})), false},
        {"footage part", run(R"(,"card":)" + run_card({{R"("part":null)", R"("part":1)"}})), false},
        {"watching", run(R"(,"card":)" + run_card({{R"("watching":null)", R"("watching":1)"}})), false},
        {"youtube query",
         run(R"(,"card":)" +
             run_card({{R"("youtube":null)", R"("youtube":{"query":"q","taking":null,"searches":0,"videos":[]})"}})),
         false},
        {"youtube ok",
         run(R"(,"card":)" +
             run_card({{R"("youtube":null)", R"("youtube":{"query":null,"taking":null,"searches":0,"videos":[]})"}})),
         true},
        {"found still empty",
         run(R"(,"card":)" +
             run_card({{R"("still":null,"clip":null,"source")", R"("still":"","clip":null,"source")"}})),
         false},
        {"group line text", run(R"(,"card":)" + run_card({{R"("line":"trailer")", R"("line":"intro")"}})), false},
        {"first clip", run(R"(,"card":)" + run_card({{R"("first":null)", R"("first":{"still":null,"clip":1})"}})),
         false},
        {"verdict tier weak", run(R"(,"card":)" + run_card({{R"("tier":null)", R"("tier":"weak")"}})), false},
        {"video", video(shot, part(R"("a","b","c")", 0)), true},
        {"video unchecked true", video(shot, "", R"(,"unchecked":true)"), true},
        {"video unchecked false", video(shot, "", R"(,"unchecked":false)"), false},
        {"shot without page",
         video(R"({"line":0,"part":0,"start":0,"end":1,"url":"u","kind":"image","id":"i",)"
               R"("query":"q","source":"local","by":"b"})",
               ""),
         false},
        {"two queries", video("", part(R"("a","b")", 1)), false},
        {"four queries", video("", part(R"("a","b","c","d")", 1)), false},
        {"13 candidates", video("", part(R"("a","b","c")", 13)), false},
        {"12 candidates", video("", part(R"("a","b","c")", 12)), true},
        {"2000 shots", video(shots_2000, ""), true},
        {"2001 shots", video(shots_2001, ""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsing happens per case, so the two long shot lists are not held as trees at the same
        // time.
        EXPECT_EQ(chats::event_ok(parse(c.event)), c.ok);
    }
}

// A lyric run's card, valid; each edit replaces the first occurrence of a piece of its text.
std::string song_card(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    // Plain text rather than a format, so braces are not doubled here. Several members are null on
    // purpose: they are the places where cases try another value, and they show that null is
    // accepted there.
    std::string card =
        R"({"steps":[{"id":"song","status":"done"},{"id":"voice","status":"done","note":"n"},)"
        R"({"id":"words","status":"running"},{"id":"plan","status":"waiting"},{"id":"render","status":"waiting"}],)"
        R"("song":{"title":"t","artist":"a","duration":180,"lyrics":"lrclib","thumbnail":null,"part":{"from":1,"to":2}},)"
        R"("voice":{"done":1,"total":2,"seconds":null,"download":null,"peaks":[0.5],"vocalPeaks":null},)"
        R"("words":{"lines":[{"text":"la","words":[["la",0.5]]}],"timed":1,"total":1,"moved":0,"out":null},)"
        R"("plan":{"palette":{"dark":"#000000","light":"#FFFFFF","accent":"#ff0000","accent2":"#00ff00"},"why":"w",)"
        R"("scenes":[{"kind":"slide","text":"t"}]},)"
        R"("render":{"frame":0,"frames":10,"seconds":null,"preview":null}})";
    for (const auto& [from, to] : edits) {
        const auto at = card.find(from);
        // Without this check an edit whose text no longer occurs in the card would leave it
        // unchanged, and a refusal case would fail for a reason hard to see.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) card.replace(at, from.size(), to);
    }
    return card;
}

TEST(EventOk, TheSongKindsAndTheSongPlan) {
    // Takes a whole card, so the run around it stays valid and the outcome depends on the edit
    // made to the card.
    const auto lyric_run = [](const std::string& card) {
        return fmt::format(R"({{"type":"lyric-run","startedAt":"s","waiting":"lines","card":{}}})", card);
    };
    // The extra members go after the closing brace of sync, hence the doubled braces around the
    // slot. They begin with a comma.
    const auto lyric_video = [](std::string_view extra) {
        return fmt::format(R"({{"type":"lyric-video","file":"exports/song.mp4","duration":30,"title":"t",)"
                           R"("part":{{"from":0,"to":30}},"scenes":4,"sync":{{"checked":12,"out":1}}{}}})",
                           extra);
    };
    // 61 pairs of word and time. The whole list of pairs in the card is replaced by it, so the
    // line keeps its text and its other members.
    std::string pairs_61 = "[";
    for (int i = 0; i < 61; ++i) pairs_61 += std::string(i ? "," : "") + R"(["la",1])";
    pairs_61 += "]";
    std::string scenes_121 = "[";
    for (int i = 0; i < 121; ++i) scenes_121 += std::string(i ? "," : "") + R"({"kind":"photo","text":"t"})";
    scenes_121 += "]";
    struct Case {
        std::string what, event;
        bool ok;
    };
    // Part and pick must be present even when they hold null. A pick may cover a single line, 4 to
    // 4, but not run backwards from 12 to 4. Line times lie within a day, so 86401 seconds is
    // refused, and an end of 11.5 for a start of 12 is too. A video lies directly in exports. The
    // poster prefix is 23 characters long, so 200001 - 23 letters make a text of 200001. In the
    // card, song and palette may be null as a whole but not lose a member.
    const std::vector<Case> cases{
        {"settings without part", R"({"type":"lyric-settings"})", false},
        {"settings null", R"({"type":"lyric-settings","part":null})", true},
        {"settings best", R"({"type":"lyric-settings","part":"best"})", true},
        {"settings other", R"({"type":"lyric-settings","part":"half"})", false},
        {"lines without pick", R"({"type":"lyric-lines","lines":[]})", false},
        {"lines pick null", R"({"type":"lyric-lines","lines":[{"index":0,"text":"a","start":0}],"pick":null})", true},
        {"pick backwards", R"({"type":"lyric-lines","lines":[],"pick":{"first":12,"last":4}})", false},
        {"pick equal", R"({"type":"lyric-lines","lines":[],"pick":{"first":4,"last":4}})", true},
        // Times a song cannot hold were once kept, and drawn far off the song.
        {"line before the song",
         R"({"type":"lyric-lines","lines":[{"index":0,"text":"a","start":-1e308}],"pick":null})", false},
        {"line a day in", R"({"type":"lyric-lines","lines":[{"index":0,"text":"a","start":86401}],"pick":null})",
         false},
        {"line ending before it starts",
         R"({"type":"lyric-lines","lines":[{"index":0,"text":"a","start":12,"end":11.5}],"pick":null})", false},
        {"line with an end",
         R"({"type":"lyric-lines","lines":[{"index":0,"text":"a","start":12,"end":14}],"pick":null})", true},
        {"video", lyric_video(""), true},
        {"video jpeg poster", lyric_video(R"(,"poster":"data:image/jpeg;base64,/9j/4AA=")"), true},
        {"video png poster", lyric_video(R"(,"poster":"data:image/png;base64,iVBOR=")"), false},
        {"video long poster",
         lyric_video(fmt::format(R"(,"poster":"data:image/jpeg;base64,{}")", std::string(200001 - 23, 'A'))), false},
        {"video in a subfolder",
         R"({"type":"lyric-video","file":"exports/a/song.mp4","duration":30,"title":"t",)"
         R"("part":{"from":0,"to":30},"scenes":4,"sync":{"checked":12,"out":1}})",
         false},
        {"run without card", R"({"type":"lyric-run","startedAt":"s"})", false},
        {"run", lyric_run(song_card()), true},
        {"steps out of order", lyric_run(song_card({{R"("id":"song")", R"("id":"voice")"}})), false},
        {"step pending", lyric_run(song_card({{R"("status":"running")", R"("status":"pending")"}})), false},
        {"long note", lyric_run(song_card({{R"("note":"n")", fmt::format(R"("note":"{}")", std::string(501, 'n'))}})),
         false},
        {"song null",
         lyric_run(song_card({{R"("song":{"title":"t","artist":"a","duration":180,"lyrics":"lrclib",)"
                               R"("thumbnail":null,"part":{"from":1,"to":2}})",
                               R"("song":null)"}})),
         true},
        {"song without thumbnail", lyric_run(song_card({{R"("thumbnail":null,)", ""}})), false},
        {"song thumbnail",
         lyric_run(song_card({{R"("thumbnail":null)", R"("thumbnail":"https://i.ytimg.com/vi/a.jpg")"}})), true},
        {"voice download", lyric_run(song_card({{R"("download":null)", R"("download":"x")"}})), false},
        {"render preview", lyric_run(song_card({{R"("preview":null)", R"("preview":1)"}})), false},
        {"three-element pair", lyric_run(song_card({{R"(["la",0.5])", R"(["la",0.5,1])"}})), false},
        {"number first", lyric_run(song_card({{R"(["la",0.5])", R"([0.5,"la"])"}})), false},
        {"word before the song", lyric_run(song_card({{R"(["la",0.5])", R"(["la",-1e308])"}})), false},
        {"61 pairs", lyric_run(song_card({{R"([["la",0.5]])", pairs_61}})), false},
        {"palette null",
         lyric_run(
             song_card({{R"({"dark":"#000000","light":"#FFFFFF","accent":"#ff0000","accent2":"#00ff00"})", "null"}})),
         true},
        {"palette without accent2", lyric_run(song_card({{R"(,"accent2":"#00ff00")", ""}})), false},
        {"121 scenes", lyric_run(song_card({{R"([{"kind":"slide","text":"t"}])", scenes_121}})), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chats::event_ok(parse(c.event)), c.ok);
    }

    // The typed reading of the song kinds.
    const auto lines =
        chats::read_event(parse(R"({"type":"lyric-lines","lines":[{"index":0,"text":"a","start":1,"end":null},)"
                                R"({"index":1,"text":"b","start":2,"end":3}],"pick":{"first":0,"last":1}})"));
    ASSERT_TRUE(lines);
    const auto& l = std::get<chats::LyricLines>(*lines);
    // The count is asserted before the two lines are indexed.
    ASSERT_EQ(l.lines.size(), 2u);
    // An end of null reads as absent; the second line shows that a stored 3 is kept.
    EXPECT_FALSE(l.lines[0].end);
    EXPECT_EQ(l.lines[1].end, 3.0);
    // Compares the pick as a whole; the extra parentheses keep the comma inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(l.pick, (chats::LinePick{0, 1}));
    const auto video = chats::read_event(parse(lyric_video("")));
    ASSERT_TRUE(video);
    EXPECT_EQ(std::get<chats::LyricVideo>(*video).sync, (chats::SyncCount{12, 1}));
    EXPECT_EQ(chats::type_of(*video), "lyric-video");
    // Each of these lacks a required key or has one of the wrong type: a part without its end, a
    // count written as text, lines that are an object, and a run without a card.
    for (const char* bad : {R"({"type":"lyric-video","file":"f","duration":1,"title":"t","part":{"from":0},)"
                            R"("scenes":1,"sync":{"checked":1,"out":0}})",
                            R"({"type":"lyric-video","file":"f","duration":1,"title":"t","part":{"from":0,"to":1},)"
                            R"("scenes":1,"sync":{"checked":"1","out":0}})",
                            R"({"type":"lyric-lines","lines":{}})", R"({"type":"lyric-run","startedAt":"s"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(chats::read_event(parse(bad)));
    }
}

// Calls the payload checks directly, without an event around them, so a refusal can be put down to
// the payload itself.
TEST(DeepChecks, PayloadsHoldTheirShapeAndLimits) {
    // The summary text carries its own leading comma, so an empty text leaves the key out. That is
    // how the first case differs from the second: absent is refused, null is accepted.
    const auto review = [](std::string_view marks, std::string_view summary) {
        return fmt::format(R"({{"marks":[{}],"fixes":[],"searches":[],"looked":1,"total":2{}}})", marks, summary);
    };
    // Ends in the middle of the object, right after the last key. A case adds the value and the
    // closing brace, which is why one passes "null}" and another an empty text in quotes.
    const std::string mark = R"({"cut":1,"verdict":"weak","why":"w","words":"x","still":)";
    const auto track = [](std::string_view kind, std::string_view source, std::string_view url,
                          std::string_view license, std::string_view rest) {
        // The caller gives source before url, but the text holds url first, so the arguments are
        // passed in that changed order. License is inserted as JSON, not as a quoted text, so that
        // it can be null or an object.
        return fmt::format(R"({{"kind":"{}","track":{{"url":"{}","source":"{}","license":{},"title":"t",)"
                           R"("author":"a","page":null{}}}}})",
                           kind, url, source, license, rest);
    };
    const std::string cc = R"({"code":"cc0","name":"CC0","url":"u"})";
    const std::string fs_url = "https://cdn.freesound.org/previews/1/a.mp3";
    // 120 letters pass and 121 fail, which sets the limit.
    std::string author_120(120, 'a'), author_121(121, 'a'), author_astral;
    // 60 characters of four bytes are 240 bytes but 120 UTF-16 units, just on the limit. This
    // author has to pass, so the length is not measured in bytes.
    for (int i = 0; i < 60; ++i) author_astral += "\xF0\x9F\x8E\xB5";

    struct Case {
        std::string what;
        // Holds the check itself, so reviews and music can share one table and one loop.
        std::function<bool(const json::Value&)> check;
        std::string value;
        bool ok;
    };
    const auto music = [](const json::Value& v) { return chats::deep::trailer_music(v); };
    const auto facts = [](const json::Value& v) { return chats::deep::review_facts(v); };
    // The kind and the source have to agree: a track of kind file comes from source file, a
    // library track does not. Service tracks are held to https, to the right host and to the
    // previews folder, and ".." in an address is refused. The jamendo case has no license and is
    // refused, while an own file passes with null. A duration lies above 0 and goes up to 36000
    // seconds, ten hours; 36000.5 is too long. Own files have lower-case hex digits in their name.
    const std::vector<Case> cases{
        {"review without summary", facts, review("", ""), false},
        {"review with null summary", facts, review("", R"(,"summary":null)"), true},
        {"review summary", facts, review("", R"(,"summary":{"cuts":1,"fixed":0,"stillWeak":1})"), true},
        {"mark still http", facts, review(mark + R"("http://x"})", R"(,"summary":null)"), false},
        {"mark still empty", facts, review(mark + R"(""})", R"(,"summary":null)"), false},
        {"mark still null", facts, review(mark + "null}", R"(,"summary":null)"), true},
        {"mark without still", facts,
         review(R"({"cut":1,"verdict":"weak","why":"w","words":"x"})", R"(,"summary":null)"), false},
        {"auto", music, R"({"kind":"auto"})", true},
        {"auto with track", music, R"({"kind":"auto","track":{}})", false},
        {"own file", music, track("file", "file", "media/music-0123456789ab.mp3", "null", R"(,"duration":36000)"),
         true},
        {"own file upper hex", music, track("file", "file", "media/music-0123456789AB.mp3", "null", R"(,"duration":5)"),
         false},
        {"dotdot", music,
         track("library", "freesound", "https://cdn.freesound.org/previews/../x", cc, R"(,"duration":5)"), false},
        {"freesound", music, track("library", "freesound", fs_url, cc, R"(,"duration":5)"), true},
        {"freesound http", music,
         track("library", "freesound", "http://cdn.freesound.org/previews/a.mp3", cc, R"(,"duration":5)"), false},
        {"freesound other host", music,
         track("library", "freesound", "https://freesound.org/previews/a.mp3", cc, R"(,"duration":5)"), false},
        {"freesound other path", music,
         track("library", "freesound", "https://cdn.freesound.org/sounds/a.mp3", cc, R"(,"duration":5)"), false},
        {"jamendo without license", music,
         track("library", "jamendo", "https://prod-1.storage.jamendo.com/a", "null", R"(,"duration":5)"), false},
        {"duration 0", music, track("library", "freesound", fs_url, cc, R"(,"duration":0)"), false},
        {"duration negative", music, track("library", "freesound", fs_url, cc, R"(,"duration":-1)"), false},
        {"duration too long", music, track("library", "freesound", fs_url, cc, R"(,"duration":36000.5)"), false},
        {"library from own file", music,
         track("library", "file", "media/music-0123456789ab.mp3", "null", R"(,"duration":5)"), false},
        {"file from a service", music, track("file", "freesound", fs_url, cc, R"(,"duration":5)"), false},
        {"empty from", music, track("library", "freesound", fs_url, cc, R"(,"duration":5,"from":"")"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.check(parse(c.value)), c.ok);
    }
    for (const auto& [author, ok] :
         std::vector<std::pair<std::string, bool>>{{author_120, true}, {author_121, false}, {author_astral, true}}) {
        SCOPED_TRACE(author.size());
        // An object with nothing but an author, so its length alone decides the outcome.
        json::Object t;
        t["author"] = author;
        EXPECT_EQ(chats::deep::is_text(t), ok);
    }

    // The extra text is placed behind the status and starts with a comma; an empty one gives the
    // plain step.
    const auto step = [](std::string_view id, std::string_view extra) {
        return fmt::format(R"({{"id":"{}","kind":"cuts","status":"done"{}}})", id, extra);
    };
    // The ids expected by the check, in order. They are invented, which shows that the list comes
    // from the caller.
    const std::vector<std::string_view> six{"a", "b", "c", "d", "e", "f"};
    const std::vector<std::string_view> one{"a"};
    const auto five = parse(
        fmt::format("[{},{},{},{},{}]", step("a", ""), step("b", ""), step("c", ""), step("d", ""), step("e", "")));
    // Five steps do not satisfy a list of six, although their ids match the first five. A list
    // that is allowed to be shorter needs a second call with its own ids.
    EXPECT_FALSE(chats::deep::steps_are(five, six));
    EXPECT_TRUE(chats::deep::steps_are(parse(fmt::format("[{}]", step("a", ""))), one));
    EXPECT_TRUE(
        chats::deep::steps_are(parse(fmt::format("[{}]", step("a", R"(,"labelKey":"run.step.youtubeOnly")"))), one));
    // The key is a known one, accepted among the sayings above, but it does not belong to the run
    // steps, so it is refused as a label.
    EXPECT_FALSE(
        chats::deep::steps_are(parse(fmt::format("[{}]", step("a", R"(,"labelKey":"chat.action.export")"))), one));
    EXPECT_FALSE(chats::deep::steps_are(parse(fmt::format("[{}]", step("b", ""))), one));

    using chats::deep::Named;
    // Patterns cover the whole text: a trailing newline or a twelfth character in a video id is
    // refused. Hex colours take both cases, the file ending does not. The last address has an x
    // where the dot should be, so it fails unless the dot is matched literally.
    const std::vector<std::tuple<Named, std::string, bool>> named{
        {Named::LyricFile, "exports/song.mp4", true},
        {Named::LyricFile, "exports/a/song.mp4", false},
        {Named::LyricFile, "exports/song.MP4", false},
        {Named::LyricFile, "exports/song.mp4\n", false},
        {Named::YoutubeId, "dQw4w9WgXcQ", true},
        {Named::YoutubeId, "dQw4w9WgXcQx", false},
        {Named::Hex, "#A0b1C2", true},
        {Named::Hex, "#A0b1C", false},
        {Named::Ytimg, "https://i.ytimg.com/vi/x.jpg", true},
        {Named::Ytimg, "https://i.ytimgxcom/", false},
    };
    for (const auto& [which, text, ok] : named) {
        SCOPED_TRACE(text);
        EXPECT_EQ(chats::deep::matches(which, text), ok);
    }
}

TEST(ListOf, NumbersUpToTwoHundred) {
    // The tail is added before the closing bracket: numbers(1, ",\"a\"") gives [0,"a"], a list
    // with one item of the wrong type.
    const auto numbers = [](int n, std::string_view tail = "") {
        std::string s = "[";
        for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + std::to_string(i);
        return s + std::string(tail) + "]";
    };
    // The limit lies between 200 and 201 items. An empty list passes, null does not.
    const std::vector<std::pair<std::string, bool>> cases{
        {"[]", true}, {numbers(200), true}, {numbers(201), false}, {numbers(1, ",\"a\""), false}, {"null", false}};
    for (const auto& [text, ok] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(chats::list_of(parse(text), chats::num), ok);
    }
    EXPECT_TRUE(chats::says_key("run.act.check"));
    // The beginning of a known key is not a key itself.
    EXPECT_FALSE(chats::says_key("chat.action"));
}

TEST(ChatFile, WritesOnlyValidChatsAndReadsBadFilesAsOneSentence) {
    kavro_test::TempDir dir;
    const fs::path file = dir / "chats" / "chat-abc123.json";
    // The unknown key holds nested values, so its survival shows that the stored tree is written
    // rather than the typed record.
    const auto doc = parse(chat(HOOK, head_with("unknownKey", R"("unknownKey":[1,{"a":2}])")));
    // The chats folder does not exist yet in the temporary directory; the write has to create it.
    ASSERT_TRUE(chats::write_chat_file(file, doc));
    const auto back = chats::read_chat_file(file);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(json::equal(back->tree, doc)) << "keys the record does not know survive the save";
    EXPECT_EQ(back->record.events.size(), 1u);

    // Taken before the refused save. Comparing the bytes afterwards shows that validation comes
    // before the file is touched.
    const auto saved = kavro_test::slurp(file);
    const auto refused = chats::write_chat_file(file, parse(chat(R"({"type":"hook"})")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The chat was not saved: event 1 is damaged.");
    EXPECT_EQ(kavro_test::slurp(file), saved);

    struct Case {
        std::string name, bytes, message;
    };
    // Text that cannot be parsed gets one shared sentence, including an empty file and 100000
    // nested arrays, which have to be refused without exhausting the stack. JSON that parses but
    // breaks a rule names that rule instead.
    const std::vector<Case> cases{
        {"truncated", saved.substr(0, saved.size() / 2), "The chat file is damaged: it is not whole JSON."},
        {"hostile", chat(R"({"type":"hook"})"), "The chat file is damaged: event 1 is damaged."},
        {"deep", std::string(100000, '[') + std::string(100000, ']'),
         "The chat file is damaged: it is not whole JSON."},
        {"empty", "", "The chat file is damaged: it is not whole JSON."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_test::put(dir / c.name, c.bytes);
        const auto r = chats::read_chat_file(dir / c.name);
        // The message below exists just for a failed read, so an accepted file ends the test here.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, c.message);
    }
    {
        // A 100 MB file is refused by its size, before it is read.
        std::FILE* f = std::fopen((dir / "huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Extends the empty file to 100 MB without writing the content, which is cheap where the
        // file system keeps sparse files.
        ASSERT_EQ(::ftruncate(::fileno(f), 100ll << 20), 0);
        std::fclose(f);
        const auto r = chats::read_chat_file(dir / "huge");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), (chats::ChatError{chats::ChatError::Code::TooLarge,
                                               "The chat file is larger than 64 MB and was not opened."}));
    }
    {
        // 40 MB of tiny numbers, under the size bound: once a tree of a gigabyte, now refused as the parse grows.
        std::string numbers = "[0";
        // Two bytes per number, 20 x 1048576 of them, make about 42 million bytes. The file passes
        // the size bound of 64 MB, so the refusal must come from the number of values. The message
        // differs from the one above while the code is the same.
        for (std::size_t i = 0; i < (20u << 20); ++i) numbers += ",1";
        numbers += "]";
        kavro_test::put(dir / "numbers", numbers);
        const auto r = chats::read_chat_file(dir / "numbers");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), (chats::ChatError{chats::ChatError::Code::TooLarge,
                                               "The chat file holds more than a chat can and was not opened."}));
    }
    // Compares code and message together: a missing file counts as unreadable, not as damaged.
    EXPECT_EQ(chats::read_chat_file(dir / "missing").error(),
              (chats::ChatError{chats::ChatError::Code::Unreadable, "The chat file could not be read."}));

    // A chat of most conversation kinds, as the assistant leaves it.
    const auto sample = chats::read_chat_file(fs::path(kavro_test::paths::CORE_DATA) / "chat-sample.json");
    ASSERT_TRUE(sample) << sample.error();
    // Asserted as read first, as a failed load has no record to look into.
    EXPECT_EQ(sample->record.project_id, "trip-2024");
    EXPECT_TRUE(sample->record.pinned);
    EXPECT_EQ(sample->record.events.size(), 11u);
}

// Runs in the child process until it is killed and never returns. Alternating between two chats
// means that nearly every moment of the kill falls into a replacement of one content by the other.
[[noreturn]] void write_forever(const fs::path& file, const json::Value& a, const json::Value& b, int progress) {
    for (std::uint64_t i = 0;; ++i) {
        // Leaves with _exit, so the child does not run the exit handlers and destructors it
        // inherited from the test. The codes 3 and 4 tell a failed save from a failed progress
        // report.
        if (!chats::write_chat_file(file, i % 2 == 0 ? a : b)) _exit(3);
        char byte = 1;
        // One byte per finished write lets the parent count the writes before it kills.
        if (::write(progress, &byte, 1) != 1) _exit(4);
    }
}

TEST(ChatFileCrash, AWriteKilledAtAnyMomentLeavesAWholeChat) {
    kavro_test::TempDir dir(kavro_test::crash::fast_base());
    const fs::path project = dir / "trip-2024";
    const fs::path file = project / "chats" / "chat-abc123.json";
    // Made up front, so the child spends its time on replacing the file and the first kill cannot
    // fall before the folder exists.
    fs::create_directories(file.parent_path());
    const auto a = parse(chat(HOOK));
    // 300 replies make the second chat far longer than the first, so a mixture of old and new
    // bytes could not pass for either of them. The number stays within what a chat may hold.
    std::string many;
    for (int i = 0; i < 300; ++i) many += (i ? "," : "") + std::string(AGENT);
    const auto b = parse(chat(many));
    // A whole chat is in place before the first round, so a child killed during its very first
    // write still leaves something to read.
    ASSERT_TRUE(chats::write_chat_file(file, a));

    std::random_device device;
    const unsigned seed = device();
    // A failure prints the seed, which repeats the chosen delays; the exact moment of the kill
    // still depends on the scheduler.
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    // Up to three finished writes and then up to 2000 microseconds: the count picks which chat is
    // being replaced, the delay picks the point within the write.
    std::uniform_int_distribution<int> writes_before(0, 3);
    std::uniform_int_distribution<int> extra_us(0, 2000);
    const int rounds = kavro_test::crash::rounds();
    for (int round = 0; round < rounds; ++round) {
        const int status =
            kavro_test::crash::kill_after([&](int progress) { write_forever(file, a, b, progress); },
                                          writes_before(random), std::chrono::microseconds(extra_us(random)));
        // The child must have died by a signal. If it left by itself, the exit code tells whether
        // the save or the progress report failed, and the round proved nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        const auto r = chats::read_chat_file(file);
        ASSERT_TRUE(r) << "round " << round << ": " << r.error();
        // Either chat is right, as the kill may fall before or after the replacement. A file that
        // parses but equals neither would be a mixture and fails here. The same file goes on into
        // the next round, with whatever the killed write left beside it.
        ASSERT_TRUE(json::equal(r->tree, a) || json::equal(r->tree, b)) << "round " << round;
    }
    // What the killed writes left goes with the project's next sweep, once old enough to be nobody's write.
    const auto later = fs::file_time_type::clock::now() + 2 * kavro_os::ABANDONED_AFTER;
    (void)kavro_core::store::sweep_leftovers(project, later);
    // The sweep was given a time well past the age limit, so temporary files from the killed
    // writes count as abandoned although they are seconds old. None may remain next to the chat.
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        EXPECT_FALSE(kavro_os::is_temp_name(e.path().filename().string())) << e.path();
    }
}

}  // namespace
