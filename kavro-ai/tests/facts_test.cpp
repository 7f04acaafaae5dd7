#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <limits>
#include <string>

#include "kavro_ai/facts.h"
#include "kavro_ai/jstext.h"
#include "kavro_core/chats.h"

namespace facts_test {

namespace bj = boost::json;
namespace ch = kavro_core::chats;
using namespace kavro_ai::facts;

ch::Video video(std::string_view shots, std::string_view parts, double lines) {
    ch::Video v;
    v.format = "9:16";
    v.duration = 30.456;
    v.lines = lines;
    const auto shot_list = bj::parse(shots);
    const auto part_list = bj::parse(parts);
    for (const auto& s : shot_list.as_array()) v.shots.push_back(s);
    for (const auto& p : part_list.as_array()) v.parts.push_back(p);
    return v;
}

ch::ChatRecord record(std::vector<ch::ChatEvent> events) {
    ch::ChatRecord r;
    r.events = std::move(events);
    return r;
}

const char* PARTS =
    R"([{"line":0,"words":"Spices","kind":"line","brief":{"show":"a shelf","queries":["", 3, "spice", "jar"]},
   "candidates":[{"id":"c1","kind":"video","source":"pexels","by":"A","score":7,"tier":"Strong","keep":true,
                  "hasText":false,"reason":"fits","query":"q","url":"u"},{"id":"c2","tier":""},{"id":"c3"},{"id":"c4"},
                  {"id":"c5"},{"id":"c6"},{"id":"c7"},{"id":"c8"},{"id":"c9"}]},
  {"line":0,"words":"on a shelf"},{"line":1,"words":7}])";

TEST(SavedFacts, RebuiltFromTheNewestVideoRecord) {
    EXPECT_FALSE(facts_from_record(record({ch::User{"hi", {}, {}, {}, {}}})));
    const auto older = video(R"([])", R"([])", 1);
    const auto newer = video(R"([
        {"part":0,"line":0,"id":"x1","kind":"video","source":"pexels","by":"Ann","score":6.5,"query":"spice",
         "url":"t","page":"p","start":12.3456,"end":0.125,"weak":true},
        {"line":1,"id":"","kind":"image","start":2,"end":3},
        {"part":-1,"line":5,"id":"x3","kind":"image","weak":"yes"},
        {"part":1,"line":0,"id":"x4"}])",
                             PARTS, 3);
    const auto f = facts_from_record(record({older, ch::User{"hi", {}, {}, {}, {}}, newer}));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->source, "saved");
    EXPECT_EQ(f->format, "9:16");
    EXPECT_EQ(f->duration, 30.46);
    EXPECT_FALSE(f->transitions || f->captions);
    ASSERT_EQ(f->lines.size(), 3u);
    EXPECT_EQ(f->lines[0], (LineFact{"Spices on a shelf", {1, 4}, 1}));
    EXPECT_EQ(f->lines[1], (LineFact{"", {2}, 2}));
    EXPECT_EQ(f->lines[2], (LineFact{"", {}, 3}));
    ASSERT_EQ(f->cuts.size(), 4u);
    const auto& a = f->cuts[0];
    EXPECT_EQ(a.part, 0.0);
    EXPECT_EQ(a.words, "Spices");
    EXPECT_EQ(a.start, 12.35);
    EXPECT_EQ(a.end, 0.13);
    EXPECT_TRUE(a.weak);
    ASSERT_TRUE(a.picture);
    EXPECT_EQ(a.picture->kind, "video");
    EXPECT_EQ(a.picture->score, 6.5);
    EXPECT_EQ(a.picture->page, "p");
    EXPECT_FALSE(a.picture->tier || a.picture->license);
    EXPECT_EQ(f->cuts[1].part, 0.0) << "a shot without a part takes part 0";
    EXPECT_FALSE(f->cuts[1].picture) << "an empty id is no picture";
    EXPECT_EQ(f->cuts[1].start, 2);
    EXPECT_FALSE(f->cuts[2].part);
    EXPECT_EQ(f->cuts[2].words, "");
    EXPECT_EQ(f->cuts[2].kind, "line");
    EXPECT_EQ(f->cuts[2].line, 6) << "line 6 of 3 is kept but listed under no line";
    EXPECT_EQ(f->cuts[2].picture->kind, "photo");
    EXPECT_FALSE(f->cuts[2].weak);
    EXPECT_EQ(f->cuts[3].kind, "line") << "a part without a kind";

    EXPECT_EQ(kavro_ai::jstext::stringify(lines_json(f->lines)),
              R"([{"line":1,"text":"Spices on a shelf","cuts":[1,4]},{"line":2,"text":"","cuts":[2]},)"
              R"({"line":3,"text":"","cuts":[]}])");
}

TEST(SavedFacts, LineCountsThatGiveNoLines) {
    for (const double lines : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(lines);
        const auto f = facts_from_record(record({video(R"([{"line":0}])", "[]", lines)}));
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->lines.empty());
        EXPECT_EQ(f->cuts.size(), 1u);
    }
    const std::string astral = "\U0001F600";
    std::string words;
    for (int i = 0; i < 150; ++i) words += astral;  // 300 units
    const auto parts = bj::array{bj::object{{"line", 0}, {"words", words}}};
    const auto f = facts_from_record(record({video("[]", bj::serialize(parts), 1)}));
    EXPECT_EQ(f->lines[0].text.size(), 100u * 4) << "cut at 200 units between whole characters";
}

TEST(SavedFacts, CutDetailWithCandidatesAndBrief) {
    const auto r = record({video(R"([{"part":0,"line":0,"id":"x1"},{"part":2,"line":1},{"part":9}])", PARTS, 2)});
    EXPECT_FALSE(cut_detail_saved(r, 0));
    EXPECT_FALSE(cut_detail_saved(r, 4));
    EXPECT_FALSE(cut_detail_saved(record({}), 1));
    const auto d = cut_detail_saved(r, 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cut, 1u);
    EXPECT_EQ(d->line, 1);
    EXPECT_EQ(d->picture->id, "x1");
    ASSERT_EQ(d->candidates.size(), 6u);
    EXPECT_EQ(d->candidates[5].id, "c6");
    const auto& c = d->candidates[0];
    EXPECT_EQ(c.kind, "video");
    EXPECT_EQ(c.tier, "Strong");
    EXPECT_EQ(c.keep, true);
    EXPECT_EQ(c.has_text, false);
    EXPECT_EQ(c.reason, "fits");
    EXPECT_EQ(c.page, "");
    EXPECT_FALSE(d->candidates[1].tier) << "an empty tier is absent";
    ASSERT_TRUE(d->brief);
    EXPECT_EQ(d->brief->show, "a shelf");
    EXPECT_EQ(d->brief->searches, (std::vector<std::string>{"spice", "jar"}));
    EXPECT_FALSE(cut_detail_saved(r, 2)->brief) << "part 2 has no brief";
    EXPECT_TRUE(cut_detail_saved(r, 3)->candidates.empty()) << "no part 9";
    EXPECT_EQ(cut_detail_saved(r, 3)->line, 1);
}

TEST(SavedFacts, BriefAndNumberReads) {
    EXPECT_FALSE(brief_of(nullptr));
    const auto no_brief = bj::parse(R"({"words":"x"})");
    EXPECT_FALSE(brief_of(&no_brief));
    const auto odd = bj::parse(R"({"brief":"text"})");
    EXPECT_EQ(brief_of(&odd), Brief{});
    EXPECT_EQ(num_of(bj::parse(R"({"a":3})"), "a"), 3);
    EXPECT_EQ(num_of(bj::parse(R"({"a":-3.5})"), "a"), -3.5);
    EXPECT_EQ(num_of(bj::parse(R"({"a":"3"})"), "a"), 0);
    EXPECT_EQ(num_of(bj::parse(R"([3])"), "a"), 0);
    EXPECT_EQ(num_of(bj::parse(R"({"a":18446744073709551615})"), "a"), 18446744073709551615.0);
}

}  // namespace facts_test
