// The shared checks of caption data: template ids, colours, language tags and animation slots.
#include <gtest/gtest.h>

#include "kavro_text/captions/checks.h"

#include <boost/json/value.hpp>

#include <string>

namespace kavro_text::captions::checks {
namespace {

// Each table row runs through every text check, so one input shows both what a check accepts and
// what the others refuse; the slot lookup has its own table.
TEST(CaptionChecks, IdsColoursTagsAndSlots) {
    // The pair straddles the length limit: 100 characters after the prefix pass, 101 fail both id
    // checks.
    const std::string dl100 = "dl:" + std::string(100, 'a'), dl101 = "dl:" + std::string(101, 'a');
    struct Case {
        std::string text;
        bool template_id, downloaded, color, tag;
    };
    // The checks are independent: "en" is a template id and a language tag, while the empty text
    // is only a tag.
    const Case cases[] = {
        {"plain", true, false, false, false},      {"Plain", false, false, false, false},
        {"lab:Bold_1", true, false, false, false}, {"lab:", false, false, false, false},
        {dl100, true, true, false, false},         {dl101, false, false, false, false},
        {"dl:", false, false, false, false},       {"#fff", false, false, false, false},
        {"#A1b2C3", false, false, true, false},    {"#a1b2c", false, false, false, false},
        {"", false, false, false, true},           {"en", true, false, false, true},
        {"pt-BR", false, false, false, true},      {"zh-Hant", false, false, false, true},
        {"en-", true, false, false, false},        {"engl", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_caption_template_id(c.text), c.template_id);
        EXPECT_EQ(is_downloaded_id(c.text), c.downloaded);
        EXPECT_EQ(is_caption_color(c.text), c.color);
        // The JSON overload must agree with the text one for the same string.
        EXPECT_EQ(is_caption_color(boost::json::value(c.text.c_str())), c.color);
        EXPECT_EQ(is_language_tag(c.text), c.tag);
    }
    // Six digits held as a JSON number are still no colour.
    EXPECT_FALSE(is_caption_color(boost::json::value(123456)));
    // A null slot means the id must be refused.
    const std::pair<const char*, const char*> slots[] = {
        {"out-fade", "out"},  {"word-karaoke-2", "word"}, {"in-Pop", nullptr}, {"in-", nullptr},
        {"loop--x", nullptr}, {"fade", nullptr},          {"in-9", "in"},
    };
    for (const auto& [id, slot] : slots) {
        SCOPED_TRACE(id);
        const auto got = caption_anim_slot_of(id);
        EXPECT_EQ(got.has_value(), slot != nullptr);
        // EXPECT_EQ does not stop the test on a mismatch, so this guard keeps an empty result from
        // being dereferenced.
        if (got && slot != nullptr) {
            EXPECT_EQ(got->slot, slot);
        }
    }
    // The part after "in-" may have 79 characters but not 80.
    EXPECT_TRUE(caption_anim_slot_of("in-" + std::string(79, 'a')));
    EXPECT_FALSE(caption_anim_slot_of("in-" + std::string(80, 'a')));
}

}  // namespace
}  // namespace kavro_text::captions::checks
