// The voice picker's state: which list is loaded and which load's answer counts, the search, and the voice kept in
// the preferences.
#include "kavro_editor/chat/voice_picker.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace {

namespace vp = kavro_editor::chat::voice_picker;
namespace prefs = kavro_editor::prefs;
using kavro_voice::voices::VoiceRow;

// Loads that are started but answered only when the test says.
struct HeldLoads {
    // Loads in the order they were asked for; the index into this list is the number the tests
    // hand to answer, and its size shows whether a step began another load.
    std::vector<std::pair<std::shared_ptr<vp::Slot>, vp::Wanted>> started;
    // The returned function only notes the slot and what was wanted, and returns with the slot
    // unfilled, so the load stays under way until answer is called. It holds a pointer to this
    // object, which must outlive it.
    std::function<void(std::shared_ptr<vp::Slot>, vp::Wanted)> start() {
        return [this](std::shared_ptr<vp::Slot> slot, vp::Wanted w) { started.emplace_back(std::move(slot), w); };
    }
    // Fills the slot of load i under the slot's own mutex. Nothing is called back: the picker
    // notices the answer at its next loading_step. The index must be below started.size(), which
    // is why the tests assert the count where a load may be missing.
    void answer(std::size_t i, vp::Listed listed) {
        std::lock_guard lock(started[i].first->mutex);
        started[i].first->result = std::move(listed);
    }
};

// Rows with an id made from the name and no description, so "Mia" becomes id "id-Mia".
std::vector<VoiceRow> rows_named(std::initializer_list<const char*> names) {
    std::vector<VoiceRow> out;
    for (const char* n : names) out.push_back({std::string("id-") + n, n, ""});
    return out;
}

}  // namespace

TEST(VoicePicker, OnlyTheLoadOfTheShownListCountsAndAKeptListNeedsNoLoad) {
    vp::VoicePick pick;
    HeldLoads loads;
    pick.shown = {true, 1};  // AI33 Pro "Minimax"
    // True means the list is still awaited and the picker must be drawn again; this first step
    // also starts load 0.
    EXPECT_TRUE(vp::loading_step(pick, loads.start()));
    pick.shown = {true, 4};  // "Kokoro" while Minimax is still loading
    EXPECT_TRUE(vp::loading_step(pick, loads.start()));
    pick.shown = {true, 1};  // and back
    // Going back to Minimax starts load 2 although load 0 asked for the same list. A load is told
    // apart by its slot, not by the list it wanted.
    EXPECT_TRUE(vp::loading_step(pick, loads.start()));
    ASSERT_EQ(loads.started.size(), 3u);
    EXPECT_EQ(loads.started[2].second, (vp::Wanted{true, 1}));

    // The first two answers are stale: never read.
    loads.answer(0, rows_named({"stale"}));
    loads.answer(1, rows_named({"kokoro"}));
    // Load 2 is still unanswered, so the step reports waiting and no rows appear, even though load
    // 0 was for this very list.
    EXPECT_TRUE(vp::loading_step(pick, loads.start()));
    EXPECT_TRUE(vp::shown_rows(pick).empty());
    loads.answer(2, rows_named({"Mia", "Max"}));
    EXPECT_TRUE(vp::loading_step(pick, loads.start()));  // the frame that takes it in still repaints
    EXPECT_EQ(vp::shown_rows(pick).size(), 2u);
    // With the answer taken in there is nothing to wait for, and the kept list prevents a fourth
    // load.
    EXPECT_FALSE(vp::loading_step(pick, loads.start()));
    EXPECT_EQ(loads.started.size(), 3u);

    // ElevenLabs is loaded once; switching back to Minimax shows the kept list... of ElevenLabs' load only.
    pick.shown = {false, 1};
    // Switching the service makes the kept list the wrong one, so load 3 begins.
    EXPECT_TRUE(vp::loading_step(pick, loads.start()));
    EXPECT_EQ(loads.started.size(), 4u);
    loads.answer(3, tl::make_unexpected(kavro_editor::chat::chat_error(
                        "voices-unlisted", "Failed to load voices from ElevenLabs (HTTP 401).")));
    (void)vp::loading_step(pick, loads.start());
    // A failed load is kept as the outcome for its list: the pair is there, but its second half
    // holds the error in place of rows. The picker can thus tell a failure from a list not read
    // yet.
    ASSERT_TRUE(pick.voices.has_value());
    EXPECT_FALSE(pick.voices->second.has_value());
    EXPECT_TRUE(vp::shown_rows(pick).empty());
}

// A list read before the owner added the key (empty) is read again once the key is saved; the same key keeps it.
TEST(VoicePicker, AListReadWithAnotherKeyIsReadAgain) {
    vp::VoicePick pick;
    HeldLoads loads;
    pick.shown = {false, 0};
    // One drawn frame with the given key. follow_key runs before loading_step, so a changed key
    // starts its new load in that same frame.
    const auto frame = [&](std::string_view key) {
        kavro_net::keys::OwnKeys keys;
        keys.set(kavro_net::keys::KeyField::ElevenLabsApiKey, std::string(key));
        vp::follow_key(pick, vp::key_stamp(keys, pick.shown));
        return vp::loading_step(pick, loads.start());
    };
    EXPECT_TRUE(frame(""));
    loads.answer(0, rows_named({}));
    (void)frame("");
    // An empty list counts as loaded. If it were taken for a missing one, each frame would ask the
    // service again.
    EXPECT_FALSE(frame(""));
    EXPECT_EQ(loads.started.size(), 1u);

    // The key's stamp differs from the one the empty list was read with, so the list is asked for
    // anew.
    EXPECT_TRUE(frame("el-key"));
    ASSERT_EQ(loads.started.size(), 2u);
    loads.answer(1, rows_named({"Mia"}));
    (void)frame("el-key");
    EXPECT_EQ(vp::shown_rows(pick).size(), 1u);
    EXPECT_FALSE(frame("el-key"));
    EXPECT_EQ(loads.started.size(), 2u);

    // A key changed while a load is under way: that load's answer is not taken.
    EXPECT_TRUE(frame("other-key"));
    // The list wanted is the same as in the load under way, but the key is not, so load 3 starts
    // beside the unanswered load 2.
    EXPECT_TRUE(frame("third-key"));
    ASSERT_EQ(loads.started.size(), 4u);
    // Load 2 belongs to "other-key". Its single row must not show up; the two rows of load 3 are
    // what the size below checks.
    loads.answer(2, rows_named({"stale"}));
    loads.answer(3, rows_named({"Ada", "Bram"}));
    (void)frame("third-key");
    EXPECT_EQ(vp::shown_rows(pick).size(), 2u);
}

TEST(VoicePicker, SearchFindsNamesAndDescriptionsInAnyCase) {
    vp::VoicePick pick;
    pick.shown = {false, 0};
    // The list is stored together with the service and source it was read for, and shown_rows
    // compares that with pick.shown.
    pick.voices.emplace(pick.shown, std::vector<VoiceRow>{{"1", "Ada", "British \u00B7 female"},
                                                          {"2", "Brittany", "American \u00B7 female"},
                                                          {"3", "Cy", "Irish \u00B7 male"}});
    // Spaces around the search are dropped and case is ignored. "  BRIT" finds Ada by "British" in
    // her description and Brittany by her name; "MALE " finds all three because "female" contains
    // "male". An empty search keeps the whole list, in its order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"  BRIT", {"1", "2"}}, {"", {"1", "2", "3"}}, {"MALE ", {"1", "2", "3"}}, {"irish", {"3"}}, {"zz", {}}};
    for (const auto& [search, ids] : cases) {
        SCOPED_TRACE(search);
        pick.search = search;
        std::vector<std::string> got;
        for (const auto& r : vp::shown_rows(pick)) got.push_back(r.id);
        EXPECT_EQ(got, ids);
    }
    // A list loaded for another service is not shown.
    pick.search.clear();
    // The rows are still in pick.voices, but under {false, 0}, so for {true, 0} there is nothing
    // to show.
    pick.shown = {true, 0};
    EXPECT_TRUE(vp::shown_rows(pick).empty());
}

TEST(VoicePicker, ChoosingKeepsTheVoiceOfOneServiceAndLeavesTheOther) {
    prefs::Prefs p;
    prefs::AiVoice voice = prefs::ai_voice(p);
    EXPECT_EQ(voice, prefs::AiVoice::defaults());
    EXPECT_EQ(voice.service, "ai33pro");
    // Comparing the serialized text pins the order of the keys as well as their values; 1E0 is how
    // Boost.JSON writes the double 1.0.
    EXPECT_EQ(boost::json::serialize(voice.ai33), R"({"sourceProvider":"elevenlabs","voiceId":"","speed":1E0})");
    // No voice chosen yet reads as an empty id, not as a missing value; a missing value stands for
    // settings that cannot be read, as at the end of this test.
    EXPECT_EQ(vp::current_voice(voice), "");

    // The index of the wanted list picks the source inside AI33 Pro: 3 is stored as "edge".
    vp::choose(voice, {true, 3}, {"edge-1", "Jenny", "American"});
    EXPECT_EQ(voice.service, "ai33pro");
    EXPECT_EQ(voice.name, "Jenny");
    EXPECT_EQ(voice.ai33.at("voiceId"), "edge-1");
    EXPECT_EQ(voice.ai33.at("sourceProvider"), "edge");
    // Kept to compare the number of settings later: choosing a voice may change the id but must
    // not add or drop a key.
    const auto eleven_before = voice.eleven;

    prefs::set_ai_voice(p, voice);
    EXPECT_EQ(prefs::ai_voice(p), voice);
    EXPECT_EQ(vp::current_voice(prefs::ai_voice(p)), "edge-1");

    vp::choose(voice, {false, 3}, {"el-9", "Rachel", ""});
    EXPECT_EQ(voice.service, "elevenlabs");
    EXPECT_EQ(voice.eleven.at("voiceId"), "el-9");
    EXPECT_EQ(voice.eleven.as_object().size(), eleven_before.as_object().size());
    EXPECT_EQ(voice.ai33.at("voiceId"), "edge-1");  // the other service's settings stay
    // The highlighted row is the saved service's voice only.
    EXPECT_EQ(vp::current_voice(voice), "el-9");

    // A stored section of the wrong shape keeps what it can.
    prefs::Prefs odd;
    // Each field is read by itself. The number 7 is no service, so the default stands; "x" is kept
    // as it was stored; the array is no name, so the name is empty.
    odd.kept = R"({"aiVoice":{"service":7,"eleven":"x","name":["n"]}})";
    const auto read = prefs::ai_voice(odd);
    EXPECT_EQ(read.service, "ai33pro");
    EXPECT_EQ(read.eleven, boost::json::value("x"));
    EXPECT_EQ(read.name, "");
    // Settings that are not an object hold no voice id, which gives no value rather than an empty
    // one.
    EXPECT_FALSE(vp::current_voice(prefs::AiVoice{"elevenlabs", read.eleven, nullptr, ""}).has_value());
}

TEST(VoicePicker, AQuestionOffersTheProjectsServiceElseThePreferredOneWhoseKeyIsSaved) {
    struct Case {
        const char* name;
        const char* preferred;
        std::optional<std::string_view> project;
        // keys_read false passes a null pointer, meaning the keys are not known yet; that differs
        // from keys that were read and found empty.
        bool ai33_key, eleven_key, keys_read;
        vp::Wanted want;
    };
    // The project's service goes before the preferred one, and a service without a saved key gives
    // way to the other one that has it. In the fourth case both name AI33 Pro, yet the ElevenLabs
    // list is offered.
    const std::vector<Case> cases = {
        {"the project's ElevenLabs over the preferred AI33 Pro", "ai33pro", "elevenlabs", true, true, true, {false, 0}},
        {"the project's AI33 Pro over the preferred ElevenLabs", "elevenlabs", "ai33pro", true, true, true, {true, 2}},
        {"no project: the preferred service", "ai33pro", std::nullopt, true, true, true, {true, 2}},
        {"only the other service's key saved", "ai33pro", "ai33pro", false, true, true, {false, 0}},
        {"no keys read yet: the service named", "elevenlabs", std::nullopt, false, false, false, {false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto voice = prefs::AiVoice::defaults();
        voice.service = c.preferred;
        // "clone" is source 2, which is where the 2 in the expected AI33 Pro lists comes from.
        voice.ai33.as_object()["sourceProvider"] = "clone";
        kavro_net::keys::OwnKeys keys;
        if (c.ai33_key) keys.set(kavro_net::keys::KeyField::Ai33ProApiKey, "a");
        if (c.eleven_key) keys.set(kavro_net::keys::KeyField::ElevenLabsApiKey, "e");
        EXPECT_EQ(vp::offered_list(voice, c.project, c.keys_read ? &keys : nullptr), c.want);
    }
}

TEST(VoicePicker, AQuestionOffersTheKeptVoiceElseTheFirstOfItsList) {
    const vp::Wanted eleven{false, 0};
    vp::VoicePick read;
    read.voices.emplace(eleven, rows_named({"Ada", "Bram"}));
    vp::VoicePick unread;
    // No list at all, as opposed to the next one, which was read and has no rows; neither has a
    // first voice to offer.
    vp::VoicePick empty;
    empty.voices.emplace(eleven, std::vector<VoiceRow>{});
    struct Case {
        const char* name;
        const char* service;
        const char* eleven_id;
        const vp::VoicePick* pick;
        std::string want_id, want_name;
    };
    // The kept name belongs to the preferred service's voice. With "ai33pro" preferred, "Kept"
    // must not be put on the ElevenLabs voice: its name is looked up in the list, or left empty
    // while that is unread. With "elevenlabs" preferred, "Kept" is the right name and needs no
    // list.
    const std::vector<Case> cases = {
        {"none chosen, the list read: its first voice", "ai33pro", "", &read, "id-Ada", "Ada"},
        {"none chosen, the list not read yet", "ai33pro", "", &unread, "", ""},
        {"none chosen, an empty list", "elevenlabs", "", &empty, "", ""},
        {"the service's kept voice, named from the list", "ai33pro", "id-Bram", &read, "id-Bram", "Bram"},
        {"the service's kept voice, the list not read", "ai33pro", "id-Bram", &unread, "id-Bram", ""},
        {"the preferred service's own voice", "elevenlabs", "id-Bram", &unread, "id-Bram", "Kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto voice = prefs::AiVoice::defaults();
        voice.service = c.service;
        voice.name = "Kept";
        voice.eleven.as_object()["voiceId"] = c.eleven_id;
        const auto offered = vp::offered_voice(voice, eleven, *c.pick);
        EXPECT_EQ(offered.service, "elevenlabs");
        // A missing id and an empty one are treated alike here, as both mean that no voice is
        // offered.
        EXPECT_EQ(vp::current_voice(offered).value_or(""), c.want_id);
        EXPECT_EQ(offered.name, c.want_name);
        EXPECT_EQ(offered.ai33, voice.ai33) << "the other service's settings stay";
    }
}
