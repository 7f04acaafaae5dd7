/*
 * Drives the download, lookup and removal of model files against a loopback server or a scripted
 * transport, then checks the files left on disk and the requests made. A download places its file
 * under models, in the model's own folder, with a ".ok" marker beside it, while a ".part" file
 * holds an unfinished transfer. model_path answers from the file and its marker; download goes
 * further, checking an unmarked file on the spot and asking the hub only if that fails. Files
 * without a digest take another path, through a check the caller supplies. Cases use a fresh
 * temporary root but often share one server, so hits are then compared with an earlier count.
 */
#include "kavro_net/models.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

namespace models_test {

namespace fs = std::filesystem;
namespace http = kavro_net::http;
namespace models = kavro_net::models;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::pattern_bytes;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;

// Computes the expected digest directly with OpenSSL, so the tests do not lean on the code they
// check. The result is 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes) {
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), sum, &n, EVP_sha256(), nullptr);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0xAB gives "ab".
        out.push_back(DIGITS[sum[i] >> 4]);
        out.push_back(DIGITS[sum[i] & 15]);
    }
    return out;
}

const models::Hub TEST_HUB{"localhost", "short.localhost"};

// A model of `bytes` served at `path` of the hub at `server`.
models::SpeechModel model_of(const TestServer& server, std::string_view path, std::string_view bytes) {
    // Digest and size are taken from the bytes passed in, not from what the route serves. A test
    // makes a mismatch by letting the two differ.
    return models::SpeechModel{"Test model", "test.onnx", sha256_hex(bytes), server.url_as("localhost", path),
                               "test",       bytes.size()};
}

models::DownloadOptions options_for(const TestServer& server) {
    http::HttpOptions o;
    // The test server's certificate is accepted only because its authority file is named here.
    o.ca_file = server.ca_file();
    return models::DownloadOptions{std::make_shared<http::HttpClient>(o), TEST_HUB};
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    // The error code keeps a missing folder from throwing. An empty result therefore means an
    // empty folder or none at all.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// A route that serves `body`; the server itself answers a "range: bytes=N-" request with a 206 of the rest.
kavro_net::testing::Route serving(std::string body) {
    return [body = std::move(body)](const Asked&) { return Answer{.body = body}; };
}

TEST(ModelDownload, KeepsTheCheckedFileWithItsMarkerAndThenAsksNothing) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(700'000);
    server.route("GET", "/m/model.onnx", serving(bytes));
    const auto model = model_of(server, "/m/model.onnx", bytes);
    kavro_os::folders::TempFolder root("kavro-models");

    // Progress arrives as running totals: they never go down, and the last one equals the full
    // size.
    std::vector<std::uint64_t> seen;
    const auto got = models::download(
        root.path(), model, [&](std::uint64_t n) { seen.push_back(n); }, {}, options_for(server));
    ASSERT_TRUE(got.has_value()) << got.error().words();
    EXPECT_EQ(*got, root.path() / "models" / "test" / "test.onnx");
    EXPECT_TRUE(kavro_os::read_all(*got).value_or("") == bytes);
    EXPECT_TRUE(
        kavro_os::read_all(root.path() / "models/test/test.onnx.ok").value_or("").starts_with(model.sha256 + " "))
        << "the digest, then the kept file's identity";
    // The finished download leaves no ".part" behind.
    EXPECT_EQ(names_in(root.path() / "models/test"), (std::vector<std::string>{"test.onnx", "test.onnx.ok"}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), bytes.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(models::model_path(root.path(), model), *got);

    // Cleared so that the second call is seen to report no progress. With a valid marker it makes
    // no request either, and the hit count stays at 1.
    seen.clear();
    const auto again = models::download(
        root.path(), model, [&](std::uint64_t n) { seen.push_back(n); }, {}, options_for(server));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(server.hits("/m/model.onnx"), 1u);
    EXPECT_TRUE(seen.empty());
}

TEST(ModelDownload, RefusesWhatDoesNotMatchAndKeepsNothing) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(5000);
    std::string one_off = bytes;
    // The length stays the same, so the digest alone can tell this body from the right one.
    one_off[100] = '#';
    server.route("GET", "/m/short", [&](const Asked&) { return Answer{.body = bytes.substr(0, 4999)}; });
    server.route("GET", "/m/long", [&](const Asked&) { return Answer{.body = bytes + "x"}; });
    server.route("GET", "/m/changed", [&](const Asked&) { return Answer{.body = one_off}; });
    server.route("GET", "/m/partial", [&](const Asked&) { return Answer{.status = 206, .body = bytes}; });
    server.route("GET", "/m/nothing", [&](const Asked&) { return Answer{.status = 204}; });
    server.route("GET", "/m/missing", [&](const Asked&) { return Answer{.status = 404, .body = "no"}; });
    // A body that ends one byte early or has one byte changed is a mismatch, since it is judged by
    // its digest. One byte too many is a failure instead, as is a 206 that nobody asked for with a
    // range, an empty 204 or a 404.
    struct Case {
        const char* path;
        models::DownloadError want;
    } cases[] = {
        {"/m/short", {models::Mismatch{}}}, {"/m/changed", {models::Mismatch{}}}, {"/m/long", {models::Failed{}}},
        {"/m/partial", {models::Failed{}}}, {"/m/nothing", {models::Failed{}}},   {"/m/missing", {models::Failed{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        kavro_os::folders::TempFolder root("kavro-models");
        const auto got = models::download(root.path(), model_of(server, c.path, bytes), {}, {}, options_for(server));
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), c.want);
        // None of these refusals leaves a ".part", so the next try cannot go on from bad bytes.
        EXPECT_EQ(names_in(root.path() / "models/test"), std::vector<std::string>{});
    }
    EXPECT_EQ(models::DownloadError{models::Mismatch{}}.words(),
              "The model's download didn't match the checksum built into Kavro, so it was not kept.");
}

TEST(ModelDownload, FollowsRedirectsWithinTheHubOnly) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(3000);
    server.route("GET", "/file", serving(bytes));
    // /hop/{n} sends to /hop/{n-1} (relative), /hop/0 to the file.
    for (int n = 0; n <= 6; ++n) {
        // The number is captured by value because the route runs after the loop variable has gone.
        // The location is relative: from /hop/4 the text "3" leads to /hop/3.
        server.route("GET", "/hop/" + std::to_string(n), [n](const Asked&) {
            return Answer{.status = 302, .headers = {{"location", n == 0 ? "/file" : std::to_string(n - 1)}}};
        });
    }
    // The file is the same one, but its address is built without the hub's host name, so the
    // redirect counts as leaving the hub.
    server.route("GET", "/away", [&](const Asked&) {
        return Answer{.status = 302, .headers = {{"location", server.url("/file")}}};
    });
    struct Case {
        const char* path;
        // Five redirects are allowed. /hop/4 passes through 3, 2, 1 and 0 to the file, which makes
        // five; /hop/5 needs a sixth and is given up.
        bool kept;
    } cases[] = {{"/hop/4", true}, {"/hop/5", false}, {"/away", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        kavro_os::folders::TempFolder root("kavro-models");
        // The server is shared by the cases, so the hits are compared with the count before this
        // one. A refused redirect must not reach the file.
        const std::size_t before = server.hits("/file");
        const auto got = models::download(root.path(), model_of(server, c.path, bytes), {}, {}, options_for(server));
        EXPECT_EQ(got.has_value(), c.kept);
        if (!c.kept) {
            EXPECT_EQ(got.error(), models::DownloadError{models::Failed{}});
            EXPECT_EQ(server.hits("/file"), before);
        }
    }
}

TEST(ModelDownload, AsksOnlyForAllowedHosts) {
    // The host is matched without regard to case or port, and a subdomain counts only after a dot.
    // So cdn.localhost passes while evillocalhost, which merely ends in the same letters, does
    // not. Plain http and an empty host are refused.
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://localhost/a", true},
        {"https://cdn.localhost:8443/a", true},
        {"https://LOCALHOST/a", true},
        {"https://short.localhost/a", true},
        {"http://localhost/a", false},
        {"https://evillocalhost/a", false},
        {"https://localhost.evil/a", false},
        {"https:///a", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(models::model_host(c.url, TEST_HUB), c.allowed);
    }
    // A refused address is never requested.
    TestServer server(Scheme::Http);
    kavro_os::folders::TempFolder root("kavro-models");
    auto model = model_of(server, "/bytes/10", pattern_bytes(10));
    // The host is an allowed one here. The server speaks plain http, and that scheme alone makes
    // the address unacceptable.
    model.url = server.url_as("localhost", "/bytes/10");
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options_for(server)).error(),
              models::DownloadError{models::Failed{}});
    EXPECT_EQ(server.total_hits(), 0u);
}

// A transport that hands over the first `cut` bytes of its body and then loses the connection, once.
class CutHttp final : public http::Http {
  public:
    CutHttp(std::string body, std::size_t cut) : body_(std::move(body)), cut_(cut) {}
    // Both this and download below always fail, so a model can only arrive through stream.
    http::HttpResult<http::HttpReply> send(http::HttpRequest, std::stop_token) override {
        return tl::make_unexpected(http::Unreachable{});
    }
    http::HttpResult<http::HttpReply> download(http::HttpRequest, const fs::path&, std::uint64_t,
                                               std::stop_token) override {
        return tl::make_unexpected(http::Unreachable{});
    }
    http::HttpResult<http::HttpReply> stream(http::HttpRequest request, const http::StreamSink& sink,
                                             std::stop_token) override {
        // Guards the list of requests. The lock is held while the sink runs, so the sink must not
        // call back into this transport.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        std::string range;
        for (const auto& [name, value] : request.headers)
            if (name == "range") range = value;
        if (!range.empty()) {
            // Skips the six characters of "bytes=". The number ends at the dash, so
            // "bytes=250000-" gives 250000.
            const auto from = std::stoul(range.substr(6));
            // A sink that returns false wants no more, and the transfer then ends as a lost
            // connection.
            if (!sink.head(http::HttpReply{.status = 206}) || !sink.chunk(std::string_view(body_).substr(from)))
                return tl::make_unexpected(http::Unreachable{});
            // A ranged request succeeds with the rest of the body, so a resumed download can
            // finish.
            return http::HttpReply{.status = 206};
        }
        if (!sink.head(http::HttpReply{.status = 200}) || !sink.chunk(std::string_view(body_).substr(0, cut_)))
            return tl::make_unexpected(http::Unreachable{});
        // A request without a range ends as unreachable even when the cut is as long as the body.
        return tl::make_unexpected(http::Unreachable{});
    }
    // Open to the tests, which read the headers of the requests from it.
    std::vector<http::HttpRequest> requests_;
    std::string body_;

  private:
    std::size_t cut_;
    std::mutex mutex_;
};

TEST(ModelDownload, GoesOnFromWhereACutConnectionLeftOff) {
    const std::string bytes = pattern_bytes(600'000);
    auto cut = std::make_shared<CutHttp>(bytes, 250'000);
    const models::SpeechModel model{"Test model",          "test.onnx", sha256_hex(bytes),
                                    "https://localhost/m", "test",      bytes.size()};
    kavro_os::folders::TempFolder root("kavro-models");
    const models::DownloadOptions options{cut, TEST_HUB};

    const auto first = models::download(root.path(), model, {}, {}, options);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), models::DownloadError{models::Failed{}});
    // A lost connection keeps its part, unlike a refused answer or a stop, because these bytes can
    // still be used.
    EXPECT_EQ(fs::file_size(root.path() / "models/test/test.onnx.part"), 250'000u);
    // A part alone does not make the model count as kept.
    EXPECT_FALSE(models::model_path(root.path(), model));

    std::uint64_t last = 0;
    const auto second = models::download(
        root.path(), model, [&](std::uint64_t n) { last = n; }, {}, options);
    ASSERT_TRUE(second.has_value()) << second.error().words();
    ASSERT_EQ(cut->requests_.size(), 2u);
    // The range begins at the length of the part. The bytes before 250000 are already on disk and
    // are not asked for again.
    EXPECT_EQ(cut->requests_[1].headers.back(), (std::pair<std::string, std::string>{"range", "bytes=250000-"}));
    // Progress counts the part as well, so it ends at 600000 and not at the 350000 bytes fetched
    // this time.
    EXPECT_EQ(last, bytes.size());
    EXPECT_TRUE(kavro_os::read_all(*second).value_or("") == bytes);
    EXPECT_EQ(names_in(root.path() / "models/test"), (std::vector<std::string>{"test.onnx", "test.onnx.ok"}));
}

TEST(ModelDownload, ChecksAResumedFileWhole) {
    const std::string bytes = pattern_bytes(400'000);
    const models::SpeechModel model{"Test model",          "test.onnx", sha256_hex(bytes),
                                    "https://localhost/m", "test",      bytes.size()};
    // Both parts have the same length, so both files end up at the right size. The spoilt one
    // shows only if the digest covers the bytes from the earlier run along with the new ones.
    struct Case {
        const char* name;
        std::string part;
        bool kept;
    } cases[] = {
        {"a good part", bytes.substr(0, 123'456), true},
        {"a spoilt part", std::string(123'456, '#'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_os::folders::TempFolder root("kavro-models");
        // The root is fresh, so this write also has to make the folders on the way.
        ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/test/test.onnx.part", c.part));
        auto http = std::make_shared<CutHttp>(bytes, bytes.size());
        const auto got = models::download(root.path(), model, {}, {}, models::DownloadOptions{http, TEST_HUB});
        EXPECT_EQ(got.has_value(), c.kept) << (got ? "" : got.error().words());
        // The one request is the ranged one: after a mismatch the same call does not start over by
        // itself.
        ASSERT_EQ(http->requests_.size(), 1u);
        EXPECT_EQ(http->requests_[0].headers.back().second, "bytes=123456-");
        if (c.kept) {
            EXPECT_TRUE(kavro_os::read_all(*got).value_or("") == bytes);
        } else {
            EXPECT_EQ(got.error(), models::DownloadError{models::Mismatch{}});
            // The spoilt part is thrown away. If it stayed, later tries would resume from it and
            // fail in the same way.
            EXPECT_EQ(names_in(root.path() / "models/test"), std::vector<std::string>{});
        }
    }
}

TEST(ModelDownload, RefusesAServerThatAnswersARangeWithTheWrongPart) {
    // This server slices the body for a range request yet calls it a whole answer (200).
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(300'000);
    server.route("GET", "/m", serving(bytes));
    kavro_os::folders::TempFolder root("kavro-models");
    // This part is a true beginning of the file, so the refusal comes from the server's answer and
    // not from the bytes on disk.
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/test/test.onnx.part", bytes.substr(0, 1000)));
    const auto got = models::download(root.path(), model_of(server, "/m", bytes), {}, {}, options_for(server));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(server.last("/m")->header("range"), "bytes=1000-");
    // The part goes too, and a later download has nothing to resume from.
    EXPECT_EQ(names_in(root.path() / "models/test"), std::vector<std::string>{});
}

TEST(ModelDownload, StopsWhenCancelledAndLeavesNoPart) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(2'000'000);
    server.route("GET", "/m", serving(bytes));
    const auto model = model_of(server, "/m", bytes);
    // The first round finds the flag already set; the second sets it from the progress callback,
    // in the middle of the transfer.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "set before the call" : "set during the download");
        kavro_os::folders::TempFolder root("kavro-models");
        // The flag is shared between the caller and the download, and is atomic because the two
        // may run on different threads.
        auto cancel = std::make_shared<std::atomic<bool>>(before);
        const auto got = models::download(
            root.path(), model, [&](std::uint64_t) { cancel->store(true); }, cancel, options_for(server));
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().words(), "Stopped.");
        // A stop removes the part, where a lost connection would have kept it.
        EXPECT_EQ(names_in(root.path() / "models/test"), std::vector<std::string>{});
    }
}

// The marker vouches only for the file it was written for: the same name with other bytes of the same size, a
// second name given to the file, a link in its place or a marker written by hand are not kept until the file has
// been checked again; checking again hashes the file on this computer and asks the hub only for a file that fails.
TEST(ModelPath, TrustsTheMarkerOnlyForTheFileItWasWrittenFor) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(300'000);
    server.route("GET", "/m/model.onnx", serving(bytes));
    const auto model = model_of(server, "/m/model.onnx", bytes);
    std::string upper = model.sha256;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const fs::path rel = "models/test/test.onnx";
    // The two flags are separate questions. A file can lose its marker's word and still hold the
    // right bytes, in which case the next download checks it on the spot and asks the hub for
    // nothing.
    struct Case {
        const char* name;
        std::function<void(const fs::path& root)> change;
        bool kept_after;  // whether model_path still vouches for the file after the change
        bool asks_again;  // whether the next download asks the hub again
    } cases[] = {
        {"untouched", [](const fs::path&) {}, true, false},
        {"marker with a line break and spaces",
         [&](const fs::path& root) {
             // White space around the marker's text does not matter when it is read.
             const auto m = kavro_os::read_all(root / (rel.string() + ".ok")).value_or("");
             ASSERT_TRUE(kavro_os::atomic_write(root / (rel.string() + ".ok"), "  " + m + "\n"));
         },
         true, false},
        {"marker of the digest only, as written by hand",
         [&](const fs::path& root) {
             // The digest alone lacks the identity of the file, so it does not vouch for it. The
             // bytes are still right, and hashing them again is enough.
             ASSERT_TRUE(kavro_os::atomic_write(root / (rel.string() + ".ok"), model.sha256));
         },
         false, false},
        {"marker in capitals",
         [&](const fs::path& root) { ASSERT_TRUE(kavro_os::atomic_write(root / (rel.string() + ".ok"), upper)); },
         false, false},
        {"same size, other bytes",
         [&](const fs::path& root) { ASSERT_TRUE(kavro_os::atomic_write(root / rel, std::string(bytes.size(), 'z'))); },
         false, true},
        {"file one byte short",
         [&](const fs::path& root) { ASSERT_TRUE(kavro_os::atomic_write(root / rel, bytes.substr(1))); }, false, true},
        {"a second name for the file",
         [&](const fs::path& root) { fs::create_hard_link(root / rel, root / "outside.onnx"); }, false, false},
        {"a link to an outside file of that size",
         [&](const fs::path& root) {
             // The outside file has the right size but other bytes, so neither a size check nor
             // following the link may let it pass.
             ASSERT_TRUE(kavro_os::atomic_write(root / "outside.onnx", std::string(bytes.size(), 'q')));
             fs::remove(root / rel);
             fs::create_symlink(root / "outside.onnx", root / rel);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_os::folders::TempFolder root("kavro-models");
        ASSERT_TRUE(models::download(root.path(), model, {}, {}, options_for(server)));
        // Counted after the first download, so the comparison below covers the second one alone.
        const auto hits = server.hits("/m/model.onnx");
        c.change(root.path());
        // A lookup right after the change, before any new download has had the chance to repair
        // the file or its marker.
        EXPECT_EQ(models::model_path(root.path(), model).has_value(), c.kept_after);
        // The extra name goes before the next check, so that the new marker is written for a file
        // with a single name again.
        if (std::string_view(c.name) == "a second name for the file") fs::remove(root.path() / "outside.onnx");
        const auto again = models::download(root.path(), model, {}, {}, options_for(server));
        ASSERT_TRUE(again) << again.error().words();
        // One more hit where the bytes were wrong, and none where hashing the file at hand settled
        // it.
        EXPECT_EQ(server.hits("/m/model.onnx"), hits + (c.asks_again ? 1u : 0u));
        EXPECT_TRUE(kavro_os::read_all(*again).value_or("") == bytes);
        EXPECT_EQ(models::model_path(root.path(), model), *again) << "checked again, and vouched for";
        // symlink_status looks at the entry itself. A plain status call would follow a link and
        // report the file behind it as regular.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*again))) << "a link in its place is replaced, not followed";
    }
}

// Stop takes effect while the hub holds the connection open without sending more: the download ends as stopped and
// keeps no part, without waiting for another byte or the time-out.
TEST(ModelDownload, StopsWhileTheConnectionWaitsForBytes) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(500'000);
    // Sends 100000 of the 500000 bytes and then leaves the connection open, so the client waits
    // for data that does not come.
    server.route("GET", "/m/held",
                 [&](const Asked&) { return Answer{.chunks = {bytes.substr(0, 100'000)}, .hold_open = true}; });
    const auto model = model_of(server, "/m/held", bytes);
    kavro_os::folders::TempFolder root("kavro-models");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> first;
    // Progress may be reported more than once, and setting a promise twice throws. The exchange
    // lets only the first report through.
    std::atomic<bool> told{false};
    auto done = std::async(std::launch::async, [&] {
        return models::download(
            root.path(), model,
            [&](std::uint64_t) {
                if (!told.exchange(true)) first.set_value();
            },
            cancel, options_for(server));
    });
    // Waits for the first progress, so the stop falls in a transfer that is known to have begun.
    first.get_future().wait();
    cancel->store(true);
    // The two minutes are a limit for a failing run. A stop that works ends long before that.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "Stop waited for the hub";
    const auto got = done.get();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), models::DownloadError{models::Stopped{}});
    EXPECT_EQ(names_in(root.path() / "models/test"), std::vector<std::string>{});
}

// A "<file>.part" that is a FIFO (or anything but a regular file) is never opened for writing, which would wait for
// a reader forever: it is replaced by a fresh part and the download completes.
TEST(ModelDownload, APartThatIsNotARegularFileIsMadeAfresh) {
    // Two things that must not be opened as a part: a FIFO, where opening for writing blocks until
    // there is a reader, and a symbolic link, where writing would land in the file it points to.
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(300'000);
    server.route("GET", "/m/model.onnx", serving(bytes));
    const auto model = model_of(server, "/m/model.onnx", bytes);
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link to an outside file");
        kavro_os::folders::TempFolder root("kavro-models");
        const fs::path part = root.path() / "models/test/test.onnx.part";
        fs::create_directories(part.parent_path());
        const fs::path outside = root.path() / "outside";
        if (fifo) {
            ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
        } else {
            // This text is compared again at the end, to show that nothing was written through the
            // link.
            ASSERT_TRUE(kavro_os::atomic_write(outside, "not to be written"));
            fs::create_symlink(outside, part);
        }
        // Runs on its own thread, so that a download stuck on the FIFO can be noticed and
        // released.
        auto done = std::async(std::launch::async,
                               [&] { return models::download(root.path(), model, {}, {}, options_for(server)); });
        if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "the download waits on the FIFO";
            // Let the waiting writer go and take what it writes, so that the test can end.
            const int reader = ::open(part.c_str(), O_RDONLY | O_NONBLOCK);
            // Opening a read end frees a writer that waits for one, and reading on keeps the pipe
            // from filling up. Without this the destructor of the async result would wait for
            // good.
            char sink[65536];
            while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                (void)!::read(reader, sink, sizeof sink);
            ::close(reader);
            continue;
        }
        const auto got = done.get();
        ASSERT_TRUE(got) << got.error().words();
        EXPECT_TRUE(kavro_os::read_all(*got).value_or("") == bytes);
        // Looks at the entry itself, so that a link left in place is seen even if its target were
        // missing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
        if (!fifo) {
            EXPECT_EQ(kavro_os::read_all(outside).value_or(""), "not to be written");
        }
    }
}

// The application's downloads: with KAVRO_MODEL_BASE naming a stand-in hub, each file comes from its own path on
// that host (trusted through KAVRO_CA_FILE) into its folder of the data folder, and no other host is asked.
TEST(ModelDownload, TheApplicationFetchesFromTheStandInHubItIsPointedAt) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(400'000);
    server.route("GET", "/acct/repo/resolve/0123/onnx/net.onnx", serving(bytes));
    const models::SpeechModel model{
        "Test model", "net.onnx",  sha256_hex(bytes), "https://huggingface.co/acct/repo/resolve/0123/onnx/net.onnx",
        "net",        bytes.size()};
    kavro_os::folders::TempFolder root("kavro-models");
    ::setenv("KAVRO_CA_FILE", server.ca_file().c_str(), 1);
    ::setenv("KAVRO_MODEL_BASE", server.url_as("localhost", "").c_str(), 1);
    const auto options = models::app_options();
    ::unsetenv("KAVRO_MODEL_BASE");
    ::unsetenv("KAVRO_CA_FILE");
    // The allowed host is taken from the base address, without its scheme and port.
    EXPECT_EQ(options.hub.long_domain, "localhost");
    EXPECT_FALSE(models::model_host(model.url, options.hub)) << "the hub itself is not asked";
    const auto got = models::download(root.path(), model, {}, {}, options);
    ASSERT_TRUE(got) << got.error().words();
    EXPECT_EQ(*got, root.path() / "models" / "net" / "net.onnx");
    // One request in total: the file was asked for directly and nothing was looked up before it.
    EXPECT_EQ(server.total_hits(), 1u);
    EXPECT_EQ(models::app_options().base, "") << "without the setting, the hub's own addresses";
}

// Removing a kept model takes its file, its marker and a stopped download's part, and nothing beside them; the
// model is no longer kept, and removing it again (or one never kept) is no error.
TEST(ModelRemove, TakesTheFileItsMarkerAndItsPartOnly) {
    // The digest matches the bytes written below, so download can mark the file as kept without a
    // client to fetch it with.
    const std::string bytes = pattern_bytes(1000);
    const models::SpeechModel model{"m", "f.bin", sha256_hex(bytes), "https://localhost/f", "dir", bytes.size()};
    kavro_os::folders::TempFolder root("kavro-models");
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/dir/f.bin", bytes));
    // The file checked on this computer (no request) and marked as kept.
    ASSERT_TRUE(models::download(root.path(), model, {}, {}, models::DownloadOptions{{}, TEST_HUB}));
    // Written after the download, to stand for a later transfer that was stopped halfway.
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/dir/f.bin.part", "half"));
    // A neighbour in the same folder: removal must go by the model's own names and not empty the
    // folder.
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/dir/other.bin", "another model"));
    ASSERT_TRUE(models::model_path(root.path(), model));
    ASSERT_TRUE(models::remove(root.path(), model));
    EXPECT_FALSE(models::model_path(root.path(), model));
    for (const char* gone : {"f.bin", "f.bin.ok", "f.bin.part"}) {
        EXPECT_FALSE(std::filesystem::exists(root.path() / "models/dir" / gone)) << gone;
    }
    EXPECT_TRUE(std::filesystem::exists(root.path() / "models/dir/other.bin"));
    EXPECT_TRUE(models::remove(root.path(), model)) << "nothing left to remove";
}

TEST(ModelDownload, AFileWithoutABuiltInDigestIsNeverAskedForNorTrusted) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(64);
    server.route("GET", "/m.onnx", serving(bytes));
    kavro_os::folders::TempFolder root("kavro-models");
    auto model = model_of(server, "/m.onnx", bytes);
    // Address, size and served bytes all stay right, so the missing digest is the sole reason for
    // the refusal.
    model.sha256.clear();
    const auto refused = models::download(root.path(), model, {}, {}, options_for(server));
    ASSERT_FALSE(refused);
    // The kind of failure matters to the caller: trying again would not help, but placing the file
    // by hand would.
    EXPECT_TRUE(std::holds_alternative<models::NotPlaced>(refused.error().why))
        << "it says where to place the file by hand: " << refused.error().words();
    EXPECT_EQ(server.total_hits(), 0u);
    // A file of the right size with an empty marker, as a build without digests would have to write it.
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/test/test.onnx", bytes));
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models/test/test.onnx.ok", ""));
    // An empty marker must not pass as a match for an empty digest, so a missing digest has to be
    // refused before the two are compared.
    EXPECT_FALSE(models::model_path(root.path(), model));
    // This build's picture-check files carry no digest unless one was configured, so they are fetched only then.
    for (const auto& f : models::SIGLIP_FILES) {
        SCOPED_TRACE(f.file);
        // Whether a digest is present depends on how the build was configured, so both branches
        // are valid. A digest that is present must have its full 64 digits.
        if (f.sha256.empty()) {
            EXPECT_FALSE(models::download(root.path(), f, {}, {}, options_for(server)));
        } else {
            EXPECT_EQ(f.sha256.size(), 64u);
        }
    }
    // Still no request after the loop, so the files without a digest asked nothing of this server.
    EXPECT_EQ(server.total_hits(), 0u);
}

TEST(ModelDownload, SaysWhyTheFolderCannotBeMade) {
    kavro_os::folders::TempFolder root("kavro-models");
    // A plain file under this name makes it impossible to create the folder.
    ASSERT_TRUE(kavro_os::atomic_write(root.path() / "models", "a file where the folder goes"));
    // The digest has the right form, so the model is not turned away for lacking one and the
    // attempt gets as far as the folder.
    const models::SpeechModel model{"m", "f.bin", std::string(64, 'a'), "https://localhost/f", "dir", 10};
    // No HTTP client is given: the error has to come up before anything would be fetched.
    const auto got = models::download(root.path(), model, {}, {}, models::DownloadOptions{{}, TEST_HUB});
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().words().starts_with("The model couldn't be saved: ")) << got.error().words();
    // Longer than its opening words, so a reason follows the colon.
    EXPECT_GT(got.error().words().size(), std::string_view("The model couldn't be saved: ").size());
}

TEST(ModelTable, DescribesEveryFileWithItsFolderAndSize) {
    // The total is a separate constant, so changing the size of one of the three files means
    // changing it too.
    EXPECT_EQ(models::SIGLIP_FILES[0].size + models::SIGLIP_FILES[1].size + models::SIGLIP_FILES[2].size,
              models::SIGLIP_BYTES);
    EXPECT_EQ(models::WHISPER_MODELS[0].file, "ggml-base-q5_1.bin");
    EXPECT_EQ(models::MODNET.folder, "modnet");
    // Every file is fetched from a pinned place on the hub and checked against its published digest.
    for (const auto* m :
         {&models::MODNET, &models::HTDEMUCS, &models::WHISPER_BASE, &models::WHISPER_SMALL, &models::SIGLIP_TOKENIZER,
          &models::SIGLIP_TEXT_MODEL, &models::SIGLIP_VISION_MODEL, &models::WAV2VEC2, &models::ESRGAN}) {
        SCOPED_TRACE(m->file);
        EXPECT_TRUE(models::model_host(m->url)) << m->url;
        // An address either ends in the file's own name or has a "/resolve/" part, since the name
        // on the hub may differ from the one on disk.
        EXPECT_TRUE(m->url.ends_with("/" + m->file) || m->url.find("/resolve/") != std::string::npos) << m->url;
        EXPECT_EQ(m->sha256.size(), 64u);
        // The digits must be lower case. The marker starts with the digest, and one in capitals is
        // not accepted.
        EXPECT_EQ(m->sha256.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

}  // namespace models_test

namespace models_test {

// A model this build has no digest for: only a file the owner placed by hand is used, once its structure check
// passed, and only while it is the file that was checked.
TEST(PlacedModels, AFileWithoutADigestIsUsedOnlyOnceChecked) {
    kavro_os::folders::TempFolder root("kavro-models");
    const std::string body = pattern_bytes(64);
    const models::SpeechModel model{"Picture check", "net.onnx", "", "", "placed", body.size()};
    const fs::path folder = root.path() / "models" / "placed";
    const fs::path file = folder / "net.onnx";
    int checks = 0;
    // Holds what the check will say: no value means the file passed, and a text is the reason it
    // did not.
    std::optional<std::string> verdict;
    models::DownloadOptions options;
    // The check reads verdict and counts by reference, so a later step changes the outcome without
    // new options. It also confirms that it was given the right model and path.
    options.placed = [&](const models::SpeechModel& m, const fs::path& at) {
        ++checks;
        EXPECT_EQ(m.file, "net.onnx");
        EXPECT_EQ(at, file);
        return verdict;
    };
    // Removes the old entry before writing. The new bytes thus become a new file, instead of being
    // written into the one that was already checked.
    const auto place = [&](std::string_view bytes) {
        fs::create_directories(folder);
        fs::remove(file);
        std::ofstream(file, std::ios::binary) << bytes;
    };
    // The expected message is built once by the same call and compared with each refusal below, so
    // the caller's text and the download's cannot drift apart.
    const std::string where = models::place_by_hand(root.path(), std::span(&model, 1));
    EXPECT_EQ(where,
              "This build carries no checksum to download the Picture check model with, so put \u201cnet.onnx\u201d "
              "(64 bytes) into " +
                  folder.string() + " yourself; each is checked before it is used.");

    // Nothing there, the wrong size, or no check to pass: the owner is told where the file goes.
    const models::DownloadError not_placed{models::NotPlaced{where}};
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options).error(), not_placed);
    // 63 bytes instead of 64. The wrong size is enough to refuse it, and the check is not run.
    place(body.substr(1));
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options).error(), not_placed);
    place(body);
    // The file is right, but these options carry no check, so there is nothing that could vouch
    // for it.
    EXPECT_EQ(models::download(root.path(), model, {}, {}, {}).error(), not_placed);
    // None of the three tries above got as far as the check.
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(not_placed.words(), where);

    // A file that fails its check is not used, and says why.
    verdict = "it is not a whole ONNX model";
    const auto refused = models::download(root.path(), model, {}, {}, options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().words(),
              "\u201cnet.onnx\u201d isn't the model file this build expects (it is not a whole ONNX model), so it was "
              "not used.");
    // A failed check writes no marker, so the file stays unknown to the lookup.
    EXPECT_FALSE(models::model_path(root.path(), model));

    // One that passes is used, and is known as kept afterwards without another check.
    verdict.reset();
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options), file);
    EXPECT_EQ(models::model_path(root.path(), model), file);
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options), file);
    // One check for the refused try and one for the accepted one. The download after that was
    // answered by the marker.
    EXPECT_EQ(checks, 2);

    // Another file put in its place is not the checked one: it is checked again before it is used.
    place(std::string(body.size(), 'x'));
    // The new file has the right size and the marker is still there, yet the marker belongs to the
    // file that was replaced.
    EXPECT_FALSE(models::model_path(root.path(), model));
    verdict = "it is not a whole ONNX model";
    EXPECT_FALSE(models::download(root.path(), model, {}, {}, options));
    EXPECT_EQ(checks, 3);

    // A link in the file's place is never followed.
    fs::remove(file);
    const fs::path elsewhere = root.path() / "elsewhere.onnx";
    std::ofstream(elsewhere, std::ios::binary) << body;
    // The link leads to bytes of the right size and the check would pass them. The link itself is
    // the reason for the refusal, and the count stays at 3 because the check is not reached.
    fs::create_symlink(elsewhere, file);
    verdict.reset();
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options).error(), not_placed);
    EXPECT_FALSE(models::model_path(root.path(), model));
    EXPECT_EQ(checks, 3);
}

}  // namespace models_test

namespace models_test {

// Every file of the model table: a file of the model's exact size at its name that is not the published file is
// never used. It is moved out of the way under a name of its own, with its bytes, and the model is asked of the hub
// as a missing one would be (here a stand-in that has none).
TEST(PlacedModels, AFileOfTheRightSizeThatIsNotTheModelIsSetAsideAndTheModelAskedFor) {
    TestServer server(Scheme::Https);
    models::DownloadOptions options = options_for(server);
    options.base = server.url_as("localhost", "");
    for (const auto* m :
         {&models::MODNET, &models::HTDEMUCS, &models::WHISPER_BASE, &models::WHISPER_SMALL, &models::SIGLIP_TOKENIZER,
          &models::SIGLIP_TEXT_MODEL, &models::SIGLIP_VISION_MODEL, &models::WAV2VEC2, &models::ESRGAN}) {
        SCOPED_TRACE(m->file);
        const std::string path = m->url.substr(m->url.find('/', std::string_view("https://").size()));
        server.route("GET", path, [](const Asked&) { return Answer{.status = 404}; });
        kavro_os::folders::TempFolder root("kavro-models");
        const fs::path folder = root.path() / "models" / m->folder;
        fs::create_directories(folder);
        {
            // The inner block closes the stream, which writes its bytes out before the file is
            // resized below.
            std::ofstream placed(folder / m->file, std::ios::binary);
            placed << "not the model";
        }
        fs::resize_file(folder / m->file, m->size);  // sparse: the right size, cheap to make

        EXPECT_FALSE(models::model_path(root.path(), *m));
        const auto got = models::download(root.path(), *m, {}, {}, options);
        ASSERT_FALSE(got);
        // The failure is the hub's 404, not a mismatch: the wrong file was dealt with before the
        // request was made.
        EXPECT_EQ(got.error(), models::DownloadError{models::Failed{}});
        EXPECT_EQ(server.hits(path), 1u) << "asked for as a missing model is";
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / m->file))) << "nothing stays at the model's name";
        const auto names = names_in(folder);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with(m->file + ".not-the-model-")) << names[0];
        // The full size shows that the file was moved as it stood and not cut short.
        EXPECT_EQ(fs::file_size(folder / names[0]), m->size);
        // 13 is the length of the text written at the front of the file. The rest, added by the
        // resize, is not read.
        std::string head(13, '\0');
        std::ifstream(folder / names[0], std::ios::binary).read(head.data(), 13);
        EXPECT_EQ(head, "not the model") << "set aside whole, not deleted";
    }
}

// A model's own file placed by hand (no marker yet) is taken as it is, without a request; one that differs by a
// byte is set aside and the published file fetched in its place.
TEST(PlacedModels, TheModelPlacedByHandIsKeptAndAnotherOneIsSetAsideForTheDownload) {
    TestServer server(Scheme::Https);
    const std::string bytes = pattern_bytes(200'000);
    server.route("GET", "/m/model.onnx", serving(bytes));
    const auto model = model_of(server, "/m/model.onnx", bytes);
    kavro_os::folders::TempFolder root("kavro-models");
    const fs::path folder = root.path() / "models" / "test";
    fs::create_directories(folder);
    // Written without a marker, as an owner would place it.
    ASSERT_TRUE(kavro_os::atomic_write(folder / "test.onnx", bytes));
    EXPECT_EQ(models::download(root.path(), model, {}, {}, options_for(server)), folder / "test.onnx");
    EXPECT_EQ(server.hits("/m/model.onnx"), 0u);
    // The file at hand was hashed and found right, so it gained its marker without a request.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"test.onnx", "test.onnx.ok"}));

    std::string changed = bytes;
    // Flips one bit and leaves the size alone. The marker from the first round is still there, so
    // this also shows that it does not vouch for the new file.
    changed[7] ^= 1;
    ASSERT_TRUE(kavro_os::atomic_write(folder / "test.onnx", changed));
    const auto again = models::download(root.path(), model, {}, {}, options_for(server));
    ASSERT_TRUE(again) << again.error().words();
    EXPECT_EQ(server.hits("/m/model.onnx"), 1u);
    EXPECT_EQ(kavro_os::read_all(*again).value_or(""), bytes);
    const auto names = names_in(folder);
    // The names are sorted: the model, the file set aside and the marker. "not" comes before "ok",
    // which is why index 1 is the one set aside.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(names[1].starts_with("test.onnx.not-the-model-")) << names[1];
    // The owner's bytes survive unchanged under the new name.
    EXPECT_EQ(kavro_os::read_all(folder / names[1]).value_or(""), changed);
}

}  // namespace models_test

namespace models_test {

// Every failure also reads as the end of a sentence naming what was fetched, so that the whole is one sentence.
TEST(ModelDownload, EveryFailureEndsASentenceThatNamesTheModel) {
    // reason() is the form that follows a colon. It takes a lower-case start where words() would
    // open a sentence, so the placing text turns from "This build" into "this build", and a system
    // error is put in brackets in the middle.
    const struct {
        models::DownloadError error;
        std::string reason;
    } cases[] = {
        {{models::Stopped{}}, "it was stopped."},
        {{models::Failed{}}, "check the internet connection and try again."},
        {{models::Mismatch{}}, "the download didn't match the checksum built into Kavro, so it was not kept."},
        {{models::Save{"No space left on device (os error 28)"}},
         "it couldn't be saved (No space left on device (os error 28))."},
        {{models::NotPlaced{"This build carries no checksum, so put it there yourself."}},
         "this build carries no checksum, so put it there yourself."},
        {{models::Unfit{"net.onnx", "it is not a whole ONNX model"}},
         "\u201cnet.onnx\u201d isn't the model file this build expects (it is not a whole ONNX model), so it was not "
         "used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(c.error.reason(), c.reason);
        const std::string whole = "The picture check couldn't be downloaded: " + c.error.reason();
        // A full stop followed by a space would mean that a second sentence begins. The dot in
        // "net.onnx" has no space after it and does not count.
        EXPECT_EQ(whole.find(". "), std::string::npos) << whole;
        EXPECT_TRUE(whole.ends_with(".")) << whole;
    }
}

}  // namespace models_test
