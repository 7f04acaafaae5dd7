// Writing the look rows of a clip's details: each write reads back through its reader as written, and clearing a
// part removes its key; marker names and colours; the ducking depth of a music clip.
#include <gtest/gtest.h>

#include "kavro_core/edits/markers.h"
#include "kavro_core/json.h"
#include "kavro_core/looks/edit.h"
#include "kavro_core/music.h"

#include <string>
#include <vector>

namespace {

namespace json = kavro_core::json;
namespace looks = kavro_core::looks;
namespace mk = kavro_core::edits::markers;

// The text must be valid JSON with an object at its root, because the parse result is used
// unchecked. The object is returned by value, so it outlives the temporary tree it came from.
json::Object parse(std::string_view text) { return json::parse(text)->as_object(); }

}  // namespace

TEST(LooksEdit, CropsAreStoredAsTheyReadBack) {
    struct Case {
        const char* what;
        looks::Crop crop;
        const char* want;  // the stored text, or empty for no "crop"
    };
    // In the second case the left and right cuts add up to 1.2, which would leave no picture. The
    // left 0.6 is kept and the right is reduced to 1 - 0.05 - 0.6 = 0.35, so five percent of the
    // width remains.
    const Case cases[] = {
        {"rounded to three decimals", {0.12345, 0, 0, 0}, R"({"l":0.123,"t":0,"r":0,"b":0})"},
        {"at least five percent stays", {0.6, 0, 0.6, 0}, R"({"l":0.6,"t":0,"r":0.35,"b":0})"},
        {"all zero removes the key", {0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The item starts with a partial crop, so the all-zero case proves that an existing key is
        // removed, and the others prove that the old crop is replaced. Opacity is there as an
        // unrelated neighbour.
        json::Object item = parse(R"({"opacity":0.5,"crop":{"l":0.2}})");
        looks::set_crop(item, c.crop);
        if (*c.want == 0) {
            EXPECT_FALSE(item.contains("crop"));
        } else {
            EXPECT_EQ(json::to_text(item.at("crop")), c.want);
        }
    }
}

// The item starts with all four keys set and is changed step by step, so every removal below acts
// on a value that was really stored.
TEST(LooksEdit, BlendFlipCornersAndShadowRemoveTheirKeyWhenCleared) {
    json::Object item = parse(R"({"blend":"multiply","flip":{"h":true},"corners":40,"shadow":{"alpha":10}})");
    looks::set_blend(item, *looks::blend_named("hard-light"));
    EXPECT_EQ(looks::blend_of(item), looks::Blend::HardLight);
    // Normal is represented by the absence of the key, which keeps an item without a blend and one
    // set back to normal alike.
    looks::set_blend(item, looks::Blend::Normal);
    EXPECT_FALSE(item.contains("blend"));
    EXPECT_FALSE(looks::blend_named("nonsense").has_value());

    looks::set_flip(item, {true, true});
    EXPECT_EQ(json::to_text(item.at("flip")), R"({"h":true,"v":true})");
    // An empty flip has both flags false, and that state is stored as no key at all.
    looks::set_flip(item, {});
    EXPECT_FALSE(item.contains("flip"));

    // The half is rounded up, so 12.5 reads back as 13.
    looks::set_corners(item, 12.5);
    EXPECT_EQ(looks::corners_of(item), 13);
    // A radius below zero counts as no rounding: the key goes away and no negative number is
    // stored.
    looks::set_corners(item, -1);
    EXPECT_FALSE(item.contains("corners"));
    EXPECT_EQ(looks::corners_of(parse(R"({"corners":"round"})")), 0);

    // The old shadow held only an alpha of 10. Afterwards all five members are written with the
    // defaults of the struct, so nothing of the old value shows through.
    looks::set_shadow(item, looks::SHADOW, kavro_core::style::Shadow{});
    EXPECT_EQ(json::to_text(item.at("shadow")), R"({"color":"#000000","alpha":50,"angle":45,"distance":30,"blur":40})");
    looks::set_shadow(item, looks::SHADOW, std::nullopt);
    EXPECT_FALSE(item.contains("shadow"));
}

// Both operations give back a list and leave the one passed in as it was. That is why every case
// below can start again from "Intro", although the first one renames the marker to "Chorus".
TEST(MarkerNames, RenamingAndColouringChangeOnlyWhatDiffers) {
    kavro_core::lists::List<mk::Marker> list;
    list.push_back({"a", 1, "Intro", std::nullopt});
    list.push_back({"b", 2, "", std::string("red")});
    struct Case {
        const char* what;
        std::string name;
        std::string want;
    };
    const Case cases[] = {
        {"trimmed", "  Chorus  ", "Chorus"},
        {"its own name with spaces changes nothing", " Intro ", "Intro"},
        {"empty changes nothing", "   ", "Intro"},
        {"cut to eighty characters", std::string(100, 'x'), std::string(80, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mk::rename_marker(list, "a", c.name)[0].name, c.want);
    }
    EXPECT_EQ(mk::recolour_marker(list, "b", "yellow")[1].color, std::nullopt) << "yellow is stored as none";
    EXPECT_EQ(mk::recolour_marker(list, "a", "blue")[0].color, std::optional<std::string>("blue"));
    EXPECT_EQ(mk::recolour_marker(list, "a", "teal"), list) << "an unknown colour changes nothing";
    // An id that matches no marker gives back an equal list, not an error.
    EXPECT_EQ(mk::rename_marker(list, "zz", "Gone"), list);
}

// The depth is kept between 3 and 30 and falls back to 10 when nothing is stored. Setting 45
// therefore reads as 30, and 2.4, which would round to 2, is raised to 3.
TEST(MusicDuck, TheDefaultDepthIsNotStored) {
    kavro_core::music::MusicClip clip;
    EXPECT_EQ(kavro_core::music::duck_depth(clip), 10);
    kavro_core::music::set_duck_db(clip, 45);
    EXPECT_EQ(kavro_core::music::duck_depth(clip), 30);
    kavro_core::music::set_duck_db(clip, 2.4);
    EXPECT_EQ(kavro_core::music::duck_depth(clip), 3);
    // A depth of 3 is stored at this point, so setting the default has to delete the key, not
    // merely skip writing it.
    kavro_core::music::set_duck_db(clip, 10);
    EXPECT_FALSE(clip.extra.contains("duckDb"));
}

// Key order matters because it shows in the saved text. Replacing a mask keeps its position, while
// removing it fills the gap with the last key instead of shifting the later ones down.
TEST(LooksEdit, MasksAreStoredInPlaceAndRemovedByMovingTheLastKey) {
    const auto circle = looks::mask_with_shape("circle", std::nullopt);
    struct Case {
        const char* what;
        const char* before;
        std::optional<looks::Mask> mask;
        std::vector<std::string> keys;  // the item's keys afterwards, in order
    };
    // With the keys mask, a, b, removal moves b into the first slot and gives b, a. With a, mask,
    // b the same move gives a, b, which looks like a shift, so only the last case tells the two
    // methods apart.
    const Case cases[] = {
        {"a new mask is appended", R"({"a":1,"b":2})", circle, {"a", "b", "mask"}},
        {"an old mask is replaced where it stood", R"({"a":1,"mask":{"shape":"x"},"b":2})", circle, {"a", "mask", "b"}},
        {"removing the middle key", R"({"a":1,"mask":{},"b":2})", std::nullopt, {"a", "b"}},
        {"removing the first key moves the last into its place",
         R"({"mask":{},"a":1,"b":2})",
         std::nullopt,
         {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json::Object item = parse(c.before);
        looks::set_mask(item, c.mask);
        std::vector<std::string> keys;
        // Iteration follows the stored order, so comparing the vectors checks positions as well as
        // presence.
        for (const auto& kv : item) keys.emplace_back(kv.key());
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(looks::mask_of(item), c.mask) << "the stored mask reads back as written";
    }
}

// A grade's mask lives inside the "grade" object, apart from the clip's own "mask" key. Writing or
// clearing it must leave the other members of the grade alone.
TEST(LooksEdit, AGradeMaskKeepsTheRestOfTheGrade) {
    const auto rect = looks::mask_with_shape("rect", std::nullopt);
    json::Object item = parse(R"({"a":1,"grade":"broken"})");
    looks::set_grade_mask(item, rect);
    EXPECT_EQ(json::to_text(item.at("grade")),
              json::to_text(json::Value(json::Object{{"mask", looks::mask_json(rect)}})))
        << "a grade that is not an object becomes one holding only the mask";
    EXPECT_EQ(looks::grade_mask_of(item), rect) << "the grade's mask reads back as written";
    EXPECT_EQ(looks::mask_of(item), std::nullopt) << "the grade's mask is not the clip's";

    item = parse(R"({"grade":{"wheelAmount":50,"mask":{"shape":"circle"}}})");
    looks::set_grade_mask(item, std::nullopt);
    EXPECT_EQ(json::to_text(item.at("grade")), R"({"wheelAmount":50})");
    EXPECT_EQ(looks::grade_mask_of(item), std::nullopt);
    // The mask is added and then cleared twice. The second clearing finds no mask and must change
    // nothing, least of all the grade, which still holds its wheelAmount.
    looks::set_grade_mask(item, rect);
    looks::set_grade_mask(item, std::nullopt);
    looks::set_grade_mask(item, std::nullopt);
    EXPECT_EQ(json::to_text(item.at("grade")), R"({"wheelAmount":50})");

    // The mask is the grade's single member here, so clearing it would leave an empty object
    // behind. The grade key is dropped along with it.
    item = parse(R"({"grade":{"mask":{}}})");
    looks::set_grade_mask(item, std::nullopt);
    EXPECT_FALSE(item.contains("grade")) << "a grade with nothing left is removed";
}

// The stroke has its own key on the item, read back by the style reader and not by the look
// functions, so the writer and that reader must agree on the stored form.
TEST(LooksEdit, MaskStrokesReadBackAsWritten) {
    json::Object item = parse(R"({"a":1})");
    const kavro_core::style::MaskStroke stroke{{1, 0, 0}, 70, 12};
    looks::set_mask_stroke(item, stroke);
    EXPECT_EQ(kavro_core::style::mask_stroke_of(item), stroke);
    looks::set_mask_stroke(item, std::nullopt);
    EXPECT_FALSE(item.contains("maskStroke"));
}
