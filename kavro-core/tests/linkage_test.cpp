#include "kavro_core/linkage.h"
#include "kavro_core/cut_marks.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using kavro_test::object;

TEST(LinkedOverlay, PicksTheSwitchByGraphicKind) {
    struct Case {
        const char* visual_extra;
        const char* follows;  // "texts", "stickers", "pictures" or "always"
    };
    const Case cases[] = {
        {"{}", "pictures"},
        {R"({"recording":""})", "pictures"},
        {R"({"recording":5})", "pictures"},
        {R"({"recording":"rec-1"})", "always"},
        {R"({"recording":"rec-1","graphic":{"kind":"sticker"}})", "always"},
        {R"({"graphic":{"kind":"text"}})", "texts"},
        {R"({"graphic":{"kind":"chart"}})", "texts"},
        {R"({"graphic":{"kind":"glyphworks"}})", "texts"},
        {R"({"graphic":{"kind":"glyphworks-shape"}})", "texts"},
        {R"({"graphic":{"kind":"Text"}})", "stickers"},
        {R"({"graphic":{"kind":"sticker"}})", "stickers"},
        {R"({"graphic":{"kind":"shape"}})", "stickers"},
        {R"({"graphic":{"kind":""}})", "stickers"},
        {R"({"graphic":{"kind":3}})", "pictures"},
        {R"({"graphic":"text"})", "pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visual_extra);
        overlays::Overlay layer;
        layer.visual = model::Visual{"v", "image", object(c.visual_extra)};
        const std::string follows = c.follows;
        // Each switch alone, then all off: only the chosen switch may decide.
        const linkage::LinkKinds only_texts{true, false, false, false, false, false, false, false};
        const linkage::LinkKinds only_stickers{false, true, false, false, false, false, false, false};
        const linkage::LinkKinds only_pictures{false, false, true, false, false, false, false, false};
        const linkage::LinkKinds none{false, false, false, true, true, true, true, true};
        EXPECT_EQ(linkage::linked_overlay(layer, only_texts), follows == "texts" || follows == "always");
        EXPECT_EQ(linkage::linked_overlay(layer, only_stickers), follows == "stickers" || follows == "always");
        EXPECT_EQ(linkage::linked_overlay(layer, only_pictures), follows == "pictures" || follows == "always");
        EXPECT_EQ(linkage::linked_overlay(layer, none), follows == "always");
    }
}

TEST(LinkKinds, DefaultsFollowTextsStickersAndSounds) {
    EXPECT_EQ(linkage::LinkKinds{}, (linkage::LinkKinds{true, true, false, true, false, false, false, false}));
}

TEST(IsWeakCut, NoPictureOrAPictureMarkedWeak) {
    struct Case {
        const char* name;
        const char* cut_extra;
        const char* visual_extra;  // nullptr: the cut has no visual
        bool weak;
    };
    const Case cases[] = {
        {"gap without visual", R"({"gap":true})", nullptr, false},
        {"no visual", "{}", nullptr, true},
        {"gap false without visual", R"({"gap":false})", nullptr, true},
        {"plain picture", "{}", "{}", false},
        {"weak true", R"({"weak":true})", "{}", true},
        {"weak on a gap", R"({"weak":true,"gap":true})", "{}", false},
        {"weak 1", R"({"weak":1})", "{}", false},
        {"weak text", R"({"weak":"true"})", "{}", false},
        {"keep false", "{}", R"({"vision":{"keep":false}})", true},
        {"keep true", "{}", R"({"vision":{"keep":true}})", false},
        {"keep null", "{}", R"({"vision":{"keep":null}})", false},
        {"keep 0", "{}", R"({"vision":{"keep":0}})", false},
        {"keep text", "{}", R"({"vision":{"keep":"false"}})", false},
        {"tier only", "{}", R"({"vision":{"tier":"b"}})", false},
        {"vision text", "{}", R"({"vision":"keep"})", false},
        {"keep false on a gap", R"({"gap":true})", R"({"vision":{"keep":false}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::Item cut;
        cut.extra = object(c.cut_extra);
        if (c.visual_extra != nullptr) cut.edit_shot().visual = model::Visual{"v", "image", object(c.visual_extra)};
        EXPECT_EQ(cut_marks::is_weak_cut(cut), c.weak);
    }
}

TEST(WeakCuts, TheReasonAndTheScriptLineAreReadFromTheCutsKeptKeys) {
    using cut_marks::WeakReason;
    struct Case {
        const char* extra;
        WeakReason reason;
        std::optional<std::string_view> line;
    };
    const Case cases[] = {
        {"{}", WeakReason::None, std::nullopt},
        {R"({"weakReason":"close-up","item":{"text":"Hello there"}})", WeakReason::CloseUp, "Hello there"},
        {R"({"weakReason":"repeat","item":{"text":""}})", WeakReason::Repeat, ""},
        {R"({"weakReason":"reject","item":{"text":7}})", WeakReason::Reject, std::nullopt},
        {R"({"weakReason":"blurry","item":"Hello"})", WeakReason::Other, std::nullopt},
        {R"({"weakReason":3,"item":null})", WeakReason::None, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        model::Item cut;
        cut.extra = object(c.extra);
        EXPECT_EQ(cut_marks::weak_reason(cut), c.reason);
        EXPECT_EQ(cut_marks::script_line(cut), c.line);
    }
}
