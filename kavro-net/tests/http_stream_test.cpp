/*
 * Runs streamed requests against a local test server and a fake transport, and checks what reaches
 * the caller's callbacks and what comes back in the returned reply. A recorder supplies the
 * callbacks, collects statuses and body pieces under a mutex, and wakes any thread waiting for
 * some text. The tests cover complete answers over HTTP and HTTPS, streams ended early by a stop
 * request or by a callback returning false, and a transport that already holds its whole answer.
 */
#include "kavro_net/http.h"
#include "kavro_net_testing/fake_http.h"
#include "kavro_net_testing/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace http_stream_test {

using kavro_net::http::HttpClient;
using kavro_net::http::HttpOptions;
using kavro_net::http::HttpReply;
using kavro_net::http::HttpRequest;
using kavro_net::http::HttpResult;
using kavro_net::http::StreamSink;
using kavro_net::http::Unreachable;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using namespace std::chrono_literals;

HttpClient stream_client(const TestServer& server) {
    // The server's own certificate file goes into the options so that the HTTPS runs can verify
    // it.
    return HttpClient(HttpOptions{.timeout = 60s, .download_timeout = 60s, .ca_file = server.ca_file()});
}

// What a sink was handed, in order.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint16_t> heads;
    std::vector<std::string> pieces;
    std::string joined() {
        std::lock_guard lock(mutex);
        std::string out;
        for (const auto& p : pieces) out += p;
        return out;
    }
    // Both callbacks capture this, so the recorder must outlive the stream call that uses them.
    // They return true to let the stream go on.
    StreamSink sink() {
        return StreamSink{.head =
                              [this](const HttpReply& head) {
                                  std::lock_guard lock(mutex);
                                  heads.push_back(head.status);
                                  changed.notify_all();
                                  return true;
                              },
                          .chunk =
                              [this](std::string_view piece) {
                                  std::lock_guard lock(mutex);
                                  pieces.emplace_back(piece);
                                  changed.notify_all();
                                  return true;
                              }};
    }
    bool wait_for(std::string_view text) {
        std::unique_lock lock(mutex);
        // The pieces are joined before searching because the text may be split across two of them.
        // The predicate runs with the mutex already held, so calling joined() here would lock it
        // twice. False means 60 seconds passed without the text.
        return changed.wait_for(lock, 60s, [&] {
            std::string out;
            for (const auto& p : pieces) out += p;
            return out.find(text) != std::string::npos;
        });
    }
};

TEST(HttpStream, HandsOverTheHeadThenEachPieceAsItArrives) {
    for (const Scheme scheme : {Scheme::Http, Scheme::Https}) {
        SCOPED_TRACE(scheme == Scheme::Http ? "http" : "https");
        TestServer server(scheme);
        server.route("POST", "/events", [](const Asked& asked) {
            Answer a;
            a.content_type = "text/event-stream";
            // The last chunk echoes the request body, so finding "data: 3" at the end of the
            // joined text also proves that the POST body reached the server.
            a.chunks = {"data: 1\n\n", "data: 2\n\n", asked.body};
            return a;
        });
        HttpClient client = stream_client(server);
        Seen seen;
        HttpRequest request{.url = server.url("/events"),
                            .body = kavro_net::http::HttpBody{"data: 3\n\n", "application/json"},
                            .method = "POST"};
        const auto reply = client.stream(request, seen.sink());
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->content_type, "text/event-stream");
        // The body went to the sink piece by piece, so the returned reply carries just the status
        // and headers.
        EXPECT_TRUE(reply->body.empty());
        EXPECT_EQ(seen.heads, std::vector<std::uint16_t>{200});
        EXPECT_EQ(seen.joined(), "data: 1\n\ndata: 2\n\ndata: 3\n\n");
        // Error statuses stream like any other answer.
        Seen error;
        const auto missing = client.stream(HttpRequest{.url = server.url("/status/404")}, error.sink());
        ASSERT_TRUE(missing.has_value());
        EXPECT_EQ(missing->status, 404);
        EXPECT_EQ(error.joined(), "status 404");
    }
}

TEST(HttpStream, AStopOrTheSinkEndsAnOpenStreamWithoutAskingAgain) {
    TestServer server(Scheme::Https);
    server.route("POST", "/open", [](const Asked&) {
        Answer a;
        a.content_type = "text/event-stream";
        a.chunks = {"data: first\n\n"};
        // The answer stays open after its one chunk, so the calls below have to be ended from the
        // client's side.
        a.hold_open = true;
        return a;
    });
    HttpClient client = stream_client(server);
    const HttpRequest request{
        .url = server.url("/open"), .body = kavro_net::http::HttpBody{"{}", "application/json"}, .method = "POST"};

    // A stop requested from another thread while the answer is open.
    Seen seen;
    std::optional<HttpResult<HttpReply>> result;
    // The worker is declared after seen and result, so it is destroyed first: if the wait below
    // fails and the test returns early, the jthread destructor still requests a stop and joins
    // while both are alive.
    std::jthread worker([&](std::stop_token stop) { result = client.stream(request, seen.sink(), stop); });
    ASSERT_TRUE(seen.wait_for("first"));
    worker.request_stop();
    // Joining first makes it safe to read result, which the worker writes. An empty outer optional
    // would mean the call never returned a value.
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, tl::make_unexpected(Unreachable{}));

    // The sink declining the first piece.
    const auto declined = client.stream(request, StreamSink{.chunk = [](std::string_view) { return false; }});
    EXPECT_EQ(declined, tl::make_unexpected(Unreachable{}));
    // The sink declining the head: no body is read.
    std::atomic<int> pieces{0};
    const auto refused = client.stream(request, StreamSink{.head = [](const HttpReply&) { return false; },
                                                           .chunk =
                                                               [&](std::string_view) {
                                                                   ++pieces;
                                                                   return true;
                                                               }});
    EXPECT_EQ(refused, tl::make_unexpected(Unreachable{}));
    EXPECT_EQ(pieces.load(), 0);
    // Three stream calls, three hits: a retry after any of the early ends would raise the count.
    EXPECT_EQ(server.hits("/open"), 3u);
}

TEST(HttpStream, AnotherTransportStreamsTheWholeAnswerAsOnePiece) {
    kavro_net::testing::FakeHttp fake;
    fake.answer(HttpReply{.status = 200, .content_type = "text/event-stream", .body = "data: {}\n\n"});
    Seen seen;
    const auto reply = fake.stream(HttpRequest{.url = "https://example.invalid/"}, seen.sink());
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->body.empty());
    EXPECT_EQ(seen.heads, std::vector<std::uint16_t>{200});
    EXPECT_EQ(seen.joined(), "data: {}\n\n");
    // One answer was queued and the first call used it, so a second call must come back without a
    // value.
    EXPECT_FALSE(fake.stream(HttpRequest{.url = "https://example.invalid/"}, seen.sink()).has_value());
}

}  // namespace http_stream_test
