// How an export ended, told as it is, however it was started: a folder it may not write in in the sentence every
// refused write gives, the window's options put back when a call's export is refused or fails, the last export's
// record kept through a refused call, an export whose project is left followed to its end, and what an export
// left out (media gone, rows muted or hidden in the editor) said in the answer, the state and the window alike.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_media/probe.h"
#include "support/editor_gui.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using kavro_core::timeline::scene::TrackId;
using kavro_editor::mcp::Reply;

class McpExportOutcome : public support::EditorGui {
  protected:
    McpExportOutcome() : EditorGui("kavro-mcp-export-outcome") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({""}))); }

    /// The "export" object of get_state; null when it has none.
    bj::value export_state() {
        const auto s = *kavro_core::json::parse(reply_text(mcp_call("get_state", "{}")));
        const auto* e = s.as_object().if_contains("export");
        return e != nullptr ? *e : bj::value(nullptr);
    }
    /// The answer of a waited export, read as JSON.
    static bj::value answer_of(const Reply& r) { return *kavro_core::json::parse(reply_text(r)); }
    /// Whether the export window is drawn over the editor.
    bool window_shown() {
        frames(2);
        return node("Export window") != nullptr;
    }
    /// The project's own export folder.
    [[nodiscard]] fs::path exports() const { return state->doc.folder / "exports"; }
};

// A call is made as a file-system user the folder's bits hold to: root writes wherever the bits say no.
template <class Work>
auto as_other_user(Work work) {
    const bool root = ::geteuid() == 0;
    if (root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    auto out = work();
    if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    return out;
}

// A folder it may not write in is said at once, naming it, in the words every refused write gives; the call
// changes nothing: no window opens, the last export's record stays, nothing is kept for the project, and the next
// plain export goes where it went before. Before, the export started, failed with "The file: Operation not
// permitted", left that folder and the call's options in the window, and the next plain export failed the same way.
TEST_F(McpExportOutcome, AFolderItMayNotWriteInIsSaidAtOnceNamingItAndChangesNothing) {
    const Reply first = mcp_call("export", R"({"start":true,"wait":true,"name":"First"})");
    ASSERT_FALSE(first.error) << reply_text(first);
    const bj::value done = export_state();
    ASSERT_EQ(done.at("state"), bj::value("done"));
    const std::string kept = app->prefs().kept;

    // The test's own folders can be passed by that user; the one written into cannot be written.
    fs::permissions(data, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const fs::path locked = data / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string args = kavro_core::json::to_text(bj::object{{"start", true},
                                                                  {"wait", true},
                                                                  {"folder", locked.string()},
                                                                  {"name", "ro-try"},
                                                                  {"resolution", "480p"},
                                                                  {"fps", 24}});
    const Reply refused = as_other_user([&] { return mcp_call("export", args); });
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(reply_text(refused), fmt::format("Kavro may not write in \u201c{}\u201d.", locked.string()));
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_EQ(export_state(), done) << "the last export's record stays";
    EXPECT_EQ(app->prefs().kept, kept) << "nothing is kept for the project";
    EXPECT_FALSE(window_shown()) << "a refused call opens no window";

    const Reply next = mcp_call("export", R"({"start":true,"wait":true,"name":"Next"})");
    ASSERT_FALSE(next.error) << reply_text(next);
    EXPECT_EQ(answer_of(next).at("files"), bj::value(bj::array{bj::value((exports() / "Next.mp4").string())}));
}

// A call whose export starts and then fails leaves the window's options and what the project keeps of them as they
// were before it, and the window stays behind the editor as after a finished export; a refused start keeps the
// last export's record and opens nothing. Before, the failed call's folder and options stayed for the next export,
// a refused start emptied get_state's export and opened the window over the editor.
TEST_F(McpExportOutcome, ARefusedOrFailedCallLeavesTheWindowAndTheLastRecordAsTheyWere) {
    ASSERT_FALSE(mcp_call("export", R"({"start":true,"wait":true,"name":"Made"})").error);
    const bj::value done = export_state();
    ASSERT_EQ(done.at("state"), bj::value("done"));
    EXPECT_FALSE(window_shown()) << "an export of a call runs behind the editor";
    ASSERT_TRUE(state->export_win.has_value());
    const auto settings = state->export_win->settings;
    const std::string name = state->export_win->name;
    const std::string kept = app->prefs().kept;

    const Reply refused = mcp_call("export", R"({"start":true,"name":"a/b"})");
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(reply_text(refused), "A file name can\u2019t hold \u201c/\u201d or \u201c\\\u201d: choose another name.");
    EXPECT_EQ(export_state(), done);
    EXPECT_FALSE(window_shown());

    // Every name taken: the export starts and then fails, finding no name for its file.
    const fs::path crowded = data / "crowded";
    fs::create_directories(crowded);
    std::ofstream(crowded / "Taken.mp4").flush();
    for (int i = 1; i < 1000; ++i) std::ofstream(crowded / fmt::format("Taken({}).mp4", i)).flush();
    const std::string args = kavro_core::json::to_text(bj::object{{"start", true},
                                                                  {"wait", true},
                                                                  {"folder", crowded.string()},
                                                                  {"name", "Taken"},
                                                                  {"resolution", "480p"},
                                                                  {"fps", 24}});
    const Reply failed = mcp_call("export", args);
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(reply_text(failed), "Every file name for this export is taken in that folder.");
    ASSERT_TRUE(state->export_win.has_value());
    EXPECT_EQ(state->export_win->settings, settings);
    EXPECT_EQ(state->export_win->name, name);
    EXPECT_EQ(state->export_win->folder, exports());
    EXPECT_EQ(app->prefs().kept, kept);
    EXPECT_EQ(export_state().at("state"), bj::value("failed"));
    EXPECT_FALSE(window_shown()) << "a failed export of a call stays behind the editor, as a finished one does";

    const Reply plain = mcp_call("export", R"({"start":true,"wait":true})");
    ASSERT_FALSE(plain.error) << reply_text(plain);
    const auto files = answer_of(plain).at("files").as_array();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(std::string(files.at(0).as_string())).parent_path(), exports());
}

// A waited export whose project is left goes on to its end: the answer names its file and says the project was
// left, and get_state tells that export at home and in the project opened again. Before, the answer was "The
// project was closed during its export." though the file was made, and get_state had no export.
TEST_F(McpExportOutcome, AnExportWhoseProjectIsLeftIsFollowedToItsEnd) {
    auto shared = app->mcp().hub().shared();
    auto waited = std::async(std::launch::async, [shared] {
        return shared->call("Test Client", "export",
                            *kavro_core::json::parse(R"({"start":true,"wait":true,"resolution":"1080p","fps":60})"),
                            kavro_editor::mcp::CALL_LIMIT);
    });
    ASSERT_TRUE(frames_until([&] { return state->export_win && state->export_win->running; }));
    const fs::path file = exports() / "Clips.mp4";
    ASSERT_FALSE(mcp_call("go_home", "{}").error);
    ASSERT_EQ(app->editor(), nullptr);
    ASSERT_TRUE(frames_until([&] { return waited.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const Reply r = waited.get();
    ASSERT_FALSE(r.error) << reply_text(r);
    const bj::value answer = answer_of(r);
    EXPECT_EQ(answer.at("files"), bj::value(bj::array{bj::value(file.string())}));
    EXPECT_EQ(answer.at("note"), bj::value("The project was left during its export; the export went on to its end."));
    EXPECT_TRUE(fs::is_regular_file(file));

    const bj::value at_home = export_state();
    ASSERT_TRUE(at_home.is_object()) << "get_state at home tells the export";
    EXPECT_EQ(at_home.at("state"), bj::value("done"));
    EXPECT_EQ(at_home.at("project"), bj::value("p1"));
    EXPECT_EQ(at_home.at("files"), answer.at("files"));

    ASSERT_NO_FATAL_FAILURE(open_p1());
    const bj::value again = export_state();
    ASSERT_TRUE(again.is_object()) << "and so does the project opened again";
    EXPECT_EQ(again.at("state"), bj::value("done"));
    EXPECT_EQ(again.at("files"), answer.at("files"));
}

// The project's last export is what get_state tells once its window is opened over it and then closed, opened afresh
// or set for the next export: the window lets the outcome go, the project keeps it. Before, each of these dropped it
// and get_state told none, or an old export of another project under that project's name.
TEST_F(McpExportOutcome, TheLastExportIsToldAfterItsWindowLetsItGo) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> calls;  // after the waited export
    };
    const Case cases[] = {
        {"opened and closed with Escape", {{"export", "{}"}, {"press_key", R"({"key":"Escape"})"}}},
        {"opened, then opened afresh", {{"export", "{}"}, {"export", "{}"}}},
        {"opened, set for the next export, then closed",
         {{"export", "{}"},
          {"get_ui", R"({"filter":"Export again"})"},
          {"click", R"({"label":"Export again","see":false})"},
          {"press_key", R"({"key":"Escape"})"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = mcp_call("export", R"({"start":true,"wait":true,"resolution":"480p","fps":24})");
        ASSERT_FALSE(r.error) << reply_text(r);
        const bj::value done = export_state();
        ASSERT_EQ(done.at("state"), bj::value("done"));
        ASSERT_FALSE(window_shown());
        for (const auto& [tool, args] : c.calls) {
            const Reply step = mcp_call(tool, args);
            EXPECT_FALSE(step.error) << tool << ": " << reply_text(step);
        }
        EXPECT_EQ(export_state(), done);
    }
}

// While a call waits for its export, the editor asks for each next frame at a display's pace, not at once. Where
// nothing paces the frames (a virtual or off-screen display) it drew them as fast as it could for as long as the call
// waited, and the software GL driver kept what they left it: one waited export of a 10 s clip left the editor with
// 2.5 GB in use, against 0.5 GB after the same export unwaited.
TEST_F(McpExportOutcome, AWaitedExportAsksForItsFramesAtADisplaysPace) {
    using namespace std::chrono_literals;
    auto shared = app->mcp().hub().shared();
    auto waited = std::async(std::launch::async, [shared] {
        return shared->call("Test Client", "export",
                            *kavro_core::json::parse(R"({"start":true,"wait":true,"resolution":"1080p","fps":60})"),
                            kavro_editor::mcp::CALL_LIMIT);
    });
    ASSERT_TRUE(frames_until([&] { return state->export_win && state->export_win->running; }));
    for (int k = 0; k < 3 && state->export_win->running; ++k) {
        frame();
        EXPECT_GE(window.last_repaint_request, 16ms);
    }
    ASSERT_TRUE(frames_until([&] { return waited.wait_for(0s) == std::future_status::ready; }));
    EXPECT_FALSE(waited.get().error);
}

// A project whose song's file is gone (its clip's media is removed by the test).
class McpExportLeftOut : public McpExportOutcome {
  protected:
    void SetUp() override {
        std::string project = support::clip_project({""});
        const std::string song =
            R"("music":[{"id":"m","lane":0,"start":0,"end":2,"offset":0,"track":{"source":"file",)"
            R"("url":"media/music-0123456789ab.wav","title":"Tide","author":"a","license":null,"page":null,)"
            R"("duration":60},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false}],)";
        project.insert(project.find(R"("items":)"), song);
        ASSERT_NO_FATAL_FAILURE(open_with_clip(project));
    }
};

// An export that leaves something out says the same list wherever it is read: the pictures drawn black and the
// sounds left out because their files are gone, each named once, then the rows muted or hidden in the editor.
// Before, the answer and get_state said nothing of them, the window named the clip and not the song, and a muted
// row was left out of the export without a word.
TEST_F(McpExportLeftOut, WhatAnExportLeavesOutIsSaidInTheAnswerTheStateAndTheWindow) {
    ASSERT_EQ(state->doc.music.size(), 1u);
    fs::remove(state->doc.folder / "media" / "clip.mp4");
    state->editing.muted.insert(TrackId{TrackId::Kind::Main, 0});

    const Reply r = mcp_call("export", R"({"start":true,"wait":true,"resolution":"480p","fps":24})");
    ASSERT_FALSE(r.error) << reply_text(r);
    const bj::array said{
        bj::value("Not on this computer \u2014 black in the video: clip.mp4"),
        bj::value("Not on this computer \u2014 left out of the sound: \u201cTide\u201d"),
        bj::value("The main track\u2019s sound is muted in the editor, so it is left out."),
    };
    EXPECT_EQ(answer_of(r).at("left_out"), bj::value(said));
    EXPECT_EQ(export_state().at("left_out"), bj::value(said));
    // Watching the video says it too, before any export.
    const std::string watched = reply_text(mcp_call("watch_video", R"({"frames":2})"));
    for (const auto& sentence : said) {
        EXPECT_NE(watched.find(fmt::format("- {}\n", std::string(sentence.as_string()))), std::string::npos) << watched;
    }

    // A running export says it too, from its first frame on, each time.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_FALSE(mcp_call("export", R"({"start":true,"resolution":"1080p","fps":60})").error);
        bj::value running;
        ASSERT_TRUE(frames_until([&] {
            running = export_state();
            return running.is_object() && running.at("state") == bj::value("running") &&
                   running.at("frames") != bj::value(0);
        })) << running;
        EXPECT_EQ(running.at("left_out"), bj::value(said)) << running;
        ASSERT_TRUE(frames_until([&] { return export_state().at("state") == bj::value("done"); }));
        EXPECT_EQ(export_state().at("left_out"), bj::value(said));
    }

    // The window shows the same list when it is opened.
    ASSERT_FALSE(mcp_call("export", "{}").error);
    ASSERT_TRUE(window_shown());
    for (const auto& sentence : said) {
        EXPECT_NE(node(std::string(sentence.as_string())), nullptr) << sentence.as_string();
    }
}

}  // namespace

namespace {

// Three 2 s cuts, 6 s in all.
class McpExportRange : public support::EditorGui {
  protected:
    McpExportRange() : EditorGui("kavro-mcp-export-range") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", "", ""}))); }
    [[nodiscard]] fs::path exports() const { return state->doc.folder / "exports"; }
    [[nodiscard]] std::size_t files_made() const {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(exports(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            ++n;
        }
        return n;
    }
};

// An export asked for a selection makes the selected cut's span, as the window's "Export selection" does; asked for
// a selection with nothing selected, or for the marks with none set, it is refused in words and makes no file.
// Before, each made the whole 6 s video and answered done.
TEST_F(McpExportRange, AnExportMakesTheRangeItWasAskedForOrSaysWhyNot) {
    ASSERT_NEAR(state->length(), 6, 1e-6);
    const struct {
        const char* args;
        const char* said;
    } refused[] = {
        {R"({"start":true,"wait":true,"range":"selection"})",
         "Nothing is selected to export: select a clip first (select), or export with range \u201call\u201d."},
        {R"({"start":true,"wait":true,"range":"inout"})",
         "There are no in and out marks to export between: set both first (I and O), or export with range "
         "\u201call\u201d."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args);
        const Reply r = mcp_call("export", c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(reply_text(r), c.said);
        EXPECT_EQ(files_made(), 0u) << "no file is made";
    }

    ASSERT_FALSE(mcp_call("select", R"({"kind":"cut","index":1})").error);
    const Reply made = mcp_call("export", R"({"start":true,"wait":true,"range":"selection","resolution":"480p"})");
    ASSERT_FALSE(made.error) << reply_text(made);
    const auto files = kavro_core::json::parse(reply_text(made))->at("files").as_array();
    ASSERT_FALSE(files.empty());
    const auto facts = kavro_media::probe::probe(fs::path(std::string(files.at(0).as_string())));
    ASSERT_TRUE(facts.has_value() && facts->duration);
    EXPECT_NEAR(*facts->duration, 2, 1.0 / 30) << "the selected cut's 2 s, not the whole video";
}

}  // namespace
