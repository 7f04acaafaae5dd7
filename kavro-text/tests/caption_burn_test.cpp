// Captions in the picture: the painter's placement and wrapping, and the layouts of a project's caption tracks.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json.hpp>

#include "kavro_core/json.h"
#include "kavro_core/library.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "kavro_text/captions/burn.h"
#include "kavro_text/captions/files.h"
#include "kavro_text/captions/track.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_text/live.h"
#include "support.h"

namespace kavro_text::captions::burn {
namespace {

namespace json = kavro_core::json;

struct Ink {
    std::int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;  // frame pixels, inclusive
    bool white = false, black = false;
};

// Where a picture has ink, in frame pixels, and whether it holds white fill and black outline.
Ink ink_of(const kavro_render::live::LivePicture& p) {
    Ink ink;
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint8_t* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
            if (px[3] < 128) continue;
            const auto fy = static_cast<std::int32_t>(y) + p.y, fx = static_cast<std::int32_t>(x) + p.x;
            ink.top = std::min(ink.top, fy);
            ink.bottom = std::max(ink.bottom, fy);
            ink.left = std::min(ink.left, fx);
            ink.right = std::max(ink.right, fx);
            ink.white = ink.white || (px[0] > 240 && px[1] > 240 && px[2] > 240);
            ink.black = ink.black || (px[0] < 15 && px[1] < 15 && px[2] < 15);
        }
    return ink;
}

TEST(PaintPage, WhiteOutlinedWordsCentredLowInTheFrame) {
    const auto p = paint_page(test::test_book(), "Hello there", 1920, 1080);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->rgba.size(), std::size_t{p->width} * p->height * 4);
    const Ink ink = ink_of(*p);
    EXPECT_TRUE(ink.white && ink.black);
    // One line of a 65 px font centred at 82 % of the height, the words centred across.
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 0.82 * 1080, 12);
    EXPECT_LT(ink.bottom - ink.top, 90);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 960, 4);

    // Portrait: higher up, and a long page wraps into lines no wider than 86 % of the frame.
    const auto tall = paint_page(test::test_book(),
                                 "This caption is far too long to stand on one line of a narrow frame", 1080, 1920);
    ASSERT_TRUE(tall);
    const Ink t = ink_of(*tall);
    EXPECT_NEAR((t.top + t.bottom) / 2.0, 0.66 * 1920, 20);
    EXPECT_GT(t.bottom - t.top, 2 * 65);
    EXPECT_LE(t.right - t.left, 0.86 * 1080 + 2 * 0.08 * 65 + 2);

    EXPECT_FALSE(paint_page(test::test_book(), " \n ", 1920, 1080));
    EXPECT_FALSE(paint_page(test::test_book(), "Hi", 0, 1080));
    EXPECT_FALSE(paint_page(nullptr, "Hi", 1920, 1080));
}

TEST(PagePictures, PaintsAPageOnceAndKeepsTheLatestWithinItsBudget) {
    const auto book = test::test_book();
    PagePictures cache(64 << 20);
    const auto first = cache.page(book, "Hello there", 1920, 1080);
    ASSERT_TRUE(first);
    // The same page is the same picture, painted once; what `paint_page` gives.
    EXPECT_EQ(cache.page(book, "Hello there", 1920, 1080), first);
    EXPECT_EQ(cache.paints(), 1U);
    EXPECT_EQ(cache.hits(), 1U);
    const auto direct = paint_page(book, "Hello there", 1920, 1080);
    ASSERT_TRUE(direct);
    EXPECT_EQ(first->rgba, direct->rgba);
    EXPECT_EQ(std::tie(first->x, first->y, first->width, first->height),
              std::tie(direct->x, direct->y, direct->width, direct->height));

    // Another text or another frame size is another picture; a blank page is kept as showing nothing.
    const auto other = cache.page(book, "Hello where", 1920, 1080);
    const auto smaller = cache.page(book, "Hello there", 960, 540);
    ASSERT_TRUE(other && smaller);
    EXPECT_NE(other->rgba, first->rgba);
    EXPECT_EQ(smaller->width, 960U);
    EXPECT_FALSE(cache.page(book, "  ", 1920, 1080));
    EXPECT_FALSE(cache.page(book, "  ", 1920, 1080));
    EXPECT_EQ(cache.paints(), 4U);
    EXPECT_EQ(cache.size(), 4U);

    // A budget of two 1080p pages keeps the two used last; a picture handed out stays valid when it goes.
    const std::size_t page_bytes = first->rgba.size();
    ASSERT_EQ(other->rgba.size(), page_bytes);
    EXPECT_EQ(cache.page(book, "Hello there", 1920, 1080), first);  // used again: the small one is now the oldest
    EXPECT_EQ(cache.page(book, "Hello where", 1920, 1080), other);
    cache.set_budget(2 * page_bytes + page_bytes / 8);
    EXPECT_LE(cache.bytes(), 2 * page_bytes + page_bytes / 8);
    EXPECT_EQ(cache.page(book, "Hello there", 1920, 1080), first);
    EXPECT_EQ(cache.page(book, "Hello where", 1920, 1080), other);
    const auto paints = cache.paints();
    EXPECT_NE(cache.page(book, "Hello there", 960, 540), smaller);  // it went: painted again
    EXPECT_EQ(cache.paints(), paints + 1);
    EXPECT_EQ(smaller->width, 960U);

    cache.set_budget(0);
    EXPECT_EQ(cache.size(), 0U);
    EXPECT_EQ(cache.bytes(), 0U);
    EXPECT_TRUE(cache.page(book, "Hello there", 1920, 1080));
    EXPECT_EQ(cache.size(), 0U);
}

json::Value heard(std::initializer_list<std::tuple<const char*, double, double>> words) {
    json::Array out;
    for (const auto& [t, s, e] : words) out.push_back(json::Object{{"t", t}, {"s", s}, {"e", e}});
    return json::Object{{"words", out}};
}

TEST(ShownLayouts, EveryTrackThatIsOnWithItsPagesAndTexts) {
    kavro_core::model::Project p;
    p.duration = 10;
    json::Object main{{"on", true}, {"template", "plain"}};
    main["heard"] = heard({{"Hello", 0.5, 0.9}, {"there.", 1.0, 1.4}, {"Bye.", 3.0, 3.2}});
    json::Object de{{"on", true}, {"template", "plain"}};
    de["heard"] = heard({{"Hallo.", 0.5, 0.9}});
    json::Object fr{{"on", false}, {"template", "plain"}};
    fr["heard"] = heard({{"Salut.", 0.5, 0.9}});
    json::Array languages;
    languages.push_back(json::Object{{"lang", "fr"}, {"captions", fr}});
    languages.push_back(json::Object{{"lang", "de"}, {"captions", de}});
    p.options.extra["captions"] = main;
    p.options.extra["captionLanguages"] = languages;

    const auto shown = shown_layouts(p);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0].id, "captions");
    EXPECT_EQ(shown[1].id, "captions:de");
    const auto& layout = dynamic_cast<const PageLayout&>(*shown[0].layout);
    EXPECT_EQ(layout.texts(), (std::vector<std::string>{"Hello there.", "Bye."}));
    ASSERT_EQ(layout.pages().size(), 2U);
    EXPECT_DOUBLE_EQ(layout.pages()[0].start, 0.5);
    EXPECT_EQ(layout.page_at(2.0), std::nullopt);
    EXPECT_EQ(layout.page_at(3.1), 1U);

    // Equal tracks give equal payloads and forms; a changed word changes both.
    EXPECT_TRUE(captions_of_track(p, 0)->equals(layout));
    EXPECT_EQ(captions_of_track(p, 0)->text_form(), layout.text_form());
    main["heard"] = heard({{"Hello", 0.5, 0.9}, {"where.", 1.0, 1.4}, {"Bye.", 3.0, 3.2}});
    p.options.extra["captions"] = main;
    EXPECT_FALSE(captions_of_track(p, 0)->equals(layout));
    EXPECT_NE(captions_of_track(p, 0)->text_form(), layout.text_form());

    main["on"] = false;
    p.options.extra["captions"] = main;
    EXPECT_EQ(captions_of_track(p, 0), nullptr);
    EXPECT_EQ(shown_layouts(p).size(), 1U);
}

// Told from the project alone: words on a track that is on (the main one or a language), else none to burn, and then
// no layouts either.
TEST(ShownLayouts, AnyWordsToBurnWhenATrackThatIsOnHasWords) {
    const auto with = [](bool main_on, bool language_on, bool words) {
        kavro_core::model::Project p;
        p.duration = 10;
        const auto said = words ? heard({{"Hello.", 0.5, 0.9}}) : heard({});
        json::Object main{{"on", main_on}, {"template", "plain"}};
        main["heard"] = said;
        json::Object de{{"on", language_on}, {"template", "plain"}};
        de["heard"] = said;
        json::Array languages;
        languages.push_back(json::Object{{"lang", "de"}, {"captions", de}});
        p.options.extra["captions"] = main;
        p.options.extra["captionLanguages"] = languages;
        return p;
    };
    const struct {
        bool main_on, language_on, words, any;
    } cases[] = {
        {true, false, true, true}, {false, true, true, true}, {false, false, true, false}, {true, true, false, false}};
    for (const auto& c : cases) {
        const auto p = with(c.main_on, c.language_on, c.words);
        SCOPED_TRACE(fmt::format("main {} language {} words {}", c.main_on, c.language_on, c.words));
        EXPECT_EQ(any_words_to_burn(p), c.any);
        EXPECT_EQ(!shown_layouts(p).empty(), c.any);
    }
    EXPECT_FALSE(any_words_to_burn(kavro_core::model::Project{}));
}

}  // namespace
}  // namespace kavro_text::captions::burn

namespace kavro_text::captions::burn {
namespace {

// A karaoke template: the spoken words yellow, the words still to come white.
const boost::json::value& karaoke_item() {
    static const boost::json::value item =
        kavro_core::json::parse(R"({"template":{"id":"kara","text":{"fontFamily":"DejaVu Sans",
        "fontWeight":400,"sizeVmin":8,"lineHeight":1.2,"fill":"#FFE600"},"upcoming":{"fill":"#FFFFFF"},
        "layout":{"splitters":[],"maxLines":2,"minPageMs":800,"maxPageMs":5000,"holdAfterMs":150,
        "bridgeGapsUnderMs":300,"punctuation":"keep"},"highlight":{"mode":"karaoke"},
        "position":{"perAspect":{"16:9":{"yPct":50,"maxWidthPct":80},"9:16":{"yPct":50,"maxWidthPct":80}}}}})")
            .value();
    return item;
}

// The text world of the test fonts with the karaoke template in its caption library, for the test's life.
struct KaraokeWorld {
    KaraokeWorld() {
        auto world = live::TextWorld{test::test_book()};
        world.captions = std::make_shared<const templates::CaptionLibrary>(
            templates::CaptionLibrary::of({{"caption", "", "builtin", &karaoke_item(), std::string_view("kara")}}));
        live::set_world(std::make_shared<const live::TextWorld>(world));
    }
    KaraokeWorld(const KaraokeWorld&) = delete;
    KaraokeWorld& operator=(const KaraokeWorld&) = delete;
    ~KaraokeWorld() { live::set_world(nullptr); }
};

// The shown layout of a project of 10 s whose main captions are stored as `stored`.
std::shared_ptr<const PageLayout> main_track_of(const json::Value& stored) {
    kavro_core::model::Project p;
    p.duration = 10;
    p.options.extra["captions"] = stored;
    return captions_of_track(p, 0);
}

// A track naming a library template is drawn in it: a karaoke page changes as its words are spoken and is drawn at
// the frame's time, while a plain page is drawn once at its start; the track's own colour reaches the picture.
TEST(ShownLayouts, TracksDrawInTheirTemplate) {
    const KaraokeWorld world;

    kavro_core::model::Project p;
    p.duration = 10;
    json::Object settings{{"on", true}, {"template", "kara"}, {"y", 30}};
    settings["heard"] = heard({{"One", 0.0, 0.5}, {"two", 0.5, 1.0}, {"three", 1.0, 1.5}});
    p.options.extra["captions"] = settings;
    const auto kara = captions_of_track(p, 0);
    ASSERT_TRUE(kara);
    ASSERT_EQ(kara->pages().size(), 1U);
    EXPECT_DOUBLE_EQ(kara->draw_time(0, 0.75, 640, 360), 0.75);
    kavro_render::live::LiveDraw at;
    at.frame = {640, 360};
    at.t = 0.25;
    const auto early = kara->shared_picture(at);
    at.t = 1.25;
    const auto late = kara->shared_picture(at);
    ASSERT_TRUE(early && late);
    EXPECT_NE(early->rgba, late->rgba);
    EXPECT_NEAR(early->y + early->height / 2.0, 0.3 * 360, 40);  // the track's own placement

    settings["template"] = "unknown";  // falls back to the plain template
    p.options.extra["captions"] = settings;
    const auto plain = captions_of_track(p, 0);
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->draw_time(0, 0.75, 640, 360), plain->pages()[0].start);
    EXPECT_FALSE(plain->equals(*kara));
}

TEST(ShownLayouts, ACaptionPaintsInTheColourThePersonGaveIt) {
    live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld{test::test_book()}));
    struct Reset {
        ~Reset() { live::set_world(nullptr); }
    } reset;
    // Two captions of the heard words, as the Captions tab stores them when the second is given its own colour.
    const std::vector<TimedWord> base = {{"One", 0.0, 0.5}, {"two", 0.5, 1.0}, {"three", 1.0, 1.5}, {"four", 1.5, 2.0}};
    track_words::CaptionWords words;
    words.push(base[0], true, true);
    words.push(base[1], true, false);
    words.push(base[2], true, true, track_words::CaptionLook{"#00C000", std::nullopt});
    words.push(base[3], true, false);
    json::Object start{{"on", true}, {"template", "plain"}};
    start["heard"] = heard({{"One", 0.0, 0.5}, {"two", 0.5, 1.0}, {"three", 1.0, 1.5}, {"four", 1.5, 2.0}});
    const json::Value plain_settings = start;
    const auto stored = track_words::with_words(&plain_settings, base, words, true);
    ASSERT_TRUE(stored);
    const auto track = main_track_of(*stored);
    ASSERT_TRUE(track);
    ASSERT_EQ(track->pages().size(), 2U);
    auto green_at = [&](const std::shared_ptr<const PageLayout>& track, double t) {
        kavro_render::live::LiveDraw at;
        at.frame = {320, 180};
        at.t = t;
        const auto picture = track->shared_picture(at);
        EXPECT_TRUE(picture);
        int n = 0;
        if (picture)
            for (std::size_t i = 0; i + 3 < picture->rgba.size(); i += 4) {
                const std::uint8_t* px = &picture->rgba[i];
                n += px[3] > 240 && px[0] < 12 && std::abs(px[1] - 192) < 12 && px[2] < 12 ? 1 : 0;
            }
        return n;
    };
    EXPECT_EQ(green_at(track, 0.25), 0);  // the first caption in the template's colour
    EXPECT_GT(green_at(track, 1.25), 20);
    // Taking the colour away again is not answered with the page painted before.
    words.looks[2].reset();
    const auto back = main_track_of(*track_words::with_words(&plain_settings, base, words, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(green_at(back, 1.25), 0);
}

// The template's letter case on each caption word, after its punctuation rule.
TEST(TrackInput, WordsTakeTheTemplatesLetterCase) {
    const struct Case {
        const char* letter_case;
        std::string text, want;
    } cases[] = {
        {"title", "hello-world", "Hello-World"},
        {"title", "(new", "(New"},
        {"title", "YORK)", "York)"},
        {"title", "o'neil", "O'Neil"},
        {"title", "don't", "Don'T"},
        {"title", "don\u2019t", "Don\u2019t"},
        {"title", "\u201cyes", "\u201cYes"},
        {"title", "\u00e9t\u00e9", "\u00c9t\u00e9"},
        {"title", "42nd", "42nd"},
        {"upper", "stra\u00dfe", "STRASSE"},
        {"lower", "\u00c9T\u00c9", "\u00e9t\u00e9"},
        {"none", "MiXeD", "MiXeD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.letter_case);
        auto look = *templates::plain_template();
        look.text.letter_case = c.letter_case;
        look.layout.punctuation = "keep";
        const auto input = track::track_input(std::vector<TimedWord>{{c.text, 0.0, 1.0}}, std::nullopt, look, 5.0);
        ASSERT_EQ(input.words.size(), 1U);
        EXPECT_EQ(input.words[0].text, c.want);
    }
}

// A caption's own colours take the place the track's colour settings take in its template: in karaoke the text
// colour is the colour of the words still to come and the highlight that of the spoken words.
TEST(PageLooks, EachPairOfColoursResolvesOnceAsTheTracksColoursWould) {
    const auto library =
        templates::CaptionLibrary::of({{"caption", "", "builtin", &karaoke_item(), std::string_view("kara")}});
    using Look = std::optional<track_words::CaptionLook>;
    const Look green = track_words::CaptionLook{"#00C000", std::nullopt};
    const Look both = track_words::CaptionLook{"#00C000", "#FF00FF"};
    const std::vector<Look> looks = {green, green, {}, both, green};
    struct Case {
        const char* template_id;
        std::string fill_of_green, fill_of_both;                   // the words' fill
        std::optional<std::string> upcoming_green, upcoming_both;  // the words still to come
    };
    const Case cases[] = {
        {"kara", "#FFE600", "#FF00FF", "#00C000", "#00C000"},
        {"plain", "#00C000", "#00C000", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.template_id);
        settings::CaptionSettings s;
        s.on = true;
        s.template_id = c.template_id;
        const auto own = track::page_looks(s, looks, library);
        ASSERT_EQ(own.templates.size(), 2U) << "green once, green with a highlight once";
        EXPECT_EQ(own.of_word, (std::vector<std::optional<std::size_t>>{0, 0, std::nullopt, 1, 0}));
        EXPECT_EQ(own.templates[0].text.fill, c.fill_of_green);
        EXPECT_EQ(own.templates[1].text.fill, c.fill_of_both);
        auto upcoming = [](const types::CaptionTemplate& t) { return t.upcoming ? t.upcoming->fill : std::nullopt; };
        EXPECT_EQ(upcoming(own.templates[0]), c.upcoming_green);
        EXPECT_EQ(upcoming(own.templates[1]), c.upcoming_both);
        EXPECT_EQ(own.templates[0].text.size_vmin, settings::resolve_template(s, library).text.size_vmin)
            << "only the colours differ from the track's template";
    }
    settings::CaptionSettings s;
    s.template_id = "plain";
    EXPECT_EQ(track::page_looks(s, {}, library), track::PageLooks{}) << "no looks, no page templates";
}

// Pages take the template of the look that reaches their first word, shared between pages of one look; a layout
// made again after the look went draws the page in the track's template again.
TEST(PageLooks, PagesOfAColouredCaptionAreDrawnInItsTemplate) {
    const auto book = test::test_book();
    auto input = track::track_input(
        std::vector<TimedWord>{
            {"One", 0.0, 0.5}, {"two", 0.5, 1.0}, {"three", 1.0, 1.5}, {"four", 1.5, 2.0}, {"five", 2.0, 2.5}},
        std::vector<bool>{true, false, true, true, true}, *templates::plain_template(), 10.0);
    auto green = input.look;
    green.text.fill = "#00C000";
    input.page_looks.templates = {green};
    input.page_looks.of_word = {std::nullopt, std::nullopt, 0, 0, std::nullopt};
    const auto coloured = std::make_shared<const track::TrackInput>(input);
    track::LayoutCache cache(4);
    const auto laid = cache.get(coloured, track::input_key(*coloured), book, 640, 360);
    ASSERT_TRUE(laid);
    ASSERT_EQ(laid->pages.size(), 4U);
    const std::vector<bool> want = {false, true, true, false};
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(laid->pages[k].look != nullptr, want[k]);
        EXPECT_EQ(laid->look_of(laid->pages[k]).text.fill, want[k] ? "#00C000" : laid->look->text.fill);
    }
    EXPECT_EQ(laid->pages[1].look, laid->pages[2].look) << "one template for one look";

    // The same words without the look: laid out again from the coloured layout, no page keeps it.
    input.page_looks = {};
    const auto plain = std::make_shared<const track::TrackInput>(input);
    const auto again = cache.get(plain, track::input_key(*plain), book, 640, 360);
    ASSERT_TRUE(again);
    EXPECT_NE(track::input_key(*plain), track::input_key(*coloured));
    for (const auto& page : again->pages) EXPECT_EQ(page.look, nullptr);
}

// Words whose times were spread over a cue from a caption file are not the voice's own: a karaoke page marks no
// spoken word then, and shows one still picture; the voice's own times mark them.
TEST(ShownLayouts, OnlyWordsWithTheVoicesOwnTimesAreMarkedAsSpoken) {
    const KaraokeWorld world;
    const json::Value start = json::Object{{"on", true}, {"template", "kara"}};
    const auto from_file = track_words::srt_words(std::vector<files::Cue>{{0.0, 1.5, "One two three"}}, 10);
    struct Case {
        const char* name;
        bool exact;
        bool still;
    };
    for (const Case c : {Case{"spread over a cue", false, true}, Case{"the voice's own", true, false}}) {
        SCOPED_TRACE(c.name);
        auto words = from_file;
        std::fill(words.exact.begin(), words.exact.end(), c.exact);
        const auto stored = track_words::with_words(&start, {}, words, true);
        ASSERT_TRUE(stored);
        const auto track = main_track_of(*stored);
        ASSERT_TRUE(track);
        ASSERT_EQ(track->pages().size(), 1U);
        EXPECT_EQ(track->draw_time(0, 0.75, 640, 360) == track->pages()[0].start, c.still);
    }
}

kavro_core::model::Item cut(double start, double end, bool picture, const char* overlay, double lead_in) {
    kavro_core::model::Item item;
    item.start = start;
    item.end = end;
    if (picture) item.edit_shot().visual = kavro_core::model::Visual{"v", "image", {}};
    if (overlay != nullptr) json::set(item.extra, "overlay", json::parse(overlay).value());
    if (lead_in > 0) json::set(item.extra, "transitionIn", json::Object{{"type", "fade"}, {"duration", lead_in}});
    return item;
}

// Cards on the main line lift the captions above them while they show, on every picture size.
TEST(ShownLayouts, CaptionsKeepAboveTheMainLinesCards) {
    live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld{test::test_book()}));
    struct Reset {
        ~Reset() { live::set_world(nullptr); }
    } reset;
    kavro_core::model::Project p;
    p.duration = 6;
    p.items = kavro_core::lists::List<kavro_core::model::Item>(std::vector<kavro_core::model::Item>{
        cut(0, 2, true, nullptr, 0),
        cut(2, 4, true, R"({"big":"42%","label":"of people"})", 0.4),
        cut(4, 6, false, R"({"big":"7","label":""})", 0.2),
        cut(6, 8, false, R"({"big":"7"})", 0.6),
    });
    const auto cuts = track::number_cuts(p);
    struct Want {
        double start, end;
        bool visual;
        std::optional<std::string> label;
        double in, next_in;
    };
    const Want want[] = {{2, 4, true, "of people", 0.4, 0.2},
                         {4, 6, false, std::nullopt, 0.2, 0.6},
                         {6, 8, false, std::nullopt, 0.6, 0}};
    ASSERT_EQ(cuts.size(), 3U);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cuts[i], (layout::NumberCut{want[i].start, want[i].end, want[i].visual, want[i].label, want[i].in,
                                              want[i].next_in}));
    }

    json::Object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = heard({{"Before", 0.2, 0.8},
                               {"the", 0.9, 1.2},
                               {"card.", 1.3, 1.6},
                               {"Over", 2.5, 2.9},
                               {"the", 3.0, 3.2},
                               {"card.", 3.3, 3.6}});
    p.options.extra["captions"] = settings;
    const auto track = captions_of_track(p, 0);
    ASSERT_TRUE(track);
    for (const auto& [w, h] : {std::pair{640u, 360u}, std::pair{360u, 640u}}) {
        SCOPED_TRACE(w);
        kavro_render::live::LiveDraw at;
        at.frame = {w, h};
        at.t = 0.5;
        const auto before = track->shared_picture(at);
        at.t = 3.1;
        const auto over = track->shared_picture(at);
        ASSERT_TRUE(before && over);
        // A card with a picture and a label reaches up to 80 % of the height less 18 % of the shorter side.
        const double zone_top = 0.8 * h - 0.18 * std::min(w, h);
        EXPECT_LE(over->y + static_cast<double>(over->height), zone_top + 1);
        EXPECT_LT(over->y, before->y);
    }
}

// A track naming a text look of the library's "text" items paints its pages in that look.
TEST(ShownLayouts, TracksPaintInTheTextLookTheyName) {
    kavro_core::library::Library library;
    kavro_core::library::KeptItem red;
    red.kind = "text";
    red.name = "Red";
    red.group = "glow";
    red.app_id = "red-look";
    red.data = json::parse(R"({"kind":"style","look":{"fill":{"kind":"solid","color":"#ff0000"}}})").value();
    library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(red));
    live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld::of(test::test_book(), library)));
    struct Reset {
        ~Reset() { live::set_world(nullptr); }
    } reset;
    ASSERT_TRUE(live::world()->text_look("red-look"));

    kavro_core::model::Project p;
    p.duration = 4;
    json::Object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = heard({{"Red", 0.2, 0.6}, {"words", 0.7, 1.2}});
    auto reds = [&](std::string_view look) {
        settings["textLook"] = look;
        p.options.extra["captions"] = settings;
        const auto track = captions_of_track(p, 0);
        EXPECT_TRUE(track);
        kavro_render::live::LiveDraw at;
        at.frame = {640, 360};
        at.t = 0.9;
        const auto picture = track ? track->shared_picture(at) : nullptr;
        EXPECT_TRUE(picture);
        int n = 0;
        for (std::size_t i = 0; picture && i < picture->rgba.size(); i += 4)
            n += picture->rgba[i] > 200 && picture->rgba[i + 1] < 60 && picture->rgba[i + 3] > 200 ? 1 : 0;
        return n;
    };
    EXPECT_GT(reds("red-look"), 100);
    EXPECT_EQ(reds("no-such-look"), 0);  // drawn plainly, white
}

// A template with its own page entrance and exit keeps its page drawn once it has come in: a frame at rest draws
// the page as the same template without transitions draws it, however the page comes in.
TEST(ShownLayouts, APageThatCameInIsDrawnAtRest) {
    struct Case {
        const char* what;
        const char* id;
        const char* animation;
    };
    const Case cases[] = {
        {"no transitions", "still", R"({})"},
        {"fade in and out", "fading",
         R"({"in":{"type":"fade","durationMs":250},"out":{"type":"fade","durationMs":200}})"},
        {"pop in", "popping", R"({"in":{"type":"pop","durationMs":220,"fromScale":0.6,"easing":"spring"}})"},
        {"slide in", "sliding", R"({"in":{"type":"slide","durationMs":300,"distanceEm":1}})"},
    };
    // The ink of a picture: how many pixels it covers, and its middle in the frame.
    struct Ink {
        std::size_t covered = 0;
        double x = 0, y = 0;
    };
    std::optional<Ink> plain;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = kavro_core::json::parse(fmt::format(
                                                      R"({{"template":{{"id":"{}","text":{{"fontFamily":"DejaVu Sans",
        "fontWeight":400,"sizeVmin":8,"lineHeight":1.2,"fill":"#FFFFFF"}},"animation":{},
        "layout":{{"splitters":[],"maxLines":2,"minPageMs":800,"maxPageMs":5000,"holdAfterMs":150,
        "bridgeGapsUnderMs":300,"punctuation":"keep"}},"highlight":{{"mode":"none"}},
        "position":{{"perAspect":{{"16:9":{{"yPct":50,"maxWidthPct":80}},"9:16":{{"yPct":50,"maxWidthPct":80}}}}}}}}}})",
                                                      c.id, c.animation))
                              .value();
        auto world = live::TextWorld{test::test_book()};
        world.captions = std::make_shared<const templates::CaptionLibrary>(
            templates::CaptionLibrary::of({{"caption", "", "builtin", &item, std::string_view(c.id)}}));
        live::set_world(std::make_shared<const live::TextWorld>(world));
        struct Reset {
            ~Reset() { live::set_world(nullptr); }
        } reset;
        const auto track = main_track_of(
            json::Object{{"on", true}, {"template", c.id}, {"heard", heard({{"One", 1.0, 1.5}, {"two", 1.5, 2.0}})}});
        ASSERT_TRUE(track);
        ASSERT_EQ(track->pages().size(), 1U);
        const auto& page = track->pages()[0];
        ASSERT_GT(page.end - page.start, 0.8);
        // Every frame of the page's middle, as the player draws them one after another.
        std::optional<std::vector<std::uint8_t>> first;
        Ink ink;
        for (const double t : {page.start + 0.4, page.start + 0.5, (page.start + page.end) / 2}) {
            SCOPED_TRACE(t);
            kavro_render::live::LiveDraw at;
            at.frame = {640, 360};
            at.t = track->draw_time(0, t, 640, 360);
            EXPECT_GE(at.t, page.start);
            EXPECT_LE(at.t, t);
            const auto picture = track->shared_picture(at);
            ASSERT_TRUE(picture) << "the page shows";
            std::size_t inked = 0;
            for (std::size_t i = 3; i < picture->rgba.size(); i += 4) inked += picture->rgba[i] > 200 ? 1 : 0;
            EXPECT_GT(inked, 100U) << "the page shows";
            if (!first) {
                first = picture->rgba;
                ink = {inked, picture->x + picture->width / 2.0, picture->y + picture->height / 2.0};
            }
            EXPECT_EQ(picture->rgba, *first) << "the same picture on every frame at rest";
        }
        if (!plain) plain = ink;
        // At rest the page is the page without transitions: as much ink, in the same place.
        EXPECT_NEAR(static_cast<double>(ink.covered), static_cast<double>(plain->covered), plain->covered * 0.02);
        EXPECT_NEAR(ink.x, plain->x, 2);
        EXPECT_NEAR(ink.y, plain->y, 2);
    }
}

// The text world of the test fonts with one caption animation item of the library (its id and JSON), for the
// guard's life.
struct WorldWithAnimation {
    WorldWithAnimation(const char* id, const char* item) {
        kavro_core::library::Library library;
        kavro_core::library::KeptItem anim;
        anim.kind = "animation";
        anim.app_id = id;
        anim.data = kavro_core::json::parse(item).value();
        library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(anim));
        live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld::of(test::test_book(), library)));
    }
    WorldWithAnimation(const WorldWithAnimation&) = delete;
    WorldWithAnimation& operator=(const WorldWithAnimation&) = delete;
    ~WorldWithAnimation() { live::set_world(nullptr); }
};

// A track's own animation choice plays a definition of the library's items: its pages move while they enter and
// are drawn once after; without a definition for the chosen id the track does not move.
TEST(ShownLayouts, TracksPlayTheirChosenAnimation) {
    const WorldWithAnimation world("anim:caption:in-pop", R"({"definition":{"id":"in-pop","type":"in","impl":"pop",
        "name":"Pop","duration":0.6,"params":{"unit":2}}})");
    ASSERT_EQ(live::world()->captions->animations().size(), 1U);

    kavro_core::model::Project p;
    p.duration = 10;
    json::Object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = heard({{"One", 1.0, 1.5}, {"two", 1.5, 2.0}, {"three", 2.0, 2.5}});
    settings["anim"] = json::Object{{"in", "in-pop"}, {"inLength", 0.8}};
    p.options.extra["captions"] = settings;
    const auto popping = captions_of_track(p, 0);
    ASSERT_TRUE(popping);
    const double start = popping->pages()[0].start;
    EXPECT_DOUBLE_EQ(popping->draw_time(0, start + 0.3, 640, 360), start + 0.3);  // the chosen length, not 0.6
    EXPECT_DOUBLE_EQ(popping->draw_time(0, start + 0.7, 640, 360), start + 0.7);
    EXPECT_DOUBLE_EQ(popping->draw_time(0, start + 0.9, 640, 360), start + 0.8) << "at rest once it has come in";
    kavro_render::live::LiveDraw at;
    at.frame = {640, 360};
    at.t = start + 0.2;
    const auto early = popping->shared_picture(at);
    at.t = start + 0.5;
    const auto later = popping->shared_picture(at);
    ASSERT_TRUE(early && later);
    EXPECT_NE(early->rgba, later->rgba);

    settings["anim"] = json::Object{{"in", "in-missing"}};
    p.options.extra["captions"] = settings;
    const auto still = captions_of_track(p, 0);
    ASSERT_TRUE(still);
    EXPECT_DOUBLE_EQ(still->draw_time(0, start + 0.3, 640, 360), start);
    EXPECT_FALSE(still->equals(*popping));
}

// A page the picture lays out is shown for as long as it lasts: rolling lines of four wide words, spoken fast, do
// not fit one line and are split in two, and the second half, held its minimum length from a later start, outlasts
// the four words' page.
TEST(ShownLayouts, EveryPageThePictureLaysIsShownForAllItsTime) {
    const WorldWithAnimation world("anim:caption:word-roll",
                                   R"({"definition":{"id":"word-roll","type":"word","impl":"rollingCaptions",
        "name":"Rolling","duration":0.5,"params":{}}})");
    kavro_core::model::Project p;
    p.duration = 10;
    json::Object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = heard({{"WWWWWWWWW", 1.0, 1.1},
                               {"WWWWWWWWW", 1.1, 1.2},
                               {"WWWWWWWWW", 1.2, 1.3},
                               {"WWWWWWWWW", 1.3, 1.4},
                               {"again", 5.0, 5.3}});
    settings["anim"] = json::Object{{"word", "word-roll"}};
    p.options.extra["captions"] = settings;
    const auto track = captions_of_track(p, 0);
    ASSERT_TRUE(track);
    std::size_t laid = 0;
    for (double t = 0.9; t < 6; t += 0.01) {
        if (!track->box_at(t, 640, 360)) continue;
        ++laid;
        EXPECT_TRUE(track->page_at(t)) << "a laid page is not shown at " << t;
    }
    EXPECT_GT(laid, 100U);
}

}  // namespace
}  // namespace kavro_text::captions::burn
