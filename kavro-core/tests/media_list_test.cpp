/*
 * Pins down which file address a render takes for a visual and what the media list says about a
 * project's cuts, overlays and music. The tests write small JSON records as text, parse them, and
 * compare either one chosen address or the resulting entries. Whole projects go through
 * media_list::media_list, single visuals through media_list::visual_entry. The project list is
 * compared as exact text, so key order, rounding and explicit nulls are part of what is checked.
 */
#include "kavro_core/media_list.h"
#include "kavro_core/media_files.h"
#include "kavro_core/model/visual.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace kavro_core;

json::Value doc(std::string_view text) { return *json::parse(text); }

std::string list_text(std::string_view project) {
    return json::to_text(json::Value(media_list::media_list(doc(project))));
}

TEST(RenderFileUrl, ChoosesTheRenditionForTheShapeAndQuality) {
    // Doubled braces are fmt escapes for literal ones. The files array goes in as an argument,
    // which fmt does not scan, so its own braces stay single.
    auto clip = [](std::string_view files) {
        return *model::read_visual_text(fmt::format(R"({{"id":"v","kind":"video","clip":{{"files":{}}}}})", files));
    };
    const auto three = clip(R"([{"url":"https://x/a.mp4","width":1920,"height":1080},
                                {"url":"https://x/b.mp4","width":1280,"height":720},
                                {"url":"https://x/c.mp4","width":3840,"height":2160}])");
    struct Case {
        std::string_view quality;
        std::string_view want;
    };
    for (const Case c : {Case{"1080p", "https://x/a.mp4"}, Case{"720p", "https://x/b.mp4"},
                         Case{"4k", "https://x/c.mp4"}, Case{"", "https://x/a.mp4"}}) {
        EXPECT_EQ(media_files::render_file_url(three, "landscape", c.quality), std::string(c.want)) << c.quality;
    }
    // Equal distance: the smaller rendition; then the smaller file; a portrait project prefers portrait files.
    EXPECT_EQ(media_files::render_file_url(clip(R"([{"url":"https://x/big.mp4","width":1160,"height":1160},
        {"url":"https://x/small.mp4","width":1000,"height":1000}])"),
                                           "landscape", "1080p"),
              "https://x/small.mp4");
    // Both files are 1920 by 1080, so fileSize decides, 5 over 9. The addresses carry no
    // extension, which leaves mimeType to mark them as MP4.
    EXPECT_EQ(media_files::render_file_url(clip(R"([{"url":"https://x/1","mimeType":"VIDEO/MP4","width":1920,
        "height":1080,"fileSize":9},{"url":"https://x/2","mimeType":"video/mp4","width":1920,"height":1080,
        "fileSize":5}])"),
                                           "landscape", "1080p"),
              "https://x/2");
    // The wide file has exactly 1080 on its short side and still loses to the 720 by 1280 one:
    // shape outranks nearness in size.
    EXPECT_EQ(media_files::render_file_url(clip(R"([{"url":"https://x/w.mp4","width":1920,"height":1080},
        {"url":"https://x/t.mp4","width":720,"height":1280}])"),
                                           "portrait", "1080p"),
              "https://x/t.mp4");
    // Not MP4, blank addresses or no size: nothing qualifies; a clip never falls back to its still.
    EXPECT_EQ(media_files::render_file_url(clip(R"([{"url":"https://x/a.webm","width":1920,"height":1080},
        {"url":"  ","width":1920,"height":1080},{"url":"https://x/a.mp4","width":0,"height":1080}])"),
                                           "landscape", "1080p"),
              std::nullopt);
    const auto no_files = *model::read_visual_text(R"({"id":"v","kind":"video","imageUrl":"https://x/p.jpg"})");
    EXPECT_EQ(media_files::render_file_url(no_files, "landscape", "1080p"), std::nullopt);
    // Pictures: the full picture, else the thumbnail; local media has no address.
    const auto still = *model::read_visual_text(R"({"id":"p","kind":"image","imageUrl":" ","thumbnailUrl":"t"})");
    // An imageUrl of blanks counts as absent. The thumbnail is returned as it stands, even though
    // "t" does not look like an address.
    EXPECT_EQ(media_files::render_file_url(still, "landscape", "1080p"), "t");
    const auto local =
        *model::read_visual_text(R"({"id":"p","kind":"image","source":"local","imageUrl":"https://x/p.jpg"})");
    EXPECT_EQ(media_files::render_file_url(local, "landscape", "1080p"), std::nullopt);
}

TEST(MediaList, DescribesCutsOverlaysAndMusicInOrder) {
    // The second cut has no visual and the first overlay is a drawn chart. Both drop out of the
    // list, yet later entries keep their position in the stored array, hence index 2 for the last
    // cut and index 1 for the overlay.
    const std::string text = list_text(R"({
      "options":{"orientation":"landscape","quality":"1080p"},
      "items":[
        {"start":0,"end":1.23456,"visual":{"id":"a","kind":"image","imageUrl":"https://p/a.jpg"},
         "phraseIndex":3,"keyword":"sea"},
        {"start":1,"end":2},
        {"start":2,"end":3,"visual":{"id":"b","kind":"image","source":"pixabay","creatorName":"Ann",
         "sourceUrl":"https://pixabay/b","title":"Hills"}}
      ],
      "overlays":[
        {"start":0,"end":1,"visual":{"id":"c","kind":"image","graphic":{"kind":"chart"}}},
        {"start":0,"end":2,"visual":{"id":"d","kind":"image","source":"local","localPath":"media/d.png"}}
      ],
      "music":[
        {"start":0,"end":10,"offset":5,"track":{"source":"freesound","url":"https://m/t.mp3","author":"Bo",
         "title":"Tune"}},
        7
      ]})");
    // 1.23456 is rounded to 1.235, and a visual without a source is listed as pexels. The used
    // part of the music runs from its offset 5 to 5 + 10 = 15. The stray 7 still gets an entry,
    // with zero times and nulls, whereas a cut without phraseIndex or keyword leaves those keys
    // out.
    EXPECT_EQ(text, R"([{"kind":"cut","index":0,"start":0.0,"end":1.235,"line":3,"keyword":"sea","site":"pexels",)"
                    R"("page":null,"file":"https://p/a.jpg","creator":null,"license":"Pexels License"},)"
                    R"({"kind":"cut","index":2,"start":2.0,"end":3.0,"site":"pixabay","page":"https://pixabay/b",)"
                    R"("file":null,"creator":"Ann","license":"Pixabay Content License","title":"Hills"},)"
                    R"({"kind":"overlay","index":1,"start":0.0,"end":2.0,"site":"local","page":null,"file":null,)"
                    R"("creator":null,"license":null,"title":"your file"},)"
                    R"({"kind":"music","index":0,"start":0.0,"end":10.0,"site":"freesound","page":null,)"
                    R"("file":"https://m/t.mp3","creator":"Bo","license":null,"from":5.0,"to":15.0,"title":"Tune"},)"
                    R"({"kind":"music","index":1,"start":0.0,"end":0.0,"site":null,"page":null,"file":null,)"
                    R"("creator":null,"license":null,"from":0.0,"to":0.0}])");
    // The same document always gives the same list; anything but an object gives none.
    EXPECT_EQ(list_text(R"({"items":[{"visual":{"id":"a","kind":"image"}}]})"),
              list_text(R"({"items":[{"visual":{"id":"a","kind":"image"}}]})"));
    EXPECT_EQ(list_text("[1,2]"), "[]");
    // A member of the wrong type reads as an empty list rather than failing the document.
    EXPECT_EQ(list_text(R"({"items":5,"music":{}})"), "[]");
}

TEST(MediaList, WebClipsCarryTheUsedPartOfTheirPage) {
    struct Case {
        std::string_view fragment;
        std::optional<double> speed;
        double from, to;
    };
    // Used from 10 to 14 at offset 2.
    for (const Case c : {Case{"#t=60,90", 1.5, 62, 68}, Case{"#t=60,90", std::nullopt, 62, 66},
                         Case{"#t=60,x", 1.5, 2, 6}, Case{"", 1.5, 2, 6}}) {
        const auto visual = doc(fmt::format(
            R"({{"id":"w","kind":"video","source":"web","creatorName":"Chan","clip":{{"files":[{{"url":"https://v/c.mp4{}"}}]}}}})",
            c.fragment));
        // The start in the fragment is added to the offset: 60 + 2 = 62. Four seconds on the
        // timeline at speed 1.5 use 6 s of footage, ending at 68; without a speed they use 4 s,
        // ending at 66. With no fragment, or one that does not parse, the part is 2 to 6 and the
        // speed has no effect.
        const auto entry = media_list::visual_entry(visual.get_object(), doc("{}"), c.speed, 10, 14, 2);
        EXPECT_EQ(entry.at("channel"), "Chan") << c.fragment;
        EXPECT_DOUBLE_EQ(entry.at("from").as_double(), c.from) << c.fragment;
        EXPECT_DOUBLE_EQ(entry.at("to").as_double(), c.to) << c.fragment;
    }
    // A web picture is no video page: no channel and no used part.
    const auto picture =
        media_list::visual_entry(doc(R"({"id":"w","kind":"image","source":"web","creatorName":"C"})").get_object(),
                                 doc("{}"), std::nullopt, 0, 1, 0);
    EXPECT_FALSE(picture.contains("channel"));
    EXPECT_FALSE(picture.contains("from"));
    // at throws for an absent key, so the license has to be present and null, unlike channel and
    // from, which are left out.
    EXPECT_EQ(picture.at("license"), nullptr);
}

}  // namespace
