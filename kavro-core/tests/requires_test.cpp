/*
 * Runs small project documents, written as JSON text, through the feature table and checks which
 * features each one needs. Most detector tests hand rows of feature name, project and expected
 * answer to run_cases, which finds the detector by name, calls it directly and then compares it
 * with the list requires_of builds. Both are asked again on a crowded copy of the project, so a
 * row holds only if all four answers agree. The remaining tests cover the table's names and order,
 * the helper predicates, the merging of stored names with detected ones, the schema version and
 * the list of missing features. The tests share no mutable state, so they can run in any order.
 */
#include "kavro_core/requires.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kavro_core;
using kavro_test::parsed;
using Names = std::vector<std::string>;

namespace {

// A linear search that takes the first entry of that name. It gives nullptr both for a name not in
// the table and for a table entry that has no detector, so a caller must check before calling the
// result.
requires_::Detector detector_of(std::string_view name) {
    for (const auto& f : requires_::detectors()) {
        if (f.name == name) return f.detect;
    }
    return nullptr;
}

// One project that must make a feature's detector fire, or must not.
struct DetectCase {
    // Must match a table name exactly, and that entry must have a detector, or run_cases stops at
    // this row.
    const char* feature;
    // JSON text held as a bare pointer: a row built from a std::string needs that string to
    // outlive the run_cases call.
    const char* project;
    // The answer expected from the detector alone and from requires_of, on the plain and on the
    // crowded project alike.
    bool fires;
};

// The project with every element of its lists holding 24 more keys that no detector reads: the walk's summary
// of an element's keys then has most of its bits set, and the element is past the size searched in place.
json::Value crowded(json::Value project) {
    // The parameter is a copy, so filling it leaves the caller's project as it was. A project that
    // is not an object has no lists to fill and goes back unchanged.
    json::Object* p = project.if_object();
    if (p == nullptr) return project;
    for (std::string_view list : {"items", "overlays", "effects", "music", "words", "bin", "timelines"}) {
        json::Value* elements = p->if_contains(list);
        // A list that is absent or holds another type is left alone, so cases about wrongly typed
        // lists still test that type after crowding.
        if (elements == nullptr || !elements->is_array()) continue;
        for (json::Value& e : elements->get_array()) {
            // Elements such as the 3 in a words list stay as they are, since they have no keys to
            // add to.
            if (!e.is_object()) continue;
            // The letter differs for each k, so the 24 keys never collide with one another, and
            // their lengths run from 1 to 7: k = 0 gives "A", k = 8 gives "II" and k = 23 gives
            // "XXX". They are all capitals, unlike the lowercase-first keys the cases use, so
            // emplace adds a new key each time and replaces nothing a detector reads.
            for (int k = 0; k < 24; ++k) e.get_object().emplace(std::string(1 + k % 7, static_cast<char>('A' + k)), k);
        }
    }
    return project;
}

bool lists(const json::Value& project, std::string_view feature) {
    // No stored names are passed, so a name can only be listed because its detector fired on the
    // project. With stored names, an entry without a detector could be listed too.
    const Names listed = requires_::requires_of(project, {});
    return std::find(listed.begin(), listed.end(), feature) != listed.end();
}

// The trace names the feature and the project, because a failure inside the loop would otherwise
// point at the same line for each row. The expectations on the answers don't stop the loop, so one
// run reports all the rows that differ.
void run_cases(std::initializer_list<DetectCase> cases) {
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " on " + c.project);
        requires_::Detector d = detector_of(c.feature);
        // Guards the calls through d below. A failed ASSERT returns from run_cases, so a misspelt
        // feature name ends this group of rows, and the rows after it are not checked.
        ASSERT_NE(d, nullptr);
        const json::Value project = parsed(c.project);
        EXPECT_EQ(d(project), c.fires);
        // The shared walk over the lists gives the same answer as the detector on its own, also when the
        // elements hold many other keys.
        EXPECT_EQ(lists(project, c.feature), c.fires);
        // Only the list elements themselves gain keys. Objects nested in them, such as a visual or
        // its graphic, keep their few keys, and so does the options object.
        const json::Value crowd = crowded(project);
        EXPECT_EQ(d(crowd), c.fires);
        EXPECT_EQ(lists(crowd, c.feature), c.fires);
    }
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

}  // namespace

// The positions are pinned as well as the names, because requires_of returns names in table order.
// Adding, removing or moving an entry means updating the size, the indexes and possibly the list
// of names here.
TEST(FeatureTable, HoldsTheNamesInOrderWithElevenWithoutDetector) {
    auto table = requires_::detectors();
    // Fatal on purpose: the fixed indexes 27 and 64 below would read past the end of a shorter
    // table.
    ASSERT_EQ(table.size(), 79u);
    EXPECT_EQ(table.front().name, "speedCurves");
    EXPECT_EQ(table[27].name, "frameRate");
    EXPECT_EQ(table[64].name, "customFrame");
    EXPECT_EQ(table.back().name, "brilliance");
    Names without;
    for (const auto& f : table) {
        if (f.detect == nullptr) without.emplace_back(f.name);
    }
    // Compares whole vectors, so these names must also stand in this order in the table. Giving
    // one of them a detector changes how requires_of treats it: a stored name is then no longer
    // kept on its own account.
    EXPECT_EQ(without, (Names{"keyframes", "filters", "chromaKey", "mask", "clipAnimations", "effectKeys", "qmFilters",
                              "maskShapes", "colorTools", "clipLoops", "libraryFonts"}));
    // Compares each pair once, 79 * 78 / 2 = 3081 pairs. A duplicate would hide its second entry
    // from detector_of, which stops at the first match.
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].name, table[j].name);
    }
}

TEST(FeatureTable, NothingFiresOnANonObjectOrAnEmptyProject) {
    // An array holding what would fire many detectors inside an object.
    json::Value array = parsed(R"([{"effects": [1], "fonts": [1], "options": {"frameRate": 24}}])");
    json::Value empty = parsed("{}");
    for (const auto& f : requires_::detectors()) {
        // Entries without a detector hold a null function pointer, which can't be called.
        if (f.detect == nullptr) continue;
        SCOPED_TRACE(std::string(f.name));
        EXPECT_FALSE(f.detect(array));
        EXPECT_FALSE(f.detect(empty));
        EXPECT_FALSE(f.detect(json::Value(nullptr)));
    }
}

// The frame that needs no feature depends on the orientation: 9:16 for portrait, and 16:9 when the
// orientation is missing or is not a word, as with 3. So 9:16 fires under landscape and not under
// portrait. A frame or canvas key that is present but null fires as well, and the keys count only
// inside an options object.
TEST(Detectors, OptionsAndFrames) {
    // Limits worth keeping: frameRate is quiet only for the number 30, written 30 or 30.0, while
    // the string "30" and null fire. highFrameRate starts strictly above 60, so 60 sets off
    // frameRate alone and 60.5 sets off both. In laneVolume, -0.0 counts as zero, a word counts as
    // a change, and an object in place of the list is ignored. A custom frame with a leading zero,
    // 021:9, is not accepted.
    run_cases({
        {"frame", R"({"options": {"orientation": "landscape", "frame": "9:16"}})", true},
        {"frame", R"({"options": {"orientation": "portrait", "frame": "9:16"}})", false},
        {"frame", R"({"options": {"frame": "16:9"}})", false},
        {"frame", R"({"options": {"orientation": 3, "frame": "16:9"}})", false},
        {"frame", R"({"options": {"frame": null}})", true},
        {"frame", R"({"options": {"orientation": "portrait", "frame": "9:16", "canvas": null}})", true},
        {"frame", R"({"options": "frame", "canvas": {}})", false},
        {"frameShapes", R"({"options": {"frame": "2.35:1"}})", true},
        {"frameShapes", R"({"options": {"frame": "4:5"}})", false},
        {"customFrame", R"({"options": {"frame": "5:4"}})", true},
        {"customFrame", R"({"options": {"frame": "4:5"}})", false},
        {"customFrame", R"({"options": {"frame": "021:9"}})", false},
        {"frameRate", R"({"options": {"frameRate": 24}})", true},
        {"frameRate", R"({"options": {"frameRate": "30"}})", true},
        {"frameRate", R"({"options": {"frameRate": null}})", true},
        {"frameRate", R"({"options": {"frameRate": 30}})", false},
        {"frameRate", R"({"options": {"frameRate": 30.0}})", false},
        {"frameRate", R"({"frameRate": 24})", false},
        {"highFrameRate", R"({"options": {"frameRate": 60.5}})", true},
        {"highFrameRate", R"({"options": {"frameRate": 60}})", false},
        {"frameRate", R"({"options": {"frameRate": 60}})", true},
        {"trackVolume", R"({"options": {"laneVolume": [0, -3]}})", true},
        {"trackVolume", R"({"options": {"laneVolume": [0, "loud"]}})", true},
        {"trackVolume", R"({"options": {"laneVolume": [0, 0, -0.0]}})", false},
        {"trackVolume", R"({"options": {"laneVolume": {"a": 3}}})", false},
        {"captionLanguages", R"({"options": {"captionLanguages": [{}]}})", true},
        {"captionLanguages", R"({"options": {"captionLanguages": []}})", false},
    });
}

// Captions count as on by truthiness, so 0 is off, and an empty object is a look while an empty
// string is not. Lists of heard words or narration edits need only one entry, whatever it is, even
// 0 or null. A word's cut is stricter: it must be the literal true, so 1 does not fire, and the 3
// before the cut word is passed over.
TEST(Detectors, Captions) {
    run_cases({
        {"glyphworksCaptions", R"({"options": {"captions": {"on": true, "textLook": {}}}})", true},
        {"glyphworksCaptions", R"({"options": {"captions": {"on": true, "textLook": ""}}})", false},
        {"glyphworksCaptions", R"({"options": {"captions": {"on": 0, "textLook": "bold"}}})", false},
        {"heardCaptions", R"({"options": {"captions": {"heard": {"words": [0]}}}})", true},
        {"heardCaptions", R"({"options": {"captions": {"heard": {"words": []}}}})", false},
        {"captionSplit", R"({"options": {"captions": {"split": 2}}})", true},
        {"captionSplit", R"({"options": {"captions": {"split": 0}}})", false},
        {"narration", R"({"words": [3, {"cut": true}]})", true},
        {"narration", R"({"words": [{"cut": 1}]})", false},
        {"narration", R"({"sources": {"voiceover": {"narration": {"edits": [null]}}}})", true},
        {"narration", R"({"sources": {"voiceover": {"narration": {"edits": []}}}})", false},
    });
}

TEST(Detectors, DownloadedContent) {
    // The documents below are kept in named strings because the rows store only c_str() pointers,
    // which must stay valid until run_cases returns.
    const std::string uuid = "0123abcd-4567-89ef-aaaa-0123456789ab";
    std::string upper = uuid;
    // Only the letters change; digits and dashes stay. The result is the same id in capitals,
    // which is expected not to count as downloaded.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(toupper(c)); });
    const std::string effect = R"({"effects": [{"effect": "dl:)" + uuid + R"("}]})";
    const std::string effect_upper = R"({"effects": [{"effect": "dl:)" + upper + R"("}]})";
    const std::string transition = R"({"items": [{"transitionIn": {"type": "dl:)" + uuid + R"("}}]})";
    const std::string look = R"({"options": {"captions": {"textLook": "dl:)" + uuid + R"("}}})";
    // The id without its "dl:" prefix, to show that the id's shape alone is not enough.
    const std::string bare = R"({"effects": [{"effect": ")" + uuid + R"("}]})";
    run_cases({
        {"downloadedContent", effect.c_str(), true},
        {"downloadedContent", transition.c_str(), true},
        {"downloadedContent", look.c_str(), true},
        {"downloadedContent", effect_upper.c_str(), false},
        {"downloadedContent", bare.c_str(), false},
    });

    struct Case {
        const char* text;
        bool yes;
    };
    // After "dl:" come lowercase hex digits in groups of 8-4-4-4-12 and nothing else. The rows
    // break one rule each: nothing after the prefix, braces, missing groups, a trailing dash, and
    // the letter g. The 8-4-5-3-12 row has the right length and the right number of dashes, so
    // only a check of each dash's position can refuse it.
    const Case ids[] = {
        {"dl:0123abcd-4567-89ef-aaaa-0123456789ab", true},    {"dl:", false},
        {"dl:{0123abcd-4567-89ef-aaaa-0123456789ab}", false}, {"dl:0123abcd-4567-89ef-aaaa", false},
        {"dl:0123abcd-4567-89ef-aaaa-0123456789ab-", false},  {"dl:0123abcd-4567-89efa-aaa-0123456789ab", false},
        {"dl:0123abcg-4567-89ef-aaaa-0123456789ab", false},
    };
    for (const Case& c : ids) {
        SCOPED_TRACE(c.text);
        json::Value v(c.text);
        EXPECT_EQ(requires_::is_downloaded_id(&v), c.yes);
    }
    // The predicate takes a pointer, so a value of another type and a missing value both have to
    // answer false.
    json::Value number(3);
    EXPECT_FALSE(requires_::is_downloaded_id(&number));
    EXPECT_FALSE(requires_::is_downloaded_id(nullptr));
}

// A graphic is read only at visual.graphic, and its kind must be a string: ["animated"] does not
// match, nor does a graphic placed directly on the overlay. The kind then limits the finer tests.
// A library set counts only on an animated graphic, a bubble only on kind glyphworks, and shape
// styles only on glyphworks-shape.
TEST(Detectors, LayerGraphics) {
    // Several rows turn on a key being present, not on its value: a null bubble, vertical 0, a
    // stroke style of 0 and a null shadow all fire. Others turn on the value: textCase title fires
    // and upper does not, play once fires and loop does not. For shapes, rect, line and ellipse
    // are the plain ones, and a missing shape fires as star does. A line's stroke fires through
    // its end key, while a stroke width alone does not.
    run_cases({
        {"glyphworks", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape"}}}]})", true},
        {"glyphworks", R"({"items": [{"visual": {"graphic": {"kind": "glyphworks"}}}]})", false},
        {"animatedStickers", R"({"overlays": [{"visual": {"graphic": {"kind": "animated"}}}]})", true},
        {"animatedStickers", R"({"overlays": [{"visual": {"graphic": {"kind": "chart"}}}]})", false},
        {"animatedStickers", R"({"overlays": [{"visual": {"graphic": {"kind": ["animated"]}}}]})", false},
        {"animatedStickers", R"({"overlays": [{"visual": {"graphic": "animated"}, "graphic": {"kind": "animated"}}]})",
         false},
        // One layer whose graphic several tests read: each finds what it looks for.
        {"glyphworks", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "bubble": {}}}}]})", true},
        {"textExtras", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "bubble": {}}}}]})", true},
        {"librarySticker", R"({"overlays": [{"visual": {"graphic": {"kind": "animated", "set": "library"}}}]})", true},
        {"librarySticker", R"({"overlays": [{"visual": {"graphic": {"kind": "chart", "set": "library"}}}]})", false},
        {"ownStickers", R"({"overlays": [{"visual": {"graphic": {"kind": "animated", "play": "once"}}}]})", true},
        {"ownStickers", R"({"overlays": [{"visual": {"graphic": {"kind": "animated", "set": "own"}}}]})", true},
        {"ownStickers", R"({"overlays": [{"visual": {"graphic": {"kind": "animated", "play": "loop"}}}]})", false},
        {"charts", R"({"overlays": [{"visual": {"graphic": {"kind": "chart"}}}]})", true},
        {"charts", R"({"overlays": [{"visual": {"graphic": {"kind": "charts"}}}]})", false},
        {"textExtras",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "typography": {"textCase": "title"}}}}]})",
         true},
        {"textExtras",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "typography": {"vertical": 0}}}}]})", true},
        {"textExtras", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "bubble": null}}}]})", true},
        {"textExtras",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "typography": {"textCase": "upper"}}}}]})",
         false},
        {"textExtras", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape", "bubble": 1}}}]})", false},
        {"strokeStyles",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "look": {"strokes": [1, {"style": 0}]}}}}]})",
         true},
        {"strokeStyles",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "look": {"strokes": [{"width": 2}]}}}}]})",
         false},
        {"textCurve", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "typography": {"path": "M"}}}}]})",
         true},
        {"textCurve", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "curve": 1}}}]})", false},
        {"textSpans", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "spans": [{}]}}}]})", true},
        {"textSpans", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "spans": []}}}]})", false},
        {"shapeStyles", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "star"}}}]})",
         true},
        {"shapeStyles", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape"}}}]})", true},
        {"shapeStyles",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "rect", "shadow": null}}}]})",
         true},
        {"shapeStyles",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "line",)"
         R"( "stroke": {"end": 1}}}}]})",
         true},
        {"shapeStyles",
         R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks-shape", "shape": "ellipse",)"
         R"( "stroke": {"width": 1}}}}]})",
         false},
        {"shapeStyles", R"({"overlays": [{"visual": {"graphic": {"kind": "glyphworks", "shape": "star"}}}]})", false},
    });
}

TEST(Detectors, EffectClips) {
    // Sits on the length limit: 79 letters and a dash make 80 characters after "qm:", which is
    // accepted, and shows that a dash may come last. The next string has 81 and is refused.
    const std::string qm80 = R"({"effects": [{"effect": "qm:)" + repeat('a', 79) + R"(-"}]})";
    const std::string qm81 = R"({"effects": [{"effect": "qm:)" + repeat('a', 81) + R"("}]})";
    // An empty kind counts as no kind, so the qm effect still fires with "", but kind adjust turns
    // it off. For adjustLayers the mere presence of kind on an effect is enough, even null, and a
    // kind on a cut does not count. Key names are matched by the prefix "param.", so param.amount
    // fires while params does not.
    run_cases({
        {"effects", R"({"effects": [0]})", true},
        {"effects", R"({"effects": []})", false},
        {"adjustLayers", R"({"effects": [{"kind": null}]})", true},
        {"adjustLayers", R"({"effects": [{"effect": "blur"}], "items": [{"kind": "adjust"}]})", false},
        {"effectMasks", R"({"effects": [{"effect": "part-blur"}]})", true},
        {"effectMasks", R"({"effects": [{"mask": null}]})", true},
        {"effectMasks", R"({"effects": [{"effect": "blur"}]})", false},
        {"qmEffects", R"({"effects": [{"effect": "qm:a-9", "kind": ""}]})", true},
        {"qmEffects", qm80.c_str(), true},
        {"qmEffects", qm81.c_str(), false},
        {"qmEffects", R"({"effects": [{"effect": "qm:"}]})", false},
        {"qmEffects", R"({"effects": [{"effect": "qm:Glow"}]})", false},
        {"qmEffects", R"({"effects": [{"effect": "qm:glow", "kind": "adjust"}]})", false},
        {"effectParams", R"({"effects": [{"params": {"a": 1}}]})", true},
        {"effectParams", R"({"effects": [{"keys": {"param.amount": []}}]})", true},
        {"effectParams", R"({"effects": [{"params": 0, "keys": {"params": []}}]})", false},
    });
}

// The list an element stands in matters as much as its keys. A curve or a speed out of range
// counts on items whose visual is a video, while on overlays any speed key fires layerSpeed, even
// 1. The plain speed range includes both ends: 0.25 and 4 are quiet, 0.2 and 4.5 fire. Likewise
// multicam9 needs more than four angles, so 5 fires and 4 does not.
TEST(Detectors, CutsAndLayers) {
    // How a value is judged differs from feature to feature, so a shared helper can't simply be
    // swapped in. A null curve, cornerPin or deflicker fires by being present; enhance accepts 0
    // but not null; pictureDenoise accepts the number 0 but not "0"; frameBlend, off and skin want
    // the literal true; stabilize takes an empty object but not false. Animation types need at
    // least one character after "kv-", in lowercase, and a slot such as in or loop; fade is not
    // one.
    run_cases({
        {"speedCurves", R"({"items": [{"curve": null, "visual": {"kind": "video"}}]})", true},
        {"speedCurves", R"({"items": [{"curve": [], "visual": {"kind": "image"}}]})", false},
        {"speedCurves", R"({"overlays": [{"curve": [], "visual": {"kind": "video"}}]})", false},
        {"speedRange", R"({"items": [{"speed": 0.2, "visual": {"kind": "video"}}]})", true},
        {"speedRange", R"({"items": [{"speed": 4.5, "visual": {"kind": "video"}}]})", true},
        {"speedRange", R"({"items": [{"pitch": true, "visual": {"kind": "video"}}]})", true},
        {"speedRange",
         R"({"items": [{"speed": 0.25, "visual": {"kind": "video"}}, {"speed": 4, "visual": {"kind": "video"}}]})",
         false},
        {"speedRange", R"({"items": [{"speed": 8, "visual": {"kind": "image"}}]})", false},
        {"reverse", R"({"overlays": [{"visual": {"reverseOf": "v1"}}]})", true},
        {"reverse", R"({"items": [{"visual": {"reverseOf": ""}}]})", false},
        {"reverse", R"({"items": [{"visual": ["reverseOf"], "reverseOf": "v1"}]})", false},
        // One cut whose visual several tests read: each finds what it looks for.
        {"reverse", R"({"items": [{"curve": [], "visual": {"kind": "video", "source": "web", "reverseOf": "v1"}}]})",
         true},
        {"webFootage", R"({"items": [{"curve": [], "visual": {"kind": "video", "source": "web", "reverseOf": "v1"}}]})",
         true},
        {"speedCurves",
         R"({"items": [{"curve": [], "visual": {"kind": "video", "source": "web", "reverseOf": "v1"}}]})", true},
        {"stabilize", R"({"items": [{"stabilize": {}}]})", true},
        {"stabilize", R"({"items": [{"stabilize": false}]})", false},
        {"webFootage", R"({"items": [{"visual": {"source": "web"}}]})", true},
        {"webFootage", R"({"items": [{"source": "web"}]})", false},
        {"footageLibrary", R"({"overlays": [{"visual": {"source": "library"}}]})", true},
        {"footageLibrary", R"({"overlays": [{"visual": {"source": "web"}}]})", false},
        {"clipOff", R"({"music": [{"off": true}]})", true},
        {"clipOff", R"({"items": [{"off": 1}], "effects": [{"off": true}]})", false},
        {"motionBlur", R"({"overlays": [{"motionBlur": 0.5}]})", true},
        {"motionBlur", R"({"overlays": [{"motionBlur": 0}]})", false},
        {"layerSpeed", R"({"overlays": [{"speed": 1}]})", true},
        {"layerSpeed", R"({"overlays": [{"pitch": true}]})", true},
        {"layerSpeed", R"({"items": [{"speed": 2, "curve": []}]})", false},
        {"frameBlend", R"({"items": [{"frameBlend": true}]})", true},
        {"frameBlend", R"({"items": [{"frameBlend": "true"}]})", false},
        {"pictureDenoise", R"({"items": [{"pictureDenoise": 0}]})", true},
        {"pictureDenoise", R"({"items": [{"pictureDenoise": "0"}]})", false},
        {"skinProtect", R"({"effects": [{"filter": {"skin": true}}]})", true},
        {"skinProtect", R"({"items": [{"filter": {"skin": 1}}]})", false},
        {"transitionParams", R"({"items": [{"transitionIn": {"params": {}}}]})", true},
        {"transitionParams", R"({"items": [{"transitionIn": {"params": null}}]})", false},
        {"layerStyle", R"({"overlays": [{"cornerPin": null}]})", true},
        {"layerStyle", R"({"overlays": [{"corner": 4}]})", false},
        {"deflicker", R"({"items": [{"deflicker": null}]})", true},
        {"deflicker", R"({"effects": [{"deflicker": 1}]})", false},
        {"enhance", R"({"items": [{"enhance": 0}]})", true},
        {"enhance", R"({"items": [{"enhance": null}]})", false},
        {"logWheels", R"({"effects": [{"grade": {"wheelMode": "log"}}]})", true},
        {"logWheels", R"({"items": [{"grade": {"wheelMode": "linear"}}]})", false},
        {"multicam9", R"({"items": [{"multicam": {"angles": [1, 2, 3, 4, 5]}}]})", true},
        {"multicam9", R"({"items": [{"multicam": {"angles": [1, 2, 3, 4]}}]})", false},
        {"screenRecord", R"({"overlays": [{"screen": {}}]})", true},
        {"screenRecord", R"({"overlays": [{"screen": []}]})", false},
        {"personCutout", R"({"items": [{"cutout": "better"}]})", true},
        {"personCutout", R"({"items": [{"cutout": true}]})", true},
        {"personCutout", R"({"items": [{"cutout": "good"}]})", false},
        {"cutCanvas", R"({"items": [{"canvas": {}}]})", true},
        {"cutCanvas", R"({"overlays": [{"canvas": {}}], "items": [{"canvas": "blur"}]})", false},
        {"brilliance", R"({"effects": [{"adjust": {"brilliance": -0.1}}]})", true},
        {"brilliance", R"({"items": [{"adjust": {"brilliance": 0}}]})", false},
        {"animRecipes", R"({"items": [{"animation": {"loop": {"type": "kv-a"}}}]})", true},
        {"animRecipes", R"({"items": [{"animation": {"in": {"type": "kv-"}}}]})", false},
        {"animRecipes", R"({"items": [{"animation": {"in": {"type": "kv-Spin"}}}]})", false},
        {"animRecipes", R"({"items": [{"animation": {"fade": {"type": "kv-spin"}}}]})", false},
    });
}

// Key names must match in full: filter.strength fires and filter.strengths does not. The type
// behind the name matters too, as an empty list under adjust.detail fires polish while an object
// under adjust.soften does not. textKeys asks for more, a list with at least one key, and only on
// overlays. keyGraph looks past the first key, so [{"t": 0}, {"s": 1}] fires on its second entry.
TEST(Detectors, KeysAndPolish) {
    run_cases({
        {"polish", R"({"items": [{"adjust": {"dehaze": 1}}]})", true},
        {"polish", R"({"effects": [{"keys": {"adjust.detail": []}}]})", true},
        {"polish", R"({"items": [{"adjust": {"dehaze": 0, "brightness": 5}, "keys": {"adjust.soften": {}}}]})", false},
        {"moreKeys", R"({"items": [{"keys": {"chroma.similarity": []}}]})", true},
        {"moreKeys", R"({"overlays": [{"keys": {"filter.strength": []}}]})", true},
        {"moreKeys", R"({"items": [{"keys": {"chroma": [], "filter.strengths": []}}]})", false},
        {"keyGraph", R"({"effects": [{"keys": {"opacity": [{"t": 0}, {"s": 1}]}}]})", true},
        {"keyGraph", R"({"items": [{"keys": {"opacity": [{"t": 0}], "x": {"s": 1}}}]})", false},
        {"textKeys", R"({"overlays": [{"keys": {"text.bgRadius": [{}]}}]})", true},
        {"textKeys", R"({"overlays": [{"keys": {"text.size": []}}], "items": [{"keys": {"text.size": [1]}}]})", false},
    });
}

TEST(Detectors, Sound) {
    // Nine plain numbers have no kind to recognise, so only the number of steps can make
    // soundClean fire. Its counterpart below has eight steps, the last being "Dehum" in the wrong
    // case, and stays quiet, which fixes both the limit and the exact spelling.
    const std::string nine = R"({"music": [{"fx": [1, 2, 3, 4, 5, 6, 7, 8, 9]}]})";
    // Sound settings live in a different place per list: under sound on items, under soundOff on
    // overlays, directly on a music element, and under options.voiceAudio for the voice. The same
    // key elsewhere is ignored, such as voice or pan directly on an item. Not every place counts
    // for each feature: isolate under soundOff does not fire. A null voice on an item fires, yet
    // an empty voice in voiceAudio does not.
    run_cases({
        {"voiceChanger", R"({"items": [{"sound": {"voice": null}}]})", true},
        {"voiceChanger", R"({"overlays": [{"soundOff": {"fill": "left"}}]})", true},
        {"voiceChanger", R"({"music": [{"voice": 1}]})", true},
        {"voiceChanger", R"({"options": {"voiceAudio": {"voice": "robot"}}})", true},
        {"voiceChanger", R"({"options": {"voiceAudio": {"voice": ""}}, "items": [{"voice": 1}]})", false},
        {"soundChain", R"({"items": [{"sound": {"fx": null}}]})", true},
        {"soundChain", R"({"options": {"voiceAudio": {"fx": []}}})", true},
        {"soundChain", R"({"items": [{"fx": [], "sound": []}]})", false},
        {"voiceSettings", R"({"music": [{"fx": [{"params": {}}]}]})", true},
        {"voiceSettings", R"({"overlays": [{"soundOff": {"fx": [{"params": {}}]}}]})", true},
        {"voiceSettings", R"({"music": [{"fx": [{"params": []}]}]})", false},
        {"soundPan", R"({"items": [{"keys": {"pan": []}}]})", true},
        {"soundPan", R"({"music": [{"pan": 0}]})", true},
        {"soundPan", R"({"items": [{"pan": 0, "keys": {"pan.x": []}}]})", false},
        {"voiceEnhance", R"({"options": {"voiceAudio": {"voiceEnhance": 0}}})", true},
        {"voiceEnhance", R"({"options": {"voiceEnhance": 1}})", false},
        {"soundClean", nine.c_str(), true},
        {"soundClean", R"({"items": [{"sound": {"fx": [{"kind": "dehum"}]}}]})", true},
        {"soundClean", R"({"music": [{"duckDb": -12}]})", true},
        {"soundClean", R"({"items": [{"sound": {"fx": [1, 2, 3, 4, 5, 6, 7, {"kind": "Dehum"}]}}]})", false},
        {"isolateVoice", R"({"items": [{"sound": {"isolate": true}}]})", true},
        {"isolateVoice", R"({"music": [{"isolate": 0}]})", true},
        {"isolateVoice", R"({"items": [{"soundOff": {"isolate": true}}]})", false},
        {"beatEdits", R"({"music": [{"beatEvery": 2}]})", true},
        {"beatEdits", R"({"music": [{"beatEvery": 2.0}]})", true},
        {"beatEdits", R"({"music": [{"marks": [1.5]}]})", true},
        {"beatEdits", R"({"music": [{"beatEvery": 4, "marks": []}]})", false},
    });

    // The helpers take the object that holds fx, not the fx list itself. A single limiter step is
    // enough for has_clean_step, and since that step has no params object, sound_params must say
    // no to the same holder.
    json::Value holder = parsed(R"({"fx": [{"kind": "limiter"}]})");
    EXPECT_TRUE(requires_::has_clean_step(&holder));
    EXPECT_FALSE(requires_::has_clean_step(nullptr));
    EXPECT_FALSE(requires_::sound_params(&holder));
}

// Most of these need a list with at least one entry, so an empty list or an object in its place is
// quiet; timelines also needs an object among the entries. linkedPath is read on the element
// itself in bin but inside visual for items and overlays, which is why the same key beside a
// visual does not fire.
TEST(Detectors, ProjectLists) {
    run_cases({
        {"binFolders", R"({"binFolders": [1]})", true},
        {"binFolders", R"({"binFolders": []})", false},
        {"binAudio", R"({"binAudio": [{}]})", true},
        {"binAudio", R"({"binAudio": {}})", false},
        {"binRange", R"({"bin": [{"bin": {"range": null}}]})", true},
        {"binRange", R"({"bin": [{"range": [0, 1]}]})", false},
        {"ownFonts", R"({"fonts": ["a"]})", true},
        {"ownFonts", R"({"fonts": []})", false},
        {"timelines", R"({"timelines": [1, {}]})", true},
        {"timelines", R"({"timelines": [1, "a"]})", false},
        {"linkedMedia", R"({"bin": [{"linkedPath": "/a"}]})", true},
        {"linkedMedia", R"({"items": [{"visual": {"linkedPath": "/a"}}]})", true},
        {"linkedMedia", R"({"items": [{"visual": null, "linkedPath": "/a"}]})", false},
        {"linkedMedia", R"({"overlays": [{"visual": {}, "linkedPath": "/a"}]})", false},
    });
}

TEST(Truthy, FollowsTheDocumentRules) {
    struct Case {
        const char* text;
        bool yes;
    };
    // The texts are parsed as JSON, so "\"0\"" is a string holding one character and is true,
    // unlike the number 0. Empty lists and objects are true as well; only the empty string is
    // false among the empty values.
    const Case cases[] = {{"null", false}, {"false", false}, {"true", true},  {"0", false}, {"-0.0", false},
                          {"0.5", true},   {"\"\"", false},  {"\"0\"", true}, {"[]", true}, {"{}", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::Value v = parsed(c.text);
        EXPECT_EQ(requires_::truthy(&v), c.yes);
    }
    // A missing value, passed as a null pointer, is as false as a stored null.
    EXPECT_FALSE(requires_::truthy(nullptr));
}

// Keeps ordinary content from picking up requirements: the frame is the one that goes with
// portrait, and the cut has only a start, an end and an image.
TEST(RequiresOf, PlainProjectNeedsNothing) {
    json::Value p = parsed(R"({"kind": "own", "options": {"orientation": "portrait", "frame": "9:16"},
                               "items": [{"start": 0, "end": 2, "visual": {"kind": "image"}}]})");
    EXPECT_TRUE(requires_::requires_of(p, {}).empty());
}

TEST(RequiresOf, FollowsTableOrderAndKeepsOnlyStoredDetectorlessNames) {
    json::Value plain = parsed("{}");
    json::Value with_effects = parsed(R"({"effects": [{"effect": "blur"}], "options": {"frame": "1:1"}})");
    struct Case {
        const char* label;
        // Points at one of the two documents above, which must stay alive while the cases run.
        const json::Value* project;
        Names stored;
        Names expected;
    };
    // A stored name survives only if the table has it without a detector; for the others the
    // project's content decides. In the last row effects and frame fire, as 1:1 is not the usual
    // frame, while filters and libraryFonts are kept from the stored names. The four come out in
    // table order, not in stored order, and repeats collapse to one.
    const Case cases[] = {
        {"detector-less name survives", &plain, {"keyframes"}, {"keyframes"}},
        {"repeats and detected names", &plain, {"keyframes", "effects", "keyframes"}, {"keyframes"}},
        {"unknown names dropped", &plain, {"teleport", "mask"}, {"mask"}},
        {"case matters", &plain, {"Keyframes"}, {}},
        {"table order",
         &with_effects,
         {"libraryFonts", "effects", "filters"},
         {"filters", "frame", "effects", "libraryFonts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(requires_::requires_of(*c.project, c.stored), c.expected);
    }
    // With a project that is not an object no detector fires, so effects is dropped, but mask has
    // no detector and is still kept.
    EXPECT_EQ(requires_::requires_of(parsed("[1]"), Names{"mask", "effects"}), Names{"mask"});
}

// Unlike requires_of, this neither sorts nor removes repeats: teleport comes back twice, in its
// own places. The comparison is exact, so "Effects" is unknown although effects is known.
TEST(UnknownRequires, KeepsUnknownNamesInOrderWithRepeats) {
    EXPECT_EQ(requires_::unknown_requires(Names{"teleport", "effects", "x", "teleport", "brilliance", "Effects"}),
              (Names{"teleport", "x", "teleport", "Effects"}));
    EXPECT_TRUE(requires_::unknown_requires(Names{}).empty());
}

TEST(SchemaVersionOf, FirstRuleThatHoldsDecides) {
    struct Case {
        const char* project;
        Names required;
        int version;
    };
    // Several rows satisfy more than one rule on purpose, so the order of the rules shows. Any
    // required name gives 5, even for an array or for a project with a gap and lineParts as well.
    // Without required names, the same true gap gives 4 for kind own and 3 for kind lyric. A gap
    // of 1, "true" or false does not count, so with a filled lineParts list the answer is 2, and
    // with an empty list or an object there it is 1.
    const Case cases[] = {
        {"{}", {}, 1},
        {"[]", {}, 1},
        {"[]", {"mask"}, 5},
        {R"({"kind": "own", "items": [{"gap": true}], "lineParts": [{}]})", {"effects"}, 5},
        {R"({"kind": "own", "items": [{"gap": true}]})", {}, 4},
        {R"({"kind": "lyric", "items": [1, {"gap": true}]})", {}, 3},
        {R"({"items": [{"gap": 1}, {"gap": "true"}, {"gap": false}]})", {}, 1},
        {R"({"items": [{"gap": 1}], "lineParts": [{}]})", {}, 2},
        {R"({"lineParts": []})", {}, 1},
        {R"({"lineParts": {"a": 1}})", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        EXPECT_EQ(requires_::schema_version_of(parsed(c.project), c.required), c.version);
    }
}

// The stored names come first, as they stand: the 7 is skipped because it is not a string, and
// repeats stay. Words for the content follow, each once however many elements cause it, so two
// cuts with a visual give one "pictures". The two parts are not merged, which is why a stored
// "pictures" and a cut with a visual give it twice.
TEST(MissingFeatures, StoredNamesThenContentWords) {
    struct Case {
        const char* project;
        Names expected;
    };
    // Having items brings in "voiceover" unless the kind is own, and a kind that is not a string,
    // like 5, changes nothing. A null visual is no picture, yet a null transitionIn still counts
    // as a transition. Captions follow truthiness, so "yes" counts and 0 does not. An empty music
    // list alone says little, since the row that holds it also has a sound object.
    const Case cases[] = {
        {R"({"kind": "script", "options": {}})", {}},
        {"[1]", {}},
        {R"({"requires": ["effects", 7, "effects"]})", {"effects", "effects"}},
        {R"({"items": [{"visual": {}}, {"visual": {}}]})", {"pictures", "voiceover"}},
        {R"({"kind": "own", "items": [{"visual": {}}]})", {"pictures"}},
        {R"({"kind": "lyric", "items": [{"visual": null}]})", {"voiceover", "lyric video"}},
        {R"({"kind": 5, "items": [1]})", {"voiceover"}},
        {R"({"overlays": [1], "items": [{"transitionIn": null, "crop": {}}]})",
         {"voiceover", "layers", "transitions", "looks"}},
        {R"({"options": {"captions": {"on": 0}}})", {}},
        {R"({"options": {"captions": {"on": "yes"}}})", {"captions"}},
        {R"({"music": [], "sound": {}})", {"music"}},
        {R"({"requires": ["pictures"], "items": [{"visual": {}}], "music": [1], "kind": "own"})",
         {"pictures", "pictures", "music"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        EXPECT_EQ(requires_::missing_features(parsed(c.project)), c.expected);
    }
}
