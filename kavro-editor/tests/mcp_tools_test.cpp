// Outside tool calls as the application runs them on its UI thread: each edit one undo step through the editor's
// command table, a failed call one sentence with the project unchanged, and every call answered while a sheet or
// box is open.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../../kavro-speech/tests/whisper_model.h"
#include "editor_fixture.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/filter.h"
#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/recording/screen.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_page.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_net/account_values.h"
#include "kavro_net/library_client.h"
#include "kavro_net/models.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "kavro_qm/library.h"
#include "kavro_test/env.h"
#include "kavro_text/captions/settings.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/pulse.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using kavro_editor::mcp::Reply;

/// A call refused with the sentence it is answered with.
struct Refusal {
    const char* tool;
    const char* args;
    std::string said;
};

class McpApp : public ::testing::Test, public kavro_os::window::App {
  protected:
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    kavro_os::folders::TempFolder root{"kavro-mcp-app"};
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<kavro_editor::app::KavroApp> app;

    void SetUp() override {
        editor_fixture::write_project(
            root / "projects", "trip-1",
            editor_fixture::saved_project("trip-1", "Trip", "own", 3, [](int) { return false; }, {}));
        editor_fixture::write_project(root / "projects", "gaps-1", editor_fixture::small_project("gaps-1", "Gaps"));
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{root / "data", root / "projects"}, window, kavro_editor::app::JobMode::Inline);
        window.frame(*this);
    }
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    void open(std::string_view id = "trip-1") {
        app->open(id);
        for (int i = 0; i < 20 && (app->editor() == nullptr || app->editor()->id != id); ++i) {
            window.frame(*this);
        }
        ASSERT_NE(app->editor(), nullptr);
    }
    kavro_editor::editor::EditorState& ed() { return *app->editor(); }
    [[nodiscard]] std::size_t steps() { return ed().editing.history.undo_steps().size(); }

    /// Calls a tool as a connection thread does, and runs frames until it is answered (at most 200 frames).
    Reply call(std::string_view tool, std::string_view args = "{}") {
        auto shared = app->mcp().hub().shared();
        auto answer =
            std::async(std::launch::async, [shared, tool = std::string(tool), a = *kavro_core::json::parse(args)] {
                return shared->call("Test Client", tool, a, std::chrono::seconds(60));
            });
        // The call reaches the queue from its own thread: the frames run once it is there. Calls that wait for a
        // job get more frames while it runs (at most 60 s).
        (void)wait_queued(*shared, answer);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
                        (i < 200 || std::chrono::steady_clock::now() < until);
             ++i) {
            window.frame(*this);
        }
        return answer.get();
    }
    static bool wait_queued(const kavro_editor::mcp::Shared& shared, std::future<Reply>& answer) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (shared.queued() == 0 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < until) {
        }
        return shared.queued() > 0;
    }
    static std::string text(const Reply& r) { return std::string(r.content.at(0).at("text").as_string()); }
};

TEST_F(McpApp, StateBeforeAndAfterAProjectOpens) {
    const auto home = kavro_core::json::parse(text(call("get_state")));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->at("page"), bj::value("home"));
    EXPECT_EQ(home->get_object().size(), 3u) << "page, window and settings_open only";
    open();
    const auto s = *kavro_core::json::parse(text(call("get_state")));
    EXPECT_EQ(s.at("page"), bj::value("editor"));
    EXPECT_EQ(s.at("project").at("id"), bj::value("trip-1"));
    EXPECT_EQ(s.at("duration"), bj::value(6.0));
    EXPECT_EQ(s.at("window").at("width"), bj::value(1440.0));
    const auto t = *kavro_core::json::parse(text(call("get_timeline")));
    EXPECT_EQ(t.at("main_track").as_array().size(), 3u);
    EXPECT_EQ(t.at("project").at("fps"), bj::value(30.0));
}

TEST_F(McpApp, EachEditIsOneUndoStep) {
    open();
    const std::size_t before = steps();
    EXPECT_FALSE(call("set_playhead", R"({"seconds":3})").error);
    EXPECT_EQ(steps(), before) << "moving the playhead is no edit";
    const Reply split = call("run_action", R"({"id":"split"})");
    EXPECT_FALSE(split.error) << text(split);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(ed().doc.project.items.size(), 4u);
    const Reply title = call("add_text", R"({"text":"Hello","at":1})");
    ASSERT_FALSE(title.error) << text(title);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_EQ(ed().doc.overlays.front().start, 1.0);
    EXPECT_FALSE(call("undo").error);
    EXPECT_TRUE(ed().doc.overlays.empty());
    EXPECT_FALSE(call("undo").error);
    EXPECT_EQ(ed().doc.project.items.size(), 3u);
    EXPECT_FALSE(call("redo").error);
    EXPECT_EQ(ed().doc.project.items.size(), 4u);
}

// An action tells what it did by the changes it installed: a second volume key that joins the step of the first
// is a change, not "volumeKey ran.", and a key where one is already is refused in words.
TEST_F(McpApp, AnActionSaysTheChangeItMadeEvenWhenItJoinsTheStepBefore) {
    open();
    kavro_core::music::MusicClip m;
    m.id = "m1";
    m.start = 0;
    m.end = 6;
    ed().doc.music.push_back(m);
    ASSERT_FALSE(call("select", R"({"kind":"music","id":"m1"})").error);
    ASSERT_FALSE(call("set_playhead", R"({"seconds":1})").error);
    EXPECT_EQ(text(call("run_action", R"({"id":"volumeKey"})")), "Done: Volume key on a music clip.");
    ASSERT_FALSE(call("set_playhead", R"({"seconds":3})").error);
    EXPECT_EQ(text(call("run_action", R"({"id":"volumeKey"})")), "Done: Volume key on a music clip.");
    ASSERT_EQ(ed().doc.music[0].volume_keys->size(), 2u);
    const Reply again = call("run_action", R"({"id":"volumeKey"})");
    EXPECT_TRUE(again.error);
    EXPECT_EQ(text(again), "This clip has a volume key at the playhead already.");
}

// A switch says where it now stands, and a press that made a step names the step: the magnet turned on over the
// gap a project was saved with closes it as one step.
TEST_F(McpApp, ASwitchSaysWhereItStands) {
    open("gaps-1");
    ASSERT_TRUE(ed().editing.magnet);
    ASSERT_EQ(ed().doc.project.items.size(), 3u) << "the saved gap stays on opening";
    const std::vector<std::pair<std::string, std::string>> presses = {
        {"magnet", "The main-track magnet is off."},
        {"magnet", "Done: Magnet on: gaps closed."},
        {"magnet", "The main-track magnet is off."},
        {"snapping", "Snapping is off."},
        {"snapping", "Snapping is on."},
        {"linkage", "Linkage is off."},
    };
    for (const auto& [id, said] : presses) {
        SCOPED_TRACE(id);
        EXPECT_EQ(text(call("run_action", fmt::format(R"({{"id":"{}"}})", id))), said);
    }
    EXPECT_EQ(ed().doc.project.items.size(), 2u);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(McpApp, AFailedCallSaysWhyAndLeavesTheProjectAlone) {
    EXPECT_EQ(text(call("run_action", R"({"id":"split"})")), "No project is open (open_project first).");
    open();
    // The editor's clock is held still, so the autosave the delete arms never falls due between the calls below
    // however slowly they run: the project compared after each is the one the delete left.
    ed().clock = [now = ed().clock()] { return now; };
    // A clip deleted a frame before the call that names it.
    ASSERT_FALSE(call("select", R"({"kind":"cut","index":2})").error);
    ASSERT_FALSE(call("run_action", R"({"id":"delete"})").error);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"select", R"({"kind":"cut","index":2})",
         "Nothing like that to select (see get_timeline for indexes and ids)."},
        {"select", R"({"kind":"cut","index":1.5})", "index: a whole number."},
        {"select", R"({"kind":"overlay","id":"gone"})",
         "Nothing like that to select (see get_timeline for indexes and ids)."},
        {"select", R"({"kind":"music"})", "Nothing like that to select (see get_timeline for indexes and ids)."},
        {"select", R"({"kind":"clip"})",
         "kind: \u201cclip\u201d is not taken (one of cut, overlay, music, effect, marker, caption, voice, none)."},
        {"run_action", R"({"id":"noSuchThing"})", "No action noSuchThing (list_actions)."},
        {"run_action", R"({"args":[[[[1]]]]})", "run_action has no argument \u201cargs\u201d: use id."},
        {"open_project", R"({"id":"../trip-1"})", "No project with id ../trip-1 (list_projects)."},
        {"switch_timeline", R"({"name":"Other"})", "No timeline like that (list_timelines)."},
        {"switch_timeline", "{}", "Give the timeline's id or name (list_timelines)."},
        {"get_captions", R"({"lang":"es"})", "No captions in \"es\" (list_caption_languages)."},
        {"set_caption_texts", R"({"lang":"fr","texts":[{"index":0,"text":"Bonjour"}]})",
         "No captions in \"fr\" \u2014 add_caption_language first."},
        {"set_caption_texts", R"({"lang":"fr","texts":[]})", "texts: an empty list is not taken (at least 1 item)."},
        {"add_caption_language", R"({"lang":"eng"})",
         "lang: \u201ceng\u201d is not taken (one of en, ur, hi, ar, pa, bn, fa, ps, tr, id, ms, es, pt, fr, de, it, "
         "ru, zh, ja, ko)."},
        {"add_caption_language", R"({"lang":"e1"})",
         "lang: \u201ce1\u201d is not taken (one of en, ur, hi, ar, pa, bn, fa, ps, tr, id, ms, es, pt, fr, de, it, "
         "ru, zh, ja, ko)."},
        {"add_caption_language", R"({"lang":"es"})",
         "The main captions have no words to copy \u2014 switch them on first, or start the language another way."},
        {"open_tab", R"({"tab":"Sounds"})",
         "tab: \u201cSounds\u201d is not taken (one of Media, Audio, Text, Stickers, Effects, Transitions, Captions, "
         "Filters, Adjustment)."},
        {"cut_out", R"({"spans":[{"start":3,"end":1},{"start":"0","end":1},{"start":1}]})",
         "spans[1].start: a number."},
        {"cut_out", R"({"spans":[{"start":3,"end":1}]})",
         "spans[0]: 3\u20131 s is not taken (its end must come after its start)."},
        {"keep_only", R"({"spans":[{"start":1,"end":2},{"start":3,"end":2.5}]})",
         "spans[1]: 3\u20132.5 s is not taken (its end must come after its start)."},
        {"cut_out", R"({"spans":[{"start":1,"end":2},{"start":3,"end":2.5}]})",
         "spans[1]: 3\u20132.5 s is not taken (its end must come after its start)."},
        {"keep_only", R"({"spans":[{"start":0,"end":4}]})",
         "Nothing was cut: the parts to keep cover the whole video (0:00.0\u20130:04.0)."},
        {"cut_out", R"({"spans":[{"start":30,"end":40}]})",
         "Nothing was cut: the stretch 30\u201340 s lies outside the video (0:00.0\u20130:04.0)."},
        // Kept, a span outside the video would leave nothing of it.
        {"keep_only", R"({"spans":[{"start":50,"end":60}]})",
         "Nothing was cut: the part to keep 50\u201360 s lies outside the video (0:00.0\u20130:04.0)."},
        {"keep_only", R"({"spans":[{"start":-3,"end":-1}]})",
         "Nothing was cut: the part to keep -3\u2013-1 s lies outside the video (0:00.0\u20130:04.0)."},
        {"no_such_tool", "{}", "Unknown tool no_such_tool"},
        {"add_text", R"({"text":""})", "text: the words to show."},
        {"add_text", R"({"text":"   "})", "text: the words to show."},
        {"add_text", R"({"text":7})", "text: the words to show."},
        {"import_files", R"({"paths":["/nonexistent/clip.mp4"]})",
         "Not found on this computer: /nonexistent/clip.mp4."},
        {"import_files", R"({"paths":["/nonexistent/a.mp4","/tmp","/nonexistent/b.wav"]})",
         "Not found on this computer: /nonexistent/a.mp4, /nonexistent/b.wav. /tmp is a folder: name the files in "
         "it."},
        {"import_files", R"({"paths":["/tmp"]})", "/tmp is a folder: name the files in it."},
        {"import_files", R"({"paths":["/tmp","/dev/null","/"]})",
         "/tmp, / are folders: name the files in them. Not a file but a pipe, socket or device: /dev/null."},
        {"add_text", R"({"text":"Red\u001b[31m text"})",
         "text: \u201cRed\\u001B[31m text\u201d is not taken (words without control characters (line breaks aside))."},
        {"add_text", R"({"text":"Tab\tstop"})",
         "text: \u201cTab\\tstop\u201d is not taken (words without control characters (line breaks aside))."},
        {"import_files", R"({"paths":[]})", "paths: an empty list is not taken (at least 1 item)."},
        {"redo", "{}", "There\u2019s nothing to redo."},
        {"export", R"({"start":true,"folder":"/nonexistent"})", "There is no folder at /nonexistent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
    // Ten megabytes where a few words go: the bound is said (before, only that it couldn't be done).
    const std::string huge(10'000'000, 'w');
    const std::pair<const char*, bj::object> big[] = {
        {"A title holds at most 500 characters.", bj::object{{"text", huge}}},
        {"That name is too long: use at most 120 characters.", bj::object{{"start", true}, {"name", huge}}},
    };
    for (const auto& [said, args] : big) {
        const char* tool = args.contains("text") ? "add_text" : "export";
        SCOPED_TRACE(tool);
        const Reply r = call(tool, kavro_core::json::to_text(args));
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), said);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
}

// What opening had to change in a project file (a cut or a layer it couldn't read, cuts saved out of order) is said
// by the tool's answer as by the window's toast, the file as it was is set aside before anything saves over it, and
// the toast goes with its project. A folder whose file isn't a project is said as Home says it, not as missing.
TEST_F(McpApp, OpeningSaysWhatItChangedAndSetsTheFileAside) {
    const std::string title = editor_fixture::saved_title("hello", 1, 2);
    const auto project_with = [&](std::string_view id, std::string_view items, std::string_view overlay) {
        return fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"{}","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
            R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
            R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
            R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],)"
            R"("duration":6,"overlays":[{}]}})",
            id, items, overlay);
    };
    const std::string in_order = fmt::format("{},{},{}", editor_fixture::saved_cut(0, false),
                                             editor_fixture::saved_cut(1, false), editor_fixture::saved_cut(2, false));
    std::string without_end = editor_fixture::saved_cut(1, false);
    without_end.replace(without_end.find(R"("end":4,)"), 8, "");
    std::string without_visual = title;
    without_visual.replace(without_visual.find(R"("visual":)"), 9, R"("look":)");
    // A start too large to hold is JSON all the same: it costs only its cut.
    std::string huge_start = project_with("huge-start", in_order, title);
    huge_start.replace(huge_start.find(R"("start":2,)"), 10, R"("start":1e400,)");
    // So is an exponent beyond what an int holds.
    std::string huge_exponent = project_with("huge-exponent", in_order, title);
    huge_exponent.replace(huge_exponent.find(R"("end":4,)"), 8, R"("end":1e999999999999999999999,)");
    // A layer that starts before the video's start keeps what lies within the video.
    std::string early_title = title;
    early_title.replace(early_title.find(R"("start":1,)"), 10, R"("start":-1e308,)");
    // Black kept at the end for a song that can't be kept, and black saved to run on past 10 hours: the video opens
    // as long as its first edit leaves it.
    const std::string before_gap =
        fmt::format("{},{}", editor_fixture::saved_cut(0, false), editor_fixture::saved_cut(1, false));
    const std::string song_gone = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"song-gone","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{},{}],)"
        R"("music":[{{"id":"m1","lane":0,"start":1e308,"end":6,"offset":0,"track":{{"source":"file",)"
        R"("url":"media/music-0123456789ab.mp3","title":"song30.m4a","author":"Ada","page":null,)"
        R"("license":null,"duration":30}},"volumeDb":-10,"fadeIn":0,"fadeOut":0,"duck":false}}],)"
        R"("duration":6,"overlays":[{}]}})",
        before_gap, editor_fixture::saved_cut(2, true), title);
    std::string long_black =
        project_with("long-black", fmt::format("{},{}", before_gap, editor_fixture::saved_cut(2, true)), title);
    long_black.replace(long_black.find(R"("end":6,)"), 8, R"("end":1e308,)");
    long_black.replace(long_black.find(R"("duration":6,)"), 13, R"("duration":1e308,)");
    const std::string gaps_told = "The saved cuts left empty stretches between them, so each stretch is now a gap.";
    struct Case {
        const char* id;
        std::string text;
        std::string said;      ///< what the answer says after "While opening: "
        std::size_t cuts;      ///< cuts (gaps too) after opening; 0: not looked at (the magnet's own rules decide)
        std::size_t overlays;  ///< layers after opening
        double length = 0;     ///< the video's length once opened and after a first edit; 0: not looked at
    };
    const std::vector<Case> cases = {
        {"reversed",
         project_with("reversed",
                      fmt::format("{},{},{}", editor_fixture::saved_cut(2, false), editor_fixture::saved_cut(1, false),
                                  editor_fixture::saved_cut(0, false)),
                      title),
         "The saved cuts were out of order, so they are now in time order.", 3, 1},
        {"no-end",
         project_with("no-end",
                      fmt::format("{},{},{}", editor_fixture::saved_cut(0, false), without_end,
                                  editor_fixture::saved_cut(2, false)),
                      title),
         "Saved cut 2 couldn't be read, so it was left out. The saved cuts left empty stretches between them, so each "
         "stretch is now a gap.",
         0, 1},
        {"no-visual", project_with("no-visual", in_order, without_visual),
         "A layer could not be kept and was left out.", 3, 0},
        {"lane-text",
         project_with(
             "lane-text", in_order,
             editor_fixture::saved_title("hello", 1, 2, 0).replace(title.find(R"("lane":0)"), 8, R"("lane":"1")")),
         "The text \u201chello\u201d was saved on a lane that can\u2019t be used, so it is on the lowest lane where it "
         "fits.",
         3, 1},
        {"no-id",
         project_with(
             "no-id", in_order,
             editor_fixture::saved_title("hello", 1, 2, 0).replace(title.find(R"("id":"hello")"), 12, R"("id":"a b")")),
         "The text \u201chello\u201d could not be kept and was left out.", 3, 0},
        {"huge-start", huge_start, "Saved cut 2 couldn't be read, so it was left out. " + gaps_told, 0, 1},
        {"huge-exponent", huge_exponent, "Saved cut 2 couldn't be read, so it was left out. " + gaps_told, 0, 1},
        {"song-gone", song_gone,
         "The song \u201csong30.m4a\u201d could not be kept and was left out. The video was saved longer than its "
         "pictures and clips need, so it now ends where they do (0:04.00).",
         2, 1, 4},
        {"long-black", long_black,
         "The saved cuts ran past 10 hours, so the video now ends at 10 hours. The video was saved longer than its "
         "pictures and clips need, so it now ends where they do (0:04.00).",
         2, 1, 4},
        {"early-layer", project_with("early-layer", in_order, early_title),
         "The text \u201chello\u201d was saved starting before the video\u2019s start, so it now lies within it "
         "(0:00.00\u20130:03.00).",
         3, 1},
    };
    for (const Case& c : cases) {
        editor_fixture::write_project(root / "projects", c.id, c.text);
    }
    editor_fixture::write_project(root / "projects", "broken", "{\"schemaVersion\":");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Reply r = call("open_project", fmt::format(R"({{"id":"{}"}})", c.id));
        ASSERT_FALSE(r.error) << text(r);
        EXPECT_EQ(text(r), fmt::format("Opened {}. Take a screenshot to see it. While opening: {}", c.id, c.said));
        if (c.cuts != 0) {
            EXPECT_EQ(ed().doc.project.items.size(), c.cuts);
        }
        EXPECT_EQ(ed().doc.overlays.size(), c.overlays);
        if (c.length != 0) {
            EXPECT_NEAR(ed().doc.project.duration, c.length, 1e-6);
            const Reply added = call("add_text", R"({"text":"LATER","at":1,"length":1})");
            ASSERT_FALSE(added.error) << text(added);
            EXPECT_NEAR(ed().doc.project.duration, c.length, 1e-6) << "the first edit keeps the length it opened with";
        }
        const auto& toasts = app->toasts();
        EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.text == c.said; }))
            << "the window says it too";
        // The file as it was, set aside where no save reaches it.
        std::vector<std::string> aside;
        for (const auto& entry : fs::directory_iterator(root / "projects" / c.id)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("project.json.damaged-")) aside.push_back(name);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(editor_fixture::read(root / "projects" / c.id / aside[0]), c.text);
    }
    // Another project opened: what the one before said goes with it.
    ASSERT_FALSE(call("open_project", R"({"id":"trip-1"})").error);
    for (const auto& t : app->toasts()) {
        for (const Case& c : cases) EXPECT_NE(t.text, c.said);
    }
    const Reply broken = call("open_project", R"({"id":"broken"})");
    EXPECT_TRUE(broken.error);
    EXPECT_EQ(text(broken),
              "The folder \u201cbroken\u201d in the projects folder isn\u2019t listed: its project.json isn\u2019t a "
              "project file Kavro can read, and it has no backup that reads. To open it, put back a copy of its "
              "project.json (from a backup of this computer, or the copy you sent), or move the folder out of the "
              "projects folder.");
}

// A tool that would leave the open project while its saves fail refuses, saying why, and the project stays open.
TEST_F(McpApp, ToolsThatLeaveTheProjectRefuseWhileItCannotBeSaved) {
    open("gaps-1");
    std::filesystem::remove_all(root / "projects" / "gaps-1");  // the folder taken away under the editor
    ed().doc.project.name = "Kept";
    ed().editing.pending_steps.push_back("Rename");
    ed().touch();
    ASSERT_TRUE(ed().save_now());
    window.frame(*this);
    ASSERT_TRUE(app->unsaved_reason().has_value());
    for (const auto& [tool, args] : {std::pair{"go_home", "{}"}, std::pair{"open_project", R"({"id":"trip-1"})"},
                                     std::pair{"new_project", R"({"name":"Reel"})"}}) {
        SCOPED_TRACE(tool);
        const Reply r = call(tool, args);
        EXPECT_TRUE(r.error);
        EXPECT_TRUE(text(r).starts_with("The open project's latest changes couldn't be saved, so it stays open: "))
            << text(r);
        ASSERT_NE(app->editor(), nullptr);
        EXPECT_EQ(ed().id, "gaps-1");
    }
}

TEST_F(McpApp, ProjectsOpenMakeAndClose) {
    const auto listed = *kavro_core::json::parse(text(call("list_projects")));
    std::vector<std::string> ids;
    for (const auto& p : listed.as_array()) {
        ids.emplace_back(p.at("id").as_string());
        EXPECT_EQ(p.as_object().size(), 6u) << "id, name, duration, frame, own_video, updated";
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"gaps-1", "trip-1"}));

    EXPECT_EQ(text(call("open_project", R"({"id":"gaps-1"})")), "Opened gaps-1. Take a screenshot to see it.");
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(ed().id, "gaps-1");
    const auto saved = *kavro_core::json::parse(text(call("get_project_json")));
    EXPECT_EQ(saved.at("id"), bj::value("gaps-1"));
    EXPECT_EQ(saved.at("name"), bj::value("Gaps"));

    EXPECT_EQ(text(call("go_home")), "Back on Home; the project is saved.");
    EXPECT_EQ(app->editor(), nullptr);
    EXPECT_EQ(text(call("get_project_json")), "No project is open (open_project first).");

    const Reply made = call("new_project", R"({"name":"Reel","shape":"9:16"})");
    ASSERT_FALSE(made.error) << text(made);
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(text(made), fmt::format("Made and opened \"Reel\" (id {}).", ed().id));
    EXPECT_EQ(ed().doc.project.name, "Reel");
    EXPECT_EQ(ed().doc.frame(), "9:16");
    const Reply unnamed = call("new_project", R"({"shape":"original"})");
    ASSERT_FALSE(unnamed.error) << text(unnamed);
    EXPECT_EQ(ed().doc.project.name, "Made by AI");
}

// An argument a tool does not have is refused with its name and the tool's own, before anything changes: before, it
// was passed over and the call answered as done (a text at the playhead for a "start" it never read).
TEST_F(McpApp, AnArgumentAToolDoesNotHaveIsRefusedByName) {
    open();
    ASSERT_FALSE(call("set_playhead", R"({"seconds":2})").error);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    const std::size_t projects = app->store().list().size();
    const std::vector<Refusal> cases = {
        {"add_text", R"({"text":"Hi","start":2,"duration":4})",
         "add_text has no argument \u201cstart\u201d: use text, at, length, x, y, size, color."},
        {"set_captions", R"({"template":"bold-pop"})",
         "set_captions has no argument \u201ctemplate\u201d: use on, style, y, size, text_color, highlight_color."},
        {"set_playhead", R"({"seconds":4,"time":1})", "set_playhead has no argument \u201ctime\u201d: use seconds."},
        {"new_project", R"({"name":"Reel","ratio":"9:16"})",
         "new_project has no argument \u201cratio\u201d: use name, shape."},
        {"undo", R"({"steps":2})", "undo has no argument \u201csteps\u201d: it takes none."},
        {"run_action", R"({"action":"split"})", "run_action has no argument \u201caction\u201d: use id."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
    }
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(ed().playhead, 2.0);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    EXPECT_EQ(app->store().list().size(), projects) << "no project was made";
    // The arguments it has still go through: the text lands where and for as long as they say.
    const Reply added = call("add_text", R"({"text":"Hi","at":2,"length":4})");
    ASSERT_FALSE(added.error) << text(added);
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_DOUBLE_EQ(ed().doc.overlays.front().start, 2.0);
    EXPECT_DOUBLE_EQ(ed().doc.overlays.front().end, 6.0);
}

// No key lets a call past the checks, and only an object names arguments: before, a call holding "_poll" skipped
// every check (a playhead moved to 0 for seconds "ten", a name with a NUL made into a project, a colour "red;evil"
// saved), and arguments of another kind were read as none and answered as done. Each call is still recorded.
TEST_F(McpApp, EveryCallIsCheckedWhateverItsKeysAndArgumentsThatAreNoObjectAreRefused) {
    open();
    ASSERT_FALSE(call("set_playhead", R"({"seconds":2})").error);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    const std::size_t projects = app->store().list().size();
    const std::string not_an_object(kavro_editor::mcp::tools::NOT_AN_OBJECT);
    const std::vector<Refusal> cases = {
        {"set_playhead", R"({"seconds":"ten","_poll":1})",
         "set_playhead has no argument \u201c_poll\u201d: use seconds."},
        {"set_playhead", R"({"_poll":{"since":0}})", "set_playhead has no argument \u201c_poll\u201d: use seconds."},
        {"new_project", R"({"name":"a\u0000b","_poll":1})",
         "new_project has no argument \u201c_poll\u201d: use name, shape."},
        {"add_text", R"({"text":"Hi","color":"red;evil","_poll":{}})",
         "add_text has no argument \u201c_poll\u201d: use text, at, length, x, y, size, color."},
        {"import_files", R"({"paths":[],"_poll":{"items":0}})",
         "import_files has no argument \u201c_poll\u201d: use paths, to_track."},
        {"export", R"({"_poll":{}})",
         "export has no argument \u201c_poll\u201d: use start, resolution, fps, format, codec, bitrate, range, name, "
         "folder, wait."},
        {"set_playhead", R"("ten")", not_an_object},
        {"set_playhead", "[1]", not_an_object},
        {"set_playhead", "5", not_an_object},
        {"set_playhead", "true", not_an_object},
        {"set_playhead", "null", not_an_object},
        {"new_project", R"(["x"])", not_an_object},
        {"undo", "[]", not_an_object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        const auto last = app->mcp().hub().shared()->last_call();
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->tool, c.tool) << "the call shows on the connection chip";
    }
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(ed().playhead, 2.0);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    EXPECT_EQ(app->store().list().size(), projects) << "no project was made";
    // Arguments left out are none: the tool's own refusal, not the object's.
    EXPECT_EQ(text(call("set_playhead", "{}")), "seconds: missing.");
}

// What a caller sent comes back in a refusal short and with nothing in it that breaks the line, rewrites the
// screen or turns the sentence around: before, a name of a megabyte came back whole, and line breaks, escape
// sequences and the right-to-left override came back as they were.
TEST_F(McpApp, ARefusalRepeatsWhatTheCallerSentShortAndEscaped) {
    open();
    const std::string flood(1'000'000, 'k');
    const Reply long_name = call("set_playhead", fmt::format(R"({{"{}":1}})", flood));
    EXPECT_TRUE(long_name.error);
    EXPECT_EQ(text(long_name), fmt::format("set_playhead has no argument \u201c{}\u2026{}\u201d: use seconds.",
                                           std::string(54, 'k'), std::string(26, 'k')));
    struct Case {
        const char* tool;
        const char* args;
        const char* said;
    };
    const Case escaped[] = {
        {"set_playhead", R"({"a\r\nb\u001b[2J\u202etxt.exe":1})",
         "set_playhead has no argument \u201ca\\r\\nb\\u001B[2J\\u202Etxt.exe\u201d: use seconds."},
        {"no\u202etool\n", "{}", "Unknown tool no\\u202Etool\\n"},
        {"run_action", R"({"id":"split\r\nmcp: Other \u2014 go_home"})",
         "id: \u201csplit\\r\\nmcp: Other \u2014 go_home\u201d is not taken (a text that isn\u2019t empty, without "
         "control characters)."},
        {"open_project", R"({"id":"\u001b]0;owned\u0007"})",
         "id: \u201c\\u001B]0;owned\\u0007\u201d is not taken (a text that isn\u2019t empty, without control "
         "characters)."},
        {"import_files", R"({"paths":["/no/such\nfile\u2066.mp4"]})",
         "Not found on this computer: /no/such\\nfile\\u2066.mp4."},
        {"get_captions", R"({"lang":"\u200fes"})",
         "lang: \u201c\\u200Fes\u201d is not taken (one of main, en, ur, hi, ar, pa, bn, fa, ps, tr, id, ms, es, pt, "
         "fr, de, it, ru, zh, ja, ko)."},
        {"press_key", R"({"key":"F\u202e5"})", "No key named \u201cF\\u202E5\u201d."},
    };
    for (const auto& c : escaped) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
    }
}

// A value of another kind than a tool's argument takes is refused with one sentence for every tool, and nothing
// moves: before, the tools' shared argument reading took it as absent and answered as if it had been left out.
TEST_F(McpApp, AnArgumentOfTheWrongKindIsRefusedByEveryTool) {
    open();
    ASSERT_FALSE(call("set_playhead", R"({"seconds":2})").error);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    struct Wrong {
        const char* type;
        const char* value;
        const char* said;
    };
    const std::vector<Wrong> wrongs = {
        {"number", R"("abc")", "a number"},      {"number", "true", "a number"},
        {"integer", R"("1")", "a whole number"}, {"string", "7", "a text"},
        {"string", R"(["a"])", "a text"},        {"boolean", R"("false")", "true or false"},
        {"array", R"("a.mp4")", "a list"},       {"object", "3", "an object"},
    };
    std::size_t tried = 0;
    for (const auto& entry : kavro_editor::mcp::tools::list()) {
        const std::string tool(entry.at("name").as_string());
        for (const auto& property : entry.at("inputSchema").at("properties").as_object()) {
            // Two tools refuse another kind in their own words (add_text's "text: the words to show.").
            const bool own_words = (tool == "add_text" && property.key() == "text") ||
                                   (tool == "set_caption_texts" && property.key() == "texts");
            const auto* type = property.value().as_object().if_contains("type");
            ASSERT_NE(type, nullptr) << tool << " " << std::string_view(property.key());
            for (const auto& w : wrongs) {
                // Export's options take a text or a number alike: tried once, with neither.
                const bool either = type->is_array();
                if (either ? std::string_view(w.type) != "string" : type->as_string() != w.type) continue;
                const std::string args =
                    fmt::format(R"({{"{}":{}}})", std::string_view(property.key()), either ? "false" : w.value);
                SCOPED_TRACE(fmt::format("{} {}", tool, args));
                const Reply r = call(tool, args);
                EXPECT_TRUE(r.error);
                if (own_words) continue;
                EXPECT_EQ(text(r), fmt::format("{}: {}.", std::string_view(property.key()),
                                               either ? "a text or a number" : w.said));
                ++tried;
            }
        }
    }
    EXPECT_GT(tried, 100u);
    ASSERT_NE(app->editor(), nullptr) << "no tool ran: still in the editor";
    EXPECT_EQ(ed().playhead, 2.0);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    // A required argument absent, or JSON null, is named; the playhead stays.
    EXPECT_EQ(text(call("set_playhead", R"({"seconds":null})")), "seconds: missing.");
    EXPECT_EQ(text(call("set_playhead", "{}")), "seconds: missing.");
    EXPECT_EQ(ed().playhead, 2.0);
    // A whole number given as 1.0 is the whole number it is; one with a fraction is refused, as a negative one is.
    EXPECT_EQ(text(call("select", R"({"kind":"cut","index":1.0})")), "Selected.");
    EXPECT_EQ(ed().editing.pick.cut, std::optional<std::uint64_t>(1));
    EXPECT_EQ(text(call("select", R"({"kind":"cut","index":0.5})")), "index: a whole number.");
    EXPECT_EQ(text(call("select", R"({"kind":"cut","index":-1})")), "index: -1 is not taken (from 0 to 4294967295).");
    EXPECT_EQ(ed().editing.pick.cut, std::optional<std::uint64_t>(1));
}

// Values outside what a tool takes are refused with the argument's name, before anything changes: numbers out of
// their range, texts not of their form, required arguments missing.
TEST_F(McpApp, ValuesOutsideWhatAToolTakesAreNamed) {
    open();
    ASSERT_FALSE(call("set_playhead", R"({"seconds":2})").error);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    const std::size_t projects = app->store().list().size();
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
    };
    const std::string name_rule =
        "a name without control characters or characters that turn the text\u2019s direction (U+061C, U+200E, "
        "U+200F, U+202A\u2013U+202E, U+2066\u2013U+2069)";
    const Case cases[] = {
        {"add_text", R"({"text":"Hi","color":"not-a-colour"})",
         "color: \u201cnot-a-colour\u201d is not taken (a colour as #rrggbb)."},
        {"add_text", R"({"text":"Hi","size":-5})", "size: -5 is not taken (from 1 to 2000)."},
        {"add_text", R"({"text":"Hi","size":90000})", "size: 90000 is not taken (from 1 to 2000)."},
        {"add_text", R"({"text":"Hi","at":-1})", "at: -1 is not taken (from 0 to 36000)."},
        {"add_text", R"({"text":"Hi","length":-2})", "length: -2 is not taken (from 0.1 to 36000)."},
        {"set_playhead", "{}", "seconds: missing."},
        // Past the end the text would go at the end, the playhead moved there: before, it was added there.
        {"add_text", R"({"text":"Hi","at":50})", "at: 50 s is not before the video's end (6.00 s)."},
        {"new_project", R"({"name":"a\u0000b"})", "name: \u201ca\\u0000b\u201d is not taken (" + name_rule + ")."},
        {"new_project", R"({"name":"two\nlines"})", "name: \u201ctwo\\nlines\u201d is not taken (" + name_rule + ")."},
        // The characters that turn the direction of what follows, and the C1 controls, are refused as the others
        // are. Before, a right-to-left override made a project.
        {"new_project", R"({"name":"trip\u202egnp.exe"})",
         "name: \u201ctrip\\u202Egnp.exe\u201d is not taken (" + name_rule + ")."},
        {"new_project", R"({"name":"\u2067Trip"})", "name: \u201c\\u2067Trip\u201d is not taken (" + name_rule + ")."},
        {"new_project", R"({"name":"a\u200fb"})", "name: \u201ca\\u200Fb\u201d is not taken (" + name_rule + ")."},
        {"new_project", R"({"name":"a\u0085b"})", "name: \u201ca\\u0085b\u201d is not taken (" + name_rule + ")."},
        {"drag", R"({"from_x":1,"from_y":2,"to_x":3})", "to_y: missing."},
        {"select", "{}", "kind: missing."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(fmt::format("{} {}", k.tool, k.args));
        const Reply r = call(k.tool, k.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), k.said);
    }
    ASSERT_NE(app->editor(), nullptr);
    EXPECT_EQ(ed().playhead, 2.0);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    EXPECT_EQ(app->store().list().size(), projects) << "no project was made";
    // Values within range still go through, and a text's line breaks are its lines.
    const Reply added = call("add_text", R"({"text":"Hi","color":"#ff8800","size":48,"at":0})");
    EXPECT_FALSE(added.error) << text(added);
    const Reply lines = call("add_text", R"({"text":"Two\nlines\r\nor three","at":0})");
    EXPECT_FALSE(lines.error) << text(lines);
}

TEST_F(McpApp, SelectionPlayheadAndActionsAnswerAsTheScreenShowsThem) {
    open();
    struct Case {
        const char* tool;
        const char* args;
        const char* said;
        bool error = false;
    };
    const std::vector<Case> cases = {
        {"select", R"({"kind":"cut","index":1})", "Selected."},
        {"select", R"({"kind":"caption","index":40})", "Selected."},
        // The project plays no voiceover (no file of one): its voice row holds nothing to select.
        {"select", R"({"kind":"voice"})", "Nothing like that to select (see get_timeline for indexes and ids).", true},
        {"select", R"({"kind":"none"})", "Selected."},
        {"set_playhead", R"({"seconds":-5})", "seconds: -5 is not taken (from 0 to 36000).", true},
        {"set_playhead", R"({"seconds":-0.0})", "Playhead at 0.00 s."},  // before, "-0.00 s"
        {"set_playhead", R"({"seconds":999})",
         "Playhead at 6.00 s. seconds: 999 s is past the video's end (0:06.0); the playhead is at its end."},
        {"set_playhead", R"({"seconds":1.234})", "Playhead at 1.23 s."},
        {"undo", "{}", "There\u2019s nothing to undo.", true},
        {"run_action", R"({"id":"split"})", "Done: Split cut 1."},
        {"undo", "{}", "Undid Split cut 1."},  // the step taken back, though none is left after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(text(r), c.said);
    }
    EXPECT_EQ(ed().doc.project.items.size(), 3u);
}

// Undo and redo answer with the step they took back or did again: before, undo answered with the step left on top
// (the one before it), and with "undo ran." when that one had the same label. With no step to move they are
// refused, as the history says: before, "undo ran." came back as a success.
TEST_F(McpApp, UndoAndRedoAnswerWithTheStepTheyMoved) {
    open();
    struct Case {
        const char* tool;
        const char* args;
        const char* said;
        bool error = false;
    };
    const std::vector<Case> cases = {
        {"add_text", R"({"text":"First probe text","at":0})", nullptr},
        {"add_text", R"({"text":"Second probe text","at":1})", nullptr},
        {"undo", "{}", "Undid Added a text: Second probe text."},
        {"redo", "{}", "Redid Added a text: Second probe text."},
        {"undo", "{}", "Undid Added a text: Second probe text."},
        {"undo", "{}", "Undid Added a text: First probe text."},
        {"redo", "{}", "Redid Added a text: First probe text."},
        {"undo", "{}", "Undid Added a text: First probe text."},
        {"undo", "{}", "There\u2019s nothing to undo.", true},
        {"run_action", R"({"id":"undo"})", "There\u2019s nothing to undo.", true},
        {"redo", "{}", "Redid Added a text: First probe text."},
        {"redo", "{}", "Redid Added a text: Second probe text."},
        {"redo", "{}", "There\u2019s nothing to redo.", true},
        {"run_action", R"({"id":"redo"})", "There\u2019s nothing to redo.", true},
        // Two caption changes in a row share their label: the one taken back is still named.
        {"set_captions", R"({"on":true,"y":40})", nullptr},
        {"set_captions", R"({"y":60})", nullptr},
        {"undo", "{}", "Undid Captions (AI)."},
        {"redo", "{}", "Redid Captions (AI)."},
        // Through the action table, the same words.
        {"run_action", R"({"id":"undo"})", "Undid Captions (AI)."},
        {"run_action", R"({"id":"redo"})", "Redid Captions (AI)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const std::size_t before = steps();
        const Reply r = call(c.tool, c.args);
        ASSERT_EQ(r.error, c.error) << text(r);
        if (c.said != nullptr) {
            EXPECT_EQ(text(r), c.said);
        }
        if (c.error) {
            EXPECT_EQ(steps(), before) << "a refused undo or redo moves nothing";
        }
    }
    EXPECT_EQ(ed().doc.overlays.size(), 2u);
    EXPECT_EQ(kavro_editor::editor::captions::settings_of(ed(), 0).y, std::optional(60.0));
}

TEST_F(McpApp, TimelinesAreListedAndSwitched) {
    open();
    const auto tabs = *kavro_core::json::parse(text(call("list_timelines")));
    ASSERT_EQ(tabs.as_array().size(), 1u);
    const auto& only = tabs.as_array().front();
    EXPECT_EQ(only.at("open"), bj::value(true));
    const std::string name(only.at("name").as_string());
    EXPECT_EQ(text(call("switch_timeline", fmt::format(R"({{"name":"{}"}})", name))), fmt::format("{} is open.", name));
}

TEST_F(McpApp, CaptionLanguagesAreReadAddedAndWrittenInOneStepEach) {
    open();
    namespace captions = kavro_editor::editor::captions;
    ASSERT_TRUE(captions::add_manual_captions(ed(), 0, "Hello there\nSecond line", 0));
    const auto langs = *kavro_core::json::parse(text(call("list_caption_languages")));
    ASSERT_EQ(langs.as_array().size(), 1u);
    EXPECT_EQ(langs.at(0).at("lang"), bj::value("main"));
    EXPECT_EQ(langs.at(0).at("captions"), bj::value(2));
    const auto rows = *kavro_core::json::parse(text(call("get_captions", R"({"lang":"main"})")));
    ASSERT_EQ(rows.as_array().size(), 2u);
    EXPECT_EQ(rows.at(1).at("text"), bj::value("Second line"));

    const std::size_t before = steps();
    EXPECT_EQ(text(call("set_caption_texts", R"({"lang":"main","texts":[{"index":1,"text":"Fixed words"}]})")),
              "1 main captions written (one undo step).");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(kavro_core::json::parse(text(call("get_captions", R"({"lang":"main"})")))->at(1).at("text"),
              bj::value("Fixed words"));
    EXPECT_EQ(text(call("get_captions", "{}")), "lang: missing.");

    EXPECT_EQ(text(call("add_caption_language", R"({"lang":" ES "})")), "Added Spanish captions.");
    EXPECT_EQ(steps(), before + 2);
    const Reply two = call("set_caption_texts", R"({"lang":"es","texts":[{"index":0,"text":"Hola"},)"
                                                R"({"index":1.0,"text":"skipped"},{"index":1,"text":"Adiós"}]})");
    EXPECT_EQ(text(two), "2 Spanish captions written (one undo step).");
    EXPECT_EQ(steps(), before + 3);
    const auto es = *kavro_core::json::parse(text(call("get_captions", R"({"lang":"es"})")));
    EXPECT_EQ(es.at(0).at("text"), bj::value("Hola"));
    EXPECT_EQ(es.at(1).at("text"), bj::value("Adiós"));
    EXPECT_EQ(es.at(1).at("start"), rows.at(1).at("start")) << "each caption keeps its time";

    struct Case {
        const char* args;
        const char* said;
    };
    const std::vector<Case> refused = {
        {R"({"lang":"es","texts":[{"index":1.0,"text":"x"}]})",
         "texts: a list of { index, text } (get_captions gives the indexes)."},
        {R"({"lang":"es","texts":"Hola"})", "texts: a list of { index, text } (get_captions gives the indexes)."},
        {R"({"lang":"es","texts":[{"index":0,"text":"ok"},{"index":9,"text":"past"}]})",
         "There is no caption 9 (the track has 2; get_captions gives the indexes)."},
    };
    const std::string kept = kavro_core::json::to_text(ed().doc.data());
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args);
        const Reply r = call("set_caption_texts", c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), kept);
    }
    EXPECT_FALSE(call("undo").error);
    EXPECT_EQ(kavro_core::json::parse(text(call("get_captions", R"({"lang":"es"})")))->at(0).at("text"),
              bj::value("Hello there"))
        << "the copy of the main captions before the words were written";
}

TEST_F(McpApp, TracksAndTabsChangeThroughTheCommandTable) {
    open();
    // With the magnet off a deleted cut leaves its gap.
    ed().editing.magnet = false;
    ASSERT_FALSE(call("select", R"({"kind":"cut","index":1})").error);
    ASSERT_FALSE(call("run_action", R"({"id":"delete"})").error);
    const auto& items = ed().doc.project.items;
    ASSERT_EQ(std::count_if(items.begin(), items.end(), kavro_core::model::is_gap), 1);
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
        int new_steps;
    };
    const std::vector<Case> cases = {
        {"open_tab", R"({"tab":" captions "})", "Captions is open.", 0},
        {"open_tab", R"({"tab":"MEDIA"})", "Media is open.", 0},
        {"close_gaps", R"({"index":1})", "Closed 1 gap(s); 0 left.", 1},
        {"close_gaps", "{}", "There's no gap on the main track.", 0},
        {"cut_out", R"({"spans":[{"start":1,"end":2}]})",
         "Cut stretches out: 1.0 s taken out; the video is 0:03.0 now (one undo step).", 1},
        {"keep_only", R"({"spans":[{"start":2,"end":3},{"start":0,"end":1}]})",
         "Kept the chosen parts: 1.0 s taken out; the video is 0:02.0 now (one undo step).", 1},
        {"cut_out", R"({"spans":[{"start":1.5,"end":9}]})",
         "Cut stretches out: 0.5 s taken out; the video is 0:01.5 now (one undo step). Only the part inside the "
         "video was cut: 1.5\u20132 s of 1.5\u20139 s.",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const std::size_t before = steps();
        const Reply r = call(c.tool, c.args);
        EXPECT_FALSE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(steps(), before + c.new_steps);
    }
    EXPECT_EQ(ed().left_tab, 0u);
    EXPECT_NEAR(ed().length(), 1.5, 1e-6);
}

// The gap a title running past the pictures makes at the end closes as the others do, with or without its index:
// the video ends with its last picture and the title with it, and the answer says so.
TEST_F(McpApp, TheGapAtTheEndClosesAsTheOthersDo) {
    open();
    ASSERT_NEAR(ed().length(), 6, 1e-6);
    ASSERT_FALSE(call("add_text", R"({"text":"Hello","at":3,"length":5})").error);
    const auto& items = ed().doc.project.items;
    ASSERT_TRUE(kavro_core::model::is_gap(items[items.size() - 1])) << "the title runs past the pictures, over a gap";
    ASSERT_NEAR(ed().length(), 8, 1e-6);
    const std::string index = fmt::format(R"({{"index":{}}})", items.size() - 1);
    for (const std::string& args : {index, std::string("{}")}) {
        SCOPED_TRACE(args);
        const std::size_t before = steps();
        const Reply r = call("close_gaps", args);
        EXPECT_FALSE(r.error);
        EXPECT_EQ(text(r),
                  "Closed 1 gap(s); 0 left. The gap at the end was closed: the video ends with its last picture now, "
                  "at 0:06.0, and what ran past it ends there too. Shortened the text \u201cHello\u201d.");
        EXPECT_EQ(steps(), before + 1);
        EXPECT_NEAR(ed().length(), 6, 1e-6);
        ASSERT_EQ(ed().doc.overlays.size(), 1u);
        EXPECT_NEAR(ed().doc.overlays.front().start, 3, 1e-6);
        EXPECT_NEAR(ed().doc.overlays.front().end, 6, 1e-6);
        EXPECT_FALSE(call("undo").error);
        EXPECT_NEAR(ed().length(), 8, 1e-6);
    }
}

// A title and a caption lying on a gap go with it by every step that takes the gap's stretch out of the whole video,
// and every answer names them, the caption by its words, as the step's undo label does. Closing the gap keeps them
// where it closed, and its answer says it took nothing.
TEST_F(McpApp, TheAnswersNameWhatAStepTookWithIt) {
    open();
    ed().editing.magnet = false;
    ASSERT_FALSE(call("select", R"({"kind":"cut","index":1})").error);
    ASSERT_FALSE(call("run_action", R"({"id":"delete"})").error);
    ASSERT_TRUE(kavro_core::model::is_gap(ed().doc.project.items[1])) << "a gap 2\u20134";
    ASSERT_FALSE(call("add_text", R"({"text":"CHAPTER TWO","at":2.5,"length":1})").error);
    const std::vector<kavro_editor::editor::captions::Cue> cues = {{0.5, 1.5, "Hello there"},
                                                                   {2.2, 3.6, "Bikes at the end"}};
    ASSERT_TRUE(kavro_editor::editor::captions::import_cues(ed(), 0, cues));
    const std::string took = " Removed the text \u201cCHAPTER TWO\u201d and the caption \u201cBikes at the end\u201d.";
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
        std::string label;
    };
    const Case cases[] = {
        {"cut_out", R"({"spans":[{"start":2,"end":4}]})",
         "Cut stretches out: 2.0 s taken out; the video is 0:04.0 now (one undo step)." + took,
         "Cut stretches out and removed the text \u201cCHAPTER TWO\u201d and the caption \u201cBikes at the end\u201d"},
        {"keep_only", R"({"spans":[{"start":0,"end":2},{"start":4,"end":6}]})",
         "Kept the chosen parts: 2.0 s taken out; the video is 0:04.0 now (one undo step)." + took,
         "Kept the chosen parts and removed the text \u201cCHAPTER TWO\u201d and the caption \u201cBikes at the "
         "end\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const Reply r = call(c.tool, c.args);
        EXPECT_FALSE(r.error) << text(r);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(ed().editing.history.undo_steps().back().label, c.label);
        EXPECT_TRUE(ed().doc.overlays.empty());
        const auto rows = *kavro_core::json::parse(text(call("get_captions", R"({"lang":"main"})")));
        ASSERT_EQ(rows.as_array().size(), 1u) << "the caption on the gap went";
        EXPECT_EQ(rows.at(0).at("text"), bj::value("Hello there"));
        ASSERT_FALSE(call("undo").error);
        ASSERT_EQ(ed().doc.overlays.size(), 1u);
    }
    const Reply r = call("close_gaps", R"({"index":1})");
    EXPECT_FALSE(r.error) << text(r);
    EXPECT_EQ(text(r), "Closed 1 gap(s); 0 left.");
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Closed a gap");
    ASSERT_EQ(ed().doc.overlays.size(), 1u) << "the title on the gap is kept";
    EXPECT_NEAR(ed().doc.overlays.front().start, 2, 1e-6) << "where the gap closed";
    EXPECT_NEAR(ed().doc.overlays.front().end, 3, 1e-6);
    const auto rows = *kavro_core::json::parse(text(call("get_captions", R"({"lang":"main"})")));
    ASSERT_EQ(rows.as_array().size(), 2u) << "the caption on the gap is kept";
    EXPECT_EQ(rows.at(1).at("text"), bj::value("Bikes at the end"));
    EXPECT_NEAR(rows.at(1).at("start").to_number<double>(), 2, 1e-6);
    EXPECT_NEAR(rows.at(1).at("end").to_number<double>(), 3.4, 1e-6);
}

// A text asked for near the end of an own video starts where it was asked for when nothing is there: it runs past
// the pictures, over the room the video keeps for it, rather than being pulled back by its length.
TEST_F(McpApp, ATextAskedForNearTheEndStartsThere) {
    open();
    ASSERT_NEAR(ed().length(), 6, 1e-6);
    const Reply r = call("add_text", R"({"text":"The end","at":5.8})");
    ASSERT_FALSE(r.error) << text(r);
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_NEAR(ed().doc.overlays.front().start, 5.8, 1e-6);
    EXPECT_NEAR(ed().doc.overlays.front().end, 10.8, 1e-6);
    EXPECT_NE(text(r).find("(0:05.8\u20130:10.8)"), std::string::npos) << text(r);
    EXPECT_NEAR(ed().length(), 10.8, 1e-6) << "the video keeps room for the text after its pictures";
}

// cut_out takes stretches out of every track by one rule: at any frame time, over a song, with what holds a stretch
// named in the answer. close_gaps closes a gap inside the track as a ripple Delete would: the song (Music does not
// follow) stays whole, the gap counts as closed, and the black left after the pictures under the song is said.
TEST_F(McpApp, CutOutAndCloseGapsCutEveryTrackByOneRule) {
    open();
    ASSERT_NEAR(ed().length(), 6, 1e-6);
    const auto add_sound = [this](std::string_view id, double start, double end, std::string_view title) {
        auto clip = kavro_core::music::read_music_clip_text(
            fmt::format(R"({{"id":"{}","lane":{},"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
                        R"("url":"media/music-0123456789ab.wav","title":"{}","author":"","page":null,"license":null,)"
                        R"("duration":45}},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false}})",
                        id, ed().doc.music.size(), start, end, title));
        ASSERT_TRUE(clip.has_value());
        ASSERT_TRUE(ed().edit({.label = "Added a sound"}, [&](kavro_editor::editor::Snapshot s) {
            s.music.push_back(*clip);
            return s;
        }));
    };
    add_sound("song", 0, 6, "Song");
    const std::size_t before = steps();

    // A stretch starting at a frame time a microsecond off what the song stores.
    Reply r = call("cut_out", R"({"spans":[{"start":1.0333333,"end":2.0}]})");
    EXPECT_FALSE(r.error) << text(r);
    EXPECT_EQ(text(r),
              "Cut stretches out: 1.0 s taken out; the video is 0:05.0 now (one undo step). Shortened the sound "
              "\u201cSong\u201d.");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_NEAR(ed().length(), 6 - (2 - 31.0 / 30), 1e-6);
    EXPECT_FALSE(call("undo").error);

    // A sound whose last piece would be too short: refused, naming it, nothing changed.
    add_sound("hum", 3, 5, "Hum");
    const std::string kept = kavro_core::json::to_text(ed().doc.data());
    r = call("cut_out", R"({"spans":[{"start":3.5,"end":4.9}]})");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(
        text(r),
        "Nothing was cut: the sound \u201cHum\u201d ends too close after 0:04.90 to be cut there. Trim or move it "
        "first.");
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), kept);
    EXPECT_FALSE(call("undo").error);

    // A gap 2–4 inside the track, under the song and a text 3–4: closing it keeps the text where it closed.
    ed().editing.magnet = false;
    ASSERT_FALSE(call("select", R"({"kind":"cut","index":1})").error);
    ASSERT_FALSE(call("run_action", R"({"id":"delete"})").error);
    ASSERT_FALSE(call("add_text", R"({"text":"Hello","at":3,"length":1})").error);
    ASSERT_TRUE(kavro_core::model::is_gap(ed().doc.project.items[1]));
    r = call("close_gaps", R"({"index":1})");
    EXPECT_FALSE(r.error) << text(r);
    EXPECT_EQ(text(r),
              "Closed 1 gap(s); 1 left. Left the sound \u201cSong\u201d past the pictures\u2019 end, over 2 s of "
              "black.");
    EXPECT_NEAR(ed().length(), 6, 1e-6) << "the song stays whole";
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_NEAR(ed().doc.overlays.front().start, 2, 1e-6);
    EXPECT_NEAR(ed().doc.overlays.front().end, 3, 1e-6);
    ASSERT_EQ(ed().doc.music.size(), 1u);
    EXPECT_NEAR(ed().doc.music.front().start, 0, 1e-6);
    EXPECT_NEAR(ed().doc.music.front().end, 6, 1e-6);
}

// Cuts whose ends lie off the frame grid (a 29.97 fps camera's in a 30 fps project): keeping one cut's exact
// times as the timeline gives them cuts the pictures where it cuts the text, and the answer says what left them.
// Cutting the whole video out is refused as keeping it all is, and nothing changes.
TEST_F(McpApp, CutOutAndKeepOnlyCutThePicturesAndSayWhatLeftThem) {
    open();
    ASSERT_EQ(ed().doc.project.items.size(), 3u);
    ASSERT_TRUE(ed().edit({.label = "Off the grid"}, [](kavro_editor::editor::Snapshot s) {
        const double edges[] = {0, 2.01, 4.02, 6.03};
        for (std::size_t i = 0; i < 3; ++i) {
            auto item = s.items[i];
            item.start = edges[i];
            item.end = edges[i + 1];
            s.items.set(i, std::move(item));
        }
        return s;
    }));
    ASSERT_NEAR(ed().length(), 6.03, 1e-6);
    ASSERT_FALSE(call("add_text", R"({"text":"Hello","at":3,"length":0.5})").error);
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    const std::string kept = kavro_core::json::to_text(ed().doc.data());

    for (const Refusal& c : {Refusal{"cut_out", R"({"spans":[{"start":0,"end":6.03}]})",
                                     "Nothing was cut: the stretches cover the whole video (0:00.0\u20130:06.0), "
                                     "which would leave nothing."},
                             Refusal{"cut_out", R"({"spans":[{"start":-1,"end":3},{"start":3,"end":6.02}]})",
                                     "Nothing was cut: the stretches cover the whole video (0:00.0\u20130:06.0), "
                                     "which would leave nothing."},
                             Refusal{"keep_only", R"({"spans":[{"start":0,"end":6.03}]})",
                                     "Nothing was cut: the parts to keep cover the whole video "
                                     "(0:00.0\u20130:06.0)."}}) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const std::size_t before = steps();
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), kept);
    }

    const Reply r = call("keep_only", R"({"spans":[{"start":2.01,"end":4.02}]})");
    EXPECT_FALSE(r.error) << text(r);
    EXPECT_EQ(text(r), "Kept the chosen parts: 4.0 s taken out; the video is 0:02.0 now (one undo step).");
    ASSERT_EQ(ed().doc.project.items.size(), 1u) << "the pictures of the other cuts went with the rest";
    EXPECT_NEAR(ed().length(), 2.01, 1e-6);
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_NEAR(ed().doc.overlays.front().start, 3 - 2.01, 1e-6) << "the text stays over the same picture";
}

// With the settings sheet open every call is answered: the reports say the sheet is open, the tools that would
// act on the window or the screen refuse with one sentence and nothing changes, the rest work as always.
TEST_F(McpApp, CallsAreAnsweredWhileTheSettingsSheetIsOpen) {
    open();
    app->sheets().open_settings(1);
    window.frame(*this);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    const std::size_t tab = ed().left_tab;

    const Reply state = call("get_state");
    ASSERT_FALSE(state.error) << text(state);
    const auto report = *kavro_core::json::parse(text(state));
    EXPECT_EQ(report.at("settings_open"), bj::value(true));
    EXPECT_EQ(report.at("project").at("id"), bj::value("trip-1"));

    const std::string refused = "Settings are open in Kavro; AI apps can't use Settings. Ask the person to close them.";
    struct Case {
        const char* tool;
        const char* args;
        bool error;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"click", R"({"label":"Audio"})", true, refused},
        {"drag", R"({"from_x":10,"from_y":10,"to_x":200,"to_y":200})", true, refused},
        {"scroll", R"({"x":100,"y":100,"dy":-300})", true, refused},
        {"type_text", R"({"text":"hello"})", true, refused},
        {"press_key", R"({"key":"B","modifiers":["cmd"]})", true, refused},
        {"start_screen_recording", R"({"id":0})", true, refused},
        {"stop_screen_recording", "{}", true, refused},
        {"get_timeline", "{}", false, ""},
        {"list_timelines", "{}", false, ""},
        {"nope", "{}", true, "Unknown tool nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_EQ(r.error, c.error) << text(r);
        if (!c.said.empty()) {
            EXPECT_EQ(text(r), c.said);
        }
        for (int i = 0; i < 5; ++i) {
            window.frame(*this);
        }
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
        EXPECT_EQ(ed().left_tab, tab);
        EXPECT_TRUE(app->sheets().settings_page().has_value());
    }
    EXPECT_EQ(app->mcp().hub().shared()->queued(), 0u);

    // No account signed in is said first, as it is with the sheet closed.
    auto& account = *app->account_ui();
    const auto signed_in = account.state;
    account.state = kavro_net::account::AccountState{kavro_net::account::SignedOut{}};
    EXPECT_EQ(text(call("click", R"({"label":"Audio"})")), "Kavro isn't signed in.");
    account.state = signed_in;

    // Once the sheet closes the report says so and the same input acts.
    app->settings_sheet().close();
    window.frame(*this);
    EXPECT_EQ(kavro_core::json::parse(text(call("get_state")))->at("settings_open"), bj::value(false));
    ASSERT_FALSE(call("set_playhead", R"({"seconds":3})").error);
    const Reply split = call("press_key", R"({"key":"B","modifiers":["cmd"],"see":false})");
    EXPECT_FALSE(split.error) << text(split);
    EXPECT_EQ(steps(), before + 1);
}

// The confirmation box holds no call back either: a call is answered while it waits for the person.
TEST_F(McpApp, CallsAreAnsweredWhileTheConfirmationBoxIsOpen) {
    app->home_ui().confirm = kavro_editor::app::confirm::EmptyTrash{};
    window.frame(*this);
    const Reply state = call("get_state");
    ASSERT_FALSE(state.error) << text(state);
    EXPECT_EQ(kavro_core::json::parse(text(state))->at("settings_open"), bj::value(false));
    EXPECT_TRUE(app->home_ui().confirm.has_value()) << "the box waits for the person, not for the call";
}

}  // namespace

// The input tools play their steps into the window as its own input, one a frame: the widgets see a click, a
// drag, a key and typed text as the person's, and the answer comes once the window shows the result.
TEST_F(McpApp, InputToolsActOnTheWindowAsItsOwnInputDoes) {
    open();
    const Reply parts = call("get_ui", R"({"filter":"audio"})");
    ASSERT_FALSE(parts.error) << text(parts);
    EXPECT_NE(text(parts).find("Button \"Audio\" @ x"), std::string::npos) << text(parts);
    EXPECT_EQ(text(call("get_ui", R"({"filter":"no part is called this"})")), "Nothing matches.");

    ASSERT_FALSE(call("set_playhead", R"({"seconds":3})").error);
    const std::size_t before = steps();
    const float edge_height = ed().timeline_height.value_or(0);
    struct Case {
        const char* tool;
        std::string args;
        std::function<bool()> happened;
    };
    const auto edge = app->mcp().plugin().parts();
    ASSERT_TRUE(edge);
    const auto tl_edge =
        std::find_if(edge->begin(), edge->end(), [](const auto& p) { return p.label == "ed-tl-edge"; });
    ASSERT_NE(tl_edge, edge->end());
    const float ex = (tl_edge->left + tl_edge->right) / 2;
    const float ey = (tl_edge->top + tl_edge->bottom) / 2;
    const std::vector<Case> cases = {
        {"click", R"({"label":"Audio","see":false})", [&] { return ed().left_tab == 1; }},
        {"click", R"({"label":"media","see":false})", [&] { return ed().left_tab == 0; }},
        {"press_key", R"({"key":"B","modifiers":["cmd"],"see":false})",
         [&] { return steps() == before + 1 && ed().doc.project.items.size() == 4; }},
        {"drag", fmt::format(R"({{"from_x":{},"from_y":{},"to_x":{},"to_y":{},"see":false}})", ex, ey, ex, ey - 100),
         [&] { return ed().timeline_height && *ed().timeline_height > edge_height + 50; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_FALSE(r.error) << text(r);
        EXPECT_EQ(text(r), fmt::format("{} done.", c.tool));
        EXPECT_TRUE(c.happened());
        EXPECT_TRUE(app->mcp().plugin().idle()) << "answered after the last step";
    }
    const auto& pointer = app->mcp().plugin().cursor();
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->label, "Test Client");
    EXPECT_EQ(pointer->x, ex);
    EXPECT_EQ(pointer->y, ey - 100);
    EXPECT_FALSE(pointer->pressed);
    ASSERT_TRUE(pointer->key_badge);
    EXPECT_EQ(pointer->key_badge->first, "Ctrl+B");
}

TEST_F(McpApp, TypedTextReachesTheFieldThatHasTheFocus) {
    open();
    ASSERT_FALSE(call("get_ui").error);
    ASSERT_FALSE(call("click", R"({"label":"Audio","see":false})").error);
    const Reply fields = call("get_ui", R"({"filter":"search"})");
    ASSERT_NE(text(fields).find("TextInput"), std::string::npos) << text(fields);
    const auto line_start = text(fields).find("TextInput \"");
    const auto label_end = text(fields).find('"', line_start + 11);
    const std::string label = text(fields).substr(line_start + 11, label_end - line_start - 11);
    ASSERT_FALSE(call("click", fmt::format(R"({{"label":"{}","see":false}})", label)).error);
    // More than one chunk of typing: the characters arrive in order over several frames.
    const Reply typed = call("type_text", R"({"text":"rain on a tin roof at night"})");
    ASSERT_FALSE(typed.error) << text(typed);
    const auto& audio = ed().audio_ui;
    EXPECT_TRUE(audio.text[0] == "rain on a tin roof at night" ||
                audio.library_text[0] == "rain on a tin roof at night")
        << text(fields);
}

TEST_F(McpApp, InputAnswersCarryThePictureOfTheWindowAfterIt) {
    open();
    window.screenshot = kavro_os::window::Image{1280, 800, std::vector<std::uint8_t>(1280 * 800 * 4, 90)};
    const Reply r = call("click", R"({"x":20,"y":20})");
    ASSERT_FALSE(r.error) << text(r);
    ASSERT_EQ(r.content.size(), 2u);
    EXPECT_EQ(text(r), "click done. The window now (1280 \u00d7 800, one pixel a point).");
    EXPECT_EQ(r.content.at(1).at("mimeType"), bj::value("image/jpeg"));
    window.screenshot = kavro_os::window::Image{1440, 940, std::vector<std::uint8_t>(1440 * 940 * 4, 90)};
    EXPECT_EQ(text(call("press_key", R"({"key":"Escape"})")),
              "press_key done. The window now (1280 \u00d7 836: multiply coordinates by 1.125 for click).");
    EXPECT_EQ(text(call("press_key", R"({"key":"Escape","see_width":100})")),
              "see_width: 100 is not taken (from 320 to 4000).");
    const Reply narrow = call("press_key", R"({"key":"Escape","see_width":320})");
    EXPECT_EQ(text(narrow),
              "press_key done. The window now (320 \u00d7 209: multiply coordinates by 4.500 for click).");
    window.screenshot = {};
    EXPECT_EQ(call("press_key", R"({"key":"Escape"})").content.size(), 1u) << "no picture: the words alone";
}

TEST_F(McpApp, InputThatMakesNoStepsIsRefusedWithOneSentence) {
    open();
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"click", R"({"label":"Audio"})", "The screen's parts aren't known yet: call get_ui first."},
        {"click", R"({"x":-1,"y":10})", "(-1, 10) is outside the window (1440 \u00d7 940)."},
        {"click", R"({"x":10})", "Give x and y (points, as on the screenshot)."},
        {"drag", R"({"from_x":10,"from_y":10,"to_x":5000,"to_y":10})",
         "(5000, 10) is outside the window (1440 \u00d7 940)."},
        {"scroll", R"({"dy":40})", "x: missing."},
        {"type_text", R"({"text":""})", "Nothing to type."},
        {"press_key", R"({"key":"space"})", "No key named \u201cspace\u201d."},
        {"press_key", "{}", "key: missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_TRUE(app->mcp().plugin().idle()) << "nothing queued";
    }
    ASSERT_FALSE(call("get_ui").error);
    EXPECT_EQ(text(call("click", R"({"label":"Audio","index":5})")),
              "No part labelled \"Audio\" on the screen now (get_ui).");
}

// The replay hands the window one step a frame; the GUI toolkit sees each in the frame after, and a key held for
// the steps is let go one frame after the last, so the last step still lands with it held.
TEST(McpReplay, PlaysOneStepAFrameAndLetsHeldKeysGoAfterTheLast) {
    struct Probe : kavro_os::window::App {
        kavro_editor::mcp::plugin::McpPlugin plugin;
        struct Seen {
            float x, y;
            bool down, ctrl;
        };
        std::vector<Seen> seen;
        void frame(kavro_os::window::Context& ctx) override {
            const ImGuiIO& io = ImGui::GetIO();
            seen.push_back({io.MousePos.x, io.MousePos.y, io.MouseDown[0], io.KeyCtrl});
            plugin.input_hook(ctx, "");
        }
        void on_exit() override {}
        kavro_os::window::ClearColor clear_color() const override { return {}; }
    } probe;
    kavro_os::window::Headless window{400, 300};
    using kavro_editor::mcp::InputEvent;
    const kavro_editor::mcp::Held ctrl{.ctrl = true};
    const auto ev = [](InputEvent::Kind kind) { return InputEvent{kind, 10, 20, 0, {}}; };
    probe.plugin.queue({{{ev(InputEvent::Kind::Move)}, ctrl},
                        {{ev(InputEvent::Kind::Press)}, ctrl},
                        {{ev(InputEvent::Kind::Release)}, ctrl}});
    for (int i = 0; i < 6; ++i) {
        window.frame(probe);
        if (i < 3) {
            EXPECT_EQ(window.last_repaint_request, std::chrono::milliseconds(0)) << "the next step comes at once";
        }
    }
    ASSERT_EQ(probe.seen.size(), 6u);
    EXPECT_FALSE(probe.seen[1].down);
    EXPECT_EQ(probe.seen[1].x, 10);
    EXPECT_EQ(probe.seen[1].y, 20);
    EXPECT_TRUE(probe.seen[1].ctrl);
    EXPECT_TRUE(probe.seen[2].down);
    EXPECT_FALSE(probe.seen[3].down);
    EXPECT_TRUE(probe.seen[3].ctrl) << "still held when the release lands";
    EXPECT_FALSE(probe.seen[4].ctrl) << "let go in the frame after";
    EXPECT_TRUE(probe.plugin.idle());
    ASSERT_TRUE(probe.plugin.cursor());
    EXPECT_EQ(probe.plugin.cursor()->label, "AI");
    EXPECT_FALSE(probe.plugin.cursor()->pressed);
    ASSERT_TRUE(probe.plugin.cursor()->pressed_at);
}

TEST_F(McpApp, LibraryTransitionsAreListedAndOneGoesOnACutPointInOneStep) {
    open();
    const auto listed = kavro_core::json::parse(text(call("list_library", R"({"kind":"transition","limit":1})")));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->at("items").as_array().size(), 1u);
    EXPECT_GT(listed->at("of").to_number<double>(), 1);
    const auto& first = listed->at("items").at(0);
    const std::string id(first.at("id").as_string());
    const std::string name(first.at("name").as_string());
    EXPECT_EQ(first.at("kept"), bj::value(true));
    const auto searched = *kavro_core::json::parse(
        text(call("list_library", fmt::format(R"({{"kind":"transition","search":"{}"}})", name))));
    EXPECT_GE(searched.at("found").to_number<double>(), 1);

    const std::size_t before = steps();
    const Reply put = call("apply_transition", fmt::format(R"({{"name":"{}","cut_point":1,"seconds":0.8}})", name));
    ASSERT_FALSE(put.error) << text(put);
    EXPECT_EQ(text(put), fmt::format("{} on cut point 1 \u2192 2 (0.8 s).", name));
    EXPECT_EQ(steps(), before + 1) << "the transition and its length are one step";
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, fmt::format("{} on cut point 1 \u2192 2", name));
    const auto on = kavro_core::edits::transitions::CutTransition::of(ed().doc.project.items.at(1));
    ASSERT_TRUE(on);
    EXPECT_EQ(on->type, id);
    ASSERT_FALSE(call("undo").error);
    EXPECT_FALSE(kavro_core::edits::transitions::CutTransition::of(ed().doc.project.items.at(1)));

    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    struct Case {
        const char* tool;
        std::string args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"apply_transition", R"({"name":"no such thing at all"})",
         "No transition named \u201cno such thing at all\u201d \u2014 list_library (kind transition) gives the names."},
        {"apply_transition", fmt::format(R"({{"name":"{}","cut_point":0}})", name),
         "cut_point: 0 is not taken (from 1 to 4294967295)."},
        {"apply_transition", fmt::format(R"({{"name":"{}","cut_point":9}})", name),
         "cut_point is 1 \u2026 2 (between cut index N-1 and N)."},
        // An empty name names no transition: before, the first of the list was taken for it.
        {"apply_transition", R"({"name":"","cut_point":1})",
         "name: \u201c\u201d is not taken (a text that isn\u2019t empty, without control characters)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
}

namespace {

// One engine effect preset installed while a test runs.
struct RingPreset {
    RingPreset() {
        kavro_core::library::Library lib;
        lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
            *kavro_core::library::kept_item_of(*kavro_core::json::parse(
                R"({"kind": "effect", "name": "Red ring", "appId": "qm:red-ring", "data": {"preset": {
                   "id": "red-ring", "category": "light", "layers": [{"use": "vignette", "with": {"amount": 1}}],
                   "controls": [{"key": "amount", "targets": [{"layer": 0, "param": "amount"}]}]}}})"))));
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    }
    RingPreset(const RingPreset&) = delete;
    RingPreset& operator=(const RingPreset&) = delete;
    ~RingPreset() { kavro_qm::library::set_library(nullptr); }
};

}  // namespace

TEST_F(McpApp, EffectsAndFiltersGoOnAsTheirTilesPutThemInOneStepEach) {
    RingPreset ring;
    open();
    const auto effects = *kavro_core::json::parse(text(call("list_library", R"({"kind":"effect","search":"ring"})")));
    ASSERT_EQ(effects.at("found"), bj::value(1));
    EXPECT_EQ(effects.at("items").at(0).at("id"), bj::value("qm:red-ring"));
    const auto filters = *kavro_core::json::parse(text(call("list_library", R"({"kind":"filter","limit":1000})")));
    EXPECT_EQ(filters.at("items").at(0).at("id"), bj::value("kavro:warm"));
    EXPECT_GE(filters.at("of").to_number<double>(), 13);

    std::size_t before = steps();
    const Reply effect = call("apply_effect", R"({"name":"Red ring","at":1,"length":2})");
    ASSERT_FALSE(effect.error) << text(effect);
    ASSERT_EQ(ed().doc.effects.size(), 1u);
    const auto& clip = ed().doc.effects.front();
    EXPECT_EQ(text(effect), fmt::format("Added Red ring as effect {} (0:01.0\u20130:03.0).", clip.id));
    EXPECT_EQ(steps(), before + 1) << "the clip and its length are one step";
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Added Red ring");

    before = steps();
    const Reply filter = call("apply_filter", R"({"name":"warm","cut":1})");
    ASSERT_FALSE(filter.error) << text(filter);
    EXPECT_EQ(text(filter), "Warm is on it.");
    EXPECT_EQ(steps(), before + 1);
    const auto on = kavro_core::filter::filter_of(ed().doc.project.items.at(1).extra.get());
    ASSERT_TRUE(on);
    EXPECT_EQ(on->id, "kavro:warm");
    EXPECT_EQ(text(call("apply_filter", R"({"name":"kavro:warm","cut":1})")), "Warm is on it.");
    EXPECT_EQ(steps(), before + 1) << "a filter already on the clip is no new step";

    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::vector<Refusal> cases = {
        {"apply_effect", R"({"name":"no such effect"})",
         "No effect named \u201cno such effect\u201d \u2014 list_library (kind effect) gives the names."},
        {"apply_filter", R"({"name":"no such look"})",
         "No filter named \u201cno such look\u201d \u2014 list_library (kind filter) gives the names."},
        {"apply_filter", R"({"name":"","cut":1})",
         "name: \u201c\u201d is not taken (a text that isn\u2019t empty, without control characters)."},
        {"apply_effect", R"({"name":" "})",
         "name: \u201c \u201d is not taken (a text that isn\u2019t empty, without control characters)."},
        {"apply_filter", R"({"name":"Cool","cut":9})", "No picture at cut index 9 (get_timeline)."},
        {"apply_filter", R"({"name":"Cool","layer":"nope"})", "No layer nope (get_timeline)."},
        // A word is read as listed, whatever its case: before, "Music" passed the check to be refused by the tool.
        {"list_library", R"({"kind":"Music"})",
         "The Kavro library's music and sounds show once Kavro is signed in and online (add_music takes a file's "
         "path too)."},
        {"list_library", R"({"kind":"music"})",
         "The Kavro library's music and sounds show once Kavro is signed in and online (add_music takes a file's "
         "path too)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
}

// A length or start past where a clip may go is taken at that end, and the answer says so in a sentence naming the
// value and what was taken; a value that fits is taken unsaid. Before, a text stopped at the latest end unsaid, an
// effect kept its first 3 s (its length refused by the edit unsaid) and a song moved to the video's end unsaid.
TEST_F(McpApp, AValueTakenAtTheLatestEndIsSaid) {
    RingPreset ring;
    const fs::path own =
        support::ffmpeg(root.path(), "own.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=2", "-c:a", "pcm_s16le"});
    open();
    ASSERT_NEAR(ed().length(), 6, 1e-6);
    struct Case {
        std::string tool;
        std::string args;
        double start;
        double end;
        std::string said;  ///< what follows the answer's first sentence
    };
    const std::string song = fmt::format(R"("path":"{}")", own.string());
    const std::vector<Case> cases = {
        {"add_text", R"({"text":"Long","at":1,"length":35999.9})", 1, 36000,
         " length: 35999.9 s would run past the latest end (600:00.0); the text ends there, 35999.0 s long."},
        {"add_text", R"({"text":"Long","at":1,"length":35999})", 1, 36000, ""},
        {"apply_effect", R"({"name":"Red ring","at":1,"length":35999.9})", 1, 36000,
         " length: 35999.9 s would run past the latest end (600:00.0); the effect ends there, 35999.0 s long."},
        {"apply_effect", R"({"name":"Red ring","at":1,"length":36000})", 1, 36000,
         " length: 36000 s would run past the latest end (600:00.0); the effect ends there, 35999.0 s long."},
        {"apply_effect", R"({"name":"Red ring","at":1,"length":35999})", 1, 36000, ""},
        // A sound goes on the frame shown at its start: the last one, at the video's end.
        {"add_music", "{" + song + R"(,"at":35999.9})", 6 - 1.0 / 30, 8 - 1.0 / 30,
         " at: 35999.9 s is past the video's end (0:06.0); the music clip starts on its last frame."},
        {"add_music", "{" + song + R"(,"at":6})", 6 - 1.0 / 30, 8 - 1.0 / 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.args);
        const std::size_t before = steps();
        const Reply r = call(c.tool, c.args);
        ASSERT_FALSE(r.error) << text(r);
        EXPECT_EQ(steps(), before + 1);
        const std::string answer = text(r);
        const std::size_t first = answer.find("). ");
        EXPECT_EQ(first == std::string::npos ? std::string() : answer.substr(first + 2), c.said) << answer;
        const auto span = [&](const auto& list) {
            return list.empty() ? std::pair(-1.0, -1.0) : std::pair(list.back().start, list.back().end);
        };
        const auto [start, end] = c.tool == "add_text"       ? span(ed().doc.overlays)
                                  : c.tool == "apply_effect" ? span(ed().doc.effects)
                                                             : span(ed().doc.music);
        EXPECT_NEAR(start, c.start, 1e-5);
        EXPECT_NEAR(end, c.end, 1e-5);
        ASSERT_FALSE(call("undo").error);
        EXPECT_EQ(steps(), before);
    }
}

// A speed change of a cut squeezes the caption over it: the answer and the step name it. Deleting a text names it by
// its words.
TEST_F(McpApp, ASpeedChangeAndADeleteNameWhatTheyChanged) {
    // The second cut is a video, whose speed can change.
    std::string saved = editor_fixture::saved_project("speed-1", "Speed", "own", 3, [](int) { return false; }, {});
    const std::string picture = R"({"id":"c1","kind":"image","pexelsId":0,"sourceUrl":""})";
    ASSERT_NE(saved.find(picture), std::string::npos);
    saved.replace(saved.find(picture), picture.size(),
                  R"({"id":"c1","kind":"video","source":"local","localPath":"media/clip.mp4","durationSeconds":20,)"
                  R"("pexelsId":0,"sourceUrl":""})");
    editor_fixture::write_project(root / "projects", "speed-1", saved);
    fs::create_directories(root / "projects" / "speed-1" / "media");
    std::ofstream(root / "projects" / "speed-1" / "media" / "clip.mp4") << "x";
    open("speed-1");
    const std::vector<kavro_editor::editor::captions::Cue> cues = {{2.5, 3.5, "Over the middle"}};
    ASSERT_TRUE(kavro_editor::editor::captions::import_cues(ed(), 0, cues));
    const Reply sped = call("set_clip", R"({"cut":1,"speed":2})");
    ASSERT_FALSE(sped.error) << text(sped);
    EXPECT_EQ(text(sped), "Changed cut 2: speed 2\u00d7. Squeezed the caption \u201cOver the middle\u201d.");
    EXPECT_EQ(ed().editing.history.undo_steps().back().label,
              "Changed cut 2 and squeezed the caption \u201cOver the middle\u201d");
    ASSERT_FALSE(call("undo").error);

    const Reply added = call("add_text", R"({"text":"T1","at":1,"length":1})");
    ASSERT_FALSE(added.error) << text(added);
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    ASSERT_FALSE(call("select", fmt::format(R"({{"kind":"overlay","id":"{}"}})", ed().doc.overlays.front().id)).error);
    const Reply deleted = call("run_action", R"({"id":"delete"})");
    EXPECT_EQ(text(deleted), "Done: Deleted the text \u201cT1\u201d.");
    EXPECT_TRUE(ed().doc.overlays.empty());
}

// An effect that this computer does not keep is asked of the library as its tile's click does; with no library
// service running (nobody signed in to the maker's server) the editor says it isn't downloaded, and the tool answers
// with that sentence at once, the project unchanged.
TEST_F(McpApp, AnItemNotOnThisComputerIsAskedForAndItsRefusalSaid) {
    RingPreset ring;
    const auto folder = root / "data" / "library";
    fs::create_directories(folder);
    std::ofstream(folder / "index.json") << R"({"items": [
        {"id": "a", "kind": "effect", "appId": "qm:red-ring"},
        {"id": "b", "kind": "effect", "appId": "qm:far-away", "name": "Far away", "group": "light"}]})";
    open();
    const auto effects = *kavro_core::json::parse(text(call("list_library", R"({"kind":"effect","search":"far"})")));
    ASSERT_EQ(effects.at("found"), bj::value(1));
    EXPECT_EQ(effects.at("items").at(0).at("kept"), bj::value(false));
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    const Reply r = call("apply_effect", R"({"name":"Far away","at":1})");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(text(r), "\u201cFar away\u201d isn\u2019t downloaded on this computer yet.");
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    EXPECT_EQ(steps(), before);
}

TEST_F(McpApp, ClipAndCaptionChangesAreOneStepEachAndValuesPastTheirEndsRefused) {
    open();
    std::size_t before = steps();
    const Reply changed = call("set_clip", R"({"cut":0,"opacity":40,"scale":150,"rotate":370,"x":0.25})");
    ASSERT_FALSE(changed.error) << text(changed);
    EXPECT_EQ(text(changed), "Changed cut 1: opacity 40 %, scale 150 %, turned 370\u00b0, at (0.25, 0.00).");
    EXPECT_EQ(steps(), before + 1) << "opacity and the box are one step";
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Changed cut 1");
    const auto box = ed().box_now(kavro_editor::editor::details::Cut{0});
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->scale, 1.5);
    EXPECT_DOUBLE_EQ(box->x, 0.25);
    ASSERT_FALSE(call("undo").error);
    EXPECT_EQ(steps(), before);

    const auto shown = [&] { return kavro_editor::editor::captions::settings_of(ed(), 0); };
    before = steps();
    const Reply low = call("set_captions", R"({"on":true,"y":95,"size":2,"text_color":" #ffcc00 "})");
    ASSERT_FALSE(low.error) << text(low);
    EXPECT_EQ(shown().y, std::optional(95.0));
    EXPECT_EQ(shown().size, std::optional(2.0));
    EXPECT_EQ(shown().text_color, std::optional<std::string>("#ffcc00"));
    EXPECT_TRUE(shown().on);
    EXPECT_EQ(text(low),
              fmt::format("Captions on \u2014 style {}, at 95 % from the top, size 2.00.", shown().template_id));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Captions (AI)");
    ASSERT_FALSE(call("set_captions", R"({"y":5,"size":0.5})").error);
    EXPECT_EQ(shown().y, std::optional(5.0));
    EXPECT_EQ(shown().size, std::optional(0.5));

    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::vector<Refusal> cases = {
        {"set_clip", R"({"opacity":20})", "Give cut (index), layer (id) or music (id)."},
        {"set_clip", R"({"cut":9,"opacity":20})", "No cut at index 9 (get_timeline)."},
        {"set_clip", R"({"layer":"zz","opacity":20})", "No layer zz (get_timeline)."},
        {"set_clip", R"({"music":"m1"})", "A music clip takes volume (dB)."},
        {"set_clip", R"({"music":"m1","volume":-3})", "No music clip m1 (get_timeline)."},
        {"set_captions", R"({"style":"no such style"})",
         "No caption named \u201cno such style\u201d \u2014 list_library (kind caption) gives the names."},
        // Past the ends the captions take: before, 120 and 3 were taken as 95 and 2.
        {"set_captions", R"({"y":120})", "y: 120 is not taken (from 5 to 95)."},
        {"set_captions", R"({"size":0.1})", "size: 0.1 is not taken (from 0.5 to 2)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
    const Reply still = call("set_clip", R"({"cut":2,"speed":2})");
    EXPECT_FALSE(still.error);
    EXPECT_EQ(text(still), "Nothing changed on cut 3 (the same values, or the project is read only).");
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
}

// A path that names no file is named for what it is, by the same sentence whichever tool was given it, and nothing
// is added: before, add_music called a pipe, a link to a device, a loop of links and a folder "Not found", and
// import_files called a loop "Not found" and an empty path "Not found on this computer: .".
TEST_F(McpApp, APathThatIsNoFileIsNamedForWhatItIsByEveryToolTakingOne) {
    const fs::path& d = root.path();
    fs::create_directories(d / "folder");
    ASSERT_EQ(::mkfifo((d / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", d / "zero.wav");
    fs::create_symlink(d / "loop-b.wav", d / "loop-a.wav");
    fs::create_symlink(d / "loop-a.wav", d / "loop-b.wav");
    // A file this process may not read: one without permissions, or, for root (whom permissions don't stop), a
    // kernel setting that is written only (every Linux has this one).
    fs::path unreadable = "/proc/sys/vm/drop_caches";
    if (::geteuid() != 0) {
        unreadable = d / "locked.wav";
        std::ofstream(unreadable) << "RIFF";
        fs::permissions(unreadable, fs::perms::none);
    }
    open();
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    struct Case {
        fs::path path;
        std::string said;
    };
    // Paths are named whole, however deep the temporary folder lies.
    const auto q = [](const fs::path& p) { return p.string(); };
    const fs::path long_name = d / (std::string(260, 'n') + ".wav");
    const std::vector<Case> cases = {
        {d / "missing.wav", fmt::format("Not found on this computer: {}.", q(d / "missing.wav"))},
        {"", "An empty path names no file: give each file's full path on this computer."},
        {d / "folder", fmt::format("{} is a folder: name the files in it.", q(d / "folder"))},
        {d / "pipe.wav", fmt::format("Not a file but a pipe, socket or device: {}.", q(d / "pipe.wav"))},
        {"/dev/null", "Not a file but a pipe, socket or device: /dev/null."},
        {d / "zero.wav", fmt::format("A link to a pipe, socket or device, not to a file: {}.", q(d / "zero.wav"))},
        {d / "loop-a.wav", fmt::format("Links that go round in a loop and reach no file: {}.", q(d / "loop-a.wav"))},
        {long_name, fmt::format("A name or path too long for this computer to open: {}.", q(long_name))},
        {unreadable, fmt::format("Can't be read on this computer: {}.", q(unreadable))},
        // Read from the editor's own working folder, which the caller can't know.
        {"media/tone.wav", "Not a full path: media/tone.wav \u2014 give each file's full path on this computer."},
    };
    for (const auto& c : cases) {
        for (const bool import : {true, false}) {
            const std::string args =
                import ? kavro_core::json::to_text(bj::value(bj::object{{"paths", bj::array{c.path.string()}}}))
                       : kavro_core::json::to_text(bj::value(bj::object{{"path", c.path.string()}}));
            const char* tool = import ? "import_files" : "add_music";
            SCOPED_TRACE(fmt::format("{} {}", tool, args));
            const Reply r = call(tool, args);
            EXPECT_TRUE(r.error);
            EXPECT_EQ(text(r), c.said);
            EXPECT_EQ(steps(), before);
            EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
        }
    }
    // Given all at once with a file, each is named under what it is in one answer, and the file is not added.
    const fs::path voice = support::ffmpeg(
        d, "voice.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-c:a", "pcm_s16le"});
    bj::array all{voice.string()};
    for (const auto& c : cases) all.emplace_back(c.path.string());
    all.emplace_back((d / "gone.wav").string());
    const Reply r = call("import_files", kavro_core::json::to_text(bj::value(bj::object{{"paths", all}})));
    EXPECT_TRUE(r.error);
    EXPECT_EQ(text(r),
              fmt::format("Not a full path: media/tone.wav \u2014 give each file's full path on this computer. An "
                          "empty path names no file: give each file's full path on this computer. Not found on "
                          "this computer: {}, {}. {} is a folder: name the files in it. Not a file but a pipe, socket "
                          "or device: {}, /dev/null. A link to a pipe, socket or device, not to a file: {}. Links "
                          "that go round in a loop and reach no file: {}. A name or path too long for this computer to "
                          "open: {}. Can't be read on this computer: {}. Nothing was added: {} can be read but was "
                          "left out too.",
                          q(d / "missing.wav"), q(d / "gone.wav"), q(d / "folder"), q(d / "pipe.wav"),
                          q(d / "zero.wav"), q(d / "loop-a.wav"), q(long_name), q(unreadable), q(voice)));
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    // Thousands of paths that name nothing are answered in a line: the first ten named, the rest counted.
    bj::array gone;
    std::vector<std::string> named;
    for (int i = 0; i < 5000; ++i) {
        gone.emplace_back(fmt::format("/no/such/{}.wav", i));
        if (i < 10) named.push_back(fmt::format("/no/such/{}.wav", i));
    }
    const Reply many = call("import_files", kavro_core::json::to_text(bj::value(bj::object{{"paths", gone}})));
    EXPECT_TRUE(many.error);
    EXPECT_EQ(text(many), fmt::format("Not found on this computer: {} and 4990 more.", fmt::join(named, ", ")));
}

namespace {

// How many files under `folder` hold exactly the bytes of `file`.
std::size_t copies_of(const fs::path& file, const fs::path& folder) {
    const auto bytes = kavro_os::read_all(file);
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        n += e.is_regular_file() && kavro_os::read_all(e.path()) == bytes ? 1 : 0;
    }
    return n;
}

}  // namespace

// A file named more than once in one call (by the same path, through a link, by another way to it) is read into the
// project once, and the answer says so: before, 200 names of one picture copied it in 200 times, each a cut.
TEST_F(McpApp, AFileNamedManyTimesInOneCallIsImportedOnce) {
    const fs::path still =
        support::ffmpeg(root.path(), "still.png", {"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"});
    const fs::path voice =
        support::ffmpeg(root.path(), "voice.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-c:a", "pcm_s16le"});
    fs::create_symlink(still, root / "link.png");
    const fs::path project = root / "projects" / "trip-1";
    open();
    bj::array paths;
    for (int i = 0; i < 198; ++i) paths.emplace_back(still.string());
    paths.emplace_back((root / "link.png").string());
    paths.emplace_back((root / "." / "still.png").string());
    paths.emplace_back(voice.string());
    paths.emplace_back(voice.string());
    const std::size_t cuts = ed().doc.project.items.size();
    const Reply r = call("import_files", kavro_core::json::to_text(bj::value(bj::object{{"paths", paths}})));
    ASSERT_FALSE(r.error) << text(r);
    EXPECT_EQ(text(r), fmt::format("Added 2 file(s) to Media; 1 on the main track. Sounds stay in Media: add_music "
                                   "with a sound's path puts it on the timeline. Each file is read once: {} was named "
                                   "200 times, {} 2 times.",
                                   still.string(), voice.string()));
    EXPECT_EQ(ed().doc.project.items.size(), cuts + 1);
    EXPECT_EQ(copies_of(still, project), 1u);
    EXPECT_EQ(copies_of(voice, project), 1u);
}

// An import is answered by what it did: a sound goes to Media alone and is a success (before, the call waited for a
// new cut, and the editor's "Imported 1 file" was sent as its failure), and when the main track was asked for the
// answer says why the sound is not on it; a picture goes to Media and the main track; files the import could not use
// are named after what was added, and are the failure when nothing was. The answer comes from the import's own
// account, not from the editor's words: before, a file not used whose name begins with "Imported" was taken for the
// editor's progress, and an import that added nothing was answered as done.
TEST_F(McpApp, AnImportSaysWhatWasReadAndWhereItWent) {
    const fs::path voice =
        support::ffmpeg(root.path(), "voice.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-c:a", "pcm_s16le"});
    const fs::path still =
        support::ffmpeg(root.path(), "still.png", {"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"});
    const fs::path broken = root / "broken.mp4";
    std::ofstream(broken) << "no video in here";
    const fs::path misleading = root / "Imported clip.mp4";
    std::ofstream(misleading) << "no video in here either";
    open();
    const std::string stays = " Sounds stay in Media: add_music with a sound's path puts it on the timeline.";
    struct Case {
        std::vector<fs::path> paths;
        std::optional<bool> to_track;
        bool error;
        std::string said;      // the answer, or how it begins when files were not used
        std::size_t cuts = 0;  // cuts added to the main track
    };
    const Case cases[] = {
        {{voice}, std::nullopt, false, "Added 1 file(s) to Media." + stays},
        {{voice}, true, false, "Added 1 file(s) to Media." + stays},
        {{voice}, false, false, "Added 1 file(s) to Media."},
        {{still}, std::nullopt, false, "Added 1 file(s) to Media; 1 on the main track.", 1},
        {{still}, false, false, "Added 1 file(s) to Media."},
        {{voice, broken}, std::nullopt, false, "Added 1 file(s) to Media." + stays + " Not used: broken.mp4: "},
        {{broken}, std::nullopt, true, "broken.mp4: "},
        {{misleading}, std::nullopt, true, "Imported clip.mp4: "},
    };
    for (const auto& c : cases) {
        bj::array paths;
        for (const auto& p : c.paths) paths.emplace_back(p.string());
        bj::object args{{"paths", std::move(paths)}};
        if (c.to_track) args["to_track"] = *c.to_track;
        const std::string sent = kavro_core::json::to_text(bj::value(args));
        SCOPED_TRACE(sent);
        const std::size_t cuts = ed().doc.project.items.size();
        const Reply r = call("import_files", sent);
        EXPECT_EQ(r.error, c.error) << text(r);
        EXPECT_TRUE(text(r).starts_with(c.said)) << text(r);
        EXPECT_EQ(ed().doc.project.items.size(), cuts + c.cuts);
    }
}

TEST_F(McpApp, MusicAndSoundsComeFromTheLibraryOrAFileAsOneClipEach) {
    const fs::path library = root / "data" / "library";
    fs::create_directories(library / "files");
    support::ffmpeg(library / "files", "calm.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:a", "pcm_s16le"});
    support::ffmpeg(library / "files", "hit.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=1", "-c:a", "pcm_s16le"});
    std::ofstream(library / "a-calm.json")
        << R"({"kind":"music","name":"Calm","group":"piano","appId":"mu:calm","data":{"engine":"data","id":"calm",)"
           R"("file":"files/calm.wav","type":"audio/wav","meta":{"duration":3}}})";
    std::ofstream(library / "c-hit.json")
        << R"({"kind":"sound","name":"Hit","group":"impact","data":{"engine":"data","id":"hit",)"
           R"("file":"files/hit.wav","type":"audio/wav","meta":{"duration":1}}})";
    const fs::path own =
        support::ffmpeg(root.path(), "own.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=2", "-c:a", "pcm_s16le"});
    open();
    const auto music = *kavro_core::json::parse(text(call("list_library", R"({"kind":"music"})")));
    ASSERT_EQ(music.at("found"), bj::value(1));
    EXPECT_EQ(music.at("items").at(0).at("name"), bj::value("Calm"));
    EXPECT_EQ(music.at("items").at(0).at("kept"), bj::value(true));

    struct Case {
        std::string args;
        std::string kind;
        double start;
    };
    const std::vector<Case> cases = {
        {R"({"name":"calm","at":1})", "music clip", 1},
        {R"({"name":"Hit","kind":"sound","at":0})", "sound", 0},
        {fmt::format(R"({{"path":"{}","at":2.5}})", own.string()), "music clip", 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::size_t before = steps();
        const std::size_t clips = ed().doc.music.size();
        const Reply r = call("add_music", c.args);
        ASSERT_FALSE(r.error) << text(r);
        ASSERT_EQ(ed().doc.music.size(), clips + 1);
        const auto& added = ed().doc.music.back();
        EXPECT_DOUBLE_EQ(added.start, c.start);
        EXPECT_NE(text(r).find(fmt::format(" as {} {} (", c.kind, added.id)), std::string::npos) << text(r);
        EXPECT_EQ(steps(), before + 1);
    }
    const std::string id = ed().doc.music.front().id;
    // Below the mixer's least is refused by name; before, -90 was taken as -60.
    EXPECT_EQ(text(call("set_clip", fmt::format(R"({{"id":"{}","volume":-90}})", id))),
              "volume: -90 is not taken (from -60 to 20).");
    const Reply quiet = call("set_clip", fmt::format(R"({{"id":"{}","volume":-60}})", id));
    ASSERT_FALSE(quiet.error) << text(quiet);
    EXPECT_EQ(text(quiet), fmt::format("Music {} at -60.0 dB.", id));
    EXPECT_EQ(ed().doc.music.front().volume_db, -60);

    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::vector<Refusal> refused = {
        {"add_music", R"({"path":"/no/such/file.wav"})", "Not found on this computer: /no/such/file.wav."},
        {"add_music", R"({"name":"Nothing like it"})",
         "No music named \u201cNothing like it\u201d \u2014 list_library (kind music) gives the names."},
        // A name given empty names nothing: before, the first song of the library was added in its place.
        {"add_music", R"({"name":""})",
         "name: \u201c\u201d is not taken (a text that isn\u2019t empty, without control characters)."},
        {"add_music", R"({"name":"  ","kind":"sound"})",
         "name: \u201c  \u201d is not taken (a text that isn\u2019t empty, without control characters)."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args);
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
}

// A sound file whose clip finds no room is refused with why, as the editor says it: before, the refusal was said
// on the screen and gone by the next frame, and the call waited until it ran out of time.
TEST_F(McpApp, ASoundThatFindsNoRoomIsRefusedWithWhy) {
    editor_fixture::write_project(
        root / "projects", "script-1",
        editor_fixture::saved_project("script-1", "Script", std::nullopt, 3, [](int) { return false; }, {}));
    const fs::path hit =
        support::ffmpeg(root.path(), "hit.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=2", "-c:a", "pcm_s16le"});
    ASSERT_NO_FATAL_FAILURE(open("script-1"));
    const std::pair<std::string, std::string> cases[] = {
        {fmt::format(R"({{"path":"{}","kind":"sound","at":5.8}})", hit.string()),
         "Too close to the end of the video for a sound effect."},
        {fmt::format(R"({{"path":"{}","at":5.8}})", hit.string()), "Too close to the end of the video for music."},
    };
    for (const auto& [args, said] : cases) {
        SCOPED_TRACE(args);
        const Reply r = call("add_music", args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), said);
        EXPECT_TRUE(ed().doc.music.empty());
    }
}

TEST_F(McpApp, CaptionsFromTheSpeechSayWhyWhenTheyCannotBeHeard) {
    open();
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    // The data folder holds no speech model and the hub (a stand-in here) has none: the job says it couldn't be
    // downloaded.
    kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
    ::setenv("KAVRO_CA_FILE", hub.ca_file().c_str(), 1);
    ::setenv("KAVRO_MODEL_BASE", hub.url_as("localhost", "").c_str(), 1);
    const Reply r = call("auto_captions", R"({"language":"EN"})");
    ::unsetenv("KAVRO_MODEL_BASE");
    ::unsetenv("KAVRO_CA_FILE");
    EXPECT_EQ(text(r), "The speech model couldn't be downloaded. Check the internet connection and try again.");
    EXPECT_TRUE(r.error);
    EXPECT_FALSE(text(r).empty());
    EXPECT_FALSE(ed().captions_ui.heard.busy());
    EXPECT_EQ(ed().captions_ui.heard.quality, 0) << "English without a quality listens with the fast model";
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
}

// With a speech model that hears words (the weightless test model hears made-up words out of any sound), the
// captions land as one undo step and the answer says how many words were heard, only once they are in.
TEST_F(McpApp, CaptionsFromTheSpeechLandInOneStepAndSayWhatWasHeard) {
    kavro_speech::testing::TwoCores two_cores;
    const fs::path models = root / "data" / "models" / "whisper";
    fs::create_directories(models);
    kavro_speech::testing::write_weightless_whisper(models / "ggml-base-q5_1.bin");
    std::string project = editor_fixture::small_project("talk-1", "Talk");
    const std::string first = R"("sourceUrl":"media/missing-one.mp4")";
    project.replace(project.find(first), first.size(), first + R"(,"localPath":"media/missing-one.mp4")");
    editor_fixture::write_project(root / "projects", "talk-1", project);
    const fs::path media = root / "projects" / "talk-1" / "media";
    fs::create_directories(media);
    support::ffmpeg(media, "missing-one.mp4",
                    {"-f", "lavfi", "-i", "color=c=green:size=160x90:rate=30:duration=4", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=4", "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p", "-c:a",
                     "aac", "-t", "4"});
    open("talk-1");
    // The page listens with a descriptor of this file's own size and digest: here, it is the published model.
    const std::string weights = kavro_os::read_all(models / "ggml-base-q5_1.bin").value_or("");
    auto model = kavro_net::models::WHISPER_BASE;
    model.sha256 = kavro_net::library::sha256_hex(weights);
    model.size = weights.size();
    ed().captions_ui.heard.model = model;
    const std::size_t before = steps();
    EXPECT_FALSE(kavro_editor::editor::captions::settings_of(ed(), 0).heard);

    const Reply r = call("auto_captions", R"({"language":"EN"})");
    ASSERT_FALSE(r.error) << text(r);
    const auto* done = std::get_if<kavro_editor::editor::captions::heard::Done>(&ed().captions_ui.heard.state);
    ASSERT_NE(done, nullptr) << "answered only once the listening is done";
    EXPECT_GT(done->words, 0u);
    EXPECT_EQ(text(r), fmt::format("Heard {} words (English); the captions are on (one undo step).", done->words));
    EXPECT_EQ(steps(), before + 1);
    const auto heard = kavro_editor::editor::captions::settings_of(ed(), 0).heard;
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->as_object().at("words").as_array().size(), done->words);
}

TEST_F(McpApp, WatchingTheVideoGivesItsStoryboardAndAnAccountOfEachFrame) {
    open();
    const Reply watched = call("watch_video", R"({"width":120})");
    ASSERT_FALSE(watched.error) << text(watched);
    ASSERT_EQ(watched.content.size(), 2u) << "the account and the storyboard";
    EXPECT_EQ(watched.content.at(1).at("mimeType"), bj::value("image/jpeg"));
    const std::string account = text(watched);
    EXPECT_TRUE(account.starts_with("Video \u201cTrip\u201d: 0:06.0 long, shape ")) << account;
    for (const char* line : {"1. 0:01.0 \u2014 cut 1 (picture image)", "3. 0:05.0 \u2014 cut 3 (picture image)",
                             "- cut 2 (index 1): 0:02.0\u20130:04.0 picture image",
                             "What is said: no captions yet (auto_captions hears the speech and makes them)."}) {
        EXPECT_NE(account.find(line), std::string::npos) << line << "\n" << account;
    }
    // A time past the end is shown as the end, and the frame's time says so.
    const auto asked = text(call("watch_video", R"({"times":[0, 10000]})"));
    EXPECT_NE(asked.find("1. 0:00.0 \u2014 cut 1"), std::string::npos) << asked;
    EXPECT_NE(asked.find("2. 0:06.0 \u2014 nothing"), std::string::npos) << asked;
}

// A recording's look says whether it changed, and what its schema can't say of a call is refused by name, the
// project left as it was: a zoom that ends before it starts, a background that names no gradient or wallpaper, or
// lacks what its kind needs. Before, each was answered "The recording's look is changed." with nothing changed.
TEST_F(McpApp, ARecordingsLookSaysWhetherItChangedAndRefusesWhatItCantTakeByName) {
    open();
    ASSERT_TRUE(ed().change_extra(kavro_editor::editor::details::Cut{1}, "Mark", std::nullopt,
                                  [](kavro_core::json::Object& o) { o["screen"] = kavro_core::json::Object{}; }));
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    std::string gradients;
    for (const auto& g : kavro_core::recording::screen::gradients()) {
        gradients += (gradients.empty() ? "" : ", ") + std::string(g.id);
    }
    std::string wallpapers;
    for (const auto& w : kavro_core::recording::screen::wallpapers()) {
        wallpapers += (wallpapers.empty() ? "" : ", ") + std::string(w.id);
    }
    const std::vector<Refusal> cases = {
        {"set_recording", R"({"cut":1,"zooms":[{"start":1,"end":5},{"start":4,"end":4.01}]})",
         "zooms[1]: it ends at 4.01 s, before it has lasted 0.05 s from its start at 4 s."},
        {"set_recording", R"({"cut":1,"frame":{"background":{"kind":"gradient","id":"nope"}}})",
         "frame.background.id: \u201cnope\u201d is no gradient (one of " + gradients + ")."},
        {"set_recording", R"({"cut":1,"frame":{"background":{"kind":"wallpaper","id":"nope"}}})",
         "frame.background.id: \u201cnope\u201d is no wallpaper (one of " + wallpapers + ")."},
        {"set_recording", R"({"cut":1,"frame":{"background":{"kind":"wallpaper"}}})",
         "frame.background.id: missing (a wallpaper's id for kind wallpaper)."},
        {"set_recording", R"({"cut":1,"frame":{"background":{"kind":"image"}}})",
         "frame.background.image: the picture as get_recordings gives it, with its id."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
        EXPECT_EQ(steps(), before);
    }
    const Reply same = call("set_recording", R"({"cut":1,"pointer":{"show":true}})");
    EXPECT_FALSE(same.error);
    EXPECT_EQ(text(same), "The recording's look is as asked already; nothing changed.");
    EXPECT_EQ(steps(), before);
    const Reply changed =
        call("set_recording",
             R"({"cut":1,"keys":{"show":"all"},"frame":{"background":{"kind":"color","color":" #102030 "}}})");
    EXPECT_EQ(text(changed), "The recording's look is changed.");
    EXPECT_EQ(steps(), before + 1);
    const auto look = kavro_editor::editor::screen_look::look_of(ed(), kavro_editor::editor::details::Cut{1});
    ASSERT_TRUE(look);
    EXPECT_EQ(look->keys.show, kavro_core::recording::screen::KeysMode::All);
    EXPECT_EQ(kavro_core::recording::screen::look_json(*look).at("frame").at("background").at("color"),
              bj::value("#102030"))
        << "the colour is read without the blanks around it";
}

// A word is read as its list gives it, whatever its case and the blanks around it, by the check and the tool alike:
// each call with a word cased or spaced otherwise makes the change the listed word makes. Before, the check took
// "BROWSER" and the tool read it as no device ("nothing changed"), "RING" was "the project may be read only", a
// zoom's "SPRING" and "LEFT" were stored without either, and list_library refused "TRANSITION".
TEST_F(McpApp, AWordInAnyCaseOrBlanksMakesTheChangeItsListedWordMakes) {
    open();
    ASSERT_TRUE(ed().change_extra(kavro_editor::editor::details::Cut{1}, "Mark", std::nullopt,
                                  [](kavro_core::json::Object& o) { o["screen"] = kavro_core::json::Object{}; }));
    const struct {
        const char* tool;
        const char* given;
        const char* listed;
        bool changes;  // the listed word makes a step (ring is a pointer's own click)
    } cases[] = {
        {"set_recording", R"({"cut":1,"frame":{"device":"BROWSER"}})", R"({"cut":1,"frame":{"device":"browser"}})",
         true},
        {"set_recording", R"({"cut":1,"frame":{"device":" browser "}})", R"({"cut":1,"frame":{"device":"browser"}})",
         true},
        {"set_recording", R"({"cut":1,"keys":{"show":"ALL","place":"Top"}})",
         R"({"cut":1,"keys":{"show":"all","place":"top"}})", true},
        {"set_recording", R"({"cut":1,"pointer":{"click":"RING"}})", R"({"cut":1,"pointer":{"click":"ring"}})", false},
        {"set_recording", R"({"cut":1,"pointer":{"click":"Bounce "}})", R"({"cut":1,"pointer":{"click":"bounce"}})",
         true},
        {"set_recording", R"({"cut":1,"zooms":[{"start":1,"end":2,"ease":"SPRING","tilt":"LEFT"}]})",
         R"({"cut":1,"zooms":[{"start":1,"end":2,"ease":"spring","tilt":"left"}]})", true},
        {"set_recording", R"({"cut":1,"frame":{"background":{"kind":"\tBLUR\n"}}})",
         R"({"cut":1,"frame":{"background":{"kind":"blur"}}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::size_t before = steps();
        const std::string saved = kavro_core::json::to_text(ed().doc.data());
        const Reply listed = call(c.tool, c.listed);
        ASSERT_FALSE(listed.error) << text(listed);
        EXPECT_EQ(steps(), before + (c.changes ? 1 : 0)) << text(listed);
        const std::string changed = kavro_core::json::to_text(ed().doc.data());
        if (steps() > before) {
            ASSERT_FALSE(call("undo").error);
        }
        ASSERT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
        const Reply given = call(c.tool, c.given);
        EXPECT_FALSE(given.error);
        EXPECT_EQ(text(given), text(listed));
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), changed);
        EXPECT_EQ(steps(), before + (c.changes ? 1 : 0));
        if (steps() > before) {
            ASSERT_FALSE(call("undo").error);
        }
    }
    // Words that only look: the same answer as the listed word's.
    EXPECT_EQ(text(call("list_library", R"({"kind":"TRANSITION"})")),
              text(call("list_library", R"({"kind":"transition"})")));
    EXPECT_EQ(text(call("open_tab", R"({"tab":" effects"})")), "Effects is open.");
}

// The recording tools without a recording: each refusal is its one sentence and leaves the project as it was.
TEST_F(McpApp, RecordingToolsRefuseWithTheirSentencesAndChangeNothing) {
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
    };
    for (const char* tool : {"list_screens", "get_recordings", "set_recording", "auto_zoom", "start_screen_recording",
                             "stop_screen_recording"}) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(text(call(tool)), "No project is open (open_project first).");
    }
    open();
    // A cut that holds a look that can't be read, beside two that hold none.
    ASSERT_TRUE(ed().change_extra(kavro_editor::editor::details::Cut{1}, "Mark", std::nullopt,
                                  [](kavro_core::json::Object& o) { o["screen"] = 5; }));
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    const std::vector<Case> cases = {
        {"stop_screen_recording", "{}", "Nothing is being recorded."},
        {"set_recording", R"({"cut":0,"pointer":{"size":2}})", "No screen recording like that (get_recordings)."},
        {"set_recording", R"({"cut":7})", "No screen recording like that (get_recordings)."},
        {"set_recording", R"({"layer":"ov-none"})", "No screen recording like that (get_recordings)."},
        {"set_recording", R"({"cut":1,"zooms":[]})", "That piece isn't a polished screen recording."},
        {"set_recording", "{}", "That piece isn't a polished screen recording."},
        {"auto_zoom", R"({"cut":2})", "No screen recording like that (get_recordings)."},
        {"start_screen_recording", R"({"id":99})", "No screen or window like that (list_screens)."},
        {"start_screen_recording", R"({"id":0,"kind":"window"})", "No screen or window like that (list_screens)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
    EXPECT_EQ(text(call("get_recordings")), "[]") << "an unreadable look is no recording";

    // A recorder already at work, the settings sheet open, and no account: the start and the stop refuse.
    ed().screen_ui.phase = kavro_editor::editor::record_screen::Phase::CountingDown;
    EXPECT_EQ(text(call("start_screen_recording")), "A recording is already going.");
    ed().screen_ui.phase = kavro_editor::editor::record_screen::Phase::Idle;
    auto& account = *app->account_ui();
    const auto signed_in = account.state;
    account.state = kavro_net::account::AccountState{kavro_net::account::SignedOut{}};
    for (const auto& [tool, args] :
         std::vector<std::pair<const char*, const char*>>{{"start_screen_recording", R"({"seconds":3})"},
                                                          {"stop_screen_recording", "{}"},
                                                          {"click", R"({"label":"Audio"})"}}) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(text(call(tool, args)), "Kavro isn't signed in.");
    }
    account.state = signed_in;
    EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
}

// Zooms planned again over zooms the clicks gave already are there: the call says so and is no failure (before,
// "No zooms could be made." came back as an error).
TEST_F(McpApp, AutoZoomOverZoomsAlreadyPlannedSaysTheyAreThere) {
    const fs::path folder = root / "projects" / "rec-1";
    fs::create_directories(folder / "media");
    support::ffmpeg(folder / "media", "rec.mp4",
                    {"-f", "lavfi", "-i", "testsrc=size=320x160:rate=30:duration=10", "-c:v", "libx264", "-g", "30",
                     "-pix_fmt", "yuv420p"});
    // Two clicks, at 3 s and 7 s.
    std::ofstream(folder / "media" / "rec.pointer.json")
        << R"({"v":2,"hz":60,"size":[1000,500],"samples":[[0,100,100,0],[3,250,100,1],[3.1,250,100,0],)"
           R"([7,750,400,1],[7.1,750,400,0],[10,750,400,0]]})";
    editor_fixture::write_project(
        root / "projects", "rec-1",
        R"({"schemaVersion":5,"kind":"own","id":"rec-1","name":"Rec","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],)"
        R"("candidatesByPhrase":[],"options":{"orientation":"landscape","quality":"1080p","mix":"videos",)"
        R"("voice":null,"cutLengthMode":"free","frameRate":30},"items":[{"index":0,"start":0,"end":10,)"
        R"("videoOffset":0,"phraseIndex":0,"keyword":"","motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},)"
        R"("visual":{"id":"rec","kind":"video","source":"local","localPath":"media/rec.mp4","recording":"r1",)"
        R"("durationSeconds":10,"width":320,"height":160,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""},)"
        R"("screen":{"zooms":[]}}],"overlays":[],"music":[],"duration":10})");
    ASSERT_NO_FATAL_FAILURE(open("rec-1"));
    struct Case {
        const char* what;
        bool error;
        std::string said;
        std::size_t steps;  // undo steps it makes
    };
    const Case cases[] = {
        {"zooms planned from the clicks", false, "Zooms made again from the clicks.", 1},
        {"the same plan again", false, "The zooms are made from the clicks already; nothing changed.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = steps();
        const Reply r = call("auto_zoom");
        EXPECT_EQ(r.error, c.error) << text(r);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(steps(), before + c.steps);
    }
    const auto zoomed = *kavro_core::json::parse(text(call("get_recordings")));
    EXPECT_FALSE(zoomed.at(0).at("look").at("zooms").as_array().empty());
}

// A real recording of a private X screen, with the computer's sound from a private sound server: it lands as one
// undo step, and its look is read, changed and zoomed through the tools.
TEST_F(McpApp, ARecordingStartedAndStoppedLandsInOneStepAndItsLookChanges) {
    auto x = kavro_capture_testing::Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value()) << "Xvfb could not be started";
    auto pulse = kavro_capture_testing::Pulse::start();
    ASSERT_TRUE(pulse.has_value()) << "pulseaudio could not be started";
    const char* was = std::getenv("DISPLAY");
    const std::optional<std::string> old_display = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
    ::setenv("DISPLAY", x->display().c_str(), 1);
    struct Restore {
        std::optional<std::string> display;
        ~Restore() {
            if (display) {
                ::setenv("DISPLAY", display->c_str(), 1);
            } else {
                ::unsetenv("DISPLAY");
            }
        }
    } restore{old_display};

    open();
    ed().screen_ui.quick_countdown = true;  // 5 ms steps, and the window stays as it is
    const auto screens = *kavro_core::json::parse(text(call("list_screens")));
    ASSERT_EQ(screens.as_array().size(), 1u) << kavro_core::json::to_text(screens);
    EXPECT_EQ(screens.at(0).at("kind"), bj::value("screen"));
    EXPECT_EQ(screens.at(0).at("size"), (bj::array{320, 240}));

    // Stopped by itself after the second asked for.
    const std::size_t before = steps();
    const std::size_t cuts = ed().doc.project.items.size();
    const std::size_t sounds = ed().doc.music.size();
    const Reply started = call("start_screen_recording", R"({"id":0,"seconds":1,"mic":false,"computer_sound":true})");
    ASSERT_FALSE(started.error) << text(started);
    EXPECT_EQ(text(started),
              "Recording. stop_screen_recording stops it (or it stops by itself after the seconds asked).");
    EXPECT_TRUE(ed().screen_ui.system_sound);
    EXPECT_EQ(ed().screen_ui.stop_after, std::optional<double>(1.0)) << "at least a second";
    EXPECT_EQ(text(call("start_screen_recording")), "A recording is already going.");
    // Something to hear: the sound server gives no sound while nothing plays.
    ASSERT_TRUE(pulse->play_tone(440, 1.0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (ed().doc.project.items.size() == cuts && std::chrono::steady_clock::now() < until) {
        window.frame(*this);
    }
    ASSERT_EQ(ed().doc.project.items.size(), cuts + 1) << (ed().messages.empty() ? "" : ed().messages.back());
    EXPECT_EQ(steps(), before + 1) << "the screen and its sound are one step";
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Screen recording");
    EXPECT_EQ(ed().doc.music.size(), sounds + 1)
        << "the computer's sound beside it: " << (app->toasts().empty() ? "" : app->toasts().back().text);
    EXPECT_EQ(text(call("stop_screen_recording")), "Nothing is being recorded.");

    // Stopped by the tool: it answers once the recording has landed, naming its piece. The playhead is where the
    // first one started, so this one goes in before it: the recording that starts last is the older one (before,
    // the answer named that one).
    const std::string first_made = ed().screen_ui.recording_name;
    const Reply again = call("start_screen_recording", R"({"computer_sound":false,"auto_zoom":true})");
    ASSERT_FALSE(again.error) << text(again);
    EXPECT_FALSE(ed().screen_ui.stop_after.has_value()) << "no seconds: until it is stopped";
    const Reply stopped = call("stop_screen_recording");
    ASSERT_FALSE(stopped.error) << text(stopped);
    const auto landed = *kavro_core::json::parse(text(stopped));
    ASSERT_TRUE(landed.at("landed").is_object()) << text(stopped);
    const auto cut = landed.at("landed").at("cut").to_number<std::uint64_t>();
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(landed.at("note"), bj::value("Screen recording added"));
    const auto made_as = [&](std::uint64_t index) {
        const auto* visual = ed().doc.project.items[index].shot().visual.get();
        return std::string(visual == nullptr ? "" : kavro_core::json::str_of(visual->extra, "recording").value_or(""));
    };
    ASSERT_LT(cut, ed().doc.project.items.size());
    EXPECT_EQ(made_as(cut), ed().screen_ui.recording_name) << "the answer names the recording just made";
    EXPECT_NE(made_as(cut), first_made);
    // Undo and redo of the recording say which way it went (before, both said "Done: Screen recording.").
    EXPECT_EQ(text(call("undo")), "Undid Screen recording.");
    EXPECT_EQ(text(call("redo")), "Redid Screen recording.");
    EXPECT_EQ(steps(), before + 2);

    const auto recordings = *kavro_core::json::parse(text(call("get_recordings")));
    ASSERT_EQ(recordings.as_array().size(), 2u);
    EXPECT_EQ(recordings.at(0).at("cut"), bj::value(cut)) << "placed before the first recording";
    // The recording tools' own piece, with no cut named: the one that starts last.
    const auto& newest = recordings.at(1);
    const auto& look = newest.at("look").as_object();
    ASSERT_TRUE(look.contains("pointer"));
    const bj::object pointer_was = look.at("pointer").as_object();

    // One step for the look; only the pointer's size changes.
    const Reply bigger = call("set_recording", R"({"pointer":{"size":2}})");
    ASSERT_FALSE(bigger.error) << text(bigger);
    EXPECT_EQ(text(bigger), "The recording's look is changed.");
    EXPECT_EQ(steps(), before + 3);
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Recording's look");
    const auto after = *kavro_core::json::parse(text(call("get_recordings")));
    auto pointer_now = after.at(1).at("look").at("pointer").as_object();
    EXPECT_EQ(pointer_now.at("size").to_number<double>(), 2.0);
    pointer_now["size"] = pointer_was.at("size");
    EXPECT_EQ(pointer_now, pointer_was) << "the pointer's other entries are kept";
    EXPECT_EQ(after.at(0), recordings.at(0)) << "the first recording is not touched";
    // The same again changes nothing and is no failure.
    EXPECT_FALSE(call("set_recording", R"({"pointer":{"size":2}})").error);
    EXPECT_EQ(steps(), before + 3);

    const Reply zooms = call("set_recording", fmt::format(R"({{"cut":{},"zooms":[]}})", cut));
    ASSERT_FALSE(zooms.error) << text(zooms);
    const auto cleared = *kavro_core::json::parse(text(call("get_recordings")));
    EXPECT_TRUE(cleared.at(1).at("look").at("zooms").as_array().empty());

    // No clicks were recorded: zooms can't be made from them, and the project is left as it is.
    const std::size_t steps_now = steps();
    const Reply zoomed = call("auto_zoom");
    EXPECT_EQ(steps(), steps_now + (zoomed.error ? 0 : 1)) << text(zoomed);

    for (int i = 0; i < 4 && steps() > before + 2; ++i) {
        EXPECT_FALSE(call("undo").error);
    }
    EXPECT_EQ(steps(), before + 2);
    const auto undone = *kavro_core::json::parse(text(call("get_recordings")));
    EXPECT_EQ(undone.at(1).at("look").at("pointer").as_object(), pointer_was);
}

// A start with the microphone and the computer's sound on, where no sound server answers, is refused with the
// window's own reason and the way to record all the same; with both off it records. Before, the answer blamed
// Permissions.
TEST_F(McpApp, ARecordingRefusedForSoundSaysThatNoSoundServerAnswersAndHowToGoOn) {
    auto x = kavro_capture_testing::Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value()) << "Xvfb could not be started";
    const kavro_os::folders::TempFolder runtime{"kavro-mcp-no-pulse"};
    kavro_test::EnvGuard env;
    env.set("DISPLAY", x->display());
    // The computer's own check, pointed at a sound server that isn't there.
    env.set("PULSE_SERVER", "unix:" + (runtime.path() / "pulse" / "native").string());
    open();
    ed().screen_ui.quick_countdown = true;
    const std::size_t before = steps();
    const Reply refused = call("start_screen_recording", R"({"id":0,"mic":true,"computer_sound":true})");
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(text(refused),
              "No PulseAudio or PipeWire sound server answers for this user: start one (it usually comes with the "
              "desktop) and check again, or record with the microphone and the computer sound off.");
    EXPECT_EQ(ed().screen_ui.phase, kavro_editor::editor::record_screen::Phase::Idle);
    EXPECT_EQ(steps(), before);

    const Reply started = call("start_screen_recording", R"({"id":0,"mic":false,"computer_sound":false})");
    ASSERT_FALSE(started.error) << text(started);
    const Reply stopped = call("stop_screen_recording");
    ASSERT_FALSE(stopped.error) << text(stopped);
    EXPECT_EQ(steps(), before + 1) << text(stopped);
}

TEST(McpChip, SaysWhoIsConnectedOrWhoWorksOnWhat) {
    using kavro_editor::app::mcp_page::chip_text;
    using LastCall = kavro_editor::mcp::Shared::LastCall;
    const auto now = std::chrono::steady_clock::now();
    struct Case {
        const char* name;
        std::vector<std::string> connected;
        std::vector<std::string> allowed;
        std::optional<LastCall> last;
        std::optional<std::string> said;
    };
    const std::vector<Case> cases = {
        {"nobody connected", {}, {"Claude"}, std::nullopt, std::nullopt},
        {"connected but not allowed", {"Other"}, {"Claude"}, std::nullopt, std::nullopt},
        {"allowed ones in the hub's order",
         {"Claude", "Other", "Zed"},
         {"Zed", "Claude"},
         std::nullopt,
         "Claude, Zed connected"},
        {"a call just now",
         {"Claude"},
         {"Claude"},
         LastCall{"Claude", "add_text", now - std::chrono::seconds(1)},
         "Claude is working \u00b7 add text"},
        {"a tool without underscores",
         {"Claude"},
         {"Claude"},
         LastCall{"Claude", "undo", now},
         "Claude is working \u00b7 undo"},
        {"a call that has aged",
         {"Claude"},
         {"Claude"},
         LastCall{"Claude", "add_text", now - std::chrono::seconds(3)},
         "Claude connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chip_text(c.connected, c.allowed, c.last, now), c.said);
    }
}

// The chip at the top of the window while an allowed application is connected; "Stop" switches AI connections
// off. Nothing shows while no one is signed in, and the hub is off then.
TEST_F(McpApp, TheConnectionChipShowsWhoIsConnectedAndStopSwitchesConnectionsOff) {
    open();
    auto settings = kavro_editor::app::mcp_tools::settings_of(app->prefs());
    settings.on = true;
    settings.allowed = {"Claude"};
    kavro_editor::app::mcp_tools::put_settings(app->prefs(), settings);
    auto shared = app->mcp().hub().shared();
    const auto claude = shared->open_connection(std::nullopt);
    const auto other = shared->open_connection(std::nullopt);
    ASSERT_TRUE(claude && other);
    shared->name_connection(*claude, "Claude");
    shared->name_connection(*other, "Other");
    const auto shows = [&](std::string_view label) { return support::last_node(app->a11y(), label) != nullptr; };
    window.frame(*this);
    window.frame(*this);
    EXPECT_TRUE(app->mcp().hub().listening().has_value()) << "on while signed in";
    EXPECT_TRUE(shows("Claude connected"));
    EXPECT_TRUE(shows("Stop AI connections"));

    ASSERT_FALSE(call("set_playhead", R"({"seconds":1})").error);
    window.frame(*this);
    EXPECT_TRUE(shows("Test Client is working \u00b7 set playhead"));

    auto& account = *app->account_ui();
    const auto signed_in = account.state;
    account.state = kavro_net::account::AccountState{kavro_net::account::SignedOut{}};
    window.frame(*this);
    window.frame(*this);
    EXPECT_FALSE(shows("Stop AI connections"));
    EXPECT_FALSE(app->mcp().hub().listening().has_value()) << "off while no one is signed in";
    account.state = signed_in;
    window.frame(*this);

    ASSERT_FALSE(call("get_ui", R"({"filter":"Stop"})").error);
    const Reply stopped = call("click", R"({"label":"Stop AI connections","see":false})");
    ASSERT_FALSE(stopped.error) << text(stopped);
    window.frame(*this);
    EXPECT_FALSE(kavro_editor::app::mcp_tools::settings_of(app->prefs()).on);
    EXPECT_FALSE(shows("Stop AI connections"));
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, kavro_editor::app::mcp_page::CONNECTIONS_OFF);
}

// A text with its words, length, place, size and colour is one undo step named after its first 40 characters.
TEST_F(McpApp, ATextComesWithItsLengthPlaceSizeAndColourInOneStep) {
    open();
    const std::size_t before = steps();
    const std::string words = "A sixty character line of words that goes on and on and on!!";
    ASSERT_EQ(words.size(), 60u);
    const Reply added =
        call("add_text",
             fmt::format(R"({{"text":"  {}  ","at":1,"length":2,"x":0.25,"size":90,"color":"#ff0000"}})", words));
    ASSERT_FALSE(added.error) << text(added);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(ed().editing.history.undo_steps().back().label, "Added a text: " + words.substr(0, 40));
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    const auto& layer = ed().doc.overlays.front();
    EXPECT_EQ(text(added),
              fmt::format("Added the text \u201c{}\u201d as layer {} (0:01.0\u20130:03.0).", words, layer.id));
    EXPECT_DOUBLE_EQ(layer.start, 1.0);
    EXPECT_DOUBLE_EQ(layer.end, 3.0);
    const auto box = ed().box_now(kavro_editor::editor::details::Layer{layer.id});
    ASSERT_TRUE(box.has_value());
    EXPECT_DOUBLE_EQ(box->x, 0.25);
    const std::string recipe = kavro_core::json::to_text(ed().doc.data().at("overlays").at(0));
    EXPECT_NE(recipe.find("#ff0000"), std::string::npos) << recipe;
    EXPECT_NE(recipe.find("\"fontSize\":90"), std::string::npos) << recipe;

    // Too short a length, or no size: refused by name. None given: the defaults stay.
    EXPECT_EQ(text(call("add_text", R"({"text":"Plain","at":0,"length":0.05})")),
              "length: 0.05 is not taken (from 0.1 to 36000).");
    EXPECT_EQ(text(call("add_text", R"({"text":"Plain","at":0,"size":0})")), "size: 0 is not taken (from 1 to 2000).");
    const Reply plain = call("add_text", R"({"text":"Plain","at":0})");
    ASSERT_FALSE(plain.error) << text(plain);
    EXPECT_EQ(steps(), before + 2);
    const auto& second = ed().doc.overlays.back();
    EXPECT_NEAR(second.end - second.start, 5.0, 1e-9) << "the default length";
    EXPECT_FALSE(call("undo").error);
    EXPECT_FALSE(call("undo").error);
    EXPECT_TRUE(ed().doc.overlays.empty());
}

// A text added at the playhead starts on the frame the player shows there, as one added through the Text tab does,
// not between frames where it would first show a frame later.
TEST_F(McpApp, ATextAtThePlayheadStartsOnTheFrameShown) {
    open();
    ASSERT_FALSE(call("set_playhead", R"({"seconds":2.994012})").error);
    const double shown = ed().playhead_frame_start();
    ASSERT_LT(shown, ed().playhead) << "the playhead stands between two frames";
    const Reply title = call("add_text", R"({"text":"Hello"})");
    ASSERT_FALSE(title.error) << text(title);
    ASSERT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_NEAR(ed().doc.overlays.front().start, shown, 1e-6) << "times are kept to the microsecond";
}

namespace {

// A system dialog that stays open until an outside call made while it shows has been answered: what that call got.
class DialogAnsweringACall final : public kavro_os::dialogs::Native {
  public:
    explicit DialogAnsweringACall(std::shared_ptr<kavro_editor::mcp::Shared> shared) : shared_(std::move(shared)) {}
    std::vector<fs::path> ask(const kavro_os::dialogs::Request&) override {
        // The UI thread is this dialog's meanwhile: no frame runs until the person closes it.
        auto shared = shared_;
        answered_ = std::async(std::launch::async, [shared] {
                        return shared->call("Test Client", "get_state", bj::object{}, std::chrono::seconds(5));
                    }).get();
        return {};
    }
    [[nodiscard]] const std::optional<Reply>& answered() const { return answered_; }

  private:
    std::shared_ptr<kavro_editor::mcp::Shared> shared_;
    std::optional<Reply> answered_;
};

}  // namespace

// A call that comes while a system file dialog waits for the person is answered at once, saying so, rather than
// waiting unanswered until someone closes the dialog; once it has closed, calls are served again.
TEST_F(McpApp, ACallWhileAFileDialogIsOpenIsToldSoAtOnce) {
    open();
    auto native = std::make_unique<DialogAnsweringACall>(app->mcp().hub().shared());
    const auto& dialog = *native;
    app->set_dialogs(kavro_editor::editor::Dialogs(std::move(native)));
    EXPECT_TRUE(app->dialogs().pick_media().empty());
    ASSERT_TRUE(dialog.answered().has_value());
    EXPECT_TRUE(dialog.answered()->error);
    EXPECT_EQ(text(*dialog.answered()), kavro_editor::app::mcp_tools::FILE_DIALOG_OPEN);
    const Reply after = call("get_state");
    EXPECT_FALSE(after.error) << text(after);
}

// A transition asked for with the playhead at the video's end goes on the cut point nearest to it; one beside a
// black gap takes none, and the refusal says which cut point and why, leaving the selection and the project as they
// were. Before, it answered "Put a transition on: there was nothing to act on." and picked the cut point.
TEST_F(McpApp, ATransitionThatCantGoOnItsCutPointSaysWhichAndChangesNothing) {
    // Three cuts and a black gap at the end.
    editor_fixture::write_project(root / "projects", "gap-end-1",
                                  editor_fixture::saved_project("gap-end-1", "Gap at the end", std::nullopt, 4,
                                                                [](int k) { return k == 3; }, {}));
    open("gap-end-1");
    ASSERT_EQ(ed().doc.project.items.size(), 4u);
    ASSERT_TRUE(kavro_core::model::is_gap(ed().doc.project.items[3]));
    const auto listed = *kavro_core::json::parse(text(call("list_library", R"({"kind":"transition","limit":1})")));
    const std::string name(listed.at("items").at(0).at("name").as_string());
    ASSERT_FALSE(call("select", R"({"kind":"cut","index":0})").error);
    ASSERT_FALSE(call("set_playhead", R"({"seconds":8})").error);
    const auto pick = ed().editing.pick;
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    struct Case {
        std::string args;
        std::string said;
    };
    const std::string cut_point_3 =
        "Cut point 3 \u2192 4 has a black gap on one side (cut 4): a transition goes between two cuts with pictures "
        "\u2014 close_gaps first, or give another cut_point.";
    const Case cases[] = {
        {fmt::format(R"({{"name":"{}"}})", name), cut_point_3},
        {fmt::format(R"({{"name":"{}","cut_point":3,"seconds":1}})", name), cut_point_3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Reply r = call("apply_transition", c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(ed().editing.pick, pick) << "the selection stays";
        EXPECT_EQ(ed().playhead, 8.0);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
        EXPECT_EQ(steps(), before);
    }
}
