// The public-archive clients (NASA, DVIDS, the Internet Archive) and their toolkit, against a transport that answers
// by address, as the archives' services would.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_net/keys.h"
#include "kavro_net/sources.h"
#include "kavro_net/stock.h"

#include <boost/url/parse.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace kavro_net;
using kavro_net::sources::Archive;
using kavro_net::sources::Got;
using kavro_net::sources::Visual;
using kavro_net::stock::Endpoints;
using kavro_net::stock::StockErr;
using kavro_net::stock::StockErrKind;
namespace json = kavro_core::json;

namespace {

// Answers each request by the longest registered address prefix it starts with; unknown addresses get no reply.
class ArchiveHttp final : public http::Http {
  public:
    // Registering the same prefix again replaces its earlier reply, since the map holds one entry
    // per prefix. The content type is fixed to application/json even for a body such as "<html>",
    // so a client that decides by parsing the body is what gets tested.
    void route(std::string prefix, std::uint16_t status, std::string body) {
        std::lock_guard lock(mutex_);
        routes_[std::move(prefix)] = http::HttpReply{status, "application/json", std::nullopt, std::move(body)};
    }
    http::HttpResult<http::HttpReply> send(http::HttpRequest request, std::stop_token = {}) override {
        // The lock is held until the reply has been copied out. Clients may send from several
        // threads at once, and `best` points into `routes_`, which must not change while that
        // pointer is in use.
        std::lock_guard lock(mutex_);
        // Recording comes before the route lookup, so a request that gets no reply still counts in
        // `asked()`. Tests that expect silence rely on this: an empty log proves that nothing was
        // sent at all.
        asked_.push_back(request);
        const http::HttpReply* best = nullptr;
        std::size_t best_length = 0;
        for (const auto& [prefix, reply] : routes_) {
            // With routes for ".../search" and ".../search?q=a", an address starting with the
            // second gets the second reply, because the longer prefix wins. Two different prefixes
            // of equal length cannot both match one address, so `>=` matters just for an empty
            // prefix, whose length 0 must still beat the starting value of 0.
            if (request.url.starts_with(prefix) && prefix.size() >= best_length) {
                best = &reply;
                best_length = prefix.size();
            }
        }
        if (best == nullptr) return tl::make_unexpected(http::Unreachable{});
        return *best;
    }
    // These tests read replies in memory, so a download reports the same failure as an unreachable
    // host and leaves no file behind. It is not recorded in `asked_`.
    http::HttpResult<http::HttpReply> download(http::HttpRequest, const std::filesystem::path&, std::uint64_t,
                                               std::stop_token = {}) override {
        return tl::make_unexpected(http::Unreachable{});
    }
    // Returns a copy taken under the lock, so a test can walk the log without holding the mutex.
    // References into the result last only as long as that copy, not as long as the transport.
    std::vector<http::HttpRequest> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::size_t count_starting(std::string_view prefix) const {
        std::size_t n = 0;
        // Goes through `asked()` rather than locking here as well: `std::mutex` is not recursive,
        // so taking it twice on one thread would be undefined behaviour.
        for (const auto& r : asked()) n += r.url.starts_with(prefix) ? 1 : 0;
        return n;
    }

  private:
    // Mutable so that the const readers can lock it. It guards both the routes and the log.
    mutable std::mutex mutex_;
    std::map<std::string, http::HttpReply> routes_;
    std::vector<http::HttpRequest> asked_;
};

// Some entries are whole origins with a scheme, to which a path is appended, and others are bare
// host names, which returned addresses are compared with. Mixing up the two forms would break
// either the request addresses or the host checks. Fields left unset keep their defaults; the
// Wikipedia tests fill in their own.
Endpoints archive_sites() {
    Endpoints e;
    e.nasa_api = "https://nasa-api.test";
    e.nasa_site = "https://nasa-site.test";
    e.nasa_assets = "assets.test";
    e.dvids_api = "https://dvids-api.test";
    e.dvids_site = "www.dvids.test";
    e.dvids_thumbs = "thumbs.test";
    e.dvids_video = "video.test";
    e.archive = "https://archive.test";
    return e;
}

// Splits an address into decoded parameters in the order they were sent, keeping repeats, so a
// comparison checks order as well as content. An address that does not parse gives an empty list,
// which makes the comparison fail instead of throwing.
std::vector<std::pair<std::string, std::string>> params_of(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> out;
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) return out;
    for (const auto& p : parsed->params()) out.emplace_back(p.key, p.value);
    return out;
}

json::Object visual_json(const Visual& v) { return kavro_core::model::write_visual(v); }

std::string text_at_pointer(const json::Object& o, std::string_view pointer) {
    boost::system::error_code ec;
    const json::Value root(o);
    const auto* v = root.find_pointer(pointer, ec);
    if (v == nullptr) return "<none>";
    return v->is_string() ? std::string(v->get_string()) : json::to_text(*v);
}

// Builds one search hit as JSON text. The title carries a line break and extra spaces, and the
// keywords hold a blank entry, so that the cleaning of both shows up in the parsed result. The
// photographer, the description and the size are the parts a test varies to trigger one rule at a
// time.
std::string nasa_picture_hit(std::string_view id, std::string_view photographer, double w, double h,
                             std::string_view description = "") {
    json::Object record{{"nasa_id", id},
                        {"media_type", "image"},
                        {"title", "Earth \n  rise"},
                        {"center", "JSC"},
                        {"photographer", photographer},
                        {"description", description},
                        {"keywords", json::Array{"Moon", " ", "Apollo"}}};
    const std::string base = "https://assets.test/image/" + std::string(id) + "/" + std::string(id);
    // The three renditions feed different fields of the visual: thumb becomes the thumbnail,
    // medium the check image and large the picture itself. Only the large link carries a size, so
    // that size is the one the shape and minimum size rules can work from.
    json::Array links{json::Object{{"href", base + "~thumb.jpg"}, {"rel", "preview"}},
                      json::Object{{"href", base + "~medium.jpg"}, {"rel", "alternate"}},
                      json::Object{{"href", base + "~large.jpg"}, {"rel", "alternate"}, {"width", w}, {"height", h}}};
    return json::to_text(json::Value(json::Object{{"data", json::Array{record}}, {"links", links}}));
}

}  // namespace

TEST(ArchiveToolkit, TextAndNumberReaders) {
    using namespace kavro_net::sources;
    // cut: a surrogate pair split by the cut ends in U+FFFD; a whole character before the limit stays.
    EXPECT_EQ(cut("ab\U0001F600c", 3), "ab\xEF\xBF\xBD");
    // The limit counts UTF-16 units, not bytes or characters. The text is a, b, two units for the
    // emoji, then c, five in all: a limit of 3 falls between the two halves of the pair, while 4
    // falls just after it.
    EXPECT_EQ(cut("ab\U0001F600c", 4), "ab\U0001F600");
    EXPECT_EQ(cut("abc", 10), "abc");
    // Whitespace is collapsed but not trimmed away, so two spaces become one and still count as a
    // title. Only the truly empty string falls back to "Untitled".
    EXPECT_EQ(title_of("  "), " ");
    EXPECT_EQ(title_of(""), "Untitled");
    // The ideographic space U+3000 counts as whitespace too, not just the ASCII kinds, and a run
    // of mixed whitespace shrinks to a single space.
    EXPECT_EQ(one_space("a \t\n b\u3000c"), "a b c");
    // An empty title is not skipped when the parts are joined, so the text starts with the
    // separator. A caller that wants a clean start has to pass a title that is already filled in.
    EXPECT_EQ(alt_of("", {"x", "y"}), ", x, y");

    // Each row holds a JSON text and what the two readers make of it. `number` also accepts a
    // string that spells a finite number, with spaces around it allowed, while `num` accepts a
    // real JSON number alone. So "1e3" in quotes is 1000 for the first and 0 for the second, and
    // anything unusable is 0 for both.
    struct Number {
        const char* json;
        double number;
        double num;
    };
    for (const Number& c : std::initializer_list<Number>{{"\" 12.5 \"", 12.5, 0},
                                                         {"\"abc\"", 0, 0},
                                                         {"\"inf\"", 0, 0},
                                                         {"\"\"", 0, 0},
                                                         {"7", 7, 7},
                                                         {"-2.5", -2.5, -2.5},
                                                         {"true", 0, 0},
                                                         {"\"1e3\"", 1000, 0}}) {
        const auto v = json::parse(c.json);
        ASSERT_TRUE(v) << c.json;
        EXPECT_EQ(number(&*v), c.number) << c.json;
        EXPECT_EQ(num(&*v), c.num) << c.json;
    }
    // A null pointer counts as 0, so the result of a failed lookup can be passed straight in.
    EXPECT_EQ(number(nullptr), 0);
    const auto arr = json::parse(R"(["", "word"])");
    // The first element decides, even when it is empty: the reader does not go on to "word".
    EXPECT_EQ(a_str(&*arr), "");
    const auto arr2 = json::parse(R"([" first ", 2])");
    // An array gives its first string, trimmed. `str_of`, checked next on the same value, does not
    // look inside arrays and gives an empty string.
    EXPECT_EQ(a_str(&*arr2), "first");
    EXPECT_EQ(str_of(&*arr2), "");
}

TEST(ArchiveToolkit, AddressesAndMarkup) {
    using namespace kavro_net::sources;
    // The host is matched without regard to case and written back in lower case. The next checks
    // show what is refused: plain http, a subdomain of the expected host, and a path outside the
    // given folder.
    const auto up = on_host("https://ASSETS.test/image/a.jpg", "assets.test", "/image/");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->text, "https://assets.test/image/a.jpg");
    EXPECT_FALSE(on_host("http://assets.test/image/a.jpg", "assets.test", "/image/"));
    EXPECT_FALSE(on_host("https://x.assets.test/image/a.jpg", "assets.test", "/image/"));
    EXPECT_FALSE(on_host("https://assets.test/video/a.jpg", "assets.test", "/image/"));

    // Decoding stops at the first "&", so the text after it is lost, and a plus sign stays a plus
    // sign instead of turning into a space.
    EXPECT_EQ(percent_decode("a%20b+c&d=e"), "a b+c");
    // The first three bytes form one valid character, an em dash. The lone FF byte cannot be UTF-8
    // and is replaced by U+FFFD, so the result is always valid text.
    EXPECT_EQ(percent_decode("%E2%80%94%FF"), "\u2014\xEF\xBF\xBD");
    // A percent sign without two hex digits after it is kept as it stands and is not treated as an
    // error.
    EXPECT_EQ(percent_decode("100%"), "100%");

    // An element hidden by its style goes together with its contents, and so does the "(talk)"
    // link, while other tags lose their brackets but keep their words. The spaces left over are
    // collapsed.
    EXPECT_EQ(sources::plain("Before <span style=\"display: none\">hidden words</span>shown <a>(talk)</a>"),
              "Before shown");
    // A hidden element is dropped up to its closing tag. With no closing tag there is no end to
    // drop to, so the words are kept; otherwise one broken tag would swallow the rest of the text.
    EXPECT_EQ(sources::plain("<b>Open <i style='display:none'>never closed"), "Open never closed");
    // Markup with no words in it gives no value rather than an empty string, so a caller can fall
    // back to another name.
    EXPECT_FALSE(sources::plain("<p> </p>"));

    // Accents are folded, letters are lowered and a hyphen splits words, so that differently
    // spelled forms of a word give equal tokens.
    EXPECT_EQ(tokens("Édition Spéciale-2024"), (std::vector<std::string>{"edition", "speciale", "2024"}));
    // An Indic word loses its vowel signs, which are combining marks.
    EXPECT_EQ(tokens("\u0915\u093F\u0924\u093E\u092C"), (std::vector<std::string>{"\u0915\u0924\u092C"}));
}

TEST(ArchiveToolkit, GetJsonHeadersAndJudgedReplies) {
    using namespace kavro_net::sources;
    ArchiveHttp http;
    http.route("https://a.test/html", 200, "<html>");
    http.route("https://a.test/busy", 503, R"({"why":"busy"})");
    const auto html = get_json(http, "https://a.test/html");
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 200);
    // A reply that is not JSON is still a reply: the status survives and just the body is missing.
    // That differs from no answer at all, which gives no value, as the third request shows.
    EXPECT_FALSE(html->body);
    const auto busy = get_json(http, "https://a.test/busy", {{"User-Agent", "mine"}});
    // An error status does not stop the body from being parsed. Deciding what a status means is
    // left to `judged`.
    ASSERT_TRUE(busy && busy->body);
    EXPECT_EQ(busy->status, 503);
    EXPECT_FALSE(get_json(http, "https://a.test/nothing"));
    const auto asked = http.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].headers, (stock::Pairs{{"accept", "application/json"}, {"user-agent", "Kavro"}}));
    // Header names are compared without regard to case: the caller's "User-Agent" takes the place
    // of the default "user-agent" instead of being sent next to it, and keeps the caller's
    // spelling.
    EXPECT_EQ(asked[1].headers, (stock::Pairs{{"accept", "application/json"}, {"User-Agent", "mine"}}));

    // One row per outcome of a failed call. An empty status stands for no reply at all. The same
    // 401 is a refused key for DVIDS but a plain HTTP error for NASA, so the service has to be
    // passed along with the reply.
    struct Case {
        Archive service;
        std::optional<std::uint16_t> status;
        const char* message;
        StockErrKind kind;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Archive::Nasa, std::nullopt, "NASA could not be reached.", StockErrKind::Other},
             {Archive::Nasa, 404, "NASA answered HTTP 404.", StockErrKind::Other},
             {Archive::Nasa, 429, "NASA stopped answering (too many requests).", StockErrKind::TooMany},
             {Archive::Nasa, 401, "NASA answered HTTP 401.", StockErrKind::Other},
             {Archive::Dvids, 401, "DVIDS refused the API key.", StockErrKind::KeyRefused},
             {Archive::Dvids, 403, "DVIDS refused the API key.", StockErrKind::KeyRefused},
             {Archive::Dvids, 500, "DVIDS answered HTTP 500.", StockErrKind::Other},
             {Archive::InternetArchive, 503, "The Internet Archive answered HTTP 503.", StockErrKind::Other},
             {Archive::InternetArchive, std::nullopt, "The Internet Archive could not be reached.",
              StockErrKind::Other}}) {
        std::optional<Got> got;
        if (c.status) got = Got{*c.status, std::nullopt};
        const auto j = judged(c.service, got);
        ASSERT_FALSE(j) << c.message;
        EXPECT_EQ(j.error(), (StockErr{c.message, c.kind}));
    }
    // Any doubt between the two layers is settled here: the outer value says that the call
    // succeeded, the inner one that there is a body. A 204 succeeds with no body, so callers must
    // check both before reading.
    const auto fine = judged(Archive::Nasa, Got{204, std::nullopt});
    ASSERT_TRUE(fine);
    EXPECT_FALSE(*fine);
}

TEST(ArchiveToolkit, AtOnceKeepsItemOrderAndLosesOnlyAFailedItem) {
    using namespace kavro_net::sources;
    std::atomic<int> finished{0};
    // This works only if the items really overlap. If `at_once` ran them one after another on a
    // single thread, item 0 would spin for ever waiting for the other three, and the test would
    // hang rather than fail.
    const auto results = at_once(std::vector<int>{0, 1, 2, 3}, [&](int i) -> std::optional<int> {
        // The first item waits until the others are done, so the results come back in reverse order of completion.
        if (i == 0) {
            while (finished.load() < 3) std::this_thread::yield();
        }
        // The count goes up before the throw and before the empty return, because item 0 waits for
        // three finished items and two of those three give no result.
        ++finished;
        if (i == 2) throw std::runtime_error("broken item");
        if (i == 3) return std::nullopt;
        return i * 10;
    });
    // Item 2 is lost by throwing and item 3 by returning nothing, which leaves 0 * 10 and 1 * 10
    // in the order of the input. The result is therefore shorter than the input, and a position in
    // it does not point back to an item.
    EXPECT_EQ(results, (std::vector<int>{0, 10}));
    EXPECT_TRUE(at_once(std::vector<int>{}, [](int i) { return std::optional<int>(i); }).empty());
}

TEST(NasaLibrary, PictureSearchKeepsNasaCreditedPicturesOfTheAskedShape) {
    using namespace kavro_net::sources;
    ArchiveHttp http;
    // Each hit tests one rule for a landscape request. "esa" falls on its credit, "small" on its
    // size, "tall" on its shape and "getty" on a credit written in the description. The square
    // 1500 x 1500 picture passes as landscape, and "esa-text" passes because ESA is named there
    // outside a credit.
    const std::string hits = "{\"collection\":{\"items\":[" + nasa_picture_hit("ok1", "NASA/JPL-Caltech", 1920, 1080) +
                             "," + nasa_picture_hit("esa", "NASA/ESA", 1920, 1080) + "," +
                             nasa_picture_hit("small", "", 1200, 800) + "," + nasa_picture_hit("tall", "", 1080, 1920) +
                             "," + nasa_picture_hit("square", "", 1500, 1500) + "," +
                             nasa_picture_hit("getty", "", 1920, 1080, "Photo credit: Getty Images. More.") + "," +
                             nasa_picture_hit("esa-text", "", 1920, 1080, "With ESA and others.") + "]}}";
    http.route("https://nasa-api.test/search", 200, hits);
    const auto found = nasa_photos(http, archive_sites(), "  moon \n landing ", "landscape");
    ASSERT_TRUE(found) << found.error().message;
    std::vector<std::string> ids;
    for (const auto& v : *found) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"nasa-image-ok1", "nasa-image-square", "nasa-image-esa-text"}));
    // The query goes out trimmed with single spaces. The page size is merely a request to the
    // service: the transport ignores it, and the client judges all seven hits it gets, the last of
    // which is kept.
    EXPECT_EQ(params_of(http.asked().front().url),
              (std::vector<std::pair<std::string, std::string>>{
                  {"q", "moon landing"}, {"media_type", "image"}, {"page_size", "5"}}));

    const json::Object first = visual_json(found->front());
    EXPECT_EQ(text_at_pointer(first, "/creatorName"), "NASA/JPL-Caltech");
    EXPECT_EQ(text_at_pointer(first, "/query"), "moon landing");
    EXPECT_EQ(text_at_pointer(first, "/imageUrl"), "https://assets.test/image/ok1/ok1~large.jpg");
    EXPECT_EQ(text_at_pointer(first, "/thumbnailUrl"), "https://assets.test/image/ok1/ok1~thumb.jpg");
    EXPECT_EQ(text_at_pointer(first, "/checkImageUrl"), "https://assets.test/image/ok1/ok1~medium.jpg");
    EXPECT_EQ(text_at_pointer(first, "/title"), "Earth rise");
    // The blank keyword in the hit leaves no empty entry between the commas.
    EXPECT_EQ(text_at_pointer(first, "/alt"), "Earth rise, Moon, Apollo");
    EXPECT_EQ(text_at_pointer(first, "/sourceUrl"), "https://nasa-site.test/details/ok1");
    EXPECT_EQ(text_at_pointer(first, "/license/code"), "nasa");
    // An uncredited picture is credited to its centre.
    EXPECT_EQ(text_at_pointer(visual_json((*found)[1]), "/creatorName"), "NASA/JSC");

    // The same reply, judged for portrait, keeps one picture: the square one counts for landscape
    // but not for portrait.
    const auto tall = nasa_photos(http, archive_sites(), "moon", "portrait");
    ASSERT_TRUE(tall);
    ASSERT_EQ(tall->size(), 1u);
    EXPECT_EQ(tall->front().id, "nasa-image-tall");

    const std::size_t before = http.asked().size();
    // A blank query is a success with no pictures, not an error.
    EXPECT_TRUE(nasa_photos(http, archive_sites(), "   ", "landscape")->empty());
    EXPECT_EQ(http.asked().size(), before);  // a blank query sends nothing

    ArchiveHttp busy;
    busy.route("https://nasa-api.test/search", 429, "{}");
    EXPECT_EQ(nasa_photos(busy, archive_sites(), "moon", "landscape").error().kind, StockErrKind::TooMany);
}

TEST(NasaLibrary, ClipsComeFromTheAssetListAndTheirMetadata) {
    using namespace kavro_net::sources;
    ArchiveHttp http;
    // A search hit for a video carries no file addresses here. They come from a second call for
    // the asset list, and the length and size from a third call for the metadata file named in
    // that list.
    auto video_hit = [](std::string_view id, std::string_view title, std::string_view photographer = "") {
        return json::Value(json::Object{
            {"data",
             json::Array{json::Object{
                 {"nasa_id", id}, {"media_type", "video"}, {"title", title}, {"photographer", photographer}}}}});
    };
    // "brief" is dropped by its title before anything else is fetched. The first three of the
    // remaining hits, walk, csa and long, use up the asset requests, so a hit that is later
    // dropped for its length is not made up for by the next one.
    json::Array items{video_hit("walk", "Spacewalk footage"), video_hit("brief", "Mission BRIEFING"),
                      video_hit("csa", "Dock", "NASA/CSA"),   video_hit("long", "Long"),
                      video_hit("gone", "Asset fails"),       video_hit("fourth", "Never fetched")};
    http.route("https://nasa-api.test/search", 200,
               json::to_text(json::Value(json::Object{{"collection", json::Object{{"items", items}}}})));
    // The renditions are listed with http addresses, yet the results below carry https ones. The
    // last fixed entry is a mobile file on a foreign host: if the host check failed, it would turn
    // up as the preview video of "walk", which has no mobile file of its own.
    auto assets = [](std::string_view id, bool with_mobile) {
        const std::string base = "http://assets.test/video/" + std::string(id) + "/" + std::string(id);
        json::Array files{json::Object{{"href", base + "~large.mp4"}},
                          json::Object{{"href", base + "~small.mp4"}},
                          json::Object{{"href", base + "~medium.jpg"}},
                          json::Object{{"href", base + "~thumb_3.jpg"}},
                          json::Object{{"href", base + "~medium_1.jpg"}},
                          json::Object{{"href", "https://assets.test/video/" + std::string(id) + "/metadata.json"}},
                          json::Object{{"href", "https://elsewhere.test/video/x~mobile.mp4"}}};
        if (with_mobile) files.push_back(json::Object{{"href", base + "~mobile.mp4"}});
        return json::to_text(json::Value(json::Object{{"collection", json::Object{{"items", files}}}}));
    };
    http.route("https://nasa-api.test/asset/walk", 200, assets("walk", false));
    http.route("https://nasa-api.test/asset/csa", 200, assets("csa", true));
    http.route("https://nasa-api.test/asset/long", 200, assets("long", true));
    http.route("https://nasa-api.test/asset/gone", 500, "{}");
    // The metadata writes a length in two ways: "0:01:30" is 1 * 60 + 30 = 90 seconds, and "12.5
    // s" is plain seconds. The 601 seconds of "long" are over the limit, so that clip is dropped
    // after its calls were made.
    http.route("https://assets.test/video/walk/metadata.json", 200,
               R"({"QuickTime:Duration":"0:01:30","QuickTime:ImageWidth":1280,"QuickTime:ImageHeight":720})");
    http.route("https://assets.test/video/csa/metadata.json", 200, R"({"QuickTime:MediaDuration":"12.5 s"})");
    http.route("https://assets.test/video/long/metadata.json", 200, R"({"QuickTime:Duration":"601 s"})");

    const auto found = nasa_clips(http, archive_sites(), "space walk");
    ASSERT_TRUE(found) << found.error().message;
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].id, "nasa-video-walk");
    EXPECT_EQ((*found)[1].id, "nasa-video-csa");
    EXPECT_EQ(http.count_starting("https://nasa-api.test/asset/fourth"), 0u);
    EXPECT_EQ(http.count_starting("https://nasa-api.test/asset/gone"), 0u);  // the fourth kept hit is never asked

    const json::Object walk = visual_json((*found)[0]);
    EXPECT_EQ(text_at_pointer(walk, "/durationSeconds"), "90");
    EXPECT_EQ(text_at_pointer(walk, "/clip/files/0/url"), "https://assets.test/video/walk/walk~large.mp4");
    // The height of a file follows its rendition, large or small, and not the 720 given in the
    // metadata, which describes the video as a whole.
    EXPECT_EQ(text_at_pointer(walk, "/clip/files/0/height"), "1080");
    EXPECT_EQ(text_at_pointer(walk, "/clip/files/1/quality"), "small");
    EXPECT_EQ(text_at_pointer(walk, "/clip/files/1/height"), "360");
    // Without a mobile or preview file the preview video is the last rendition.
    EXPECT_EQ(text_at_pointer(walk, "/clip/previewVideoUrl"), "https://assets.test/video/walk/walk~small.mp4");
    EXPECT_EQ(text_at_pointer(walk, "/thumbnailUrl"), "https://assets.test/video/walk/walk~medium.jpg");
    // The frames do not keep the order of the asset list, where thumb_3 stands before medium_1.
    // The unnumbered medium picture is the thumbnail and is not repeated among the frames.
    EXPECT_EQ(text_at_pointer(walk, "/previewFrames"),
              "[\"https://assets.test/video/walk/walk~medium_1.jpg\",\"https://assets.test/video/walk/"
              "walk~thumb_3.jpg\"]");
    const json::Object csa = visual_json((*found)[1]);
    EXPECT_EQ(text_at_pointer(csa, "/durationSeconds"), "12.5");
    EXPECT_EQ(text_at_pointer(csa, "/width"), "1920");  // no size in the metadata
    EXPECT_EQ(text_at_pointer(csa, "/clip/previewVideoUrl"), "https://assets.test/video/csa/csa~mobile.mp4");
    EXPECT_EQ(text_at_pointer(csa, "/creatorName"), "NASA/CSA");
}

TEST(NasaLibrary, CreditTitleAndDurationRules) {
    using namespace kavro_net::sources;
    // A clip with no credit is accepted, and so is NASA together with CSA, while NASA with ESA or
    // an agency on its own is refused.
    EXPECT_TRUE(nasa_clip_credit(""));
    EXPECT_TRUE(nasa_clip_credit("NASA/CSA"));
    EXPECT_FALSE(nasa_clip_credit("NASA/ESA"));
    EXPECT_FALSE(nasa_clip_credit("Reuters"));
    EXPECT_FALSE(nasa_clip_credit("NASAL"));  // NASA must end at a word boundary
    // Just the words that belong to a credit count. In the second text ESA stands in an ordinary
    // sentence and the credit names NASA alone, so nothing is reported.
    EXPECT_TRUE(third_party_in_text("Image credit: ESA/Hubble and NASA"));
    EXPECT_FALSE(third_party_in_text("Built with ESA. Credit: NASA."));
    EXPECT_FALSE(is_footage_title("Artemis news conference"));
    EXPECT_FALSE(is_footage_title("Q&A with the crew"));
    EXPECT_TRUE(is_footage_title("Spacewalk footage"));
    EXPECT_TRUE(is_footage_title("Updates of the rover"));  // "update" is a whole word only

    // Each row pairs a metadata object with the expected seconds. A null value moves on to the
    // next duration key. A one-digit minute field as in "1:5:00" and a bare number are both
    // refused, which gives no length rather than a guessed one.
    struct Duration {
        const char* json;
        std::optional<double> seconds;
    };
    for (const Duration& c :
         std::initializer_list<Duration>{{R"({"QuickTime:Duration":"0:01:30"})", 90},
                                         {R"({"QuickTime:Duration":null,"QuickTime:TrackDuration":"12.5 s"})", 12.5},
                                         {R"({"QuickTime:Duration":"1:5:00"})", std::nullopt},
                                         {R"({"QuickTime:Duration":90})", std::nullopt},
                                         {R"({})", std::nullopt}}) {
        EXPECT_EQ(nasa_duration(*json::parse(c.json)), c.seconds) << c.json;
    }
}

TEST(TopicTests, WholeWordsAndPhrasesOfEachList) {
    using namespace kavro_net::sources;
    struct Case {
        const char* text;
        bool space;
        bool military;
    };
    // Matching is done on whole words after case, accents and punctuation are evened out. So
    // "marshmallows" does not count as Mars, "I.S.S." falls apart into single letters and does not
    // match, and "search\n and,  rescue" still reads as the one phrase.
    for (const Case& c : std::initializer_list<Case>{{"", false, false},
                                                     {"Life aboard the (ISS)", true, false},
                                                     {"A mission to MARS", true, false},
                                                     {"marshmallows at camp", false, false},
                                                     {"I.S.S. crew", false, false},
                                                     {"the U.S. Navy", false, true},
                                                     {"a navy-blue dress", false, true},
                                                     {"Apollo-11 landing", true, false},
                                                     {"search\n and,  rescue", false, true},
                                                     {"Prèsident's army", false, true}}) {
        EXPECT_EQ(is_space_text(c.text), c.space) << c.text;
        EXPECT_EQ(is_military_text(c.text), c.military) << c.text;
    }
    // The text is lowered, each run of punctuation and spaces becomes one space, and a space is
    // put at both ends. With that padding, a search for a word with a space on either side also
    // finds the first and the last word.
    EXPECT_EQ(flat("¡Hola, MUNDO!"), " hola mundo ");
    // With no words left, both end spaces remain, so the result is two spaces and not an empty
    // string.
    EXPECT_EQ(flat("..."), "  ");
}

TEST(DvidsClips, SearchThenAssetsWithTheUsersKey) {
    using namespace kavro_net::sources;
    ArchiveHttp http;
    json::Array results;
    // The first five hits are each unusable for one reason: not a video, a number with too many
    // digits, no length, a length given as a string, and 601 seconds. They must not use up any of
    // the three asset requests counted below.
    results.push_back(json::Object{{"id", "image:1"}, {"duration", 10}});
    results.push_back(json::Object{{"id", "video:1234567890123"}, {"duration", 10}});
    results.push_back(json::Object{{"id", "video:2"}, {"duration", 0}});
    results.push_back(json::Object{{"id", "video:3"}, {"duration", "30"}});
    results.push_back(json::Object{{"id", "video:4"}, {"duration", 601}});
    for (const char* id : {"video:10", "video:11", "video:12", "video:13", "video:14"}) {
        // Exactly 600 seconds is still allowed, while the 601 above is not.
        results.push_back(json::Object{{"id", id}, {"duration", 600}});
    }
    http.route("https://dvids-api.test/search", 200, json::to_text(json::Value(json::Object{{"results", results}})));
    // The width follows from a 16:9 shape: a height of 1080 gives 1080 * 16 / 9 = 1920, and 720
    // gives 1280.
    auto file = [](std::string_view name, double h, double size, std::string_view type = "video/mp4",
                   std::string_view host = "video.test") {
        return json::Object{{"src", "https://" + std::string(host) + "/video/" + std::string(name)},
                            {"width", h * 16 / 9},
                            {"height", h},
                            {"size", size},
                            {"type", type}};
    };
    // Of the six files, a, b and c are kept. The others would win on height or size if they were
    // let through: d is webm, e is 200 MB, and f sits on a foreign host. The credits and keywords
    // include blank entries that must vanish from the joined text.
    json::Object asset{
        {"duration", 42.5},
        {"files", json::Array{file("a.mp4", 1080, 9000), file("b.mp4", 720, 3000), file("c.mp4", 1080, 5000),
                              file("d.webm", 2160, 100, "video/webm"), file("e.mp4", 2160, 200'000'000),
                              file("f.mp4", 2160, 100, "video/mp4", "elsewhere.test")}},
        {"thumbnail", json::Object{{"url", "https://thumbs.test/thumbs/t.jpg"}}},
        {"url", "https://www.dvids.test/video/10/landing"},
        {"credit",
         json::Array{json::Object{{"rank", "Sgt."}, {"name", "A. Smith"}, {"url", "https://www.dvids.test/p/1"}},
                     json::Object{{"name", " B. Jones "}}, json::Object{{"name", " "}}}},
        {"unit_name", "1st Unit"},
        {"keywords", "beach, , landing ,boats"}};
    // The colon of the identifier is sent as %3A, and the identifier has to be the first
    // parameter, since routes match from the start of the address.
    http.route("https://dvids-api.test/asset?id=video%3A10", 200,
               json::to_text(json::Value(json::Object{{"results", asset}})));
    // The copy lacks a credit and a unit and has an empty title, to show the fallbacks: the
    // creator becomes "DVIDS" and its address becomes that of the video page.
    json::Object bare = asset;
    bare.erase("credit");
    bare.erase("unit_name");
    bare["title"] = "";
    http.route("https://dvids-api.test/asset?id=video%3A11", 200,
               json::to_text(json::Value(json::Object{{"results", bare}})));
    // One asset call that fails costs that clip alone. The search as a whole still succeeds with
    // the other two, whereas a failure of the search call itself is returned as an error.
    http.route("https://dvids-api.test/asset?id=video%3A12", 429, "{}");

    const auto found = dvids_clips(http, archive_sites(), "  key ", "  beach   landing  craft ");
    ASSERT_TRUE(found) << found.error().message;
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ(http.count_starting("https://dvids-api.test/asset"), 3u);
    EXPECT_EQ(http.count_starting("https://dvids-api.test/asset?id=video%3A13"), 0u);
    // The search has to be the first request, because the asset calls need the identifiers it
    // returns.
    const auto search = params_of(http.asked().front().url);
    EXPECT_EQ(search, (std::vector<std::pair<std::string, std::string>>{{"api_key", "key"},
                                                                        {"q", "beach landing craft"},
                                                                        {"category", "B-Roll"},
                                                                        {"sort", "score"},
                                                                        {"max_results", "8"},
                                                                        {"thumb_width", "640"},
                                                                        {"type[]", "video"}}));
    // The parameter list above is decoded and cannot show how the brackets were sent, so the raw
    // address is checked for their encoded form.
    EXPECT_NE(http.asked().front().url.find("type%5B%5D=video"), std::string::npos);

    const json::Object first = visual_json((*found)[0]);
    EXPECT_EQ(first.at("id").get_string(), "dvids-video-10");
    EXPECT_EQ(text_at_pointer(first, "/creatorName"), "Sgt. A. Smith, B. Jones");
    EXPECT_EQ(text_at_pointer(first, "/creatorUrl"), "https://www.dvids.test/p/1");
    EXPECT_EQ(text_at_pointer(first, "/height"), "1080");
    // The comparison is on JSON text, so the order of the files and of the keys in each file
    // matters too. The files keep the order of the asset, with the two 1080 files on either side
    // of the 720 one.
    EXPECT_EQ(text_at_pointer(first, "/clip/files"),
              json::to_text(json::Value(json::Array{json::Object{{"url", "https://video.test/video/a.mp4"},
                                                                 {"mimeType", "video/mp4"},
                                                                 {"width", 1920},
                                                                 {"height", 1080},
                                                                 {"quality", "1080p"},
                                                                 {"fileSize", 9000}},
                                                    json::Object{{"url", "https://video.test/video/b.mp4"},
                                                                 {"mimeType", "video/mp4"},
                                                                 {"width", 1280},
                                                                 {"height", 720},
                                                                 {"quality", "720p"},
                                                                 {"fileSize", 3000}},
                                                    json::Object{{"url", "https://video.test/video/c.mp4"},
                                                                 {"mimeType", "video/mp4"},
                                                                 {"width", 1920},
                                                                 {"height", 1080},
                                                                 {"quality", "1080p"},
                                                                 {"fileSize", 5000}}})));
    // The preview takes the file with the lower height, b at 720, even though it is not the first
    // in the list.
    EXPECT_EQ(text_at_pointer(first, "/clip/previewVideoUrl"), "https://video.test/video/b.mp4");
    EXPECT_EQ(text_at_pointer(first, "/clip/previewImageUrl"), "https://thumbs.test/thumbs/t.jpg");
    EXPECT_EQ(text_at_pointer(first, "/alt"), "Untitled, 1st Unit, beach, landing, boats");
    EXPECT_EQ(text_at_pointer(first, "/query"), "beach landing craft");
    EXPECT_EQ(text_at_pointer(first, "/license/code"), "pdm");
    const json::Object second = visual_json((*found)[1]);
    EXPECT_EQ(text_at_pointer(second, "/creatorName"), "DVIDS");
    EXPECT_EQ(text_at_pointer(second, "/creatorUrl"), "https://www.dvids.test/video/10/landing");

    // A blank key or a blank query gives an empty success and sends nothing. Reporting a missing
    // key as an error happens one level up, in `StockClient::more`.
    for (const auto& [key, query] :
         std::initializer_list<std::pair<const char*, const char*>>{{"  ", "beach"}, {"key", " \t "}}) {
        ArchiveHttp none;
        EXPECT_TRUE(dvids_clips(none, archive_sites(), key, query)->empty());
        EXPECT_TRUE(none.asked().empty());
    }
    ArchiveHttp refused;
    refused.route("https://dvids-api.test/search", 403, "{}");
    EXPECT_EQ(dvids_clips(refused, archive_sites(), "k", "q").error(),
              (StockErr{"DVIDS refused the API key.", StockErrKind::KeyRefused}));
}

TEST(InternetArchiveFilms, SearchWordsAndTheChosenFile) {
    using namespace kavro_net::sources;
    struct Words {
        const char* text;
        std::optional<std::string> words;
    };
    // Splitting at punctuation and dropping "and", "or" and "not" keeps the user's words from
    // being read as search operators. At most eight words are used, and a text with none left
    // gives no query at all.
    for (const Words& c : std::initializer_list<Words>{
             {"Rock-and-Roll, or not?", "rock roll"},
             {"One two three four five six seven eight nine ten", "one two three four five six seven eight"},
             {"and or not", std::nullopt},
             {"?!", std::nullopt}}) {
        const auto q = archive_query(c.text);
        if (!c.words) {
            EXPECT_FALSE(q) << c.text;
            continue;
        }
        ASSERT_TRUE(q) << c.text;
        EXPECT_EQ(*q,
                  "(" + *c.words + ") AND collection:(prelinger OR universal_newsreels OR nasa) AND mediatype:movies");
    }
    // The frame's file name holds its time: 000045 is second 45. The same name outside a ".thumbs"
    // folder is an ordinary picture and gives no time.
    EXPECT_EQ(thumb_second("film.thumbs/film_000045.jpg"), 45);
    EXPECT_FALSE(thumb_second("film/film_000045.jpg"));

    ArchiveHttp http;
    // Identifiers end up in addresses, so those with a space or a slash are passed over. One given
    // as an array counts by its first entry. That leaves film_one, two, three and four, and the
    // metadata of the first three is fetched.
    http.route("https://archive.test/advancedsearch.php", 200,
               R"({"response":{"docs":[{"identifier":"has space"},{"identifier":["film_one"]},{"identifier":"two"},
                  {"identifier":"bad/slash"},{"identifier":"three"},{"identifier":"four"}]}})");
    // Just one of the three films qualifies. The .avi file has a good format but the wrong ending,
    // and film_h264.mp4 has a width of 0. The chosen one has an upper-case ending and its numbers
    // given as strings, and both are accepted.
    json::Array files{json::Object{{"name", "film.avi"}, {"format", "h.264"}, {"width", 640}, {"height", 480}},
                      json::Object{{"name", "sub/film one.MP4"},
                                   {"format", "MPEG4"},
                                   {"width", "640"},
                                   {"height", "480"},
                                   {"length", "60"},
                                   {"size", "1000"}},
                      json::Object{{"name", "film_h264.mp4"}, {"format", "h.264"}, {"width", 0}, {"height", 480}},
                      json::Object{{"name", "film.thumbs/film_000001.jpg"}},
                      json::Object{{"name", "film.thumbs/film_000030.jpg"}},
                      json::Object{{"name", "film.thumbs/film_000060.jpg"}}};
    http.route("https://archive.test/metadata/film_one", 200,
               json::to_text(json::Value(json::Object{
                   {"files", files},
                   {"metadata", json::Object{{"creator", json::Array{"Maker", "Other"}},
                                             {"licenseurl", "http://creativecommons.org/publicdomain/zero/1.0/"}}}})));
    // The format is weighed before the length: h.264 beats MPEG4, so a.mp4 with its 2100 seconds
    // is chosen and then found too long. The short b.mp4 is not tried as a second choice, and the
    // whole film is dropped.
    json::Array long_files{
        json::Object{
            {"name", "a.mp4"}, {"format", "h.264"}, {"width", 640}, {"height", 480}, {"length", 2100}, {"size", 1000}},
        json::Object{
            {"name", "b.mp4"}, {"format", "MPEG4"}, {"width", 640}, {"height", 480}, {"length", 60}, {"size", 1000}}};
    http.route("https://archive.test/metadata/two", 200,
               json::to_text(json::Value(json::Object{{"files", long_files}})));
    // This film has no metadata and no frames, so its creator, licence and thumbnail all come from
    // the fallbacks checked at the end.
    json::Array plain_files{json::Object{
        {"name", "c.mp4"}, {"format", "512Kb MPEG4"}, {"width", 320}, {"height", 240}, {"length", 10}, {"size", 50}}};
    http.route("https://archive.test/metadata/three", 200,
               json::to_text(json::Value(json::Object{{"files", plain_files}})));

    // One word of 260 letters shows where the limit applies: the search sends the first 200, while
    // the visual keeps the query in full.
    const std::string query(260, 'x');
    const auto found = archive_films(http, archive_sites(), query);
    ASSERT_TRUE(found) << found.error().message;
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ(http.count_starting("https://archive.test/metadata/four"), 0u);
    const std::string search = http.asked().front().url;
    EXPECT_NE(search.find("(" + std::string(200, 'x') + ")%20AND"), std::string::npos) << search;
    // Here the brackets of the repeated field parameter are sent as they are, unlike in the DVIDS
    // search, where they are percent-encoded.
    EXPECT_TRUE(search.ends_with("&fl[]=identifier&fl[]=title&fl[]=licenseurl&fl[]=creator&rows=8&output=json"));

    const json::Object film = visual_json((*found)[0]);
    EXPECT_EQ(film.at("id").get_string(), "archive-film_one");
    EXPECT_EQ(text_at_pointer(film, "/query"), query);
    // The metadata has no title, so the identifier stands in for it.
    EXPECT_EQ(text_at_pointer(film, "/title"), "film_one");
    EXPECT_EQ(text_at_pointer(film, "/creatorName"), "Maker");
    EXPECT_EQ(text_at_pointer(film, "/width"), "640");
    // The path is encoded piece by piece: the space becomes %20, but the slash of the subfolder
    // must stay a slash or the address would name another file.
    EXPECT_EQ(text_at_pointer(film, "/clip/files/0/url"), "https://archive.test/download/film_one/sub/film%20one.MP4");
    EXPECT_EQ(text_at_pointer(film, "/clip/files/0/quality"), "MPEG4");
    EXPECT_EQ(text_at_pointer(film, "/license/code"), "cc0");
    // Frames at 1, 30 and 60 s of a 60 s film: 1, then 30, then 30 again (dropped): two picks, no preview frames.
    EXPECT_EQ(text_at_pointer(film, "/thumbnailUrl"),
              "https://archive.test/download/film_one/film.thumbs/film_000030.jpg");
    EXPECT_EQ(text_at_pointer(film, "/previewFrames"), "<none>");
    const json::Object plain_film = visual_json((*found)[1]);
    EXPECT_EQ(plain_film.at("id").get_string(), "archive-three");  // "two"'s best file is too long: dropped
    EXPECT_EQ(text_at_pointer(plain_film, "/license/code"), "excerpt");
    EXPECT_EQ(text_at_pointer(plain_film, "/creatorName"), "Internet Archive");
    EXPECT_EQ(text_at_pointer(plain_film, "/thumbnailUrl"), "https://archive.test/services/img/three");

    ArchiveHttp busy;
    busy.route("https://archive.test/advancedsearch.php", 429, "{}");
    EXPECT_EQ(archive_films(busy, archive_sites(), "films").error().kind, StockErrKind::TooMany);
    ArchiveHttp none;
    // The query consists of nothing but dropped words, so no search can be built. That is an empty
    // success, and no request goes out.
    EXPECT_TRUE(archive_films(none, archive_sites(), "and or").value().empty());
    EXPECT_TRUE(none.asked().empty());
}

TEST(FootageSources, EachSiteKeepsItsKindAndItsOwnCache) {
    using namespace kavro_net::sources;
    // Shared ownership lets the test go on reading the log of the transport that the client is
    // using.
    auto http = std::make_shared<ArchiveHttp>();
    http->route("https://nasa-api.test/search", 200,
                "{\"collection\":{\"items\":[" + nasa_picture_hit("p", "", 1920, 1080) + "," +
                    nasa_picture_hit("t", "", 1080, 1920) + "]}}");
    stock::StockClient client(http, archive_sites());
    const auto none = keys::OwnKeys::of({});

    const auto wide = client.more(stock::MoreSite::NasaPhotos, none, "Moon ", "landscape");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), 1u);
    // Case and outer spaces are ignored when the cache is looked up, so "Moon " and " moon" share
    // an entry.
    EXPECT_EQ(client.more(stock::MoreSite::NasaPhotos, none, " moon", "landscape")->size(), 1u);
    EXPECT_EQ(http->asked().size(), 1u);  // the same site, extra and query: answered from the cache
    // The shape is part of the cache entry. If it were not, this call would get the landscape
    // picture back; instead a second request is sent and the tall picture is picked out of the
    // same reply.
    const auto tall = client.more(stock::MoreSite::NasaPhotos, none, "moon", "portrait");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->front().id, "nasa-image-t");
    EXPECT_EQ(http->asked().size(), 2u);

    EXPECT_EQ(client.more(stock::MoreSite::Dvids, none, "moon", "").error(),
              (StockErr{"No DVIDS key.", StockErrKind::KeyRefused}));
    // With a blank key, the first argument decides the outcome: false gives a refused key, true in
    // the next check gives an empty success.
    EXPECT_EQ(client.site(false, " ", "moon", true, "landscape", "hd").error().kind, StockErrKind::KeyRefused);
    EXPECT_TRUE(client.site(true, "", "moon", true, "landscape", "")->empty());
    EXPECT_EQ(client.photos(false, none, "moon", "landscape", "").error(),
              (StockErr{"No Unsplash key.", StockErrKind::KeyRefused}));
    // The blank query is noticed before the missing key, so it gives an empty success where the
    // call above gave an error.
    EXPECT_TRUE(client.photos(false, none, "  ", "landscape", "")->empty());
    // Still the two requests from the NASA searches: missing keys and blank queries are settled
    // before anything is sent.
    EXPECT_EQ(http->asked().size(), 2u);

    // A failure is never kept: the next call asks again.
    auto busy = std::make_shared<ArchiveHttp>();
    busy->route("https://archive.test/advancedsearch.php", 429, "{}");
    stock::StockClient busy_client(busy, archive_sites());
    EXPECT_EQ(busy_client.more(stock::MoreSite::Archive, none, "films", "").error().kind, StockErrKind::TooMany);
    EXPECT_EQ(busy_client.more(stock::MoreSite::Archive, none, "films", "").error().kind, StockErrKind::TooMany);
    EXPECT_EQ(busy->asked().size(), 2u);
}

TEST(WikipediaNames, ProperNamesAndDigests) {
    using namespace kavro_net::sources;
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    // A name is a run of capitalised words, ended by a lower-case word or a comma, so "Paris,
    // France" gives Paris. "The" may open a longer name but is no name by itself. A possessive
    // ending is cut off with either kind of apostrophe.
    for (const Case& c : std::initializer_list<Case>{{"a visit to the Eiffel Tower in Paris", "Eiffel Tower"},
                                                     {"Einstein's theory", "Einstein"},
                                                     {"Paris, France", "Paris"},
                                                     {"The White House", "The White House"},
                                                     {"The end", std::nullopt},
                                                     {"all in lower case", std::nullopt},
                                                     {"\u00C9mile Zola\u2019s novels", "\u00C9mile Zola"}}) {
        EXPECT_EQ(proper_name(c.text), c.name) << c.text;
    }
    // These fixed values pin the digest, which is 16 hex digits whatever the length of the input.
    // Any change to the calculation would give other digests for the same text.
    EXPECT_EQ(hex16("abc"), "1a47e90bbdd5594d");
    EXPECT_EQ(hex16(""), "811c9dc501000193");
    Endpoints at = archive_sites();
    at.wikimedia_upload = "upload.test";
    at.wikimedia_thumbs = "thumbs.test";
    // An address without a scheme gets https and loses its query. An explicit http address is
    // refused below rather than raised to https.
    EXPECT_EQ(clean_url("//upload.test/a/b.jpg?x=1", at), "https://upload.test/a/b.jpg");
    // The thumbnail host is swapped for the upload host with the path unchanged, so both forms of
    // an address end up the same.
    EXPECT_EQ(clean_url("https://thumbs.test/a/b.jpg", at), "https://upload.test/a/b.jpg");
    EXPECT_FALSE(clean_url("http://upload.test/a/b.jpg", at));
    EXPECT_FALSE(clean_url("https://other.test/a/b.jpg", at));
}

TEST(WikipediaNames, ShortFormsShareTheLongFormsPicture) {
    using namespace kavro_net::sources;
    ArchiveHttp http;
    Endpoints at = archive_sites();
    at.wikipedia_api = "https://wiki.test/w/api.php";
    at.wikipedia_site = "https://wiki.test";
    at.wikimedia_upload = "upload.test";
    at.wikimedia_thumbs = "upload.test";
    const std::string api = "https://wiki.test/w/api.php?action=query&list=search&srsearch=";
    // The raw string needs its own delimiter because the body contains `)"` after "film", which
    // would end a plain one early. The film is the first hit, but the second has exactly the name
    // asked for and is the one looked up next.
    http.route(api + "Albert+Einstein", 200,
               R"~({"query":{"search":[{"title":"Albert Einstein (film)"},{"title":"Albert Einstein"}]}})~");
    http.route(api + "Marie+Curie", 200, R"({"query":{"search":[{"title":"Curie"}]}})");
    http.route("https://wiki.test/w/api.php?action=query&titles=Albert+Einstein&prop=pageimages", 200,
               R"({"query":{"pages":{"736":{"pageimage":"Einstein_1921.jpg"}}}})");
    // The page is keyed "-1" here and "736" in the reply before, so the reader must take the page
    // whatever its key. The reply also gives two sizes, and the width of the result is the 1920 of
    // the thumbnail, not the 3000 of the original.
    http.route("https://wiki.test/w/api.php?action=query&titles=File%3AEinstein_1921.jpg", 200,
               R"({"query":{"pages":{"-1":{"imageinfo":[{"mime":"image/jpeg","width":3000,"height":4000,
                  "thumbwidth":1920,"thumbheight":2560,"thumburl":"https://upload.test/thumb/E.jpg?w=1920",
                  "url":"https://upload.test/E.jpg",
                  "extmetadata":{"Artist":{"value":"<a href='x'>F. Schmutzer</a>"}}}]}}}})");
    // The full name stands at positions 0 and 4, and position 2 holds a short form inside a
    // phrase. The "place" part gives no picture, and neither does the name whose search finds no
    // fitting title.
    const std::vector<NamePart> parts{{"name", "Albert Einstein"},
                                      {"place", "Ulm"},
                                      {"name", "young Einstein's violin"},
                                      {"name", "Marie Curie"},
                                      {"name", "Albert Einstein"}};
    const auto found = wikipedia_for_names(http, at, parts, std::nullopt);
    ASSERT_EQ(found.size(), 3u);
    // Results are grouped by name and not sorted by position: both uses of the long name come
    // first, then the short form. A caller has to go by `position`, not by the index in the list.
    EXPECT_EQ(found[0].position, 0u);
    EXPECT_EQ(found[1].position, 4u);
    EXPECT_EQ(found[2].position, 2u);
    const json::Object v = visual_json(found[0].visual);
    // The query part "?w=1920" of the thumbnail address has been cut off.
    EXPECT_EQ(text_at_pointer(v, "/thumbnailUrl"), "https://upload.test/thumb/E.jpg");
    EXPECT_EQ(text_at_pointer(v, "/width"), "1920");
    EXPECT_EQ(text_at_pointer(v, "/creatorName"), "F. Schmutzer");
    EXPECT_EQ(text_at_pointer(v, "/license/name"), "licence not stated");
    EXPECT_EQ(text_at_pointer(v, "/sourceUrl"), "https://wiki.test/wiki/Albert_Einstein");
    EXPECT_EQ(text_at_pointer(v, "/title"), "Albert Einstein \u2014 Wikipedia");
    EXPECT_EQ(text_at_pointer(v, "/frameOnly"), "<none>");
    // "Einstein" was never searched: "Albert Einstein" covers it.
    EXPECT_EQ(http.count_starting(api + "Einstein"), 0u);
    // "Curie" alone is a one-word title for a two-word name: refused.
    EXPECT_EQ(http.count_starting(api + "Marie+Curie"), 1u);
    // Each request must carry the same three headers, whichever step it belongs to, and the order
    // counts because the second one is read by index.
    for (const auto& r : http.asked()) {
        EXPECT_EQ(r.headers.size(), 3u);
        EXPECT_EQ(r.headers[1],
                  (std::pair<std::string, std::string>{"api-user-agent", "Kavro/1 (private video tool; owner-run)"}));
    }
}
