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
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_editor/mcp/tools.h"
#include "support/editor_gui.h"
#include "support/schema_values.h"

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
        // A range there is nothing to take from (no marks, nothing selected) is refused before the window opens.
        {R"({"fps":24,"resolution":"480p","range":"inout"})",
         "There are no in and out marks to export between: set both first (I and O), or export with range "
         "\u201call\u201d."},
        {R"({"range":"selection","wait":true})",
         "Nothing is selected to export: select a clip first (select), or export with range \u201call\u201d."},
        // Refused by the window's start, after the settings were given to it: the window shows what it showed.
        {R"({"fps":24,"resolution":"480p","range":"all","name":"a/b"})",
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
        {"screenshot", R"({"max_width":-5})", "max_width: -5 is not taken (from 16 to 16384)."},
        {"screenshot", R"({"max_width":8})", "max_width: 8 is not taken (from 16 to 16384)."},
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
         "modifiers[1]: \u201chyper\u201d is not taken (one of cmd, shift, alt, ctrl)."},
        {"close_gaps", R"({"index":-1})", "index: -1 is not taken (from 0 to 4294967295)."},
        {"close_gaps", R"({"index":0.5})", "index: a whole number."},
        {"add_text", R"({"text":"Hi","size":-5})", "size: -5 is not taken (from 1 to 2000)."},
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

// What the editor shows and keeps, to compare before and after a refused call.
struct Seen {
    double playhead = 0;
    kavro_editor::editor::Pick pick;
    std::string document;
    std::size_t steps = 0;
    bool operator==(const Seen&) const = default;
};

// Every value the issue found taken without a word, or answered with the wrong reason, is refused in one sentence
// that names the argument, its place and the value, and the call changes nothing: not the playhead, the selection,
// the document or the undo steps. Before, set_recording answered "The recording's look is changed." for each of its
// values, add_text made a text 1e308 s long, set_clip kept a volume of 1000 dB, watch_video dropped "a", a text at
// 50 s on a 2 s video moved the playhead to the end, and an empty label clicked the window's first control.
TEST_F(McpArguments, EachValueOutsideItsToolsTableIsRefusedByNameAndChangesNothing) {
    const std::string video = (data / "projects" / "p1" / "media" / "clip.mp4").string();
    const std::string languages = "en, ur, hi, ar, pa, bn, fa, ps, tr, id, ms, es, pt, fr, de, it, ru, zh, ja, ko";
    const std::string not_empty = "is not taken (a text that isn\u2019t empty, without control characters).";
    const std::string colour = "is not taken (a colour as #rrggbb).";
    struct Case {
        const char* tool;
        std::string args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"set_recording", R"({"pointer":{"size":"big"}})", "pointer.size: a number."},
        {"set_recording", R"({"pointer":{"junk":1}})",
         "pointer has no \u201cjunk\u201d: use show, size, smooth, click, blur, hideIdle, hideZoomed, sway, "
         "loopBack, own."},
        {"set_recording", R"({"pointer":{"size":99}})", "pointer.size: 99 is not taken (from 0.5 to 4)."},
        {"set_recording", R"({"pointer":{"size":-1}})", "pointer.size: -1 is not taken (from 0.5 to 4)."},
        {"set_recording", R"({"pointer":{"click":"explode"}})",
         "pointer.click: \u201cexplode\u201d is not taken (one of ring, bounce, none)."},
        {"set_recording", R"({"keys":{"show":"sometimes"}})",
         "keys.show: \u201csometimes\u201d is not taken (one of off, shortcuts, all)."},
        {"set_recording", R"({"keys":{"place":"left"}})",
         "keys.place: \u201cleft\u201d is not taken (one of bottom, top)."},
        {"set_recording", R"({"frame":{"device":"toaster"}})",
         "frame.device: \u201ctoaster\u201d is not taken (one of browser, window, laptop, null)."},
        {"set_recording", R"({"frame":{"background":{"kind":"plaid"}}})",
         "frame.background.kind: \u201cplaid\u201d is not taken (one of gradient, wallpaper, color, blur, image)."},
        {"set_recording", R"({"frame":{"background":{"kind":"color"}}})",
         "frame.background.color: missing (a colour as #rrggbb for kind color)."},
        {"set_recording", R"({"zooms":[{"junk":1}]})",
         "zooms[0] has no \u201cjunk\u201d: use id, start, end, scale, x, y, follow, auto, ease, ramp, tilt."},
        {"set_recording", R"({"zooms":[1,2]})", "zooms[0]: an object."},
        {"set_recording", R"({"zooms":[{"start":3,"end":1}]})",
         "zooms[0]: it ends at 1 s, before it has lasted 0.05 s from its start at 3 s."},
        {"set_recording", R"({"zooms":[{"start":1,"end":2,"scale":-3}]})",
         "zooms[0].scale: -3 is not taken (from 1.1 to 5)."},
        {"add_text", R"({"text":"Hi","length":1e308})", "length: 1e+308 is not taken (from 0.1 to 36000)."},
        {"add_text", R"({"text":"Hi","x":99})", "x: 99 is not taken (from -0.5 to 0.5)."},
        {"add_text", R"({"text":"Hi","x":-1})", "x: -1 is not taken (from -0.5 to 0.5)."},
        {"add_text", R"({"text":"Hi","y":1e308})", "y: 1e+308 is not taken (from -0.5 to 0.5)."},
        {"add_text", R"({"text":"Hi","y":-1e308})", "y: -1e+308 is not taken (from -0.5 to 0.5)."},
        {"add_text", R"({"text":"Hi","size":0})", "size: 0 is not taken (from 1 to 2000)."},
        {"apply_effect", R"({"name":"glow","length":1e308})", "length: 1e+308 is not taken (from 0.1 to 36000)."},
        {"apply_effect", R"({"name":"glow","at":1e308})", "at: 1e+308 is not taken (from 0 to 36000)."},
        {"apply_effect", R"({"name":"glow","at":50})", "at: 50 s is not before the video's end (2.00 s)."},
        {"set_clip", R"({"cut":0,"volume":1000})", "volume: 1000 is not taken (from -60 to 20)."},
        {"set_clip", R"({"cut":0,"rotate":1e308})", "rotate: 1e+308 is not taken (from -3600 to 3600)."},
        {"set_clip", R"({"cut":0,"scale":-50})", "scale: -50 is not taken (from 5 to 500)."},
        {"watch_video", R"({"times":[1,"a"]})", "times[1]: a number."},
        {"watch_video", R"({"times":["a"]})", "times[0]: a number."},
        {"watch_video", R"({"times":[]})", "times: an empty list is not taken (at least 1 item)."},
        {"import_files", fmt::format(R"({{"paths":["{}",5]}})", video), "paths[1]: a text."},
        {"drag", R"({"from_x":1,"from_y":1,"to_x":2,"to_y":2,"modifiers":[{"key":"cmd"}]})", "modifiers[0]: a text."},
        {"scroll", R"({"x":1,"y":1,"dy":5,"modifiers":[{}]})", "modifiers[0]: a text."},
        {"press_key", R"({"key":"A","modifiers":[["cmd"]]})", "modifiers[0]: a text."},
        {"set_captions", R"({"on":true,"text_color":"blue"})", "text_color: \u201cblue\u201d " + colour},
        {"set_captions", R"({"on":true,"highlight_color":"zzz"})", "highlight_color: \u201czzz\u201d " + colour},
        {"set_captions", R"({"on":true,"text_color":""})", "text_color: \u201c\u201d " + colour},
        {"click", R"({"label":""})", "label: \u201c\u201d " + not_empty},
        {"apply_filter", R"({"name":"warm","layer":""})", "layer: \u201c\u201d " + not_empty},
        {"press_key", R"({"key":" "})", "key: \u201c \u201d " + not_empty},
        {"get_captions", R"({"lang":""})", "lang: \u201c\u201d is not taken (one of main, " + languages + ")."},
        {"auto_captions", R"({"language":"zz"})", "language: \u201czz\u201d is not taken (one of " + languages + ")."},
        {"switch_timeline", "{}", "Give the timeline's id or name (list_timelines)."},
    };
    ASSERT_FALSE(mcp_call("set_playhead", R"({"seconds":0.5})").error);
    ASSERT_FALSE(mcp_call("select", R"({"kind":"cut","index":0})").error);
    const auto seen = [&] {
        return Seen{state->playhead, state->editing.pick, kavro_core::json::to_text(state->doc.data()), steps()};
    };
    const Seen before = seen();
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = mcp_call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(reply_text(r), c.said);
        ASSERT_EQ(app->editor(), state) << "still in the project";
        EXPECT_EQ(seen(), before);
    }
}

namespace {

using kavro_editor::mcp::testing::fitting;

// Values `schema` doesn't take: out of its bounds, of another kind, a word not in its list, a text not of its
// form, a list too short or holding a junk item, an object with a junk key, and each of these one level down in
// its keys and items (within a value that is otherwise whole).
std::vector<bj::value> hostile(const bj::object& schema) {
    std::vector<bj::value> out;
    const auto& type = schema.at("type");
    const std::string kind(type.is_array() ? "either" : std::string(type.as_string()));
    if (kind == "number" || kind == "integer") {
        if (const auto* m = schema.if_contains("minimum")) out.emplace_back(m->to_number<double>() - 1);
        if (const auto* m = schema.if_contains("maximum")) out.emplace_back(m->to_number<double>() + 1);
        out.emplace_back(1e308);
        out.emplace_back(-1e308);
        out.emplace_back("3");
        if (kind == "integer") out.emplace_back(1.5);
    } else if (kind == "string") {
        out.emplace_back(7);
        out.emplace_back(bj::array{"a"});
        if (schema.contains("enum")) out.emplace_back("zz-top");
        if (const auto* p = schema.if_contains("pattern")) {
            // A text that names something, or a colour, can't be empty; none takes a control character.
            const std::string_view form = p->as_string();
            if (form.find("\\s") != std::string_view::npos || form.find("\\S") != std::string_view::npos) {
                out.emplace_back("");
            }
            out.emplace_back(std::string("a\x01") + "b");
        }
    } else if (kind == "boolean") {
        out.emplace_back("yes");
        out.emplace_back(0);
    } else if (kind == "array") {
        out.emplace_back("a");
        out.emplace_back(bj::object{});
        if (schema.contains("minItems")) out.emplace_back(bj::array{});
        const auto& items = schema.at("items").as_object();
        out.emplace_back(bj::array{fitting(items), bj::object{{"junk", 1}}});
        if (items.at("type") == bj::value("object")) out.emplace_back(bj::array{17});
        for (auto& bad : hostile(items)) out.emplace_back(bj::array{fitting(items), std::move(bad)});
    } else if (kind == "object") {
        out.emplace_back(3);
        out.emplace_back(bj::array{});
        if (schema.contains("additionalProperties")) out.emplace_back(bj::object{{"junk", 1}});
        if (const auto* properties = schema.if_contains("properties")) {
            for (const auto& p : properties->as_object()) {
                for (auto& bad : hostile(p.value().as_object())) {
                    auto whole = fitting(schema).as_object();
                    whole[p.key()] = std::move(bad);
                    out.emplace_back(std::move(whole));
                }
            }
        }
    } else {
        out.emplace_back(true);
        out.emplace_back(bj::array{});
    }
    return out;
}

}  // namespace

// Every tool, sent out-of-range numbers, values of the wrong kind, junk nested objects and junk list items for
// each of its arguments, refuses each in a sentence that begins with the argument's name and changes nothing.
TEST_F(McpArguments, ASweepOfEveryToolWithValuesItsTableRefusesFindsNoneTakenAndNoneThatChangesAnything) {
    ASSERT_FALSE(mcp_call("set_playhead", R"({"seconds":0.5})").error);
    ASSERT_FALSE(mcp_call("select", R"({"kind":"cut","index":0})").error);
    const auto seen = [&] {
        return Seen{state->playhead, state->editing.pick, kavro_core::json::to_text(state->doc.data()), steps()};
    };
    const Seen before = seen();
    const std::size_t projects = app->store().list().size();
    for (const auto& entry : kavro_editor::mcp::tools::list()) {
        const std::string tool(entry.at("name").as_string());
        for (const auto& property : entry.at("inputSchema").at("properties").as_object()) {
            const std::string key(property.key());
            for (const auto& bad : hostile(property.value().as_object())) {
                const std::string args = kavro_core::json::to_text(bj::object{{key, bad}});
                SCOPED_TRACE(fmt::format("{} {}", tool, args));
                const Reply r = mcp_call(tool, args);
                EXPECT_TRUE(r.error) << reply_text(r);
                // Two arguments are refused in their tools' own words when they are of another kind.
                const bool own =
                    (tool == "add_text" && key == "text") || (tool == "set_caption_texts" && key == "texts");
                // A path may hold any character: one that names no file is refused by the tool, naming it.
                const bool named =
                    reply_text(r).starts_with(key) ||
                    (args.find("\\u0001") != std::string::npos && reply_text(r).find("\\u0001") != std::string::npos);
                if (!own) {
                    EXPECT_TRUE(named) << reply_text(r);
                }
                ASSERT_EQ(app->editor(), state) << "still in the project";
                EXPECT_EQ(seen(), before);
                EXPECT_EQ(app->store().list().size(), projects) << "no project was made";
                EXPECT_TRUE(exported().empty());
            }
        }
    }
}

// The languages the caption tools take are the ones the editor offers captions in, in its order: the main
// captions' tools take "main" first, the language and speech tools the languages alone.
TEST(McpCaptionLanguages, TheToolsTakeTheLanguagesTheEditorOffers) {
    bj::array offered;
    for (const auto& l : kavro_editor::editor::captions::languages::table()) {
        offered.emplace_back(l.code);
    }
    bj::array with_main{"main"};
    for (const auto& code : offered) {
        with_main.push_back(code);
    }
    const std::pair<const char*, const char*> uses[] = {{"get_captions", "lang"},
                                                        {"set_caption_texts", "lang"},
                                                        {"add_caption_language", "lang"},
                                                        {"auto_captions", "language"}};
    for (const auto& [tool, key] : uses) {
        SCOPED_TRACE(tool);
        bool found = false;
        for (const auto& entry : kavro_editor::mcp::tools::list()) {
            if (entry.at("name") != bj::value(tool)) continue;
            found = true;
            const auto& words = entry.at("inputSchema").at("properties").at(key).at("enum");
            const bool main = std::string_view(tool) == "get_captions" || std::string_view(tool) == "set_caption_texts";
            EXPECT_EQ(words, bj::value(main ? with_main : offered));
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
