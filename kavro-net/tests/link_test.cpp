// The clip-from-link records: canonical pages, still media addresses, window addresses and the video record of a
// window of a page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kavro_core/json.h"
#include "kavro_net/link.h"

namespace link_tests {

namespace link = kavro_net::link;
namespace json = kavro_core::json;

// The stills come in pairs: web_stills holds the page's own address and stills the media address
// made from it, at the same index. The dereference relies on the address being https, since
// still_media_url gives nothing for http.
link::LinkInfo page() {
    link::LinkInfo info;
    info.url = "https://clips.example.com/watch/7";
    info.title = "Harbour at dawn";
    info.width = 1920;
    info.height = 1080;
    info.creator = "Ann";
    info.licence = "CC BY 4.0";
    for (int i = 1; i <= 5; ++i) {
        info.web_stills.push_back("https://clips.example.com/s" + std::to_string(i) + ".jpg");
        info.stills.push_back(*link::still_media_url(info.web_stills.back()));
    }
    return info;
}

TEST(LinkPages, CanonicalPagesStillsWindowsAndHosts) {
    EXPECT_EQ(link::canonical_page("https://clips.example.com/w?v=1#part"), "https://clips.example.com/w?v=1");
    // One rule is broken per address: plain http, a user name, a port, a numeric host and a host
    // without a dot. The failure message prints the address and so names the rule.
    for (const char* refused : {"http://clips.example.com/w", "https://ann@clips.example.com/w",
                                "https://clips.example.com:8443/w", "https://93.184.216.34/w", "https://localhost/w"}) {
        EXPECT_FALSE(link::canonical_page(refused)) << refused;
    }
    struct Still {
        const char* url;
        const char* ext;
    };
    // The extension is put in lower case, read without the query, and taken as jpg when the path
    // has none.
    for (const auto& c :
         {Still{"https://img.example.com/a/B.JPEG", "jpeg"}, Still{"https://img.example.com/a.png?size=large", "png"},
          Still{"https://img.example.com/picture", "jpg"}, Still{"https://img.example.com/a.webp", "webp"}}) {
        const auto media = link::still_media_url(c.url);
        ASSERT_TRUE(media) << c.url;
        EXPECT_TRUE(media->starts_with("kavro-media://web/")) << *media;
        // Between the prefix and the dot stand 64 characters, so the jpeg case is 18 + 64 + 1 + 4
        // = 87 long.
        EXPECT_EQ(media->size(), std::string("kavro-media://web/").size() + 64 + 1 + std::string(c.ext).size());
        EXPECT_TRUE(media->ends_with(std::string(".") + c.ext)) << *media;
    }
    EXPECT_NE(link::still_media_url("https://img.example.com/A.jpg"),
              link::still_media_url("https://img.example.com/a.jpg"))
        << "the address is hashed as given";
    EXPECT_FALSE(link::still_media_url("http://img.example.com/a.jpg"));

    // Times carry at most three decimals and no trailing zeros: 12.3456 becomes 12.346 and 20
    // stays 20.
    EXPECT_TRUE(link::clip_window_url("https://c.example.com/w", 12.3456, 20).ends_with("#t=12.346,20"));
    EXPECT_EQ(link::clip_window_url("https://c.example.com/w", 0, 7.5), "https://c.example.com/w#t=0,7.5");
    // Both times round to zero. The first must not print as "-0", nor the second in exponent form.
    EXPECT_EQ(link::clip_window_url("https://c.example.com/w", -0.0001, 1e-7), "https://c.example.com/w#t=0,0");

    // 2.0625 is exact in binary, so 2062.5 thousandths is a true tie. It goes away from zero on
    // both sides.
    EXPECT_DOUBLE_EQ(link::fixed3(2.0625), 2.063);
    EXPECT_DOUBLE_EQ(link::fixed3(-2.0625), -2.063);
    EXPECT_DOUBLE_EQ(link::fixed3(12.3456), 12.346);
    EXPECT_EQ(link::fixed3(-0.0004), 0.0);
    // Negative zero compares equal to 0.0, so the kept sign needs a check of its own.
    EXPECT_TRUE(std::signbit(link::fixed3(-0.0004)));

    EXPECT_EQ(link::host_of("https://www.clips.example.com/w"), "clips.example.com");
    EXPECT_EQ(link::host_of("https://CLIPS.example.com/w"), "clips.example.com");
    EXPECT_EQ(link::host_of("not an address"), "");
}

TEST(LinkVisual, AWindowOfAPageIsAVideoRecordNamedByItsWindow) {
    const auto info = page();
    const json::Object v = link::link_visual(info, 10, 16);
    EXPECT_EQ(json::str_of(v, "id"), link::link_visual(info, 10, 16).at("id").as_string());
    EXPECT_NE(v.at("id"), link::link_visual(info, 10, 16.001).at("id")) << "a millisecond later is another window";
    EXPECT_TRUE(json::str_of(v, "id")->starts_with("web-link-"));
    EXPECT_EQ(json::str_of(v, "id")->size(), 9u + 16);
    // The times count from the start of the window, not of the page: 16 - 10 = 6 seconds gives the
    // middles of three 2-second parts.
    EXPECT_EQ(json::to_text(v.at("checkFrameTimes")), "[1,3,5]");
    EXPECT_EQ(json::num_of(v, "durationSeconds"), 6.0);
    EXPECT_EQ(json::str_of(v, "thumbnailUrl"), info.stills[0]);
    // The page has five stills, of which the record carries three.
    EXPECT_EQ(v.at("previewFrames").as_array().size(), 3u);
    EXPECT_EQ(v.at("webStills").as_array().size(), 3u);
    EXPECT_EQ(json::str_of(v, "title"), "Harbour at dawn");
    EXPECT_EQ(json::to_text(v.at("license")),
              R"({"code":"web","name":"CC BY 4.0","url":"https://clips.example.com/watch/7"})");
    const auto& clip = v.at("clip").as_object();
    EXPECT_EQ(json::str_of(clip, "previewImageUrl"), info.stills[0]);
    const auto& file = clip.at("files").as_array().at(0).as_object();
    EXPECT_EQ(json::str_of(file, "url"), "https://clips.example.com/watch/7#t=10,16");
    EXPECT_EQ(json::str_of(file, "quality"), "hd");
    // The keys in their order.
    std::string keys;
    for (const auto& kv : v) keys += std::string(kv.key()) + " ";
    // One joined string catches a missing, an added and a moved key alike.
    EXPECT_EQ(keys,
              "id pexelsId query sourceUrl creatorName creatorUrl thumbnailUrl width height source license title "
              "webStills kind durationSeconds previewFrames checkFrameTimes clip ");

    struct Case {
        const char* name;
        link::LinkInfo info;
        const char* title;
        const char* quality;
    };
    link::LinkInfo bare;
    bare.url = "https://www.clips.example.com/w";
    // A creator that was never set lets the title fall back to the host, while an empty one counts
    // as given and leaves the title empty.
    link::LinkInfo empty_creator = bare;
    empty_creator.creator = "";
    link::LinkInfo low = bare;
    // 600 rows give "sd"; the bare record, whose height is left unset, gives "hd".
    low.height = 600;
    for (const auto& c :
         {Case{"no title, no creator", bare, "clips.example.com", "hd"},
          Case{"an empty creator", empty_creator, "", "hd"}, Case{"under 720 rows", low, "clips.example.com", "sd"}}) {
        SCOPED_TRACE(c.name);
        // A window that ends where it starts is still a record, with a duration of 0 and its three
        // check times at 0.
        const auto r = link::link_visual(c.info, 3, 3);
        EXPECT_EQ(json::str_of(r, "title"), c.title);
        EXPECT_EQ(json::str_of(r, "query"), "");
        EXPECT_EQ(json::str_of(r, "thumbnailUrl"), "");
        // Without stills this key is left out altogether, whereas previewFrames stays as an empty
        // list.
        EXPECT_FALSE(r.contains("webStills"));
        EXPECT_TRUE(r.at("previewFrames").as_array().empty());
        EXPECT_EQ(json::to_text(r.at("checkFrameTimes")), "[0,0,0]");
        EXPECT_EQ(json::num_of(r, "durationSeconds"), 0.0);
        EXPECT_EQ(json::num_of(r, "width"), 1280.0);
        EXPECT_EQ(json::str_of(r.at("clip").as_object().at("files").as_array().at(0).as_object(), "quality"),
                  c.quality);
        EXPECT_EQ(json::str_of(r.at("license").as_object(), "name"), "licence not stated");
    }
}

}  // namespace link_tests
