#include "kavro_core/credits.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace kavro_core;
using credits::CreditItem;

CreditItem item(std::string_view json_text) { return CreditItem::of(json::parse(json_text).value()); }

// A cut of `visual` from `start` to `end`.
CreditItem cut(std::string_view visual, double start = 0, double end = 4, std::string_view extra = "") {
    return item(fmt::format(R"({{"start":{},"end":{},"visual":{}{}}})", start, end, visual, extra));
}

constexpr std::string_view NOTHING_LINE = "No photos or videos need credits.";
const std::string PEXELS_CLIP =
    R"({"id":"p1","source":"pexels","kind":"video","creatorName":"Ann","sourceUrl":"https://pexels.com/v/1"})";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

TEST(Sites, LookupsOfTheOneTable) {
    EXPECT_EQ(credits::site_of("Pexels"), std::nullopt);
    EXPECT_EQ(credits::site_of("wikimedia"), std::nullopt);
    EXPECT_EQ(credits::site_of("unsplash"), "unsplash");
    EXPECT_EQ(credits::site_name("local"), "your files");
    EXPECT_EQ(credits::site_name("library"), "Kavro library");
    EXPECT_EQ(credits::site_name("nope"), "nope");
    EXPECT_EQ(credits::library_site_name("web"), "web");
    EXPECT_EQ(credits::library_site_name("wikimedia"), "Wikimedia Commons");
    EXPECT_EQ(credits::library_site_name("archive"), "Internet Archive");
    EXPECT_EQ(credits::library_site_name(""), "");
}

TEST(Credits, FileNameBesideTheVideo) {
    EXPECT_EQ(credits::credits_path_for("/x/Trip.MP4"), "/x/Trip credits.txt");
    EXPECT_EQ(credits::credits_path_for("/x/Song.WEBM"), "/x/Song credits.txt");
    EXPECT_EQ(credits::credits_path_for("/x/Trip.mkv"), "/x/Trip.mkv credits.txt");
    EXPECT_EQ(credits::credits_path_for("/x/"), "/x/video credits.txt");
    EXPECT_EQ(credits::credits_path_for("/x/bad\xff.mov"), "/x/video credits.txt");
}

TEST(Credits, EmptyProjectAndOneLinePerMedium) {
    EXPECT_EQ(credits::stock_credits({}), std::string(NOTHING_LINE) + "\n");
    // The same clip twice on the main track and once as an overlay; two visuals without an id.
    const auto text =
        credits::video_credits({cut(PEXELS_CLIP), cut(PEXELS_CLIP, 4, 8),
                                cut(R"({"source":"pixabay","creatorName":"Bo","sourceUrl":"https://pixabay.com/1"})"),
                                cut(R"({"source":"pixabay","creatorName":"Cy","sourceUrl":"https://pixabay.com/2"})")},
                               {cut(PEXELS_CLIP)}, {});
    EXPECT_EQ(
        lines_of(text),
        (std::vector<std::string>{
            "Photos and videos provided by Pexels (https://www.pexels.com) and Pixabay (https://pixabay.com).", "",
            "Video by Ann on Pexels: https://pexels.com/v/1", "Photo by Bo on Pixabay: https://pixabay.com/1"}));
}

TEST(Credits, LinesByKindOfSource) {
    struct Case {
        const char* name;
        std::string visual;
        std::string line;  // empty: nothing credited
    };
    const Case cases[] = {
        {"a still taken from a Pexels clip",
         R"({"id":"s","source":"local","kind":"image","frameOf":{"id":"p9","source":"pexels","creatorName":"Di",)"
         R"("sourceUrl":"https://pexels.com/v/9"}})",
         "Video by Di on Pexels: https://pexels.com/v/9"},
        {"the same still without a page",
         R"({"id":"s","source":"local","frameOf":{"id":"p9","source":"pexels","creatorName":"Di"}})", ""},
        {"a source the table does not know is named as it is",
         R"({"id":"w","source":"wikimedia","title":"Oak","creatorName":"Ed","sourceUrl":"u"})",
         "Photo by Ed on Wikimedia Commons: u"},
        {"openverse CC BY",
         R"({"id":"o","source":"openverse","creatorName":"Flo","sourceUrl":"https://x.org/o",)"
         R"("license":{"code":"by","name":"CC BY 4.0","url":"https://cc/by"}})",
         "Photo by Flo, CC BY 4.0 (https://cc/by), cropped and resized, via Openverse: https://x.org/o"},
        {"web page with www twice",
         R"({"id":"web1","source":"web","creatorName":"Gil","sourceUrl":"https://www.www.example.com/a"})",
         "Photo by Gil, licence not stated, on example.com: https://www.www.example.com/a"},
        {"web page that does not parse",
         R"({"id":"web2","source":"web","creatorName":"Hal","sourceUrl":"nope",)"
         R"("license":{"name":"CC0"}})",
         "Photo by Hal, licence as stated on the page: CC0, on the web: nope"},
        {"library item",
         R"({"id":"l1","source":"library","creatorName":"Ivy","sourceUrl":"s","license":{"name":"cc by-sa 4.0"},)"
         R"("library":{"site":"nasa","licenseUrl":"https://l"}})",
         "Photo by Ivy, cc by-sa 4.0 (https://l), on NASA: s, via the Kavro library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = lines_of(credits::stock_credits({cut(c.visual)}));
        if (c.line.empty()) {
            EXPECT_EQ(lines, (std::vector<std::string>{std::string(NOTHING_LINE)}));
        } else {
            ASSERT_GE(lines.size(), 3U);
            EXPECT_EQ(lines[2], c.line);
        }
    }
}

// The provided-by line names exactly the services whose media the project shows: the user's own footage, however
// its record is written, is credited to nobody.
TEST(Credits, ProvidedByNamesOnlyRealProviders) {
    const std::string own_imported = R"({"id":"local-1","source":"local","kind":"video","localPath":"media/a.mp4"})";
    const std::string own_linked =
        R"({"id":"local-2","kind":"video","localPath":"media/b.mp4","linkedPath":"/home/me/b.mp4"})";
    const std::string own_bare = R"({"id":"x","kind":"image","creatorName":"IMG_1.jpg"})";
    const auto stock = [](std::string_view source) {
        return fmt::format(R"({{"id":"{0}1","source":"{0}","creatorName":"Ann","sourceUrl":"https://x/{0}"}})", source);
    };
    struct Case {
        const char* name;
        std::vector<std::string> visuals;
        std::string first;  // the first line of the credits
        std::size_t lines;  // how many lines the credits have
    };
    const std::vector<Case> cases = {
        {"an imported own file", {own_imported}, std::string(NOTHING_LINE), 1},
        {"a linked own file without a source", {own_linked}, std::string(NOTHING_LINE), 1},
        {"a record without source or file names no one", {own_bare}, std::string(NOTHING_LINE), 1},
        {"Pexels", {stock("pexels")}, "Photos and videos provided by Pexels (https://www.pexels.com).", 3},
        {"Pixabay", {stock("pixabay")}, "Photos and videos provided by Pixabay (https://pixabay.com).", 3},
        {"Openverse", {stock("openverse")}, "Photos and videos provided by Openverse (https://openverse.org).", 3},
        {"NASA", {stock("nasa")}, "Photos and videos provided by NASA (https://images.nasa.gov).", 5},
        {"Unsplash",
         {stock("unsplash")},
         "Photos and videos provided by Unsplash (https://unsplash.com/?utm_source=kavro_studio&utm_medium=referral).",
         3},
        {"Internet Archive",
         {stock("archive")},
         "Photos and videos provided by Internet Archive (https://archive.org).",
         3},
        {"DVIDS", {stock("dvids")}, "Photos and videos provided by DVIDS (https://www.dvidshub.net).", 5},
        {"an older Pexels candidate without a source",
         {R"({"id":"p","creatorName":"Bo","sourceUrl":"https://www.pexels.com/photo/1"})"},
         "Photos and videos provided by Pexels (https://www.pexels.com).",
         3},
        {"own footage mixed with Pixabay",
         {own_imported, stock("pixabay"), own_linked},
         "Photos and videos provided by Pixabay (https://pixabay.com).",
         3},
        {"own footage mixed with two services",
         {stock("dvids"), own_imported, stock("pexels")},
         "Photos and videos provided by Pexels (https://www.pexels.com) and DVIDS (https://www.dvidshub.net).",
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CreditItem> items;
        for (const auto& v : c.visuals) items.push_back(cut(v));
        const auto lines = lines_of(credits::stock_credits(items));
        ASSERT_EQ(lines.size(), c.lines) << credits::stock_credits(items);
        EXPECT_EQ(lines[0], c.first);
        for (const auto& line : lines) {
            EXPECT_EQ(line.find("local"), std::string::npos) << "no line credits an own file: " << line;
        }
    }
}

TEST(Credits, ProviderOfAVisual) {
    struct Case {
        const char* visual;
        std::optional<std::string> provider;
    };
    const Case cases[] = {
        {R"({"source":"local","localPath":"media/a.mp4"})", std::nullopt},
        {R"({"localPath":"media/a.mp4"})", std::nullopt},
        {R"({"creatorName":"Me"})", std::nullopt},
        {R"({"source":"pexels"})", "Pexels"},
        {R"({"source":"archive"})", "Internet Archive"},
        {R"({"source":"web","sourceUrl":"https://www.example.com/a"})", "example.com"},
        {R"({"source":"library","library":{"site":"wikimedia"}})", "Wikimedia Commons"},
        {R"({"source":"library"})", "Kavro library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visual);
        EXPECT_EQ(credits::provider_of(json::parse(c.visual).value().as_object()), c.provider);
    }
}

TEST(Credits, NoticesAndProviders) {
    const auto openverse = cut(
        R"({"id":"o","source":"openverse","creatorName":"F","sourceUrl":"u","license":{"code":"by","name":"n","url":"v"}})");
    const auto library =
        cut(R"({"id":"l","source":"library","creatorName":"I","sourceUrl":"s","license":{"name":"cc by-sa 4.0"}})");
    const auto pexels_named =
        cut(R"({"id":"p","source":"pexels","creatorName":"P","sourceUrl":"s","license":{"name":"cc by-sa 4.0"}})");
    auto text = credits::stock_credits({openverse, library, pexels_named,
                                        cut(R"({"id":"n","source":"nasa","creatorName":"N","sourceUrl":"s"})"),
                                        cut(R"({"id":"m","made":"chatgpt"})")});
    auto lines = lines_of(text);
    EXPECT_EQ(lines[0],
              "Photos and videos provided by Pexels (https://www.pexels.com), Openverse (https://openverse.org), NASA "
              "(https://images.nasa.gov) and the Kavro library (each line names where it first came from).");
    const std::vector<std::string> notices(lines.end() - 4, lines.end());
    EXPECT_EQ(notices[0], "CC BY pictures must be credited: keep their lines in the video's description.");
    EXPECT_EQ(notices[1],
              "This video contains CC BY-SA material: share it under CC BY-SA 4.0 "
              "(https://creativecommons.org/licenses/by-sa/4.0/) and keep these credits.");
    EXPECT_EQ(notices[2], "NASA material: NASA does not endorse this video.");
    EXPECT_EQ(notices[3], "Some pictures were made with ChatGPT (OpenAI) image generation.");

    // A licence name alone sets no mark outside the library.
    EXPECT_EQ(lines_of(credits::stock_credits({pexels_named})).size(), 3U) << "no notices";
}

TEST(Credits, WebClipUseNotes) {
    EXPECT_EQ(credits::uses_words({{3.4, 9.2}}, 60), " (1:03\u20131:10 used, no sound)");
    const std::string clip =
        R"({"id":"c","source":"web","kind":"video","creatorName":"K","sourceUrl":"https://v.com/x",)"
        R"("clip":{"files":[{"url":"https://v.com/f.mp4#t=60,90"}]}})";
    const auto text = credits::stock_credits(
        {cut(clip, 0, 5, R"(,"videoOffset":3)"), cut(clip, 10, 12, R"(,"videoOffset":0,"speed":2)")});
    EXPECT_NE(text.find("https://v.com/x (1:03\u20131:08, 1:00\u20131:04 used, no sound)"), std::string::npos) << text;
    const std::string odd = R"({"id":"d","source":"web","kind":"video","creatorName":"K","sourceUrl":"u",)"
                            R"("clip":{"files":[{"url":"f#t=60,x"}]}})";
    EXPECT_EQ(lines_of(credits::stock_credits({cut(odd)}))[2], "Video by K, licence not stated, on the web: u")
        << "a range that is not numbers gives no note";
}

TEST(Credits, MusicAndAnimatedEmoji) {
    const auto music = json::parse(R"([
        {"track":{"source":"freesound","title":"Rain","author":"","url":"a","license":{"name":"CC0","url":"c"}}},
        {"track":{"source":"jamendo","title":"Twice","url":"a","license":{"name":"x","url":"y"}}},
        {"track":{"source":"file","title":"Mine","url":"b","license":{"name":"x","url":"y"}}},
        {"track":{"source":"file","from":"Bandcamp","title":"Bought","author":"Zed","page":"p","url":"z",)"
                                   R"("license":{"name":"L","url":"M"}}},
        {"track":{"source":"jamendo","title":"No licence","url":"q"}},
        7
    ])")
                           .value()
                           .as_array();
    const auto credits_of = credits::music_credits(music);
    ASSERT_EQ(credits_of.size(), 2U);
    EXPECT_EQ(credits_of[0], (credits::MusicCredit{"Rain", "unknown", "a", "CC0", "c", "Freesound"}));
    EXPECT_EQ(credits_of[1].site, "Bandcamp");
    const auto emoji = cut(R"({"id":"e","source":"local","graphic":{"kind":"animated","set":"noto"}})");
    const auto text = credits::video_credits({}, {emoji, emoji}, credits_of);
    EXPECT_EQ(text, std::string(NOTHING_LINE) +
                        "\n\nMusic:\n\"Rain\" by unknown, CC0 (c), from Freesound: a\n\"Bought\" by Zed, L (M), from "
                        "Bandcamp: p\n\nAnimated emoji: Noto Emoji animations by Google, CC BY 4.0 "
                        "(https://creativecommons.org/licenses/by/4.0/): "
                        "https://googlefonts.github.io/noto-emoji-animation/\n");
}

}  // namespace
