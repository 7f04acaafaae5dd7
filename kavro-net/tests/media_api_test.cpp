// The sound and footage searches through the maker's server: the paths and bodies sent, the answers read and the
// server's errors passed on.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_core/stock.h"
#include "kavro_net/media.h"
#include "support/account_fixture.h"

#include <optional>
#include <string>

namespace media_api_tests {

namespace account = kavro_net::account;
namespace media = kavro_net::media;

// Stands in for the account: it keeps the last call's method, path and body and gives back a set
// answer, or the set error. The call is recorded before the error is returned, so a test can look
// at a failed request too.
struct Recording final : kavro_net::library::LibraryApi {
    std::string method, path;
    account::Body body;
    std::optional<account::AccountError> fail;
    // The two entries differ in type, which shows that the search hands its hits on without
    // reading them.
    account::Value answer = boost::json::object{{"results", boost::json::array{1, "two"}}};
    account::AccountResult<account::Reply> call(std::string_view m, std::string_view p, account::Body b,
                                                account::ReplyAs) override {
        method = m;
        path = p;
        body = std::move(b);
        if (fail) return tl::make_unexpected(*fail);
        return account::Reply{answer};
    }
};

TEST(MediaApi, SoundSearchesAskTheServerWithEscapedWords) {
    // The test keeps its own handle on the recorder, so that it can read the calls and change the
    // answer after the client has been made.
    auto api = std::make_shared<Recording>();
    const media::MediaApi sounds(api);
    const auto effects = sounds.freesound("  rain & thunder (it's) ", 40, 0.2, 15);
    ASSERT_TRUE(effects);
    EXPECT_EQ(effects->size(), 2u);
    EXPECT_EQ(api->method, "GET");
    // The words are trimmed and escaped; a bare "&" would end the q parameter. Brackets and the
    // apostrophe stay as they are, and whole numbers go without a decimal point.
    EXPECT_EQ(api->path, "/v1/media/freesound?q=rain%20%26%20thunder%20(it's)&min=0.2&max=15&count=40");
    ASSERT_TRUE(sounds.freesound(std::string(150, 'a'), 15, 20, 600));
    // Words beyond 100 characters are cut off.
    EXPECT_EQ(api->path, "/v1/media/freesound?q=" + std::string(100, 'a') + "&min=20&max=600&count=15");
    ASSERT_TRUE(sounds.openverse_audio("caf\u00e9 piano"));
    // Escaping works on the UTF-8 bytes, so the accented letter becomes two escapes.
    EXPECT_EQ(api->path, "/v1/media/openverse-audio?q=caf%C3%A9%20piano");

    struct Case {
        const char* name;
        account::Value answer;
    };
    // An answer of the wrong shape counts as no hits, not as a failure.
    for (const auto& c : {Case{"no object", boost::json::array{1}}, Case{"no results", boost::json::object{}},
                          Case{"results not a list", boost::json::object{{"results", "x"}}}, Case{"null", nullptr}}) {
        SCOPED_TRACE(c.name);
        api->answer = c.answer;
        const auto none = sounds.openverse_audio("piano");
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());
    }
    api->fail = account::err("offline", "You're offline.");
    const auto failed = sounds.freesound("rain", 15, 0.2, 15);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "offline");
    EXPECT_EQ(failed.error().message, "You're offline.");
}

TEST(MediaApi, FootageSearchPostsTheWordsAndABoundedLimit) {
    Recording api;
    struct Case {
        std::uint32_t limit;
        std::int64_t sent;
    };
    // The limit is held between 1 and 20: 0 is raised to 1, 50 is lowered to 20 and 7 passes
    // unchanged.
    for (const auto& c : {Case{0, 1}, Case{7, 7}, Case{50, 20}}) {
        ASSERT_TRUE(media::footage_search(api, " city at night ", c.limit));
        EXPECT_EQ(api.method, "POST");
        EXPECT_EQ(api.path, "/v1/footage/search");
        EXPECT_EQ(std::get<account::Value>(api.body), (boost::json::object{{"q", "city at night"}, {"limit", c.sent}}))
            << c.limit;
    }
    std::string long_words;
    // 700 letters are 1400 bytes. The cut counts characters, so no letter is split in the middle.
    for (int i = 0; i < 700; ++i) long_words += "\u00e9";
    ASSERT_TRUE(media::footage_search(api, long_words, 20));
    const auto& q = std::get<account::Value>(api.body).at("q").as_string();
    EXPECT_EQ(q.size(), 1200u) << "600 characters of two bytes each";
    api.fail = account::err("server", "The server had a problem.");
    EXPECT_EQ(media::footage_search(api, "city", 20).error().code, "server");
}

// The searches through the loopback maker's server with a signed-in account: the server reads the asked range and
// count, its hits are the services' own shapes (tracks and footage records the converters take), and a signed-out
// client gets the server's refusal as its error.
TEST(MediaApi, ASignedInAccountSearchesThroughTheMakersServer) {
    kavro_net_test::AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    rig.server.set_media("https://127.0.0.1:9/media");
    // An empty owner with a plain pointer makes a shared_ptr that does not own the account. The
    // rig is declared first and therefore outlives it.
    const std::shared_ptr<kavro_net::library::LibraryApi> api(std::shared_ptr<void>{}, &rig.account);
    const media::MediaApi sounds(api);
    ASSERT_FALSE(sounds.freesound("rain", 15, 0.2, 15)) << "nobody signed in yet";
    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));

    struct Case {
        std::uint32_t count;
        double min_s, max_s;
        std::size_t hits;
    };
    // Both ranges have three hits to give, so a count of 15 does not bind, while a count of 2 cuts
    // the list to two.
    for (const auto& c : {Case{15, 0.2, 15, 3}, Case{15, 20, 600, 3}, Case{2, 0.2, 15, 2}}) {
        SCOPED_TRACE(c.min_s);
        const auto hits = sounds.freesound("rain on a roof", c.count, c.min_s, c.max_s);
        ASSERT_TRUE(hits) << hits.error().message;
        ASSERT_EQ(hits->size(), c.hits);
        for (const auto& hit : *hits) {
            const auto track = kavro_core::stock::freesound_track(hit);
            ASSERT_TRUE(track);
            // A track without a duration reads as -1 and fails the lower bound.
            const double d = kavro_core::json::num_of(*track, "duration").value_or(-1);
            EXPECT_GE(d, c.min_s);
            EXPECT_LE(d, c.max_s);
            EXPECT_TRUE(kavro_core::json::str_of(*track, "url")->starts_with("https://127.0.0.1:9/media/sound-"));
        }
    }
    // The last request is the third case, with its count of 2. The space and number forms match
    // those the recorder saw.
    EXPECT_EQ(rig.server.asked("/v1/media/freesound").back().query, "q=rain%20on%20a%20roof&min=0.2&max=15&count=2");

    const auto songs = sounds.openverse_audio("calm piano");
    ASSERT_TRUE(songs);
    ASSERT_EQ(songs->size(), 3u);
    const auto song = kavro_core::stock::openverse_track(songs->front());
    ASSERT_TRUE(song);
    EXPECT_EQ(kavro_core::json::str_of(*song, "author"), "Composer 1");
    EXPECT_EQ(kavro_core::json::num_of(*song, "duration"), 61.0);

    const auto footage = media::footage_search(rig.account, "nature at dawn", 2);
    ASSERT_TRUE(footage);
    ASSERT_EQ(footage->size(), 2u);
    EXPECT_EQ(footage->front().at("title"), "Misty forest");
    EXPECT_EQ(footage->back().at("title"), "Mountain lake");
    EXPECT_EQ(footage->back().at("kind"), "photo");
    // With a limit of 1 the server returns a single record.
    ASSERT_EQ(media::footage_search(rig.account, "nature", 1)->size(), 1u);

    // The same client object now acts for a signed-out account, so the refusal must reach the
    // caller as an error with words to show.
    rig.account.sign_out();
    const auto refused = sounds.openverse_audio("calm piano");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().message.empty());
}

}  // namespace media_api_tests
