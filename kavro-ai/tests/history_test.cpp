#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <string>

#include "kavro_ai/history.h"
#include "kavro_ai/jstext.h"

namespace history_test {

namespace bj = boost::json;
namespace ch = kavro_core::chats;
using namespace kavro_ai;
using history::HistoryEntry;

ch::Agent agent(std::string turn, std::string text, std::vector<ch::AgentTool> tools, std::optional<double> edits) {
    ch::Agent a;
    a.turn = std::move(turn);
    a.text = std::move(text);
    a.tools = std::move(tools);
    a.edits = edits;
    a.state = "done";
    return a;
}

ch::ChatRecord record(std::vector<ch::ChatEvent> events) {
    ch::ChatRecord r;
    r.version = 2;
    r.id = "c1";
    r.title = "A chat";
    r.events = std::move(events);
    return r;
}

TEST(History, MessagesRepliesAndNotesInOrderWithOwnerNumbers) {
    ch::User first{"  make   it\nbigger ", bj::parse(R"({"name":"script.txt","words":120})"), std::nullopt, {}, {}};
    auto r = record({first, ch::AiText{"Sure.", {}, {}},
                     agent("t1", "", {{"set_captions", "Captions on", true}, {"get_cut", "No such cut", false}}, 1),
                     ch::Hook{"What if?", {}, {}, "q", "w"}, ch::User{"next", {}, {}, {}, {}}, ch::Voice{}});
    const auto entries = history::history_entries(r, 5);  // the voice card is not among the first five
    const std::vector<HistoryEntry> want{
        {1, "make it bigger (attached script script.txt, 120 words)", "owner"},
        {std::nullopt, "Sure.", "kavro"},
        {std::nullopt, "[set_captions: Captions on]\n[get_cut: No such cut]", "kavro"},
        {std::nullopt, "Hook (title cards of the trailer intro, not spoken): What if?", "note"},
        {2, "next", "owner"},
    };
    EXPECT_EQ(entries, want);
    const std::string two = jstext::stringify(history::entries_json({want[0], want[1]}));
    EXPECT_EQ(two, R"j([{"role":"owner","n":1,"text":"make it bigger (attached script script.txt, 120 words)"},)j"
                   R"({"role":"kavro","text":"Sure."}])");
}

TEST(History, BoundedByCountThenBySize) {
    const auto messages = [](std::size_t n, std::size_t chars) {
        std::vector<ch::ChatEvent> events;
        for (std::size_t i = 0; i < n; ++i) events.emplace_back(ch::User{std::string(chars, 'a'), {}, {}, {}, {}});
        return record(std::move(events));
    };
    const auto thirty = history::history_entries(messages(30, 10), 30);
    ASSERT_EQ(thirty.size(), 30u);
    EXPECT_EQ(thirty[0].n, 1u);

    const auto more = history::history_entries(messages(31, 10), 31);
    ASSERT_EQ(more.size(), 31u);
    EXPECT_EQ(more[0], (HistoryEntry{std::nullopt, "(earlier messages left out)", "note"}));
    EXPECT_EQ(more[1].n, 2u);

    // 30 messages of 2,000 units are far over the size limit: the oldest go until the rest fit.
    const auto big = history::history_entries(messages(30, 2000), 30);
    ASSERT_GT(big.size(), 1u);
    EXPECT_LT(big.size(), 30u);
    EXPECT_EQ(big[0].text, "(earlier messages left out)");
    EXPECT_EQ(big.back().n, 30u);
    std::vector<HistoryEntry> rest(big.begin() + 1, big.end());
    EXPECT_LE(jstext::stringify(history::entries_json(rest)).size(), 39'900u);

    // One reply alone over the limit leaves only the note.
    std::vector<ch::AgentTool> tools(200, ch::AgentTool{"get_cut", std::string(300, 's'), true});
    const auto huge = history::history_entries(record({agent("t1", "x", tools, 1)}), 1);
    EXPECT_EQ(huge, (std::vector<HistoryEntry>{{std::nullopt, "(earlier messages left out)", "note"}}));
}

TEST(History, NotesOfEveryEventKind) {
    ch::Questions answered;
    answered.answers = ch::Answers{"9:16", "stock", "fade", std::string("on"), {}, {}};
    ch::Review failed;
    failed.by = "ai";
    failed.state = "failed";
    ch::Review done;
    done.by = "owner";
    done.state = "done";
    done.review = bj::parse(R"({"summary":{"cuts":12,"fixed":3}})");
    ch::Review other = done;
    other.state = "running";
    ch::Video video;
    video.duration = 125.9;
    video.cuts = 14;
    video.weak = 2;
    ch::Run ended;
    ended.ended_at = "t";
    ch::LyricRun waiting;
    waiting.ended_at = "t";
    waiting.waiting = "lines";
    ch::LyricVideo lyric;
    lyric.duration = 61;
    lyric.title = "Song";
    lyric.scenes = 4;
    lyric.sync = {10, 1};
    const struct {
        ch::ChatEvent event;
        std::optional<std::string> note;
    } cases[] = {
        {ch::Questions{}, "Questions: unanswered"},
        {answered, "Questions: 9:16 · stock · fade · cinematic hook on"},
        {ch::Trailer{10, bj::parse(R"({"kind":"auto"})"), true}, "Trailer: 10 s, music chosen by Kavro AI"},
        {ch::Trailer{15, bj::parse(R"({"kind":"library","track":{"title":"Rise"}})"), false},
         "Trailer: 15 s, music \"Rise\" (not decided yet)"},
        {ch::Trailer{5, nullptr, true}, "Trailer: 5 s, music \"\""},
        {ch::Voice{}, "Voice card: open"},
        {ch::Voice{"yes", "Aria", {}}, "Voice card: Aria"},
        {ch::Run{}, "Video run: stopped"},
        {ended, "Video run: ended"},
        {video, "Video made: 2:05, 14 cuts, 2 weak"},
        {ch::Error{"  it   broke ", {}, {}, {}}, "Error: it broke"},
        {failed, "Review & fix (by you): failed"},
        {done, "Review & fix (by the owner): watched 12 cuts, fixed 3, 0 still weak"},
        {other, "Review & fix (by the owner): stopped before it ended"},
        {ch::LyricSettings{}, "Song settings: unanswered"},
        {ch::LyricLines{{}, ch::LinePick{2, 5}}, "Song lines: lines 3\u20136"},
        {ch::LyricLines{}, "Song lines: not chosen yet"},
        {ch::LyricRun{}, "Lyric video run: stopped"},
        {waiting, "Lyric video run: waiting for the lines"},
        {lyric, "Lyric video made: 1:01 of \"Song\", 4 scenes, 1 words out of sync"},
        {ch::User{"hi", {}, {}, {}, {}}, std::nullopt},
        {ch::AiText{"hi", {}, {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.value_or("(none)"));
        EXPECT_EQ(history::note_for(c.event), c.note);
    }
}

TEST(StateBlock, FactsEditsAndTheirAbsence) {
    ch::Agent undone = agent("t1", "", {{"use_candidate", "Cut 2 shows p4", true}}, 1);
    undone.undone = true;
    auto r = record({undone, agent("t2", "", {{"get_cut", "x", true}}, 0),
                     agent("t3", "", {{"set_captions", "On", true}, {"get_cut", "no", false}, {"a", "b", true}}, 2),
                     agent("t4", "", {}, 1), agent("t5", "", {}, 1), agent("now", "", {}, 5)});
    const auto edits = history::agent_edits(r, "now");
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0], (history::AgentEdit{"", 1, 4, false}));
    EXPECT_EQ(edits[2], (history::AgentEdit{"On; b", 3, 2, false}));
    EXPECT_EQ(edits[3], (history::AgentEdit{"Cut 2 shows p4", 4, 0, true}));

    history::StateInput in;
    in.turn = "now";
    in.record = &r;
    EXPECT_EQ(jstext::stringify(history::state_block(in)),
              R"({"project":"A chat","video":"none yet","voiceSaved":null,"busy":"none","agentEdits":[)"
              R"({"reply":1,"summary":"","undone":false},{"reply":2,"summary":"","undone":false},)"
              R"({"reply":3,"summary":"On; b","undone":false}]})");

    facts::Facts f;
    f.source = "saved";
    f.format = "9:16 · 1080p";
    f.duration = 12.5;
    f.lines.resize(2);
    for (std::uint32_t i = 1; i <= 150; ++i) {
        facts::CutFact c;
        c.cut = i;
        c.weak = true;
        f.cuts.push_back(c);
    }
    in.facts = f;
    in.project = "Mine";
    in.busy = history::Busy::Export;
    in.voice_saved = true;
    const auto s = history::state_block(in);
    EXPECT_EQ(s.at("project"), "Mine");
    EXPECT_EQ(s.at("busy"), "export");
    EXPECT_EQ(s.at("voiceSaved"), true);
    const auto& v = s.at("video").as_object();
    EXPECT_EQ(v.at("seconds"), 12.5);
    EXPECT_EQ(v.at("lines"), 2);
    EXPECT_EQ(v.at("cuts"), 150);
    EXPECT_EQ(v.at("weakCuts").as_array().size(), 100u);
    EXPECT_TRUE(v.at("weakCuts").as_array()[99].is_int64());
    EXPECT_EQ(v.at("transitions"), "unknown (saved state)");
    EXPECT_EQ(v.at("source"), "saved");
}

}  // namespace history_test
