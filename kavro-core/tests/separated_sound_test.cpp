// Where a separated sound came from, kept on its music clip: reading each member in its form, and the stored form
// read back the same.
#include "kavro_core/separated_sound.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kavro_core;
namespace sep = kavro_core::separated_sound;

// Each member falls back on its own, so one bad member doesn't lose the rest: a visual of 3 reads
// as an empty string and a null start as none. The layer counts just with kind "layer": under
// "cut" the layer "L" is dropped, while kind "layer" with no layer gives an empty string, not
// none. The sound is kept as it stands, even a 5.
TEST(SeparatedSound, FromReadsEachMemberInItsForm) {
    struct Case {
        const char* extra;
        std::optional<sep::From> want;
    };
    const Case cases[] = {
        {"{}", std::nullopt},
        {R"({"separatedFrom":[1]})", std::nullopt},
        {R"({"separatedFrom":{}})", sep::From{}},
        {R"({"separatedFrom":{"visual":"v1","start":2.5,"kind":"cut","layer":"L"}})", sep::From{"v1", 2.5, {}, {}, {}}},
        {R"({"separatedFrom":{"visual":3,"start":null,"kind":"layer"}})", sep::From{"", {}, "", {}, {}}},
        {R"({"separatedFrom":{"kind":"layer","layer":"L","sound":5,"volumeKeys":[{"t":0,"db":-3}]}})",
         sep::From{"", {}, "L", kavro_test::parsed("5"), kavro_test::parsed(R"([{"t":0,"db":-3}])")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const json::Kept extra(kavro_test::object(c.extra));
        EXPECT_EQ(sep::from_of(extra), c.want);
        // The key's presence alone makes a clip separated: for [1] from_of gives nothing, yet
        // is_separated is true.
        EXPECT_EQ(sep::is_separated(extra), std::string_view(c.extra).find("separatedFrom") != std::string_view::npos);
    }
}

TEST(SeparatedSound, WrittenFromReadsBackInItsOrder) {
    const sep::From cases[] = {
        {"v1", 1.25, {}, {}, {}},
        {"v2", {}, "layer-1", kavro_test::parsed(R"({"volumeDb":-6})"), kavro_test::parsed("[]")},
    };
    for (const sep::From& from : cases) {
        SCOPED_TRACE(from.visual);
        const json::Object written = sep::write_from(from);
        EXPECT_EQ(sep::from_of(json::Kept(json::Object{{"separatedFrom", written}})), from);
    }
    // The start key is written even though this case has no start; the cut below leaves out layer,
    // sound and volumeKeys altogether.
    EXPECT_EQ(kavro_test::keys_of(sep::write_from(cases[1])), "visual,start,kind,layer,sound,volumeKeys");
    EXPECT_EQ(json::Value(sep::write_from(cases[0])),
              kavro_test::parsed(R"({"visual":"v1","start":1.25,"kind":"cut"})"));
    // JSON has no infinity, so a start that isn't finite is written as null.
    EXPECT_TRUE(sep::write_from({"v", INFINITY, {}, {}, {}}).at("start").is_null());
}

// A sound that isn't an object is taken as an empty one, and keys that aren't an object give no
// volume keys. A volume that is there is taken whatever its form, even null; the keys of x and
// opacity are not taken.
TEST(SeparatedSound, TakenFromTheClip) {
    struct Case {
        const char* extra;
        sep::Taken want;
    };
    const Case cases[] = {
        {"{}", {}},
        {R"({"sound":{"volumeDb":-3},"keys":{"volume":[{"t":1}],"x":[]}})",
         {kavro_test::object(R"({"volumeDb":-3})"), kavro_test::parsed(R"([{"t":1}])")}},
        {R"({"sound":"loud","keys":{"opacity":[]}})", {json::Object{}, {}}},
        {R"({"keys":[{"volume":1}]})", {}},
        {R"({"keys":{"volume":null}})", {{}, kavro_test::parsed("null")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        EXPECT_EQ(sep::taken_from(kavro_test::object(c.extra)), c.want);
    }
}
