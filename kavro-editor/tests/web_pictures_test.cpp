// Web pictures: footage addresses go through the signed-in account and nowhere else, every other address through
// the guarded fetch of the stock and archive hosts (here the loopback stand-in), and the cache folder keeps each
// picture whole under its address's kept name, so the media cache shows web thumbnails.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/library/web.h"
#include "kavro_net/account_values.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"

namespace web_pictures_test {

namespace fs = std::filesystem;
using kavro_editor::library::web::Footage;
using kavro_editor::library::web::WebPictures;
using kavro_net::stock::FetchErr;
namespace web = kavro_editor::library::web;
namespace account = kavro_net::account;

namespace {

// The account server the footage tests compare addresses with. No request reaches it: FakeRoute
// answers by path alone.
constexpr std::string_view BASE = "https://api.kavro.example";
// Hex digits in groups of 8-4-4-4-12, in mixed case on purpose: the id must be recognised in
// either case and passed on unchanged.
constexpr std::string_view ID = "0a1B2c3D-4e5F-6a7B-8c9D-0e1F2a3B4c5D";

// The account's route: answers each path from a table and records what was asked.
class FakeRoute final : public kavro_net::library::LibraryApi {
  public:
    // The request is noted before any outcome is chosen, so asked counts the failed calls too.
    account::AccountResult<account::Reply> call(std::string_view method, std::string_view path, account::Body,
                                                account::ReplyAs as) override {
        asked.push_back(std::string(method) + " " + std::string(path));
        // Pictures must be requested as raw bytes; any other reply form fails here, and with it
        // the tests that expect a picture.
        if (as != account::ReplyAs::Bytes) return tl::make_unexpected(account::err("wrong", "not bytes"));
        // Checked before json, so with both flags set the route counts as offline.
        if (offline) return tl::make_unexpected(account::err("offline", "no network"));
        // A reply of the wrong form: an empty JSON object although bytes were requested.
        if (json) return account::Reply{account::Value(kavro_core::json::Object{})};
        return account::Reply{account::Bytes{bytes, "image/jpeg"}};
    }
    std::vector<std::string> asked;
    std::string bytes = "picture bytes";
    bool offline = false;
    bool json = false;
};

// The client is given the certificate authority of this very server, so it can complete HTTPS
// requests to it; a test with another server needs a client of its own.
std::shared_ptr<kavro_net::http::Http> transport_for(const kavro_net::testing::TestServer& server) {
    kavro_net::http::HttpOptions options;
    options.ca_file = server.ca_file();
    options.timeout = std::chrono::seconds(30);
    return std::make_shared<kavro_net::http::HttpClient>(options);
}

}  // namespace

TEST(WebPictures, FootageAddressesAreKnownByTheirServerIdAndKind) {
    const std::string id(ID);
    struct Case {
        std::string address;
        std::optional<std::string> path;
    };
    // An accepted address gives the path without query and fragment: "/file?ext=mp4#t=2" becomes
    // "/file". The id cut by its first character and padded with "0" is still 36 long, but its
    // hyphens sit one place early. The one ending in "g" has the right shape and a digit that is
    // not hex. The "evil.test" host begins with the whole of BASE, so comparing prefixes is not
    // enough: the path must follow directly.
    const std::vector<Case> cases = {
        {std::string(BASE) + "/v1/footage/" + id + "/still", "/v1/footage/" + id + "/still"},
        {std::string(BASE) + "/v1/footage/" + id + "/file?ext=mp4#t=2", "/v1/footage/" + id + "/file"},
        {std::string(BASE) + "/v1/footage/" + id + "/thumb", std::nullopt},
        {std::string(BASE) + "/v1/footage/" + id + "/file/more", std::nullopt},
        {std::string(BASE) + "/v1/footage/" + id, std::nullopt},
        {std::string(BASE) + "/v1/footage/" + id.substr(1) + "0/still", std::nullopt},  // a hyphen moved
        {std::string(BASE) + "/v1/footage/" + id.substr(0, 35) + "g/still", std::nullopt},
        {std::string(BASE) + "/v1/footage/../" + id + "/still", std::nullopt},
        {std::string(BASE) + "/v2/footage/" + id + "/still", std::nullopt},
        {"https://api.kavro.example.evil.test/v1/footage/" + id + "/still", std::nullopt},
        {"https://other.example/v1/footage/" + id + "/still", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(web::footage_route(BASE, c.address), c.path) << c.address;
    // An empty base is a prefix of everything, so without a rule of its own this bare path would
    // match.
    EXPECT_EQ(web::footage_route("", "/v1/footage/" + id + "/still"), std::nullopt) << "no server, no footage";
    // Base and address agree here, yet plain http is refused.
    EXPECT_EQ(web::footage_route("http://api.kavro.example", "http://api.kavro.example/v1/footage/" + id + "/still"),
              std::nullopt);
}

TEST(WebPictures, FootageGoesThroughTheAccountAndAnswersItsFailures) {
    // This server exists to be left alone: its client is handed to every fetch below, and the zero
    // hits at the end show that footage does not fall back to it, even when the account fails.
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    auto http = transport_for(server);
    auto route = std::make_shared<FakeRoute>();
    const std::optional<Footage> signed_in = Footage{route, std::string(BASE)};
    const std::string still = std::string(BASE) + "/v1/footage/" + std::string(ID) + "/still?w=300";

    EXPECT_EQ(web::fetch_media(*http, signed_in, still, 100), "picture bytes");
    ASSERT_EQ(route->asked.size(), 1U);
    EXPECT_EQ(route->asked[0], "GET /v1/footage/" + std::string(ID) + "/still");
    // The body has 13 bytes against a limit of 5. The account is still asked, so this call counts
    // among the four below.
    EXPECT_EQ(web::fetch_media(*http, signed_in, still, 5), tl::make_unexpected(FetchErr::TooLarge));
    route->json = true;
    EXPECT_EQ(web::fetch_media(*http, signed_in, still, 100), tl::make_unexpected(FetchErr::BadAnswer));
    // json stays set; the route looks at offline first, so the answer changes from BadAnswer to
    // NoAnswer.
    route->offline = true;
    EXPECT_EQ(web::fetch_media(*http, signed_in, still, 100), tl::make_unexpected(FetchErr::NoAnswer));
    // Signed out, a footage address is refused before anything is sent.
    EXPECT_EQ(web::fetch_media(*http, std::nullopt, still, 100), tl::make_unexpected(FetchErr::NotAllowed));
    // Four calls for five fetches: the good one, the too large one, the JSON one and the offline
    // one.
    EXPECT_EQ(route->asked.size(), 4U);
    EXPECT_EQ(server.total_hits(), 0U);
}

TEST(WebPictures, PicturesAreFetchedFromAllowedHostsOnceAndKeptWhole) {
    const kavro_os::folders::TempFolder data("kavro-web-pictures");
    // A real picture is needed, because a body that is not a whole picture is refused, as the page
    // and the cut file below show.
    support::ffmpeg(data.path(), "sea.jpg", {"-f", "lavfi", "-i", "color=c=blue:size=64x48", "-frames:v", "1"});
    std::ifstream sea_in(data.path() / "sea.jpg", std::ios::binary);
    const std::string jpeg(std::istreambuf_iterator<char>(sea_in), {});
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    server.route("GET", "/photos/sea.jpg", [jpeg](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "image/jpeg";
        a.body = jpeg;
        return a;
    });
    // Neither "cache" nor "web" exists yet; the first kept picture has to bring the folders with
    // it.
    const fs::path folder = data.path() / "cache" / "web";
    // The loopback host stands in for a stock site's media host.
    WebPictures stand_in(folder, transport_for(server), {"127.0.0.1"});
    const std::string sea = server.url("/photos/sea.jpg");
    const auto file = stand_in.file(sea);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder / *kavro_core::media_files::media_key(sea));
    std::ifstream in(*file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), jpeg);
    EXPECT_EQ(stand_in.file(sea), file) << "a kept picture is used again";
    EXPECT_EQ(server.hits("/photos/sea.jpg"), 1U);

    // Too large, an error answer, a redirect to a host no stock site uses, an error page or a cut picture answered
    // as a picture, and a host not allowed: nothing kept.
    server.route("GET", "/status/found.jpg", [](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.status = 302;
        // The first host is on the allowed list, so the list has to hold for the redirect's target
        // as well.
        a.headers = {{"location", "https://10.0.0.1/x.jpg"}};
        return a;
    });
    // Both are sent as image/jpeg, so the content type cannot give them away. The cut one keeps
    // the first 40 bytes, and with them the JPEG signature, so looking at the start of the body is
    // not enough either.
    for (const auto& [path, body] : {std::pair{"/photos/page.jpg", std::string("<html>Not found</html>")},
                                     std::pair{"/photos/cut.jpg", jpeg.substr(0, 40)}}) {
        // The body is captured by copy: the pair it comes from is gone by the time the requests
        // are made.
        server.route("GET", path, [body](const kavro_net::testing::Asked&) {
            kavro_net::testing::Answer a;
            a.content_type = "image/jpeg";
            a.body = body;
            return a;
        });
    }
    for (const std::string& bad :
         {server.url("/bytes/9000000"), server.url("/status/404"), server.url("/status/found.jpg"),
          server.url("/photos/page.jpg"), server.url("/photos/cut.jpg"), server.url_as("localhost", "/photos/sea.jpg"),
          std::string("javascript:alert(1)")}) {
        EXPECT_FALSE(stand_in.file(bad)) << bad;
    }
    std::size_t kept = 0;
    // Every entry counts, whatever its name, so a partly written file left by a failed fetch would
    // show up here.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++kept;
    EXPECT_EQ(kept, 1U) << "only the whole picture is in the folder";
    EXPECT_EQ(server.hits("/photos/sea.jpg"), 1U);

    // Without the stand-in, the loopback host is no stock site: refused, nothing sent.
    WebPictures plain(data.path() / "other", transport_for(server));
    EXPECT_FALSE(plain.file(server.url("/photos/sea.jpg?again")));
    EXPECT_EQ(server.hits("/photos/sea.jpg"), 1U);

    // The route follows the account.
    auto route = std::make_shared<FakeRoute>();
    // A real JPEG replaces the route's default text, so that the answer passes as a picture.
    route->bytes = jpeg;
    plain.set_footage(Footage{route, std::string(BASE)});
    ASSERT_TRUE(plain.footage());
    EXPECT_TRUE(plain.file(std::string(BASE) + "/v1/footage/" + std::string(ID) + "/still"));
    plain.set_footage(std::nullopt);
    EXPECT_FALSE(plain.footage());
    // Asks for the file, not the still: the still was kept a moment ago and could be answered from
    // the folder without the account.
    EXPECT_FALSE(plain.file(std::string(BASE) + "/v1/footage/" + std::string(ID) + "/file"));
    // The test still holds the route after the sign-out, so it can see that only the still was
    // requested.
    EXPECT_EQ(route->asked.size(), 1U);
}

TEST(WebPictures, TheMediaCacheShowsAWebThumbnailThroughThem) {
    const kavro_os::folders::TempFolder data("kavro-web-thumb");
    support::ffmpeg(data.path(), "still.png", {"-f", "lavfi", "-i", "color=c=red:size=320x240", "-frames:v", "1"});
    std::ifstream in(data.path() / "still.png", std::ios::binary);
    const std::string png(std::istreambuf_iterator<char>(in), {});
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    server.route("GET", "/thumbs/still.png", [png](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "image/png";
        a.body = png;
        return a;
    });
    kavro_editor::editor::EditorMedia media;
    // The media cache gets the loopback host allowed through its WebPictures; it has no list of
    // its own here.
    media.set_web(std::make_shared<WebPictures>(data.path() / "cache" / "web", transport_for(server),
                                                std::vector<std::string>{"127.0.0.1"}));
    const std::string address = server.url("/thumbs/still.png");
    std::shared_ptr<const kavro_media::picture::Picture> picture;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // only a hang stops it
    while (!picture && std::chrono::steady_clock::now() < give_up) {
        // Gives null until the picture is ready, so the same address is requested again every 10
        // ms. The loop ends at the first picture, or after 60 seconds with null, which fails the
        // assertion below.
        picture = media.thumb_pixels(address);
        if (!picture) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(picture) << "the web thumbnail arrives";
    // Only a size above zero is required, not the source's 320 by 240, so the test does not depend
    // on how thumbnails are scaled.
    EXPECT_GT(picture->width, 0U);
    EXPECT_GT(picture->height, 0U);
}

}  // namespace web_pictures_test
