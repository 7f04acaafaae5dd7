// Many calls at once on the real socket: what they hold while they wait (threads, places, order), that a connection
// reads on past any number of them, that a call waiting on the permission question ends with its caller, and that
// calls which draw, decode or export run a few at a time for the whole editor.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_editor/mcp/protocol.h"
#include "kavro_os/memory.h"
#include "mcp_fixture.h"

// Named, so that its names stay apart from those of the other tests built with it in one unit.
namespace mcp_load {

namespace protocol = kavro_editor::mcp::protocol;
namespace bj = boost::json;
using kavro_editor::mcp::Shared;
using mcp_test::Call;
using mcp_test::call_line;
using mcp_test::Client;
using mcp_test::eventually;
using mcp_test::Reply;
using mcp_test::Served;
using mcp_test::threads_now;

namespace {

const std::string INIT_BATCHES =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26","clientInfo":{"name":"test-client"}}})";

std::string cancel_line(int id) {
    return fmt::format(R"({{"jsonrpc":"2.0","method":"notifications/cancelled","params":{{"requestId":{}}}}})", id);
}

std::string text_of(const bj::value& response) {
    return std::string(response.at("result").at("content").at(0).at("text").as_string());
}

// The argument "n" of a call, which the tests number their calls by.
std::int64_t n_of(const Call& c) { return c.args.at("n").to_number<std::int64_t>(); }

}  // namespace

// Calls from an application whose permission question is open wait as data, however many: the connection reads on,
// so a ping is answered at once and a cancel reaches the call it names, which is then never answered. Once the
// person allows the application, the UI thread takes the calls in the order they were sent, batches included, and
// each is answered once.
TEST(McpLoad, AConnectionReadsOnPastItsWaitingCallsAndTheyRunInTheOrderSent) {
    Served served(std::vector<std::string>{});
    std::mutex seen_mutex;
    std::vector<std::int64_t> seen;  // the calls as the UI thread takes them
    served.answer_with([&](const Call& c) {
        const std::lock_guard lock(seen_mutex);
        seen.push_back(n_of(c));
        return Reply::text(fmt::format("n {}", n_of(c)));
    });
    Client client(served.socket());
    (void)client.request(INIT_BATCHES);
    const auto n_call = [](int n) { return call_line(n, "get_state", fmt::format(R"({{"n":{}}})", n)); };
    // Past the sixteen a connection once ran at once, with a batch among them.
    std::vector<int> sent;
    for (int n = 1; n <= 20; ++n) {
        if (n == 10) {
            client.send("[" + n_call(10) + "," + n_call(11) + "]");
            sent.insert(sent.end(), {10, 11});
            n = 11;
            continue;
        }
        client.send(n_call(n));
        sent.push_back(n);
    }
    ASSERT_TRUE(eventually([&] { return served.hub.asking() == std::optional<std::string>("Test Client"); }));
    const auto pong = client.request(R"({"jsonrpc":"2.0","id":"ping","method":"ping"})");
    EXPECT_EQ(pong.at("id"), bj::value("ping")) << "the ping is answered while the calls wait, before any of them";
    client.send(cancel_line(1));
    EXPECT_EQ(client.request(R"({"jsonrpc":"2.0","id":"after","method":"ping"})").at("id"), bj::value("after"));
    served.hub.answer("Test Client", true);

    std::map<std::int64_t, int> answered;
    for (std::size_t k = 0; k + 1 < sent.size(); ++k) {  // every call but the cancelled first, the batch as one line
        const auto r = client.receive();
        ASSERT_FALSE(r.is_null());
        const auto count = [&](const bj::value& one) {
            EXPECT_FALSE(one.at("result").at("isError").as_bool()) << kavro_core::json::to_text(one);
            ++answered[one.at("id").to_number<std::int64_t>()];
        };
        if (r.is_array()) {
            ASSERT_EQ(r.as_array().size(), 2u);
            for (const auto& one : r.as_array()) count(one);
            ++k;
        } else {
            count(r);
        }
    }
    EXPECT_FALSE(answered.contains(1)) << "the cancelled call is not answered";
    for (const int n : sent) {
        if (n != 1) {
            EXPECT_EQ(answered[n], 1) << "call " << n << " is answered once";
        }
    }
    const std::lock_guard lock(seen_mutex);
    EXPECT_EQ(seen, std::vector<std::int64_t>(sent.begin() + 1, sent.end())) << "the UI thread takes them in order";
}

// Connections of an application not allowed yet, each with many calls waiting on the one question, cost the editor
// no thread a call; hung up, each connection's calls end with it and its place is free again for the next, whoever
// it is, and the question goes with the last of them.
TEST(McpLoad, CallsWaitingOnThePermissionQuestionHoldNoThreadAndEndWithTheirCaller) {
    Served served(std::vector<std::string>{});
    served.answer_with([](const Call&) { return Reply::text("ran"); });
    constexpr std::size_t CONNECTIONS = 8;
    constexpr int CALLS = 33;
    const std::size_t threads_before = threads_now();
    std::vector<std::unique_ptr<Client>> waiting;
    for (std::size_t i = 0; i < CONNECTIONS; ++i) {
        waiting.push_back(std::make_unique<Client>(served.socket()));
        (void)waiting.back()->request(mcp_test::INIT);
        for (int n = 1; n <= CALLS; ++n)
            waiting.back()->send(call_line(n, "get_state", fmt::format(R"({{"n":{}}})", n)));
    }
    // Every line read: a ping behind the calls is answered on each connection.
    for (auto& c : waiting)
        EXPECT_EQ(c->request(R"({"jsonrpc":"2.0","id":"p","method":"ping"})").at("id"), bj::value("p"));
    EXPECT_LE(threads_now(), threads_before + 2 * CONNECTIONS + 2)
        << "a connection's threads, and none for each call waiting on the question";
    EXPECT_EQ(served.hub.shared()->connection_count(), CONNECTIONS);

    waiting.clear();  // every application hangs up
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->connection_count() == 0; }))
        << "the places are free once their callers have gone, question or none";
    EXPECT_TRUE(eventually([&] { return threads_now() <= threads_before; })) << threads_now() << " threads";
    EXPECT_TRUE(eventually([&] { return !served.hub.asking(); })) << "the question goes with the last of them";
    EXPECT_EQ(served.hub.shared()->queued(), 0u) << "no call of theirs reaches the UI thread";
}

// While the permission question is open, a connection's calls wait in its queue up to what it keeps for them; a
// line of calls past that is refused at once, saying why, and the ones that wait run once the person allows them.
TEST(McpLoad, PastWhatAConnectionKeepsWaitingACallIsRefusedAtOnceSayingWhy) {
    Served served(std::vector<std::string>{});
    served.answer_with([](const Call& c) { return Reply::text(fmt::format("ran {}", n_of(c))); });
    Client client(served.socket());
    (void)client.request(mcp_test::INIT);
    // Each line nearly as long as a line may be: two fit what is kept, the third doesn't.
    const auto long_call = [](int n) {
        std::string line = fmt::format(
            R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"get_state","arguments":{{"n":{},"pad":")",
            n, n);
        line.append(protocol::MAX_LINE_BYTES - 4096 - line.size(), 'x');
        return line + R"("}}})";
    };
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(client.stream().write_all(long_call(n) + "\n"));
    const auto refused = client.receive();
    ASSERT_TRUE(refused.is_object()) << "answered at once, while the question is open";
    EXPECT_EQ(refused.at("id"), bj::value(3));
    EXPECT_TRUE(refused.at("result").at("isError").as_bool());
    EXPECT_EQ(text_of(refused), protocol::TOO_MANY_WAITING);
    EXPECT_EQ(served.hub.asking(), std::optional<std::string>("Test Client"));
    served.hub.answer("Test Client", true);
    for (int n = 1; n <= 2; ++n) {
        const auto ran = client.receive();
        EXPECT_EQ(ran.at("id"), bj::value(n));
        EXPECT_EQ(text_of(ran), fmt::format("ran {}", n));
    }
}

// The permission question stays while any connection of the asking application waits on it; once the last has hung
// up it is withdrawn, and it is asked again when the application comes back. An answered question stays answered.
TEST(McpLoad, TheQuestionIsWithdrawnOnceEveryConnectionOfTheAskingAppHasHungUp) {
    Served served(std::vector<std::string>{});
    served.answer_with([](const Call&) { return Reply::text("ran"); });
    auto& shared = *served.hub.shared();
    const auto asking = [&](std::optional<std::string> who) {
        return eventually([&] { return served.hub.asking() == who; });
    };
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(served.socket()));
        (void)clients.back()->request(mcp_test::INIT);
        clients.back()->send(call_line(1, "get_state"));
    }
    ASSERT_TRUE(asking("Test Client"));
    // Each connection keeps the question once its call has found it open.
    ASSERT_TRUE(eventually([&] { return shared.askers_of("Test Client") == 3; }));
    clients.pop_back();
    clients.pop_back();
    ASSERT_TRUE(eventually([&] { return shared.connection_count() == 1; }));
    EXPECT_EQ(served.hub.asking(), "Test Client") << "one connection still asks";
    clients.pop_back();
    EXPECT_TRUE(asking(std::nullopt)) << "nobody asks any more";

    Client back(served.socket());
    (void)back.request(mcp_test::INIT);
    back.send(call_line(2, "get_state"));
    ASSERT_TRUE(asking("Test Client")) << "asked again when it comes back";
    served.hub.answer("Test Client", true);
    EXPECT_EQ(text_of(back.receive()), "ran");
    EXPECT_EQ(shared.answer_for("Test Client", std::chrono::milliseconds(0)), kavro_editor::mcp::Answer::Allowed);
}

// Calls that draw, decode or export, sent at once on several connections, are worked on by the UI thread a few at
// a time for the whole editor; the others wait, each connection's calls in the order sent, and every caller gets its
// own answer once. What the burst held is given back once, off the UI thread, when the last of it has ended.
TEST(McpLoad, CallsThatDrawRunAFewAtATimeForTheWholeEditorAndTheBurstGivesBack) {
    constexpr std::size_t SLOTS = 2;
    constexpr std::size_t CONNECTIONS = 4;
    constexpr int CALLS = 16;
    std::atomic<int> given_back{0};  // outlives the server, whose giving thread counts here
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    auto& shared = *served.hub.shared();
    shared.heavy_slots = SLOTS;
    shared.set_give_back([&] { ++given_back; });
    served.sync(true);

    // A stand-in UI thread that keeps the drawing calls it takes, as watch_video keeps its job over frames, and
    // answers the oldest of them on each pass; anything else is answered at once.
    std::size_t most_held = 0;
    std::map<std::uint64_t, std::vector<std::string>> taken;  // by connection: "tool n", in the order taken
    std::jthread ui([&](const std::stop_token& stop) {
        std::vector<Call> held;
        while (!stop.stop_requested()) {
            for (auto& c : served.hub.take_calls()) {
                taken[c.connection.value_or(~0ULL)].push_back(fmt::format("{} {}", c.tool, n_of(c)));
                if (c.tool == "watch_video") {
                    held.push_back(std::move(c));
                } else {
                    c.reply.send(Reply::text(fmt::format("{} {}", c.tool, n_of(c))));
                }
            }
            most_held = std::max(most_held, held.size());
            if (!held.empty()) {
                held.front().reply.send(Reply::text(fmt::format("drawn {}", n_of(held.front()))));
                held.erase(held.begin());
            }
            std::this_thread::yield();
        }
    });

    std::vector<std::unique_ptr<Client>> clients;
    for (std::size_t i = 0; i < CONNECTIONS; ++i) {
        clients.push_back(std::make_unique<Client>(served.socket()));
        (void)clients.back()->request(mcp_test::INIT);
    }
    // Each connection: drawing calls with a quick one among them, which waits its turn behind them.
    std::vector<std::string> wanted;
    for (int n = 1; n <= CALLS; ++n) {
        wanted.push_back(fmt::format("{} {}", n == CALLS / 2 ? "get_state" : "watch_video", n));
    }
    for (auto& c : clients) {
        for (int n = 1; n <= CALLS; ++n) {
            c->send(call_line(n, n == CALLS / 2 ? "get_state" : "watch_video",
                              fmt::format(R"({{"frames":12,"width":320,"n":{}}})", n)));
        }
    }
    for (auto& c : clients) {
        std::map<std::int64_t, int> answered;
        for (int k = 0; k < CALLS; ++k) {
            const auto r = c->receive();
            ASSERT_TRUE(r.is_object());
            const auto id = r.at("id").to_number<std::int64_t>();
            ++answered[id];
            EXPECT_EQ(text_of(r), fmt::format("{} {}", id == CALLS / 2 ? "get_state" : "drawn", id))
                << "each caller gets the answer of its own call";
        }
        for (int n = 1; n <= CALLS; ++n) EXPECT_EQ(answered[n], 1) << "call " << n;
    }
    ui.request_stop();
    ui.join();
    EXPECT_LE(most_held, SLOTS) << "drawing calls worked on at once";
    EXPECT_EQ(shared.most_heavy_running(), SLOTS) << "and as many as the places allow";
    ASSERT_EQ(taken.size(), CONNECTIONS);
    for (const auto& [connection, tools] : taken) {
        SCOPED_TRACE(connection);
        EXPECT_EQ(tools, wanted) << "each connection's calls run in the order sent";
    }
    ASSERT_TRUE(eventually([&] { return given_back.load() >= 1; })) << "the burst's end gives back what it held";
    EXPECT_EQ(shared.heavy_running(), 0u);
}

namespace {

// The next call the stand-in UI thread takes (none once `eventually` gives up).
std::optional<Call> next_call(Served& served) {
    std::optional<Call> taken;
    (void)eventually([&] {
        for (auto& c : served.hub.take_calls()) {
            if (!taken) taken.emplace(std::move(c));
        }
        return taken.has_value();
    });
    return taken;
}

// A hub whose drawing calls run a few at a time, with `give_back` at a burst's end, and one client of it.
struct HeavyServed {
    explicit HeavyServed(std::function<void()> give_back, std::chrono::milliseconds quiet = Shared::BURST_QUIET) {
        served.hub.sync([] {}, served.data(), false, {}, {});
        served.hub.shared()->heavy_slots = 2;
        served.hub.shared()->set_give_back(std::move(give_back), quiet);
        served.sync(true);
        client = std::make_unique<Client>(served.socket());
        (void)client->request(mcp_test::INIT);
    }
    std::optional<Call> draw(int n) {
        client->send(call_line(n, "watch_video", fmt::format(R"({{"frames":12,"width":320,"n":{}}})", n)));
        return next_call(served);
    }
    Served served;
    std::unique_ptr<Client> client;
};

// Minor page faults of this thread so far: each a page fetched afresh from the system.
long faults_now() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

}  // namespace

// The UI thread takes the next drawing call while the last burst is still giving its memory back, on the giving
// thread: taking it neither waits for the give-back nor stalls a frame behind it.
TEST(McpLoad, TakingADrawingCallNeverWaitsOnTheLastBurstsGiveBack) {
    std::promise<void> giving, taken;
    std::shared_future<void> taken_now = taken.get_future().share();
    std::promise<bool> given;  // whether the call was taken while the give-back was under way
    std::atomic<bool> first{true};
    HeavyServed heavy([&] {
        kavro_os::memory::give_back_freed_memory([&] {
            if (!first.exchange(false)) return;
            giving.set_value();
            // Bounded only so that a wait here fails the test instead of hanging it.
            given.set_value(taken_now.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        });
    });
    auto one = heavy.draw(1);
    ASSERT_TRUE(one);
    one->reply.send(Reply::text("drawn 1"));  // the burst's end: its give-back starts
    (void)heavy.client->receive();
    giving.get_future().wait();

    auto two = heavy.draw(2);
    ASSERT_TRUE(two);
    taken.set_value();
    EXPECT_TRUE(given.get_future().get()) << "the call was taken only once the give-back had ended";
    two->reply.send(Reply::text("drawn 2"));
    (void)heavy.client->receive();
}

// Drawing calls one after another are one burst: nothing is given back between them, so that each reuses what the
// one before freed instead of fetching it afresh from the system.
TEST(McpLoad, DrawingCallsOneAfterAnotherGiveBackNothingBetweenThem) {
    std::atomic<int> given_back{0};  // outlives the server, whose giving thread counts here
    HeavyServed heavy([&] { ++given_back; }, std::chrono::hours(1));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto call = heavy.draw(n);
        ASSERT_TRUE(call);
        call->reply.send(Reply::text(fmt::format("drawn {}", n)));
        (void)heavy.client->receive();
        // The next call's line is read and queued only after this one's answer: the giving thread had its time.
        EXPECT_EQ(given_back.load(), 0) << "given back between calls of one burst";
    }
}

// While drawing calls run, pictures a thread makes and frees again and again are taken from what it freed, not
// fetched afresh from the system page by page each time (a 1080p picture is some 2,000 pages).
TEST(McpLoad, PicturesMadeAgainWhileDrawingCallsRunReuseWhatWasFreed) {
    if (!kavro_os::memory::gives_back_freed_memory())
        GTEST_SKIP() << "the allocator is a sanitizer's own, which keeps freed blocks in quarantine";
    HeavyServed heavy([] { kavro_os::memory::give_back_freed_memory(); });
    auto one = heavy.draw(1);
    ASSERT_TRUE(one);
    constexpr std::size_t PICTURE = 1920 * 1080 * 4;
    constexpr long PAGES = PICTURE / 4096;
    constexpr int PICTURES = 16;
    const long before = faults_now();
    for (int k = 0; k < PICTURES; ++k) {
        std::vector<std::uint8_t> picture(PICTURE);  // every page written
        ASSERT_EQ(picture[PICTURE / 2], 0);
    }
    const long faults = faults_now() - before;
    EXPECT_LT(faults, PAGES * PICTURES / 4) << faults << " pages fetched for " << PICTURES << " pictures of " << PAGES;
    one->reply.send(Reply::text("drawn 1"));
    (void)heavy.client->receive();
}

}  // namespace mcp_load

namespace mcp_load {

// One application keeps more drawing calls in flight on many connections than the queue holds for it; another's
// one drawing call, sent behind them all, is worked on at the next free place, and its quick call behind it with it.
// The places go round the first application's connections in turn, and every call of both is answered once.
TEST(McpLoad, ThePlacesForDrawingCallsGoRoundTheApplicationsAndTheirConnections) {
    constexpr std::size_t SLOTS = 2;
    constexpr std::size_t CONNECTIONS = 17;  // more calls than the queue holds for one application
    constexpr int CALLS = 16;
    Served served({"Test Client", "Other App"});
    served.hub.sync([] {}, served.data(), false, {}, {});
    auto& shared = *served.hub.shared();
    shared.heavy_slots = SLOTS;
    served.sync(true);

    // A stand-in UI thread that keeps the drawing calls it takes and, once let go, answers the oldest on each pass.
    std::atomic<bool> go{false};
    std::mutex order_mutex;
    std::vector<std::pair<std::string, std::uint64_t>> after_go;  // drawing calls taken once let go: app, connection
    std::atomic<std::size_t> taken_before_go{0};
    std::jthread ui([&](const std::stop_token& stop) {
        std::vector<Call> held;
        while (!stop.stop_requested()) {
            const bool going = go.load();
            for (auto& c : served.hub.take_calls()) {
                if (c.tool != "watch_video") {
                    c.reply.send(Reply::text(fmt::format("{} {}", c.tool, n_of(c))));
                    continue;
                }
                if (going) {
                    const std::lock_guard lock(order_mutex);
                    after_go.emplace_back(c.app, c.connection.value_or(~0ULL));
                } else {
                    ++taken_before_go;
                }
                held.push_back(std::move(c));
            }
            if (going && !held.empty()) {
                held.front().reply.send(Reply::text(fmt::format("drawn {}", n_of(held.front()))));
                held.erase(held.begin());
            }
            std::this_thread::yield();
        }
    });

    std::vector<std::unique_ptr<Client>> flood;
    for (std::size_t i = 0; i < CONNECTIONS; ++i) {
        flood.push_back(std::make_unique<Client>(served.socket()));
        (void)flood.back()->request(mcp_test::INIT);
    }
    for (auto& c : flood) {
        for (int n = 1; n <= CALLS; ++n) c->send(call_line(n, "watch_video", fmt::format(R"({{"n":{}}})", n)));
    }
    const std::size_t flood_calls = CONNECTIONS * CALLS;
    ASSERT_TRUE(eventually([&] { return taken_before_go.load() == SLOTS; }));
    ASSERT_TRUE(eventually([&] { return shared.queued() == Shared::MAX_QUEUED_CALLS; }))
        << "the first application fills what the queue holds for it";

    Client other(served.socket());
    (void)other.request(
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":"other-app"}}})");
    other.send(call_line(1, "watch_video", R"({"n":1})"));
    other.send(call_line(2, "get_state", R"({"n":2})"));
    ASSERT_TRUE(eventually([&] { return shared.queued() == Shared::MAX_QUEUED_CALLS + 2; }))
        << "the other application's calls are queued, not refused";
    go = true;

    std::map<std::int64_t, std::string> mine;
    for (int k = 0; k < 2; ++k) {
        const auto r = other.receive();
        ASSERT_TRUE(r.is_object());
        mine[r.at("id").to_number<std::int64_t>()] = text_of(r);
    }
    EXPECT_EQ(mine, (std::map<std::int64_t, std::string>{{1, "drawn 1"}, {2, "get_state 2"}}));
    {
        const std::lock_guard lock(order_mutex);
        const auto at =
            std::find_if(after_go.begin(), after_go.end(), [](const auto& t) { return t.first == "Other App"; });
        ASSERT_NE(at, after_go.end());
        EXPECT_LE(at - after_go.begin(), static_cast<std::ptrdiff_t>(SLOTS))
            << "the other application waits about one call a place, not the burst";
    }

    std::size_t refused = 0;
    for (auto& c : flood) {
        std::map<std::int64_t, int> answered;
        for (int k = 0; k < CALLS; ++k) {
            const auto r = c->receive();
            ASSERT_TRUE(r.is_object());
            ++answered[r.at("id").to_number<std::int64_t>()];
            if (text_of(r) == kavro_editor::mcp::TOO_MANY_CALLS) ++refused;
        }
        for (int n = 1; n <= CALLS; ++n) EXPECT_EQ(answered[n], 1) << "call " << n;
    }
    // Calls of the flood read once places had freed may have been queued after all.
    EXPECT_LE(refused, flood_calls - SLOTS - Shared::MAX_QUEUED_CALLS) << "only the flood's own calls past its bound";
    ui.request_stop();
    ui.join();

    // Round the first application's connections: while all of them have calls waiting, none gets a second turn
    // before every other has had one.
    std::vector<std::uint64_t> lanes;
    for (const auto& [app, connection] : after_go) {
        if (app == "Test Client") lanes.push_back(connection);
    }
    ASSERT_GE(lanes.size(), 2 * CONNECTIONS);
    for (std::size_t round = 0; round < 2; ++round) {
        std::vector<std::uint64_t> one(lanes.begin() + round * CONNECTIONS, lanes.begin() + (round + 1) * CONNECTIONS);
        std::sort(one.begin(), one.end());
        EXPECT_EQ(std::unique(one.begin(), one.end()), one.end()) << "round " << round;
    }
}

}  // namespace mcp_load

namespace mcp_load {

// A call that waits in the queue for a place is told so, when its caller asked for progress: notifications under
// its token, counting up, until the UI thread takes it; a call that did not ask is told nothing but its answer.
TEST(McpLoad, ACallWaitingForAPlaceIsToldSoAsProgress) {
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    auto& shared = *served.hub.shared();
    shared.heavy_slots = 1;
    shared.progress_every = std::chrono::milliseconds(5);
    served.sync(true);
    std::atomic<bool> release{false};
    std::jthread ui([&](const std::stop_token& stop) {
        std::vector<Call> held;
        while (!stop.stop_requested()) {
            for (auto& c : served.hub.take_calls()) held.push_back(std::move(c));
            if (release.load()) {
                for (auto& c : held) c.reply.send(Reply::text(fmt::format("drawn {}", n_of(c))));
                held.clear();
            }
            std::this_thread::yield();
        }
    });
    Client first(served.socket());
    (void)first.request(mcp_test::INIT);
    first.send(call_line(1, "watch_video", R"({"n":1})"));
    ASSERT_TRUE(eventually([&] { return shared.heavy_running() == 1; }));

    Client waiting(served.socket());
    (void)waiting.request(mcp_test::INIT);
    waiting.send(
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"watch_video","arguments":{"n":2},"_meta":{"progressToken":"wait-2"}}})");
    std::vector<std::int64_t> progress;
    for (int k = 0; k < 2; ++k) {
        const auto told = waiting.receive();
        ASSERT_EQ(told.at("method"), bj::value("notifications/progress")) << kavro_core::json::to_text(told);
        EXPECT_FALSE(told.as_object().contains("id"));
        EXPECT_EQ(told.at("params").at("progressToken"), bj::value("wait-2"));
        EXPECT_EQ(told.at("params").at("message"), bj::value(protocol::WAITING_ITS_TURN));
        progress.push_back(told.at("params").at("progress").to_number<std::int64_t>());
    }
    release = true;
    bj::value answer;
    while ((answer = waiting.receive()).is_object() && answer.as_object().contains("method")) {
        progress.push_back(answer.at("params").at("progress").to_number<std::int64_t>());
    }
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(text_of(answer), "drawn 2");
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()) &&
                std::adjacent_find(progress.begin(), progress.end()) == progress.end())
        << "the progress counts up";
    const auto own = first.receive();
    EXPECT_EQ(text_of(own), "drawn 1") << "a call that asked for no progress gets only its answer";
    ui.request_stop();
}

}  // namespace mcp_load

namespace mcp_load {

// Every burst of drawing calls gives back once it has ended, however close its end comes to the end of the giving
// that the burst before started: a burst ending while the giving thread is ending is handed to a new one.
TEST(McpLoad, EveryBurstsEndGivesBackThoughItComesAsTheLastGivingEnds) {
    constexpr int BURSTS = 400;
    auto given = std::make_shared<std::atomic<int>>(0);  // the giving thread may outlive the test's frame
    Shared shared;
    shared.heavy_slots = 1;
    // No quiet time: each call is a burst of its own, whose end comes as the last one's giving ends.
    shared.set_give_back([given] { ++*given; }, std::chrono::milliseconds(0));
    for (int burst = 1; burst <= BURSTS; ++burst) {
        SCOPED_TRACE(burst);
        auto ticket = shared.queue("Test Client", "watch_video", bj::object{{"n", burst}});
        ASSERT_FALSE(ticket.answered);
        auto calls = shared.take_calls();
        ASSERT_EQ(calls.size(), 1u);
        calls.front().reply.send(Reply::text("drawn"));
        EXPECT_EQ(shared.await(std::move(ticket), std::chrono::seconds(20)).content.at(0).at("text"),
                  bj::value("drawn"));
        ASSERT_TRUE(eventually([&] { return given->load() >= burst; })) << "the burst's give-back was missed";
    }
}

}  // namespace mcp_load
