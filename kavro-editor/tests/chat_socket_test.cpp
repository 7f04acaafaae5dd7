// The chat-tools socket: only this user's processes that name the running turn's token are served, and they are
// served through that turn's bridge; the relay carries an agent's lines to the socket and back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <thread>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/chat/tools_socket.h"
#include "kavro_os/unix_socket.h"
#include "kavro_test/paths.h"

namespace {

namespace ts = kavro_editor::chat::tools_socket;
using namespace std::chrono_literals;
namespace us = kavro_os::unix_socket;
namespace bj = boost::json;

// Answers the bridge's calls on a thread of its own, as the UI thread would, until stopped.
struct Answerer final : kavro_ai::tools::ToolHost {
    kavro_ai::tools::ToolOutcome call(std::string_view name, const bj::value&) override {
        return kavro_ai::tools::ToolOutcome::done(bj::object{{"ran", name}}, "ran");
    }
};

struct Turn {
    kavro_ai::tools::ToolBridge bridge;
    std::atomic<bool> done{false};
    std::thread ui;
    explicit Turn(std::pair<kavro_ai::tools::ToolBridge, kavro_ai::tools::CallQueue> made)
        : bridge(std::move(made.first)) {
        ui = std::thread([this, q = std::move(made.second)]() mutable {
            Answerer host;
            while (!done.load()) {
                if (q.serve(host) == 0) std::this_thread::yield();
            }
        });
    }
    ~Turn() {
        done.store(true);
        ui.join();
    }
};

// The lines the server answers after `hello` and `lines`; none when it closes the connection first.
std::vector<std::string> talk(const std::filesystem::path& socket, const std::string& hello,
                              const std::vector<std::string>& lines) {
    auto stream = us::connect(socket);
    EXPECT_TRUE(stream);
    if (!stream) return {};
    EXPECT_TRUE(stream->write_line(hello));
    for (const auto& l : lines) (void)stream->write_line(l);
    stream->shutdown_write();
    us::LineReader reader(stream->fd(), 1 << 20);
    std::vector<std::string> out;
    std::string line;
    while (reader.next(line) == us::LineReader::Status::Line) out.push_back(line);
    return out;
}

const std::string CALL = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_snapshot"}})";
const std::string LIST = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";

TEST(ChatToolsSocket, OnlyTheRunningTurnsTokenIsServed) {
    kavro_test::TempDir dir;
    std::vector<std::string> logged;
    std::mutex log_mutex;
    auto server = ts::ToolsServer::start(dir / "run" / "chat-tools.sock", [&](std::string_view l) {
        const std::lock_guard lock(log_mutex);
        logged.emplace_back(l);
    });
    ASSERT_TRUE(server) << server.error();
    const auto path = (*server)->path();
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const std::string token = ts::new_token();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(talk(path, R"({"turn":")" + token + R"("})", {LIST}).empty()) << "no turn is registered";

    Turn turn(kavro_ai::tools::ToolBridge::make());
    (*server)->open_turn(token, turn.bridge.clone());
    const std::string other = ts::new_token();
    const struct {
        std::string name, hello;
    } refused[] = {
        {"another token", R"({"turn":")" + other + R"("})"},
        {"no token", R"({"model":"x"})"},
        {"empty token", R"({"turn":""})"},
        {"token as number", R"({"turn":12})"},
        {"not json", "turn " + token},
        {"a prefix of the token", R"({"turn":")" + token.substr(0, 31) + R"("})"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(talk(path, r.hello, {LIST, CALL}).empty());
    }
    {
        const std::lock_guard lock(log_mutex);
        EXPECT_FALSE(logged.empty());
        for (const auto& l : logged) EXPECT_EQ(l.find(token), std::string::npos) << "the log never holds the token";
    }

    const auto served = talk(path, R"({"turn":")" + token + R"("})", {LIST + "\r", CALL});
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(bj::parse(served[0]).at("result").at("tools").as_array().size(), 13u);
    EXPECT_NE(served[1].find(R"(\"ran\":\"get_snapshot\")"), std::string::npos) << served[1];

    // Once the turn ends, its tools refuse while the list still answers.
    (*server)->close_turn();
    Turn next(kavro_ai::tools::ToolBridge::make());
    const std::string next_token = ts::new_token();
    (*server)->open_turn(next_token, next.bridge.clone());
    auto stream = us::connect(path);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->write_line(R"({"turn":")" + next_token + R"("})"));
    ASSERT_TRUE(stream->write_line(LIST));
    us::LineReader reader(stream->fd(), 1 << 20);
    std::string line;
    ASSERT_EQ(reader.next(line), us::LineReader::Status::Line) << "served while the turn runs";
    (*server)->close_turn();
    ASSERT_TRUE(stream->write_line(CALL));
    ASSERT_TRUE(stream->write_line(LIST));
    stream->shutdown_write();
    ASSERT_EQ(reader.next(line), us::LineReader::Status::Line);
    EXPECT_NE(line.find("Stopped."), std::string::npos) << line;
    ASSERT_EQ(reader.next(line), us::LineReader::Status::Line);
    EXPECT_NE(line.find("get_snapshot"), std::string::npos);
}

// A connection that never finishes its token line is closed at its deadline however its bytes trickle in, and no
// more than the cap of connections is served at once; a slot given back serves the next one.
TEST(ChatToolsSocket, ConnectionsWithoutTheirTokenAreBounded) {
    kavro_test::TempDir dir;
    auto quick = ts::ToolsServer::start(dir / "quick.sock", nullptr, ts::Limits{.token_deadline = 300ms});
    ASSERT_TRUE(quick) << quick.error();
    auto trickler = us::connect((*quick)->path());
    ASSERT_TRUE(trickler);
    std::atomic<bool> closed{false};
    std::size_t sent = 0;
    std::thread trickle([&] {
        for (; sent < 600 && !closed.load(); ++sent) {
            if (!trickler->write_all("{")) break;
            std::this_thread::sleep_for(50ms);
        }
    });
    us::LineReader reader(trickler->fd(), 1 << 20);
    std::string line;
    // Closed by the server: the end of the stream, or a reset when bytes of ours were still unread there.
    const auto status = reader.next(line);
    EXPECT_TRUE(status == us::LineReader::Status::End || status == us::LineReader::Status::Error);
    closed.store(true);
    trickle.join();
    EXPECT_LT(sent, 600u) << "the connection was held for as long as bytes came";
}

// A server of at most three connections at once, whose connections have all the time they want for their token.
struct Capped {
    kavro_test::TempDir dir;
    std::shared_ptr<ts::ToolsServer> server;
    Turn turn{kavro_ai::tools::ToolBridge::make()};
    std::string token = ts::new_token();
    Capped() {
        auto started = ts::ToolsServer::start(
            dir / "capped.sock", nullptr, ts::Limits{.token_deadline = std::chrono::hours(1), .max_connections = 3});
        EXPECT_TRUE(started) << started.error();
        if (started) server = std::move(*started);
        if (server) server->open_turn(token, turn.bridge.clone());
    }
    std::string hello() const { return R"({"turn":")" + token + R"("})"; }
    us::Stream connect() const {
        auto s = us::connect(server->path());
        EXPECT_TRUE(s);
        return s ? std::move(*s) : us::Stream();
    }
};

// The next line a connection reads; none at the end of the stream or on an error (a connection closed by the
// server).
std::optional<std::string> next_line(const us::Stream& s) {
    us::LineReader r(s.fd(), 1 << 20);
    std::string line;
    if (r.next(line) != us::LineReader::Status::Line) return std::nullopt;
    return line;
}

// Whether a connection that says `hello` and asks for the list gets its answer; one closed at once may refuse even
// the writes.
bool answered(const us::Stream& s, const std::string& hello) {
    if (!s.write_line(hello) || !s.write_line(LIST)) return false;
    return next_line(s).has_value();
}

// Connections of this user that never show a token fill the server's places: at the cap the oldest of them give
// way to a newcomer, so the running turn's own connection is served however many wait.
TEST(ChatToolsSocket, IdleConnectionsGiveWayToTheRunningTurn) {
    Capped c;
    ASSERT_TRUE(c.server);
    std::vector<us::Stream> idle;
    for (int i = 0; i < 5; ++i) idle.push_back(c.connect());
    const auto served = talk(c.server->path(), c.hello(), {LIST, CALL});
    ASSERT_EQ(served.size(), 2u) << "the turn's own connection was shut out";
    EXPECT_NE(served[1].find(R"(\"ran\":\"get_snapshot\")"), std::string::npos) << served[1];
    // The three oldest gave way, one for each newcomer past the cap; the two newest still wait for their token.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(next_line(idle[i])) << "idle connection " << i << " was not closed";
    for (int i = 3; i < 5; ++i) EXPECT_TRUE(answered(idle[i], c.hello())) << "idle connection " << i << " was closed";
}

// A connection that showed the running turn's token is never closed for a newcomer: when every place holds one, the
// newcomer is. Once the turn ends, its connections give way too.
TEST(ChatToolsSocket, TheRunningTurnsConnectionsKeepTheirPlaces) {
    Capped c;
    ASSERT_TRUE(c.server);
    const us::Stream first = c.connect();
    ASSERT_TRUE(answered(first, c.hello()));
    std::vector<us::Stream> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(c.connect());
    us::Stream second = c.connect();
    ASSERT_TRUE(answered(second, c.hello())) << "a second connection of the turn was shut out";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(next_line(idle[i])) << "idle connection " << i << " was not closed";
    ASSERT_TRUE(first.write_line(CALL));
    const auto called = next_line(first);
    ASSERT_TRUE(called) << "the turn's first connection was closed";
    EXPECT_NE(called->find("get_snapshot"), std::string::npos) << *called;

    // The last idle one shows the token too: every place now holds the running turn's.
    ASSERT_TRUE(answered(idle[3], c.hello()));
    const us::Stream refused = c.connect();
    EXPECT_FALSE(answered(refused, c.hello()));
    ASSERT_TRUE(first.write_line(LIST));
    EXPECT_TRUE(next_line(first)) << "closed for a newcomer";
    // A place given back serves the next one.
    second.close();
    bool served = false;
    us::Stream back;
    for (int tries = 0; tries < 400 && !served; ++tries) {
        back = c.connect();
        served = answered(back, c.hello());
        if (!served) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(served) << "the place given back serves again";

    // A new turn: the connections of the one that ended give way to it, the oldest first.
    c.server->close_turn();
    Turn next(kavro_ai::tools::ToolBridge::make());
    const std::string token = ts::new_token();
    c.server->open_turn(token, next.bridge.clone());
    const us::Stream third = c.connect();
    EXPECT_TRUE(answered(third, R"({"turn":")" + token + R"("})"));
    EXPECT_FALSE(next_line(first)) << "the ended turn's oldest connection kept its place";
}

TEST(ChatToolsSocket, TheRelayCarriesAnAgentsLines) {
    kavro_test::TempDir dir;
    auto server = ts::ToolsServer::start(dir / "chat-tools.sock", nullptr);
    ASSERT_TRUE(server);
    Turn turn(kavro_ai::tools::ToolBridge::make());
    const std::string token = ts::new_token();
    (*server)->open_turn(token, turn.bridge.clone());

    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        const std::string socket = (*server)->path().string();
        ::execl(kavro_test::paths::KAVRO_AI_EXE, "kavro-ai", "--chat-tools", token.c_str(), socket.c_str(), nullptr);
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    const std::string lines = LIST + "\n" + CALL + "\n";
    ASSERT_EQ(::write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(in[1]);
    us::LineReader reader(out[0], 1 << 20);
    std::vector<std::string> got;
    std::string line;
    while (reader.next(line) == us::LineReader::Status::Line) got.push_back(line);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[1].find("get_snapshot"), std::string::npos);
}

// A server is gone with its socket file when its drop returns, so that the folder it lies in can be removed at once;
// the application's hold stops it even while a turn on its thread still holds it.
TEST(ChatToolsSocket, TheServerIsGoneWithItsSocketFileWhenItsOwnerGoes) {
    kavro_test::TempDir dir;
    const auto path = dir / "chat-tools.sock";
    {
        auto server = ts::ToolsServer::start(path, nullptr);
        ASSERT_TRUE(server);
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the last holder's drop removed it";

    auto server = ts::ToolsServer::start(path, nullptr);
    ASSERT_TRUE(server);
    std::shared_ptr<ts::ToolsServer> turns_hold = *server;
    Turn turn(kavro_ai::tools::ToolBridge::make());
    turns_hold->open_turn(ts::new_token(), turn.bridge.clone());
    {
        ts::OwnedServer owner(std::move(*server));
        ASSERT_TRUE(owner);
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "stopped with its owner, though a turn holds it";
    EXPECT_FALSE(us::connect(path)) << "and no longer served";
    turns_hold->close_turn();
}

}  // namespace
