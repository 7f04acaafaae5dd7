/*
 * Checks both directions of sharing text styles through a folder: entries_of turns the stored text
 * lists into the folder's keyed entries, and taken_in merges such entries back into the lists.
 * Both sides are built from the same three style texts, so a result can be compared with the exact
 * style it should hold. The two kinds of list, saved styles and the new-title style, are taken or
 * left independently of each other.
 */
#include "kavro_core/text_presets_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavro_core;
using namespace kavro_core::text_presets_folder;

// The parse result is dereferenced with no check, so `text` must be valid JSON; parsed_object
// needs it to be an object too.
json::Value parsed(std::string_view text) { return *json::parse(text); }
json::Object parsed_object(std::string_view text) { return parsed(text).as_object(); }

// The styles differ in id, name and content, so a mix-up of ours and the folder's shows in the
// comparison. The blue one also has a "bubble" key, which must survive the trip.
constexpr std::string_view STYLE_RED =
    R"({"id":"txt-1","name":"Red","typography":{"fontFamily":"A"},"look":{"fill":"red"}})";
constexpr std::string_view STYLE_BLUE =
    R"({"id":"txt-2","name":"Blue","typography":{},"look":{"fill":"blue"},"bubble":"speech"})";
constexpr std::string_view STYLE_NEW =
    R"({"id":"new-title","name":"New titles","typography":{"fontFamily":"B"},"look":{}})";

TEST(TextPresetsFolder, EntriesAreTheSavedStylesAndANewTitleStyleOnlyWhenThereIsOne) {
    // In these format strings {{ and }} stand for single braces of the JSON, and {} is where a
    // style goes in.
    const std::string both = fmt::format(R"({{"presets":[{},{}],"newTitle":{}}})", STYLE_RED, STYLE_BLUE, STYLE_NEW);
    EXPECT_EQ(entries_of(parsed(both)),
              parsed_object(fmt::format(R"({{"kavro.textPresets.v1":[{},{}],"kavro.textNewTitle.v1":{}}})", STYLE_RED,
                                        STYLE_BLUE, STYLE_NEW)));
    // A null style leaves its key out altogether, whereas the list of saved styles is written even
    // when it is empty.
    EXPECT_EQ(entries_of(parsed(fmt::format(R"({{"presets":[{}],"newTitle":null}})", STYLE_RED))),
              parsed_object(fmt::format(R"({{"kavro.textPresets.v1":[{}]}})", STYLE_RED)));
    EXPECT_EQ(entries_of(parsed("null")), parsed_object(R"({"kavro.textPresets.v1":[]})")) << "no text lists yet";
    // Lists written before saved styles had their own form are shared in the present form.
    EXPECT_EQ(entries_of(parsed(R"({"savedStyles":[{"id":"txt-9","name":"Old","style":{"typography":{},"look":1}}]})")),
              parsed_object(R"({"kavro.textPresets.v1":[{"id":"txt-9","name":"Old","typography":{},"look":1}]})"));
}

TEST(TextPresetsFolder, TheFoldersListsWinWhenTheyReadAndLeaveOurOwnOtherwise) {
    // "fontRecent" has no entry in any folder here, so it shows that a merge leaves unrelated
    // lists alone.
    const std::string ours =
        fmt::format(R"({{"presets":[{}],"newTitle":{},"fontRecent":["A"]}})", STYLE_RED, STYLE_NEW);
    struct Case {
        std::string name;
        std::string folder;
        std::string presets;    // what "presets" holds afterwards
        std::string new_title;  // and "newTitle"
    };
    // A list is taken whole or not at all: the good blue style beside an element that does not
    // read is not taken either, and ours stays. An empty list does read, so it replaces ours and
    // clears the saved styles.
    const std::vector<Case> cases = {
        {"both taken",
         fmt::format(R"({{"kavro.textPresets.v1":[{}],"kavro.textNewTitle.v1":{}}})", STYLE_BLUE, STYLE_RED),
         fmt::format("[{}]", STYLE_BLUE), std::string(STYLE_RED)},
        {"an empty list is a list", R"({"kavro.textPresets.v1":[]})", "[]", std::string(STYLE_NEW)},
        {"one element that does not read", fmt::format(R"({{"kavro.textPresets.v1":[{},{{"id":"x"}}]}})", STYLE_BLUE),
         fmt::format("[{}]", STYLE_RED), std::string(STYLE_NEW)},
        {"not a list", R"({"kavro.textPresets.v1":{"a":1}})", fmt::format("[{}]", STYLE_RED), std::string(STYLE_NEW)},
        {"a null new-title style leaves ours", R"({"kavro.textNewTitle.v1":null})", fmt::format("[{}]", STYLE_RED),
         std::string(STYLE_NEW)},
        {"no text keys", R"({"kavro.videoTemplates.v1":[]})", fmt::format("[{}]", STYLE_RED), std::string(STYLE_NEW)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Object taken = taken_in(parsed(ours), parsed_object(c.folder));
        EXPECT_EQ(json::to_text(taken.at("presets")), json::to_text(parsed(c.presets)));
        EXPECT_EQ(json::to_text(taken.at("newTitle")), json::to_text(parsed(c.new_title)));
        EXPECT_EQ(json::to_text(taken.at("fontRecent")), R"(["A"])") << "the other lists stay";
        EXPECT_EQ(taken.begin()->key(), "presets") << "written in its key order";
    }
    // Older lists are taken over whole: "savedStyles" gives way to the folder's "presets".
    const json::Object older = taken_in(parsed(R"({"savedStyles":[{"id":"o","name":"Old","style":{}}]})"),
                                        parsed_object(fmt::format(R"({{"kavro.textPresets.v1":[{}]}})", STYLE_BLUE)));
    // Leaving the old key beside the new one would keep two lists of saved styles in one object.
    EXPECT_FALSE(older.contains("savedStyles"));
    EXPECT_EQ(json::to_text(older.at("presets")), json::to_text(parsed(fmt::format("[{}]", STYLE_BLUE))));
}

}  // namespace
