// The run's footage sources over the real stock client, against the loopback stand-in of the stock sites.
#include <gtest/gtest.h>
#include <kavro_net/http.h>
#include <kavro_net_testing/stock_sites.h>
#include <kavro_run/sources.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace net_sources_tests {

namespace se = kavro_run::search;
using kavro_net::keys::KeyField;
using kavro_net::keys::OwnKeys;

struct Loopback {
    kavro_net::testing::StockSites sites{3};
    OwnKeys keys = OwnKeys::of({{KeyField::PexelsApiKey, "pk"}, {KeyField::PixabayApiKey, "xk"}});
    std::atomic<bool> cancel{false};
    std::shared_ptr<kavro_net::http::Http> http;
    kavro_run::sources::NetSources net;

    Loopback() {
        kavro_net::http::HttpOptions options;
        options.ca_file = sites.ca_file();
        options.timeout = std::chrono::seconds(30);
        http = std::make_shared<kavro_net::http::HttpClient>(options);
        const std::string base = sites.base();
        kavro_net::stock::Endpoints at{base, base, base, base, base, {}};
        at.stand_in_hosts = {"127.0.0.1"};
        net.stock = std::make_shared<kavro_net::stock::StockClient>(http, at);
        net.http = http;
        net.keys = &keys;
        net.cancel = &cancel;
        net.limit_wait = std::chrono::milliseconds(300);
    }
};

TEST(NetSources, StockSitesAnswerThroughTheOwnersKeys) {
    Loopback l;
    const auto photos = l.net.pexels(se::Kind::Image, "ocean waves", "landscape", "1080p");
    ASSERT_TRUE(photos) << photos.error().text;
    EXPECT_EQ(photos->size(), 3u);
    EXPECT_EQ(photos->front().kind, "image");
    const auto clips = l.net.pixabay(se::Kind::Video, "ocean waves", "landscape");
    ASSERT_TRUE(clips) << clips.error().text;
    EXPECT_EQ(clips->size(), 3u);
    EXPECT_EQ(clips->front().kind, "video");

    // Sources that hold nothing of a kind answer at once, without a request.
    const std::size_t before = l.sites.server().total_hits();
    for (const auto& [source, kind] :
         {std::pair{se::Extra::Unsplash, se::Kind::Video}, std::pair{se::Extra::Openverse, se::Kind::Video},
          std::pair{se::Extra::Archive, se::Kind::Image}, std::pair{se::Extra::Dvids, se::Kind::Image},
          std::pair{se::Extra::Library, se::Kind::Image}}) {
        const auto none = l.net.extra(source, kind, "ocean", "landscape", "1080p");
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());
    }
    EXPECT_EQ(l.sites.server().total_hits(), before);
    // Without a web-video reader web asks find nothing.
    const auto web = l.net.youtube(se::YoutubeAsk{"ocean", false, false});
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->empty());

    // No Pexels key is a failure that ends the search.
    l.keys = OwnKeys::of({{KeyField::PixabayApiKey, "xk"}});
    const auto missing = l.net.pexels(se::Kind::Image, "forest", "landscape", "1080p");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, se::SiteErr::Kind::Fatal);
}

TEST(NetSources, PixabaysLimitIsWaitedForOnceAndACancelEndsTheWait) {
    Loopback l;
    l.sites.server().route("GET", "/api/", [](const kavro_net::testing::Asked&) {
        return kavro_net::testing::Answer{429, "application/json", {}, "{}"};
    });
    const auto started = std::chrono::steady_clock::now();
    const auto limited = l.net.pixabay(se::Kind::Image, "desert", "landscape");
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().kind, se::SiteErr::Kind::Limit);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(l.sites.server().hits("/api/"), 2u);

    l.net.limit_wait = std::chrono::seconds(50);
    std::jthread stopper([&] {
        l.sites.server().wait_for_hits("/api/", 3);
        l.cancel = true;
    });
    const auto stopped = l.net.pixabay(se::Kind::Image, "canyon", "landscape");
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, se::SiteErr::Kind::Limit);
    EXPECT_EQ(l.sites.server().hits("/api/"), 3u);  // the second ask was never sent
}

}  // namespace net_sources_tests
