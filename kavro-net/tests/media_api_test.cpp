// The sound and footage searches through the maker's server: the paths and bodies sent, the answers read and the
// server's errors passed on.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_net/media.h"

#include <optional>
#include <string>

namespace media_api_tests {

namespace account = kavro_net::account;
namespace media = kavro_net::media;

struct Recording final : kavro_net::library::LibraryApi {
    std::string method, path;
    account::Body body;
    std::optional<account::AccountError> fail;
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
    auto api = std::make_shared<Recording>();
    const media::MediaApi sounds(api);
    const auto effects = sounds.freesound("  rain & thunder (it's) ", 40, 0.2, 15);
    ASSERT_TRUE(effects);
    EXPECT_EQ(effects->size(), 2u);
    EXPECT_EQ(api->method, "GET");
    EXPECT_EQ(api->path, "/v1/media/freesound?q=rain%20%26%20thunder%20(it's)&min=0.2&max=15&count=40");
    ASSERT_TRUE(sounds.freesound(std::string(150, 'a'), 15, 20, 600));
    EXPECT_EQ(api->path, "/v1/media/freesound?q=" + std::string(100, 'a') + "&min=20&max=600&count=15");
    ASSERT_TRUE(sounds.openverse_audio("caf\u00e9 piano"));
    EXPECT_EQ(api->path, "/v1/media/openverse-audio?q=caf%C3%A9%20piano");

    struct Case {
        const char* name;
        account::Value answer;
    };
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
    for (const auto& c : {Case{0, 1}, Case{7, 7}, Case{50, 20}}) {
        ASSERT_TRUE(media::footage_search(api, " city at night ", c.limit));
        EXPECT_EQ(api.method, "POST");
        EXPECT_EQ(api.path, "/v1/footage/search");
        EXPECT_EQ(std::get<account::Value>(api.body), (boost::json::object{{"q", "city at night"}, {"limit", c.sent}}))
            << c.limit;
    }
    std::string long_words;
    for (int i = 0; i < 700; ++i) long_words += "\u00e9";
    ASSERT_TRUE(media::footage_search(api, long_words, 20));
    const auto& q = std::get<account::Value>(api.body).at("q").as_string();
    EXPECT_EQ(q.size(), 1200u) << "600 characters of two bytes each";
    api.fail = account::err("server", "The server had a problem.");
    EXPECT_EQ(media::footage_search(api, "city", 20).error().code, "server");
}

}  // namespace media_api_tests
