// The voice lists against a loopback HTTPS server answering page by page in each service's shape.
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_net_testing/fake_http.h>
#include <kavro_net_testing/test_server.h>
#include <kavro_voice/voices.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <functional>
#include <memory>

namespace {

namespace vo = kavro_voice::voices;
namespace json = kavro_core::json;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;

// The client trusts the loopback server through its CA file, and the time limit ends a request
// that gets no answer instead of letting the test hang.
std::shared_ptr<kavro_net::http::Http> list_client(const TestServer& server) {
    kavro_net::http::HttpOptions options;
    options.ca_file = server.ca_file();
    options.timeout = std::chrono::seconds(30);
    return std::make_shared<kavro_net::http::HttpClient>(options);
}

// The closing slash goes because the service paths bring their own.
std::string list_base(const TestServer& server) {
    std::string url = server.url("/");
    url.pop_back();
    return url;
}

Answer json_answer(std::string body, std::uint16_t status = 200) {
    return Answer{status, "application/json", {}, std::move(body)};
}

// The value of one query parameter ("" when missing).
std::string param(const std::string& query, std::string_view name) {
    // The equals sign belongs to the key, so that asking for "page" doesn't match "page_size=100".
    const std::string key = std::string(name) + "=";
    for (std::size_t at = 0; at < query.size();) {
        // The last parameter has no & after it, so its end is the end of the query. The next start
        // then lies past the size and the loop ends.
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string_view part = std::string_view(query).substr(at, end - at);
        // The value is handed back as it was sent, still percent-encoded, so the routes below
        // compare against encoded text.
        if (part.starts_with(key)) return std::string(part.substr(key.size()));
        at = end + 1;
    }
    return {};
}

}  // namespace

TEST(VoiceLists, ElevenLabsReadsEveryPageInOrderWithEachIdOnce) {
    TestServer server(Scheme::Https);
    // The first page mixes good rows with ones to be dropped: a blank id, a missing id and a plain
    // number. The id and name of the first row also have spaces around them that must not reach
    // the result.
    server.route("GET", "/v2/voices", [](const Asked& a) {
        const std::string token = param(a.query, "next_page_token");
        if (token.empty())
            return json_answer(
                R"({"voices":[{"voice_id":" v1 ","name":" Ada ","labels":{"accent":"british_posh","gender":"Female"}},)"
                R"({"voice_id":"v2"},{"voice_id":"  "},{"name":"no id"},7],"has_more":true,"next_page_token":"a b/c"})");
        // The token "a b/c" must arrive percent-encoded. Sent in another form it would match no
        // page, get the 400 below and fail the whole list.
        if (token == "a%20b%2Fc")
            return json_answer(R"({"voices":[{"voice_id":"v1","name":"Other"},)"
                               R"({"voice_id":"v3","name":"Cy","labels":{"gender":"MALE"}}],"has_more":false})");
        return json_answer("{}", 400);
    });
    auto http = list_client(server);
    const auto rows = vo::eleven_labs(*http, " key-1 ", list_base(server));
    ASSERT_TRUE(rows.has_value()) << rows.error();
    // The first page's "Ada" stays although the second page names v1 again, and v2 has no name and
    // gets a fixed one. The accent has its underscore turned into a space and its first letter
    // raised, while the gender is lower-cased.
    const std::vector<vo::VoiceRow> want = {
        {"v1", "Ada", "British posh \u00B7 female"}, {"v2", "Unnamed voice", ""}, {"v3", "Cy", "male"}};
    EXPECT_EQ(*rows, want);
    EXPECT_EQ(server.hits("/v2/voices"), 2u);
    const auto asked = server.last("/v2/voices");
    ASSERT_TRUE(asked.has_value());
    // The server keeps the latest request, so this is the one for the second page, with the token
    // from the first.
    EXPECT_EQ(asked->query, "page_size=100&next_page_token=a%20b%2Fc");
    // The key was given with spaces around it and is trimmed before it goes into the header.
    EXPECT_EQ(asked->header("xi-api-key"), "key-1");
    EXPECT_EQ(asked->header("accept"), "application/json");
}

TEST(VoiceLists, Ai33ReadsPagesOfOneProviderAndNamesAVoiceByItsIdWhenNameless) {
    TestServer server(Scheme::Https);
    server.route("GET", "/v3/voices", [](const Asked& a) {
        // The second page's has_more is false, so the list should end there; an unasked third page
        // would show up in the last request's query.
        if (param(a.query, "page") == "1")
            return json_answer(R"({"data":[{"voice_id":"m1","name":"Mia","accent":"en-us","gender":"female"},)"
                               R"({"voice_id":"m2","name":""}],"pagination":{"has_more":true}})");
        return json_answer(R"({"data":[{"voice_id":"m2","name":"Later"},{"voice_id":"m3"}],)"
                           R"("pagination":{"has_more":false}})");
    });
    auto http = list_client(server);
    // The provider holds a space and an & on purpose: unescaped, the & would start a new parameter
    // and cut the name short.
    const auto rows = vo::ai33(*http, "k", "mini max&x", list_base(server));
    ASSERT_TRUE(rows.has_value()) << rows.error();
    // m2 has an empty name on the first page and takes its id instead. The later row that does
    // name it comes too late, as the first row with an id wins.
    const std::vector<vo::VoiceRow> want = {{"m1", "Mia", "En-us \u00B7 female"}, {"m2", "m2", ""}, {"m3", "m3", ""}};
    EXPECT_EQ(*rows, want);
    const auto asked = server.last("/v3/voices");
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->query, "provider=mini%20max%26x&page=2&page_size=100");
}

TEST(VoiceLists, ListsStopAfterTwentyPagesAndOnAMissingToken) {
    TestServer server(Scheme::Https);
    int eleven_page = 0;
    // Each reply says there is more and brings a new id, so the list can end neither for lack of
    // pages nor for lack of new rows. Just the client's own page limit stops it.
    server.route("GET", "/v2/voices", [&](const Asked&) {
        return json_answer(
            fmt::format(R"({{"voices":[{{"voice_id":"e{}"}}],"has_more":true,"next_page_token":"t"}})", ++eleven_page));
    });
    server.route("GET", "/v3/voices", [](const Asked& a) {
        return json_answer(fmt::format(R"({{"data":[{{"voice_id":"p{}"}}],"pagination":{{"has_more":true}}}})",
                                       param(a.query, "page")));
    });
    auto http = list_client(server);
    const auto ai = vo::ai33(*http, "k", "edge", list_base(server));
    ASSERT_TRUE(ai.has_value());
    // Twenty pages of one row each give twenty rows, and p20 as the last shows that pages are
    // counted from 1.
    EXPECT_EQ(ai->size(), 20u);
    EXPECT_EQ(ai->back().id, "p20");
    EXPECT_EQ(server.hits("/v3/voices"), 20u);
    const auto el = vo::eleven_labs(*http, "k", list_base(server));
    ASSERT_TRUE(el.has_value());
    EXPECT_EQ(server.hits("/v2/voices"), 20u);

    TestServer tokenless(Scheme::Https);
    // The reply promises more but gives no token to ask for it. The list ends after one request
    // and keeps its row, where asking again without a token would bring the first page once more.
    tokenless.route("GET", "/v2/voices",
                    [](const Asked&) { return json_answer(R"({"voices":[{"voice_id":"a"}],"has_more":true})"); });
    auto http2 = list_client(tokenless);
    const auto one = vo::eleven_labs(*http2, "k", list_base(tokenless));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(tokenless.hits("/v2/voices"), 1u);
}

TEST(VoiceLists, FailuresAreOneSentenceAndDropEarlierPages) {
    struct Case {
        const char* name;
        std::uint16_t second_status;
        bool ai33;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"eleven 401", 401, false, "Failed to load voices from ElevenLabs (HTTP 401)."},
        {"eleven 500", 500, false, "Failed to load voices from ElevenLabs (HTTP 500)."},
        {"ai33 401", 401, true, "Invalid AI33 Pro API key."},
        {"ai33 403", 403, true, "Invalid AI33 Pro API key."},
        {"ai33 429", 429, true, "Failed to fetch AI33 Pro voices (429)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server(Scheme::Https);
        // The count lives in the handler itself and starts anew for each case. A case asks one
        // service, so it counts that service's requests.
        auto answer = [&, n = 0](const Asked&) mutable {
            // This reply carries the fields of both services, so one handler can stand behind both
            // routes. It succeeds and offers a next page, which puts the failure on the second
            // request: the row already read must then be dropped for an error.
            if (n++ == 0)
                return json_answer(R"({"voices":[{"voice_id":"a"}],"has_more":true,"next_page_token":"t",)"
                                   R"("data":[{"voice_id":"a"}],"pagination":{"has_more":true}})");
            return json_answer(R"({"detail":"no"})", c.second_status);
        };
        server.route("GET", "/v2/voices", answer);
        server.route("GET", "/v3/voices", answer);
        auto http = list_client(server);
        const auto r = c.ai33 ? vo::ai33(*http, "k", "elevenlabs", list_base(server))
                              : vo::eleven_labs(*http, "k", list_base(server));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.sentence);
    }
    // No answer at all, and a blank key that sends nothing.
    kavro_net::testing::FakeHttp http;
    // FakeHttp has been given no answers here, so the request fails without any HTTP status and
    // the sentence has none to name.
    EXPECT_EQ(vo::eleven_labs(http, "k", "https://x.test").error(), "The voice list couldn't be reached.");
    EXPECT_EQ(vo::ai33(http, "k", "minimax", "https://x.test").error(), "The voice list couldn't be reached.");
    // The two calls above have already been recorded, so the count is taken here to measure just
    // the blank keys.
    const auto before = http.requests().size();
    // A blank key, spaces and tabs included, gives an empty list and not an error.
    EXPECT_TRUE(vo::eleven_labs(http, " \t", "https://x.test")->empty());
    EXPECT_TRUE(vo::ai33(http, "", "minimax", "https://x.test")->empty());
    EXPECT_EQ(http.requests().size(), before);
}

TEST(VoiceLists, AReplyThatIsNotAnObjectEndsTheListWithTheRowsSoFar) {
    kavro_net::testing::FakeHttp http;
    http.answer(kavro_net::http::HttpReply{200, "application/json", std::nullopt,
                                           R"({"voices":[{"voice_id":"a"}],"has_more":true,"next_page_token":"t"})"});
    // The status is 200, so this isn't a failed request like those above: a body that isn't a JSON
    // object ends the list and the first page's row is kept.
    http.answer(kavro_net::http::HttpReply{200, "text/html", std::nullopt, "<html>"});
    const auto rows = vo::eleven_labs(http, "k", "https://x.test");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 1u);
    // Two requests show that the second page was really asked for and that nothing followed the
    // HTML reply.
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST(VoiceLists, AboutJoinsAccentAndGender) {
    struct Case {
        const char* accent;
        const char* gender;
        std::string want;
    };
    // Changing case goes beyond ASCII: a leading U+00DF is raised to SS, and U+00C9 is lowered to
    // U+00E9. The dot appears just when both parts have text.
    const std::vector<Case> cases = {
        {"american_southern", "Female", "American southern \u00B7 female"},
        {"  irish ", nullptr, "Irish"},
        {nullptr, " MALE ", "male"},
        {"", "", ""},
        {"\u00DFaxon", "N\u00C9UTRAL", "SSaxon \u00B7 n\u00E9utral"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        const json::Value accent = c.accent ? json::Value(c.accent) : json::Value(nullptr);
        // A missing gender is passed as the number 3 and a missing accent as a null pointer, so
        // both a value of the wrong type and no value at all must read as nothing.
        const json::Value gender = c.gender ? json::Value(c.gender) : json::Value(3);
        EXPECT_EQ(vo::about(c.accent ? &accent : nullptr, &gender), c.want);
    }
}
