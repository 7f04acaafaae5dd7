#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_editor/mcp/bridge.h"
#include "kavro_editor/mcp/protocol.h"
#include "mcp_fixture.h"

namespace protocol = kavro_editor::mcp::protocol;
namespace bj = boost::json;
using kavro_editor::mcp::Answer;
using kavro_editor::mcp::NO_ANSWER;
using kavro_editor::mcp::Shared;
using mcp_test::Call;
using mcp_test::call_line;
using mcp_test::Client;
using mcp_test::eventually;
using mcp_test::INIT;
using mcp_test::Reply;
using mcp_test::Served;

namespace {

std::string text_of(const bj::value& response) {
    return std::string(response.at("result").at("content").at(0).at("text").as_string());
}

bool is_error(const bj::value& response) { return response.at("result").at("isError").as_bool(); }

Reply echo(const Call& c) {
    return Reply::text(fmt::format("{} by {}: {}", c.tool, c.app, kavro_core::json::to_text(c.args)));
}

// Runs the bridge for `data` over pipes with `requests` as its standard input: its exit code, the lines it wrote
// and what it said on standard error.
struct Bridged {
    int code = -1;
    std::vector<std::string> lines;
    std::string said;
};
Bridged bridge_once(const std::filesystem::path& data, const std::string& requests) {
    int in[2];
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    kavro_editor::mcp::bridge::Options options;
    options.in_fd = in[0];
    options.out_fd = out[1];
    options.err_fd = err[1];
    options.start_editor = [] {};
    options.wait = std::chrono::milliseconds(0);
    Bridged got;
    std::thread bridge([&] { got.code = kavro_editor::mcp::bridge::run(data, options); });
    EXPECT_EQ(::write(in[1], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
    ::close(in[1]);
    bridge.join();
    ::close(out[1]);
    ::close(err[1]);
    ::close(in[0]);
    kavro_os::unix_socket::LineReader lines(out[0], 1 << 20);
    std::string line;
    while (lines.next(line) == kavro_os::unix_socket::LineReader::Status::Line) got.lines.push_back(line);
    got.said.resize(4096);
    got.said.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(err[0], got.said.data(), got.said.size()))));
    ::close(out[0]);
    ::close(err[0]);
    return got;
}

const std::string PING = R"({"jsonrpc":"2.0","id":7,"method":"ping"})"
                         "\n";

}  // namespace

TEST(McpServer, CallsTravelToTheUiThreadAndBack) {
    Served served;
    struct stat st {};
    ASSERT_EQ(::stat(served.socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    served.answer_with(echo);

    Client a(served.socket());
    EXPECT_EQ(a.request(INIT).at("result").at("serverInfo").at("name"), bj::value("kavro"));
    const auto answer = a.request(call_line(2, "set_playhead", R"({"seconds":2.5})"));
    EXPECT_EQ(answer.at("id"), bj::value(2));
    EXPECT_FALSE(is_error(answer));
    EXPECT_EQ(text_of(answer), R"(set_playhead by Test Client: {"seconds":2.5})");

    Client unnamed(served.socket());
    unnamed.send(call_line(3, "get_state"));
    ASSERT_TRUE(eventually([&] { return served.hub.asking() == std::optional<std::string>("An AI app"); }))
        << "a connection that never introduced itself calls as \"An AI app\", which is asked about";
    EXPECT_EQ(served.hub.shared()->connected(), (std::vector<std::string>{"Test Client"}))
        << "a connection that has not introduced itself is not listed";
    served.hub.answer("An AI app", false);
    EXPECT_TRUE(is_error(unnamed.receive()));
}

TEST(McpServer, AsksOnceAndHonoursTheAnswer) {
    Served served(std::vector<std::string>{});
    served.answer_with(echo);
    Client client(served.socket());
    (void)client.request(INIT);
    std::thread answerer([&] {
        ASSERT_TRUE(eventually([&] { return served.hub.asking().has_value(); }));
        EXPECT_EQ(*served.hub.asking(), "Test Client");
        served.hub.answer("Test Client", false);
    });
    const auto refused = client.request(call_line(2, "get_state"));
    answerer.join();
    EXPECT_TRUE(is_error(refused));
    EXPECT_EQ(text_of(refused), "The person using Kavro didn't allow Test Client to edit their videos.");

    served.hub.answer("Test Client", true);
    EXPECT_FALSE(is_error(client.request(call_line(3, "get_state"))));

    // The preference lists win at the next sync: a name in both lists is refused.
    served.hub.sync([] {}, served.data(), true, {"Test Client"}, {"Test Client"});
    EXPECT_EQ(served.hub.shared()->answer_for("Test Client", std::chrono::milliseconds(0)), Answer::Refused);
}

TEST(McpServer, TwoCallsInOneFrameComeInArrivalOrderAndADroppedCallAnswersAtOnce) {
    Served served;
    Client a(served.socket());
    Client b(served.socket());
    (void)a.request(INIT);
    (void)b.request(INIT);
    a.send(call_line(1, "undo"));
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 1; }));
    b.send(call_line(1, "redo"));
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 2; }));
    auto calls = served.hub.take_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tool, "undo");
    EXPECT_EQ(calls[1].tool, "redo");
    EXPECT_TRUE(served.hub.take_calls().empty());
    calls[0].reply.send(Reply::text("undone"));
    calls.clear();  // the second is dropped unanswered
    EXPECT_EQ(text_of(a.receive()), "undone");
    const auto dropped = b.receive();
    EXPECT_TRUE(is_error(dropped));
    EXPECT_EQ(text_of(dropped), NO_ANSWER);
}

TEST(McpServer, RefusesAProcessOfAnotherUser) {
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->owner_uid = ::geteuid() + 1;  // as if this test ran as someone else
    served.sync(true);
    Client stranger(served.socket());
    const auto refused = stranger.receive();
    EXPECT_EQ(refused.at("error").at("code"), bj::value(-32000));
    EXPECT_EQ(refused.at("error").at("message"), bj::value(protocol::OTHER_USER));
    EXPECT_TRUE(stranger.receive().is_null()) << "and the connection is closed";
    EXPECT_EQ(served.hub.shared()->connection_count(), 0u);
}

// A line once begun must end within the line limit (here none at all), so connections stuck half way through a line
// can't shut every other application out; connections quiet between lines keep their places, and a newcomer beyond
// them reads why it is turned away.
TEST(McpServer, AHalfSentLineHoldsNoPlaceAndANewcomerAtTheCapIsTold) {
    Served served;
    served.hub.sync([] {}, served.data(), false, {}, {});
    served.hub.shared()->line_limit = std::chrono::milliseconds(0);  // a begun line must be whole as it comes
    served.sync(true);
    std::vector<std::unique_ptr<Client>> quiet;
    for (std::size_t i = 0; i < Shared::MAX_CONNECTIONS; ++i) {
        quiet.push_back(std::make_unique<Client>(served.socket()));
        ASSERT_EQ(quiet.back()->request(PING).at("id"), bj::value(7));
    }
    // Its request is answered with why, so a client waiting for that answer reads it; one that sends nothing gets
    // the same error with no id.
    Client newcomer(served.socket());
    const auto told = newcomer.request(PING);
    ASSERT_TRUE(told.is_object()) << "a line it can read, not a closed connection";
    EXPECT_EQ(told.at("id"), bj::value(7));
    EXPECT_EQ(told.at("error").at("code"), bj::value(-32000));
    EXPECT_EQ(told.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
    EXPECT_TRUE(newcomer.receive().is_null()) << "and then the connection is closed";
    Client silent(served.socket());
    const auto silent_told = silent.receive();
    ASSERT_TRUE(silent_told.is_object());
    EXPECT_TRUE(silent_told.at("id").is_null());
    EXPECT_EQ(silent_told.at("error").at("message"), bj::value(protocol::TOO_MANY_CONNECTIONS));
    EXPECT_EQ(served.hub.shared()->connection_count(), Shared::MAX_CONNECTIONS);

    for (auto& c : quiet) ASSERT_TRUE(c->stream().write_all(R"({"jsonrpc":"2.0","id":8,"met)"));
    for (auto& c : quiet) EXPECT_TRUE(c->receive().is_null()) << "a half-sent line ends its connection";
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->connection_count() == 0; }));
    Client next(served.socket());
    EXPECT_EQ(next.request(PING).at("id"), bj::value(7));
}

TEST(McpServer, BadInputGetsOneErrorAndTheConnectionGoesOn) {
    Served served;
    served.answer_with(echo);
    Client client(served.socket());
    std::thread writer([&] {
        const std::string chunk(1 << 20, '[');
        for (int i = 0; i < 100; ++i) {
            if (!client.stream().write_all(chunk)) {
                return;
            }
        }
        client.send("");
        client.send("   ");
        client.send(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"
                    "\r");
    });
    const auto too_long = client.receive();
    EXPECT_EQ(too_long.at("error").at("code"), bj::value(-32700));
    EXPECT_EQ(client.receive().at("id"), bj::value(9)) << "blank lines skipped, CR LF read as LF";
    writer.join();

    // A line that is not UTF-8 ends the connection quietly.
    client.send("{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\"}");
    EXPECT_TRUE(client.receive().is_null());
}

TEST(McpServer, AFloodOfCallsStaysBounded) {
    Served served;
    auto& shared = *served.hub.shared();
    // Far more callers than the queue holds, with the UI thread busy elsewhere: the queue fills to its bound and
    // every other caller is refused at once.
    constexpr std::size_t CALLERS = Shared::MAX_QUEUED_CALLS + 40;
    std::atomic<std::size_t> refused{0};
    std::vector<std::jthread> callers;
    for (std::size_t i = 0; i < CALLERS; ++i) {
        callers.emplace_back([&] {
            const auto r = shared.call("Test Client", "get_state", bj::object{});
            if (r.content.at(0).at("text") == bj::value(kavro_editor::mcp::TOO_MANY_CALLS)) {
                ++refused;
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return shared.queued() + refused.load() == CALLERS; }));
    EXPECT_EQ(shared.queued(), Shared::MAX_QUEUED_CALLS);
    EXPECT_EQ(refused.load(), CALLERS - Shared::MAX_QUEUED_CALLS);
    for (auto& c : served.hub.take_calls()) {
        c.reply.send(Reply::text("ok"));
    }
    callers.clear();

    // Ten thousand calls down one connection, each answered once (answers of calls running at once may pass each
    // other: a client matches them by id).
    served.answer_with([](const Call&) { return Reply::text("ok"); });
    Client client(served.socket());
    (void)client.request(INIT);
    std::thread writer([&] {
        for (int i = 0; i < 10000; ++i) {
            client.send(call_line(i, "get_state"));
        }
    });
    std::vector<bool> answered(10000, false);
    for (int i = 0; i < 10000; ++i) {
        const auto r = client.receive();
        if (r.is_null()) {
            break;
        }
        const auto id = r.at("id").to_number<std::int64_t>();
        ASSERT_TRUE(id >= 0 && id < 10000 && !answered[static_cast<std::size_t>(id)] && !is_error(r))
            << kavro_core::json::to_text(r);
        answered[static_cast<std::size_t>(id)] = true;
    }
    writer.join();
    EXPECT_EQ(std::count(answered.begin(), answered.end(), true), 10000);
}

TEST(McpServer, ACallerThatHangsUpTakesItsCallBackUnrun) {
    Served served;
    {
        Client client(served.socket());
        (void)client.request(INIT);
        client.send(call_line(2, "run_action", R"({"id":"split"})"));
        ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 1; }));
    }
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->connection_count() == 0; }));
    EXPECT_TRUE(served.hub.take_calls().empty()) << "the UI thread never sees the call of a client that has gone";
}

TEST(McpServer, SwitchingOffClosesConnectionsAndRemovesTheSocket) {
    Served served;
    const auto socket = served.socket();
    Client client(served.socket());
    (void)client.request(INIT);
    served.sync(false);
    EXPECT_FALSE(served.hub.listening());
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(client.receive().is_null());
    served.sync(true);
    ASSERT_TRUE(served.hub.listening());
    Client again(served.socket());
    EXPECT_EQ(again.request(R"({"jsonrpc":"2.0","id":1,"method":"ping"})").at("id"), bj::value(1));
}

// The connections' threads outlive the hub that let them in; the waker its owner gave goes with the hub, so a
// connection ending afterwards never calls into an owner that has gone.
TEST(McpServer, ConnectionsEndingAfterTheHubCallNoWakerOfItsOwner) {
    // Whether the owner has begun to go, and how often it was woken since.
    auto going = std::make_shared<std::atomic<bool>>(false);
    auto late_wakes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<Shared> shared;
    std::optional<Client> client;
    {
        Served served;
        served.hub.sync([going, late_wakes] { *late_wakes += going->load() ? 1 : 0; }, served.data(), true,
                        {"Test Client"}, {});
        shared = served.hub.shared();
        client.emplace(served.socket());
        (void)client->request(INIT);
        ASSERT_EQ(shared->connection_count(), 1u);
        going->store(true);
    }
    // The hub's going closed the connection; its thread ends and leaves its place.
    ASSERT_TRUE(eventually([&] { return shared->connection_count() == 0; }));
    EXPECT_EQ(late_wakes->load(), 0) << "a connection's thread woke the hub's owner as it went";
}

// An error thrown on a connection's own threads, its reader's or its runner's, ends that connection alone: it is
// said in the log, the connection's place is free, and the server serves the next connection as before.
TEST(McpServer, AnErrorOnAConnectionsThreadEndsThatConnectionAlone) {
    struct Case {
        std::string name;
        std::string line;  // the line whose handling on that thread asks for a frame, which throws
    };
    for (const auto& c : {Case{"reader", INIT}, Case{"runner", call_line(2, "get_state")}}) {
        SCOPED_TRACE(c.name);
        // The log outlives the hub: the server's threads may write to it as they end.
        struct Log {
            std::mutex mutex;
            std::vector<std::string> lines;
        };
        const auto log = std::make_shared<Log>();
        Served served;
        served.answer_with(echo);
        served.hub.log = [log](std::string_view line) {
            if (line.starts_with("mcp: AI connections")) return;
            const std::lock_guard lock(log->mutex);
            log->lines.emplace_back(line);
        };
        served.sync(true);
        auto& shared = *served.hub.shared();
        auto armed = std::make_shared<std::atomic<bool>>(false);
        Client failing(served.socket());
        if (c.name == "runner") (void)failing.request(INIT);
        shared.set_waker([armed] {
            if (armed->exchange(false)) throw std::runtime_error("no frame");
        });
        armed->store(true);
        failing.send(c.line);
        EXPECT_TRUE(failing.receive().is_null()) << "the failed connection ends";
        EXPECT_FALSE(armed->load()) << "the error was thrown";
        ASSERT_TRUE(eventually([&] { return shared.connection_count() == 0; }));
        {
            const std::lock_guard lock(log->mutex);
            ASSERT_EQ(log->lines.size(), 1u);
            EXPECT_NE(log->lines[0].find(c.name), std::string::npos) << log->lines[0];
            EXPECT_NE(log->lines[0].find("no frame"), std::string::npos) << log->lines[0];
        }
        Client next(served.socket());
        (void)next.request(INIT);
        EXPECT_EQ(text_of(next.request(call_line(3, "get_state"))), "get_state by Test Client: {}");
    }
}

TEST(McpBridge, CopiesLinesBothWaysUnchanged) {
    Served served;
    served.answer_with(echo);
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    kavro_editor::mcp::bridge::Options options;
    options.in_fd = in[0];
    options.out_fd = out[1];
    options.start_editor = [] { ADD_FAILURE() << "the editor runs already"; };
    int code = -1;
    std::thread bridge([&] { code = kavro_editor::mcp::bridge::run(served.data(), options); });
    const std::string requests = INIT + "\n" + call_line(2, "undo") + "\n";
    ASSERT_EQ(::write(in[1], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
    ::close(in[1]);  // standard input ends while the editor still answers
    bridge.join();
    ::close(out[1]);
    ::close(in[0]);
    kavro_os::unix_socket::LineReader lines(out[0], 1 << 20);
    std::string line;
    ASSERT_EQ(lines.next(line), kavro_os::unix_socket::LineReader::Status::Line);
    EXPECT_NE(line.find("\"serverInfo\""), std::string::npos);
    ASSERT_EQ(lines.next(line), kavro_os::unix_socket::LineReader::Status::Line);
    EXPECT_NE(line.find("undo by Test Client"), std::string::npos);
    EXPECT_EQ(lines.next(line), kavro_os::unix_socket::LineReader::Status::End);
    ::close(out[0]);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(std::filesystem::exists(served.data() / "mcp-start.lock")) << "no lock is touched";
}

// An AI application starts the bridge with an environment of its own: the bridge once looked for the socket only
// in the runtime folder its environment named, and an editor started with another one was "not answering".
// Both now find the socket from the data folder and the user alone.
TEST(McpBridge, FindsTheEditorWhateverRuntimeFolderEitherWasStartedWith) {
    Served served;  // listens with a runtime folder of its own in the environment
    EXPECT_EQ(served.socket(), served.data() / "mcp.sock") << "the socket is the data folder's";
    struct stat st {};
    ASSERT_EQ(::lstat(served.socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may connect";
    const kavro_os::folders::TempFolder other("kavro-mcp-other-run");
    for (const char* runtime : {other.path().c_str(), "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(runtime == nullptr ? "unset" : runtime);
        if (runtime == nullptr) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        }
        const auto got = bridge_once(served.data(), PING);
        EXPECT_EQ(got.code, 0) << got.said;
        ASSERT_EQ(got.lines.size(), 1u) << got.said;
        EXPECT_EQ(kavro_core::json::parse(got.lines[0])->at("id"), bj::value(7));
    }
}

// A data folder whose socket path would not fit a socket address is served from the user's private folder, which
// the bridge computes alike; that folder is the user's own and closed to others.
TEST(McpBridge, ADataFolderTooLongForASocketIsServedFromTheUsersPrivateFolder) {
    const kavro_os::folders::TempFolder root("kavro-mcp-long");
    const auto data = root.path() / std::string(60, 'd') / std::string(60, 'e');
    std::filesystem::create_directories(data);
    kavro_editor::mcp::Hub hub;
    hub.sync([] {}, data, true, {"Test Client"}, {});
    ASSERT_TRUE(hub.listening());
    const auto places = kavro_editor::mcp::socket_places(data);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_FALSE(places[0].unusable.empty()) << "too long for a socket";
    EXPECT_EQ(*hub.listening(), places[1].path);
    struct stat st {};
    ASSERT_EQ(::lstat(places[1].path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    const auto got = bridge_once(data, PING);
    EXPECT_EQ(got.code, 0) << got.said;
    EXPECT_EQ(got.lines.size(), 1u) << got.said;
    hub.sync([] {}, data, false, {"Test Client"}, {});
    EXPECT_FALSE(std::filesystem::exists(places[1].path)) << "the socket goes when the server stops";
}

TEST(McpBridge, AnswersEveryRequestWhenTheEditorCannotBeReached) {
    const kavro_os::folders::TempFolder runtime("kavro-mcp-run");
    const kavro_os::folders::TempFolder data("kavro-mcp-none");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // With connections off, an editor started now would not listen: the answer comes at once, no editor started.
    struct Case {
        const char* name;
        std::function<bool()> connections_on;
        int started;
        std::string_view why;
    };
    const Case cases[] = {
        {"connections on", [] { return true; }, 1, kavro_editor::mcp::bridge::NOT_ANSWERING},
        {"not known", nullptr, 1, kavro_editor::mcp::bridge::NOT_ANSWERING},
        {"connections off", [] { return false; }, 0, kavro_editor::mcp::protocol::OFF},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        int in[2];
        int out[2];
        int err[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        kavro_editor::mcp::bridge::Options options;
        options.in_fd = in[0];
        options.out_fd = out[1];
        options.err_fd = err[1];
        int started = 0;
        options.start_editor = [&] { ++started; };
        options.wait = std::chrono::milliseconds(0);
        options.connections_on = k.connections_on;
        const std::string requests = R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"
                                     "\n"
                                     R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                                     "\n"
                                     "not json\n";
        ASSERT_EQ(::write(in[1], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
        ::close(in[1]);
        EXPECT_EQ(kavro_editor::mcp::bridge::run(data.path(), options), 1);
        EXPECT_EQ(started, k.started);
        ::close(out[1]);
        ::close(err[1]);
        ::close(in[0]);
        std::string said(4096, '\0');
        said.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(err[0], said.data(), said.size()))));
        // The sentence, then each place looked at and what was found there.
        std::string want = fmt::format("kavro --mcp: {}\n", k.why);
        for (const auto& place : kavro_editor::mcp::socket_places(data.path())) {
            want += fmt::format("kavro --mcp: tried {}: {}\n", place.path.string(),
                                place.unusable.empty() ? "no socket there" : place.unusable);
        }
        EXPECT_EQ(said, want);
        EXPECT_NE(said.find((data.path() / "mcp.sock").string()), std::string::npos);
        kavro_os::unix_socket::LineReader lines(out[0], 1 << 20);
        std::string line;
        ASSERT_EQ(lines.next(line), kavro_os::unix_socket::LineReader::Status::Line);
        EXPECT_EQ(*kavro_core::json::parse(line),
                  *kavro_core::json::parse(
                      fmt::format(R"({{"jsonrpc":"2.0","id":3,"error":{{"code":-32000,"message":"{}"}}}})", k.why)));
        EXPECT_EQ(lines.next(line), kavro_os::unix_socket::LineReader::Status::End) << "the notification gets nothing";
        ::close(out[0]);
        ::close(err[0]);
    }
}

// A call that runs long holds nothing behind it on its connection: a ping and another call are answered meanwhile.
// Cancelled, its tool on the UI thread sees it and the call is never answered, however its tool ends.
TEST(McpServer, ALongCallHoldsNothingBehindItAndACancelledOneIsNotAnswered) {
    Served served;
    Client client(served.socket());
    (void)client.request(INIT);
    client.send(call_line(2, "export", R"({"start":true,"wait":true})"));
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 1; }));
    auto running = served.hub.take_calls();  // the UI thread works on it for a while
    ASSERT_EQ(running.size(), 1u);
    EXPECT_FALSE(running[0].cancelled());

    EXPECT_EQ(client.request(PING).at("id"), bj::value(7)) << "a ping is answered while the call runs";
    client.send(call_line(3, "get_state"));
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 1; }));
    for (auto& c : served.hub.take_calls()) c.reply.send(Reply::text("the state"));
    const auto state = client.receive();
    EXPECT_EQ(state.at("id"), bj::value(3));
    EXPECT_EQ(text_of(state), "the state");

    client.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2,"reason":"stop"}})");
    ASSERT_TRUE(eventually([&] { return running[0].cancelled(); })) << "the tool learns that its call was cancelled";
    (void)running[0].reply.send(Reply::text("exported"));  // a tool that ends anyway is not heard
    running.clear();
    // A cancel of a call that is not running, and one of another shape, are let be.
    client.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":99}})");
    client.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":{}}})");
    const std::string PING_8 = R"({"jsonrpc":"2.0","id":8,"method":"ping"})";
    EXPECT_EQ(client.request(PING_8).at("id"), bj::value(8)) << "the cancelled call got no answer";

    // A call cancelled while it still waits in the queue is taken back unrun.
    client.send(call_line(4, "run_action", R"({"id":"split"})"));
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 1; }));
    client.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":4}})");
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->queued() == 0; }));
    EXPECT_TRUE(served.hub.take_calls().empty());
    EXPECT_EQ(client.request(PING_8).at("id"), bj::value(8));
}

// Under the revision that has them, a batch is answered with one array in its order, its notifications and answers
// left out; under another, and when it is empty, too long or holds "initialize", the refusal says why.
TEST(McpServer, BatchesAreTakenUnderTheRevisionThatHasThem) {
    Served served;
    served.answer_with(echo);
    const auto init = [](std::string_view version) {
        return fmt::format(
            R"({{"jsonrpc":"2.0","id":1,"method":"initialize","params":{{"protocolVersion":"{}","clientInfo":{{"name":"test-client"}}}}}})",
            version);
    };
    Client agreed(served.socket());
    EXPECT_EQ(agreed.request(init("2025-03-26")).at("result").at("protocolVersion"), bj::value("2025-03-26"));
    const auto answers = agreed.request(
        "[" + call_line(2, "set_playhead", R"({"seconds":1})") +
        R"(,{"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","id":"p","method":"ping"},)"
        R"({"jsonrpc":"2.0","id":5,"result":{}},5,{"jsonrpc":"2.0","id":null,"method":"ping"},)" +
        init("2025-03-26") + "]");
    ASSERT_TRUE(answers.is_array()) << kavro_core::json::to_text(answers);
    const auto& a = answers.as_array();
    ASSERT_EQ(a.size(), 5u) << kavro_core::json::to_text(answers);
    EXPECT_EQ(a[0].at("id"), bj::value(2));
    EXPECT_EQ(text_of(a[0]), R"(set_playhead by Test Client: {"seconds":1})");
    EXPECT_EQ(a[1], *kavro_core::json::parse(R"({"jsonrpc":"2.0","id":"p","result":{}})"));
    for (std::size_t i : {2u, 3u}) {
        EXPECT_TRUE(a[i].at("id").is_null());
        EXPECT_EQ(a[i].at("error").at("code"), bj::value(-32600));
    }
    EXPECT_EQ(a[4].at("id"), bj::value(1));
    EXPECT_EQ(a[4].at("error").at("message"), bj::value("Invalid Request: initialize is never part of a batch"));

    // A call of a batch can be cancelled too: its tool learns it, and the batch's answer leaves it out.
    Client waiting(served.socket());
    (void)waiting.request(init("2025-03-26"));
    served.answer_with([&](const Call& c) {
        if (c.tool != "export") return echo(c);
        EXPECT_TRUE(mcp_test::eventually([&] { return c.cancelled(); }));
        return Reply::text("exported");
    });
    waiting.send("[" + call_line(8, "export", R"({"start":true,"wait":true})") +
                 R"(,{"jsonrpc":"2.0","id":7,"method":"ping"}])");
    waiting.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":8}})");
    const auto left = waiting.receive();
    ASSERT_TRUE(left.is_array()) << kavro_core::json::to_text(left);
    ASSERT_EQ(left.as_array().size(), 1u) << kavro_core::json::to_text(left);
    EXPECT_EQ(left.as_array()[0].at("id"), bj::value(7));

    const std::string notes_only = R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])";
    agreed.send(notes_only);
    EXPECT_EQ(agreed.request(PING).at("id"), bj::value(7)) << "a batch of notifications gets no answer";
    std::string too_long = "[";
    for (std::size_t i = 0; i <= protocol::MAX_BATCH; ++i) too_long += std::string(i ? "," : "") + PING;
    too_long.erase(std::remove(too_long.begin(), too_long.end(), '\n'), too_long.end());
    struct Case {
        const char* name;
        std::string version;
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"an empty batch", "2025-03-26", "[]", "Invalid Request"},
        {"a batch too long", "2025-03-26", too_long + "]",
         fmt::format("Invalid Request: a batch holds at most {} messages", protocol::MAX_BATCH)},
        {"a later revision", "2025-06-18", "[" + call_line(2, "undo") + "]",
         "Invalid Request: this server takes batches only under protocol 2025-03-26; send one message a line"},
        {"an earlier revision", "2024-11-05", "[" + call_line(2, "undo") + "]",
         "Invalid Request: this server takes batches only under protocol 2025-03-26; send one message a line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(served.socket());
        (void)client.request(init(c.version));
        const auto refused = client.request(c.line);
        ASSERT_TRUE(refused.is_object()) << kavro_core::json::to_text(refused);
        EXPECT_TRUE(refused.at("id").is_null());
        EXPECT_EQ(refused.at("error").at("code"), bj::value(-32600));
        EXPECT_EQ(refused.at("error").at("message"), bj::value(c.message));
    }
}

// While the hub holds calls (the UI thread waits on the person), a call that comes and one that waits in the queue
// are each answered at once with the hold's sentence, the queued one unrun; once released, calls are served again.
TEST(McpServer, WhileCallsAreHeldEachIsAnsweredAtOnceWithWhy) {
    Served served;
    auto& shared = *served.hub.shared();
    Client client(served.socket());
    (void)client.request(INIT);
    client.send(call_line(2, "run_action", R"({"id":"split"})"));
    ASSERT_TRUE(eventually([&] { return shared.queued() == 1; }));
    const std::string why = "A dialog waits for the person.";
    shared.hold(why);
    const auto queued = client.receive();
    EXPECT_EQ(queued.at("id"), bj::value(2));
    EXPECT_TRUE(is_error(queued));
    EXPECT_EQ(text_of(queued), why);
    EXPECT_EQ(shared.queued(), 0u) << "the queued call is taken back unrun";
    const auto coming = client.request(call_line(3, "get_state"));
    EXPECT_EQ(text_of(coming), why);
    EXPECT_EQ(shared.queued(), 0u);
    EXPECT_EQ(shared.holding(), std::optional<std::string>(why));

    shared.release_hold();
    served.answer_with(echo);
    EXPECT_EQ(text_of(client.request(call_line(4, "get_state"))), "get_state by Test Client: {}");
}
