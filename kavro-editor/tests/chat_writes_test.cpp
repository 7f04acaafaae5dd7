// When a reply's changes reach the chat's file: never during the frame that answers a tool call, but on a job that
// frame loop hands over once the calls pause, within a second of the first one at the latest, and at once at the
// reply's end; only the newest copy of a file is written, and whatever reads or changes the file meanwhile works
// from that copy.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <functional>
#include <thread>

#include "chat_fixture.h"
#include "kavro_ai/cancel.h"
#include "kavro_ai/tools/bridge.h"
#include "kavro_core/chats.h"
#include "kavro_core/fsx.h"

namespace {

using namespace chat_fixture;
using namespace std::chrono_literals;
namespace bj = boost::json;
using ac::Step;

/// The chat agent with its writes held back until the test runs them, a clock the test moves, and a reply whose
/// tool calls the test makes one at a time.
class LaterHost : public Host {
  public:
    void start_write(std::function<void()> body) override { writes.push_back(std::move(body)); }
    std::chrono::steady_clock::time_point now() override { return clock; }

    /// Sends a message and takes over its reply.
    void start_reply() {
        agent_.script = std::vector<Step>{};
        ASSERT_TRUE(ac::send(*this, "Look at it"));
        auto [made, queue] = kavro_ai::tools::ToolBridge::make();
        bridge = std::move(made);
        agent_.working->handle = ar::Turn{events, std::move(queue), kavro_ai::make_cancel()};
    }
    /// One tool call of the reply, answered by the frames that follow it.
    void answer_next() {
        const std::size_t before = tools_held();
        std::jthread caller([this] { (void)bridge->call_checked("get_snapshot", bj::object{}, 30s); });
        for (int i = 0; i < 1'000'000 && tools_held() == before; ++i) {
            ac::tick(*this);
            std::this_thread::yield();
        }
        ASSERT_EQ(tools_held(), before + 1) << "the tool call was never answered";
    }
    void end_reply() {
        (void)events->send(ar::RunEvent{ar::RunEvent::End{ar::TurnEnd{ar::TurnEnd::Done{}}}});
        ac::tick(*this);
        ASSERT_FALSE(agent_.working);
    }
    /// Runs the writes handed over so far, in order.
    void run_writes() {
        auto bodies = std::move(writes);
        writes.clear();
        for (auto& body : bodies) body();
    }
    std::size_t tools_held() { return reply(1).at("tools").as_array().size(); }
    /// The reply's tool calls in the chat's file.
    std::size_t tools_on_disk() const {
        const auto read = kavro_core::chats::read_chat_file(held_->path);
        EXPECT_TRUE(read) << (read ? "" : read.error().message);
        return read ? read->tree.at("events").as_array()[1].at("tools").as_array().size() : 0;
    }

    std::vector<std::function<void()>> writes;
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(1000)};
    std::shared_ptr<ar::Events> events = std::make_shared<ar::Events>();
    std::optional<kavro_ai::tools::ToolBridge> bridge;
};

TEST(ChatWrites, AReplysCallsAreWrittenOnAJobAfterAPauseOrWithinASecondAndItsEndAtOnce) {
    LaterHost host;
    host.hold_project_chat();
    host.start_reply();
    ASSERT_EQ(host.tools_on_disk(), 0u);

    // The frame that answers a call writes nothing; the write waits for a pause.
    host.answer_next();
    EXPECT_EQ(host.tools_on_disk(), 0u) << "the frame wrote the chat";
    EXPECT_TRUE(host.writes.empty());
    host.clock += ac::SAVE_PAUSE - 1ms;
    ac::tick(host);
    EXPECT_TRUE(host.writes.empty()) << "handed over before the pause";
    host.clock += 1ms;
    ac::tick(host);
    ASSERT_EQ(host.writes.size(), 1u) << "not handed over after the pause";
    EXPECT_EQ(host.tools_on_disk(), 0u);
    host.run_writes();
    EXPECT_EQ(host.tools_on_disk(), 1u);

    // Calls that never pause are handed over once, within a second of the first of them.
    struct Case {
        std::chrono::milliseconds gap;
        int calls;  // answered before the write is due
    };
    const Case cases[] = {{100ms, 10}, {ac::SAVE_PAUSE - 1ms, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap.count());
        const std::size_t start = host.tools_held();
        host.clock += 10s;
        int answered = 0;
        while (host.writes.empty() && answered < 20) {
            host.answer_next();
            ++answered;
            ASSERT_TRUE(host.writes.empty()) << "handed over while the calls came";
            host.clock += c.gap;
            ac::tick(host);
        }
        EXPECT_EQ(answered, c.calls);
        ASSERT_EQ(host.writes.size(), 1u);
        EXPECT_EQ(host.tools_on_disk(), start);
        host.run_writes();
        EXPECT_EQ(host.tools_on_disk(), start + static_cast<std::size_t>(answered));
    }

    // The reply's end is handed over at once; with an earlier write still waiting only the newest copy is written.
    host.answer_next();
    host.clock += ac::SAVE_PAUSE;
    ac::tick(host);
    ASSERT_EQ(host.writes.size(), 1u);
    host.end_reply();
    ASSERT_EQ(host.writes.size(), 2u) << "the end was not handed over";
    host.writes.front()();
    const auto read = kavro_core::chats::read_chat_file(host.held_->path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tree.at("events").as_array()[1].at("state"), "done");
    const auto newest = kavro_core::fsx::mark_of(host.held_->path);
    host.writes.back()();
    EXPECT_EQ(kavro_core::fsx::mark_of(host.held_->path), newest) << "an older copy was written again";
    ac::tick(host);
    EXPECT_TRUE(host.logs.empty()) << host.logs.front();
    EXPECT_TRUE(host.toasts.empty()) << host.toasts.front();
}

// A change of the file made while a copy waits (a rename on the store's job, a save on screen), a reading of it, the
// lists' writing of what waits and a removal: none of them loses the waiting copy's content or brings it back later.
TEST(ChatWrites, WhatReadsOrChangesAChatFileWorksFromTheCopyWaiting) {
    kavro_test::TempDir dir;
    auto file = ac::ChatFile::make(dir / "chats", "Waiting", "2026-01-01T00:00:00.000Z");
    ASSERT_TRUE(file.save());
    const auto answers = std::make_shared<ac::WriteAnswers>();
    const auto wait_with = [&](std::string text) {
        auto copy = file;
        copy.events_mut().push_back(bj::object{{"type", "user"}, {"text", std::move(text)}});
        ac::queue_write(std::make_shared<const ac::ChatFile>(copy), ac::SaveFailure::Shown, answers);
        return copy;
    };
    const auto on_disk = [&] {
        const auto read = kavro_core::chats::read_chat_file(file.path);
        EXPECT_TRUE(read) << (read ? "" : read.error().message);
        return read ? read->tree : kavro_core::json::Value();
    };
    const auto texts = [](const kavro_core::json::Value& doc) {
        std::vector<std::string> out;
        for (const auto& e : doc.at("events").as_array()) out.emplace_back(e.at("text").as_string());
        return out;
    };
    using Texts = std::vector<std::string>;

    // Read while waiting: the copy, not the file; with nothing waiting, the file.
    const auto as_read = ac::newest_copy(file.path);
    ASSERT_TRUE(as_read) << as_read.error();
    EXPECT_EQ(as_read->doc, on_disk());
    EXPECT_EQ(as_read->path, file.path);
    wait_with("one");
    const auto seen = ac::newest_copy(file.path);
    ASSERT_TRUE(seen) << seen.error();
    EXPECT_EQ(texts(seen->doc), Texts{"one"});
    EXPECT_EQ(texts(on_disk()), Texts{});

    // A rename on a job starts from the copy and replaces it: the later job writes nothing over it.
    ASSERT_TRUE(ac::change_saved(file.path, "title", bj::value("Renamed")));
    EXPECT_EQ(texts(on_disk()), Texts{"one"});
    EXPECT_EQ(on_disk().at("title"), "Renamed");
    EXPECT_FALSE(ac::write_queued(file.path)) << "the copy was still waiting";
    EXPECT_EQ(on_disk().at("title"), "Renamed");

    // A save made on screen is newer than a copy handed over before it.
    wait_with("two");
    auto saved = file;
    saved.events_mut().push_back(bj::object{{"type", "user"}, {"text", "saved"}});
    ASSERT_TRUE(saved.save());
    EXPECT_FALSE(ac::write_queued(file.path));
    EXPECT_EQ(texts(on_disk()), Texts{"saved"});

    // The lists write what waits before they read; the answer goes to whoever handed the copy over.
    wait_with("three");
    ac::write_all_queued();
    EXPECT_EQ(texts(on_disk()), Texts{"three"});
    const auto answer = answers->try_receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, ac::SaveFailure::Shown);
    EXPECT_FALSE(answer->error);

    // A removed chat does not come back with the copy that waited for it.
    wait_with("four");
    ASSERT_TRUE(ac::remove_saved(file.path));
    EXPECT_FALSE(ac::write_queued(file.path));
    EXPECT_FALSE(std::filesystem::exists(file.path));
    const auto gone = ac::newest_copy(file.path);
    ASSERT_FALSE(gone) << "a removed chat read back";
    EXPECT_EQ(gone.error().code, "not-read");
}

}  // namespace
