// Which library items a project document uses, counts and needs.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_core/library_uses/project.h"

namespace library_uses_project_test {

using namespace kavro_core::library_uses;
namespace json = kavro_core::json;
using Pairs = std::vector<ItemPair>;
using Counts = std::vector<std::pair<std::string, std::uint32_t>>;

// EXPECT_TRUE records a failure and carries on, so a text that does not parse yields an empty
// object instead of reading an empty optional.
json::Object project(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? v->get_object() : json::Object{};
}

// Fonts the library keeps, by family.
std::optional<std::string> font_id(std::string_view family) {
    // The ids already begin with font:, which is why the counted keys read font:font:poppins.
    // Inter has no id here, so it is never counted but does appear among the families in use.
    if (family == "Poppins") return "font:poppins";
    if (family == "Lora") return "font:lora";
    return std::nullopt;
}
// Finds the family inside a whole CSS font value such as 600 24px Lora, where comparing the full
// text would fail.
std::optional<std::string> family_of(std::string_view css) {
    if (css.find("Lora") != std::string_view::npos) return "Lora";
    return std::nullopt;
}

// A project touching every place a library item can be named.
constexpr std::string_view EVERYTHING = R"({
  "items": [
    {"transitionIn": {"type": "slide"}, "filter": {"id": "qm:warm"},
     "animation": {"in": {"type": "pop"}, "loop": {"type": "wobble"}, "out": "bad"}},
    {"gap": true, "transitionIn": {"type": "fade"}},
    {"transitionIn": {"type": "slide"}, "filter": {"id": "own:mine"}, "mask": {"shape": "text", "font": "Poppins"}},
    {"transitionIn": {"type": "slide"}, "filter": {"id": "plain"}},
    "not a cut"
  ],
  "effects": [
    {"effect": "qm:glow"}, {"kind": "", "effect": "qm:glow"}, {"kind": "filter", "filter": {"id": "kavro:mono"}},
    {"kind": "filter", "filter": {"id": "own:x"}}, {"kind": "zoom", "effect": "qm:zoom"}
  ],
  "captions": {"on": true, "template": "bold", "textLook": "neon", "fontFamily": "Poppins",
               "anim": {"in": "rise", "out": "none", "word": "bounce"}},
  "captionLanguages": [
    {"captions": {"on": false, "template": "hidden", "fontFamily": "Lora"}},
    {"captions": {"on": true, "template": "bold", "font": "600 24px Lora"}},
    7
  ],
  "overlays": [
    {"visual": {"graphic": {"kind": "glyphworks", "lookId": "chrome", "typography": {"fontFamily": " Lora "},
                            "spans": [{"font": "lora"}, {"font": "Inter"}], "in": {"id": "type"}}}},
    {"visual": {"graphic": {"kind": "sticker", "emoji": "👍🏽"}}},
    {"visual": {"graphic": {"kind": "sticker", "emoji": "👍🏽"}}},
    {"visual": {"graphic": {"kind": "animated", "set": "noto", "codepoint": "1f525"}}},
    {"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "rect", "radius": 4}}},
    {"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "path", "closed": true}}},
    {"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "star", "label": "Sale"}}},
    {"visual": {"graphic": {"kind": "chart"}}, "filter": {"id": "dl:77"}, "mask": {"shape": "text"}}
  ]
})";

TEST(ProjectUses, CountsEveryUseOnceForEachTimeItIsMet) {
    // The counts stand in the order in which each key is first met. Slide is named by three cuts.
    // An effect with an empty kind counts like one without a kind, so qm:glow has 2, while the
    // kind zoom adds nothing. Filters beginning with own: are left out, and so are captions that
    // are off. The two thumbs-up stickers share one key made of their code points. A rect with a
    // radius of 4 counts as shape:rounded, but the closed path and the star with a label are not
    // counted.
    const Counts expected = {
        {"transition:slide", 3},  // the gap's fade is not counted
        {"filter:qm:warm", 1},     {"font:font:poppins", 2},
        {"filter:plain", 1},       {"effect:qm:glow", 2},
        {"filter:kavro:mono", 1},  {"caption:bold", 2},
        {"text:neon", 1},          {"font:font:lora", 1},
        {"text:chrome", 1},        {"sticker:emoji:1f44d_1f3fd", 2},
        {"sticker:noto:1f525", 1}, {"sticker:shape:rounded", 1},
        {"filter:dl:77", 1},
    };
    EXPECT_EQ(use_counts(project(EVERYTHING), font_id, family_of), expected);
}

TEST(ProjectUses, ListsTheItemsAProjectNeedsEachOnce) {
    // This is not the list of counted keys without the numbers. Animations appear only here, with
    // clip, caption or text in the key to tell where they are used, while stickers and the filter
    // plain are only counted. The caption's out of "none" and the clip's out of "bad" name no
    // animation.
    const Pairs expected = {
        {"transition", "slide"},
        {"filter", "qm:warm"},
        {"animation", "anim:clip:pop"},
        {"animation", "anim:clip:wobble"},
        {"transition", "fade"},  // a gap's transition is still needed
        {"effect", "qm:glow"},
        {"filter", "kavro:mono"},
        {"caption", "bold"},
        {"text", "neon"},
        {"animation", "anim:caption:rise"},
        {"animation", "anim:caption:bounce"},
        {"text", "chrome"},
        {"animation", "anim:text:type"},
        {"filter", "dl:77"},
    };
    EXPECT_EQ(used_keys(project(EVERYTHING)), expected);
    // The caption language that is off adds no family. Montserrat is written nowhere in the
    // project: it is supplied where a family is needed and none is named.
    const std::vector<std::string> families = {"Poppins", "Lora", "Inter", "Montserrat"};
    EXPECT_EQ(used_font_families(project(EVERYTHING)), families);
}

TEST(ProjectUses, AnEditYieldsOnlyTheUsesThatRose) {
    const auto before = use_counts(project(R"({"overlays": [{"visual": {"graphic": {"kind": "shape", "shape": "star"}}},
        {"visual": {"graphic": {"kind": "shape", "shape": "heart"}}}]})"),
                                   font_id, family_of);
    const auto second = use_counts(project(R"({"overlays": [{"visual": {"graphic": {"kind": "shape", "shape": "star"}}},
        {"visual": {"graphic": {"kind": "shape", "shape": "star"}}}]})"),
                                   font_id, family_of);
    // From before to second, star goes from 1 to 2 and heart from 1 to 0, so only star is
    // reported. The key sticker:shape:star is split at its first colon, which leaves shape:star
    // whole.
    EXPECT_EQ(uses_between(before, second), (Pairs{{"sticker", "shape:star"}}));
    // The other way round, heart rises from 0 to 1 and star falls from 2 to 1.
    EXPECT_EQ(uses_between(second, before), (Pairs{{"sticker", "shape:heart"}}));
    EXPECT_TRUE(uses_between(before, before).empty());
    // The count rises from 0 to 2, yet a key without a colon cannot be split into a pair and is
    // skipped.
    EXPECT_TRUE(uses_between({}, {{"nocolon", 2}}).empty());
}

TEST(ProjectUses, NothingIsNamedByAnEmptyOrStrangeProject) {
    // Wrongly typed lists, a transition with an empty type and an on that is the text "yes" must
    // all count as nothing, without a failure.
    for (const std::string_view text : {R"({})", R"({"items": 3, "overlays": {}, "captions": []})",
                                        R"({"items": [{"transitionIn": {"type": ""}}], "captions": {"on": "yes"}})"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(used_keys(project(text)).empty());
        EXPECT_TRUE(used_font_families(project(text)).empty());
        EXPECT_TRUE(use_counts(project(text), font_id, family_of).empty());
    }
    // The byte ff is never valid in UTF-8 and becomes the replacement character, fffd; the letter
    // a is 61. The literal is in two pieces because a is a hex digit too, and "\xffa" would be
    // read as one escape.
    EXPECT_EQ(emoji_key("\xff"
                        "a"),
              "fffd_61");
}

}  // namespace library_uses_project_test
