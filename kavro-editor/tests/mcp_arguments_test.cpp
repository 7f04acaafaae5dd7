// Outside tool calls with values a tool does not take: each is refused naming the value and what is taken, before
// anything is written, set or moved; the export takes only what the export settings take, and the editor's state
// shows a running export and how it ended.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_editor/mcp/tools.h"
#include "support/editor_gui.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using kavro_editor::mcp::Reply;

class McpArguments : public support::EditorGui {
  protected:
    McpArguments() : EditorGui("kavro-mcp-arguments") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({""}))); }

    /// The files in the project's export folder, none when it is not there.
    [[nodiscard]] std::vector<fs::path> exported() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(state->doc.folder / "exports", ec)) out.push_back(e.path());
        return out;
    }
    /// The "export" object of get_state; null when it has none.
    bj::value export_state() {
        const auto s = *kavro_core::json::parse(reply_text(mcp_call("get_state", "{}")));
        const auto* e = s.as_object().if_contains("export");
        return e != nullptr ? *e : bj::value(nullptr);
    }
};

// A call is refused in one sentence that names what it was given and what is taken; nothing is written, no export
// starts and the window keeps its own settings. Before, fps 10000 started a 120,667-frame export, fps 0 was "the
// project is empty", "fast" exported at 30, and format "xyz", codec "nope" and resolution "9k" wrote a 1080p H.264
// file, each answered as done.
TEST_F(McpArguments, AnExportTakesOnlyWhatTheExportSettingsTake) {
    const std::string rates = "take 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 or 120.";
    struct Case {
        const char* args;
        std::string said;
    };
    const Case cases[] = {
        {R"({"fps":10000})", "There is no frame rate 10000: " + rates},
        {R"({"fps":0})", "There is no frame rate 0: " + rates},
        {R"({"fps":-1,"wait":true})", "There is no frame rate -1: " + rates},
        {R"({"fps":"fast"})", "There is no frame rate \u201cfast\u201d: " + rates},
        {R"({"format":"xyz"})", "There is no format \u201cxyz\u201d: take mp4, mov or webm."},
        {R"({"codec":"nope","start":true})",
         "There is no codec \u201cnope\u201d: take avc, hevc, hevc10, av1, vp9, prores, prores_hq or prores_4444."},
        {R"({"resolution":"9k"})", "There is no resolution \u201c9k\u201d: take 480p, 720p, 1080p, 2k, 4k or 8k."},
        {R"({"bitrate":"max"})", "There is no bit rate \u201cmax\u201d: take lower, recommended, higher or custom."},
        {R"({"range":"half"})", "range: \u201chalf\u201d is not taken (one of all, inout, selection)."},
        // Refused by the window's start, after the settings were given to it: the window shows what it showed.
        {R"({"fps":24,"resolution":"480p","range":"inout","name":"a/b"})",
         "A file name can\u2019t hold \u201c/\u201d or \u201c\\\u201d: choose another name."},
    };
    // The window opened by hand keeps what it shows.
    ASSERT_FALSE(mcp_call("export", "{}").error);
    ASSERT_TRUE(state->export_win.has_value());
    const auto shown = state->export_win->settings;
    const std::string name = state->export_win->name;
    const std::string kept = app->prefs().kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Reply r = mcp_call("export", c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(reply_text(r), c.said);
        ASSERT_TRUE(state->export_win.has_value());
        EXPECT_FALSE(state->export_win->running.has_value()) << "no export started";
        EXPECT_EQ(state->export_win->settings, shown);
        EXPECT_EQ(state->export_win->name, name);
        EXPECT_FALSE(state->export_win->in_out);
        EXPECT_EQ(app->prefs().kept, kept) << "no setting is kept for the project";
        EXPECT_TRUE(exported().empty());
        EXPECT_TRUE(export_state().is_null()) << "nothing was exported";
    }
}

// While an export runs get_state says how far it is, as the window does; after it ends, until the next, how it
// ended and its files. A codec the container can't hold moves the file to the codec's own container, as the
// window moves it, and the answer says so. Before, get_state had no export in it.
TEST_F(McpArguments, TheStateShowsARunningExportAndHowItEnded) {
    // Long enough to be seen running (it is cancelled at once).
    const Reply long_one = mcp_call("export", R"({"resolution":"4k","fps":120,"name":"Long"})");
    ASSERT_FALSE(long_one.error) << reply_text(long_one);
    EXPECT_EQ(reply_text(long_one), "The export runs (get_state shows how far).");
    const auto running = export_state();
    ASSERT_TRUE(running.is_object()) << "get_state carries the export";
    EXPECT_EQ(running.at("state"), bj::value("running"));
    // Its frames are counted once it has planned them: 2 s at 120 frames a second.
    const double of = running.at("of").to_number<double>();
    EXPECT_TRUE(of == 0 || of == 240) << of;
    EXPECT_LE(running.at("frames").to_number<double>(), of);
    const std::string left(running.at("left").as_string());
    EXPECT_TRUE(left == "Getting ready\u2026" || (left.starts_with("About ") && left.ends_with(" left"))) << left;
    ASSERT_EQ(running.at("files").as_array().size(), 1u);
    EXPECT_EQ(fs::path(std::string(running.at("files").at(0).as_string())), state->doc.folder / "exports" / "Long.mp4");
    const Reply again = mcp_call("export", R"({"start":true})");
    EXPECT_EQ(reply_text(again), "An export runs already (get_state shows how far).");

    // Cancelled as the window's Cancel button does it.
    state->export_win->running->cells->cancel.store(true);
    ASSERT_TRUE(frames_until([&] { return !state->export_win->running.has_value(); }));
    EXPECT_EQ(export_state(), bj::value(bj::object{{"state", "cancelled"}}));

    const Reply made =
        mcp_call("export", R"({"resolution":"480p","fps":24,"codec":"prores","name":"Short","wait":true})");
    ASSERT_FALSE(made.error) << reply_text(made);
    const auto answer = *kavro_core::json::parse(reply_text(made));
    const std::string file = (state->doc.folder / "exports" / "Short.mov").string();
    EXPECT_EQ(answer.at("files"), bj::value(bj::array{bj::value(file)}));
    EXPECT_EQ(answer.at("note"), bj::value("Apple ProRes 422 doesn\u2019t go in mp4, so the file is mov."));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(export_state(), bj::value(bj::object{{"state", "done"}, {"files", bj::array{bj::value(file)}}}));
    EXPECT_EQ(state->export_win->settings.format, "mov") << "as the window's own setter moved it";
}

// Values outside what a tool's schema or description gives are refused naming the value and what is taken, and the
// call changes nothing: no project, no step, no playhead moved. Before, each was taken without a word (a picture of
// full size for max_width -5, 4 frames for 1000, one item for limit 0, a 7:3 project, a playhead moved by a refused
// add_music).
TEST_F(McpArguments, AValueOutsideWhatAToolTakesIsRefusedNamingItAndChangesNothing) {
    const fs::path video = data / "projects" / "p1" / "media" / "clip.mp4";
    const fs::path empty = data / "empty.wav";
    std::ofstream(empty).flush();
    const std::string shapes = "one of 16:9, 9:16, 1:1, 4:5, 4:3, 21:9, original";
    struct Case {
        const char* tool;
        std::string args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"screenshot", R"({"max_width":-5})", "max_width: -5 is not taken (at least 16)."},
        {"screenshot", R"({"max_width":8})", "max_width: 8 is not taken (at least 16)."},
        {"watch_video", R"({"frames":1000})", "frames: 1000 is not taken (from 1 to 36)."},
        {"watch_video", R"({"frames":0})", "frames: 0 is not taken (from 1 to 36)."},
        {"watch_video", R"({"frames":2.5})", "frames: a whole number."},
        {"watch_video", R"({"width":5000})", "width: 5000 is not taken (from 120 to 640)."},
        {"list_library", R"({"kind":"music","limit":0})", "limit: 0 is not taken (from 1 to 1000)."},
        {"list_library", R"({"kind":"music","limit":-1})", "limit: -1 is not taken (from 1 to 1000)."},
        {"list_library", R"({"kind":"songs"})",
         "kind: \u201csongs\u201d is not taken (one of transition, effect, filter, music, sound, caption)."},
        {"new_project", R"({"shape":"7:3"})", "shape: \u201c7:3\u201d is not taken (" + shapes + ")."},
        {"new_project", R"({"shape":"banana"})", "shape: \u201cbanana\u201d is not taken (" + shapes + ")."},
        {"start_screen_recording", R"({"seconds":601})", "seconds: 601 is not taken (from 1 to 600)."},
        {"click", R"({"x":1,"y":1,"button":"middle"})",
         "button: \u201cmiddle\u201d is not taken (one of left, right)."},
        {"press_key", R"({"key":"A","modifiers":["shift","hyper"]})",
         "modifiers: \u201chyper\u201d is not taken (one of cmd, shift, alt, ctrl)."},
        {"close_gaps", R"({"index":-1})", "index: -1 is not taken (at least 0)."},
        {"close_gaps", R"({"index":0.5})", "index: a whole number."},
        {"add_text", R"({"text":"Hi","size":-5})", "size: -5 is not taken (from 0 to 2000)."},
        {"add_music", R"({"path":"media/tone.wav","at":1})",
         "Not a full path: media/tone.wav \u2014 give each file's full path on this computer."},
        {"add_music", fmt::format(R"({{"path":"{}","at":1}})", video.string()), "Use an mp3, m4a or wav file."},
        {"add_music", fmt::format(R"({{"path":"{}","at":1}})", empty.string()), "This file is empty."},
        {"import_files", fmt::format(R"({{"paths":["/no/such.wav","{}"]}})", video.string()),
         fmt::format("Not found on this computer: /no/such.wav. Nothing was added: {} can be read but was left out "
                     "too.",
                     video.string())},
    };
    ASSERT_FALSE(mcp_call("set_playhead", R"({"seconds":0.5})").error);
    const double playhead = state->playhead;
    const std::string saved = kavro_core::json::to_text(state->doc.data());
    const std::size_t before = steps();
    const std::size_t projects = app->store().list().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = mcp_call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(reply_text(r), c.said);
        ASSERT_EQ(app->editor(), state) << "still in the project";
        EXPECT_EQ(state->playhead, playhead);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(state->doc.data()), saved);
        EXPECT_EQ(app->store().list().size(), projects) << "no project was made";
    }
}

// Every tool's whole-number and listed-word arguments are held to their schema by the one check at the tool
// table's entry: a negative count, a fraction and a word not in the list are refused by name for each.
TEST_F(McpArguments, EveryToolsWholeNumbersAndListedWordsAreHeldToItsSchema) {
    const double playhead = state->playhead;
    const std::string saved = kavro_core::json::to_text(state->doc.data());
    std::size_t tried = 0;
    for (const auto& entry : kavro_editor::mcp::tools::list()) {
        const std::string tool(entry.at("name").as_string());
        for (const auto& property : entry.at("inputSchema").at("properties").as_object()) {
            const std::string key(property.key());
            const auto& schema = property.value().as_object();
            std::vector<std::pair<std::string, std::string>> hostile;
            if (schema.at("type") == bj::value("integer")) {
                hostile.emplace_back("-3", fmt::format("{}: -3 is not taken (", key));
                hostile.emplace_back("1.25", fmt::format("{}: a whole number.", key));
            }
            if (schema.contains("enum")) {
                hostile.emplace_back(R"("zz-top")", fmt::format("{}: \u201czz-top\u201d is not taken (one of ", key));
            }
            for (const auto& [value, said] : hostile) {
                const std::string args = fmt::format(R"({{"{}":{}}})", key, value);
                SCOPED_TRACE(fmt::format("{} {}", tool, args));
                const Reply r = mcp_call(tool, args);
                EXPECT_TRUE(r.error);
                EXPECT_TRUE(reply_text(r).starts_with(said)) << reply_text(r);
                ++tried;
            }
        }
    }
    EXPECT_GT(tried, 30u);
    ASSERT_EQ(app->editor(), state);
    EXPECT_EQ(state->playhead, playhead);
    EXPECT_EQ(kavro_core::json::to_text(state->doc.data()), saved);
}

}  // namespace
