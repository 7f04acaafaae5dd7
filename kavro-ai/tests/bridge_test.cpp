#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kavro_ai/tools/bridge.h"

namespace bridge_test {

namespace json = boost::json;
using namespace kavro_ai::tools;
using namespace std::chrono_literals;

// The UI side: records each call it runs and answers with the call's name.
struct RecordingHost : ToolHost {
    std::vector<std::string> ran;
    ToolOutcome call(std::string_view name, const json::value& args) override {
        ran.emplace_back(name);
        return ToolOutcome::done(args, std::string("ran ") + std::string(name));
    }
};

// Serves the queue, as the UI thread does once a frame, until the caller's answer is ready.
ToolOutcome serve_until(std::future<ToolOutcome>& answer, CallQueue& queue, ToolHost& host) {
    while (answer.wait_for(0s) != std::future_status::ready) {
        queue.serve(host);
        std::this_thread::yield();
    }
    return answer.get();
}

TEST(ToolBridge, ACheckedCallRunsOnTheServingThreadAndIsAnswered) {
    auto [bridge, queue] = ToolBridge::make();
    RecordingHost host;
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id turn;
    auto answer = std::async(std::launch::async, [&, b = bridge.clone()] {
        turn = std::this_thread::get_id();
        return b.call_checked("get_cut", json::parse(R"({"cut":3})"), 1h);
    });
    const ToolOutcome out = serve_until(answer, queue, host);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.summary, "ran get_cut");
    EXPECT_EQ(out.data, json::parse(R"({"cut":3})"));
    EXPECT_EQ(host.ran, std::vector<std::string>{"get_cut"});
    EXPECT_NE(turn, ui);
    EXPECT_TRUE(bridge.used());
}

TEST(ToolBridge, RefusedCallsNeverReachTheProject) {
    struct Case {
        const char* what;
        const char* name;
        const char* args;
        bool stop_first;
        const char* error;
    };
    const Case cases[] = {
        {"a name outside the table", "rm_rf", "{}", false, "Only the Kavro AI tools can be used here."},
        {"a name outside the table, after stop", "rm_rf", "{}", true, "Only the Kavro AI tools can be used here."},
        {"arguments of the wrong type", "get_cut", R"({"cut":"three"})", false, "Wrong arguments for get_cut."},
        {"wrong arguments after stop", "get_cut", R"({"cut":0})", true, "Wrong arguments for get_cut."},
        {"a good call after the turn stopped", "get_cut", R"({"cut":1})", true, "Stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [bridge, queue] = ToolBridge::make();
        if (c.stop_first) bridge.clone().stop();
        const ToolOutcome out = bridge.call_checked(c.name, json::parse(c.args), 1h);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.summary, c.error);
        EXPECT_EQ(out.data, (json::object{{"error", c.error}}));
        EXPECT_FALSE(bridge.used());
        EXPECT_TRUE(queue.take().empty());
    }
}

// An argument the tool does not have is refused by its name and the tool's own, on both ways in (the providers'
// checked calls and the command-line agents' calls through the host), and the call never reaches the project:
// before, the host's way dropped it and ran the call as done.
TEST(ToolBridge, AnArgumentTheToolDoesNotHaveIsRefusedByName) {
    struct Case {
        const char* name;
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"get_cut", R"({"cut":2,"x":1})", "get_cut has no argument \u201cx\u201d: use cut."},
        {"search_again", R"({"cut":2,"query":"sea","extra":true})",
         "search_again has no argument \u201cextra\u201d: use cut, query."},
        {"history", R"({"action":"undo","steps":2})", "history has no argument \u201csteps\u201d: use action, reply."},
        {"set_transitions", R"({"scope":"all","type":"dissolve","length":1})",
         "set_transitions has no argument \u201clength\u201d: use scope, type, duration, cut."},
        {"get_snapshot", R"({"all":true})", "get_snapshot has no argument \u201call\u201d: it takes none."},
        {"set_captions", R"({"on":true,"style":"bold-pop"})",
         "set_captions has no argument \u201cstyle\u201d: use on, template, size, position, text_color, "
         "highlight_color, reset_style, in_animation, out_animation, loop_animation, word_animation, in_length, "
         "out_length, loop_speed, font, bold, italic, underline, case, char_spacing, line_spacing, align, rotation, "
         "opacity, stroke, stroke_color, stroke_width, background, background_mode, background_color, "
         "background_opacity, glow, glow_color, shadow, shadow_color, curve."},
    };
    for (const Case& c : cases) {
        for (const bool through_host : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (through_host ? " through the host" : " checked"));
            auto [bridge, queue] = ToolBridge::make();
            RecordingHost host;
            auto answer = std::async(std::launch::async, [&, b = bridge.clone()]() mutable {
                return through_host ? b.call(c.name, json::parse(c.args))
                                    : b.call_checked(c.name, json::parse(c.args), 1h);
            });
            const ToolOutcome out = serve_until(answer, queue, host);
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(out.data, json::value(json::object{{"error", c.error}}));
            EXPECT_TRUE(host.ran.empty()) << "the call never reached the project";
            EXPECT_FALSE(bridge.used());
        }
    }
    // The arguments a tool has still go through, unchanged.
    auto [bridge, queue] = ToolBridge::make();
    RecordingHost host;
    const auto args = json::parse(R"({"cut":2,"query":"sea"})");
    auto answer =
        std::async(std::launch::async, [&, b = bridge.clone()]() mutable { return b.call("search_again", args); });
    const ToolOutcome out = serve_until(answer, queue, host);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.data, args);
    EXPECT_EQ(host.ran, std::vector<std::string>{"search_again"});
}

TEST(ToolBridge, AnAnswerDroppedUnansweredReleasesTheCallerAtOnce) {
    auto [bridge, queue] = ToolBridge::make();
    // An hour's limit: the caller is released by the dropped answer, never by the clock.
    auto answer = std::async(std::launch::async,
                             [b = bridge.clone()] { return b.call_checked("open_export", json::value(), 1h); });
    while (answer.wait_for(0s) != std::future_status::ready) {
        auto calls = queue.take();  // taken and dropped without an answer
        std::this_thread::yield();
    }
    EXPECT_EQ(answer.get().summary, "The tool took too long and was stopped.");
}

TEST(ToolBridge, AnAnswerAfterTheLimitIsDiscardedAndACallAfterTheQueueIsGoneIsStopped) {
    auto made = ToolBridge::make();
    ToolBridge bridge = made.first;
    std::optional<CallQueue> queue(std::move(made.second));
    const ToolOutcome late = bridge.call_checked("get_snapshot", json::value(), 0ms);
    EXPECT_EQ(late.summary, "The tool took too long and was stopped.");
    EXPECT_TRUE(bridge.used());
    auto waiting = queue->take();
    ASSERT_EQ(waiting.size(), 1U) << "a call given up on still reaches the UI thread";
    EXPECT_FALSE(waiting[0].reply.send(ToolOutcome::done(json::value(), "too late")));
    queue.reset();
    EXPECT_EQ(bridge.call_checked("get_snapshot", json::value(), 1h).summary, "Stopped.");
}

TEST(ToolBridge, CallsFromSeveralThreadsEachGetTheirOwnAnswer) {
    auto [bridge, queue] = ToolBridge::make();
    struct EchoCut : ToolHost {
        ToolOutcome call(std::string_view, const json::value& args) override {
            return ToolOutcome::done(args.at("cut"), "cut");
        }
    } host;
    std::vector<std::future<ToolOutcome>> answers;
    for (int cut = 1; cut <= 8; ++cut) {
        answers.push_back(std::async(std::launch::async, [cut, b = bridge.clone()] {
            return b.call_checked("get_cut", json::object{{"cut", cut}}, 1h);
        }));
    }
    for (int cut = 1; cut <= 8; ++cut) {
        EXPECT_EQ(serve_until(answers[static_cast<std::size_t>(cut - 1)], queue, host).data, json::value(cut));
    }
}

TEST(ToolOutcome, SummariesAndErrorsAreCut) {
    const std::string long_message(2000, 'm');
    const ToolOutcome failed = ToolOutcome::fail(long_message);
    EXPECT_EQ(failed.summary, std::string(300, 'm'));
    EXPECT_EQ(failed.data.at("error").as_string(), std::string(1000, 'm'));
    EXPECT_FALSE(failed.ok);
    // Cut by UTF-16 units, never inside a character.
    std::string astral;
    for (int i = 0; i < 250; ++i) astral += "\xF0\x9F\x8E\xAC";
    const ToolOutcome done = ToolOutcome::done(json::value(1), astral);
    EXPECT_EQ(done.summary.size(), 150U * 4);
    EXPECT_TRUE(done.ok);
}

}  // namespace bridge_test
