#include "kavro_core/adjust.h"
#include "kavro_core/picture.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kavro_core;
using kavro_test::object;

namespace {

adjust::Adjust with(std::initializer_list<std::pair<std::string_view, double>> values, double brilliance = 0) {
    adjust::Adjust a;
    for (auto [key, v] : values) a.values[*adjust::index(key)] = v;
    a.brilliance = brilliance;
    return a;
}

}  // namespace

TEST(ClipAdjust, ClampsEachValueToItsRange) {
    struct Case {
        const char* json;
        adjust::Adjust want;
        const char* stored;  // the stored form, "" when "adjust" is removed
    };
    const Case cases[] = {
        {R"({})", {}, ""},
        {R"({"adjust":[1,2]})", {}, ""},
        {R"({"adjust":{"exposure":"3","temp":null,"fade":true,"nope":40}})", {}, ""},
        {R"({"adjust":{"exposure":0.4,"contrast":-0.5}})", with({{"exposure", 0.4}, {"contrast", -0.5}}), ""},
        {R"({"adjust":{"hdr":-10,"dehaze":250.5,"tint":-80,"brilliance":12.5}})",
         with({{"dehaze", 100}, {"tint", -50}}, 12.5), R"({"dehaze":100,"tint":-50,"brilliance":13})"},
        {R"({"adjust":{"grain":7.5,"exposure":-7.5,"brilliance":-99}})",
         with({{"grain", 7.5}, {"exposure", -7.5}}, -50), R"({"exposure":-7,"grain":8,"brilliance":-50})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        json::Object item = object(c.json);
        EXPECT_EQ(adjust::adjust_of(item), c.want);
        json::Object written = object(R"({"a":1,"adjust":{"temp":5},"b":2})");
        adjust::put_adjust(written, c.want);
        const std::string want = std::string(c.stored).empty()
                                     ? R"({"a":1,"b":2})"
                                     : std::string(R"({"a":1,"adjust":)") + c.stored + R"(,"b":2})";
        EXPECT_EQ(json::to_text(written), want);
    }
    json::Object nan_value;
    nan_value["adjust"] = json::Object{{"exposure", std::nan("")}, {"brilliance", INFINITY}};
    EXPECT_EQ(adjust::adjust_of(nan_value), adjust::Adjust{});
}

TEST(ClipPicture, EachTreatmentByItsRule) {
    using picture::Cutout;
    struct Case {
        const char* json;
        picture::Picture want;
    };
    const Case cases[] = {
        {R"({})", {}},
        {R"({"frameBlend":1,"pictureDenoise":"50","enhance":0.5,"cutout":"fast"})", {}},
        {R"({"frameBlend":true,"pictureDenoise":250,"enhance":1,"cutout":true})", {true, 100, 1.0, Cutout::Fast}},
        {R"({"pictureDenoise":-5,"enhance":400,"cutout":"better"})", {false, 0, 100.0, Cutout::Better}},
        {R"({"pictureDenoise":12.5,"cutout":false})", {false, 12.5, std::nullopt, Cutout::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(picture::picture_of(object(c.json)), c.want);
    }
    json::Object nan_value;
    nan_value["pictureDenoise"] = std::nan("");
    nan_value["enhance"] = INFINITY;
    EXPECT_EQ(picture::picture_of(nan_value), picture::Picture{});
}
