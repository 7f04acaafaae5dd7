#include "kavro_core/recording/screen.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace screen_test {

using namespace kavro_core::recording::screen;
namespace json = kavro_core::json;

std::optional<ScreenLook> read(const std::string& text) { return look_of(boost::json::parse(text).as_object()); }

TEST(ScreenLookRead, MissingKeysTakeDefaultsAndNumbersAreClamped) {
    EXPECT_FALSE(read(R"({})"));
    EXPECT_FALSE(read(R"({"screen": 3})"));
    const auto plain = read(R"({"screen": {}})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, ScreenLook{});
    EXPECT_EQ(plain->frame.background, Backdrop(BackdropGradient{"dusk"}));
    EXPECT_EQ(plain->pointer.size, 1.5);
    EXPECT_EQ(plain->keys.show, KeysMode::Off);

    struct Case {
        const char* screen;
        ScreenLook expected;
    };
    auto with = [](auto change) {
        ScreenLook l;
        change(l);
        return l;
    };
    const Case cases[] = {
        {R"({"pointer": {"size": 9, "smooth": -5, "click": "sparkle", "blur": 1, "own": false}})",
         with([](ScreenLook& l) {
             l.pointer.size = 4;
             l.pointer.smooth = 0;
             l.pointer.click = "sparkle";
             l.pointer.own = false;
         })},
        {R"({"pointer": {"size": 0.1}, "keys": {"size": 3, "show": "all", "place": "top", "style": "neon"}})",
         with([](ScreenLook& l) {
             l.pointer.size = 0.5;
             l.keys = {KeysMode::All, 2, "top", "dark"};
         })},
        {R"({"pointer": {"size": "2"}, "keys": {"show": "shortcuts", "style": "light", "place": "left"}})",
         with([](ScreenLook& l) {
             l.keys = {KeysMode::Shortcuts, 1, "bottom", "light"};
         })},
        {R"({"frame": {"on": true, "padding": 45, "device": "phone", "background": {"kind": "color", "color": "#0aFf10"}}})",
         with([](ScreenLook& l) {
             l.frame.on = true;
             l.frame.padding = 30;
             l.frame.background = RGB{10, 255, 16};
         })},
        {R"({"frame": {"device": "laptop", "background": {"kind": "color", "color": "#abc"}}})",
         with([](ScreenLook& l) {
             l.frame.device = "laptop";
             l.frame.background = RGB{30, 31, 34};
         })},
        {R"({"frame": {"background": {"kind": "wallpaper", "id": "nope"}}})", ScreenLook{}},
        {R"({"frame": {"background": {"id": "aurora"}}})", ScreenLook{}},
        {R"({"frame": {"background": {"kind": "wallpaper", "id": "aurora"}}})",
         with([](ScreenLook& l) { l.frame.background = BackdropWallpaper{"aurora"}; })},
        {R"({"frame": {"background": {"kind": "gradient", "id": "ocean"}, "shadow": 101, "corners": "x"}})",
         with([](ScreenLook& l) {
             l.frame.background = BackdropGradient{"ocean"};
             l.frame.shadow = 100;
         })},
        {R"({"frame": {"background": {"kind": "image", "image": {"id": "v1", "path": "a.png"}}}})",
         with([](ScreenLook& l) {
             l.frame.background = BackdropImage{boost::json::parse(R"({"id": "v1", "path": "a.png"})").as_object()};
         })},
        {R"({"frame": {"background": {"kind": "image", "image": {"path": "a.png"}}}})", ScreenLook{}},
        {R"({"frame": {"background": {"kind": "blur"}}, "zooms": [{"id": "z", "start": 1, "end": 2}]})",
         with([](ScreenLook& l) {
             l.frame.background = BackdropBlur{};
             kavro_core::recording::zoom::Zoom z;
             z.id = "z";
             z.start = 1;
             z.end = 2;
             l.zooms = std::vector<kavro_core::recording::zoom::Zoom>{z};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const auto look = read(std::string(R"({"screen": )") + c.screen + "}");
        ASSERT_TRUE(look);
        EXPECT_EQ(*look, c.expected);
    }
}

TEST(ScreenLookWrite, FixedKeyOrderRoundingAndReadBack) {
    ScreenLook l = new_look({}, false, KeysMode::Shortcuts, true);
    l.pointer.size = 1.125;
    l.pointer.smooth = 49.5;
    l.pointer.click = "sparkle";
    l.keys.size = 1.234;
    l.frame.device = "browser";
    l.frame.background = RGB{0xab, 0x0c, 0xff};
    EXPECT_EQ(json::to_text(look_json(l)),
              R"({"zooms":[],"pointer":{"show":false,"size":1.13,"smooth":50,"click":"ring","blur":true,)"
              R"("hideIdle":false,"hideZoomed":false,"sway":false,"loopBack":false,"own":true},)"
              R"("keys":{"show":"shortcuts","size":1.23,"place":"bottom","style":"dark"},)"
              R"("frame":{"on":true,"background":{"kind":"color","color":"#AB0CFF"},"padding":8,"corners":20,)"
              R"("shadow":55,"device":"browser"}})");

    json::Object item;
    item["screen"] = look_json(l);
    const auto back = look_of(item);
    ASSERT_TRUE(back);
    ScreenLook expected = l;
    expected.pointer.size = 1.13;
    expected.pointer.smooth = 50;
    expected.pointer.click = "ring";
    expected.keys.size = 1.23;
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(json::to_text(look_json(ScreenLook{}).at("frame")),
              R"({"on":false,"background":{"kind":"gradient","id":"dusk"},"padding":8,"corners":20,"shadow":55,)"
              R"("device":null})");
}

TEST(ScreenLookCatalogues, NamesColoursAndHexTexts) {
    EXPECT_EQ(gradients().size(), 12u);
    EXPECT_EQ(wallpapers().size(), 12u);
    ASSERT_TRUE(gradient("dusk"));
    EXPECT_EQ(gradient("dusk")->start, (RGB{0x5B, 0x2A, 0x86}));
    EXPECT_EQ(gradient("graphite")->angle, 135);
    EXPECT_FALSE(gradient("Dusk"));
    EXPECT_FALSE(gradient("aurora"));
    ASSERT_TRUE(wallpaper("pastel"));
    EXPECT_EQ(wallpaper("pastel")->style, "mesh");
    EXPECT_EQ(wallpaper("pastel")->colours[2], (RGB{0xFE, 0xF3, 0xC7}));
    struct Case {
        const char* text;
        std::optional<RGB> rgb;
    };
    const Case cases[] = {{"#1E1F22", RGB{30, 31, 34}}, {"#abcdef", RGB{0xab, 0xcd, 0xef}}, {"#abc", std::nullopt},
                          {"#11223344", std::nullopt},  {"112233", std::nullopt},           {" #112233", std::nullopt},
                          {"#11223g", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex(c.text), c.rgb);
    }
}

TEST(CameraBubble, SettingsAndPlaces) {
    EXPECT_FALSE(camera_of(boost::json::parse(R"({})").as_object()));
    EXPECT_EQ(camera_of(boost::json::parse(R"({"camera": {"margin": 25, "shrink": false}})").as_object()),
              (CameraLook{false, 20}));
    EXPECT_EQ(camera_of(boost::json::parse(R"({"camera": {"margin": "2"}})").as_object()), CameraLook{});
    EXPECT_EQ(json::to_text(camera_json({true, 4.5})), R"({"shrink":true,"margin":5})");

    // 200 × 100 bubble on 1000 × 500 with 4 %: the gap is 20 pixels.
    struct Case {
        const char* place;
        std::optional<std::pair<double, double>> centre;
    };
    const Case cases[] = {{"top-left", std::pair{0.12, 0.14}}, {"bottom-right", std::pair{0.88, 0.86}},
                          {"left", std::pair{0.12, 0.5}},      {"bottom", std::pair{0.5, 0.86}},
                          {"center", std::pair{0.5, 0.5}},     {"middle", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const auto got = bubble_place(c.place, 200, 100, 1000, 500, 4);
        ASSERT_EQ(got.has_value(), c.centre.has_value());
        if (!got) continue;
        EXPECT_NEAR(got->first, c.centre->first, 1e-12);
        EXPECT_NEAR(got->second, c.centre->second, 1e-12);
    }
}

TEST(ScreenLookRead, ZoomsAreHeldInStartOrder) {
    const auto look = read(R"({"screen": {"zooms": [{"id": "b", "start": 5, "end": 6}, {"id": "a", "start": 2,
        "end": 3}, {"id": "c", "start": 5, "end": 7}]}})");
    ASSERT_TRUE(look);
    std::vector<std::string> ids;
    for (const auto& z : look->zooms) ids.push_back(z.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace screen_test
