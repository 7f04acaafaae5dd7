// The preset lists kept in step between the preferences document and the presets folder: every list follows the
// same rule at start (the folder's list wins when it reads whole, otherwise ours stays) and after each save (the
// folder is rewritten only when its lists differ).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/presets.h"

namespace {

namespace json = kavro_core::json;
namespace pf = kavro_core::presets_folder;
namespace fs = std::filesystem;
using kavro_editor::presets::lists_of;
using kavro_editor::presets::sync_at_start;
using kavro_editor::presets::write_if_changed;
using kavro_test::slurp;
using kavro_test::TempDir;

// The parse result is dereferenced unchecked, so every text given here must be valid JSON.
json::Value parsed(std::string_view text) { return *json::parse(text); }
json::Object object(std::string_view text) { return parsed(text).as_object(); }

// These are the folder's names for lists that the preferences document holds elsewhere:
// `text.presets`, `captionPresets`, `adjustPresets`, `text.newTitle` and `templates`, in the order
// of these constants.
constexpr std::string_view TEXT_KEY = "kavro.textPresets.v1";
constexpr std::string_view CAPTION_KEY = "kavro.captionPresets.v1";
constexpr std::string_view ADJUST_KEY = "kavro.adjustPresets.v1";
constexpr std::string_view NEW_TITLE_KEY = "kavro.textNewTitle.v1";
constexpr std::string_view TEMPLATES_KEY = "kavro.videoTemplates.v1";

// The id and name are pasted in without escaping, so callers pass plain text with no quotes or
// backslashes.
std::string a_template(std::string_view id, std::string_view name) {
    return std::string(R"({"v":1,"id":")") + std::string(id) + R"(","name":")" + std::string(name) +
           R"(","createdAt":"2026-01-02T03:04:05.006Z","frame":"16:9","orientation":"landscape",)"
           R"("slots":[{"length":2,"kind":"image"}],"overlays":[],"effects":[],"music":[]})";
}

// Our document's lists and the folder's, one entry each, in their stored forms.
const std::string OURS = std::string(R"({"text":{"presets":[{"id":"txt-1","name":"Ours","typography":{},)"
                                     R"("look":{"fill":"red"}}],"newTitle":{"id":"new-title","name":"New titles",)"
                                     R"("typography":{"fontFamily":"A"},"look":{}}},)"
                                     R"("captionPresets":[{"id":"p1","name":"My style 1","look":{"size":1}}],)"
                                     R"("adjustPresets":[{"id":"adj-1-1","name":"Warm","adjust":{"fade":10}}],)"
                                     R"("templates":[)") +
                         a_template("tpl-000000000001", "Ours") + "]}";
// The same content as OURS, regrouped under the folder's keys. The first test compares
// `lists_of(OURS)` with this map, so a change to one text needs the same change in the other.
const std::string OUR_MAP =
    std::string(R"({"kavro.textPresets.v1":[{"id":"txt-1","name":"Ours","typography":{},"look":{"fill":"red"}}],)"
                R"("kavro.captionPresets.v1":[{"id":"p1","name":"My style 1","look":{"size":1}}],)"
                R"("kavro.adjustPresets.v1":[{"id":"adj-1-1","name":"Warm","adjust":{"fade":10}}],)"
                R"("kavro.textNewTitle.v1":{"id":"new-title","name":"New titles","typography":{"fontFamily":"A"},)"
                R"("look":{}},"kavro.videoTemplates.v1":[)") +
    a_template("tpl-000000000001", "Ours") + "]}";
// Each list differs from its counterpart in OUR_MAP, so a list taken from the wrong side shows up
// in a comparison. The new-title styles share their id and name and differ only in the font
// family, "A" against "B".
const std::string THEIR_MAP =
    std::string(R"({"kavro.textPresets.v1":[{"id":"txt-2","name":"Theirs","typography":{},"look":{}}],)"
                R"("kavro.captionPresets.v1":[{"id":"p2","name":"My style 2","look":{"size":2}}],)"
                R"("kavro.adjustPresets.v1":[{"id":"adj-2-2","name":"Cool","adjust":{"fade":20}}],)"
                R"("kavro.textNewTitle.v1":{"id":"new-title","name":"New titles","typography":{"fontFamily":"B"},)"
                R"("look":{}},"kavro.videoTemplates.v1":[)") +
    a_template("tpl-000000000002", "Theirs") + "]}";

// A failed ASSERT here returns from this helper only; the calling test is marked as failed but
// runs on.
void write_folder(const TempDir& data, const json::Object& map) { ASSERT_TRUE(pf::write(pf::open(data.path()), map)); }
// A folder that does not read gives an empty map, so a comparison fails with a readable
// difference.
json::Object folder_map(const TempDir& data) { return pf::read(pf::open(data.path())).value_or(json::Object{}); }

TEST(PresetLists, TheMapHoldsEveryListInItsKeyOrderAndTheNewTitleStyleOnlyWhenThereIsOne) {
    const json::Object map = lists_of(object(OURS));
    EXPECT_EQ(map, object(OUR_MAP));
    // Key order gets a check of its own: the keys are collected as they are iterated and compared
    // as a sequence.
    std::vector<std::string> keys;
    for (const auto& kv : map) keys.emplace_back(kv.key());
    EXPECT_EQ(keys, (std::vector<std::string>{std::string(TEXT_KEY), std::string(CAPTION_KEY), std::string(ADJUST_KEY),
                                              std::string(NEW_TITLE_KEY), std::string(TEMPLATES_KEY)}));
    // With no new-title style its key is absent, not null or an empty object, which is how the
    // start rule can tell that a folder lacks it.
    EXPECT_EQ(lists_of(object("{}")), object(R"({"kavro.textPresets.v1":[],"kavro.captionPresets.v1":[],)"
                                             R"("kavro.adjustPresets.v1":[],"kavro.videoTemplates.v1":[]})"))
        << "the four lists are always there, empty when there are none";
    // Elements that do not read as their records are not shared.
    EXPECT_EQ(lists_of(object(R"({"captionPresets":[{"id":"p1"},{"id":"p2","name":"B","look":{}}]})")).at(CAPTION_KEY),
              parsed(R"([{"id":"p2","name":"B","look":{}}])"));
}

// Each list by the one rule: the folder's list replaces ours when it reads whole; a list of the wrong form, or one
// element that does not read, leaves ours and the other lists still come from the folder.
TEST(PresetLists, AtStartEachFolderListThatReadsWholeWinsAndABadOneLeavesOurs) {
    // `bad` is the JSON text put under `key` in a folder that is otherwise THEIR_MAP.
    struct Case {
        std::string_view key;
        std::string_view bad;
    };
    // The text, caption and adjust lists each get a value that is no array, then an array whose
    // first element is fine and whose second is not. If bad elements were merely dropped, as
    // `lists_of` does with our own, "txt-3" would come through; here the whole list must be turned
    // down. The new-title style is a single object, so its cases are null and an object without an
    // id.
    const Case cases[] = {
        {TEXT_KEY, R"("styles")"},
        {TEXT_KEY, R"([{"id":"txt-3","name":"Fine","typography":{},"look":{}},5])"},
        {CAPTION_KEY, R"({"id":"p3"})"},
        {CAPTION_KEY, R"([{"id":"p3","name":"My style 3","look":{}},{"id":"p4"}])"},
        {ADJUST_KEY, "7"},
        {ADJUST_KEY, R"([{"id":"adj-3-3","name":"Fine","adjust":{}},{"name":"No id","adjust":{}}])"},
        {NEW_TITLE_KEY, "null"},
        {NEW_TITLE_KEY, R"({"name":"No style"})"},
        {TEMPLATES_KEY, R"("templates")"},
        {TEMPLATES_KEY, R"([{"id":"tpl-000000000003"}])"},
    };
    {
        SCOPED_TRACE("every list reads");
        const TempDir data;
        write_folder(data, object(THEIR_MAP));
        json::Object prefs = object(OURS);
        // True goes with a document that took something from the folder. It says nothing about
        // whether the folder was written, as the empty-folder case in the next test shows.
        EXPECT_TRUE(sync_at_start(prefs, pf::open(data.path())));
        EXPECT_EQ(lists_of(prefs), object(THEIR_MAP));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " holding " + std::string(c.bad));
        const TempDir data;
        json::Object folder = object(THEIR_MAP);
        // The key stays present with an unreadable value. A missing key is another case, in which
        // the folder is written at start.
        folder[c.key] = parsed(c.bad);
        write_folder(data, folder);
        // Raw bytes are kept because comparing parsed maps could miss a rewrite that changed only
        // the layout or the key order.
        const std::string before = slurp(pf::open(data.path()).folder / "presets.json");
        json::Object prefs = object(OURS);
        EXPECT_TRUE(sync_at_start(prefs, pf::open(data.path())));
        // Theirs everywhere except under the bad key. With a bad caption list, for instance, the
        // captions stay "p1" while the text presets become "txt-2".
        json::Object expected = object(THEIR_MAP);
        expected[c.key] = object(OUR_MAP).at(c.key);
        EXPECT_EQ(lists_of(prefs), expected);
        EXPECT_EQ(slurp(pf::open(data.path()).folder / "presets.json"), before)
            << "every key is in the folder: nothing written at start";
        // After the start the document holds our list under the bad key, which differs from what
        // the folder has there, so this save writes and the bad value is gone.
        EXPECT_TRUE(write_if_changed(data.path(), prefs)) << "the next save repairs the folder";
        EXPECT_EQ(folder_map(data), expected);
    }
}

TEST(PresetLists, TheFolderIsWrittenAtStartWhenItLacksAKeyAndAfterASaveWhenItsListsDiffer) {
    {
        SCOPED_TRACE("no presets.json and no presets");
        const TempDir data;
        // The unrelated member shows that a start with nothing to take leaves the document exactly
        // as it was, without adding empty lists to it.
        json::Object prefs = object(R"({"night":true})");
        EXPECT_FALSE(sync_at_start(prefs, pf::open(data.path())));
        EXPECT_EQ(prefs, object(R"({"night":true})"));
        // The folder now has its file although the call returned false.
        EXPECT_EQ(folder_map(data), lists_of(prefs)) << "four empty lists";
    }
    {
        SCOPED_TRACE("the folder has no new-title style, ours has one");
        const TempDir data;
        json::Object folder = object(THEIR_MAP);
        // The new-title key is the one that may rightly be absent, so its absence must not be
        // taken as an order to delete our style.
        folder.erase(NEW_TITLE_KEY);
        write_folder(data, folder);
        json::Object prefs = object(OURS);
        EXPECT_TRUE(sync_at_start(prefs, pf::open(data.path())));
        json::Object expected = object(THEIR_MAP);
        expected[NEW_TITLE_KEY] = object(OUR_MAP).at(NEW_TITLE_KEY);
        EXPECT_EQ(lists_of(prefs), expected) << "ours is kept";
        EXPECT_EQ(folder_map(data), expected) << "and the folder gets it";
    }
    {
        SCOPED_TRACE("after saves");
        const TempDir data;
        json::Object prefs = object(OURS);
        json::Object reordered;
        const json::Object ours = object(OUR_MAP);
        // Walks backwards from `end()`, stepping before each read, so the copy starts with the
        // templates key and ends with the text key.
        for (auto kv = ours.end(); kv != ours.begin();) {
            --kv;
            reordered[kv->key()] = kv->value();
        }
        // Guards the fixture: without a real change of order, the next check would prove nothing
        // about order.
        ASSERT_NE(reordered.begin()->key(), ours.begin()->key());
        write_folder(data, reordered);
        EXPECT_FALSE(write_if_changed(data.path(), prefs)) << "equal lists in another key order";
        // The folder must lose the key as well. A write that merged our lists into the old file
        // would leave the removed style there, and the next start would bring it back.
        prefs.at("text").as_object().erase("newTitle");
        EXPECT_TRUE(write_if_changed(data.path(), prefs));
        EXPECT_FALSE(folder_map(data).contains(NEW_TITLE_KEY)) << "the removed style leaves the folder";
        prefs["adjustPresets"] = json::Array{};
        EXPECT_TRUE(write_if_changed(data.path(), prefs));
        EXPECT_EQ(folder_map(data).at(ADJUST_KEY), json::Value(json::Array{}));
        // The new-title style is already gone, so the `text` object now holds nothing but an empty
        // list. It must still reach the folder as `[]` and not as a missing key.
        prefs.at("text").as_object()["presets"] = json::Array{};
        EXPECT_TRUE(write_if_changed(data.path(), prefs));
        EXPECT_EQ(folder_map(data).at(TEXT_KEY), json::Value(json::Array{})) << "an emptied text list is kept empty";
        EXPECT_EQ(folder_map(data).at(TEMPLATES_KEY), object(OUR_MAP).at(TEMPLATES_KEY)) << "the other lists stay";
    }
    {
        SCOPED_TRACE("a chosen folder that is gone");
        const TempDir data;
        pf::PresetFolder folder = pf::open(data.path());
        // The chosen folder does not exist. Both calls must then leave the document alone, must
        // not create that folder, and must not fall back to writing a presets.json under the data
        // folder.
        ASSERT_TRUE(pf::keep(folder, data.path() / "gone"));
        json::Object prefs = object(OURS);
        EXPECT_FALSE(sync_at_start(prefs, folder));
        EXPECT_EQ(prefs, object(OURS));
        EXPECT_FALSE(write_if_changed(data.path(), prefs));
        EXPECT_FALSE(std::filesystem::exists(data.path() / "gone"));
        EXPECT_FALSE(std::filesystem::exists(data.path() / "presets" / "presets.json"));
    }
}

// A presets file larger than any this program writes is set aside unread, with a sentence; the document keeps its
// own lists and the next save gives the folder a new file.
TEST(PresetsFolder, AFileTooLargeIsSetAsideWithASentence) {
    TempDir data;
    const pf::PresetFolder folder = pf::open(data.path());
    // The file is written directly and not through `pf::write`, so the folder has to be made
    // first. The inner scope closes the stream, and so flushes it, before the start reads the
    // file.
    fs::create_directories(folder.folder);
    {
        std::ofstream big(folder.folder / "presets.json", std::ios::binary);
        big << R"({"v":1,"keys":{"kavro.videoTemplates.v1":[)";
        const std::string one = a_template("tpl-000000000002", "Theirs") + ",";
        // Stops once the repeated entries alone reach the limit; the opening text and the last
        // entry take the file past it. That last entry has no trailing comma, so the JSON is well
        // formed and size is the only reason to turn it down.
        for (std::size_t n = 0; n * one.size() < pf::MAX_PRESETS_BYTES; ++n) big << one;
        big << a_template("tpl-000000000003", "Last") << "]}}";
    }
    json::Object prefs = object(OURS);
    std::optional<std::string> said;
    EXPECT_FALSE(sync_at_start(prefs, folder, &said));
    EXPECT_EQ(prefs, object(OURS));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order. After sorting, "presets.json" comes first because it
    // is a prefix of the other name.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2U) << "the set-aside file and the new one";
    EXPECT_EQ(names[0], "presets.json");
    // Only the start of the name is fixed; the full name found on disk is then expected in the
    // sentence.
    EXPECT_TRUE(names[1].starts_with("presets.json.too-large-")) << names[1];
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, "The presets file was larger than 8 MB, so it was set aside as " + names[1] +
                         " and your presets from the preferences are in use.");
    // No save was made here, so the new file with our lists was written by `sync_at_start` itself.
    EXPECT_EQ(*pf::read(folder), object(OUR_MAP));
}

// The folder's templates are held to the kept list's length when they are taken in.
TEST(PresetsFolder, TakenTemplatesAreHeldToTwenty) {
    TempDir data;
    const pf::PresetFolder folder = pf::open(data.path());
    std::string list;
    // Ids run from 0 to 24 as twelve hexadecimal digits, with a comma before each entry but the
    // first.
    for (int i = 0; i < 25; ++i) list += (i ? "," : "") + a_template(fmt::format("tpl-{:012x}", i), "T");
    ASSERT_TRUE(pf::write(folder, object(std::string(R"({"kavro.videoTemplates.v1":[)") + list + "]}")));
    json::Object prefs = object(OURS);
    EXPECT_TRUE(sync_at_start(prefs, folder));
    const auto& kept = prefs.at("templates").as_array();
    ASSERT_EQ(kept.size(), 20U);
    EXPECT_EQ(kept[0].as_object().at("id").as_string(), "tpl-000000000000");
    // Index 19 is 13 in hexadecimal, so the first twenty in folder order are kept and entries 20
    // to 24 are dropped.
    EXPECT_EQ(kept[19].as_object().at("id").as_string(), "tpl-000000000013");
}

}  // namespace
