// Small facts of a clip's kept keys that the editor's pages and menus ask for: the speed it asks for, a stored
// curve's name, its keyframe lists as stored, a lyric screen, a visual's title, and mirroring it.
#include "kavro_core/edits/reverse.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/looks/edit.h"
#include "kavro_core/model.h"
#include "kavro_core/speed.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace kavro_core;

// Any curve that isn't null counts as another speed, whatever its shape: plain text, a numeric
// name or broken points all pass. The speed itself must be a number, so "2" is ignored, and 1 asks
// for nothing. A name is reported only when the curve is an object whose name is text.
TEST(ClipFacts, SpeedAskedAndTheStoredCurveName) {
    struct Case {
        const char* extra;
        bool other_speed;
        std::optional<std::string_view> curve_name;
    };
    const Case cases[] = {
        {"{}", false, {}},
        {R"({"speed":1,"curve":null})", false, {}},
        {R"({"speed":2})", true, {}},
        {R"({"speed":"2"})", false, {}},
        {R"({"curve":{"name":"hero","points":"broken"}})", true, "hero"},
        {R"({"curve":{"name":5}})", true, {}},
        {R"({"curve":"hero"})", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const json::Object extra = kavro_test::object(c.extra);
        EXPECT_EQ(speed::asks_other_speed(extra), c.other_speed);
        EXPECT_EQ(speed::stored_curve_name(extra), c.curve_name);
    }
}

// Both lookups hand back what is stored without judging its type: keys of 5 and a volume of "loud"
// come through as they are. A list can only be found inside an object, so keys of 5 give no
// volume.
TEST(ClipFacts, StoredKeyframesAndOneList) {
    struct Case {
        const char* extra;
        const char* keys;    // the stored keys as text, "" for none
        const char* volume;  // the stored volume list as text, "" for none
    };
    const Case cases[] = {
        {"{}", "", ""},
        {R"({"keys":5})", "5", ""},
        {R"({"keys":{"volume":[{"t":0,"v":1}],"x":[]}})", R"({"volume":[{"t":0,"v":1}],"x":[]})", R"([{"t":0,"v":1}])"},
        {R"({"keys":{"volume":"loud"}})", R"({"volume":"loud"})", R"("loud")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const json::Object extra = kavro_test::object(c.extra);
        const json::Value* keys = keyframes::stored_keys(extra);
        const json::Value* volume = keyframes::stored_list(extra, "volume");
        // A null pointer becomes "" here. That can't be mistaken for a stored value, since even an
        // empty JSON text is written with its two quotes.
        EXPECT_EQ(keys != nullptr ? json::to_text(*keys) : "", c.keys);
        EXPECT_EQ(volume != nullptr ? json::to_text(*volume) : "", c.volume);
    }
}

// Unflipping {"h":true} leaves nothing inside, so the whole "flip" key goes, not just its member.
// A vertical flip beside it survives, and a "flip" that is text gives way to an object while "a"
// stays.
TEST(ClipFacts, MirroringTogglesOnlyTheHorizontalFlip) {
    struct Case {
        const char* extra;
        const char* want;
    };
    const Case cases[] = {
        {"{}", R"({"flip":{"h":true}})"},
        {R"({"flip":{"h":true}})", "{}"},
        {R"({"flip":{"h":false,"v":true}})", R"({"flip":{"v":true}})"},
        {R"({"flip":{"v":true}})", R"({"flip":{"v":true,"h":true}})"},
        {R"({"flip":"h","a":1})", R"({"flip":{"h":true},"a":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        json::Kept extra(kavro_test::object(c.extra));
        looks::toggle_mirror(extra);
        EXPECT_EQ(json::Value(extra.get()), kavro_test::parsed(c.want));
    }
}

// Presence decides for the lyric screen and the reversed copy: a null "lyricScreen" and a
// "reverseOf" of plain text both count. The title is stricter: 3 reads as no title and isn't
// turned into text.
TEST(ClipFacts, LyricScreenTitleAndReversedCopy) {
    EXPECT_TRUE(model::is_lyric_screen(kavro_test::object(R"({"lyricScreen":null})")));
    EXPECT_FALSE(model::is_lyric_screen(kavro_test::object(R"({"lyric":1})")));
    struct Case {
        const char* extra;
        std::optional<std::string_view> title;
        bool reversed;
    };
    const Case cases[] = {
        {"{}", {}, false},
        {R"({"title":"Beach","reverseOf":"broken"})", "Beach", true},
        {R"({"title":3,"reverseOf":{"id":"a","kind":"video"}})", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        model::Visual v{"v", "video", json::Kept(kavro_test::object(c.extra))};
        EXPECT_EQ(model::title(v), c.title);
        EXPECT_EQ(edits::reverse::is_reversed(v), c.reversed);
    }
}
