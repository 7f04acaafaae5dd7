// An outside `run_action` is answered once its edit is made, naming what it did: a freeze frame, whose picture is
// read from the clip on a job, answers when the still is on the track, so that the calls sent after it (reading
// the project, undo) come after the freeze.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/editor_gui.h"
#include "support/handed_call.h"

namespace {

namespace fs = std::filesystem;
using kavro_editor::mcp::Reply;

// An own 30 fps project of one 14 s cut of "media/long.mp4" and a titled sound "Morning Walk" over its first 6 s.
std::string long_clip_project() {
    return R"({"schemaVersion":5,"kind":"own","id":"p1","name":"Long","createdAt":"2026-01-01T10:00:00.000Z",)"
           R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
           R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
           R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{"index":0,)"
           R"("start":0,"end":14,"phraseIndex":0,"visual":{"id":"v0","kind":"video","pexelsId":0,"sourceUrl":"",)"
           R"("thumbnailUrl":"","source":"local","localPath":"media/long.mp4","creatorName":"long.mp4",)"
           R"("durationSeconds":14,"width":1920,"height":1080},"videoOffset":0,)"
           R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],)"
           R"("music":[{"id":"m1","lane":0,"start":0,"end":6,"offset":0,"track":{"source":"file",)"
           R"("url":"media/music-0123456789ab.mp3","title":"Morning Walk","author":"Ada","page":null,)"
           R"("license":null,"duration":6},"volumeDb":-10,"fadeIn":0,"fadeOut":0,"duck":false}],)"
           R"("markers":[],"overlays":[],"duration":14})";
}

class McpActionAnswer : public support::EditorGui {
  protected:
    McpActionAnswer() : EditorGui("kavro-mcp-answer") {}

    // A 1080p clip whose only key frame is its first (key frames 12 s apart): reading a frame late in it decodes
    // from the start, so the freeze's read runs over many frames of the editor.
    void SetUp() override {
        const fs::path media = data / "projects" / "p1" / "media";
        fs::create_directories(media);
        support::ffmpeg(
            media, "long.mp4",
            {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=14", "-c:v", "libx264", "-preset",
             "ultrafast", "-x264-params", "keyint=360:min-keyint=360:scenecut=0", "-pix_fmt", "yuv420p"});
        support::ffmpeg(media, "music-0123456789ab.mp3",
                        {"-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:a", "libmp3lame"});
        editor_fixture::write_project(data / "projects", "p1", long_clip_project());
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
    }
    std::string said(std::string_view tool, std::string_view args = "{}") {
        const Reply r = mcp_call(tool, args);
        return fmt::format("{}{}", r.error ? "error: " : "", reply_text(r));
    }
    [[nodiscard]] std::size_t cuts() const { return state->doc.project.items.size(); }

    /// The test fonts, so that a text is added at once.
    kavro_text::test::WithTextWorld fonts{kavro_text::test::dejavu_book()};

    std::shared_ptr<support::Answered> send(std::uint64_t connection, std::string_view tool,
                                            std::string_view args = "{}",
                                            std::shared_ptr<const std::atomic<bool>> cancel = {}) {
        return support::hand_call(*app, connection, tool, args, std::move(cancel));
    }
    void answered(const std::vector<std::shared_ptr<support::Answered>>& answers) {
        ASSERT_TRUE(frames_until([&] { return support::all_answered(answers); })) << "no answer within a minute";
    }
    /// A text "KEEP ME" added as the step before, the playhead at 11 s over the one cut, which is picked.
    void text_then_playhead_on_the_cut() {
        ASSERT_EQ(said("add_text", R"({"text":"KEEP ME","at":1,"length":2})").rfind("Added the text", 0), 0U);
        ASSERT_EQ(said("set_playhead", R"({"seconds":11})"), "Playhead at 11.00 s.");
        ASSERT_EQ(said("select", R"({"kind":"cut","index":0})"), "Selected.");
        ASSERT_EQ(last_label(), "Added a text: KEEP ME");
    }
};

TEST_F(McpActionAnswer, AFreezeAnswersOnceItsStillIsOnTheTrackAndUndoTakesTheFreeze) {
    ASSERT_EQ(said("set_playhead", R"({"seconds":5})"), "Playhead at 5.00 s.");
    ASSERT_EQ(said("run_action", R"({"id":"split"})"), "Done: Split cut 1.");
    ASSERT_EQ(cuts(), 2U);
    ASSERT_EQ(said("set_playhead", R"({"seconds":11})"), "Playhead at 11.00 s.");
    ASSERT_EQ(said("select", R"({"kind":"cut","index":1})"), "Selected.");

    EXPECT_EQ(said("run_action", R"({"id":"freeze"})"), "Done: Froze cut 2 at 0:11.00.");
    // Straight after the answer, with no frame drawn since: the freeze is made, not being read.
    EXPECT_FALSE(state->freezing.busy());
    EXPECT_EQ(cuts(), 4U) << "the second cut split around a 3 s still";
    const auto project = kavro_core::json::parse(reply_text(mcp_call("get_project_json", "{}")));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->at("items").as_array().size(), 4U);

    // The undo sent next takes the freeze back, not the split before it.
    EXPECT_EQ(said("undo"), "Undid Froze cut 2 at 0:11.00.");
    EXPECT_EQ(cuts(), 2U) << "the split stays";
    // Nothing lands later: the frames after the undo leave the track as the undo left it.
    frames(30);
    EXPECT_EQ(cuts(), 2U);
}

// What a run that reads nothing says, and the step of a delete named by what it took.
TEST_F(McpActionAnswer, EachActionSaysWhatItDid) {
    struct Case {
        std::string name;
        std::string pick;  ///< the `select` call's arguments
        std::string action;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"a sound deleted", R"({"kind":"music","id":"m1"})", "delete",
         "Done: Deleted the sound \u201cMorning Walk\u201d."},
        {"a freeze off the clip", R"({"kind":"none"})", "freeze",
         "error: Freeze frame works on a video clip \u2014 put the playhead on one."},
    };
    ASSERT_EQ(said("set_playhead", R"({"seconds":14})"), "Playhead at 14.00 s.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(said("select", c.pick), "Selected.");
        EXPECT_EQ(said("run_action", fmt::format(R"({{"id":"{}"}})", c.action)), c.answer);
    }
    EXPECT_TRUE(state->doc.music.empty());
}

// An undo that comes while a freeze reads its frame, in the same write or from another connection, waits for the
// freeze and takes it: before, it ran at once and took the text added before, and the freeze landed after it.
TEST_F(McpActionAnswer, AnUndoSentDuringAFreezeWaitsForItAndTakesIt) {
    ASSERT_NO_FATAL_FAILURE(text_then_playhead_on_the_cut());
    struct Case {
        std::string name;
        std::uint64_t undo_connection;
        bool frame_between;  ///< a frame drawn (the read under way) before the undo is sent
    };
    const std::vector<Case> cases = {
        {"in the same write", 1, false},
        {"from a second connection while the frame is read", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(said("set_playhead", R"({"seconds":11})"), "Playhead at 11.00 s.");
        ASSERT_EQ(said("select", R"({"kind":"cut","index":0})"), "Selected.");
        const auto freeze = send(1, "run_action", R"({"id":"freeze"})");
        if (c.frame_between) {
            frame();
            ASSERT_TRUE(state->step_under_way());
        }
        const auto undo = send(c.undo_connection, "undo");
        ASSERT_NO_FATAL_FAILURE(answered({freeze, undo}));
        EXPECT_EQ(freeze->said(), "Done: Froze cut 1 at 0:11.00.");
        EXPECT_EQ(undo->said(), "Undid Froze cut 1 at 0:11.00.");
        EXPECT_EQ(cuts(), 1U) << "the freeze is undone";
        EXPECT_EQ(state->doc.overlays.size(), 1U) << "the text stays";
        EXPECT_EQ(last_label(), "Added a text: KEEP ME");
        frames(10);
        EXPECT_EQ(cuts(), 1U) << "nothing lands later";
    }
}

// A freeze its caller cancels while its frame is read lands nothing, then or later, and is not answered; the calls
// after it run on the project as it was. Before, the still landed once the read ended, without a word.
TEST_F(McpActionAnswer, ACancelledFreezeLandsNothing) {
    ASSERT_NO_FATAL_FAILURE(text_then_playhead_on_the_cut());
    // The project compared as its lists stand: an autosave meanwhile stamps the save time, and that is no step.
    const auto before = state->snapshot();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const auto freeze = send(1, "run_action", R"({"id":"freeze"})", cancel);
    frame();
    ASSERT_TRUE(state->step_under_way());
    cancel->store(true);
    frame();
    EXPECT_FALSE(state->step_under_way()) << "the dropped read holds nothing back";
    state->freezing.finish();  // the dropped read has ended
    frames(5);
    EXPECT_EQ(freeze->said(), "(unanswered)");
    EXPECT_TRUE(state->snapshot() == before) << "the project is as it was";
    EXPECT_EQ(last_label(), "Added a text: KEEP ME");
    EXPECT_EQ(said("undo"), "Undid Added a text: KEEP ME.");
}

// The calls sent with a drag come after what the drag did: an undo takes the trim, a read shows it. Before, both ran
// as soon as the drag was queued, ahead of its input.
TEST_F(McpActionAnswer, TheCallsSentWithADragComeAfterItsEdit) {
    ASSERT_NO_FATAL_FAILURE(text_then_playhead_on_the_cut());
    ASSERT_EQ(said("select", R"({"kind":"none"})"), "Selected.");
    const std::vector<std::string> sent_with = {"get_project_json", "undo"};
    for (const std::string& tool : sent_with) {
        SCOPED_TRACE(tool);
        const auto* cut = node("Cut 1");
        ASSERT_NE(cut, nullptr);
        const float x = cut->bounds.max_x - 2;
        const float y = cut->bounds.center_y();
        const std::size_t steps_before = steps();
        const double end_before = state->doc.project.items[0].end;
        const auto drag = send(
            1, "drag", fmt::format(R"({{"from_x":{},"from_y":{},"to_x":{},"to_y":{},"see":false}})", x, y, x - 20, y));
        const auto next = send(1, tool);
        ASSERT_NO_FATAL_FAILURE(answered({drag, next}));
        EXPECT_EQ(drag->said(), "drag done.");
        const auto& redo = state->editing.history.redo_steps();
        if (tool == "undo") {
            EXPECT_EQ(steps(), steps_before) << next->said();
            EXPECT_EQ(next->said(), fmt::format("Undid {}.", redo.empty() ? "" : redo.back().label));
            EXPECT_EQ(state->doc.project.items[0].end, end_before) << "the trim is undone";
            EXPECT_EQ(state->doc.overlays.size(), 1U) << "the text stays";
        } else {
            EXPECT_EQ(steps(), steps_before + 1) << toasts();
            EXPECT_LT(state->doc.project.items[0].end, end_before) << "the drag trimmed the cut";
            const auto project = kavro_core::json::parse(next->said());
            ASSERT_TRUE(project);
            EXPECT_EQ(project->at("items").at(0).at("end").to_number<double>(), state->doc.project.items[0].end)
                << "the read shows the trim";
        }
    }
}

// Ctrl+Z pressed while Alt+F's freeze reads its frame undoes the freeze once it lands. Before, it undid the text
// added before, and the freeze landed after it.
TEST_F(McpActionAnswer, CtrlZDuringAFreezeUndoesTheFreeze) {
    ASSERT_NO_FATAL_FAILURE(text_then_playhead_on_the_cut());
    window.press_combo(drive, "Alt+KeyF");
    ASSERT_TRUE(state->step_under_way());
    window.press_combo(drive, "Mod+KeyZ");
    ASSERT_TRUE(frames_until([&] { return !state->step_under_way(); }));
    frames(2);
    EXPECT_EQ(cuts(), 1U) << "the freeze is undone";
    EXPECT_EQ(state->doc.overlays.size(), 1U) << "the text stays";
    EXPECT_EQ(last_label(), "Added a text: KEEP ME");
    ASSERT_FALSE(state->editing.history.redo_steps().empty());
    EXPECT_EQ(state->editing.history.redo_steps().back().label, "Froze cut 1 at 0:11.00");
}

}  // namespace

namespace {

// An own 30 fps project of two cuts with their own sound: 4 s of "media/long.mp4" and 6 s of "media/voice.mp4".
std::string two_sound_cuts_project() {
    std::string items;
    const char* const files[] = {"long", "voice"};
    const double starts[] = {0, 4, 10};
    for (int i = 0; i < 2; ++i) {
        items += fmt::format(
            R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v-{}","kind":"video",)"
            R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","source":"local","localPath":"media/{}.mp4",)"
            R"("creatorName":"{}.mp4","durationSeconds":14,"width":320,"height":180}},"videoOffset":0,)"
            R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","sound":{{"volumeDb":0}}}})",
            i == 0 ? "" : ",", i, starts[i], starts[i + 1], files[i], files[i], files[i]);
    }
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Sounds","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"music":[],)"
        R"("markers":[],"overlays":[],"duration":10}})",
        items);
}

class McpJobAnswer : public support::EditorGui {
  protected:
    McpJobAnswer() : EditorGui("kavro-mcp-job") {}
    void SetUp() override {
        const fs::path media = data / "projects" / "p1" / "media";
        fs::create_directories(media);
        // The voice clip is dim, so that Auto adjust has something to do.
        for (const auto& [name, tone, look] : {std::tuple{"long.mp4", "440", ""},
                                               std::tuple{"voice.mp4", "660", ",eq=brightness=-0.3:saturation=0.4"}}) {
            support::ffmpeg(media, name,
                            {"-f", "lavfi", "-i", fmt::format("testsrc2=size=320x180:rate=30:duration=14{}", look),
                             "-f", "lavfi", "-i", fmt::format("sine=frequency={}:duration=14", tone), "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
        }
        editor_fixture::write_project(data / "projects", "p1", two_sound_cuts_project());
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
    }
    std::shared_ptr<support::Answered> send(std::uint64_t connection, std::string_view tool,
                                            std::string_view args = "{}") {
        return support::hand_call(*app, connection, tool, args);
    }
    void answered(const std::vector<std::shared_ptr<support::Answered>>& answers) {
        ASSERT_TRUE(frames_until([&] { return support::all_answered(answers); })) << "no answer within a minute";
    }
    // Whether cut `i` plays its own sound.
    [[nodiscard]] bool sounds(std::size_t i) const { return state->doc.project.items[i].extra.get().contains("sound"); }
};

}  // namespace

// A job's answer comes once its step has landed, with that step, so the undo sent with it in the same write takes
// it; a job that can't start says why at once. Before, each answered "Done: {its label}." at once and the undo took
// the step before it.
TEST_F(McpJobAnswer, AJobAnswersOnceItLandsAndTheUndoSentWithItTakesIt) {
    struct Case {
        const char* action;
        const char* answer;
        const char* undone;  // none: nothing to undo
    };
    const Case cases[] = {
        {"separateAudio", "Done: Separated the clip's sound.", "Undid Separated the clip's sound."},
        {"autoAdjust", "Done: Auto adjust.", "Undid Auto adjust."},
        {"syncSound", "error: There is no voice to match it with", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const auto before = state->snapshot();
        const auto pick = send(1, "select", R"({"kind":"cut","index":1})");
        const auto run = send(1, "run_action", fmt::format(R"({{"id":"{}"}})", c.action));
        const auto undo = send(1, "undo");
        ASSERT_NO_FATAL_FAILURE(answered({pick, run, undo}));
        EXPECT_EQ(run->said(), c.answer);
        EXPECT_EQ(undo->said(), c.undone ? std::string(c.undone) : "error: There\u2019s nothing to undo.");
        EXPECT_TRUE(state->snapshot() == before) << "the undo took the job's step, and nothing else";
        EXPECT_TRUE(sounds(0) && sounds(1)) << "both clips play their own sound";
    }
}

// While one app's separation reads, another edits the track: the sound lands on the clip it was taken from wherever
// that clip is then, or, when the clip was deleted, nowhere, and the answer says why.
TEST_F(McpJobAnswer, ASeparationFollowsItsClipThroughAnotherAppsEdits) {
    struct Case {
        const char* what;
        std::uint64_t cut_deleted;
        const char* answer;
        std::size_t music;
    };
    const Case cases[] = {
        {"the cut before deleted", 0, "Done: Separated the clip's sound.", 1},
        {"the clip itself deleted", 1,
         "error: The clip was removed while its sound was being separated; nothing was changed.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(reply_text(mcp_call("select", R"({"kind":"cut","index":1})")), "Selected.");
        const auto run = send(1, "run_action", R"({"id":"separateAudio"})");
        const auto pick = send(2, "select", fmt::format(R"({{"kind":"cut","index":{}}})", c.cut_deleted));
        const auto del = send(2, "run_action", R"({"id":"delete"})");
        ASSERT_NO_FATAL_FAILURE(answered({run, pick, del}));
        EXPECT_EQ(run->said(), c.answer);
        ASSERT_EQ(state->doc.music.size(), c.music);
        ASSERT_EQ(state->doc.project.items.size(), 1U);
        if (c.music == 1) {
            EXPECT_EQ(state->doc.music[0].start, 0) << "under the voice clip, now the first";
            EXPECT_EQ(state->doc.music[0].end, 6);
            EXPECT_FALSE(sounds(0)) << "the voice clip's own sound is off";
        } else {
            EXPECT_TRUE(sounds(0)) << "the clip left keeps its sound";
        }
        // Back to both clips for the next case.
        while (state->doc.project.items.size() < 2 || !state->doc.music.empty()) ASSERT_TRUE(state->undo());
    }
}
