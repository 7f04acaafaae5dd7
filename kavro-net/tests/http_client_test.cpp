/*
 * Runs HttpClient against servers started on loopback addresses by the test itself and checks
 * three things: the value returned, what the server saw, and what is left on disk. A server is
 * started first, since its port, and for HTTPS its authority file, go into the client or the URL.
 * Calls then go through send, download or stream_get and yield either a reply or an Unreachable.
 * Hit and accept counters show whether a request went out, was repeated or was held back, which
 * the returned value alone can't tell. Answers held at "/hang" and "/slow" stay blocked until the
 * test lets them go, so the order of release and destruction matters there.
 */
#include "kavro_net/http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using kavro_net::http::Address;
using kavro_net::http::HttpBody;
using kavro_net::http::HttpClient;
using kavro_net::http::HttpOptions;
using kavro_net::http::HttpReply;
using kavro_net::http::HttpRequest;
using kavro_net::http::HttpResult;
using kavro_net::http::Unreachable;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::pattern_bytes;
using kavro_net::testing::RawMode;
using kavro_net::testing::RawServer;
using kavro_net::testing::Scheme;
using kavro_net::testing::ServerOptions;
using kavro_net::testing::TestServer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sets the URL alone and leaves the other fields at their defaults. A test that needs another
// method or a body assigns them on the result before sending.
HttpRequest get(std::string url) { return HttpRequest{.url = std::move(url)}; }

// Gives send and download the same time-out, so one number bounds whichever call a test makes.
// Passing the server's authority file lets the client accept that server's HTTPS certificate;
// tests over plain HTTP use the same helper.
HttpClient client_for(const TestServer& server, std::chrono::milliseconds timeout = 20s) {
    return HttpClient(HttpOptions{.timeout = timeout, .download_timeout = timeout, .ca_file = server.ca_file()});
}

// Every file directly in a folder, temporary ones included.
std::vector<std::string> names_in(const fs::path& folder) {
    // Directory iteration has no fixed order, so callers compare the result with an empty list or
    // a single name. A test that expects two names would have to sort first.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

TEST(HttpClient, SendsAndDownloadsOverHttpAndHttpsOnBothLoopbacks) {
    // Two schemes by two hosts makes four rounds. Server and client are both built inside the
    // loop, so no connection or pinned address carries over from one round to the next.
    for (const auto scheme : {Scheme::Http, Scheme::Https}) {
        for (const std::string host : {"127.0.0.1", "::1"}) {
            SCOPED_TRACE(host + (scheme == Scheme::Https ? " https" : " http"));
            TestServer server(ServerOptions{.scheme = scheme, .host = host});
            HttpClient client = client_for(server);

            const auto reply = client.send(get(server.url("/bytes/5000")));
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->content_type, "application/octet-stream");
            EXPECT_EQ(reply->body, pattern_bytes(5000));

            kavro_os::folders::TempFolder folder("kavro-net-download");
            const auto file = folder / "clip.bin";
            // The limit of 1 << 20 is 1,048,576 bytes, well above the 300,000 sent, so it plays no
            // part here.
            const auto got = client.download(get(server.url("/chunked/300000")), file, 1 << 20);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->status, 200);
            // The downloaded bytes go to the file, and the reply carries just the status and
            // header values.
            EXPECT_TRUE(got->body.empty());
            EXPECT_EQ(kavro_os::read_all(file).value_or(""), pattern_bytes(300000));
            // A single name also shows that no temporary file stays beside the finished one.
            EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"clip.bin"});
        }
    }
}

TEST(HttpClient, RefusesCertificatesItCannotTrust) {
    // A server whose authority the client does not know, and one whose certificate names another host.
    TestServer unknown(Scheme::Https);
    // The third case trusts this server's own authority, so the name in the certificate is what is
    // left to refuse. Without that trust it would fail for the same reason as the second case.
    TestServer elsewhere(ServerOptions{.scheme = Scheme::Https, .names = {"elsewhere.test"}, .only_names = true});
    struct Case {
        const char* name;
        // Held by reference, so both servers have to outlive the table; they are declared before
        // it for that reason.
        const TestServer& server;
        fs::path ca_file;
    } cases[] = {
        {"system store", unknown, {}},
        {"another authority", unknown, elsewhere.ca_file()},
        {"another host's certificate", elsewhere, elsewhere.ca_file()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(HttpOptions{.timeout = 20s, .ca_file = c.ca_file});
        // Compares with a default-built Unreachable rather than testing for any failure. The
        // time-out test sets stalled and limit on the value it expects, so a refused certificate
        // must not look like a stalled answer.
        EXPECT_EQ(client.send(get(c.server.url("/bytes/10"))), tl::make_unexpected(Unreachable{}));
    }
    // Hits count requests, not connections. Zero shows that the handshake failed before any
    // request, with its headers, was sent.
    EXPECT_EQ(unknown.total_hits(), 0u);
    EXPECT_EQ(elsewhere.total_hits(), 0u);
}

TEST(HttpClient, ReturnsRedirectsAndErrorStatusesAsReplies) {
    TestServer server(Scheme::Https);
    HttpClient client = client_for(server);
    struct Case {
        std::string path;
        std::uint16_t status;
        // Stays empty when the answer has no Location header. The second case points to another
        // host, and its address has to come back unchanged.
        std::optional<std::string> location;
    } cases[] = {
        {"/status/302?location=/bytes/10", 302, "/bytes/10"},
        {"/status/301?location=https://elsewhere.test/x", 301, "https://elsewhere.test/x"},
        {"/status/404", 404, std::nullopt},
        {"/status/500", 500, std::nullopt},
        {"/status/503", 503, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto reply = client.send(get(server.url(c.path)));
        // A 404 or 500 is still a reply with a value. Unreachable is kept for exchanges that gave
        // no complete answer, so callers must look at the status themselves.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->location, c.location);
        // The body of an error or redirect is delivered too: "/status/404" gives "status 404".
        EXPECT_EQ(reply->body, "status " + std::to_string(c.status));
    }
    // The redirect was not followed.
    EXPECT_EQ(server.hits("/bytes/10"), 0u);
}

TEST(HttpClient, ReadsContentTypeAndLocationOnlyWhenVisibleAscii) {
    struct Case {
        const char* name;
        // Header lines spliced into the raw answer, each with its own line end. Two values are
        // split into adjacent literals because a hex escape takes in as many hex digits as follow
        // it: "\x01" directly before "ain" would be read as \x01a, and "\x7f" before "b" as \x7fb.
        std::string head;
        // A type that is absent and one that is rejected both give an empty string. For a good one
        // the value is cut at the semicolon and trimmed, so "   text/html   ;x=1" becomes
        // "text/html".
        std::string content_type;
        // Unlike the type, a rejected location becomes nullopt and not an empty string. An inner
        // space is allowed, while 0x7f and bytes above it are not, and the first of two headers
        // wins.
        std::optional<std::string> location;
    } cases[] = {
        {"charset cut", "Content-Type: application/json; charset=utf-8\r\n", "application/json", std::nullopt},
        {"spaces trimmed", "content-type:   text/html   ;x=1\r\n", "text/html", std::nullopt},
        {"control character",
         "Content-Type: text/pl\x01"
         "ain\r\n",
         "", std::nullopt},
        {"location kept as sent", "Location: /next?a=1 b\r\n", "", "/next?a=1 b"},
        {"location with control character",
         "Location: /a\x7f"
         "b\r\n",
         "", std::nullopt},
        {"location with high bytes", "Location: /caf\xc3\xa9\r\n", "", std::nullopt},
        {"first of two", "Location: /one\r\nLocation: /two\r\n", "", "/one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's lines sit between the status line and Content-Length. A head without its
        // closing line end would run into Content-Length and break the framing of the two-byte
        // body.
        RawServer raw(RawMode::Reply, "HTTP/1.1 302 Found\r\n" + c.head + "Content-Length: 2\r\n\r\nok");
        HttpClient client(10s);
        const auto reply = client.send(get("http://127.0.0.1:" + std::to_string(raw.port()) + "/"));
        // A bad header value costs just that value: status and body still arrive, so the call has
        // to succeed in all seven cases.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 302);
        EXPECT_EQ(reply->content_type, c.content_type);
        EXPECT_EQ(reply->location, c.location);
        EXPECT_EQ(reply->body, "ok");
    }
}

TEST(HttpClient, BrokenAnswersAreUnreachable) {
    struct Case {
        const char* name;
        RawMode mode;
        // In the second case 100 bytes are promised and five arrive before the end. In the last
        // one "zz" stands where a hexadecimal chunk size belongs.
        std::string reply;
    } cases[] = {
        {"closed before answering", RawMode::Close, ""},
        {"shorter than its length", RawMode::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
        {"not HTTP", RawMode::Reply, "hello there\r\n\r\n"},
        {"broken chunks", RawMode::Reply, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case keeps the accept count below to the connections of that case
        // alone.
        RawServer raw(c.mode, c.reply);
        HttpClient client(10s);
        EXPECT_EQ(client.send(get("http://127.0.0.1:" + std::to_string(raw.port()) + "/")),
                  tl::make_unexpected(Unreachable{}));
        // The one address of the host is not tried again, and no pin is left.
        EXPECT_EQ(raw.accepted(), 1u);
        EXPECT_FALSE(client.pinned("127.0.0.1").has_value());
    }
}

// The request as it went over the wire: its head lines (without the line ends) and what follows the head.
struct Wire {
    std::vector<std::string> lines;
    std::string body;
};

// Cuts a raw request at its first blank line. For "GET / HTTP/1.1\r\nHost: h\r\n\r\nok" the blank
// line is found at 23; the loop takes 0 to 14, then 16 to 23, and stops with at = 25. The body
// starts at 27 and is "ok".
Wire wire_of(const std::string& received) {
    Wire w;
    const auto end = received.find("\r\n\r\n");
    std::size_t at = 0;
    // Without a blank line the head is incomplete: the loop is skipped and both fields stay empty,
    // which the caller notices by its check for at least one line. Inside the loop a line end is
    // always found, since the last line ends where the blank line's marker starts.
    while (end != std::string::npos && at < end) {
        const auto next = received.find("\r\n", at);
        w.lines.push_back(received.substr(at, next - at));
        at = next + 2;
    }
    if (end != std::string::npos) w.body = received.substr(end + 4);
    return w;
}

TEST(HttpClient, SendsHeadersInOrderAndTheBodyWithItsType) {
    struct Case {
        const char* name;
        std::string method;
        // A vector of pairs and not a map, because the test checks the order and the letter case
        // of the names. An empty value has to go out as "x-second:" and not vanish.
        std::vector<std::pair<std::string, std::string>> own;
        // The type given with the body is sent as a lower-case content-type line after the
        // request's own headers. If those already name a type in any letter case used here, that
        // one stands alone and the body's is dropped.
        std::optional<HttpBody> body;
        std::vector<std::string> expected;  // the head after the request line, host and accept-encoding
    } cases[] = {
        {"own headers in order, no user-agent",
         "GET",
         {{"X-First", "1"}, {"x-second", ""}, {"X-Third", "a\tb"}, {"Accept", "application/json"}},
         std::nullopt,
         {"X-First: 1", "x-second:", "X-Third: a\tb", "Accept: application/json"}},
        {"body type added after them",
         "POST",
         {{"Authorization", "Bearer t"}},
         HttpBody{"{}", "application/json"},
         {"Authorization: Bearer t", "content-type: application/json", "Content-Length: 2"}},
        {"own type kept alone",
         "PUT",
         {{"Content-Type", "text/plain"}},
         HttpBody{"{}", "application/json"},
         {"Content-Type: text/plain", "Content-Length: 2"}},
        {"body on a GET", "GET", {}, HttpBody{"{}", "text/csv"}, {"content-type: text/csv", "Content-Length: 2"}},
        {"body on a DELETE", "DELETE", {}, HttpBody{"{}", "text/csv"}, {"content-type: text/csv", "Content-Length: 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer raw(RawMode::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        HttpClient client(10s);
        const std::string url = "http://127.0.0.1:" + std::to_string(raw.port()) + "/echo?q=1";
        // The answer has come back by the time this returns, so the server has taken in the
        // request that is read next.
        ASSERT_TRUE(client.send(HttpRequest{.url = url, .headers = c.own, .body = c.body, .method = c.method}));
        Wire w = wire_of(raw.received());
        ASSERT_GE(w.lines.size(), 1u);
        EXPECT_EQ(w.lines[0], c.method + " /echo?q=1 HTTP/1.1");
        std::vector<std::string> rest;
        bool accept_seen = false;
        for (std::size_t i = 1; i < w.lines.size(); ++i) {
            const auto& l = w.lines[i];
            // These two lines are left out of the comparison: Host holds a port that changes from
            // run to run, and Accept-Encoding comes from the client and not from the case. A find
            // from the back limited to position 0 is a prefix test.
            if (l.rfind("Host:", 0) == 0 || l.rfind("Accept-Encoding:", 0) == 0) continue;
            // Noted apart from the rest, because its presence depends on whether the request has
            // an Accept header of its own.
            if (l == "Accept: */*") {
                accept_seen = true;
                continue;
            }
            rest.push_back(l);
        }
        EXPECT_EQ(rest, c.expected);
        // The library's own accept header is sent only when the request has none.
        EXPECT_EQ(accept_seen, c.own.empty() || c.own.front().first != "X-First");
        // With no body in the request, nothing may follow the blank line.
        EXPECT_EQ(w.body, c.body ? c.body->bytes : "");
    }
}

TEST(HttpClient, RefusesUnsendableRequestsBeforeSending) {
    TestServer server;
    HttpClient client = client_for(server);
    // A good URL to a running server, so in the cases built on it the header, type, method or
    // added text is the single thing wrong, and a request let through would be counted.
    const std::string url = server.url("/echo");
    struct Case {
        const char* name;
        // The NUL case gives the length 3 explicitly, because a string built from the bare literal
        // would end at the NUL and hold just "a", a value that can be sent.
        HttpRequest request;
    } cases[] = {
        {"line break in a value", {.url = url, .headers = {{"X-Note", "a\r\nX-Injected: 1"}}}},
        {"bare line feed", {.url = url, .headers = {{"X-Note", "a\nb"}}}},
        {"NUL in a value", {.url = url, .headers = {{"X-Note", std::string("a\0b", 3)}}}},
        {"colon in a name", {.url = url, .headers = {{"X-A: b", "c"}}}},
        {"space in a name", {.url = url, .headers = {{"X A", "c"}}}},
        {"empty name", {.url = url, .headers = {{"", "c"}}}},
        {"line break in the body type", {.url = url, .body = HttpBody{"x", "text/plain\r\nX-Injected: 1"}}},
        {"method with a space", {.url = url, .method = "GET /other"}},
        {"empty method", {.url = url, .method = ""}},
        {"not a URL", {.url = "not a url"}},
        {"unknown scheme", {.url = "ftp://127.0.0.1/file"}},
        {"no host", {.url = "http:///path"}},
        {"space in the URL", {.url = url + "?q=a b"}},
        {"line break in the URL", {.url = url + "\r\nX-Injected: 1"}},
        {"port out of range", {.url = "http://127.0.0.1:70000/"}},
        {"empty", {.url = ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal has the same form as a failed connection, so a caller handles one kind of
        // error and can't tell from it that the request itself was at fault.
        EXPECT_EQ(client.send(c.request), tl::make_unexpected(Unreachable{}));
    }
    // One count after the loop covers the whole table: a single request that went out in any case
    // would show here.
    EXPECT_EQ(server.total_hits(), 0u);
}

TEST(HttpClient, DecodesGzipAndChunkedBodies) {
    TestServer server(Scheme::Https);
    HttpClient client = client_for(server);
    const auto zipped = client.send(get(server.url("/gzip")));
    ASSERT_TRUE(zipped.has_value());
    // The body arrives already unpacked, so callers don't deal with the encoding.
    EXPECT_EQ(zipped->body, kavro_net::testing::GZIP_TEXT);
    // Shows that the client itself offers gzip; the request built by get has no such header.
    EXPECT_NE(server.last("/gzip")->header("accept-encoding").find("gzip"), std::string::npos);
    const auto chunked = client.send(get(server.url("/chunked/123457")));
    ASSERT_TRUE(chunked.has_value());
    EXPECT_EQ(chunked->body, pattern_bytes(123457));
}

TEST(HttpClient, SendRefusesAnswersOverItsLimit) {
    TestServer server;
    HttpClient client = client_for(server);
    // 67108864 is 64 * 1024 * 1024. The first path is one byte over it. The second has no end, so
    // the limit has to act while bytes come in and not after the body is complete.
    for (const std::string path : {"/bytes/67108865", "/endless"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(client.send(get(server.url(path))), tl::make_unexpected(Unreachable{}));
    }
    // Exactly the limit is still accepted, which fixes the boundary as inclusive.
    const auto whole = client.send(get(server.url("/bytes/67108864")));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->body.size(), 67108864u);
}

TEST(HttpClient, DownloadLeavesNoFileWhenItFails) {
    TestServer server;
    HttpClient client = client_for(server, 10s);
    struct Case {
        const char* name;
        std::string path;
        // The first two limits are one byte below the size of the answer: 2000 against 2001 and
        // 4999 against 5000. A chunked answer states no total length, so there the arriving bytes
        // have to be counted.
        std::uint64_t limit;
    } cases[] = {
        {"over the limit", "/bytes/2001", 2000},
        {"chunked over the limit", "/chunked/5000", 4999},
        {"endless", "/endless", 1 << 20},
        {"shorter than its length", "/short", 1 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, so a leftover from an earlier case can't be mistaken for one of this
        // case.
        kavro_os::folders::TempFolder folder("kavro-net-download");
        EXPECT_EQ(client.download(get(server.url(c.path)), folder / "a.bin", c.limit),
                  tl::make_unexpected(Unreachable{}));
        EXPECT_TRUE(names_in(folder.path()).empty());

        // A file already there stays as it was.
        ASSERT_TRUE(kavro_os::atomic_write(folder / "a.bin", "old"));
        // The same failure again, now with a file at the target. The old content has to survive,
        // so the target may be replaced only after the body has arrived whole and within the
        // limit.
        EXPECT_FALSE(client.download(get(server.url(c.path)), folder / "a.bin", c.limit).has_value());
        EXPECT_EQ(kavro_os::read_all(folder / "a.bin").value_or(""), "old");
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"a.bin"});
    }
    kavro_os::folders::TempFolder folder("kavro-net-download");
    // The parent folder doesn't exist. The download fails, and the empty listing below shows that
    // it doesn't create the folder on the way.
    EXPECT_FALSE(client.download(get(server.url("/bytes/10")), folder / "missing" / "a.bin", 100).has_value());
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(HttpClient, DownloadReturnsOtherStatusesWithoutTouchingTheFile) {
    TestServer server;
    HttpClient client = client_for(server);
    kavro_os::folders::TempFolder folder("kavro-net-download");
    ASSERT_TRUE(kavro_os::atomic_write(folder / "a.bin", "old"));
    for (const std::string path : {"/status/404", "/status/500", "/status/302?location=/x"}) {
        SCOPED_TRACE(path);
        // The limit of 1 is smaller than these answers' bodies: "status 404" has ten bytes. The
        // call still succeeds, so the limit isn't applied to an answer whose body is not stored.
        const auto reply = client.download(get(server.url(path)), folder / "a.bin", 1);
        ASSERT_TRUE(reply.has_value());
        // "/status/" is eight characters long, so the three from index 8 are the code:
        // "/status/302?location=/x" gives 302.
        EXPECT_EQ(reply->status, std::stoi(path.substr(8, 3)));
        EXPECT_TRUE(reply->body.empty());
        EXPECT_EQ(kavro_os::read_all(folder / "a.bin").value_or(""), "old");
    }
    // The counterpart to the loop: a 200 does replace the old file, and 100 bytes under a limit of
    // 100 are accepted.
    const auto fresh = client.download(get(server.url("/bytes/100")), folder / "a.bin", 100);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(kavro_os::read_all(folder / "a.bin").value_or(""), pattern_bytes(100));
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"a.bin"});
}

TEST(HttpClient, TimeOutBoundsTheWholeExchange) {
    // One byte every 50 ms never lets a per-read time-out fire; the whole exchange is still cut. A server that
    // accepts and never speaks stalls the TLS handshake.
    TestServer drip;
    RawServer silent(RawMode::Silent);
    // Where the request went out, the answer stalled: the server was reached.
    struct Case {
        const char* name;
        std::string url;
        // Tells whether the request had gone out when time ran out. The same silent server gives
        // both values: over https the handshake never ends and no request is sent, over http the
        // request is sent and the answer is missing.
        bool stalled;
    } cases[] = {
        {"drip", drip.url("/drip?ms=50"), true},
        {"stalled handshake", "https://127.0.0.1:" + std::to_string(silent.port()) + "/", false},
        {"stalled answer", "http://127.0.0.1:" + std::to_string(silent.port()) + "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both time-outs are set, since send and download are each tried below and each has its
        // own.
        HttpClient client(HttpOptions{.timeout = 500ms, .download_timeout = 500ms});
        // A stalled answer carries the time it was given, so a caller can say it got no answer in that time.
        EXPECT_EQ(client.send(get(c.url)),
                  tl::make_unexpected(Unreachable{.stalled = c.stalled, .limit = c.stalled ? 500ms : 0ms}));
        kavro_os::folders::TempFolder folder("kavro-net-download");
        EXPECT_FALSE(client.download(get(c.url), folder / "a.bin", 1 << 20).has_value());
        EXPECT_TRUE(names_in(folder.path()).empty());
    }
}

TEST(HttpClient, AStalledDownloadEndsAtTheLowestSpeedNotTheTimeOut) {
    // A server that sends the head and a few bytes and then nothing: once left to the 15-minute time-out. With a
    // window of a second every kind of download gives up on it, and no file is left; the time-out here would hang
    // the test instead.
    TestServer server;
    // Sends nine bytes and then keeps the connection open, so the client sees neither an end of
    // the body nor an error.
    server.route("GET", "/stalls", [](const Asked&) { return Answer{.body = "the start", .hold_open = true}; });
    HttpOptions options{.timeout = 10min, .download_timeout = 10min, .low_speed = {1024, 1s}};
    HttpClient client(options);
    kavro_os::folders::TempFolder folder("kavro-net-download");
    const auto url = server.url("/stalls");
    // No limit is set in the expected value, unlike in the time-out test, where a stalled answer
    // carries 500 ms. That tells a transfer cut for low speed from one that used up its time.
    EXPECT_EQ(client.download(get(url), folder / "a.bin", 1 << 20), tl::make_unexpected(Unreachable{.stalled = true}));
    // Handed over by reference, so it has to live until the call returns.
    std::atomic<std::uint64_t> received{0};
    EXPECT_EQ(client.download_counted(get(url), folder / "a.bin", 1 << 20, received),
              tl::make_unexpected(Unreachable{.stalled = true}));
    EXPECT_TRUE(names_in(folder.path()).empty());
    std::string taken;
    const auto streamed = kavro_net::http::stream_get(
        client, get(url),
        [&](std::uint16_t, std::string_view piece) {
            taken += piece;
            return true;
        },
        1 << 20);
    EXPECT_EQ(streamed, tl::make_unexpected(Unreachable{.stalled = true}));
    // The sink gets what arrived before the stall, although the call fails in the end. Appending
    // also shows that the request wasn't repeated: a second try would have added "the start"
    // again.
    EXPECT_EQ(taken, "the start");
}

// The host "localhost" reaches nothing on the server's port; its lookup gives a dead address first and then the
// server's.
TEST(HttpClient, RetriesOtherAddressesAndPinsTheOneThatAnswers) {
    TestServer server(ServerOptions{.scheme = Scheme::Https, .host = "127.0.0.3"});
    // Declared before the client, whose lookup holds a reference to it, so it is destroyed after
    // the client.
    std::atomic<int> lookups{0};
    HttpClient client(HttpOptions{
        .timeout = 10s, .ca_file = server.ca_file(), .lookup = [&](const std::string& host, std::uint16_t port) {
            ++lookups;
            EXPECT_EQ(host, "localhost");
            // Nothing listens on the first two addresses at this port, so the client must go on to
            // the third. It does so within one lookup, as the count below shows.
            return std::vector<Address>{{"::1", port}, {"127.0.0.2", port}, {"127.0.0.3", port}};
        }});
    const auto reply = client.send(get(server.url_as("localhost", "/bytes/10")));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body, pattern_bytes(10));
    EXPECT_EQ(lookups, 1);
    // The pin is kept under the host name of the URL and holds the address that answered, with its
    // port.
    EXPECT_EQ(client.pinned("localhost"), (Address{"127.0.0.3", server.port()}));

    // The next calls go straight to the pinned address.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.send(get(server.url_as("localhost", "/bytes/10"))).has_value());
    kavro_os::folders::TempFolder folder("kavro-net-download");
    EXPECT_TRUE(client.download(get(server.url_as("localhost", "/bytes/10")), folder / "a", 10).has_value());
    EXPECT_EQ(lookups, 1);
    // One first call, three in the loop and one download make five. The download uses the same pin
    // as send, with no further lookup.
    EXPECT_EQ(server.hits("/bytes/10"), 5u);
}

TEST(HttpClient, MovesAPinThatStopsAnsweringToAnotherAddress) {
    // Held by pointer so the test can shut it down midway while the client and the second server
    // live on.
    auto first = std::make_unique<TestServer>(ServerOptions{.host = "127.0.0.3"});
    const std::uint16_t port = first->port();
    // Has to take the same port, because the lookup pairs each address with the port from the URL.
    TestServer second(ServerOptions{.host = "127.0.0.4", .port = port});
    HttpClient client(HttpOptions{.timeout = 10s, .lookup = [](const std::string&, std::uint16_t p) {
                                      return std::vector<Address>{{"127.0.0.3", p}, {"127.0.0.4", p}};
                                  }});
    const std::string url = "http://localhost:" + std::to_string(port) + "/bytes/10";
    ASSERT_TRUE(client.send(get(url)).has_value());
    EXPECT_EQ(client.pinned("localhost"), (Address{"127.0.0.3", port}));
    // While the pinned address answers, the other one isn't contacted at all.
    EXPECT_EQ(second.total_hits(), 0u);

    // The pinned address goes away: the failed pin is dropped and not tried again; the other address takes over.
    first.reset();
    ASSERT_TRUE(client.send(get(url)).has_value());
    EXPECT_EQ(client.pinned("localhost"), (Address{"127.0.0.4", port}));
    EXPECT_EQ(second.hits("/bytes/10"), 1u);
}

TEST(HttpClient, GivesUpAfterFiveAttemptsAndLeavesNoPin) {
    // Six addresses of one port that accept and close at once.
    std::vector<std::unique_ptr<RawServer>> dead;
    // The first server's port is reused by the other five, as the lookup returns six addresses
    // with one common port.
    dead.push_back(std::make_unique<RawServer>(RawMode::Close));
    const std::uint16_t port = dead.front()->port();
    for (int i = 2; i <= 6; ++i)
        dead.push_back(std::make_unique<RawServer>(RawMode::Close, "", "127.0.0." + std::to_string(i), port));
    HttpClient client(HttpOptions{.timeout = 10s, .lookup = [](const std::string&, std::uint16_t p) {
                                      std::vector<Address> out;
                                      for (int i = 1; i <= 6; ++i) out.push_back({"127.0.0." + std::to_string(i), p});
                                      return out;
                                  }});
    EXPECT_EQ(client.send(get("http://127.0.0.1:" + std::to_string(port) + "/")), tl::make_unexpected(Unreachable{}));
    std::size_t attempts = 0;
    // Accepted connections are summed over the six servers, since none of them ever gives an
    // answer that could be counted.
    for (const auto& d : dead) attempts += d->accepted();
    EXPECT_EQ(attempts, 5u);
    // The address the first attempt reached is not tried again: the retries take the next four.
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(dead[i]->accepted(), 1u) << i;
    // With five attempts spent on the addresses 1 to 5, the sixth must stay untouched, even though
    // it is in the lookup's list.
    EXPECT_EQ(dead[5]->accepted(), 0u);
    EXPECT_FALSE(client.pinned("127.0.0.1").has_value());
}

// A request that changes something is sent again only when it never went out: a POST whose answer never came may
// have done its work already. A connection refused leaves nothing sent, so the next address takes it.
TEST(HttpClient, APostThatWentOutIsNotSentAgain) {
    TestServer server(ServerOptions{.host = "127.0.0.3"});
    const std::uint16_t port = server.port();
    // "/slow" answers only once the test is done with it, long after the client's time-out.
    std::promise<void> done;
    const std::shared_future<void> released = done.get_future().share();
    for (const char* method : {"GET", "POST", "PATCH"}) {
        // Each handler gets its own copy of the shared future, so several waiting requests can be
        // let go by one set_value.
        server.route(method, "/slow", [released](const Asked&) {
            released.wait();
            return Answer{.body = "late"};
        });
    }
    struct Case {
        const char* name;
        const char* method;
        std::vector<std::string> addresses;
        const char* path;
        bool answered;
        std::size_t hits;
    } cases[] = {
        {"POST, no answer", "POST", {"127.0.0.3", "127.0.0.3"}, "/slow", false, 1},
        {"PATCH, no answer", "PATCH", {"127.0.0.3", "127.0.0.3"}, "/slow", false, 1},
        {"POST, first address refuses", "POST", {"127.0.0.2", "127.0.0.3"}, "/echo", true, 1},
        {"GET, no answer, another address", "GET", {"127.0.0.3", "127.0.0.3"}, "/slow", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three "/slow" cases share one counter, so each compares the growth and not the
        // total.
        const std::size_t before = server.hits(c.path);
        HttpClient client(HttpOptions{.timeout = 700ms, .lookup = [&](const std::string&, std::uint16_t p) {
                                          std::vector<Address> out;
                                          for (const auto& a : c.addresses) out.push_back({a, p});
                                          return out;
                                      }});
        HttpRequest request = get("http://localhost:" + std::to_string(port) + c.path);
        request.method = c.method;
        request.body = HttpBody{.bytes = "{}", .content_type = "application/json"};
        EXPECT_EQ(client.send(request).has_value(), c.answered);
        // Read while the "/slow" handlers are still waiting, so a hit stands for a request that
        // arrived, not one that was answered. The GET reaches two because it may be repeated after
        // a time-out.
        EXPECT_EQ(server.hits(c.path) - before, c.hits);
    }
    // The waiting handlers have to be let go before the server is destroyed. The loop uses EXPECT
    // and not ASSERT, so a failed check doesn't return early and skip this line.
    done.set_value();
}

TEST(HttpClient, StoppedCallsEndAtOnceWithoutRetrying) {
    TestServer server;
    // Far longer than the test should take, so a call that ends soon was ended by the stop and not
    // by its time-out.
    HttpClient client = client_for(server, 600s);
    kavro_os::folders::TempFolder folder("kavro-net-download");
    struct Case {
        const char* name;
        std::string path;
        bool download;
    } cases[] = {
        {"send waiting for an answer", "/hang", false},
        {"download mid-body", "/drip?ms=20", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written by the worker and read only after join, which makes the access safe without a
        // lock. It is declared before the worker, so it outlives the thread even if an ASSERT
        // returns early.
        std::optional<HttpResult<HttpReply>> result;
        std::jthread worker([&](std::stop_token stop) {
            result = c.download ? client.download(get(server.url(c.path)), folder / "a.bin", 1 << 30, stop)
                                : client.send(get(server.url(c.path)), stop);
        });
        // Hits are asked for by path without the query: "/drip?ms=20" becomes "/drip".
        const std::string route = c.path.substr(0, c.path.find('?'));
        // The stop must come after the request has reached the server. Sent earlier, it would test
        // the case of a stop requested before the call, which is checked separately below.
        ASSERT_TRUE(server.wait_for_hits(route, 1));
        worker.request_stop();
        worker.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, tl::make_unexpected(Unreachable{}));
        EXPECT_EQ(server.hits(route), 1u);
        EXPECT_TRUE(names_in(folder.path()).empty());
    }
    // A stop requested before the call: nothing is sent.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(client.send(get(server.url("/bytes/1")), stopped.get_token()).has_value());
    EXPECT_EQ(server.hits("/bytes/1"), 0u);
    // Lets go the answer still held for "/hang" before the server is destroyed.
    server.release();
}

// A transport made to end its calls at a flag: whatever a call waits for, setting the flag ends it at once (the
// server still holding its answer), and the caller's own stop still ends a call too.
TEST(HttpStopping, AFlagSetEndsEveryCallUnderWay) {
    kavro_os::folders::TempFolder folder("kavro-net-stopping");
    struct Case {
        const char* name;
        std::string path;
        bool download;
        bool own_stop;  ///< the caller's stop, not the flag
    } cases[] = {
        {"send waiting for an answer", "/hang", false, false},
        {"download mid-body", "/drip?ms=20", true, false},
        {"the caller's own stop", "/hang", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own: a released server answers every later hang at once.
        TestServer server;
        // Shared between the test and the transport, so the flag lives as long as either of them.
        const auto flag = std::make_shared<std::atomic<bool>>(false);
        const auto http = kavro_net::http::stopping_with(
            std::make_shared<HttpClient>(HttpOptions{.timeout = 3600s, .download_timeout = 3600s}), flag);
        std::stop_source own;
        const std::string route = c.path.substr(0, c.path.find('?'));
        const std::size_t before = server.hits(route);
        // The future of std::async blocks in its destructor until the call has ended. The call is
        // made without a thread stop token; just the flag or the case's own stop source can end it
        // early.
        std::future<HttpResult<HttpReply>> result = std::async(std::launch::async, [&] {
            return c.download
                       ? http->download(get(server.url(c.path)), folder.path() / "a.bin", 1 << 30, own.get_token())
                       : http->send(get(server.url(c.path)), own.get_token());
        });
        // Whatever happens below, the held answers go before the call is waited for at the end.
        struct Release {
            TestServer& s;
            ~Release() { s.release(); }
        } release{server};
        ASSERT_TRUE(server.wait_for_hits(route, before + 1));
        // Sets one of the two signals and leaves the other alone, so each case shows that its
        // signal is enough by itself.
        if (c.own_stop) {
            own.request_stop();
        } else {
            flag->store(true);
        }
        // The wait of 120 s is far below the client's time-out of 3600 s, so a call that ignored
        // the signal fails here and doesn't hold up the test for an hour.
        ASSERT_EQ(result.wait_for(120s), std::future_status::ready) << "the call waited for the server";
        EXPECT_EQ(result.get(), tl::make_unexpected(Unreachable{}));
        EXPECT_EQ(server.hits(route), before + 1) << "not tried again";
        EXPECT_TRUE(names_in(folder.path()).empty());
    }
    // A flag set before the call: nothing is sent.
    TestServer server;
    const auto set = std::make_shared<std::atomic<bool>>(true);
    const auto http = kavro_net::http::stopping_with(std::make_shared<HttpClient>(HttpOptions{}), set);
    EXPECT_FALSE(http->send(get(server.url("/bytes/1"))).has_value());
    EXPECT_EQ(server.hits("/bytes/1"), 0u);
}

TEST(HttpClient, ServesCallsFromManyThreadsAtOnce) {
    TestServer server(Scheme::Https);
    // One client serves all eight threads, so its connections and pins are used at the same time.
    HttpClient client = client_for(server);
    std::atomic<int> good{0};
    {
        // Leaving this block joins the threads, so the counter is final when it is read below.
        std::vector<std::jthread> workers;
        // The thread number is captured by value, because the loop changes t while earlier threads
        // are already running.
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i) {
                    // Gives each of the 200 calls its own size, from 100 to 299: thread 3 at step
                    // 4 asks for 179 bytes. An answer handed to the wrong thread would therefore
                    // not match.
                    const auto n = std::to_string(100 + t * 25 + i);
                    const auto reply = client.send(get(server.url("/bytes/" + n)));
                    if (reply && reply->body == pattern_bytes(std::stoul(n))) ++good;
                }
            });
    }
    EXPECT_EQ(good, 200);
}

}  // namespace

namespace http_stream_test {

TEST(HttpClientStream, HandsTheBodyOverAsItArrivesAndNeverTwice) {
    using kavro_net::http::HttpClient;
    using kavro_net::http::HttpOptions;
    using kavro_net::http::HttpRequest;
    using kavro_net::testing::pattern_bytes;
    using kavro_net::testing::Scheme;
    using kavro_net::testing::TestServer;
    TestServer server(Scheme::Https);
    HttpClient client(HttpOptions{.ca_file = server.ca_file()});
    struct Case {
        const char* path;
        // Whether the call should succeed. The "/short" answer fails, and its status of 0 is never
        // compared, as there is no reply.
        bool whole;
        std::uint16_t status;
        std::size_t bytes;
    } cases[] = {
        {"/chunked/300000", true, 200, 300'000},
        {"/status/404", true, 404, 0},  // a non-2xx answer: no body reaches the sink
        {"/short", false, 0, 10},       // cut after ten of a thousand bytes: a failure, not tried again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string got;
        // The sink is told the status with each piece, so a 404 whose body reached it would leave
        // an entry here.
        std::vector<std::uint16_t> statuses;
        const std::size_t before = server.hits(c.path);
        const auto reply = kavro_net::http::stream_get(
            client, HttpRequest{.url = server.url(c.path)},
            [&](std::uint16_t status, std::string_view chunk) {
                statuses.push_back(status);
                got.append(chunk);
                return true;
            },
            1 << 20);
        EXPECT_EQ(reply.has_value(), c.whole);
        if (reply) {
            EXPECT_EQ(reply->status, c.status);
        }
        // For the answer that is cut off this is an upper bound: how much of the ten bytes reaches
        // the sink before the failure isn't fixed. A complete answer has to match exactly, as
        // checked next.
        EXPECT_LE(got.size(), c.bytes);
        if (c.whole) {
            EXPECT_EQ(got.size(), c.bytes);
            EXPECT_TRUE(got == pattern_bytes(got.size()));
        }
        for (const auto s : statuses) EXPECT_EQ(s, 200);
        // A repeat would hand the sink the start of the body a second time, and pieces already
        // passed on can't be taken back. So even the broken answer gets exactly one request.
        EXPECT_EQ(server.hits(c.path) - before, 1u);
    }
    // A sink that says stop ends the call.
    const auto stopped = kavro_net::http::stream_get(
        client, HttpRequest{.url = server.url("/bytes/100000")}, [](std::uint16_t, std::string_view) { return false; },
        1 << 20);
    EXPECT_FALSE(stopped.has_value());
    // More than the limit fails.
    EXPECT_FALSE(kavro_net::http::stream_get(
                     client, HttpRequest{.url = server.url("/bytes/5000")},
                     [](std::uint16_t, std::string_view) { return true; }, 4999)
                     .has_value());
}

}  // namespace http_stream_test
