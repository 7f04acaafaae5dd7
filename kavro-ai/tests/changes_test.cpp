#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kavro_ai/changes.h"
#include "kavro_ai/tools/bridge.h"

namespace changes_test {

namespace json = boost::json;
using namespace kavro_ai::changes;
using kavro_ai::tools::CallQueue;
using kavro_ai::tools::ToolBridge;
using kavro_ai::tools::ToolHost;
using kavro_ai::tools::ToolOutcome;
using kavro_core::model::Visual;
using namespace std::chrono_literals;

Items cuts(int n) {
    Items items;
    for (int i = 0; i < n; ++i) {
        Item it;
        it.start = i * 2.0;
        it.end = i * 2.0 + 2.0;
        it.edit_shot().visual = Visual{"p" + std::to_string(i + 1), "image", {}};
        items.push_back(std::move(it));
    }
    return items;
}

std::string picture(const Items& items, std::size_t i) {
    const auto* v = items[i].shot().visual.get();
    return v != nullptr ? v->id : "";
}

// The project as the chat tools see it, and the tools that edit it on the UI thread: each editing tool files what it
// changed under the turn it belongs to.
struct Project {
    Items items = cuts(5);
    std::optional<Value> captions;
};
struct FakeChatTools : ToolHost {
    Project& project;
    TurnChanges& record;
    std::string turn;
    FakeChatTools(Project& p, TurnChanges& r, std::string t) : project(p), record(r), turn(std::move(t)) {}

    ToolOutcome call(std::string_view name, const json::value& args) override {
        const Items before = project.items;
        if (name == "use_candidate") {
            const auto at = static_cast<std::size_t>(args.at("cut").to_number<double>()) - 1;
            if (at >= project.items.size()) return ToolOutcome::fail("There is no such cut.");
            project.items.edit(at).edit_shot().visual =
                Visual{std::string(args.at("candidateId").as_string()), "image", {}};
        } else if (name == "set_transitions") {
            const auto at = static_cast<std::size_t>(args.at("cut").to_number<double>()) - 1;
            kavro_core::json::set(project.items.edit(at).extra, "transitionIn",
                                  json::object{{"type", args.at("type")}, {"duration", 0.5}});
        } else if (name == "set_captions") {
            auto before_captions = project.captions;
            json::object settings = project.captions ? project.captions->as_object() : json::object{};
            settings["on"] = args.at("on");
            project.captions = Value(settings);
            std::vector<Change> list;
            list.push_back({Change::Captions{before_captions, project.captions}});
            record.add(turn, std::move(list));
            return ToolOutcome::done(nullptr, "Captions are on");
        }
        record.add(turn, diff_items(before, project.items));
        return ToolOutcome::done(nullptr, "done");
    }
};

// A stand-in provider: a turn that makes three edits, then one more call after the turn was cancelled.
std::vector<ToolOutcome> scripted_turn(const ToolBridge& bridge, std::promise<void>& three_done,
                                       std::future<void>& cancelled) {
    std::vector<ToolOutcome> outcomes;
    for (const char* call :
         {R"(["use_candidate",{"cut":2,"candidateId":"p9"}])",
          R"(["set_transitions",{"scope":"cut","type":"dissolve","cut":3}])", R"(["set_captions",{"on":true}])"}) {
        const auto c = json::parse(call).as_array();
        outcomes.push_back(bridge.call_checked(c[0].as_string(), c[1], 1h));
    }
    three_done.set_value();
    cancelled.wait();
    outcomes.push_back(bridge.call_checked("use_candidate", json::parse(R"({"cut":1,"candidateId":"late"})"), 1h));
    return outcomes;
}

TEST(ReplyUndo, AScriptedTurnOfThreeEditsIsUndoneAndRedoneAsOneReply) {
    Project project;
    const Project original = project;
    TurnChanges record;
    FakeChatTools tools(project, record, "turn-1");
    auto [bridge, queue] = ToolBridge::make();
    std::promise<void> three_done, cancel;
    auto three = three_done.get_future();
    auto cancelled = cancel.get_future();
    auto turn =
        std::async(std::launch::async, [&, b = bridge.clone()] { return scripted_turn(b, three_done, cancelled); });
    while (three.wait_for(0s) != std::future_status::ready) {
        queue.serve(tools);  // the UI thread's frames
        std::this_thread::yield();
    }
    bridge.stop();  // the owner cancels the turn
    cancel.set_value();
    const auto outcomes = turn.get();
    EXPECT_EQ(queue.serve(tools), 0U) << "the call after the cancel never reaches the project";
    ASSERT_EQ(outcomes.size(), 4U);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(outcomes[static_cast<std::size_t>(i)].ok) << i;
    EXPECT_EQ(outcomes[3].summary, "Stopped.");

    EXPECT_EQ(picture(project.items, 1), "p9");
    ASSERT_EQ(record.replies.size(), 1U);
    const auto& reply = record.replies.at("turn-1");
    ASSERT_EQ(reply.size(), 3U) << "three steps filed under the one reply";
    const Project edited = project;

    // "Undo this reply": one edit of the cuts and one of the captions.
    const Applied undone = apply_changes(project.items, reply, Direction::Undo);
    const CaptionsApplied captions = apply_caption_changes(project.captions, reply, Direction::Undo);
    EXPECT_EQ(undone.done, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_TRUE(undone.skipped.empty());
    EXPECT_TRUE(captions.put_back);
    EXPECT_TRUE(undone.items == original.items);
    EXPECT_FALSE(captions.captions.has_value());

    // Redo gives back what the reply left.
    const Applied redone = apply_changes(undone.items, reply, Direction::Redo);
    EXPECT_TRUE(redone.items == edited.items);
    EXPECT_EQ(apply_caption_changes(captions.captions, reply, Direction::Redo).captions, edited.captions);
}

TEST(ReplyUndo, WhatWasChangedSinceIsLeftAlone) {
    const Items before = cuts(5);
    Items after = before;
    after.edit(2).edit_shot().visual = Visual{"p7", "image", {}};
    after.edit(3).edit_shot().visual = Visual{"p8", "image", {}};
    kavro_core::json::set(after.edit(3).extra, "transitionIn", json::object{{"type", "blur"}});
    const auto changes = diff_items(before, after);
    ASSERT_EQ(changes.size(), 3U);

    Items now = after;
    now.edit(2).edit_shot().visual = Visual{"owner", "image", {}};  // the owner chose another picture for cut 3
    now.edit(3).start += 0.5;                                       // and moved cut 4
    const Applied undone = apply_changes(now, changes, Direction::Undo);
    EXPECT_TRUE(undone.done.empty());
    EXPECT_EQ(undone.skipped, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(picture(undone.items, 2), "owner");

    // One change put back and one refused on the same cut: listed only as skipped.
    Items partly = after;
    kavro_core::json::set(partly.edit(3).extra, "transitionIn", json::object{{"type", "spin"}});
    const Applied mixed = apply_changes(partly, changes, Direction::Undo);
    EXPECT_EQ(mixed.done, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(mixed.skipped, (std::vector<std::uint32_t>{4}));
}

TEST(ReplyUndo, WhatADiffRecords) {
    struct Case {
        const char* what;
        void (*edit)(Items&);
        std::size_t changes;
    };
    const Case cases[] = {
        {"another picture",
         [](Items& i) {
             i.edit(2).edit_shot().visual = Visual{"x", "image", {}};
         },
         1},
        {"only the footage offset", [](Items& i) { i.edit(2).edit_shot().video_offset = 3; }, 0},
        {"the weak flag", [](Items& i) { kavro_core::json::set(i.edit(2).extra, "weak", true); }, 1},
        {"the chosen flag alone", [](Items& i) { kavro_core::json::set(i.edit(2).extra, "chosen", true); }, 0},
        {"a transition's other keys",
         [](Items& i) {
             kavro_core::json::set(i.edit(1).extra, "transitionIn", json::object{{"ease", "in"}});
         },
         0},
        {"a transition added",
         [](Items& i) {
             kavro_core::json::set(i.edit(1).extra, "transitionIn", json::object{{"type", "blur"}});
         },
         1},
        {"picture and transition on one cut",
         [](Items& i) {
             i.edit(1).edit_shot().visual = std::nullopt;
             kavro_core::json::set(i.edit(1).extra, "transitionIn", json::object{{"type", "blur"}});
         },
         2},
        {"a cut added", [](Items& i) { i.push_back(Item{}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Items before = cuts(4);
        Items after = before;
        c.edit(after);
        const auto changes = diff_items(before, after);
        ASSERT_EQ(changes.size(), c.changes);
        if (c.changes == 2) {
            EXPECT_TRUE(std::holds_alternative<Change::Picture>(changes[0].what)) << "the picture comes first";
            EXPECT_EQ(std::get<Change::Picture>(changes[0].what).cut, 2U);
        }
    }
    TurnChanges record;
    record.add("t", {});
    EXPECT_TRUE(record.replies.empty()) << "a reply that changed nothing has no entry";
}

TEST(ReplyUndo, SameTransitionAndSameCaptions) {
    const auto v = [](const char* text) { return std::optional<Value>(json::parse(text)); };
    EXPECT_TRUE(same_transition(v("{}"), std::nullopt));
    EXPECT_TRUE(same_transition(v(R"({"type":"blur","x":1})"), v(R"({"type":"blur"})")));
    EXPECT_FALSE(same_transition(v(R"({"type":"blur","duration":0.5})"), v(R"({"type":"blur","duration":0.5000001})")));
    EXPECT_FALSE(same_transition(v(R"({"type":"blur"})"), v(R"({"type":"spin"})")));
    EXPECT_TRUE(same_captions(v(R"({"on":true,"heard":[1],"x":null})"), v(R"({"on":true})")));
    EXPECT_FALSE(same_captions(std::nullopt, v("{}")));
    EXPECT_TRUE(same_captions(v("[1]"), std::nullopt)) << "what is no object counts as no settings";

    // Two caption changes of one reply go back to the first one's before; a hand edit since puts nothing back.
    std::vector<Change> reply;
    reply.push_back({Change::Captions{v(R"({"on":false})"), v(R"({"on":true})")}});
    reply.push_back({Change::Captions{v(R"({"on":true})"), v(R"({"on":true,"size":2})")}});
    EXPECT_EQ(apply_caption_changes(v(R"({"on":true,"size":2})"), reply, Direction::Undo).captions,
              v(R"({"on":false})"));
    const auto by_hand = apply_caption_changes(v(R"({"on":true,"size":3})"), reply, Direction::Undo);
    EXPECT_FALSE(by_hand.put_back);
    EXPECT_TRUE(by_hand.changed_since);
    EXPECT_EQ(by_hand.captions, v(R"({"on":true,"size":3})"));
}

}  // namespace changes_test
