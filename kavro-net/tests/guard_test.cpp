/*
 * Checks the guard that keeps web requests away from private addresses, in three layers: the rules
 * for addresses, names and links, the CONNECT proxy on loopback, and the HTTPS fetch that goes
 * through that proxy. The rules are called directly with tables. For the proxy, a test resolver
 * makes up addresses for test names and a test dialler sends whatever is let through to a local
 * server. That server's count of connections or requests tells whether a refusal came before
 * anything was dialled. The fetch tests put an HTTPS server behind the same setup.
 */
#include "kavro_net/guard.h"
#include "kavro_net_testing/test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

// A guard call's answer with its error as the sentence a person is shown.
template <class T>
tl::expected<T, std::string> guard_sentence_of(tl::expected<T, kavro_net::Error> got) {
    if (!got) return tl::make_unexpected(got.error().sentence);
    return std::move(*got);
}

namespace {

using kavro_net::guard::check_host;
using kavro_net::guard::check_page_url;
using kavro_net::guard::Endpoint;
using kavro_net::guard::GetOptions;
using kavro_net::guard::guarded_get;
using kavro_net::guard::GuardProxy;
using kavro_net::guard::IpAddress;
using kavro_net::guard::is_public_ip;
using kavro_net::guard::resolve_public;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::RawMode;
using kavro_net::testing::RawServer;
using kavro_net::testing::Scheme;
using kavro_net::testing::ServerOptions;
using kavro_net::testing::TestServer;

// Throws on text that is not an address, so a mistyped table entry fails the test instead of being
// judged.
IpAddress ip(const char* text) { return boost::asio::ip::make_address(text); }

TEST(GuardAddresses, JudgesEveryKindOfAddress) {
    struct Case {
        const char* address;
        bool is_public;
    } cases[] = {
        {"1.2.3.4", true},
        {"8.8.8.8", true},
        {"100.63.255.255", true},
        {"0.1.2.3", false},
        {"10.0.0.1", false},
        {"127.0.0.1", false},
        {"100.64.0.1", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"172.32.0.1", true},
        {"169.254.1.1", false},
        {"192.0.0.8", false},
        {"192.0.2.1", false},
        {"192.88.99.1", false},
        {"192.168.1.1", false},
        {"198.19.0.1", false},
        {"198.51.100.7", false},
        {"203.0.113.9", false},
        {"224.0.0.1", false},
        {"240.0.0.1", false},
        {"255.255.255.255", false},
        {"::", false},
        {"::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.0.0.1", false},
        {"::ffff:1.2.3.4", true},
        {"64:ff9b::c0a8:1", false},
        {"64:ff9b::102:304", true},
        {"2002:c0a8:1::1", false},
        {"2002:102:304::1", true},
        {"2001:db8::1", false},
        {"2001:1ff::1", false},
        {"2001:200::1", true},
        {"3fff:fff::1", false},
        {"3fff:1000::1", true},
        {"fc00::1", false},
        {"fd12::1", false},
        {"fe80::1", false},
        {"ff02::1", false},
        {"2a00::1", true},
        {"2606:4700::1111", true},
        {"::127.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(is_public_ip(ip(c.address)), c.is_public);
    }
}

TEST(GuardAddresses, AcceptsOnlyPublicHostNames) {
    // A name needs a dot inside it, and one final dot is allowed; local endings and address
    // literals are refused. A label may have 63 characters, not 64. The last row breaks two
    // limits: its labels have 100 and 150 characters, and the whole name has 255. The name with an
    // umlaut is refused, while one in xn-- form passes.
    struct Case {
        std::string host;
        bool accepted;
    } cases[] = {
        {"example.com", true},
        {"Media.Example.COM", true},
        {"example.com.", true},
        {"xn--bcher-kva.example", true},
        {"a-b.c-d.example", true},
        {"", false},
        {".", false},
        {"intranet", false},
        {"localhost", false},
        {"LOCALHOST.", false},
        {"printer.local", false},
        {"nas.lan", false},
        {"svc.internal", false},
        {"a.home.arpa", false},
        {"box.localdomain", false},
        {"my.intranet", false},
        {"127.0.0.1", false},
        {"10.1.2.3", false},
        {"::1", false},
        {"[::1]", false},
        {"under_score.example", false},
        {"bücher.example", false},
        {"-lead.example", false},
        {"trail-.example", false},
        {"double..dot.example", false},
        {std::string(64, 'a') + ".example", false},
        {std::string(63, 'a') + ".example", true},
        {std::string(250, 'a').insert(100, ".") + ".com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(check_host(c.host), c.accepted);
    }
}

TEST(GuardAddresses, AcceptsOnlyPublicHttpsPageUrls) {
    // An empty optional stands for a refused link; an accepted one comes back with its host in
    // lower case, and an explicit :443 is kept. The fixed part of the long links is 20 characters,
    // so the two rows are 2048 and 2049 long, the last length that passes and the first that does
    // not.
    struct Case {
        std::string url;
        std::optional<std::string> normalised;
    } cases[] = {
        {"https://example.com/watch?v=1", "https://example.com/watch?v=1"},
        {"https://Example.COM:443/a", "https://example.com:443/a"},
        {"http://example.com/", std::nullopt},
        {"https://user@example.com/", std::nullopt},
        {"https://user:pw@example.com/", std::nullopt},
        {"https://example.com:8443/", std::nullopt},
        {"https://127.0.0.1/", std::nullopt},
        {"https://[::1]/", std::nullopt},
        {"https://localhost/", std::nullopt},
        {"https://printer.local/", std::nullopt},
        {"/relative/path", std::nullopt},
        {"not a url", std::nullopt},
        {"https://example.com/" + std::string(2048 - 20, 'a'), "https://example.com/" + std::string(2048 - 20, 'a')},
        {"https://example.com/" + std::string(2049 - 20, 'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 60));
        EXPECT_EQ(check_page_url(c.url), c.normalised);
    }
}

TEST(GuardAddresses, ResolvesOnlyNamesWhoseEveryAddressIsPublic) {
    const std::map<std::string, std::vector<IpAddress>> names{
        {"good.example", {ip("1.2.3.4"), ip("2a00::1")}},
        {"mixed.example", {ip("1.2.3.4"), ip("192.168.0.1")}},
        {"none.example", {}},
    };
    const auto resolver = [&](const std::string& host) {
        const auto it = names.find(host);
        return it == names.end() ? std::vector<IpAddress>{} : it->second;
    };
    // The final dot is dropped before the resolver is asked: the map holds only the bare name, and
    // an unknown name gives an empty list, which is refused. Both addresses come back in their
    // order.
    EXPECT_EQ(guard_sentence_of(resolve_public("good.example.", resolver)), names.at("good.example"));
    // One private address condemns the whole name; the public one beside it is not picked out and
    // used.
    EXPECT_EQ(guard_sentence_of(resolve_public("mixed.example", resolver)),
              tl::make_unexpected(std::string("mixed.example is not a public internet address.")));
    EXPECT_EQ(guard_sentence_of(resolve_public("none.example", resolver)),
              tl::make_unexpected(std::string("none.example is not a public internet address.")));
    EXPECT_EQ(guard_sentence_of(resolve_public("printer.local.", resolver)),
              tl::make_unexpected(std::string("printer.local is not a public web address.")));
}

// A raw client of the guard.
class Conn {
  public:
    // A failed connection is kept in a flag and not thrown, since one test expects it: after the
    // guard is dropped, its port must refuse.
    explicit Conn(std::uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // The object owns its descriptor and closes it here, so the tests that keep several hold them
    // by unique_ptr; a copy would close the same descriptor twice.
    ~Conn() { close(fd_); }
    [[nodiscard]] bool connected() const { return connected_; }
    void send(std::string_view bytes) const {
        std::size_t off = 0;
        // The system may take fewer bytes than offered, so the rest is offered again. MSG_NOSIGNAL
        // turns a write to a closed connection into an error; without it SIGPIPE would end the
        // test program. The error is dropped, as the tests judge by what they read back.
        while (off < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<std::size_t>(n);
        }
    }
    /// Sends the end of stream; reading goes on.
    void finish_sending() const { ::shutdown(fd_, SHUT_WR); }
    /// Reads until `n` bytes came or the other side closed.
    [[nodiscard]] std::string read(std::size_t n) const {
        std::string out;
        char buf[65536];
        while (out.size() < n) {
            // Asks for no more than is still wanted, so what follows stays in the socket for the
            // next read; the tunnel test reads the reply head and then the echoed bytes this way.
            const ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            // A close and a reset both end the reading, so an empty result means that no reply
            // came, not how the connection ended.
            if (got <= 0) break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
    /// Reads until the other side closes.
    [[nodiscard]] std::string read_all() const { return read(std::size_t{1} << 30); }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

const std::string REFUSED = "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const std::string NOT_CONNECT =
    "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: 43\r\n\r\n"
    "Only CONNECT tunnels to public https sites.";
const std::string BAD_GATEWAY = "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// Has no Content-Length or Connection header: after the blank line the bytes belong to the tunnel.
const std::string ESTABLISHED = "HTTP/1.1 200 Connection Established\r\n\r\n";

// Public-looking test names and what the test's resolver says they are. Whatever is let through is dialled at
// the test's loopback server: the test's own switch, standing in for the public site.
struct Guarded {
    std::map<std::string, std::vector<IpAddress>> names{
        {"site.example-public.test", {ip("93.184.216.34")}},
        {"media.example-public.test", {ip("93.184.216.34")}},
        {"loop.example-public.test", {ip("127.0.0.1")}},
        {"ten.example-public.test", {ip("10.0.0.1")}},
        {"link.example-public.test", {ip("169.254.1.1")}},
        {"six.example-public.test", {ip("::1")}},
        {"mapped.example-public.test", {ip("::ffff:127.0.0.1")}},
        {"mixed.example-public.test", {ip("93.184.216.34"), ip("192.168.1.1")}},
    };
    std::uint16_t dial_port = 0;
    kavro_net::guard::GuardLimits limits;
    // Has to stay the last member. Members are built in the order declared, and start() reads
    // limits while its callbacks use names and dial_port; they are destroyed in reverse, so the
    // guard goes before what its callbacks read.
    GuardProxy guard;

    explicit Guarded(std::uint16_t port, kavro_net::guard::GuardLimits l = {})
        : dial_port(port), limits(l), guard(start()) {}

    // The callbacks hold this, so a Guarded must stay where it was built for as long as its guard
    // runs.
    GuardProxy start() {
        auto started = GuardProxy::start_with(
            [this](const std::string& host) {
                std::string lower = host;
                // Lets the tests write names in mixed case. The cast keeps a byte above 127 from
                // reaching tolower as a negative number.
                for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto it = names.find(lower);
                return it == names.end() ? std::vector<IpAddress>{} : it->second;
            },
            [this](const IpAddress&, std::uint16_t) {
                return Endpoint{ip("127.0.0.1"), dial_port};
            },
            limits);
        if (!started) throw std::runtime_error(started.error().text);
        return std::move(*started);
    }
};

TEST(GuardProxy, RefusesEveryTargetThatIsNotAPublicHttpsSite) {
    RawServer upstream(RawMode::Echo);
    Guarded g(upstream.port());
    // Another method, or CONNECT in lower case, gets the reply with a text; a refused target gets
    // the bare one. Port 65979 is 65536 + 443 and would become 443 if cut to 16 bits. 000443 is
    // refused although its value is 443. The last head has no blank line: it is 8 bytes longer
    // than MAX_HEAD_BYTES and must be answered without its end.
    struct Case {
        const char* name;
        std::string head;
        std::string reply;
    } cases[] = {
        {"ordinary proxied GET", "GET http://site.example-public.test/ HTTP/1.1\r\n\r\n", NOT_CONNECT},
        {"lower-case method", "connect site.example-public.test:443 HTTP/1.1\r\n\r\n", NOT_CONNECT},
        {"resolves to 127.0.0.1", "CONNECT loop.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"resolves to 10.0.0.1", "CONNECT ten.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"resolves to 169.254.1.1", "CONNECT link.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"resolves to ::1", "CONNECT six.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"resolves to ::ffff:127.0.0.1", "CONNECT mapped.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"one private address among public ones", "CONNECT mixed.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"does not resolve", "CONNECT nowhere.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"port 80", "CONNECT site.example-public.test:80 HTTP/1.1\r\n\r\n", REFUSED},
        {"port 4430", "CONNECT site.example-public.test:4430 HTTP/1.1\r\n\r\n", REFUSED},
        {"port over 65535", "CONNECT site.example-public.test:65979 HTTP/1.1\r\n\r\n", REFUSED},
        {"port of six characters", "CONNECT site.example-public.test:000443 HTTP/1.1\r\n\r\n", REFUSED},
        {"no port", "CONNECT site.example-public.test HTTP/1.1\r\n\r\n", REFUSED},
        {"no target", "CONNECT\r\n\r\n", REFUSED},
        {"address literal", "CONNECT 127.0.0.1:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"public address literal", "CONNECT 93.184.216.34:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"bracketed IPv6", "CONNECT [::1]:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"bracket without port", "CONNECT [::1] HTTP/1.1\r\n\r\n", REFUSED},
        {"localhost", "CONNECT localhost:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"printer.local", "CONNECT printer.local:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"a.home.arpa", "CONNECT a.home.arpa:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"intranet", "CONNECT intranet:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"underscore", "CONNECT a_b.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"path in the host", "CONNECT a/b.example-public.test:443 HTTP/1.1\r\n\r\n", REFUSED},
        {"head too long", "CONNECT " + std::string(kavro_net::guard::MAX_HEAD_BYTES, 'a'), REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conn conn(g.guard.port());
        ASSERT_TRUE(conn.connected());
        conn.send(c.head);
        // Returns once the guard closes, so this checks the close as well as the reply.
        EXPECT_EQ(conn.read_all(), c.reply);
    }
    // Nothing refused reached the site.
    EXPECT_EQ(upstream.accepted(), 0u);
}

// A head that trickles in a byte at a time gains no time: its deadline runs from the accept.
TEST(GuardProxy, AHeadHasOneDeadlineFromTheAccept) {
    RawServer upstream(RawMode::Echo);
    Guarded g(upstream.port(), {.head_deadline = std::chrono::milliseconds(300)});
    Conn conn(g.guard.port());
    ASSERT_TRUE(conn.connected());
    // A byte every 50 ms for up to 30 s: far past the deadline, each well within it.
    std::atomic<bool> closed{false};
    // A plain counter is enough: the thread alone writes it, and the test reads it after the join.
    std::size_t sent = 0;
    std::thread trickle([&] {
        for (; sent < 600 && !closed.load(); ++sent) {
            conn.send("C");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_EQ(conn.read_all(), "");
    closed.store(true);
    trickle.join();
    EXPECT_LT(sent, 600u) << "the connection was held open for as long as bytes came";
    EXPECT_EQ(upstream.accepted(), 0u);
}

// One client holds at most its share of the slots; a slot given back serves the next connection.
TEST(GuardProxy, OneClientCannotTakeEverySlot) {
    RawServer upstream(RawMode::Echo);
    Guarded g(upstream.port(), {.per_client = 3});
    const std::string head = "GET http://site.example-public.test/ HTTP/1.1\r\n\r\n";
    std::vector<std::unique_ptr<Conn>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<Conn>(g.guard.port()));
    // Each held one is served: a byte of its head has been read once the fourth is refused below.
    Conn over(g.guard.port());
    // A complete head that would otherwise get NOT_CONNECT, so the empty answer below comes from
    // the limit on one client.
    over.send(head);
    EXPECT_EQ(over.read_all(), "") << "a fourth connection of the same client was served";
    held.front()->send(head);
    EXPECT_EQ(held.front()->read_all(), NOT_CONNECT);
    held.erase(held.begin());
    // The slot comes back once the guard has seen the close.
    std::string reply;
    // The guard frees the slot in its own time, so an empty reply means another try with a new
    // connection, up to 400 times with 50 ms between, about 20 seconds.
    for (int tries = 0; tries < 400 && reply.empty(); ++tries) {
        Conn next(g.guard.port());
        next.send(head);
        reply = next.read_all();
        if (reply.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(reply, NOT_CONNECT);
}

TEST(GuardProxy, RelaysAnAllowedTunnelByteForByte) {
    RawServer upstream(RawMode::Echo);
    Guarded g(upstream.port());
    for (const std::string port : {"443", "0443", "+443"}) {
        SCOPED_TRACE(port);
        Conn conn(g.guard.port());
        // Bytes sent right behind the head go first.
        conn.send("CONNECT Site.Example-Public.test:" + port + " HTTP/1.1\r\nHost: x\r\n\r\nearly bytes|");
        EXPECT_EQ(conn.read(ESTABLISHED.size()), ESTABLISHED);
        EXPECT_EQ(conn.read(12), "early bytes|");
        std::string payload(1 << 20, '\0');
        // Neighbouring bytes differ, so a shifted or swapped stretch would show: byte 1 is 7919 >>
        // 3 = 989, cut to 0xDD.
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7919) >> 3);
        // Sent from a thread of its own because the echo comes back meanwhile. Writing the whole
        // MiB before reading could fill the buffers in both directions and leave all sides
        // waiting.
        std::thread writer([&] { conn.send(payload); });
        const std::string back = conn.read(payload.size());
        writer.join();
        // Compared inside EXPECT_TRUE so that a failure does not print a MiB of bytes.
        EXPECT_TRUE(back == payload);
    }
}

TEST(GuardProxy, AnswersBadGatewayWhenTheSiteCannotBeReached) {
    std::uint16_t closed_port = 0;
    {
        // The server is destroyed at the end of the block, which leaves a port number that nothing
        // listens on; the name passes the checks and the dialling fails.
        RawServer gone(RawMode::Close);
        closed_port = gone.port();
    }
    Guarded g(closed_port);
    Conn conn(g.guard.port());
    conn.send("CONNECT site.example-public.test:443 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(conn.read_all(), BAD_GATEWAY);
}

TEST(GuardProxy, SaysNothingToAClientThatLeavesBeforeItsHeadEnds) {
    RawServer upstream(RawMode::Echo);
    Guarded g(upstream.port());
    Conn conn(g.guard.port());
    // One line end only: the blank line that would finish the head is missing.
    conn.send("CONNECT site.example-public.test:443 HTTP/1.1\r\n");
    // Closes the sending half alone, so the test can still see whether the guard replies.
    conn.finish_sending();
    EXPECT_EQ(conn.read_all(), "");
    EXPECT_EQ(upstream.accepted(), 0u);
}

TEST(GuardProxy, ClosesConnectionsOverItsLimitWithoutAWord) {
    RawServer upstream(RawMode::Echo);
    // One client may take every slot here, to reach the guard's own limit.
    Guarded g(upstream.port(), {.per_client = kavro_net::guard::MAX_CONNECTIONS});
    std::vector<std::unique_ptr<Conn>> held;
    // The heads stay unfinished, so these connections keep their slots until the loop is done and
    // the next one finds none left.
    for (std::size_t i = 0; i < kavro_net::guard::MAX_CONNECTIONS; ++i) {
        held.push_back(std::make_unique<Conn>(g.guard.port()));
        held.back()->send("CONNECT site");  // a head still coming
    }
    Conn over(g.guard.port());
    EXPECT_EQ(over.read_all(), "");
    // Those being served still are.
    held.front()->send(".example-public.test:443 HTTP/1.1\r\n\r\n");
    // The guard joins the two parts of the head, CONNECT site and the rest, and opens the tunnel.
    EXPECT_EQ(held.front()->read(ESTABLISHED.size()), ESTABLISHED);
}

TEST(GuardProxy, StopsWhenDropped) {
    std::uint16_t port = 0;
    {
        // Started without the test's resolver and dialler, as nothing is sent through it. The port
        // is saved below because the guard is gone when it is tried.
        auto guard = GuardProxy::start();
        ASSERT_TRUE(guard.has_value());
        port = guard->port();
        EXPECT_EQ(guard->address(), "http://127.0.0.1:" + std::to_string(port));
    }
    Conn after(port);
    EXPECT_FALSE(after.connected());
}

// Names the test's HTTPS server answers for, standing in for a public site on port 443.
class GuardedGet : public ::testing::Test {
  protected:
    // Has to come before g, which needs its port, and options, which needs its ca_file.
    TestServer site{ServerOptions{.scheme = Scheme::Https, .names = {"media.example-public.test"}}};
    Guarded g{site.port()};
    // A window of a second: a stalled site is told in a second, not the fetch's whole time-out.
    GetOptions options{.ca_file = site.ca_file(), .low_speed = {1024, std::chrono::seconds(1)}};

    void SetUp() override {
        // The inner function keeps its own copy of the target, since the routes are called after
        // SetUp has returned.
        const auto hop = [](std::string to) {
            return [to](const Asked&) { return Answer{.status = 302, .headers = {{"Location", to}}, .body = "moved"}; };
        };
        // The chain tries three forms of Location: a path, a full link and the relative 3, which
        // resolves against /three/2 to /three/3.
        site.route("GET", "/three/0", hop("/three/1"));
        site.route("GET", "/three/1", hop("https://media.example-public.test/three/2"));
        site.route("GET", "/three/2", hop("3"));
        site.route("GET", "/three/3", [](const Asked&) { return Answer{.body = "the picture"}; });
        site.route("GET", "/four/0", hop("/four/1"));
        site.route("GET", "/four/1", hop("/four/2"));
        site.route("GET", "/four/2", hop("/four/3"));
        site.route("GET", "/four/3", hop("/four/4"));
        site.route("GET", "/four/4", [](const Asked&) { return Answer{.body = "never"}; });
        site.route("GET", "/to-loopback", hop("https://127.0.0.1/secret"));
        site.route("GET", "/to-http", hop("http://media.example-public.test/x"));
        site.route("GET", "/to-nothing", [](const Asked&) { return Answer{.status = 302}; });
        site.route("GET", "/empty", [](const Asked&) { return Answer{.status = 204}; });
        site.route("GET", "/stalls", [](const Asked&) { return Answer{.body = "the pic", .hold_open = true}; });
    }

    tl::expected<std::string, std::string> fetch(const std::string& path, std::uint64_t limit = 1 << 20) {
        return guard_sentence_of(
            guarded_get(g.guard.address(), "https://media.example-public.test" + path, limit, options));
    }
};

TEST_F(GuardedGet, FollowsUpToThreeCheckedRedirects) {
    EXPECT_EQ(fetch("/three/0"), "the picture");
    const auto asked = site.last("/three/3");
    ASSERT_TRUE(asked.has_value());
    // Asks for the file uncompressed, so its size on the wire is its real size.
    EXPECT_EQ(asked->header("accept-encoding"), "identity");
    EXPECT_EQ(asked->header("user-agent").rfind("Kavro (desktop video app; +", 0), 0u);
}

TEST_F(GuardedGet, SaysWhyAFetchWasNotMade) {
    // The limit is inclusive: 101 bytes against 100 fail here, while 100 against 100 pass after
    // the loop. A redirect that cannot be followed gets one sentence, whether it leads to
    // loopback, to plain http or has no Location at all. A 204 is told as an error although it is
    // a success code.
    struct Case {
        const char* name;
        std::string path;
        std::uint64_t limit;
        std::string error;
    } cases[] = {
        {"fourth redirect", "/four/0", 1 << 20, "The site sent too many redirects."},
        {"redirect to loopback", "/to-loopback", 1 << 20, "The site redirected to an address that is not allowed."},
        {"redirect to http", "/to-http", 1 << 20, "The site redirected to an address that is not allowed."},
        {"redirect without location", "/to-nothing", 1 << 20, "The site redirected to an address that is not allowed."},
        {"not found", "/status/404", 1 << 20, "The site answered HTTP 404."},
        {"no content", "/empty", 1 << 20, "The site answered HTTP 204."},
        {"over the limit", "/bytes/101", 100, "The file is too big."},
        {"endless", "/endless", 1 << 20, "The file is too big."},
        // A site that sends part of the file and then nothing was once said to send a file too big.
        {"stalls", "/stalls", 1 << 20, "The site did not answer."},
        {"broken off", "/short", 1 << 20, "The site did not answer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(c.path, c.limit), tl::make_unexpected(c.error));
    }
    EXPECT_EQ(fetch("/bytes/100", 100), kavro_net::testing::pattern_bytes(100));
    EXPECT_EQ(site.hits("/four/4"), 0u);
}

TEST_F(GuardedGet, RefusesLinksAndGuardsItCannotUse) {
    EXPECT_EQ(guard_sentence_of(guarded_get(g.guard.address(), "http://media.example-public.test/x", 100, options)),
              tl::make_unexpected(std::string("This link is not a public https address.")));
    EXPECT_EQ(guard_sentence_of(guarded_get(g.guard.address(), "https://127.0.0.1/x", 100, options)),
              tl::make_unexpected(std::string("This link is not a public https address.")));
    EXPECT_EQ(guard_sentence_of(guarded_get("not a proxy", "https://media.example-public.test/x", 100, options)),
              tl::make_unexpected(std::string("The guard isn't running.")));
    std::string stopped_guard;
    {
        // A stopped guard still has a well-formed address, unlike the text above, so it is found
        // out when connecting and reads as a site that does not answer.
        Guarded gone(site.port());
        stopped_guard = gone.guard.address();
    }
    EXPECT_EQ(guard_sentence_of(guarded_get(stopped_guard, "https://media.example-public.test/bytes/1", 100, options)),
              tl::make_unexpected(std::string("The site did not answer.")));
    // In particular, a fetch without a working guard does not go to the site directly.
    EXPECT_EQ(site.total_hits(), 0u);
}

}  // namespace
