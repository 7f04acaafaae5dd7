#include "kavro_core/caption_anim.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace kavro_core;

TEST(CaptionAnim, ReadThenWrittenKeepsOnlyWellTypedMembers) {
    struct Case {
        const char* settings;
        const char* written;  // null: no choice read
    };
    const Case cases[] = {
        {R"({"anim":{"in":"pop","out":"fade","loop":"none","word":"bounce","inLength":0.4,"outLength":1,"loopSpeed":2}})",
         R"({"in":"pop","out":"fade","loop":"none","word":"bounce","inLength":4E-1,"outLength":1,"loopSpeed":2})"},
        // Written in the record's order, whatever the stored order; members of another type and unknown ones go.
        {R"({"anim":{"loopSpeed":1.5,"word":"wave","in":3,"x":1,"outLength":"2"}})",
         R"({"word":"wave","loopSpeed":1.5})"},
        {R"({"anim":{"in":null,"inLength":"0.4"}})", nullptr},
        {R"({"anim":{}})", nullptr},
        {R"({"anim":"pop"})", nullptr},
        {R"({"on":true})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto choice = caption_anim::anim_of(kavro_test::object(c.settings));
        ASSERT_EQ(choice.has_value(), c.written != nullptr);
        if (!choice) continue;
        const json::Object written = caption_anim::to_value(*choice);
        EXPECT_EQ(json::to_text(written), json::to_text(kavro_test::parsed(c.written)));
        // What is written reads back as the same choice.
        EXPECT_EQ(caption_anim::anim_of(json::Object{{"anim", written}}), choice);
    }
}

TEST(CaptionAnim, SlotsByName) {
    caption_anim::AnimChoice c;
    c.in = "a";
    c.out = "b";
    c.loop = "c";
    c.word = "d";
    EXPECT_EQ(c.slot("in"), "a");
    EXPECT_EQ(c.slot("out"), "b");
    EXPECT_EQ(c.slot("loop"), "c");
    EXPECT_EQ(c.slot("word"), "d");
    EXPECT_EQ(c.slot("other"), "d");
}
