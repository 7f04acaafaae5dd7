/*
 * Checks how validation rebuilds a project's options: what it keeps, replaces with a default or
 * drops, and which of these it reports as a repair. The tests put JSON text into the options of a
 * valid base document, validate the whole document, and compare the rebuilt text and the repair
 * list. Cut length and hook are also passed straight to their own functions, so that both routes
 * must agree. A bad option here never makes the document itself refused.
 */
#include "validate_test_util.h"

#include <fmt/format.h>

using namespace validate_test;

namespace {

// Base options with the given keys set (JSON text per key; empty text removes the key).
json::Value options_with(std::initializer_list<std::pair<const char*, std::string>> keys) {
    json::Value doc = base();
    // Each key is set on the result of the one before, so options that depend on each other, such
    // as `style` and `ownStyle`, can be set together. The document is moved through the calls, not
    // copied at each.
    for (const auto& [key, text] : keys) doc = with(std::move(doc), fmt::format("options.{}", key), text);
    return doc;
}

}  // namespace

TEST(ValidateOptions, CutLengthRange) {
    struct Case {
        const char* stored;
        const char* written;
        bool reset;
    };
    // The ends may run from 0.8 to 6 and need enough room between them: 2.5 to 3.0 stays, 2.5 to
    // 2.9 does not. One bad end resets both, so 1 to 6.1 becomes 1.5 to 3 and the valid 1 is lost.
    // A kept range is still rewritten, with `min` first and 3.0 as 3.
    const Case cases[] = {
        {R"({"min":1.5,"max":3.0})", R"({"min":1.5,"max":3})", false},
        {R"({"min":2.5,"max":3.0})", R"({"min":2.5,"max":3})", false},
        {R"({"min":0.8,"max":6})", R"({"min":0.8,"max":6})", false},
        {R"({"max":2.1,"min":1.6})", R"({"min":1.6,"max":2.1})", false},
        {R"({"min":1.55,"max":3})", R"({"min":1.5,"max":3})", true},
        {R"({"min":2.5,"max":2.9})", R"({"min":1.5,"max":3})", true},
        {R"({"min":0.7,"max":3})", R"({"min":1.5,"max":3})", true},
        {R"({"min":1,"max":6.1})", R"({"min":1.5,"max":3})", true},
        {R"({"min":"1","max":3})", R"({"min":1.5,"max":3})", true},
        {R"([1,3])", R"({"min":1.5,"max":3})", true},
        {"null", R"({"min":1.5,"max":3})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        validate::RangeRepair r = validate::repair_range(parsed(c.stored));
        EXPECT_EQ(json::to_text(r.range), c.written);
        EXPECT_EQ(r.reset, c.reset);
        validate::Validated v = accepted(options_with({{"cutLength", c.stored}}));
        EXPECT_EQ(text_at(v.data(), "options.cutLength"), c.written);
        // The whole list is compared, so a repair reported for a range that was kept fails too.
        EXPECT_EQ(v.repairs, c.reset ? Repairs{Repair::CutLength} : Repairs{});
    }
    // A missing range stays missing, while a stored null is reset to 1.5 to 3 and reported.
    EXPECT_EQ(text_at(accepted(base()).data(), "options.cutLength"), "absent");
}

TEST(ValidateOptions, SavedHook) {
    // An emoji here is four bytes, or two UTF-16 units, so 200 make 800 bytes. As that line is
    // kept and 401 bytes of "x" are refused below, the length limit can't be counted in bytes.
    const std::string emoji_200 = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xF0\x9F\x98\x80";
        return s;
    }();
    struct Case {
        std::string stored;
        const char* written;  ///< nullptr: unreadable
    };
    // `title` stands in when `cards` is missing or no list: "T" becomes ["T"], and null an empty
    // list. With a real list the title isn't looked at, so a title of 5 does no harm. `line` may
    // be null but must be there. `seconds` is optional, but if present has to be a whole number: 5
    // and 30.0 pass, while 0, 2.5, 31 and null fail. One bad field refuses the whole hook.
    const std::vector<Case> cases = {
        {R"({"on":true,"line":"Hi","cards":["a","b"],"seconds":5,"x":1})",
         R"({"on":true,"line":"Hi","cards":["a","b"],"seconds":5})"},
        {R"({"line":null,"title":null,"on":false})", R"({"on":false,"line":null,"cards":[]})"},
        {R"({"on":true,"line":null,"title":"T"})", R"({"on":true,"line":null,"cards":["T"]})"},
        {R"({"on":true,"line":null,"cards":"x","title":"T"})", R"({"on":true,"line":null,"cards":["T"]})"},
        {R"({"on":true,"line":null,"cards":[],"title":5})", R"({"on":true,"line":null,"cards":[]})"},
        {R"({"on":true,"line":null,"cards":[],"seconds":30.0})",
         R"({"on":true,"line":null,"cards":[],"seconds":30.0})"},
        {fmt::format(R"({{"on":true,"line":"{}","cards":[]}})", emoji_200), "kept"},
        {fmt::format(R"({{"on":true,"line":"{}","cards":[]}})", emoji_200 + "\xF0\x9F\x98\x80"), nullptr},
        {fmt::format(R"({{"on":true,"line":"{}","cards":[]}})", std::string(401, 'x')), nullptr},
        {fmt::format(R"({{"on":true,"line":null,"cards":["{}"]}})", std::string(201, 'x')), nullptr},
        {R"({"on":true,"line":null,"cards":["a","b","c","d"]})", nullptr},
        {R"({"on":true,"line":null,"cards":[1]})", nullptr},
        {R"({"on":true,"cards":[]})", nullptr},
        {R"({"on":true,"line":3,"cards":[]})", nullptr},
        {R"({"on":1,"line":null,"cards":[]})", nullptr},
        {R"({"on":true,"line":null})", nullptr},
        {R"({"on":true,"line":null,"title":[]})", nullptr},
        {R"({"on":true,"line":null,"cards":[],"seconds":0})", nullptr},
        {R"({"on":true,"line":null,"cards":[],"seconds":2.5})", nullptr},
        {R"({"on":true,"line":null,"cards":[],"seconds":31})", nullptr},
        {R"({"on":true,"line":null,"cards":[],"seconds":null})", nullptr},
        {"[]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto hook = validate::saved_hook(parsed(c.stored));
        validate::Validated v = accepted(options_with({{"hook", c.stored}}));
        if (c.written == nullptr) {
            EXPECT_FALSE(hook.has_value());
            EXPECT_EQ(text_at(v.data(), "options.hook"), "absent");
            // An unreadable hook is taken out and reported once, and the rest of the project still
            // opens.
            EXPECT_EQ(v.repairs, Repairs{Repair::Hook});
            continue;
        }
        ASSERT_TRUE(hook.has_value());
        // "kept" marks the row whose text is too long to repeat here. It is checked only for being
        // accepted and for matching the validated document.
        if (std::string_view(c.written) != "kept") {
            EXPECT_EQ(json::to_text(*hook), c.written);
        }
        EXPECT_EQ(text_at(v.data(), "options.hook"), json::to_text(*hook));
        EXPECT_TRUE(v.repairs.empty());
    }
}

TEST(ValidateOptions, RepairsAndDroppedValues) {
    struct Case {
        const char* key;
        const char* stored;  ///< empty: absent
        const char* written;
        Repairs repairs;
    };
    // Three outcomes are told apart. A value equal to the default is dropped silently, such as
    // 9:16 or a frame rate of 30 or 30.0. Some wrong values are reported, such as a frame rate of
    // 31. Others are replaced or dropped with no report, such as "AI33PRO" or a `voiceAudio` of 1.
    // Caption languages are judged one by one, so "fr" survives beside a bad "EN"; three bad
    // entries give a single repair, and a list left empty is removed.
    const Case cases[] = {
        {"cutLengthMode", "", R"("locked")", {Repair::CutLengthMode}},
        {"cutLengthMode", R"("Free")", R"("locked")", {Repair::CutLengthMode}},
        {"cutLengthMode", R"("locked")", R"("locked")", {}},
        {"captions", R"({"on":true})", R"({"on":true})", {}},
        {"captions", "null", "absent", {Repair::Captions}},
        {"captionLanguages",
         R"([{"lang":"EN","captions":{}},{"lang":"fr","captions":{"on":1},"x":2}])",
         R"([{"lang":"fr","captions":{"on":1},"x":2}])",
         {Repair::CaptionLanguage}},
        {"captionLanguages", R"({"lang":"fr"})", "absent", {Repair::CaptionLanguage}},
        {"captionLanguages", "[]", "absent", {}},
        {"captionLanguages",
         R"([{"lang":"fr","captions":[]},{"lang":"fra","captions":{}},3])",
         "absent",
         {Repair::CaptionLanguage}},
        {"frame", R"("9:16")", "absent", {}},
        {"frame", R"("4:5")", R"("4:5")", {}},
        {"frame", R"("16:9")", R"("16:9")", {}},
        {"frame", R"("9:17x")", "absent", {Repair::FrameShape}},
        {"frame", "16", "absent", {Repair::FrameShape}},
        {"canvas", R"({"blur":1})", R"({"blur":1})", {}},
        {"canvas", R"("blur")", "absent", {Repair::FitBackground}},
        {"frameRate", "30", "absent", {}},
        {"frameRate", "30.0", "absent", {}},
        {"frameRate", "23.976", "23.976", {}},
        {"frameRate", R"("30")", "absent", {Repair::FrameRate}},
        {"frameRate", "31", "absent", {Repair::FrameRate}},
        {"voiceService", R"("ai33pro")", R"("ai33pro")", {}},
        {"voiceService", R"("AI33PRO")", R"("elevenlabs")", {}},
        {"voiceService", "", R"("elevenlabs")", {}},
        {"frameOriginal", "true", "true", {}},
        {"frameOriginal", "false", "absent", {}},
        {"frameOriginal", "1", "absent", {}},
        {"voiceAudio", "[]", "[]", {}},
        {"voiceAudio", "1", "absent", {}},
        {"laneVolume", R"({"a":1})", R"({"a":1})", {}},
        {"cover", "[]", "absent", {}},
        {"cover", R"({"at":1})", R"({"at":1})", {}},
        {"ai33", "", R"({"sourceProvider":"elevenlabs","voiceId":"","speed":1.0})", {}},
        {"voice",
         "",
         R"({"voiceId":"","modelId":"eleven_multilingual_v2","outputFormat":"mp3_44100_128",)"
         R"("stability":0.5,"similarityBoost":0.75,"style":0.0,"speed":1.0,"useSpeakerBoost":true})",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", c.key, c.stored));
        validate::Validated v = accepted(options_with({{c.key, c.stored}}));
        // Stored strings come back with their JSON quotes, so the bare word absent can't be
        // mistaken for a value.
        EXPECT_EQ(text_at(v.data(), fmt::format("options.{}", c.key)), c.written);
        EXPECT_EQ(v.repairs, c.repairs);
    }
    // Landscape's first shape is 16:9.
    validate::Validated v = accepted(options_with({{"orientation", R"("landscape")"}, {"frame", R"("16:9")"}}));
    // Which shape counts as the default, and is left out, depends on the orientation: 16:9 is
    // dropped here but was kept in the table above, and 9:16 the other way round.
    EXPECT_EQ(text_at(v.data(), "options.frame"), "absent");
    v = accepted(options_with({{"orientation", R"("landscape")"}, {"frame", R"("9:16")"}}));
    EXPECT_EQ(text_at(v.data(), "options.frame"), R"("9:16")");
}

TEST(ValidateOptions, Styles) {
    struct Case {
        const char* style;
        const char* own;  ///< empty: absent
        const char* written_style;
        const char* written_own;
    };
    // An own style survives only as a matching pair: the id after "own:" has twelve lowercase hex
    // digits and equals the `id` in `ownStyle`. Ids ending in 9ab and 9ac therefore lose both
    // keys. With a built-in style such as "kids", a stored `ownStyle` is dropped even if its id
    // matches.
    const Case cases[] = {
        {R"("kids")", R"({"id":"kids"})", R"("kids")", "absent"},
        {R"("reel")", "", "absent", "absent"},
        {R"("Tech")", "", "absent", "absent"},
        {"3", "", "absent", "absent"},
        {R"("own:0123456789ab")", R"({"id":"own:0123456789ab","name":"Mine"})", R"("own:0123456789ab")",
         R"({"id":"own:0123456789ab","name":"Mine"})"},
        {R"("own:0123456789ab")", R"({"id":"own:0123456789ac"})", "absent", "absent"},
        {R"("own:0123456789ab")", "", "absent", "absent"},
        {R"("own:0123456789AB")", R"({"id":"own:0123456789AB"})", "absent", "absent"},
        {R"("own:0123456789abc")", R"({"id":"own:0123456789abc"})", "absent", "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        validate::Validated v = accepted(options_with({{"style", c.style}, {"ownStyle", c.own}}));
        EXPECT_EQ(text_at(v.data(), "options.style"), c.written_style);
        EXPECT_EQ(text_at(v.data(), "options.ownStyle"), c.written_own);
        // Dropping a style is silent, unlike a bad frame shape or hook.
        EXPECT_TRUE(v.repairs.empty());
    }
    EXPECT_TRUE(validate::OWN_STYLE("own:abcdef012345"));
    // The "g" is no hex digit; the next id has the wrong prefix.
    EXPECT_FALSE(validate::OWN_STYLE("own:abcdeg012345"));
    EXPECT_FALSE(validate::OWN_STYLE("mine:abcdef0123"));
}

TEST(ValidateOptions, RebuiltKeyOrder) {
    json::Value doc = base();
    // Replaces the options as a whole, with keys far from the written order. The values are chosen
    // to survive: 1:1, 60 and true aren't defaults, and the style ids match.
    doc = with(std::move(doc), "options",
               R"({"ownStyle":{"id":"own:aaaaaaaaaaaa"},"style":"own:aaaaaaaaaaaa","frameOriginal":true,"cover":{},)"
               R"("frameRate":60,"canvas":{},"frame":"1:1","hook":{"on":true,"line":null,"cards":[]},)"
               R"("laneVolume":[],"voiceAudio":{},"captionLanguages":[{"lang":"de","captions":{}}],"captions":{},)"
               R"("cutLength":{"min":1,"max":2},"ai33":{},"voiceService":"ai33pro","cutLengthMode":"free",)"
               R"("voice":null,"mix":"videos","quality":"720p","orientation":"landscape","junk":1})");
    validate::Validated v = accepted(doc);
    EXPECT_TRUE(v.repairs.empty());
    // The order is fixed by the rebuild, not by the input, and "junk" is gone without a repair.
    // `voice` was null but is still written. Empty containers such as `captions` and `laneVolume`
    // count as present.
    EXPECT_EQ(keys_of(v.data().at("options").get_object()),
              "orientation,quality,mix,voice,cutLengthMode,voiceService,ai33,cutLength,captions,captionLanguages,"
              "voiceAudio,laneVolume,hook,frame,canvas,frameRate,cover,frameOriginal,style,ownStyle");
    // The typed project must carry the same values as the rebuilt JSON.
    EXPECT_EQ(v.project().options.frame_rate, 60);
    EXPECT_EQ(v.project().options.voice_service, "ai33pro");
}
