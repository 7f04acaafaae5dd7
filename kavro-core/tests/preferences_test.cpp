// The preferences document read into typed values: forms that read, forms that read as absent, values brought into
// their allowed sets, and the edit settings written and read back.
#include "kavro_core/preferences.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kavro_core;
namespace kprefs = kavro_core::preferences;

// The home fields are read as one group: a single field of the wrong form refuses the whole, while
// a missing field does not. A stored null counts as a wrong form, not as missing. Lists are
// checked down to their elements, so one number among the texts of lastOpened is enough to refuse.
// Unknown keys are not looked into, which is why the text "no" inside "other" does no harm.
TEST(PreferencesHome, AnyFieldOfTheWrongFormGivesNone) {
    struct Case {
        const char* stored;
        bool reads;
    };
    const Case cases[] = {
        {"{}", true},
        {R"({"night":false,"listView":true,"sort":"name","sortAsc":true,"nextShape":"9:16"})", true},
        {R"({"night":"yes"})", false},
        {R"({"listView":null})", false},
        {R"({"sort":3})", false},
        {R"({"nextShape":false})", false},
        {R"({"lastOpened":["a",2]})", false},
        {R"({"lastOpened":"a"})", false},
        {R"({"playheads":[["a",1.5],["b",0]]})", true},
        {R"({"playheads":[["a"]]})", false},
        {R"({"playheads":[[1,2]]})", false},
        {R"({"playheads":[["a","2"]]})", false},
        {R"({"playheads":{}})", false},
        {R"({"templates":[{}]})", false},
        {R"({"other":{"night":"no"}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(kprefs::home_of(kavro_test::object(c.stored)).has_value(), c.reads);
    }
}

TEST(PreferencesHome, FieldsReadAsStoredAndTheRestIsKept) {
    // Home keys are mixed with two foreign ones, "z" and "editor", to show both that position does
    // not matter for reading and that the remainder keeps its order.
    const json::Object stored = kavro_test::object(
        R"({"z":1,"night":false,"sort":"size","lastOpened":["b","a"],"playheads":[["a",2.5]],"editor":{},"sortAsc":true})");
    const auto home = kprefs::home_of(stored);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->night, false);
    // A field that was not stored stays nullopt rather than taking a default, so the caller can
    // tell "never set" from "set to false".
    EXPECT_EQ(home->list_view, std::nullopt);
    EXPECT_EQ(home->sort, "size");
    EXPECT_EQ(home->sort_asc, true);
    EXPECT_EQ(home->next_shape, std::nullopt);
    EXPECT_EQ(home->last_opened, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(home->playheads, (std::vector<std::pair<std::string, double>>{{"a", 2.5}}));
    EXPECT_EQ(home->templates, std::nullopt);
    // without_home takes out the keys that home_of reads and leaves the others, so the two
    // together split the document without losing foreign settings.
    EXPECT_EQ(kavro_test::keys_of(kprefs::without_home(stored)), "z,editor");
}

// Unlike the home group, edit settings are repaired field by field, and reading yields a full
// EditSettings even from an empty document. Numbers with a range are brought to its nearest end,
// as photoSeconds 0.1 becomes 0.5 and manyFrames 500 becomes 60. Fields with a fixed set of
// choices are not moved to the nearest one: shiftStep 7 and defaultFps 31 give the defaults.
TEST(PreferencesEditSettings, MissingWrongAndOutOfRangeValues) {
    using kprefs::EditSettings;
    // Starts from the defaults, so a case names only the fields it expects to differ and the
    // comparison still covers the others.
    const auto with = [](auto change) {
        EditSettings s;
        change(s);
        return s;
    };
    struct Case {
        const char* stored;
        EditSettings want;
    };
    // Forms are not converted into one another: the text "4" is no number, true is no loudness and
    // 1 is no boolean. An "edit" that is an array reads like a missing one.
    const Case cases[] = {
        {"{}", {}},
        {R"({"edit":[]})", {}},
        {R"({"edit":{"photoSeconds":"4","loudness":true,"scrubAudio":1,"encoder":3,"output":""}})", {}},
        {R"({"edit":{"photoSeconds":0.1,"loudness":-20,"manyFrames":500,"shiftStep":7,"defaultFps":31}})",
         with([](EditSettings& s) {
             s.photo_seconds = 0.5;
             s.many_frames = 60;
         })},
        {R"({"edit":{"photoSeconds":4.26,"loudness":-23,"manyFrames":1,"shiftStep":20,"defaultFps":29.97}})",
         with([](EditSettings& s) {
             // Seconds are kept to one decimal, so 4.26 reads as 4.3.
             s.photo_seconds = 4.3;
             s.loudness = -23;
             // The lower end of the range is 2, so a stored 1 is raised.
             s.many_frames = 2;
             s.shift_step = 20;
             s.default_fps = 29.97;
         })},
        {R"({"edit":{"loudness":-16.5,"proxySize":1080,"renderCacheMb":100,"cacheDays":5,"cacheLimitGb":3}})", {}},
        {R"({"edit":{"proxySize":540,"renderCacheMb":0,"cacheDays":0,"cacheLimitGb":20,"manyFrames":-3}})",
         with([](EditSettings& s) {
             // manyFrames is -3 in this document but not named below, so it has to come out as the
             // default.
             s.proxy_size = 540;
             // Zero is an allowed choice for the render cache and for the days, and must not be
             // mistaken for an absent value.
             s.render_cache_mb = 0;
             s.cache_days = 0;
             s.cache_limit_gb = 20;
         })},
        {R"({"edit":{"encoder":"fast","output":"Speakers","linkMedia":true,"notify":false,"proxies":false}})",
         with([](EditSettings& s) {
             // The output is free text and kept as it is, whereas the encoder must be a known
             // word: "fast" is not one, so that field stays at its default.
             s.output = "Speakers";
             s.link_media = true;
             s.notify = false;
             s.proxies = false;
         })},
        {R"({"edit":{"encoder":"software","scrubAudio":true,"followTrim":false,"dropFrame":true,"smoothCopies":false}})",
         with([](EditSettings& s) {
             s.encoder = "software";
             s.scrub_audio = true;
             s.follow_trim = false;
             s.drop_frame = true;
             s.smooth_copies = false;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(kprefs::edit_settings_of(kavro_test::object(c.stored)), c.want);
    }
}

// The values are already in their allowed form, which the round trip depends on; a photo_seconds
// of 4.26 would come back as 4.3 and the comparison would fail.
TEST(PreferencesEditSettings, WrittenGroupReadsBackTheSameInItsOrder) {
    kprefs::EditSettings s;
    s.photo_seconds = 7.5;
    s.loudness = -16;
    s.shift_step = 5;
    s.default_fps = 59.94;
    s.encoder = "hardware";
    s.output = "USB headset";
    s.cache_limit_gb = 10;
    const json::Object written = kprefs::edit_group(s);
    // The keys are compared as one joined text, so adding, dropping or moving a key in edit_group
    // shows up here.
    EXPECT_EQ(kavro_test::keys_of(written),
              "photoSeconds,loudness,scrubAudio,manyFrames,followTrim,shiftStep,dropFrame,defaultFps,notify,proxies,"
              "proxySize,smoothCopies,renderCacheMb,encoder,output,cacheDays,cacheLimitGb,linkMedia");
    EXPECT_EQ(kprefs::edit_settings_of(json::Object{{"edit", written}}), s);
    // With default settings the output key is still written, holding null, so the set of keys does
    // not depend on the values.
    EXPECT_TRUE(kprefs::edit_group(kprefs::EditSettings{}).at("output").is_null());
}

// Each member stands alone here: a wrong form makes that member nullopt and leaves its neighbours
// readable, in contrast to home_of.
TEST(PreferencesEditorGroup, MembersReadOnlyInTheirForm) {
    const auto g = kprefs::editor_group_of(kavro_test::object(
        R"({"editor":{"snapping":false,"mainMagnet":1,"timelineH":240.5,"leftW":"300","layout":"wide",)"
        R"("trackSize":2,"scope":null,"savedLayouts":[null],"record":{"bubbleShape":"circle"},)"
        R"("linkKinds":[true,false,true,false,true,false,true,false],"framesClock":false}})"));
    EXPECT_EQ(g.snapping, false);
    // The stored key is "mainMagnet", and its 1 is not taken for true.
    EXPECT_EQ(g.magnet, std::nullopt);
    EXPECT_EQ(g.timeline_height, 240.5);
    EXPECT_EQ(g.left_width, std::nullopt);
    EXPECT_EQ(g.layout, "wide");
    EXPECT_EQ(g.track_size, std::nullopt);
    EXPECT_EQ(g.scope, std::nullopt);
    ASSERT_TRUE(g.saved_layouts);
    // Only the list itself is checked, not its elements, so the null inside it is kept and
    // counted.
    EXPECT_EQ(g.saved_layouts->size(), 1u);
    // This one is stored a level deeper, under "record".
    EXPECT_EQ(g.bubble_shape, "circle");
    // The array must hold exactly eight booleans. The cases below show that two are refused, and
    // so are eight with a number in last place.
    EXPECT_EQ(g.link_kinds, (std::array<bool, 8>{true, false, true, false, true, false, true, false}));
    EXPECT_EQ(g.frames_clock, false);

    struct Case {
        const char* stored;
        bool has_link_kinds;
        bool frames_clock;
    };
    // frames_clock_of always gives a plain bool: true unless false itself is stored. Text such as
    // "no", or a group that is not an object, therefore reads as true.
    const Case cases[] = {
        {"{}", false, true},
        {R"({"editor":5})", false, true},
        {R"({"editor":{"linkKinds":[true,true],"framesClock":"no"}})", false, true},
        {R"({"editor":{"linkKinds":[true,false,true,false,true,false,true,1]}})", false, true},
        {R"({"editor":{"framesClock":false}})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const json::Object o = kavro_test::object(c.stored);
        EXPECT_EQ(kprefs::editor_group_of(o).link_kinds.has_value(), c.has_link_kinds);
        EXPECT_EQ(kprefs::frames_clock_of(o), c.frames_clock);
    }
}

// editor_group hands back a reference into the document, so assigning through it changes o
// directly. A value of the wrong form is replaced by an object at the same position, and its old
// content, here [1], is gone.
TEST(PreferencesEditorGroup, WritingMakesTheGroupAnObjectInItsPlace) {
    json::Object o = kavro_test::object(R"({"a":1,"editor":[1],"b":2})");
    kprefs::editor_group(o)["layout"] = "wide";
    EXPECT_EQ(kavro_test::keys_of(o), "a,editor,b");
    EXPECT_EQ(o.at("editor"), kavro_test::parsed(R"({"layout":"wide"})"));
    // A second call finds an object already there and returns it untouched, so "layout" survives.
    kprefs::editor_group(o)["leftW"] = 3;
    EXPECT_EQ(o.at("editor"), kavro_test::parsed(R"({"layout":"wide","leftW":3})"));
}

TEST(PreferencesLaneSizes, ProjectEntryInBothFormsWithUnknownSizesLeftOut) {
    using Sizes = std::vector<std::pair<std::string, std::string>>;
    // nullopt means the project has no readable entry; an empty list means it has one with no
    // sizes in it.
    struct Case {
        const char* stored;
        std::optional<Sizes> want;
    };
    // The entries are either a list of [project, sizes] pairs or an object keyed by project. When
    // "p" appears twice the later pair wins, but a later pair whose second part is not an object
    // does not displace an earlier good one. Within an entry, "huge" and 3 are left out while the
    // lanes beside them are kept.
    const Case cases[] = {
        {"{}", std::nullopt},
        {R"({"laneSizes":[["q",{"main":"tall"}]]})", std::nullopt},
        {R"({"laneSizes":[["p",{"main":"tall","music":"huge","fx":3,"text":"short"}]]})",
         Sizes{{"main", "tall"}, {"text", "short"}}},
        {R"({"laneSizes":[["p",{"main":"tall"}],["p",{"main":"short"}]]})", Sizes{{"main", "short"}}},
        {R"({"laneSizes":[["p",{"main":"tall"}],["p","x"],[1,{}]]})", Sizes{{"main", "tall"}}},
        {R"({"laneSizes":{"p":{"main":"default"}}})", Sizes{{"main", "default"}}},
        {R"({"laneSizes":{"p":"tall"}})", std::nullopt},
        {R"({"laneSizes":[["p",{}]]})", Sizes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(kprefs::lane_sizes_of(kavro_test::object(c.stored), "p"), c.want);
    }
    // Pairs beginning with "p" are dropped, even ["p"] with its sizes missing. Elements that name
    // no project, such as 5 and [], pass through in order.
    EXPECT_EQ(json::Value(
                  kprefs::other_lane_sizes(kavro_test::object(R"({"laneSizes":[["p",{}],["q",{}],5,[],["p"]]})"), "p")),
              kavro_test::parsed(R"([["q",{}],5,[]])"));
    // The object form gives an empty list here, so the entry for "q" is not carried over.
    EXPECT_TRUE(kprefs::other_lane_sizes(kavro_test::object(R"({"laneSizes":{"q":{}}})"), "p").empty());
}

TEST(PreferencesLists, PanelValuesAndListsOfPanels) {
    const json::Object stored = kavro_test::object(
        R"({"luts":[1],"text":{"savedColours":["#fff","#000","#fff",3,"#111"],)"
        R"("savedStyles":[{"name":"A","style":{"size":3}},{"name":"","style":{}},{"name":"B","style":5},)"
        R"({"name":"C","id":"txt-9-1","style":{}},{"name":"D","style":{}}]},"uiScale":1.25,"shortcuts":"x",)"
        R"("favourites":{"a":1},"exportPresets":[["a",{}],["b",[]],[3,{}],["c",{"fps":30}],["d",{}]]})");
    const kprefs::PanelLists lists = kprefs::panel_lists_of(stored);
    EXPECT_EQ(lists.luts, kavro_test::parsed("[1]"));
    // A panel group that is not stored comes back as a null value, so callers can pass it on to
    // the list readers without testing for it first.
    EXPECT_TRUE(lists.effects.is_null());
    EXPECT_EQ(kprefs::ui_scale_of(stored), 1.25);
    // The shortcuts come back unchecked through a pointer into the preferences, even when they are
    // just a text. Their form is for the caller to judge.
    ASSERT_NE(kprefs::shortcuts_of(stored), nullptr);
    EXPECT_EQ(*kprefs::shortcuts_of(stored), kavro_test::parsed(R"("x")"));
    EXPECT_TRUE(kprefs::favourites_of(stored).empty());

    // The limit counts presets that were accepted, not entries looked at: "b" holds an array and 3
    // is no name, so both are skipped, "c" becomes the second and "d" is cut off.
    const auto presets = kprefs::export_presets_of(stored, 2);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].first, "a");
    EXPECT_EQ(presets[1].first, "c");
    EXPECT_EQ(presets[1].second, kavro_test::parsed(R"({"fps":30})"));

    // The second "#fff" and the number are left out, and the first appearance sets the order.
    EXPECT_EQ(kprefs::saved_colours_of(lists.text, 10), (std::vector<std::string>{"#fff", "#000", "#111"}));
    EXPECT_EQ(kprefs::saved_colours_of(lists.text, 2), (std::vector<std::string>{"#fff", "#000"}));
    EXPECT_TRUE(kprefs::saved_colours_of(lists.luts, 10).empty());
    // The entry with an empty name and the one whose style is 5 are skipped before the limit
    // applies, so "C" takes the second place and "D" falls outside.
    const auto styles = kprefs::saved_styles_of(lists.text, 2);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].name, "A");
    EXPECT_EQ(styles[0].style, kavro_test::parsed(R"({"size":3})"));
    EXPECT_EQ(styles[1].name, "C");
    EXPECT_EQ(styles[1].id, "txt-9-1");
    EXPECT_EQ(styles[0].id, "") << "a style kept before styles had ids";
}

// An object without id and name is returned as the style itself, and a "typography" member is not
// asked for. Any other stored form, null included, means no new-title style.
TEST(PreferencesLists, NewTitleStyleIsAnObjectOrNone) {
    struct Case {
        const char* text;
        std::optional<const char*> want;
    };
    const Case cases[] = {
        {R"({"newTitle":{"look":{}}})", R"({"look":{}})"},
        {R"({"newTitle":null})", std::nullopt},
        {R"({"newTitle":[1]})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = kprefs::new_title_style_of(kavro_test::parsed(c.text));
        // Both sides must agree on presence first, as the lines below dereference them.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (c.want) {
            EXPECT_EQ(*got, kavro_test::parsed(*c.want));
        }
    }
}

// One wrong element empties its list instead of being skipped: ["a",1] does not give "a". The
// array form must hold exactly two lists, favourites then recent, so three give nothing.
TEST(PreferencesLists, StickerListsInBothFormsAndAListWithOtherValuesEmpty) {
    using L = kprefs::PanelIds;
    struct Case {
        const char* stored;
        L want;
    };
    const Case cases[] = {
        {"null", {}},
        {R"({"favourites":["a","b"],"recent":["c"]})", {{"a", "b"}, {"c"}}},
        {R"({"favourites":["a",1],"recent":"c"})", {}},
        {R"([["a"],["b","c"]])", {{"a"}, {"b", "c"}}},
        {R"([["a"],["b"],["c"]])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(kprefs::sticker_lists_of(kavro_test::parsed(c.stored)), c.want);
    }
}

// More lenient than the sticker lists inside a list, where wrong elements are just skipped, so
// ["a",1,"b"] gives "a" and "b". It is stricter about the outer form: the array of two lists is
// not read here.
TEST(PreferencesLists, LibraryListsKeepTheirTexts) {
    using L = kprefs::PanelIds;
    struct Case {
        const char* stored;
        L want;
    };
    const Case cases[] = {
        {"null", {}},
        {R"({"favourites":["a",1,"b"],"recent":["c",null]})", {{"a", "b"}, {"c"}}},
        {R"({"favourites":"a","recent":{}})", {}},
        {R"([["a"],["b"]])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(kprefs::library_lists_of(kavro_test::parsed(c.stored)), c.want);
    }
}

// The array form is positional: id, name, typography, look and an optional bubble, so only four or
// five items read. Typography must be an object, while look has merely to be present and may even
// be null or 3. A null bubble counts as none, but a number refuses the preset. Unknown keys such
// as "other" are dropped from the style.
TEST(PreferencesTextPresets, ReadFromTheObjectOrTheArrayFormAndRefusedWhenAPartIsMissing) {
    struct Case {
        const char* stored;
        const char* style;  // the style read, or nullptr when the preset does not read
    };
    const Case cases[] = {
        {R"({"id":"txt-1-0","name":"A","typography":{"fontFamily":"Inter"},"look":{"fill":"#fff"},"bubble":"round"})",
         R"({"typography":{"fontFamily":"Inter"},"look":{"fill":"#fff"},"bubble":"round"})"},
        {R"({"name":"A","id":"txt-1-0","look":3,"typography":{},"other":[1]})", R"({"typography":{},"look":3})"},
        {R"({"id":"txt-1-0","name":"A","typography":{},"look":null,"bubble":null})",
         R"({"typography":{},"look":null})"},
        {R"(["txt-1-0","A",{"fontWeight":700},{"fill":"#000"}])",
         R"({"typography":{"fontWeight":700},"look":{"fill":"#000"}})"},
        {R"(["txt-1-0","A",{},{},"square"])", R"({"typography":{},"look":{},"bubble":"square"})"},
        {R"(["txt-1-0","A",{},{},null])", R"({"typography":{},"look":{}})"},
        {R"(["txt-1-0","A",{}])", nullptr},
        {R"(["txt-1-0","A",{},{},"x",1])", nullptr},
        {R"({"id":"txt-1-0","name":"A","typography":{}})", nullptr},
        {R"({"id":"txt-1-0","name":"A","typography":[],"look":{}})", nullptr},
        {R"({"id":7,"name":"A","typography":{},"look":{}})", nullptr},
        {R"({"id":"txt-1-0","typography":{},"look":{}})", nullptr},
        {R"({"id":"txt-1-0","name":"A","typography":{},"look":{},"bubble":4})", nullptr},
        {R"({"name":"A","style":{"typography":{},"look":{}}})", nullptr},
        {R"("txt-1-0")", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto preset = kprefs::text_preset_of(kavro_test::parsed(c.stored));
        if (c.style == nullptr) {
            EXPECT_FALSE(preset.has_value());
            continue;
        }
        ASSERT_TRUE(preset.has_value());
        EXPECT_EQ(preset->id, "txt-1-0");
        EXPECT_EQ(preset->name, "A");
        // The expected text is parsed and written again so that spacing cannot differ, and
        // comparing texts rather than values makes the key order count.
        EXPECT_EQ(json::to_text(preset->style), json::to_text(kavro_test::parsed(c.style))) << "keys in order";
    }
}

// Only the outer keys are put in order: "look" stored first is written after "typography", yet "b"
// stays before "a" inside it. A null bubble is not written, and "Héllo" is written without
// escapes.
TEST(PreferencesTextPresets, WrittenInKeyOrderWithTheBubbleOnlyWhenThereIsOneAndReadBack) {
    struct Case {
        const char* style;
        const char* written;
    };
    const Case cases[] = {
        {R"({"look":{"fill":"#fff"},"typography":{"b":1,"a":2},"bubble":"round"})",
         R"({"id":"txt-a-1","name":"Héllo","typography":{"b":1,"a":2},"look":{"fill":"#fff"},"bubble":"round"})"},
        {R"({"typography":{},"look":[1,2]})", R"({"id":"txt-a-1","name":"Héllo","typography":{},"look":[1,2]})"},
        {R"({"typography":{},"look":{},"bubble":null})",
         R"({"id":"txt-a-1","name":"Héllo","typography":{},"look":{}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const kprefs::SavedTextStyle preset{"txt-a-1", "Héllo", kavro_test::parsed(c.style)};
        const json::Value written = kprefs::text_preset_value(preset);
        EXPECT_EQ(json::to_text(written), c.written);
        const auto back = kprefs::text_preset_of(written);
        ASSERT_TRUE(back.has_value());
        // Compares the second writing with the first, which shows that nothing is lost or
        // reordered on a trip through text_preset_of.
        EXPECT_EQ(json::to_text(kprefs::text_preset_value(*back)), c.written);
    }
}

TEST(PreferencesTextPresets, ListsOfPresetsAndOfOlderSavedStylesReadAndAreWrittenAsPresets) {
    struct Case {
        const char* lists;
        std::vector<std::string> names;
        const char* new_title;  // the new-title style read, or nullptr for none
    };
    // When "presets" is present it is used alone: an empty one hides the "savedStyles" beside it.
    // Entries with an empty name or missing parts are skipped without affecting the rest, so A, C
    // and E remain. The new title may be a preset in either form or a bare style, and id and name
    // are stripped from what is read.
    const Case cases[] = {
        {"{}", {}, nullptr},
        {R"({"newTitle":null})", {}, nullptr},
        {R"({"presets":[{"id":"a","name":"A","typography":{},"look":{}},{"id":"b","name":"","typography":{},"look":{}},)"
         R"(["c","C",{},{}],{"id":"d","name":"D"},["e","E",{},{}]],)"
         R"("newTitle":{"id":"new-title","name":"New titles","typography":{"x":1},"look":{}}})",
         {"A", "C", "E"},
         R"({"typography":{"x":1},"look":{}})"},
        {R"({"presets":[],"savedStyles":[{"name":"Old","style":{"typography":{},"look":{}}}]})", {}, nullptr},
        {R"({"savedStyles":[{"name":"A","style":{"typography":{},"look":{}}},{"name":"B","style":5},)"
         R"({"name":"C","id":"txt-9-1","style":{"typography":{},"look":{}}}],)"
         R"("newTitle":{"typography":{"y":2},"look":{},"bubble":"round"}})",
         {"A", "C"},
         R"({"typography":{"y":2},"look":{},"bubble":"round"})"},
        {R"({"newTitle":["new-title","New titles",{},{},"round"]})",
         {},
         R"({"typography":{},"look":{},"bubble":"round"})"},
        {R"({"newTitle":{"id":"new-title","name":"New titles","typography":{}}})", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lists);
        const json::Value lists = kavro_test::parsed(c.lists);
        std::vector<std::string> names;
        // The limit of 50 is far above these lists, so a missing name comes from a refused entry,
        // not from the cut.
        for (const auto& s : kprefs::saved_styles_of(lists, 50)) names.push_back(s.name);
        EXPECT_EQ(names, c.names);
        const auto new_title = kprefs::new_title_style_of(lists);
        ASSERT_EQ(new_title.has_value(), c.new_title != nullptr);
        if (new_title) {
            EXPECT_EQ(json::to_text(*new_title), json::to_text(kavro_test::parsed(c.new_title)));
        }

        // Written back in order, the same styles read again and older lists are gone.
        const json::Value written = kprefs::text_lists_in_order(kavro_test::object(c.lists));
        EXPECT_FALSE(written.as_object().contains("savedStyles"));
        EXPECT_EQ(kprefs::saved_styles_of(written, 50), kprefs::saved_styles_of(lists, 50));
        EXPECT_EQ(kprefs::new_title_style_of(written), new_title);
        // The written lists hold "newTitle" even when there is no style, as null, which
        // text_preset_of does not read.
        const auto kept_new_title = kprefs::text_preset_of(written.as_object().at("newTitle"));
        EXPECT_EQ(kept_new_title.has_value(), c.new_title != nullptr) << "written as a saved text style";
        if (kept_new_title) {
            // A bare style such as the one with "y" has no id of its own, so this id is supplied
            // when the lists are written.
            EXPECT_EQ(kept_new_title->id, "new-title");
        }
    }
    // Absent lists are filled in as empty, and the keys follow a fixed order: "recent" is stored
    // before "fontRecent" but written after it.
    EXPECT_EQ(json::to_text(kprefs::text_lists_in_order(kavro_test::object(R"({"recent":["a"],"fontRecent":["F"]})"))),
              R"({"presets":[],"favourites":[],"newTitle":null,"savedColours":[],"fontFavourites":[],)"
              R"("fontRecent":["F"],"recent":["a"]})");
}
