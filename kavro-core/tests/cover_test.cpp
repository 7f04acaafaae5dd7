/*
 * Checks how a project's cover is read from and written to the "cover" key of a JSON object.
 * Reading starts from the defaults and takes over each field that passes its own check, so a bad
 * field costs only itself. Writing uses a fixed key order, and setting or removing the cover has a
 * defined effect on the order of the keys around it.
 */
#include "kavro_core/cover.h"
#include "support/json_text.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace {

using namespace kavro_core;
using kavro_core::cover::Cover;

using kavro_test::object;

TEST(Cover, OnlyAnObjectUnderCoverIsACover) {
    for (const char* text : {R"({})", R"({"cover":"x"})", R"({"cover":[1]})", R"({"cover":null})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(cover::cover_of(object(text)));
    }
    EXPECT_EQ(cover::cover_of(object(R"({"cover":{}})")), Cover{}) << "each field falls back on its own";
}

// Rows wanting a plain Cover{} show a refused value falling back on its default. A prefix is
// enough on its own, so "media/" and "ps-" pass, but ".." in a path doesn't. Places are
// case-sensitive, and a NUL character is taken out of a title without refusing it.
TEST(Cover, EachFieldIsCheckedAndDefaulted) {
    struct Case {
        const char* cover;
        Cover want;
    };
    const std::string long_image = "media/" + std::string(194, 'a');  // 200 bytes
    const std::string long_style = "ps-" + std::string(57, 'a');      // 60 bytes
    const std::string title130(130, 'x');
    const Case cases[] = {
        {R"({"at":-2})", Cover{}},
        {R"({"at":"3"})", Cover{}},
        {R"({"at":12})", Cover{.at = 12.0}},
        {R"({"at":3.5})", Cover{.at = 3.5}},
        {R"({"image":"media/pic.png"})", Cover{.image = "media/pic.png"}},
        {R"({"image":"media/"})", Cover{.image = "media/"}},
        {R"({"image":"media/../x.png"})", Cover{}},
        {R"({"image":"pics/a.png"})", Cover{}},
        {R"({"image":"media"})", Cover{}},
        {R"({"style":"ps-red"})", Cover{.style = "ps-red"}},
        {R"({"style":"ps-"})", Cover{.style = "ps-"}},
        {R"({"style":"red"})", Cover{}},
        {R"({"style":"ps"})", Cover{}},
        {R"({"place":"Top"})", Cover{}},
        {R"({"place":"middle"})", Cover{.place = "middle"}},
        {R"({"title":"a\u0000b"})", Cover{.title = "ab"}},
        {R"({"title":7})", Cover{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cover);
        // Doubled braces are fmt's way to write a single one, so the row's text ends up as the
        // value of "cover".
        EXPECT_EQ(cover::cover_of(object(fmt::format(R"({{"cover":{}}})", c.cover))), c.want);
    }
    json::Object o;
    // Too long an image or style is refused whole, while a title is shortened to 120 characters.
    o["cover"] = json::Object{{"image", long_image}, {"style", long_style}, {"title", title130 + "é"}};
    const auto got = cover::cover_of(o);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->image) << "a 200-byte path is refused";
    EXPECT_EQ(got->style, cover::DEFAULT_STYLE) << "a 60-byte id is refused";
    EXPECT_EQ(got->title, std::string(120, 'x'));
    // 119 letters and two accented ones make 121 characters, so one goes. The result takes 121
    // bytes, which a cut by bytes would have split inside the last character.
    o["cover"] = json::Object{{"title", std::string(119, 'x') + "\u00e9\u00e9"}};
    EXPECT_EQ(cover::cover_of(o)->title, std::string(119, 'x') + "\u00e9") << "cut by characters, not bytes";
}

// An absent image writes no key at all, and 2.0 is written as 2.
TEST(Cover, WritesKeysInOrderAndReadsBack) {
    const Cover c{.at = 2.0, .title = "Trip", .style = "ps-red", .place = "top"};
    EXPECT_EQ(json::to_text(cover::cover_json(c)), R"({"at":2,"title":"Trip","style":"ps-red","place":"top"})");
    json::Object d;
    cover::set_cover(d, c);
    EXPECT_EQ(cover::cover_of(d), c);
    Cover with_image = c;
    with_image.at = 1.25;
    with_image.image = "media/p.jpg";
    EXPECT_EQ(json::to_text(cover::cover_json(with_image)),
              R"({"at":1.25,"title":"Trip","style":"ps-red","place":"top","image":"media/p.jpg"})");
}

// Setting an existing cover fills the same place, between "a" and "b". Removing it moves the last
// key, "c", there, which gives a, c, b.
TEST(Cover, SettingKeepsThePlaceAndRemovingMovesTheLastKey) {
    auto d = object(R"({"a":1,"cover":{},"b":2,"c":3})");
    cover::set_cover(d, Cover{.at = 1});
    EXPECT_EQ(json::to_text(d),
              R"({"a":1,"cover":{"at":1,"title":"","style":"ps-white-outline","place":"bottom"},"b":2,"c":3})");
    cover::set_cover(d, std::nullopt);
    EXPECT_EQ(json::to_text(d), R"({"a":1,"c":3,"b":2})");
    cover::set_cover(d, Cover{});
    EXPECT_TRUE(d.size() == 4 && (d.end() - 1)->key() == "cover") << "a new cover is appended";
}

}  // namespace
