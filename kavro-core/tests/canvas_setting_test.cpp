// The project's canvas setting viewed as stored: members in their form, the rest absent.
#include "kavro_core/canvas_setting.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace kavro_core;

TEST(CanvasSetting, MembersReadAsStored) {
    using Text = std::optional<std::string_view>;
    struct Case {
        const char* stored;
        Text background, color;
        bool image;
        Text creator;
        std::optional<double> blur;
    };
    const Case cases[] = {
        {"null", {}, {}, false, {}, {}},
        {R"("blur")", {}, {}, false, {}, {}},
        {R"({"background":"blur","blur":7})", "blur", {}, false, {}, 7},
        {R"({"background":"blur","blur":"2"})", "blur", {}, false, {}, {}},
        {R"({"background":"color","color":"#12ab34"})", "color", "#12ab34", false, {}, {}},
        {R"({"background":4,"color":5})", {}, {}, false, {}, {}},
        {R"({"background":"image","image":{"id":"p","creatorName":"Ann"}})", "image", {}, true, "Ann", {}},
        {R"({"background":"image","image":{"creatorName":3}})", "image", {}, true, {}, {}},
        {R"({"background":"image","image":"p.png"})", "image", {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const json::Value v = kavro_test::parsed(c.stored);
        const auto s = canvas_setting::setting_of(&v);
        EXPECT_EQ(s.background, c.background);
        EXPECT_EQ(s.color, c.color);
        EXPECT_EQ(s.image != nullptr, c.image);
        EXPECT_EQ(s.image_creator, c.creator);
        EXPECT_EQ(s.blur, c.blur);
    }
    EXPECT_FALSE(canvas_setting::setting_of(nullptr).background);
}
