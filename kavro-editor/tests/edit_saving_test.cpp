// Autosave, version-history steps and reverting, with the writes running as jobs against an in-memory store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "edit_fixture.h"
#include "fake_store.h"
#include "kavro_core/bin_folders.h"
#include "kavro_editor/app/jobs.h"

namespace edit_saving_test {

using namespace edit_fixture;
namespace fs = std::filesystem;
using edit::Snapshot;
using kavro_editor::app::done::Saved;
using kavro_editor::app::done::VersionRead;

namespace {

// A change that puts the one marker at `-t` seconds (the tests count down from 0).
Change marker_at(double t) {
    return [t](Snapshot s) {
        s.markers = kavro_core::lists::List<kavro_core::edits::markers::Marker>{{"mk-1", -t, "", std::nullopt}};
        return s;
    };
}

}  // namespace

struct Saving : EditorTest {
    std::shared_ptr<fakes::Store> store = std::make_shared<fakes::Store>();
    kavro_editor::app::Jobs jobs{kavro_editor::app::JobMode::Threads};
    std::vector<std::string> failures;

    void SetUp() override { reopen(); }
    void reopen() {
        open(cuts({clips::cut(0, 4), clips::cut(4, 8)}));
        state->saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
    }
    // Waits for the jobs under way and hands their results to the editor, as the frame loop does, until none is
    // left (a version read for a revert starts the write of the changes pending).
    void settle() {
        do {
            ASSERT_TRUE(jobs.wait(std::chrono::seconds(10)));
            for (auto& done : jobs.drain()) {
                if (auto* read = std::get_if<VersionRead>(&done)) {
                    state->reverted(std::move(*read));
                } else if (auto failed = state->saved(std::get<Saved>(done))) {
                    failures.push_back(*failed);
                }
            }
        } while (jobs.running() > 0);
    }
    double marker_now() const { return state->doc.markers.empty() ? 0 : -state->doc.markers[0].time; }
};

TEST_F(Saving, ABurstOfEditsIsSavedOnceASecondAfterTheLastOnAJob) {
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(state->edit({.label = fmt::format("Volume {}", i)}, marker_at(-i)));
        EXPECT_FALSE(state->autosave());
        wait(400ms);
    }
    wait(590ms);  // 0.99 s after the last edit
    EXPECT_FALSE(state->autosave());
    settle();
    EXPECT_EQ(store->saves, 0);
    wait(10ms);
    EXPECT_TRUE(state->autosave());
    EXPECT_FALSE(state->save_pending());
    EXPECT_FALSE(state->autosave()) << "once per burst";
    settle();

    EXPECT_EQ(store->saves, 1);
    ASSERT_EQ(store->recorded.size(), 1u);
    EXPECT_EQ(store->recorded[0], (std::vector<std::string>{"Volume 1", "Volume 2", "Volume 3"}));
    ASSERT_EQ(store->writers.size(), 2u);
    EXPECT_NE(store->writers[0], std::this_thread::get_id()) << "the save is written by a job";
    EXPECT_NE(store->writers[1], std::this_thread::get_id()) << "and so is the version";
    const auto saved = kavro_core::json::to_text(store->documents.at("trip-1"));
    EXPECT_EQ(saved, saved_text());
    EXPECT_EQ(state->editing.current_version, "v1");
    ASSERT_FALSE(state->editing.versions.empty());
    EXPECT_EQ(state->editing.versions.front().id, "v1");
    EXPECT_TRUE(state->editing.pending_steps.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(Saving, UndoAndRedoAreNamedInTheNextVersion) {
    ASSERT_TRUE(state->edit({.label = "Louder"}, marker_at(-1)));
    ASSERT_TRUE(state->undo());
    wait(1s);
    ASSERT_TRUE(state->autosave());
    settle();
    ASSERT_EQ(store->recorded.size(), 1u);
    EXPECT_EQ(store->recorded[0], (std::vector<std::string>{"Louder", "Undo: Louder"}));
}

// A refused save keeps the work and tries again after a pause, saying the same failure once; the names wait for
// the save that succeeds.
TEST_F(Saving, ARefusedSaveIsSaidOnceTriedAgainAndItsNamesWaitForTheNextSave) {
    store->refuse_save = kavro_editor::app::StoreError{
        "project-conflict", "This project was changed in another window. Open it again before making more changes."};
    ASSERT_TRUE(state->edit({.label = "First"}, marker_at(-1)));
    wait(1s);
    ASSERT_TRUE(state->autosave());
    settle();
    EXPECT_EQ(failures, (std::vector<std::string>{store->refuse_save->message}));
    EXPECT_EQ(state->editing.save_error, store->refuse_save->message);
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"First"}));
    wait(4900ms);
    EXPECT_FALSE(state->autosave()) << "not at once";
    wait(100ms);
    EXPECT_TRUE(state->autosave()) << "tried again after a pause, with no edit in between";
    settle();
    EXPECT_EQ(failures.size(), 1u) << "the same failure is said once";
    EXPECT_EQ(state->editing.save_error, store->refuse_save->message);
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"First"}));
    EXPECT_TRUE(state->save_pending()) << "and tried again after that";

    store->refuse_save.reset();
    ASSERT_TRUE(state->edit({.label = "Second"}, marker_at(-2)));
    wait(1s);
    ASSERT_TRUE(state->autosave());
    settle();
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_FALSE(state->editing.save_error);
    ASSERT_EQ(store->recorded.size(), 1u);
    EXPECT_EQ(store->recorded[0], (std::vector<std::string>{"First", "Second"}));
}

TEST_F(Saving, RevertingIsOneUndoableStepThatMovesTheCurrentVersion) {
    auto save_as_version = [&](std::string label, double db) {
        ASSERT_TRUE(state->edit({.label = label}, marker_at(db)));
        ASSERT_TRUE(state->save_now());
        settle();
    };
    save_as_version("A", -1);  // v1
    save_as_version("B", -2);  // v2
    ASSERT_EQ(state->editing.current_version, "v2");
    EXPECT_FALSE(state->revert_to("v2")) << "already there";
    EXPECT_FALSE(state->revert_to("v7")) << "not a saved version";

    const auto steps_before = steps();
    ASSERT_TRUE(state->revert_to("v1"));
    EXPECT_EQ(steps(), steps_before) << "the step waits for the version read on a job";
    settle();
    EXPECT_EQ(marker_now(), -1);
    EXPECT_EQ(steps(), steps_before + 1);
    ASSERT_FALSE(store->readers.empty());
    EXPECT_NE(store->readers.back(), std::this_thread::get_id()) << "the version is read by a job";
    const std::string label = state->editing.history.undo_steps().back().label;
    EXPECT_TRUE(std::regex_match(label, std::regex("Reverted to [0-9]{1,2}:[0-9]{2}:[0-9]{2} (AM|PM)"))) << label;
    EXPECT_TRUE(state->editing.pending_steps.empty()) << "a revert shows as the marker, not as a name";
    EXPECT_EQ(state->editing.current_version, "v1");
    EXPECT_EQ(store->marked_current.back(), "v1");

    ASSERT_TRUE(state->undo());
    settle();
    EXPECT_EQ(marker_now(), -2);
    EXPECT_EQ(state->editing.current_version, "v2");
    EXPECT_EQ(store->marked_current.back(), "v2");
    EXPECT_TRUE(state->editing.pending_steps.empty());
    ASSERT_TRUE(state->redo());
    settle();
    EXPECT_EQ(state->editing.current_version, "v1");
    EXPECT_EQ(store->marked_current.back(), "v1");

    // Pending changes are kept as a version first; undoing the revert then points at that version.
    ASSERT_TRUE(state->edit({.label = "C"}, marker_at(-3)));
    ASSERT_TRUE(state->revert_to("v2"));
    settle();
    EXPECT_EQ(marker_now(), -2);
    ASSERT_EQ(store->recorded.back(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(state->editing.versions.front().id, "v3");
    ASSERT_TRUE(state->undo());
    settle();
    EXPECT_EQ(marker_now(), -3);
    EXPECT_EQ(state->editing.current_version, "v3");
    EXPECT_EQ(store->marked_current.back(), "v3");
}

// A version that kept the voiceover that played with it gets it back when reverted to, and undoing the revert
// brings back the voiceover in place before: one step takes back both.
TEST_F(Saving, RevertingPutsBackTheVoiceoverTheVersionKeptAndUndoTakesItBack) {
    const kavro_test::TempDir dir;
    state->doc.folder = dir.path();
    store->history_on_disk = true;
    const auto voice = [&] { return kavro_test::slurp(dir.path() / "voiceover.wav"); };
    const auto kept = [&](const std::string& id) {
        return kavro_test::slurp(dir.path() / "restore" / fmt::format("{}.wav", id));
    };
    const auto save_as_version = [&](std::string label, double at) {
        ASSERT_TRUE(state->edit({.label = label}, marker_at(at)));
        ASSERT_TRUE(state->save_now());
        settle();
    };
    save_as_version("A", -1);
    const std::string v1 = state->editing.current_version.value_or("");
    save_as_version("B", -2);
    const std::string v2 = state->editing.current_version.value_or("");
    ASSERT_NE(v1, v2);
    // The first version kept its voiceover (as a restore keeps it); a later voiceover plays with the second.
    kavro_test::put(dir.path() / "restore" / (v1 + ".wav"), "RIFF the first voice");
    kavro_test::put(dir.path() / "voiceover.wav", "RIFF the later voice");

    ASSERT_TRUE(state->revert_to(v1));
    settle();
    EXPECT_EQ(marker_now(), -1);
    EXPECT_EQ(voice(), "RIFF the first voice");
    EXPECT_EQ(kept(v2), "RIFF the later voice") << "kept for the way back";
    ASSERT_TRUE(state->undo());
    settle();
    EXPECT_EQ(marker_now(), -2);
    EXPECT_EQ(voice(), "RIFF the later voice");
    ASSERT_TRUE(state->redo());
    settle();
    EXPECT_EQ(voice(), "RIFF the first voice");
    EXPECT_EQ(kept(v1), "RIFF the first voice") << "a revert never changes what a version kept";
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(state->messages.empty()) << state->messages.front();

    // Pending changes are kept as a version with the voiceover they play with.
    ASSERT_TRUE(state->edit({.label = "C"}, marker_at(-3)));
    ASSERT_TRUE(state->revert_to(v2));
    settle();
    EXPECT_EQ(voice(), "RIFF the later voice");
    const std::string v3 = state->editing.versions.front().id;
    ASSERT_NE(v3, v2);
    EXPECT_EQ(kept(v3), "RIFF the first voice");
    ASSERT_TRUE(state->undo());
    settle();
    EXPECT_EQ(marker_now(), -3);
    EXPECT_EQ(voice(), "RIFF the first voice");
}

// A script video whose thread made a second video: reverting to a version of the first brings back the first
// video whole (its length with its cuts, its script with its voiceover), and its own save takes what it installed,
// this edit and the ones after.
// A version of a script video none of whose voiceover is kept any more plays without one, and the editor says so,
// rather than playing the voiceover another version left in place; undo brings that one back.
TEST_F(Saving, RevertingToAVersionWhoseVoiceoverIsGonePlaysWithoutOneAndSaysSo) {
    const kavro_test::TempDir dir;
    open(cuts({clips::cut(0, 5), clips::cut(5, 10)}).of_kind(std::nullopt));
    state->saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
    state->doc.folder = dir.path();
    store->history_on_disk = true;
    const fs::path voice = dir.path() / "voiceover.wav";
    ASSERT_TRUE(state->edit({.label = "A"}, marker_at(-1)));
    ASSERT_TRUE(state->save_now());
    settle();
    const std::string v1 = state->editing.current_version.value_or("");
    ASSERT_TRUE(state->edit({.label = "B"}, marker_at(-2)));
    ASSERT_TRUE(state->save_now());
    settle();
    const std::string v2 = state->editing.current_version.value_or("");
    ASSERT_NE(v1, v2);
    // The second version plays the voiceover in place and keeps it, as its save does; the first keeps none.
    kavro_test::put(voice, "RIFF the later voice");
    fs::create_directories(dir.path() / "restore");
    fs::create_hard_link(voice, dir.path() / "restore" / (v2 + ".wav"));

    state->look_for_voice();
    ASSERT_TRUE(state->has_voice());
    state->editing.pick.voice = true;

    ASSERT_TRUE(state->revert_to(v1));
    settle();
    EXPECT_EQ(marker_now(), -1);
    EXPECT_FALSE(fs::exists(voice)) << "not the other version's voiceover";
    EXPECT_FALSE(state->has_voice()) << "the session keeps that it has none";
    EXPECT_FALSE(state->editing.pick.voice) << "and picks no voice row";
    EXPECT_NE(std::find(state->messages.begin(), state->messages.end(),
                        "That version\u2019s voiceover isn\u2019t kept on this computer any more, so the video plays "
                        "without it."),
              state->messages.end());
    ASSERT_TRUE(state->undo());
    settle();
    EXPECT_EQ(kavro_test::slurp(voice), "RIFF the later voice");
    EXPECT_TRUE(state->has_voice());
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(Saving, RevertingAScriptVideoToAnEarlierVideoInstallsADocumentItsSaveTakes) {
    open(cuts({clips::cut(0, 5), clips::cut(5, 10), clips::cut(10, 15)}).of_kind(std::nullopt));
    state->saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
    const auto topic = [&] { return kavro_core::json::to_text(*state->doc.project.extra.if_contains("topic")); };
    state->doc.project.script = "The first script.";
    kavro_core::json::set(state->doc.project.extra, "topic", kavro_core::json::Object{{"name", "sea"}});
    ASSERT_TRUE(state->edit({.label = "Captions bigger"}, marker_at(-1)));
    ASSERT_TRUE(state->save_now());
    settle();
    const std::string first = state->editing.current_version.value_or("");
    ASSERT_FALSE(first.empty());

    // The second video, as the thread's run left it on disk and the editor opened it.
    auto versions = state->editing.versions;
    open(cuts({clips::cut(0, 4), clips::cut(4, 8.5), clips::cut(8.5, 12.84)}).of_kind(std::nullopt));
    state->saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
    state->editing.versions = std::move(versions);
    state->doc.project.script = "The second script.";
    kavro_core::json::set(state->doc.project.extra, "topic", kavro_core::json::Object{{"name", "mountain"}});
    ASSERT_TRUE(state->edit({.label = "Marker"}, marker_at(-2)));

    ASSERT_TRUE(state->revert_to(first));
    settle();
    EXPECT_EQ(spans(*state), (Spans{{0, 5}, {5, 10}, {10, 15}}));
    EXPECT_EQ(state->doc.project.duration, 15);
    EXPECT_EQ(state->doc.project.script, "The first script.");
    EXPECT_EQ(topic(), R"({"name":"sea"})") << "what its run wrote of the script comes back with it";
    const auto installed = kavro_core::validate::validate(state->doc.data());
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(kavro_core::validate::notes_of(installed->repairs), "") << "what the revert installed needs no mend";

    // The playhead near the end of the longer video stays within the video each way back gives.
    state->seek(14.5);
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.project.duration, 12.84) << "undo gives back the second video's length with its cuts";
    EXPECT_EQ(state->playhead, 12.84) << "the playhead stays within the video";
    EXPECT_EQ(state->doc.project.script, "The second script.") << "and its script";
    EXPECT_EQ(topic(), R"({"name":"mountain"})");
    ASSERT_TRUE(state->redo());
    EXPECT_EQ(state->doc.project.script, "The first script.");
    EXPECT_EQ(topic(), R"({"name":"sea"})");
    ASSERT_TRUE(state->edit({.label = "Marker again"}, marker_at(-3)));
    wait(1s);
    ASSERT_TRUE(state->autosave());
    settle();
    EXPECT_TRUE(failures.empty()) << failures.front();
    const auto saved = kavro_core::validate::validate(store->documents.at("trip-1"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->repairs.empty()) << kavro_core::validate::notes_of(saved->repairs);
    EXPECT_EQ(kavro_core::json::num_of(saved->data(), "duration"), 15);
}

// Two videos of one thread, each made with its own voice service and voice and with its own media bin: every way
// back to a version (the revert, its undo and its redo) puts that version in place whole, never the lists with the
// other video's options and bin.
TEST_F(Saving, EveryWayBackToAVersionPutsItsWholeDocumentInPlace) {
    namespace json = kavro_core::json;
    struct Video {
        std::vector<kavro_core::model::Item> cuts;
        std::string script;
        std::string service;
        json::Value voice;
        json::Value ai33;
        std::string bin;
        std::string version;
    };
    // A voice's settings as a saved version holds them.
    const auto voice_of = [](std::string_view id) {
        return *json::parse(fmt::format(
            R"({{"voiceId":"{}","modelId":"eleven_multilingual_v2","outputFormat":"mp3_44100_128","stability":0.5,)"
            R"("similarityBoost":0.75,"style":0.0,"speed":1.0,"useSpeakerBoost":true}})",
            id));
    };
    Video a{{clips::cut(0, 5), clips::cut(5, 10), clips::cut(10, 16)},
            "The first script.",
            "ai33pro",
            voice_of(""),
            json::Object{{"sourceProvider", "elevenlabs"}, {"voiceId", ""}, {"speed", 1.0}},
            R"([{"id":"sea-1","kind":"video","bin":{"addedAt":100}}])",
            {}};
    Video b{{clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 14)},
            "The second script.",
            "elevenlabs",
            voice_of("el-ada"),
            json::Object{{"sourceProvider", "elevenlabs"}, {"voiceId", "ai33-bo"}, {"speed", 1.0}},
            R"([{"id":"mountain-1","kind":"video","bin":{"addedAt":200}}])",
            {}};
    std::vector<edit::Version> versions;
    // Each video as its thread's run left it on disk and the editor opened it, saved as a version.
    for (Video* v : {&a, &b}) {
        open(cuts(v->cuts).of_kind(std::nullopt));
        state->saves = {store, &jobs, {}, std::make_shared<edit::WriteLine>()};
        state->editing.versions = versions;
        auto& project = state->doc.project;
        project.script = v->script;
        project.options.voice_service = v->service;
        project.options.voice = v->voice;
        project.options.ai33 = v->ai33;
        json::set(project.extra, "bin", *json::parse(v->bin));
        ASSERT_TRUE(state->edit({.label = "Made the video"}, marker_at(-1)));
        ASSERT_TRUE(state->save_now());
        settle();
        v->version = state->editing.current_version.value_or("");
        ASSERT_FALSE(v->version.empty());
        versions = state->editing.versions;
    }
    const auto is = [&](const Video& v) {
        const auto& project = state->doc.project;
        EXPECT_EQ(project.script, v.script);
        EXPECT_EQ(project.duration, v.cuts.back().end);
        EXPECT_EQ(project.options.voice_service, v.service);
        EXPECT_EQ(json::to_text(project.options.voice), json::to_text(v.voice));
        EXPECT_EQ(json::to_text(project.options.ai33.value_or(nullptr)), json::to_text(v.ai33));
        const json::Value* bin = project.extra.if_contains("bin");
        EXPECT_EQ(bin != nullptr ? json::to_text(*bin) : "none", v.bin);
        EXPECT_EQ(project.name, "Trip") << "the project keeps its own name";
        EXPECT_EQ(project.id, "trip-1");
    };

    struct Step {
        std::string way;
        const Video* now;
    };
    const auto way_back = [&](const std::string& way) {
        if (way == "revert to A") return state->revert_to(a.version);
        if (way == "revert to B") return state->revert_to(b.version);
        return way == "undo" ? state->undo().has_value() : state->redo().has_value();
    };
    for (const Step& step : {Step{"revert to A", &a}, Step{"undo", &b}, Step{"redo", &a}, Step{"revert to B", &b},
                             Step{"undo", &a}, Step{"redo", &b}}) {
        SCOPED_TRACE(step.way);
        ASSERT_TRUE(way_back(step.way));
        settle();
        is(*step.now);
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(state->messages.empty()) << state->messages.front();

    // What the last way back put in place is what the next save writes.
    ASSERT_TRUE(state->edit({.label = "Marker again"}, marker_at(-3)));
    wait(1s);
    ASSERT_TRUE(state->autosave());
    settle();
    const auto saved = kavro_core::validate::validate(store->documents.at("trip-1"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->project().options.voice_service, "elevenlabs");
    EXPECT_EQ(json::to_text(saved->project().options.voice), json::to_text(b.voice));
}

// A version whose lists equal the present ones can still hold other values: whatever the revert changes of the
// document (its options, its script, its media bin) is one step, whose undo and redo put the whole version back and
// whose result is saved; a revert that changes nothing makes no step.
TEST_F(Saving, ARevertThatChangesOnlyValuesBeyondTheListsIsOneUndoableStep) {
    namespace json = kavro_core::json;
    struct Values {
        std::string service;
        std::string script;
        std::string bin;
        double marker;
    };
    const Values first{"ai33pro", "The first script.", R"([{"id":"sea-1","kind":"video"}])", -1};
    struct Case {
        std::string name;
        Values present;  ///< the project when the revert to the first version is asked
        bool step;
    };
    const auto with = [&](auto change) {
        Values v = first;
        change(v);
        return v;
    };
    const Case cases[] = {
        {"same lists, another voice service", with([](Values& v) { v.service = "elevenlabs"; }), true},
        {"same lists, another script", with([](Values& v) { v.script = "The second script."; }), true},
        {"same lists, another media bin", with([](Values& v) { v.bin = R"([{"id":"mountain-1","kind":"video"}])"; }),
         true},
        {"same everything", first, false},
        {"other lists", with([](Values& v) { v.marker = -2; }), true},
    };
    const auto put = [&](const Values& v) {
        auto& project = state->doc.project;
        project.options.voice_service = v.service;
        project.script = v.script;
        json::set(project.extra, "bin", *json::parse(v.bin));
    };
    const auto is = [&](const Values& v) {
        const auto& project = state->doc.project;
        EXPECT_EQ(project.options.voice_service, v.service);
        EXPECT_EQ(project.script, v.script);
        const json::Value* bin = project.extra.if_contains("bin");
        EXPECT_EQ(bin != nullptr ? json::to_text(*bin) : "none", v.bin);
        EXPECT_EQ(marker_now(), v.marker);
    };
    // What the project file holds once the autosave due has run.
    const auto on_disk = [&] {
        wait(1s);
        (void)state->autosave();
        settle();
        const json::Value& saved = store->documents.at("trip-1");
        const json::Value* bin = saved.as_object().if_contains("bin");
        return Values{std::string(json::str_of(saved.at("options").as_object(), "voiceService").value_or("")),
                      std::string(json::str_of(saved.as_object(), "script").value_or("")),
                      bin != nullptr ? json::to_text(*bin) : "none",
                      -json::num_of(saved.at("markers").at(0).as_object(), "time").value_or(0)};
    };
    // The values as one line, for comparing with what a failure shows.
    const auto text = [](const Values& v) {
        return fmt::format("{} | {} | {} | marker {}", v.service, v.script, v.bin, v.marker);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_shared<fakes::Store>();
        reopen();
        put(first);
        ASSERT_TRUE(state->edit({.label = "First"}, marker_at(first.marker)));
        ASSERT_TRUE(state->save_now());
        settle();
        const std::string version = state->editing.current_version.value_or("");
        ASSERT_FALSE(version.empty());
        // Another version in between, then the present values; the lists come back to the first version's unless
        // the case says otherwise.
        put(with([](Values& v) { v.service = "other"; }));
        ASSERT_TRUE(state->edit({.label = "Second"}, marker_at(-3)));
        ASSERT_TRUE(state->save_now());
        settle();
        put(c.present);
        ASSERT_TRUE(state->edit({.label = "Present"}, marker_at(c.present.marker)));
        ASSERT_EQ(text(on_disk()), text(c.present));
        const auto steps_before = steps();

        ASSERT_TRUE(state->revert_to(version));
        settle();
        is(first);
        EXPECT_EQ(state->editing.current_version, version);
        EXPECT_EQ(text(on_disk()), text(first)) << "what the revert put in place is saved";
        if (!c.step) {
            EXPECT_EQ(steps(), steps_before) << "nothing changed, so no step";
            EXPECT_TRUE(state->editing.version_undo.empty());
            continue;
        }
        EXPECT_EQ(steps(), steps_before + 1) << "the revert is one step";
        if (steps() != steps_before + 1) continue;  // the next case shows its own
        EXPECT_TRUE(state->editing.history.undo_steps().back().label.starts_with("Reverted to "));
        ASSERT_TRUE(state->undo());
        settle();
        is(c.present);
        EXPECT_EQ(text(on_disk()), text(c.present)) << "the undo gives back what the revert left, and saves it";
        EXPECT_NE(state->editing.current_version, version);
        ASSERT_TRUE(state->redo());
        settle();
        is(first);
        EXPECT_EQ(text(on_disk()), text(first));
        EXPECT_EQ(state->editing.current_version, version);
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(state->messages.empty()) << state->messages.front();
}

TEST_F(Saving, RevertingToTheVersionTheProjectEqualsOnlyMovesTheMarker) {
    ASSERT_TRUE(state->edit({.label = "A"}, marker_at(-1)));
    ASSERT_TRUE(state->save_now());
    settle();
    ASSERT_TRUE(state->edit({.label = "B"}, marker_at(-2)));
    ASSERT_TRUE(state->undo());
    const auto steps_before = steps();
    state->editing.versions.front().at = "not a time";
    ASSERT_TRUE(state->revert_to("v1"));
    settle();
    EXPECT_EQ(steps(), steps_before) << "nothing changed, so no step";
    EXPECT_EQ(state->editing.current_version, "v1");
    EXPECT_EQ(store->marked_current.back(), "v1");
    EXPECT_EQ(store->recorded.back(), (std::vector<std::string>{"B", "Undo: B"})) << "the names were kept first";
    EXPECT_TRUE(state->editing.revert_undo.empty());

    // A version whose time cannot be read still names the step.
    ASSERT_TRUE(state->edit({.label = "C"}, marker_at(-3)));
    ASSERT_TRUE(state->revert_to("v1"));
    settle();
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Reverted to ");
}

// A change of the project settings (the resolution, an undo step) or one the undo history leaves out (the media
// bin's folders) takes the project away from its version: the next save keeps a version for it, which History then
// marks, so that a revert leaves a way back to it besides Undo. The name is not a version's (a revert keeps the name
// the project has), so it names none.
TEST_F(Saving, AChangeOutsideTheUndoHistoryKeepsAVersionARevertCanComeBackTo) {
    namespace bf = kavro_core::bin_folders;
    struct Case {
        std::string change;
        std::function<void()> make;
        std::function<bool()> made;
    };
    const Case cases[] = {
        {"Resolution 720p",
         [&] {
             auto draft = state->settings_draft();
             draft.resolution = "720p";
             draft.name = "Harbour";
             state->save_project_settings(draft);
         },
         [&] { return state->doc.project.options.quality == "720p"; }},
        {"New folder in the media bin", [&] { ASSERT_TRUE(state->bin_new_folder(std::nullopt, "Stills")); },
         [&] { return bf::folder_list(state->doc.project.extra).size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        store = std::make_shared<fakes::Store>();
        reopen();
        ASSERT_TRUE(state->edit({.label = "A"}, marker_at(-1)));
        ASSERT_TRUE(state->save_now());
        settle();
        ASSERT_EQ(state->editing.current_version, "v1");
        c.make();
        ASSERT_TRUE(c.made());
        EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{c.change}))
            << "the project has left the version it was";
        ASSERT_TRUE(state->save_now());
        settle();
        EXPECT_EQ(store->recorded.back(), (std::vector<std::string>{c.change}));
        EXPECT_EQ(state->editing.current_version, "v2") << "History marks the version the project is";

        ASSERT_TRUE(state->revert_to("v1"));
        settle();
        EXPECT_FALSE(c.made()) << "the version before the change";
        ASSERT_TRUE(state->revert_to("v2"));
        settle();
        EXPECT_TRUE(c.made()) << "a revert brings the change back";
        EXPECT_EQ(state->editing.current_version, "v2");
    }
}

TEST_F(Saving, AVersionThatCannotBeReadChangesNothing) {
    state->editing.versions.push_back({"v9", "2025-03-05T10:00:00.000Z", {"Lost"}});
    ASSERT_TRUE(state->edit({.label = "A"}, marker_at(-1)));
    const std::string before = saved_text();
    EXPECT_TRUE(state->revert_to("v9")) << "whether it can be read is found on a job";
    settle();
    EXPECT_EQ(state->messages, (std::vector<std::string>{"That version can't be read."}));
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"A"}));
    EXPECT_EQ(steps(), 1u);
}

}  // namespace edit_saving_test
