/*
 * Checks how typed values are read from the loose JSON kept on clips, cuts and visuals, and that
 * reading never alters what gets saved. Tables of JSON text and expected values cover defaults,
 * limits and wrong types. Looks and motions are read through shared trees that remember a reading,
 * so several tests compare addresses to see that copies share it, then change one copy to see that
 * the change stays there. The saved fixture projects are finally written out after their looks
 * were read and compared with stored text.
 */
#include "kavro_core/looks.h"

#include "fixtures.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/motion.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kavro_core;
using kavro_test::object;

namespace {

// One row of the reading table: the stored JSON and the whole look expected from it, so a part
// that should have stayed at its default is checked too.
struct LookCase {
    const char* name;
    const char* json;
    looks::Look want;
};

// Starts from a default look and applies one change, so a row names only what differs. The lambdas
// passed in capture nothing, which lets them convert to a plain function pointer.
looks::Look with(void (*change)(looks::Look&)) {
    looks::Look l;
    change(l);
    return l;
}

}  // namespace

// Every row is read twice, once straight from the object and once through the kept view, and both
// must give the same look.
TEST(ClipLook, ReadsEveryPartByItsRule) {
    const LookCase cases[] = {
        {"nothing", "{}", {}},
        {"identity transform and all-zero crop count as none",
         R"({"transform":{"scale":1,"x":0,"y":0,"rotation":360},"crop":{"l":0,"t":0,"r":0,"b":0}})",
         {}},
        {"transform clamped, turned into (-180, 180]",
         R"({"transform":{"scale":9,"x":-3,"y":0.5,"rotation":-180,"scaleY":0.01}})", with([](looks::Look& l) {
             // The limits show in the numbers: 9 comes back as 5, 0.01 as 0.05 and -3 as -2. A
             // turn of -180 is the same as 180, and the range leaves out its lower end, so 180 is
             // used.
             l.transform = looks::Transform{0.05, 5, -2, 0.5, 180};
         })},
        {"a transform missing a member is none", R"({"transform":{"scale":2,"x":0,"y":0}})", {}},
        {"crop rounded to 3 decimals and kept inside the picture", R"({"crop":{"l":0.12345,"t":0.9,"r":0.9,"b":0.2}})",
         with([](looks::Look& l) {
             // Left and top win over their opposite sides. With 0.123 cut on the left, the right
             // may take at most 0.95 - 0.123 = 0.827; with 0.9 cut from the top, the bottom gets
             // 0.05.
             l.crop = looks::Crop{0.123, 0.9, 0.827, 0.05};
         })},
        {"flip flags only from true", R"({"flip":{"h":true,"v":1}})", with([](looks::Look& l) {
             // The stored 1 for v is a number, not the boolean true, so that flag stays off.
             l.flip = {true, false};
         })},
        {"blend by its exact name", R"({"blend":"color-dodge"})",
         with([](looks::Look& l) { l.blend = looks::Blend::ColorDodge; })},
        {"unknown blend is normal", R"({"blend":"Screen"})", {}},
        {"opacity clamped and rounded to two decimals", R"({"opacity":0.456})",
         with([](looks::Look& l) { l.opacity = 0.46; })},
        {"opacity above 1", R"({"opacity":3})", {}},
        {"opacity that is no number", R"({"opacity":"half"})", {}},
        {"canvas colour", R"({"canvas":{"background":"color","color":"#10203a"}})", with([](looks::Look& l) {
             l.canvas = looks::CanvasColour{0x10, 0x20, 0x3a};
         })},
        {"canvas blur level", R"({"canvas":{"background":"blur","blur":3}})",
         with([](looks::Look& l) { l.canvas = looks::CanvasBlur{3}; })},
        {"canvas naming no background", R"({"canvas":{"background":"stripes"}})", {}},
        {"motion blur", R"({"motionBlur":{"amount":40.4,"direction":"forward","samples":6}})", with([](looks::Look& l) {
             // The amount is rounded from 40.4 to 40. The struct takes the samples before the
             // direction, unlike the stored text.
             l.motion_blur = motion_blur::MotionBlur{40, 6, motion_blur::Direction::Forward};
         })},
        {"keys of any form make the clip keyed", R"({"keys":null})", with([](looks::Look& l) { l.keyed = true; })},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Object o = object(c.json);
        EXPECT_EQ(looks::read_look(o), c.want);
        EXPECT_EQ(looks::look(json::Kept(o)), c.want) << "the kept view reads as the reader does";
    }
}

// The address of a look shows whether it was read again: equal addresses mean one shared reading.
// A change must part the changed copy from the others and drop its own old reading.
TEST(ClipLook, IsReadOncePerTreeAndAgainAfterAChange) {
    const json::Kept first = object(R"({"opacity":0.5,"blend":"screen"})");
    const json::Kept copy = first;
    const looks::Look& seen = looks::look(first);
    EXPECT_EQ(&looks::look(copy), &seen) << "copies holding one tree share one reading";
    EXPECT_EQ(&looks::look(first), &seen);

    json::Kept changed = copy;
    // This holder shares its tree with two others, so the change has to go to a tree of its own.
    // The untouched blend must still be read from there as screen.
    json::set(changed, "opacity", json::Value(0.25));
    EXPECT_EQ(looks::look(changed).opacity, 0.25);
    EXPECT_EQ(looks::look(copy).opacity, 0.5) << "a change of one copy leaves the others' reading";
    EXPECT_EQ(looks::look(changed).blend, looks::Blend::Screen);

    // The only holder changes its tree in place: the reading made before must not survive it.
    json::Kept alone = object(R"({"flip":{"h":true}})");
    EXPECT_TRUE(looks::look(alone).flip.h);
    json::remove(alone, "flip");
    EXPECT_FALSE(looks::look(alone).flip.h);
    // Writing through edit() and emptying with clear() are two more ways to change the tree, and
    // both must drop the remembered reading as set and remove do. An empty object under "keys" is
    // enough to count as keyed.
    alone.edit()["keys"] = json::Object{};
    EXPECT_TRUE(looks::look(alone).keyed);
    alone.clear();
    EXPECT_EQ(looks::look(alone), looks::Look{});
}

// A tree can hold several readings at once, told apart by their type, so a Count and a Look made
// from the same object do not displace each other.
TEST(ClipLook, KeepsReadingsOfSeveralKindsAndGivesEveryThreadTheSame) {
    const json::Kept kept = object(R"({"opacity":0.75,"n":3})");
    struct Count {
        std::size_t keys = 0;
    };
    // The object has two members, opacity and n, so this reader counts 2.
    const auto& count = kept.view<Count>([](const json::Object& o) { return Count{o.size()}; });
    EXPECT_EQ(count.keys, 2u);
    EXPECT_EQ(looks::look(kept).opacity, 0.75);
    // This reader would answer 99, but a Count already exists for the tree, so the first one is
    // returned at the same address. The reader passed for a type must therefore be the same
    // everywhere.
    EXPECT_EQ(&kept.view<Count>([](const json::Object&) { return Count{99}; }), &count)
        << "the reading of a kind is made once";

    const json::Kept shared = object(R"({"blend":"multiply","crop":{"l":0.5,"t":0,"r":0,"b":0}})");
    // No look has been read from this tree yet, so the eight threads compete to make the first
    // reading. All of them must end up with one address.
    std::vector<const looks::Look*> seen(8);
    {
        // The threads join when this vector is destroyed at the end of the block, so every slot is
        // filled before the loop below reads it.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes its own slot, so the vector needs no lock.
            threads.emplace_back([&, i] { seen[i] = &looks::look(shared); });
        }
    }
    for (const looks::Look* l : seen) EXPECT_EQ(l, &looks::look(shared));
    EXPECT_EQ(looks::look(shared).blend, looks::Blend::Multiply);
}

namespace {

// The saved text of each fixture (but the one whose new marker gets a fresh id) as the document writer gave it
// before the looks were read through typed views, one line per fixture: its name, a tab and the text.
std::vector<std::pair<std::string, std::string>> saved_texts() {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream lines(fixtures::data_file("saved-projects.txt"));
    for (std::string line; std::getline(lines, line);) {
        // Only the first tab separates the name from the text, so later tabs stay in the text.
        // Lines without a tab are passed over.
        const auto tab = line.find('\t');
        if (tab != std::string::npos) out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return out;
}

}  // namespace

TEST(ClipLook, ReadingLooksLeavesEverySavedDocumentByteForByte) {
    const auto saved = saved_texts();
    // Without this count, an empty data file would let the loop below run zero times and the test
    // pass.
    ASSERT_EQ(saved.size(), 6u);
    for (const auto& [name, want] : saved) {
        SCOPED_TRACE(name);
        auto project = model::read_project(json::parse(fixtures::data_file(name)).value());
        ASSERT_TRUE(project.has_value()) << project.error().message;
        auto doc = editor_doc::EditorDoc::make(std::move(*project), "/projects/p");
        // The result is thrown away on purpose: the look is read just to show that doing so leaves
        // the tree, its key order and its numbers as they were.
        for (const model::Item& item : doc.project.items) (void)looks::look(item.extra);
        for (const overlays::Overlay& o : doc.overlays) (void)looks::look(o.extra);
        EXPECT_EQ(json::to_text(doc.data()), want);
    }
}

// A transition counts as present whatever its value is, so the plain text "wipe" is one.
// Parameters are found only as an object inside the transition: an array there, or an object
// beside it, gives a null pointer.
TEST(CutTransition, ParamsAreTheObjectUnderTheTransition) {
    const struct {
        const char* json;
        const char* params;  // nullptr: none
    } cases[] = {
        {R"({"transitionIn":{"type":"wipe","duration":1,"params":{"angle":90}}})", R"({"angle":90})"},
        {R"({"transitionIn":{"type":"wipe","duration":1,"params":[1]}})", nullptr},
        {R"({"transitionIn":"wipe","params":{"angle":90}})", nullptr},
        {R"({})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        model::Item item;
        item.extra = object(c.json);
        EXPECT_EQ(model::has_transition(item),
                  json::to_text(item.extra.get()).find("transitionIn") != std::string::npos);
        const json::Value* params = model::transition_params(item);
        if (c.params == nullptr) {
            EXPECT_EQ(params, nullptr);
        } else {
            ASSERT_NE(params, nullptr);
            EXPECT_EQ(json::to_text(*params), c.params);
        }
    }
}

// Each member falls back on its own, so a bad zoomFrom gives 1 while the zoomTo next to it is
// still read as 2. Numbers are not limited, as 1e300 shows, and a centred of 1 is not true.
TEST(CutMotion, ReadsEachMemberOrItsDefault) {
    const struct {
        const char* json;
        motion::Motion want;
    } cases[] = {
        {"null", {}},
        {"[1, 2]", {}},
        {R"({"zoomFrom":1.5,"zoomTo":1,"panX":-0.5,"panY":0.25})", {1.5, 1, false, -0.5, 0.25, false}},
        {R"({"zoomFrom":"big","zoomTo":2,"ease":true,"centred":1})", {1, 2, true, 0, 0, false}},
        {R"({"centred":true,"panX":1e300})", {1, 1, false, 1e300, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const json::Shared<json::Value> value = kavro_test::parsed(c.json);
        EXPECT_EQ(motion::read_motion(value.get()), c.want);
        EXPECT_EQ(motion::motion_of(value), c.want);
    }
    model::Item item;
    item.edit_shot().motion = kavro_test::parsed(R"({"zoomFrom":1,"zoomTo":1.2})");
    // Copying the item shares its motion tree, so both reach one reading at one address until the
    // edit below gives the original a tree of its own.
    const model::Item copy = item;
    EXPECT_EQ(&motion::motion_of(copy.shot().motion), &motion::motion_of(item.shot().motion));
    item.edit_shot().motion.edit().as_object()["zoomTo"] = 2;
    EXPECT_EQ(motion::motion_of(item.shot().motion).zoom_to, 2);
    EXPECT_EQ(motion::motion_of(copy.shot().motion).zoom_to, 1.2);
}

// The last key fills the gap: a, transitionIn, b, c becomes a, c, b. The result tells whether
// anything was removed, so a second call gives false.
TEST(CutTransition, RemovingItPutsTheLastKeptKeyInItsPlace) {
    model::Item item;
    item.extra = object(R"({"a":1,"transitionIn":{"type":"wipe","duration":1},"b":2,"c":3})");
    const model::Item before = item;
    EXPECT_TRUE(model::remove_transition(item));
    EXPECT_EQ(kavro_test::keys_of(item.extra.get()), "a,c,b");
    EXPECT_FALSE(model::has_transition(item));
    EXPECT_FALSE(model::remove_transition(item));
    EXPECT_TRUE(model::has_transition(before)) << "a copy keeps its transition";
}

// Width and height are read independently, so a width of "wide" is missing while the height 2
// stays. A graphic that is mere text still counts as a graphic but has no kind, and playing once
// needs the exact word.
TEST(VisualRecord, ReadsWhatItKeepsByTheModelsRules) {
    const struct {
        const char* extra;
        std::optional<std::string_view> creator, local, linked;
        std::pair<std::optional<double>, std::optional<double>> size;
        std::optional<std::string_view> graphic_kind;
        bool graphic, once;
    } cases[] = {
        {"{}", {}, {}, {}, {}, {}, false, false},
        {R"({"creatorName":"Ann","localPath":"media/a.mp4","linkedPath":"/v/a.mp4","width":1920,"height":1080.5})",
         "Ann",
         "media/a.mp4",
         "/v/a.mp4",
         {1920, 1080.5},
         {},
         false,
         false},
        {R"({"creatorName":7,"localPath":null,"width":"wide","height":2})",
         {},
         {},
         {},
         {std::nullopt, 2},
         {},
         false,
         false},
        {R"({"graphic":{"kind":"animated","play":"once"}})", {}, {}, {}, {}, "animated", true, true},
        {R"({"graphic":{"kind":"animated","play":"loop"}})", {}, {}, {}, {}, "animated", true, false},
        {R"({"graphic":"text"})", {}, {}, {}, {}, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        model::Visual v;
        v.extra = object(c.extra);
        EXPECT_EQ(model::creator_name(v), c.creator);
        EXPECT_EQ(model::local_path(v), c.local);
        EXPECT_EQ(model::linked_path(v), c.linked);
        EXPECT_EQ(model::stored_size(v), c.size);
        EXPECT_EQ(model::graphic_kind(v), c.graphic_kind);
        EXPECT_EQ(model::graphic(v) != nullptr, c.graphic);
        EXPECT_EQ(model::plays_once(v), c.once);
    }
}
