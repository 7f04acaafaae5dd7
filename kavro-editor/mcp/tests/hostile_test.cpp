// Clients on the real socket that use the server's memory, places and threads against it: long lines and then
// silence, answers never read, and floods of newcomers at the cap that never read either.
#include <gtest/gtest.h>

#include <poll.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavro_editor/mcp/protocol.h"
#include "kavro_os/memory.h"
#include "mcp_fixture.h"

// Named, so that its names stay apart from those of the other tests built with it in one unit.
namespace mcp_hostile {

namespace protocol = kavro_editor::mcp::protocol;
namespace bj = boost::json;
using kavro_editor::mcp::Shared;
using mcp_test::Call;
using mcp_test::Client;
using mcp_test::eventually;
using mcp_test::Reply;
using mcp_test::Served;
using mcp_test::threads_now;

namespace {

const std::string PING = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";

// A message line of `bytes`: `head`, which ends inside an object, a long string member "pad" there, and `tail`.
std::string padded(std::string_view head, std::string_view tail, std::size_t bytes) {
    std::string line(head);
    line += R"("pad":")";
    line.append(bytes - std::min(bytes, line.size() + 1 + tail.size()), 'x');
    line += '"';
    line += tail;
    return line;
}

// The descriptors this process holds open.
std::size_t descriptors_now() {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::end(it);
         it.increment(ec)) {
        ++n;
    }
    return n;
}

// Requests on `stream` until nothing more fits, never reading an answer.
void flood(const kavro_os::unix_socket::Stream& stream) {
    const std::string ping_line = PING + "\n";
    for (int n = 0; n < 20000; ++n) {
        if (!stream.write_all(ping_line, std::chrono::steady_clock::now())) break;
    }
}

// The first line a connection reads, as JSON; null when it reads none.
bj::value first_line(const kavro_os::unix_socket::Stream& stream) {
    kavro_os::unix_socket::LineReader reader(stream.fd(), 1 << 20);
    std::string line;
    if (reader.next(line) != kavro_os::unix_socket::LineReader::Status::Line) return nullptr;
    const auto v = kavro_core::json::parse(line);
    return v ? *v : bj::value(nullptr);
}

// A hub switched on with `write_limit` for its answers.
void serve_with_write_limit(Served& served, std::chrono::milliseconds write_limit) {
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->write_limit = write_limit;
    served.sync(true);
}

}  // namespace

// Sixteen megabytes in one line, answered, and then silence: the connection holds none of it while it waits, and
// the thread that read it keeps none of it in its heap once the allocator has aged what it freed.
TEST(McpHostile, ALongLineLeavesNothingHeldOnceAnswered) {
    Served served;
    served.answer_with([](const Call& c) { return Reply::text(c.tool); });
    struct Case {
        const char* name;
        std::string line;
        bool answered;  // a result, not a parse error
    };
    const std::size_t most = protocol::MAX_LINE_BYTES;
    const Case cases[] = {
        {"a ping at the longest line read", padded(R"({"jsonrpc":"2.0","id":7,"method":"ping","params":{)", "}}", most),
         true},
        {"a tool call with its arguments as long",
         padded(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_state","arguments":{)", "}}}",
                most),
         true},
        {"a line past the bound", std::string(most + (1 << 20), '['), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(served.socket());
        (void)client.request(mcp_test::INIT);
        const std::size_t heap_before = kavro_os::memory::heap_bytes();
        // Sent as it is, without a copy of it in this thread's heap.
        ASSERT_TRUE(client.stream().write_all(c.line));
        ASSERT_TRUE(client.stream().write_all("\n"));
        const auto answer = client.receive();
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(answer.as_object().contains("result"), c.answered) << kavro_core::json::to_text(answer);
        const auto held = served.hub.shared()->held_bytes();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_LT(held[0], std::size_t{1} << 20) << "an idle connection holds at most a little";
        // A tool call's arguments go with the call, which the stand-in UI thread drops just after its answer.
        EXPECT_TRUE(eventually([&] { return kavro_os::memory::heap_bytes() < heap_before + (std::size_t{4} << 20); }))
            << "the heaps kept " << (kavro_os::memory::heap_bytes() - heap_before) << " bytes more";
        client.stream().shutdown_both();
        ASSERT_TRUE(eventually([&] { return served.hub.shared()->connection_count() == 0; }));
    }
}

// An answer of megabytes (a picture, a long text) goes out a buffer at a time, byte for byte as its text: the
// thread that wrote it keeps none of it in its heap.
TEST(McpHostile, AnAnswerOfMegabytesLeavesNothingInTheWritersHeap) {
    Served served;
    // Made here, before the heaps are counted, and handed over whole.
    Reply big = Reply::text(std::string(4 << 20, 'y') + "\"quoted\"\n" + std::string(4 << 20, 'z'));
    const std::string text_wanted = [&] {
        auto copy = big.content;
        return kavro_core::json::to_text(
            protocol::ok(bj::value(2), bj::object{{"content", std::move(copy)}, {"isError", false}}));
    }();
    served.answer_with([&big](const Call&) { return std::move(big); });
    Client client(served.socket());
    (void)client.request(mcp_test::INIT);
    const std::size_t heap_before = kavro_os::memory::heap_bytes();
    client.send(mcp_test::call_line(2, "get_state"));
    kavro_os::unix_socket::LineReader answers(client.stream().fd(), 64 << 20);
    std::string_view answer;
    ASSERT_EQ(answers.next_view(answer), kavro_os::unix_socket::LineReader::Status::Line);
    EXPECT_TRUE(eventually([&] { return kavro_os::memory::heap_bytes() < heap_before + (std::size_t{4} << 20); }))
        << "the heaps kept " << (kavro_os::memory::heap_bytes() - heap_before) << " bytes more";
    EXPECT_TRUE(answer == text_wanted) << "an answer of " << answer.size() << " bytes, not " << text_wanted.size();
}

// An application that sends requests and never reads the answers: once an answer can't be written within the
// write limit its connection ends, and its place goes to the next application.
TEST(McpHostile, AnAnswerLeftUnreadEndsTheConnectionAndFreesItsPlace) {
    Served served;
    serve_with_write_limit(served, std::chrono::milliseconds(100));
    std::vector<std::unique_ptr<Client>> quiet;
    for (std::size_t i = 0; i + 1 < Shared::MAX_CONNECTIONS; ++i) {
        quiet.push_back(std::make_unique<Client>(served.socket()));
        ASSERT_EQ(quiet.back()->request(PING).at("id"), bj::value(7));
    }
    Client never_reads(served.socket());
    // Writing waits once the server no longer reads (its answer is stuck); the bound only ends the test where the
    // server would hold the connection for ever.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string pings = [] {
        std::string many;
        for (int i = 0; i < 1000; ++i) many += PING + "\n";
        return many;
    }();
    kavro_os::unix_socket::Result<void> wrote;
    for (int i = 0; i < 100000 && wrote; ++i) wrote = never_reads.stream().write_all(pings, bound);
    ASSERT_FALSE(wrote) << "the server went on reading";
    EXPECT_TRUE(wrote.error().code == EPIPE || wrote.error().code == ECONNRESET)
        << "the server ended the connection, not the test's bound: " << wrote.error().message;
    EXPECT_EQ(served.hub.shared()->connection_count(), Shared::MAX_CONNECTIONS - 1);
    Client next(served.socket());
    const auto served_next = next.request(PING);
    EXPECT_TRUE(served_next.as_object().contains("result")) << kavro_core::json::to_text(served_next);
    for (auto& c : quiet) EXPECT_EQ(c->request(PING).at("id"), bj::value(7)) << "the others are served still";
}

// Newcomers at the cap that flood requests and never read: each is told why on a thread of its own only while few
// are, every write to them ends by a deadline, and the rest are closed untold. None stays, and neither do their
// threads; a newcomer after them is still told why.
TEST(McpHostile, NewcomersAtTheCapThatNeverReadCostABoundedFewThreads) {
    Served served;
    serve_with_write_limit(served, std::chrono::milliseconds(100));
    std::vector<std::unique_ptr<Client>> quiet;
    for (std::size_t i = 0; i < Shared::MAX_CONNECTIONS; ++i) {
        quiet.push_back(std::make_unique<Client>(served.socket()));
        ASSERT_EQ(quiet.back()->request(PING).at("id"), bj::value(7));
    }
    const std::size_t threads_before = threads_now();
    std::size_t most_threads = threads_before;
    const std::string ping_line = PING + "\n";
    std::vector<kavro_os::unix_socket::Stream> newcomers;
    for (int i = 0; i < 200; ++i) {
        auto s = kavro_os::unix_socket::connect(served.socket());
        ASSERT_TRUE(s) << s.error().message;
        // Requests until nothing more fits, never reading an answer.
        for (int n = 0; n < 20000; ++n) {
            if (!s->write_all(ping_line, std::chrono::steady_clock::now())) break;
        }
        newcomers.push_back(std::move(*s));
        most_threads = std::max(most_threads, threads_now());
    }
    EXPECT_LE(most_threads, threads_before + 2 * Shared::MAX_TURNING_AWAY)
        << "a thread for each of the newcomers being told, and none for the rest";
    // Each newcomer's connection is ended by the server, not left open behind a stuck write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t ended = 0;
    for (auto& s : newcomers) {
        pollfd p{s.fd(), 0, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) > 0 &&
            (p.revents & (POLLHUP | POLLERR)) != 0) {
            ++ended;
        }
    }
    EXPECT_EQ(ended, newcomers.size());
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == 0; }));
    EXPECT_EQ(served.hub.shared()->connection_count(), Shared::MAX_CONNECTIONS);
    Client told(served.socket());
    const auto why = told.request(PING);
    ASSERT_TRUE(why.is_object()) << "a line it can read, not a closed connection";
    EXPECT_EQ(why.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
}

// At the cap, with every place of turning away taken by newcomers that flood requests and never read, a burst of
// newcomers that do read are each told why: a request sent is answered with the sentence, and one that sends nothing
// reads it too. No thread is started for them, and once they have gone the descriptors are where they were.
TEST(McpHostile, EveryNewcomerThatReadsIsToldWhateverTheOnesThatNeverReadDo) {
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->max_connections = 2;
    constexpr std::size_t ROWS = 32;
    served.hub.shared()->turning_away_rows = ROWS;
    served.sync(true);
    std::vector<std::unique_ptr<Client>> quiet;
    for (std::size_t i = 0; i < 2; ++i) {
        quiet.push_back(std::make_unique<Client>(served.socket()));
        ASSERT_EQ(quiet.back()->request(PING).at("id"), bj::value(7));
    }
    const std::size_t threads_before = threads_now();
    const std::size_t descriptors_before = descriptors_now();
    std::size_t most_threads = threads_before;
    std::vector<kavro_os::unix_socket::Stream> never_read;
    for (std::size_t i = 0; i < ROWS; ++i) {
        auto s = kavro_os::unix_socket::connect(served.socket());
        ASSERT_TRUE(s) << s.error().message;
        flood(*s);
        never_read.push_back(std::move(*s));
    }
    // All connected before any reads; each sends its request at once, except every tenth, which sends nothing.
    constexpr std::size_t BURST = 120;
    std::vector<kavro_os::unix_socket::Stream> burst;
    for (std::size_t i = 0; i < BURST; ++i) {
        auto s = kavro_os::unix_socket::connect(served.socket());
        ASSERT_TRUE(s) << s.error().message;
        // A newcomer already told and ended may find its request refused by then: what it reads is what counts.
        if (i % 10 != 0) (void)s->write_line(PING);
        burst.push_back(std::move(*s));
        if (i % 30 == 0) {
            for (auto& n : never_read) flood(n);
        }
        most_threads = std::max(most_threads, threads_now());
    }
    std::size_t told = 0;
    std::size_t told_by_id = 0;
    for (std::size_t i = 0; i < BURST; ++i) {
        SCOPED_TRACE(i);
        const auto why = first_line(burst[i]);
        ASSERT_TRUE(why.is_object()) << "a line it can read, not a connection closed untold";
        EXPECT_EQ(why.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
        ++told;
        told_by_id += why.at("id") == bj::value(7) ? 1 : 0;
        if (i % 10 == 0) {
            EXPECT_TRUE(why.at("id").is_null()) << "it asked nothing";
        }
    }
    EXPECT_EQ(told, BURST);
    EXPECT_GT(told_by_id, 0U) << "requests that came in time are answered under their ids";
    EXPECT_LE(most_threads, threads_before) << "no thread for a newcomer being told";
    burst.clear();
    never_read.clear();
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == 0; }));
    // Nothing is left open; a descriptor of the editor's own that was open before may have closed meanwhile.
    EXPECT_TRUE(eventually([&] { return descriptors_now() <= descriptors_before; }))
        << descriptors_now() << " descriptors open, " << descriptors_before << " before";
    EXPECT_EQ(served.hub.shared()->connection_count(), 2U);
}

// At the cap, a newcomer that connected and has not sent its request yet (a client starting behind the stdio
// bridge) keeps its row of turning away however many newcomers come after it: its request is answered under its own
// id, not ended early with the error without one. The ones after it are held beside it, and are told too.
TEST(McpHostile, ANewcomerYetToSendKeepsItsRowWhateverComesAfterIt) {
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->max_connections = 1;
    served.hub.shared()->refused_read = std::chrono::hours(1);  // none of them runs out of time to send
    served.sync(true);
    Client quiet(served.socket());
    ASSERT_EQ(quiet.request(PING).at("id"), bj::value(7));
    Client first(served.socket());
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == 1; }));
    // Forty more, each sending nothing.
    std::vector<std::unique_ptr<Client>> after;
    std::vector<std::jthread> connecting;
    std::mutex after_mutex;
    constexpr std::size_t AFTER = 40;
    for (std::size_t i = 0; i < AFTER; ++i) {
        connecting.emplace_back([&] {
            auto c = std::make_unique<Client>(served.socket());
            const std::lock_guard lock(after_mutex);
            after.push_back(std::move(c));
        });
    }
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == AFTER + 1; }));
    const auto told = first.request(PING);
    ASSERT_TRUE(told.is_object()) << "a line it can read, not a closed connection";
    EXPECT_EQ(told.at("id"), bj::value(7)) << kavro_core::json::to_text(told);
    EXPECT_EQ(told.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
    connecting.clear();
    for (auto& c : after) {
        const auto later = c->request(PING);
        ASSERT_TRUE(later.is_object()) << "every one after it is told too";
        EXPECT_EQ(later.at("id"), bj::value(7));
        EXPECT_EQ(later.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
    }
    // Told, each keeps its row while it may still ask (an hour here) or until it goes.
    after.clear();
    first.stream().shutdown_both();
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == 0; }));
    EXPECT_EQ(served.hub.shared()->connection_count(), 1u);
}

// A burst of newcomers at the cap that send nothing for a while (clients starting behind bridges, or a flood) is held
// whole: none waits in the backlog behind the moments of the ones before it, and each is answered under its own id
// once it asks.
TEST(McpHostile, ABurstOfSilentNewcomersAtTheCapIsHeldWholeAndEachIsToldUnderItsId) {
    constexpr std::size_t BURST = 200;
    std::vector<kavro_os::unix_socket::Stream> burst;
    std::mutex burst_mutex;
    std::jthread connecting;  // declared before the server: a connect still waiting ends as the server goes
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->max_connections = 1;
    served.hub.shared()->refused_read = std::chrono::hours(1);  // none of them runs out of time to send
    served.sync(true);
    Client quiet(served.socket());
    ASSERT_EQ(quiet.request(PING).at("id"), bj::value(7));
    connecting = std::jthread([&, socket = served.socket()] {
        for (std::size_t i = 0; i < BURST; ++i) {
            auto s = kavro_os::unix_socket::connect(socket);
            if (!s) return;
            const std::lock_guard lock(burst_mutex);
            burst.push_back(std::move(*s));
        }
    });
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == BURST; }))
        << served.hub.shared()->turning_away() << " held at once";
    connecting.join();
    for (std::size_t i = 0; i < BURST; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(burst[i].write_line(fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"ping"}})", i)));
        const auto told = first_line(burst[i]);
        ASSERT_TRUE(told.is_object()) << "a line it can read, not a closed connection";
        EXPECT_EQ(told.at("id"), bj::value(i));
        EXPECT_EQ(told.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
    }
}

// With every row of turning away held by a newcomer yet to send, the one silent longest is told (without an id,
// as it asked nothing) once its grace has passed, so that the next is taken and told in turn: however many come,
// none waits untold for the others' whole moments.
TEST(McpHostile, BeyondTheRowsTheNewcomerSilentLongestIsToldSoTheNextIsTaken) {
    constexpr std::size_t ROWS = 4;
    constexpr std::size_t COMING = 12;
    std::vector<kavro_os::unix_socket::Stream> coming;
    std::mutex coming_mutex;
    std::jthread connecting;  // declared before the server: a connect still waiting ends as the server goes
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->max_connections = 1;
    served.hub.shared()->turning_away_rows = ROWS;
    served.hub.shared()->refused_read = std::chrono::hours(1);
    served.sync(true);
    Client quiet(served.socket());
    ASSERT_EQ(quiet.request(PING).at("id"), bj::value(7));
    connecting = std::jthread([&, socket = served.socket()] {
        for (std::size_t i = 0; i < COMING; ++i) {
            auto s = kavro_os::unix_socket::connect(socket);
            if (!s) return;
            const std::lock_guard lock(coming_mutex);
            coming.push_back(std::move(*s));
        }
    });
    connecting.join();
    ASSERT_EQ(coming.size(), COMING);
    for (std::size_t i = 0; i + ROWS < COMING; ++i) {
        SCOPED_TRACE(i);
        const auto told = first_line(coming[i]);
        ASSERT_TRUE(told.is_object()) << "a line it can read, not a closed connection";
        EXPECT_TRUE(told.at("id").is_null()) << "it asked nothing";
        EXPECT_EQ(told.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
    }
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->turning_away() == ROWS; }));
    for (std::size_t i = COMING - ROWS; i < COMING; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(coming[i].write_line(PING));
        const auto told = first_line(coming[i]);
        ASSERT_TRUE(told.is_object());
        EXPECT_EQ(told.at("id"), bj::value(7)) << "the last ones keep their rows while nobody waits";
    }
}

}  // namespace mcp_hostile
