#include "kavro_core/text_look.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_core;

namespace {

// The members a look shows, in the record's order, each as the stored text it points at.
std::string shown(const text_look::Parts& p) {
    std::string out;
    auto add = [&](const char* name, const json::Value* v) {
        if (v != nullptr) out += std::string(out.empty() ? "" : " ") + name + "=" + json::to_text(*v);
    };
    auto add_object = [&](const char* name, const json::Object* o) {
        if (o != nullptr) out += std::string(out.empty() ? "" : " ") + name + "=" + json::to_text(*o);
    };
    add("fill", p.fill);
    add("opacity", p.opacity);
    add("strokes", p.strokes);
    add("shadows", p.shadows);
    add("glows", p.glows);
    add_object("extrude", p.extrude);
    add_object("bevel", p.bevel);
    add_object("texture", p.texture);
    add_object("shine", p.shine);
    add_object("glitch", p.glitch);
    add_object("background", p.background);
    return out;
}

}  // namespace

TEST(TextLook, ShowsEachMemberAsStored) {
    struct Case {
        const char* look;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"fill":{"kind":"none"},"opacity":0.5,"strokes":[{"width":2}],"shadows":[],"glows":[{}],)"
         R"("extrude":{"depth":3},"bevel":{},"texture":{"id":"ink"},"shine":{},"glitch":{},"background":{}})",
         R"(fill={"kind":"none"} opacity=0.5 strokes=[{"width":2}] shadows=[] glows=[{}] extrude={"depth":3} )"
         R"(bevel={} texture={"id":"ink"} shine={} glitch={} background={})"},
        // Out of range and mistyped values of the plain members are shown as stored: the look reader clamps them.
        {R"({"opacity":7,"fill":"red","strokes":{"width":2},"glows":3})",
         R"(fill="red" opacity=7 strokes={"width":2} glows=3)"},
        // An effect that is not an object is not shown; unknown members are left alone.
        {R"({"extrude":3,"bevel":[],"texture":"ink","shine":null,"glitch":true,"background":"#000","halo":{}})", ""},
        {R"({})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        const json::Value look = kavro_test::parsed(c.look);
        const std::string before = json::to_text(look);
        EXPECT_EQ(shown(text_look::parts_of(look)), c.shown);
        // Reading leaves the stored look as it was, unknown members and key order included.
        EXPECT_EQ(json::to_text(look), before);
    }
}

TEST(TextLook, PointsIntoTheLookAndShowsNothingOfANonObject) {
    const json::Value look = kavro_test::parsed(R"({"fill":{"kind":"none"},"extrude":{"depth":3}})");
    const auto p = text_look::parts_of(look);
    EXPECT_EQ(p.fill, look.get_object().if_contains("fill"));
    EXPECT_EQ(p.extrude, &look.get_object().at("extrude").get_object());
    for (const char* text : {"[]", "3", "null", R"("look")"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shown(text_look::parts_of(kavro_test::parsed(text))), "");
    }
}
