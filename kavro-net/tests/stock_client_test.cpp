// The stock and sound client against a loopback HTTPS server speaking the services' answer shapes, and against the
// fake transport for the status tables.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_net/stock.h"
#include "kavro_net_testing/fake_http.h"
#include "kavro_net_testing/stock_sites.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"

#include <boost/url/parse.hpp>

#include <stop_token>
#include <thread>

using namespace kavro_net;
using namespace kavro_net::stock;
using kavro_net::keys::KeyField;
using kavro_net::keys::OwnKeys;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::FakeHttp;
using kavro_net::testing::StockSites;

namespace {

// Builds the real HTTPS client rather than the fake. The certificate file comes from the loopback
// server, whose certificate has no public issuer, and the 30 seconds bound a test whose server
// stops answering.
std::shared_ptr<http::Http> client_for(const std::filesystem::path& ca) {
    http::HttpOptions options;
    options.ca_file = ca;
    options.timeout = std::chrono::seconds(30);
    return std::make_shared<http::HttpClient>(options);
}

Endpoints all_at(const std::string& base) {
    Endpoints e{base, base, base, base, base, {}};
    e.stand_in_hosts = {"127.0.0.1"};
    return e;
}

// The decoded query parameters of a request, in order.
std::vector<std::pair<std::string, std::string>> query_of(const std::string& query) {
    // The pairs are copied into strings of their own, since the parsed view points into the local
    // text and ends with this function. The "/?" in front turns a bare query into a relative
    // reference the parser accepts. Values come back decoded: "key=x%26y" yields "x&y".
    std::vector<std::pair<std::string, std::string>> out;
    const std::string text = "/?" + query;
    auto parsed = boost::urls::parse_relative_ref(text);
    for (const auto& p : parsed->params()) out.emplace_back(p.key, p.value);
    return out;
}

// The empty third field is the redirect target, which the redirect tests fill in themselves. The
// default body is enough where the status alone decides the outcome.
http::HttpReply reply(std::uint16_t status, std::string body = "{}") {
    return http::HttpReply{status, "application/json", std::nullopt, std::move(body)};
}

}  // namespace

// Covers a stop that arrives while both calls are in flight, then one that was requested before
// the search began.
TEST(StockSearch, AStopEndsEverySitesCallAndNothingIsCached) {
    // Both sites send their answer's head and then nothing more; the transport's own time-out is far away, so only
    // the stop can end the search.
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    const auto hang = [](const Asked&) {
        Answer a;
        a.content_type = "application/json";
        // An opened JSON list that is never closed, so the client has bytes in hand but no answer
        // it could finish reading.
        a.chunks = {R"({"photos":[)"};
        a.hold_open = true;
        return a;
    };
    server.route("GET", "/v1/search", hang);
    server.route("GET", "/api/", hang);
    http::HttpOptions options;
    options.ca_file = server.ca_file();
    options.timeout = std::chrono::hours(1);
    StockClient client(std::make_shared<http::HttpClient>(options),
                       all_at("https://127.0.0.1:" + std::to_string(server.port())));
    // Two keys make the search ask two sites at once, so the stop has to reach both calls.
    const OwnKeys keys = OwnKeys::of({{KeyField::PexelsApiKey, "pk"}, {KeyField::PixabayApiKey, "xk"}});
    // The server's hit counts add up over the rounds, so the round number is also the count to
    // wait for. Had the first stopped search been cached, the second would send nothing and the
    // wait for hit 2 would fail.
    for (std::size_t round = 1; round <= 2; ++round) {
        std::stop_source stop;
        StockFound found;
        // The search blocks, so it runs on its own thread. That thread writes the result and this
        // one reads it after the join. Declared last, the thread is also destroyed first, so it is
        // joined before the result and the stop source it refers to go away.
        std::jthread search([&] { found = client.search(keys, "sea", false, "landscape", "1080p", stop.get_token()); });
        // Both requests must have arrived before the stop is asked for. Stopping sooner could end
        // the search before it sent anything, which is the other case, tested at the end.
        ASSERT_TRUE(server.wait_for_hits("/v1/search", round));
        ASSERT_TRUE(server.wait_for_hits("/api/", round));
        stop.request_stop();
        search.join();
        EXPECT_TRUE(found.stopped);
        EXPECT_TRUE(found.errors.empty()) << "a stopped search is no failure to show";
        EXPECT_TRUE(found.visuals.empty());
    }
    // A search asked with its stop already requested sends nothing.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(client.search(keys, "sea", false, "landscape", "1080p", stopped.get_token()).stopped);
    // The counts still stand at the two rounds' hits, so the third search reached neither site.
    EXPECT_EQ(server.hits("/v1/search"), 2U);
    EXPECT_EQ(server.hits("/api/"), 2U);
}

TEST(StockSearch, AsksEachKeyedSiteAndMergesOneFromEach) {
    // Three hits per site, which gives the merged list of six below.
    StockSites sites(3);
    StockClient client(client_for(sites.ca_file()), all_at(sites.base()));
    // The ampersand in the second key would split the query string if the client did not escape
    // it.
    const OwnKeys keys = OwnKeys::of({{KeyField::PexelsApiKey, "pk"}, {KeyField::PixabayApiKey, "x&y"}});
    const StockFound found = client.search(keys, "  Ocean   waves ", true, "landscape", "1080p");
    EXPECT_FALSE(found.no_keys);
    EXPECT_TRUE(found.errors.empty());
    std::vector<std::string> ids;
    for (const auto& v : found.visuals) ids.push_back(v.id);
    // The merge takes hits in turn, Pexels before Pixabay, and keeps each site's own order.
    EXPECT_EQ(ids, (std::vector<std::string>{"video-1", "pixabay-video-1", "video-2", "pixabay-video-2", "video-3",
                                             "pixabay-video-3"}));

    const auto pexels = sites.server().last("/videos/search");
    ASSERT_TRUE(pexels);
    EXPECT_EQ(pexels->header("authorization"), "pk");
    // Pexels gets the query with its ends trimmed and the inner run of spaces kept, while Pixabay
    // further down gets that run collapsed to one space.
    EXPECT_EQ(query_of(pexels->query),
              (decltype(query_of("")){{"query", "Ocean   waves"}, {"per_page", "5"}, {"orientation", "landscape"}}));
    const auto pixabay = sites.server().last("/api/videos/");
    ASSERT_TRUE(pixabay);
    EXPECT_EQ(pixabay->header("user-agent"), "Kavro");
    // Looks at the raw query on purpose: once decoded, an escaped and an unescaped ampersand could
    // no longer be told apart as sent.
    EXPECT_TRUE(pixabay->query.ends_with("&key=x%26y")) << pixabay->query;
    EXPECT_EQ(query_of(pixabay->query)[0], (std::pair<std::string, std::string>{"q", "Ocean waves"}));

    // The same query in other letter case with other surrounding space comes from the cache; another frame shape asks
    // again.
    (void)client.search(keys, "\tOCEAN   waves", true, "landscape", "1080p");
    EXPECT_EQ(sites.server().hits("/videos/search"), 1u);
    (void)client.search(keys, "ocean waves", true, "portrait", "1080p");
    // The count rises from 1 to 2 because the frame shape is part of what a cached answer is
    // stored under.
    EXPECT_EQ(sites.server().hits("/videos/search"), 2u);

    // The first merged hit is the first Pexels clip, so these values show that the maker, the
    // length and the file address survive the conversion into a visual.
    const auto& clip = found.visuals[0];
    EXPECT_EQ(kavro_core::json::str_of(clip.extra, "creatorName"), "Maker 1");
    EXPECT_EQ(kavro_core::json::num_of(clip.extra, "durationSeconds"), 4.0);
    EXPECT_EQ(media_file_url(clip), sites.base() + "/media/clip-1.mp4");
}

// The fake has no answers queued and records what it is asked, so one look at its request list at
// the end covers the three searches.
TEST(StockSearch, NoKeysBlankQueriesAndClipSearchesSendNothing) {
    auto fake = std::make_shared<FakeHttp>();
    StockClient client(fake, all_at("https://127.0.0.1:9"));
    EXPECT_TRUE(client.search({}, "sea", false, "landscape", "1080p").no_keys);
    // Keys are present here, yet the search for clips still reports that it has none, because none
    // of them belongs to a site that is asked for clips.
    const OwnKeys only_pictures = OwnKeys::of({{KeyField::UnsplashAccessKey, "u"},
                                               {KeyField::OpenverseClientId, "i"},
                                               {KeyField::OpenverseClientSecret, "s"}});
    EXPECT_TRUE(client.search(only_pictures, "sea", true, "landscape", "1080p").no_keys)
        << "clip searches never ask the picture-only sites";
    // A blank query with a usable key is neither an error nor a missing key: the result is simply
    // empty.
    const StockFound blank = client.search(OwnKeys::of({{KeyField::PexelsApiKey, "k"}}), " \t", false, "", "");
    EXPECT_FALSE(blank.no_keys);
    EXPECT_TRUE(blank.visuals.empty());
    EXPECT_TRUE(fake->requests().empty());
}

TEST(StockSearch, AFailedSiteIsALineAndTheOthersStillFill) {
    StockSites sites(2);
    StockClient client(client_for(sites.ca_file()), all_at(sites.base()));
    // Replaces the picture answer of one site with a refusal, while the other keeps its two hits.
    sites.server().route("GET", "/api/", [](const Asked&) {
        return Answer{400, "text/plain", {}, "[ERROR 400] Invalid or missing API Key"};
    });
    const OwnKeys keys = OwnKeys::of({{KeyField::PexelsApiKey, "pk"}, {KeyField::PixabayApiKey, "bad"}});
    const StockFound found = client.search(keys, "sea", false, "portrait", "720p");
    ASSERT_EQ(found.errors.size(), 1u);
    EXPECT_EQ(found.errors[0], "Pixabay: The Pixabay API key was rejected. Check it in Settings.");
    ASSERT_EQ(found.visuals.size(), 2u);
    EXPECT_EQ(found.visuals[0].id, "image-1");
    // The shape words differ by site: "portrait" is sent to Pixabay as "vertical". The index 4
    // ties this check to the order in which the client writes its parameters.
    EXPECT_EQ(query_of(sites.server().last("/api/")->query)[4],
              (std::pair<std::string, std::string>{"orientation", "vertical"}));
    // Failures are never cached.
    (void)client.search(keys, "sea", false, "portrait", "720p");
    // The repeat asks the failed site again but not the one that answered, so answers are cached
    // site by site and not as one merged result.
    EXPECT_EQ(sites.server().hits("/api/"), 2u);
    EXPECT_EQ(sites.server().hits("/v1/search"), 1u);
}

TEST(StockSites, StatusesBecomeTheirSentences) {
    // One row of the table. Status 0 is not sent as a status: it marks a call that gets no answer
    // at all.
    struct Case {
        const char* site;
        std::uint16_t status;
        const char* body;
        const char* message;
        StockErrKind kind;
    };
    // For Pixabay a 400 is ambiguous, so the body decides: one that speaks of the key, in whatever
    // letter case, is a refused key, and "bad query" is an ordinary failure. The kinds matter
    // beside the sentences because callers can tell a refused key from a rate limit by them.
    const Case cases[] = {
        {"pexels", 401, "", "Invalid Pexels API key. Please check your credentials in Settings.",
         StockErrKind::KeyRefused},
        {"pexels", 429, "", "Pexels monthly request limit or rate limit exceeded.", StockErrKind::TooMany},
        {"pexels", 503, "", "Pexels service is temporarily unavailable (503).", StockErrKind::Other},
        {"pexels", 404, "", "Pexels search returned error status 404.", StockErrKind::Other},
        {"pexels", 0, "", "Pexels could not be reached.", StockErrKind::Other},
        {"pixabay", 429, "", "Pixabay stopped answering (100 requests a minute).", StockErrKind::TooMany},
        {"pixabay", 400, "Wrong KEY", "The Pixabay API key was rejected. Check it in Settings.",
         StockErrKind::KeyRefused},
        {"pixabay", 400, "bad query", "Pixabay answered HTTP 400.", StockErrKind::Other},
        {"pixabay", 0, "", "Pixabay could not be reached.", StockErrKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + std::to_string(c.status));
        auto fake = std::make_shared<FakeHttp>();
        // With nothing queued the fake gives no answer, which the client must report as a site
        // that could not be reached.
        if (c.status != 0) fake->answer(reply(c.status, c.body));
        StockClient client(fake, all_at("https://stand.in"));
        const auto answer = std::string_view(c.site) == "pexels" ? client.pexels("k", "q", false, "", "")
                                                                 : client.pixabay("k", "q", false, "");
        ASSERT_FALSE(answer);
        // Compares sentence and kind together, so a right sentence with the wrong kind fails too.
        EXPECT_EQ(answer.error(), (StockErr{c.message, c.kind}));
    }
    const std::pair<std::uint16_t, const char*> unsplash[] = {
        {401, "Unsplash refused the Access Key."},
        {429, "Unsplash\u2019s hourly limit is used up."},
        {500, "Unsplash answered HTTP 500."},
    };
    for (const auto& [status, message] : unsplash) {
        auto fake = std::make_shared<FakeHttp>();
        fake->answer(reply(status));
        StockClient client(fake, all_at("https://stand.in"));
        EXPECT_EQ(client.unsplash("k", "q", "landscape").error().sentence, message);
        // Expects the authorization header in second place, so adding or moving a header in the
        // client breaks this line.
        EXPECT_EQ(fake->requests()[0].headers[1],
                  (std::pair<std::string, std::string>{"authorization", "Client-ID k"}));
    }
    auto limited = std::make_shared<FakeHttp>();
    // Unsplash can tell of a used-up limit with a 403 as well. The body's words set it apart from
    // other refusals, and the sentence is the same as for a 429.
    limited->answer(reply(403, "Rate Limit Exceeded"));
    EXPECT_EQ(StockClient(limited, all_at("https://x")).unsplash("k", "q", "").error().sentence,
              "Unsplash\u2019s hourly limit is used up.");
}

TEST(StockSites, AnswersThatCannotBeReadAreSaidSoAndOddHitsAreSkipped) {
    // An answer that is no JSON, cut short, a web page, too large, or not the search's shape is no answer at all (it
    // was once shown as a search with no hits); a readable list whose entries are not hits is an empty list.
    const std::string too_large = R"({"photos":[)" + std::string(1 << 20, ' ') + "]}";
    struct Case {
        std::string body;
        bool readable;
    };
    // The large body is 1,048,576 spaces plus 13 characters of JSON, 1,048,589 bytes in all. Read
    // whole it would be a valid empty list, so its size alone makes it unreadable. An object under
    // "photos", or a list under "videos" in a picture search, is the wrong shape. In the readable
    // rows the bad entries are dropped one by one, including an id given as text instead of a
    // number.
    const Case cases[] = {
        {"[1,2]", false},
        {"not json", false},
        {R"({"photos":[{"id":1},)", false},
        {"<html><body>Service unavailable</body></html>", false},
        {"\x1f\x8b\x08\x00garbage", false},
        {"{}", false},
        {R"({"photos":{"id":1}})", false},
        {R"({"videos":[]})", false},
        {too_large, false},
        {R"({"photos":[1,"x",null,{"id":"7"}]})", true},
        {R"({"photos":[]})", true},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters so that a failure in the large case does not print a megabyte.
        SCOPED_TRACE(c.body.substr(0, 40));
        auto fake = std::make_shared<FakeHttp>();
        fake->answer(reply(200, c.body));
        StockClient client(fake, all_at("https://x"));
        const auto answer = client.pexels("k", "q", false, "", "");
        if (c.readable) {
            ASSERT_TRUE(answer);
            EXPECT_TRUE(answer->empty());
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), (StockErr{"Pexels's answer could not be read.", StockErrKind::Other}));
        }
    }
    // The other sites say the same in their names, and a search shows it as that site's line.
    for (const char* body : {"<html></html>", R"({"results":[)"}) {
        SCOPED_TRACE(body);
        auto fake = std::make_shared<FakeHttp>();
        for (int i = 0; i < 4; ++i) fake->answer(reply(200, body));
        StockClient client(fake, all_at("https://x"));
        EXPECT_EQ(client.pixabay("k", "q", false, "").error().message, "Pixabay's answer could not be read.");
        EXPECT_EQ(client.unsplash("k", "q", "").error().sentence, "Unsplash's answer could not be read.");
        const OwnKeys keys = OwnKeys::of({{KeyField::FreesoundApiKey, "fs"}});
        EXPECT_EQ(client.freesound(keys, "x", 5, 1, 2).failure, "Freesound's answer could not be read.");
    }
}

// The fake hands out its answers in the order they were queued, so each group below must follow
// the client's own sequence: token first, then search. One request more or less would shift all
// later answers.
TEST(Openverse, TokenIsGrantedReusedAndRenewedOnce) {
    auto fake = std::make_shared<FakeHttp>();
    StockClient client(fake, all_at("https://ov"));
    const OwnKeys keys = OwnKeys::of({{KeyField::OpenverseClientId, "id"}, {KeyField::OpenverseClientSecret, "sec"}});
    fake->answer(reply(200, R"({"access_token":"t1","expires_in":3600})"));
    fake->answer(reply(200, R"({"results":[{"id":"a1","title":"Rain"}]})"));
    fake->answer(reply(200, R"({"results":[]})"));
    SoundAnswer first = client.openverse_audio(keys, " rain ");
    ASSERT_FALSE(first.failure) << *first.failure;
    ASSERT_EQ(first.hits.size(), 1u);
    (void)client.openverse_audio(keys, "rain");
    auto sent = fake->requests();
    // One token request and two searches. The same words went out twice, so sound searches are not
    // served from a cache.
    ASSERT_EQ(sent.size(), 3u) << "the second search reuses the token";
    EXPECT_EQ(sent[0].method, "POST");
    // The grant is a form body, so id and secret do not appear in the address.
    EXPECT_EQ(sent[0].body->bytes, "grant_type=client_credentials&client_id=id&client_secret=sec");
    EXPECT_EQ(sent[1].url, "https://ov/v1/audio/?q=rain&license=cc0%2Cby&page_size=20&mature=false");
    EXPECT_EQ(sent[2].headers[1].second, "Bearer t1");

    // A refused token is dropped, a new one granted and the search asked once more; a second refusal ends it.
    fake->answer(reply(401));
    fake->answer(reply(200, R"({"access_token":"t2"})"));
    fake->answer(reply(401));
    const SoundAnswer refused = client.openverse_audio(keys, "rain");
    EXPECT_EQ(refused.failure, "Openverse rejected the client ID or secret. Check them in Settings.");
    // Three requests came before, and this search adds three: the refused search, the new grant
    // and the one retry. Without that limit a wrong key pair could keep the client asking for
    // tokens.
    EXPECT_EQ(fake->requests().size(), 6u);
    // The token without "expires_in" served that one request only.
    fake->answer(reply(200, R"({"access_token":""})"));
    // The reply is read as a grant, which shows that the client came back for a new token. An
    // empty token counts as none, so no search follows.
    EXPECT_EQ(client.openverse_audio(keys, "rain").failure, "Openverse gave no access token.");
    EXPECT_TRUE(client.openverse_audio({}, "rain").no_key);
}

TEST(Freesound, QueryFilterAndFailures) {
    StockSites sites(4);
    StockClient client(client_for(sites.ca_file()), all_at(sites.base()));
    const OwnKeys keys = OwnKeys::of({{KeyField::FreesoundApiKey, "fs"}});
    // Asks for 0 sounds lasting 0.2 to 15 seconds. The count is raised to 1, seen as "page_size"
    // below, and the four hits the server sends are kept though one was asked for.
    const SoundAnswer answer = client.freesound(keys, " door slam ", 0, 0.2, 15);
    ASSERT_FALSE(answer.failure);
    EXPECT_EQ(answer.hits.size(), 4u);
    const auto asked = sites.server().last("/apiv2/search/text/");
    EXPECT_EQ(asked->header("authorization"), "Token fs");
    EXPECT_EQ(
        query_of(asked->query),
        (decltype(query_of("")){{"query", "door slam"},
                                {"filter", R"(license:("Creative Commons 0" OR "Attribution") duration:[0.2 TO 15])"},
                                {"fields", "id,name,username,license,duration,url,previews"},
                                {"page_size", "1"}}));
    EXPECT_TRUE(client.freesound({}, "x", 5, 1, 2).no_key);
    const std::pair<std::uint16_t, const char*> failures[] = {
        {403, "Freesound refused the key. Check it in Settings › Keys."},
        {429, "Freesound says too many requests: try again later."},
        {502, "Freesound did not answer (HTTP 502)."},
    };
    for (const auto& [status, sentence] : failures) {
        auto fake = std::make_shared<FakeHttp>();
        fake->answer(reply(status));
        // A fresh fake and client for each status, so no earlier answer or state can colour the
        // sentence.
        EXPECT_EQ(StockClient(fake, all_at("https://x")).freesound(keys, "x", 30, 20, 600).failure, sentence);
    }
}

TEST(StockRequests, FormWordsAndPictureAddresses) {
    // Form encoding, not plain percent-encoding: a space becomes "+", "*" stays as it is and "~"
    // is escaped. The accented letter is escaped as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(form("a b&c*~é"), "a+b%26c*%7E%C3%A9");
    // The wide space U+3000 counts as white space like the line break, and a run of mixed spaces
    // shrinks to one.
    EXPECT_EQ(words("  one \u3000two\n three ", 100), "one two three");
    // The limit counts characters, not bytes. Each letter here takes two bytes, so a limit of 2
    // bytes would leave one letter.
    EXPECT_EQ(words("ééé", 2), "éé");
    // The pairs show that a known host is not enough: plain http, a user name before the host,
    // another path on the Unsplash image host, or an address of over 2,100 characters is refused.
    // On archive.org the numbered file server "ia801" passes, while "iaxyz1" and the main site do
    // not.
    const std::pair<std::string, bool> urls[] = {
        {"https://images.pexels.com/photos/1/a.jpeg", true},
        {"http://images.pexels.com/photos/1/a.jpeg", false},
        {"https://user@images.pexels.com/a.jpeg", false},
        {"https://images.unsplash.com/photo-1", true},
        {"https://images.unsplash.com/premium-1", false},
        {"https://ia801.us.archive.org/x.mp4", true},
        {"https://iaxyz1.us.archive.org/x.mp4", false},
        {"https://archive.org/details/x", false},
        {"https://127.0.0.1/media/a.mp4", false},
        {"javascript:alert(1)", false},
        {"https://images.pexels.com/" + std::string(2100, 'a'), false},
    };
    for (const auto& [url, ok] : urls) EXPECT_EQ(picture_url_ok(url), ok) << url;
    // The same loopback address that the table refuses passes once its host is handed in. The
    // download tests depend on this.
    EXPECT_TRUE(picture_url_ok("https://127.0.0.1/media/a.mp4", {"127.0.0.1"}));
}

TEST(FetchFile, RedirectsAreCheckedAndLimited) {
    // Accepts any address, so a NotAllowed in the calls that use it comes from the fetch's own
    // rules.
    const auto allow = [](std::string_view) { return true; };
    auto fake = std::make_shared<FakeHttp>();
    // The redirect leads from https to plain http and is refused even though the caller's check
    // would let it through.
    fake->answer(http::HttpReply{302, "", "http://plain/x", ""});
    EXPECT_EQ(fetch_file(*fake, "https://a/x", allow, 100).error(), FetchErr::NotAllowed);
    // The four redirects are used up by one fetch: the first request and three followed hops,
    // after which it gives up. Were one left over, the next fetch would meet it instead of the 200
    // queued for it.
    for (int i = 0; i < 4; ++i) fake->answer(http::HttpReply{301, "", "https://a/next", ""});
    EXPECT_EQ(fetch_file(*fake, "https://a/x", allow, 100).error(), FetchErr::BadAnswer);
    // One byte over the limit of 100 that the call passes.
    fake->answer(reply(200, std::string(101, 'x')));
    EXPECT_EQ(fetch_file(*fake, "https://a/x", allow, 100).error(), FetchErr::TooLarge);
    fake->answer(reply(200, "bytes"));
    EXPECT_EQ(fetch_file(*fake, "https://a/x", allow, 100).value(), "bytes");
    // The caller's check applies to the first address too, not just to redirect targets.
    EXPECT_EQ(fetch_file(
                  *fake, "https://a/x", [](std::string_view) { return false; }, 100)
                  .error(),
              FetchErr::NotAllowed);
    // The queue is empty by now, so this is the case of a site that does not answer.
    EXPECT_EQ(fetch_file(*fake, "https://a/x", allow, 100).error(), FetchErr::NoAnswer);
}

namespace {

// Makes a clip with a single file by way of the same JSON reader the program uses, so the download
// sees a normal visual. The address is pasted in unescaped and so must hold no quote or backslash.
// The fixed id gives the saved file its name, "video-9.mp4".
kavro_core::model::Visual clip_at(const std::string& url) {
    auto v = kavro_core::stock::visual(
        kavro_core::json::parse(R"({"id":"video-9","kind":"video","clip":{"files":[{"url":")" + url +
                                R"(","width":640}]}})")
            .value());
    return *v;
}

// Looks for anything at all in the folder, so a partial file under some other name would be
// noticed too.
bool folder_empty(const std::filesystem::path& folder) { return std::filesystem::is_empty(folder); }

}  // namespace

TEST(MediaDownload, WholeFilesOnlyAndNothingLeftOnFailure) {
    kavro_os::folders::TempFolder folder("stock-download");
    StockSites sites(1);
    auto& server = sites.server();
    server.route("GET", "/media/error.mp4", [](const Asked&) {
        // Neither the status 200 nor the content type gives the page away, so the body must be
        // recognised, even with spaces before its first tag.
        return Answer{200, "text/plain", {}, "  <!DOCTYPE html><html><body>Sign in</body></html>"};
    });
    auto transport = client_for(sites.ca_file());
    // The limit is 4 × 1,048,576 = 4,194,304 bytes, which the message gives as 4 MB. The stream of
    // 10,000,000 bytes below goes past it.
    MediaDownload where{folder.path(), {"127.0.0.1"}, 4u << 20};

    std::atomic<std::uint64_t> received{0};
    const auto kept = download_media(*transport, clip_at(sites.base() + "/media/clip-1.mp4"), where, received);
    ASSERT_TRUE(kept) << kept.error().sentence;
    EXPECT_EQ(kept->filename(), "video-9.mp4");
    EXPECT_EQ(std::filesystem::file_size(*kept), 4096u);
    EXPECT_EQ(received.load(), 4096u);
    // The kept file has to go, since the failure cases below expect the folder to be empty.
    std::filesystem::remove(*kept);

    struct Case {
        const char* name;
        std::string url;
        const char* sentence;
    };
    // Each row breaks the download in its own way, and the sentence must name the cause. The last
    // two rows share one sentence because both addresses fail the check on where a file may come
    // from.
    const Case cases[] = {
        {"a web page", sites.base() + "/media/error.mp4",
         "The stock site sent a web page instead of the media file, so nothing was added."},
        {"cut short", sites.base() + "/short",
         "The stock site could not be reached, or the download broke off. Try again."},
        {"too large", sites.base() + "/stream/10000000", "The file is too large to add (over 4 MB)."},
        {"refused", sites.base() + "/status/404", "The stock site refused the download (HTTP 404)."},
        {"a private host", "https://192.168.1.4/a.mp4",
         "This stock item's file is not on a stock site, so it was not added."},
        {"a script address", "javascript:alert(1)",
         "This stock item's file is not on a stock site, so it was not added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<std::uint64_t> count{0};
        const auto failed = download_media(*transport, clip_at(c.url), where, count);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().sentence, c.sentence);
        EXPECT_TRUE(folder_empty(folder.path()));
    }

    // A cancelled download: the server holds the answer until the stop has been asked for.
    std::stop_source stop;
    std::atomic<std::uint64_t> count{0};
    // The download blocks this thread, so the stop has to come from another. Waiting for the hit
    // makes sure the request is under way, so what gets cancelled is a running download and not
    // one that never began.
    std::jthread canceller([&] {
        server.wait_for_hits("/hang", 1);
        stop.request_stop();
    });
    const auto cancelled = download_media(*transport, clip_at(sites.base() + "/hang"), where, count, stop.get_token());
    // Lets go of the answer the server is still holding, once the download has returned and no
    // longer needs it.
    server.release();
    EXPECT_EQ(cancelled.error().sentence, "The download was cancelled.");
    // The code of its own lets a caller tell a cancel from a broken connection without comparing
    // sentences.
    EXPECT_EQ(cancelled.error().code, kavro_net::ErrorCode::Stopped);
    EXPECT_TRUE(folder_empty(folder.path()));
}

TEST(Openverse, PicturesJoinTheSearchAndTheRunsPhotoSource) {
    auto fake = std::make_shared<FakeHttp>();
    StockClient client(fake, all_at("https://ov"));
    const OwnKeys keys = OwnKeys::of({{KeyField::OpenverseClientId, "id"}, {KeyField::OpenverseClientSecret, "sec"}});
    const std::string hit =
        R"({"id":"0123abcd-ef","license":"BY","license_version":"4.0","foreign_landing_url":"https://flickr.com/p/1",)"
        R"("width":2048,"height":1365,"filetype":"jpg","url":"https://live.staticflickr.com/1/2_b.jpg",)"
        R"("title":"<b>Harbour</b>","creator":"Ana","tags":[{"name":"sea"},{"name":" "},{"name":"boats"}]})";
    fake->answer(reply(200, R"({"access_token":"t1","expires_in":3600})"));
    // The second entry has an id and nothing else, so it is skipped without spoiling the complete
    // hit before it.
    fake->answer(reply(200, R"({"results":[)" + hit + R"(,{"id":"short"}]})"));
    const StockFound found = client.search(keys, "  harbour  ", false, "landscape", "1080p");
    ASSERT_TRUE(found.errors.empty()) << found.errors.front();
    ASSERT_EQ(found.visuals.size(), 1u);
    const auto& v = found.visuals.front();
    EXPECT_EQ(v.id, "openverse-image-0123abcd-ef");
    // The preview is derived from the file address: the Flickr size suffix "_b" becomes "_z".
    EXPECT_EQ(kavro_core::json::str_of(v.extra, "thumbnailUrl"), "https://live.staticflickr.com/1/2_z.jpg");
    // Built from the title with its markup removed and then the tags; the blank tag is left out
    // instead of leaving an empty place between commas.
    EXPECT_EQ(kavro_core::json::str_of(v.extra, "alt"), "Harbour, sea, boats");
    const auto sent = fake->requests();
    // A token and one search: with only the Openverse pair present, no other site is asked.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].url,
              "https://ov/v1/images/?q=harbour&page_size=5&license=cc0%2Cpdm%2Cby%2Cby-sa&aspect_ratio=wide&"
              "mature=false&source=wikimedia%2Cflickr%2Cwordpress%2Crawpixel%2Cnasa");

    // The run's photo source: a missing pair is a refused key; a rate limit is told by its words.
    EXPECT_EQ(client.photos(true, {}, "harbour", "landscape", "").error(),
              (StockErr{"No Openverse keys.", StockErrKind::KeyRefused}));
    fake->answer(reply(429));
    // The token from above is still good for its 3,600 seconds, so the one queued 429 answers the
    // search itself. The new words and shape keep the earlier cached answer from being used.
    const auto limited = client.photos(true, keys, "lighthouse", "portrait", "");
    ASSERT_FALSE(limited);
    // Unlike Pexels and Pixabay, whose 429 carries the kind TooMany, this one comes back as Other,
    // so code that checks the kind alone does not see a rate limit here.
    EXPECT_EQ(limited.error().kind, StockErrKind::Other);
    EXPECT_NE(fake->requests().back().url.find("aspect_ratio=tall"), std::string::npos);
}
