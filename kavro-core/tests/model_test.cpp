/*
 * Checks how project records are read from JSON, held in memory and written back. Declared members
 * become typed fields, other keys are kept in extra and written after them, and reading what was
 * written gives an equal record. Error tests pin the exact message and which fault is reported
 * first. Further tests cover the sharing of shots and visuals between copied cuts, where an edit
 * separates the copy first, and the agreement of check_project and the borrowing read with the
 * consuming read.
 */
#include "kavro_core/model.h"

#include "support/json_text.h"

#include <gtest/gtest.h>
#include <boost/json/monotonic_resource.hpp>

#include <utility>

using namespace kavro_core;
using kavro_test::keys_of;
using kavro_test::parsed;
using namespace kavro_core::model;

namespace {

const char* const OPTIONS =
    R"({"orientation":"landscape","quality":"1080p","mix":"mix","voice":null,"cutLengthMode":"free"})";

// A complete project that reads without error. The extra members follow duration directly, so a
// non-empty text has to begin with a comma. Tests swap parts by searching for the exact spellings
// "items":[] and the first 4, which is the schema version, so changing the spacing or order here
// breaks them.
std::string project_text(std::string_view extra_members) {
    std::string s = R"({"schemaVersion":4,"id":"p1","name":"Trip","createdAt":"c","updatedAt":"u","script":"",)";
    s += R"("options":)";
    s += OPTIONS;
    s += R"(,"phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":7,"items":[],"duration":12.0)";
    s += extra_members;
    s += "}";
    return s;
}

// Tests add keys just before the closing brace and look for "id":"v1" by text, so both have to
// stay as written.
const char* const CUT = R"({"index":3,"start":12,"end":14.5,"phraseIndex":1,"visual":{"id":"v1","kind":"video"},)"
                        R"("videoOffset":0,"motion":null,"keyword":"mountain"})";

}  // namespace

TEST(VisualRecord, ReadsKeepsAndWritesInOrder) {
    // The input has kind before id, while the output starts with the declared id and kind. The
    // kept keys follow in the order read. ID is not id, so it is kept like an unknown key.
    auto v = read_visual(parsed(R"({"kind":"video","width":1920,"id":"b","ID":"x"})")).value();
    EXPECT_EQ(v.id, "b");
    EXPECT_EQ(v.kind, "video");
    EXPECT_EQ(keys_of(write_visual(v)), "id,kind,width,ID");

    struct Case {
        const char* text;
        const char* error;
    };
    // When several members are absent, the first in declared order is named, which is why the
    // empty object complains about id. Names are matched by exact case, so ID does not stand in
    // for id.
    const Case bad[] = {
        {R"({})", "missing field `id`"},
        {R"({"id":"a"})", "missing field `kind`"},
        {R"({"ID":"a","kind":"image"})", "missing field `id`"},
        {R"({"id":7,"kind":"image"})", "invalid type: integer `7`, expected a string"},
        {R"(null)", "invalid type: null, expected struct Visual"},
        {R"("pic")", "invalid type: string \"pic\", expected struct Visual"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        auto r = read_visual(parsed(c.text));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.error);
    }
    // The optional reader takes null as no visual, where read_visual refuses it.
    EXPECT_FALSE(read_optional_visual(parsed("null")).value().has_value());
}

TEST(VisualRecord, EqualityAndGraphicKind) {
    auto a = read_visual(parsed(R"({"id":"a","kind":"image","w":1,"h":2})")).value();
    EXPECT_EQ(a, read_visual(parsed(R"({"kind":"image","h":2,"id":"a","w":1})")).value());
    // Numbers compare by how they are stored as well as by value: the integer 1 and the floating
    // 1.0 differ. Member order does not matter, as the line above shows.
    EXPECT_NE(a, read_visual(parsed(R"({"id":"a","kind":"image","w":1.0,"h":2})")).value());
    EXPECT_NE(a, read_visual(parsed(R"({"id":"a","kind":"Image","w":1,"h":2})")).value());

    struct Case {
        const char* text;
        std::optional<std::string_view> kind;
    };
    // A graphic has a kind when it is an object whose kind is a string. Other shapes count as no
    // graphic kind and raise no error.
    const Case cases[] = {
        {R"({"id":"a","kind":"image"})", std::nullopt},
        {R"({"id":"a","kind":"image","graphic":"text"})", std::nullopt},
        {R"({"id":"a","kind":"image","graphic":{"text":"x"}})", std::nullopt},
        {R"({"id":"a","kind":"image","graphic":{"kind":3}})", std::nullopt},
        {R"({"id":"a","kind":"image","graphic":{"kind":"text","text":"Hello"}})", "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graphic_kind(read_visual(parsed(c.text)).value()), c.kind);
    }
}

TEST(VisualRecord, FromTextReportsDuplicates) {
    // A parsed object can no longer show that a key came twice, so duplicates are caught by the
    // reader that starts from text.
    EXPECT_EQ(read_visual_text(R"({"id":"a","kind":"image","kind":"video"})").error().message,
              "duplicate field `kind`");
    // The repeated id sits inside a kept value, not on the visual itself, and is let through. The
    // value counts as the one kept key.
    EXPECT_EQ(read_visual_text(R"(  {"id":"a","kind":"image","x":{"id":1,"id":2}})").value().extra.size(), 1u);
    EXPECT_EQ(read_visual_text("[1]").error().message, "invalid type: sequence, expected struct Visual");
    EXPECT_FALSE(read_visual_text("{\"id\":").has_value());
    // An empty inner list is written as [], so the position of the lists after it is preserved.
    auto lists = write_visual_lists({{}, {read_visual(parsed(R"({"id":"a","kind":"image"})")).value()}});
    EXPECT_EQ(json::to_text(lists), R"([[],[{"id":"a","kind":"image"}]])");
}

TEST(OptionsRecord, ReadWriteAndOptionalMembers) {
    // Members come out of order and include a null optional, a required null and a key differing
    // from a declared one in case alone, so one read covers the rules for presence, order and
    // names.
    auto o = read_options(parsed(R"({"mix":"mix","Orientation":1,"orientation":"portrait","quality":"720p",)"
                                 R"("voice":null,"cutLengthMode":"locked","ai33":null,"frameRate":24,)"
                                 R"("frameOriginal":false,"cutLength":{"min":1}})"))
                 .value();
    // A null ai33 reads as absent and is not written again. voice is required, so its null is a
    // stored value and is written back.
    EXPECT_FALSE(o.ai33.has_value());
    EXPECT_EQ(o.frame_rate, 24.0);
    EXPECT_EQ(o.frame_original, false);
    EXPECT_TRUE(o.voice.is_null());
    EXPECT_EQ(json::to_text(write_options(o)),
              R"({"orientation":"portrait","quality":"720p","mix":"mix","voice":null,"cutLengthMode":"locked",)"
              R"("frameRate":24,"frameOriginal":false,"Orientation":1,"cutLength":{"min":1}})");

    // JSON has no way to write infinity, so the value cannot survive the trip.
    o.frame_rate = std::numeric_limits<double>::infinity();
    auto again = read_options(json::Value(write_options(o))).value();
    EXPECT_FALSE(again.frame_rate.has_value()) << "a non-finite rate is written as null and reads back absent";

    struct Case {
        const char* text;
        const char* error;
    };
    // A required member may hold null but may not be left out, as the voice row shows. The rows
    // with a wrong type lack required members too, yet the type is what gets reported, so types
    // are checked before absences.
    const Case bad[] = {
        {R"({"orientation":"p","mix":"m","cutLengthMode":"f"})", "missing field `quality`"},
        {R"({"orientation":"p","quality":"q","mix":"m","cutLengthMode":"f"})", "missing field `voice`"},
        {R"({"frameRate":"30"})", "invalid type: string \"30\", expected f64"},
        {R"({"frameOriginal":1})", "invalid type: integer `1`, expected a boolean"},
        {R"([])", "invalid type: sequence, expected struct Options"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_options(parsed(c.text)).error().message, c.error);
    }
}

TEST(ItemRecord, CountsConvertThroughFloat) {
    struct Case {
        const char* index;
        std::uint64_t expected;
    };
    // Counts are read as floating numbers and then cut down to whole ones, 2.9 to 2. Values out of
    // range stop at the nearest end: -1 gives 0 and 1e300 the largest 64-bit count.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it becomes 2^53, ending in 992.
    const Case cases[] = {
        {"2.9", 2}, {"-1", 0}, {"0", 0}, {"1e300", 18446744073709551615ull}, {"9007199254740993", 9007199254740992ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::string text = std::string(R"({"index":)") + c.index +
                           R"(,"start":0,"end":1,"phraseIndex":0,"videoOffset":0,"motion":null,"keyword":""})";
        EXPECT_EQ(read_item(parsed(text).as_object()).value().index_shift, c.expected);
    }
}

TEST(ItemRecord, ReadFailures) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first row lacks both start and keyword, and start is named because it is declared
    // earlier. motion may be null but must be there, while keyword has to be a string. The last
    // two rows lack many members, but a wrong type is reported ahead of them.
    const Case bad[] = {
        {R"({"index":0,"end":1,"phraseIndex":0,"videoOffset":0,"motion":null})", "missing field `start`"},
        {R"({"index":0,"start":0,"end":1,"phraseIndex":0,"videoOffset":0,"keyword":""})", "missing field `motion`"},
        {R"({"index":0,"start":0,"end":1,"phraseIndex":"3","videoOffset":0,"motion":null,"keyword":""})",
         "invalid type: string \"3\", expected f64"},
        {R"({"index":0,"start":0,"end":1,"phraseIndex":0,"videoOffset":0,"motion":null,"keyword":null})",
         "invalid type: null, expected a string"},
        {R"({"keyword":null})", "invalid type: null, expected a string"},
        {R"({"visual":"x","keyword":""})", "invalid type: string \"x\", expected struct Visual"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_item(parsed(c.text).as_object()).error().message, c.error);
    }
    // A fault in the list itself names a sequence, and a fault in an element names the item, so
    // the message tells the two levels apart.
    EXPECT_EQ(read_items(parsed("[1]")).error().message, "invalid type: integer `1`, expected struct Item");
    EXPECT_EQ(read_items(parsed("{}")).error().message, "invalid type: map, expected a sequence");
}

TEST(ItemRecord, WritesDeclaredThenKeptKeys) {
    // The end lies before the start and the record still reads, so ordering the times is not the
    // reader's concern. The missing visual is accepted as well and is written as null.
    auto item = read_item(parsed(R"({"gap":true,"index":1,"start":5,"end":2.50,"phraseIndex":0,"videoOffset":0,)"
                                 R"("motion":null,"keyword":"","weak":true})")
                              .as_object())
                    .value();
    EXPECT_EQ(item.start, 5.0);
    EXPECT_EQ(json::to_text(write_item(item)),
              R"({"index":1,"start":5,"end":2.5,"phraseIndex":0,"visual":null,"videoOffset":0,"motion":null,)"
              R"("keyword":"","gap":true,"weak":true})");
    EXPECT_TRUE(is_gap(item));
}

TEST(ItemRecord, KeptKeyReaders) {
    // The extra keys go in before the closing brace of the cut and have to start with a comma,
    // since another member precedes them.
    auto with = [](std::string_view extra) {
        std::string text = std::string(CUT);
        text.insert(text.size() - 1, extra);
        return read_item(parsed(text).as_object()).value();
    };
    // Flags kept among the extra keys count when they are the boolean true. The text "true" and
    // the number 1 do not.
    EXPECT_FALSE(is_gap(with(R"(,"gap":"true")")));
    EXPECT_FALSE(is_gap(with(R"(,"gap":1)")));
    EXPECT_FALSE(is_gap(with(R"(,"gap":false)")));
    EXPECT_TRUE(shown(with(R"(,"off":true)")).is_off());
    EXPECT_FALSE(shown(with(R"(,"off":1)")).is_off());

    const Item with_transition = with(R"(,"transitionIn":{"type":"circleOpen","duration":0.5})");
    auto t = transition_in(with_transition);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, "circleOpen");
    EXPECT_EQ(t->duration, 0.5);
    // A negative duration is passed on as stored, so whoever uses it has to deal with the sign.
    const Item negative = with(R"(,"transitionIn":{"type":"x","duration":-1})");
    EXPECT_EQ(transition_in(negative)->duration, -1.0);
    // A transition needs a string type and a numeric duration. Without either one the cut reads as
    // having no transition at all, not one with a default length.
    for (const char* none : {R"(,"transitionIn":{"type":"x"})", R"(,"transitionIn":{"type":"x","duration":"1"})",
                             R"(,"transitionIn":{"type":2,"duration":1})", R"(,"transitionIn":null)"}) {
        SCOPED_TRACE(none);
        const Item cut = with(none);
        EXPECT_FALSE(transition_in(cut).has_value());
    }

    Item clip = with("");
    EXPECT_TRUE(shown(clip).is_clip());
    // The kind is compared by exact case, so "Video" does not make a clip.
    clip.edit_shot().visual.edit().kind = "Video";
    EXPECT_FALSE(shown(clip).is_clip());
    clip.edit_shot().visual.reset();
    EXPECT_FALSE(shown(clip).is_clip());
    const Shown& view = shown(clip);
    // With its visual gone, the cut still reports its own end time, which is kept apart from the
    // visual.
    EXPECT_EQ(view.end(), 14.5);
}

TEST(ItemRecord, EqualityFollowsJsonEquality) {
    auto a = read_item(parsed(R"({"index":0,"start":0,"end":1,"phraseIndex":0,"videoOffset":0,"motion":null,)"
                              R"("keyword":"","speed":1,"off":false})")
                           .as_object())
                 .value();
    auto b = a;
    // The keys are the same in another order, which compares equal. Below, 1.0 in place of 1 does
    // not.
    b.extra = parsed(R"({"off":false,"speed":1})").as_object();
    EXPECT_EQ(a, b);
    b.extra = parsed(R"({"off":false,"speed":1.0})").as_object();
    EXPECT_NE(a, b);
}

// Copies of a cut share its visual until one of them changes it: the change is that copy's alone, whichever way it
// is made, and the copy still saves and compares as a cut of its own.
TEST(ItemRecord, CopiesShareTheVisualUntilOneChangesIt) {
    const Item cut = read_item(parsed(CUT).as_object()).value();
    const std::string saved = json::to_text(write_item(cut));
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain pointer, so a change can reach the cut it
        // is handed and not the original beside it.
        void (*change)(Item&);
    };
    const Case cases[] = {
        {"its id", [](Item& c) { c.edit_shot().visual.edit().id = "v2"; }},
        {"its kept keys", [](Item& c) { c.edit_shot().visual.edit().extra["width"] = 640; }},
        {"a new visual",
         [](Item& c) {
             c.edit_shot().visual = Visual{"v3", "image", {}};
         }},
        {"made in place",
         [](Item& c) {
             c.edit_shot().visual.emplace(Visual{"v4", "image", {}});
         }},
        {"none", [](Item& c) { c.edit_shot().visual = std::nullopt; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per row keeps one change from hiding the next. Sharing is checked first, as
        // otherwise the test could pass with copies that had been separate all along.
        Item copy = cut;
        EXPECT_TRUE(copy.shot().visual.shares(cut.shot().visual));
        c.change(copy);
        EXPECT_FALSE(copy.shot().visual.shares(cut.shot().visual));
        EXPECT_NE(copy, cut);
        EXPECT_EQ(json::to_text(write_item(cut)), saved) << "the cut copied from is unchanged";
        EXPECT_NE(json::to_text(write_item(copy)), saved);
    }

    // Equal visuals held apart compare equal; a cut without one equals only another without one.
    Item apart = cut;
    // copy() gives the visual as a value, and assigning that value stores it anew. Assigning the
    // holder itself would have shared it.
    apart.edit_shot().visual = cut.shot().visual.copy();
    EXPECT_FALSE(apart.shot().visual.shares(cut.shot().visual));
    EXPECT_EQ(apart, cut);
    // The holder also compares directly with a plain visual and with nullopt, much as
    // std::optional does.
    EXPECT_EQ(cut.shot().visual, *cut.shot().visual.copy());
    Item none = cut;
    none.edit_shot().visual.reset();
    EXPECT_NE(none, cut);
    EXPECT_EQ(none.shot().visual, std::nullopt);
    // value() on an empty holder throws, so code that is unsure has to test for a visual first.
    EXPECT_THROW((void)none.shot().visual.value(), std::bad_optional_access);
}

// A shared value reads as a default until it is given one, and a copy is changed apart from what it was copied from.
TEST(SharedValueHolder, CopiesOnWriteAndReadsADefaultWhenUnset) {
    const SharedValue<std::string> unset;
    // held tells an unset holder from one that stores a default, which get and the comparison
    // below cannot do.
    EXPECT_EQ(unset.held(), nullptr);
    EXPECT_EQ(unset.get(), "");
    EXPECT_EQ(unset, SharedValue<std::string>(std::string())) << "unset equals a stored default";
    EXPECT_NE(unset, SharedValue<std::string>(std::string("a")));

    SharedValue<std::string> made;
    made.edit() = "made";
    EXPECT_EQ(made.get(), "made") << "editing an unset holder gives it a value";

    const SharedValue<std::string> original(std::string("first"));
    SharedValue<std::string> copy = original;
    EXPECT_TRUE(copy.shares(original));
    // The stored text has two holders at this point, so edit clones it before handing out the
    // reference. Without that, the original would read "first changed" too.
    copy.edit() += " changed";
    EXPECT_FALSE(copy.shares(original));
    EXPECT_EQ(original.get(), "first");
    EXPECT_EQ(copy.get(), "first changed");
    // After the separation above, copy is the sole holder. A second edit must return the same
    // address, which shows that repeated edits do not clone each time.
    const std::string* sole = &copy.edit();
    EXPECT_EQ(&copy.edit(), sole) << "a value no other holder shares is changed in place";

    SharedValue<std::string> apart(std::string("first"));
    EXPECT_FALSE(apart.shares(original));
    EXPECT_EQ(apart, original) << "equal values held apart compare equal";
    // reset drops the stored value instead of overwriting it, so the holder is back to the state
    // of one never set.
    apart.reset();
    EXPECT_EQ(apart.held(), nullptr);
    EXPECT_EQ(apart, unset);
}

// Copies of a cut share what it shows until one of them changes a part of it: the change is that copy's alone, and a
// visual the change leaves alone stays the same stored visual, so what is keyed on the visual still finds it.
TEST(ItemRecord, CopiesShareTheShotUntilOneChangesIt) {
    const Item cut = read_item(parsed(CUT).as_object()).value();
    const std::string saved = json::to_text(write_item(cut));
    struct Case {
        const char* name;
        void (*change)(Shot&);
        // Says whether the visual is still the same stored one after the change, not merely an
        // equal one.
        bool keeps_visual;
    };
    const Case cases[] = {
        {"its phrase", [](Shot& s) { s.phrase_index = 4; }, true},
        {"its footage offset", [](Shot& s) { s.video_offset = 1.5; }, true},
        {"its move", [](Shot& s) { s.motion = parsed(R"({"zoomTo":2})"); }, true},
        {"its keyword", [](Shot& s) { s.keyword = "sea"; }, true},
        {"its visual", [](Shot& s) { s.visual.edit().id = "v2"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item copy = cut;
        // Sharing works on two levels. Copying a cut shares its shot, and separating the shot
        // copies the holder of the visual, not the visual. A new keyword thus costs a new shot,
        // while the visual is stored once for both cuts.
        EXPECT_TRUE(copy.shares_shot(cut));
        c.change(copy.edit_shot());
        EXPECT_FALSE(copy.shares_shot(cut));
        EXPECT_EQ(copy.shot().visual.shares(cut.shot().visual), c.keeps_visual);
        EXPECT_NE(copy, cut);
        EXPECT_EQ(json::to_text(write_item(cut)), saved) << "the cut copied from is unchanged";
        EXPECT_NE(json::to_text(write_item(copy)), saved);
    }

    // Times and kept keys are the cut's own: changing them leaves the shot shared.
    Item moved = cut;
    // start and extra are members of the cut itself and are changed without edit_shot, so nothing
    // has to be separated.
    moved.start += 1;
    moved.extra["gap"] = true;
    EXPECT_TRUE(moved.shares_shot(cut));

    // An equal shot held apart compares equal.
    Item apart = cut;
    // edit_shot gives this cut a shot of its own, and the equal content is then assigned into it.
    // Equality has to look at the content once the storage differs.
    apart.edit_shot() = Shot(cut.shot());
    EXPECT_FALSE(apart.shares_shot(cut));
    EXPECT_EQ(apart, cut);
}

// A cut that shows nothing of its own holds no shot, reads the default one, and equals a cut holding a default shot;
// read from a file, such a cut holds none either and still saves every key.
TEST(ItemRecord, ACutShowingNothingHoldsNoShot) {
    const Item bare;
    EXPECT_EQ(bare.shot(), Shot{});
    Item stored;
    // edit_shot makes storage even when what is put there is the default. The cut then no longer
    // shares with the bare one, though the two still compare equal.
    stored.edit_shot() = Shot{};
    EXPECT_FALSE(stored.shares_shot(bare));
    EXPECT_EQ(stored, bare);
    // The keyword is the first real difference, and from here on the stored shot has content that
    // the default lacks.
    stored.edit_shot().keyword = "k";
    EXPECT_NE(stored, bare);

    const char* const text = R"({"index":0,"start":0,"end":1,"phraseIndex":0,"visual":null,)"
                             R"("videoOffset":0,"motion":null,"keyword":""})";
    const Item read = read_item(parsed(text).as_object()).value();
    // Two cuts holding nothing count as sharing. The reader has to notice that the members are all
    // defaults and leave the shot unset, or a file full of gaps would hold one empty shot for
    // each.
    EXPECT_TRUE(read.shares_shot(bare)) << "no storage is made for a default shot";
    EXPECT_EQ(json::to_text(write_item(read)), json::to_text(parsed(text)));
}

TEST(ProjectRecord, SchemaVersionClamp) {
    struct Case {
        const char* value;
        int expected;
    };
    // Fractions are cut off, so 4.9 gives 4, but a number above 255 gives 0 instead of stopping at
    // 255. The limit applies before the fraction is dropped: 255.5 is already too large and gives
    // 0, not 255.
    const Case cases[] = {{"4.9", 4}, {"255", 255}, {"255.5", 0}, {"256", 0}, {"0.5", 0}, {"0", 0}, {"-3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = project_text("");
        // The first "4," in the text is the schema version and its comma. One character is
        // replaced, so the comma stays.
        text.replace(text.find("4,"), 1, c.value);
        EXPECT_EQ(read_project(parsed(text)).value().schema_version, c.expected);
    }
    std::string text = project_text("");
    text.replace(text.find("4,"), 1, "\"4\"");
    EXPECT_EQ(read_project(parsed(text)).error().message, "invalid type: string \"4\", expected f64");
}

TEST(ProjectRecord, RequiresAndKind) {
    auto p = read_project(parsed(project_text(R"(,"requires":null,"kind":null)"))).value();
    // null reads as absent for both members, and absent members are not written, so the null does
    // not come back.
    EXPECT_FALSE(p.requires_.has_value());
    EXPECT_FALSE(p.kind.has_value());
    EXPECT_EQ(write_project(p).count("requires") + write_project(p).count("kind"), 0u);

    // An empty requires list is a value and is written, unlike null. The kind may come as a map
    // with the variant as its key and is written back as a plain string.
    p = read_project(parsed(project_text(R"(,"requires":[],"kind":{"lyric":null})"))).value();
    // 52 is the length of the expected start of the text, up to and including "id". It has to
    // change along with that text.
    EXPECT_EQ(json::to_text(write_project(p)).substr(0, 52), R"({"schemaVersion":4,"requires":[],"kind":"lyric","id")");

    struct Case {
        const char* member;
        const char* error;
    };
    const Case bad[] = {
        {R"(,"kind":"Own")", "unknown variant `Own`, expected `own` or `lyric`"},
        {R"(,"kind":3)", "invalid type: integer `3`, expected string or map"},
        {R"(,"requires":[1])", "invalid type: integer `1`, expected a string"},
        {R"(,"requires":"x")", "invalid type: string \"x\", expected a sequence"},
        {R"(,"items":[{"index":0}])", "missing field `start`"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.member);
        std::string text = project_text(c.member);
        // A case that brings its own items needs the standard member removed, or the text would
        // hold the key twice. The 11 characters are "items":[] and its comma, and the search finds
        // the standard one because the added list is not empty.
        if (std::string_view(c.member).find("items") != std::string_view::npos) {
            text.replace(text.find(R"("items":[])"), 11, "");
        }
        EXPECT_EQ(read_project(parsed(text)).error().message, c.error);
    }
}

TEST(ProjectRecord, KeptKeysComeAfterDurationInReadOrder) {
    // zeta stands before the first declared member and Id and overlays among later ones, which
    // makes the order of the kept keys visible: zeta, Id, overlays, after all the declared ones.
    std::string text = R"({"zeta":1,"schemaVersion":1,"id":"p","Id":"q","name":"n","createdAt":"c","updatedAt":"u",)"
                       R"("script":"s","overlays":[],"options":)";
    text += OPTIONS;
    text += R"(,"phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":0.5,"items":[],"duration":12.25})";
    auto p = read_project(parsed(text)).value();
    EXPECT_EQ(keys_of(write_project(p)),
              "schemaVersion,id,name,createdAt,updatedAt,script,options,phrases,keywords,words,candidatesByPhrase,"
              "seed,items,duration,zeta,Id,overlays");
    EXPECT_EQ(write_project(p).at("duration"), json::Value(12.25));

    auto no_id = parsed(text);
    // With two members gone, the message names id, the one declared earlier.
    no_id.as_object().erase("id");
    no_id.as_object().erase("seed");
    EXPECT_EQ(read_project(std::move(no_id)).error().message, "missing field `id`");
    EXPECT_EQ(read_project(parsed("[]")).error().message, "invalid type: sequence, expected struct Project");
}

TEST(ProjectRecord, RoundTripIsExact) {
    std::string text = project_text(R"(,"overlays":[{"id":"o"}],"markers":[])");
    // 10 is the length of "items":[], so the comma after it stays and the text remains valid JSON.
    text.replace(text.find(R"("items":[])"), 10, std::string(R"("items":[)") + CUT + "]");
    auto p = read_project(parsed(text)).value();
    auto written = json::Value(write_project(p));
    // The one difference between input and output is the duration, read from 12.0 and written as
    // 12. The cut's start is spelled 12, so the first "12.0" found is the duration.
    EXPECT_EQ(json::to_text(written),
              json::to_text(parsed(text)).replace(json::to_text(parsed(text)).find("12.0"), 4, "12"));
    EXPECT_EQ(read_project(std::move(written)).value(), p);
}

TEST(ProjectRecord, BorrowedReadEqualsTheConsumingOneAndLeavesTheDocument) {
    std::string text = project_text(R"(,"overlays":[{"id":"o","v":{"deep":[1,"two"]}}],"kind":"own")");
    text.replace(text.find(R"("items":[])"), 10, std::string(R"("items":[)") + CUT + "]");
    // The document lives in a resource of its own, as a validated one does; the typed project must not.
    boost::json::monotonic_resource arena;
    // The copy is built inside the arena, so whatever the read takes over without copying would
    // carry the arena's resource along. Being const, the document also selects the borrowing read
    // below.
    const json::Value document = json::Value(parsed(text), &arena);
    const std::string before = json::to_text(document);

    auto borrowed = read_project(document.get_object());
    ASSERT_TRUE(borrowed.has_value());
    EXPECT_EQ(*borrowed, read_project(parsed(text)).value());
    // The text taken before the read proves that nothing was moved out of the document.
    EXPECT_EQ(json::to_text(document), before);
    const json::Storage heap;
    // A default Storage stands for the default memory resource. Comparing the pointers at several
    // depths, the kept keys, a shot's motion, a visual's kept keys and the phrases, shows that the
    // project can outlive the arena.
    EXPECT_EQ(borrowed->extra.storage().get(), heap.get());
    EXPECT_EQ(borrowed->items[0].shot().motion.storage().get(), heap.get());
    EXPECT_EQ(borrowed->items[0].shot().visual->extra.storage().get(), heap.get());
    EXPECT_EQ(borrowed->phrases.storage().get(), heap.get());

    auto refused = parsed(text);
    refused.as_object()["items"] = json::Array{json::Value("cut")};
    // as_const picks the borrowing read although refused can be changed. This has to come before
    // the next statement, which moves refused away.
    const json::ReadError borrowed_error = read_project(std::as_const(refused).get_object()).error();
    EXPECT_EQ(borrowed_error, read_project(std::move(refused)).error());
    EXPECT_EQ(borrowed_error.message, "invalid type: string \"cut\", expected struct Item");
}

TEST(ProjectRecord, CheckGivesTheAnswerOfTheRead) {
    // Each case replaces "items":[] (or adds members) so that the fault sits at every depth the reader walks.
    struct Case {
        const char* name;
        std::string items;  // the value of "items"
        const char* more;   // members added after "duration"
    };
    const std::string cut = CUT;
    std::string bad_visual = cut;
    // The 9 characters are "id":"v1", and the number 7 in their place is a type fault deep inside
    // a cut that is otherwise sound.
    bad_visual.replace(bad_visual.find(R"("id":"v1")"), 9, R"("id":7)");
    // The rows put the fault in a cut, in its visual, in the second of two cuts, in a stored list
    // and in the kind. Two rows have no fault, so a check that refused everything would not pass.
    const Case cases[] = {
        {"clean", "[]", ""},
        {"cuts and kept keys", "[" + cut + "," + cut + "]", R"(,"overlays":[{"id":"o"}],"kind":"own")"},
        {"a cut that is not an object", R"(["cut"])", ""},
        {"a cut without its keyword",
         R"([{"index":0,"start":0,"end":1,"phraseIndex":0,"visual":null,)"
         R"("videoOffset":0,"motion":{}}])",
         ""},
        {"the second cut's visual", "[" + cut + "," + bad_visual + "]", ""},
        {"a visual without its kind",
         R"([{"index":0,"start":0,"end":1,"phraseIndex":0,"visual":{"id":"v"},)"
         R"("videoOffset":0,"motion":{},"keyword":""}])",
         ""},
        {"a stored list", "[]", R"(,"requires":"x")"},
        {"the kind", "[]", R"(,"kind":3)"},
        {"a list that is not one", "[]", R"(,"words":{})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = project_text(c.more);
        text.replace(text.find(R"("items":[])"), 10, std::string(R"("items":)") + c.items);
        const json::Value document = parsed(text);
        const auto read = read_project(document.get_object());
        const auto checked = check_project(document.get_object());
        // Stopping here when the two disagree keeps the comparison below from asking for an error
        // that one side does not have.
        ASSERT_EQ(checked.has_value(), read.has_value());
        if (!read) {
            // The whole error has to match, not just the verdict, so a caller can report what
            // check_project says without reading the project.
            EXPECT_EQ(checked.error(), read.error());
        }
    }
}
