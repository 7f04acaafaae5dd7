// The export window's state: opening from the project's saved settings, folder and name; the one `apply`; the
// per-project preference lists and presets; planned files, short paths and refusals; and the outcome of a run as
// `poll` takes it back (toasts, notice) with a worker whose outcome the test sets.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/export_window/card.h"
#include "editor/export_window/kit.h"
#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/notify.h"
#include "kavro_os/temp_folder.h"
#include "support/app_on_project.h"

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace ew = kavro_editor::editor::export_window;
using kavro_editor::editor::ExportWin;
using kavro_export::job::ExportError;
using kavro_export::job::ExportResult;
using kavro_export::settings::ExportSettings;

namespace {

// Fixture for the tests that need the whole app on a project. Tests of code that takes only an
// `ExportWin` or plain values use `TEST` with `window_with` instead.
struct ExportWindow : support::AppOnProject {
    // The frame between `open` and the first read of `editor()` lets the app act on the request.
    // The reference points at state the app owns, so a test must not keep it past the open
    // project.
    kavro_editor::editor::EditorState& open_project() {
        app->open("trip-1");
        frame();
        EXPECT_NE(app->editor(), nullptr);
        return *app->editor();
    }
    // `prefs().kept` is JSON text holding one object, so a single key is changed by parsing,
    // assigning and writing it back. The other keys survive. Text that doesn't parse, or isn't an
    // object, is replaced by an object with just this key.
    void set_kept(std::string_view key, json::Value value) {
        auto kept = json::parse(app->prefs().kept);
        json::Object o = kept && kept->is_object() ? kept->get_object() : json::Object();
        o[key] = std::move(value);
        app->prefs().kept = json::to_text(o);
    }
    // Copies the texts, so that a list taken before `poll` can be compared with one taken after
    // it.
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> out;
        for (const auto& t : app->toasts()) out.push_back(t.text);
        return out;
    }
};

// Makes a window without `ew::open`, so nothing is read from preferences or a project. Only these
// three fields are set: `custom_text`, for one, isn't derived from the settings here, and a test
// that compares it must let `apply` write it first.
ExportWin window_with(ExportSettings s, fs::path folder, std::string name) {
    ExportWin win;
    win.settings = std::move(s);
    win.folder = std::move(folder);
    win.name = std::move(name);
    return win;
}

}  // namespace

TEST_F(ExportWindow, OpensWithTheDefaultsTheProjectFolderAndName) {
    auto& state = open_project();
    // The playhead is moved before the window opens because opening copies it into `cover_time`,
    // which is expected to be 2.5 below.
    state.seek(2.5);
    state.mark_in = 1.0;  // an In mark without an Out mark does not choose "In to out"
    ew::open(app->editor_services());
    ASSERT_TRUE(state.export_win.has_value());
    const ExportWin& win = *state.export_win;
    EXPECT_EQ(win.settings, ExportSettings::defaults("1080p", 30));
    EXPECT_EQ(win.folder, projects / "trip-1" / "exports");
    EXPECT_EQ(win.name, "Trip");
    // The rate is held twice, as a number and as the text of its field. Opening has to leave the
    // two in step.
    EXPECT_EQ(win.custom_text, ew::shortest(win.settings.custom_mbps));
    EXPECT_DOUBLE_EQ(win.cover_time, 2.5);
    EXPECT_FALSE(win.in_out);
    EXPECT_FALSE(win.selection || win.each || win.span || win.running || win.result || win.background);
}

TEST_F(ExportWindow, OpensWithWhatWasSavedForThisProjectOnly) {
    auto& state = open_project();
    // Starting from the full defaults keeps every other key valid, so only the three keys changed
    // below can make the opened window differ.
    auto saved = ExportSettings::defaults("1080p", 30).to_json();
    saved["codec"] = "prores";
    // This contradicts the codec on purpose: saved settings are not taken as they stand, and
    // opening has to settle the pair, here by moving the format to MOV.
    saved["format"] = "mp4";
    saved["customMbps"] = 9.6;
    // Saved settings are a list of pairs of project id and value. The entry of another project
    // comes first, so a lookup that took the first pair instead of matching the id would show VP9.
    set_kept("exports",
             json::Array{json::Array{"other", json::Object{{"codec", "vp9"}}}, json::Array{"trip-1", saved}});
    // One pair in a list: braces around a single array would copy the array itself under some compilers.
    json::Array folders;
    folders.emplace_back(json::Array{"trip-1", (data / "elsewhere").string()});
    set_kept("exportFolders", folders);
    state.mark_in = 4.0;
    state.mark_out = 2.0;  // out before in: chosen, but the form and start check the marks themselves
    ew::open(app->editor_services());
    const ExportWin& win = *state.export_win;
    EXPECT_EQ(win.settings.codec, "prores");
    EXPECT_EQ(win.settings.format, "mov") << "ProRes lives in a MOV";
    EXPECT_EQ(win.custom_text, "9.6");
    EXPECT_EQ(win.folder, data / "elsewhere");
    EXPECT_TRUE(win.in_out);
    EXPECT_FALSE(ew::range_of(win, state).has_value()) << "marks in the wrong order export the whole video";
}

TEST_F(ExportWindow, AProjectOfSeveralTimelinesNamesTheOpenOne) {
    auto& state = open_project();
    // The open timeline is described under `timeline`, the one not open under `timelines` together
    // with its content. The window's name then becomes the project's name, a dash and the open
    // timeline's name, where the test of the defaults expects plain "Trip".
    state.doc.project.extra["timeline"] = json::Object{{"id", "t2"}, {"name", "Director's cut"}, {"at", 1}};
    state.doc.project.extra["timelines"] = json::Array{json::Object{
        {"id", "t1"}, {"name", "Timeline 1"}, {"data", json::Object{{"items", json::Array{}}, {"duration", 0}}}}};
    ew::open(app->editor_services());
    EXPECT_EQ(state.export_win->name, "Trip \u2014 Director's cut");
}

TEST_F(ExportWindow, OpeningAgainShowsABackgroundWindowAsItWasAndTheSelectionSpan) {
    auto& state = open_project();
    ew::open(app->editor_services());
    state.export_win->name = "Kept";
    // This flag decides what opening does: with it set the existing window comes back with its
    // fields, without it a new one is made. The changed name shows which of the two happened.
    state.export_win->background = true;
    state.editing.pick.cut = 0;  // the cut from 0 to 4
    ew::open_selection(app->editor_services());
    const ExportWin& win = *state.export_win;
    EXPECT_FALSE(win.background);
    EXPECT_EQ(win.name, "Kept") << "a background window is shown again, not made anew";
    ASSERT_TRUE(win.span.has_value());
    EXPECT_EQ(*win.span, std::make_pair(0.0, 4.0));
    EXPECT_TRUE(win.selection);

    // The call above cleared `background`, so the same call now finds a window in front and builds
    // a new one. With nothing picked there is no span either, and the name returns to the
    // project's.
    state.editing.pick = {};
    ew::open_selection(app->editor_services());
    EXPECT_EQ(state.export_win->name, "Trip") << "a shown window starts over";
    EXPECT_FALSE(state.export_win->span.has_value());
    EXPECT_FALSE(state.export_win->selection);
}

TEST(ExportApply, EachKeyChangesItsOwnSetting) {
    ExportWin win = window_with(ExportSettings::defaults("1080p", 30), "/tmp", "x");
    // A preset may hold just some of the settings. It is the only one in the list, so "own:0" is
    // the one index that exists.
    win.presets = {{"Mine", json::Object{{"resolution", "4k"}, {"customMbps", 40}}}};

    // The choices of range exclude each other though they are separate flags. Choosing "each"
    // right after "inout" checks that the earlier flag is cleared, and "all" is the state with
    // none of the three set.
    ew::apply(win, "range", "inout");
    ew::apply(win, "range", "each");
    EXPECT_TRUE(win.each);
    EXPECT_FALSE(win.in_out || win.selection);
    ew::apply(win, "range", "all");
    EXPECT_FALSE(win.each || win.in_out || win.selection);

    // Coming from another mode, "custom" starts at the recommended rate for the resolution, codec
    // and frame rate. Choosing it again must not do that, or the 33.3 entered below would be lost.
    ew::apply(win, "bitrate", "custom");
    EXPECT_EQ(win.settings.bitrate, "custom");
    EXPECT_EQ(win.settings.custom_mbps, kavro_export::settings::rate_table("1080p", "avc", 30).recommended);
    win.settings.custom_mbps = 33.3;
    win.custom_text = "33.3";
    ew::apply(win, "bitrate", "custom");
    EXPECT_EQ(win.settings.custom_mbps, 33.3) << "an own rate already chosen stays";
    EXPECT_EQ(win.custom_text, "33.3");

    // The rows run in order on one window, so each states both rates. "fast" is no number and
    // gives 30 rather than keeping the 25 of the row before; an empty GIF rate gives 15; the last
    // row changes the GIF rate and leaves 30 alone.
    const struct {
        std::string_view key, value;
        double fps, gif_fps;
    } numbers[] = {{"fps", "25", 25, 15}, {"fps", "fast", 30, 15}, {"giffps", "", 30, 15}, {"giffps", "12", 30, 12}};
    for (const auto& c : numbers) {
        SCOPED_TRACE(fmt::format("{}={}", c.key, c.value));
        ew::apply(win, c.key, c.value);
        EXPECT_EQ(win.settings.fps, c.fps);
        EXPECT_EQ(win.settings.gif_fps, c.gif_fps);
    }

    // One index past the single preset, an index that is no number, a missing index, an unknown
    // ready-made id and a value without a known prefix. Each must leave the settings untouched,
    // yet the typed text is still replaced by the rate in force.
    for (std::string_view bad : {"own:1", "own:x", "own:", "ready:nope", "other"}) {
        SCOPED_TRACE(bad);
        const auto before = win.settings;
        win.custom_text = "typed";
        ew::apply(win, "preset", bad);
        EXPECT_EQ(win.settings, before);
        EXPECT_EQ(win.custom_text, ew::shortest(win.settings.custom_mbps)) << "the field is rewritten";
    }
    ew::apply(win, "preset", "own:0");
    EXPECT_EQ(win.settings.resolution, "4k");
    EXPECT_EQ(win.custom_text, "40");
    // This saves nothing yet. It sets an empty name, which means that a preset is being named;
    // `save_named_preset` later takes the name from there.
    ew::apply(win, "preset", "save");
    EXPECT_EQ(win.preset_name, std::optional<std::string>(""));

    // Codec and format are kept compatible in both directions, and the latest choice wins: ProRes
    // pulls the format to MOV, then WebM pushes the codec away from ProRes.
    ew::apply(win, "codec", "prores");
    EXPECT_EQ(win.settings.format, "mov");
    ew::apply(win, "format", "webm");
    EXPECT_EQ(win.settings.format, "webm");
    EXPECT_NE(win.settings.codec, "prores") << "WebM takes no ProRes";
    const auto before = win.settings;
    ew::apply(win, "Codec", "avc");
    EXPECT_EQ(win.settings, before) << "keys are compared exactly";
}

TEST(ExportApply, CodecsOfThisComputerAndOptionLines) {
    EXPECT_TRUE(ew::codec_available("avc")) << "H.264 is made in software here";
    EXPECT_EQ(ew::codec_available("anything"), ew::codec_available("avc")) << "an unknown id asks for H.264";
    EXPECT_TRUE(ew::codec_available("vp9"));
    // A label is the title, then a dash and one addition. The fourth field wins over the third
    // when both are set, so "hint" disappears in the last case.
    const struct {
        ew::Opt opt;
        std::string_view label;
    } cases[] = {{{"a", "Title", std::nullopt, std::nullopt}, "Title"},
                 {{"a", "Title", "hint", std::nullopt}, "Title \u2014 hint"},
                 {{"a", "Title", "hint", "note"}, "Title \u2014 note"}};
    for (const auto& c : cases) EXPECT_EQ(ew::Opt::label(c.opt), c.label);
}

TEST_F(ExportWindow, PreferenceListsKeepOneEntryPerProjectLastUsedLast) {
    auto& prefs = app->prefs();
    ew::keep_for(prefs, "exportFolders", "a", json::Value("/one"));
    ew::keep_for(prefs, "exportFolders", "b", json::Value("/two"));
    // Keeping a value for a project already listed removes its old pair and appends the new one.
    // That is why "b" comes before "a" in the text compared below.
    ew::keep_for(prefs, "exportFolders", "a", json::Value("/three"));
    const auto kept = json::parse(prefs.kept);
    ASSERT_TRUE(kept && kept->is_object());
    EXPECT_EQ(json::to_text(kept->as_object().at("exportFolders")), R"([["b","/two"],["a","/three"]])");
    EXPECT_EQ(ew::kept_for(prefs, "exportFolders", "a"), json::Value("/three"));
    EXPECT_FALSE(ew::kept_for(prefs, "exportFolders", "c").has_value());
}

// The export's worker writes the remembered settings; a copy taken before a later save on the UI thread must not
// replace that newer file when the worker gets to it.
TEST_F(ExportWindow, APreferenceWriterOnAnotherThreadNeverReplacesANewerSave) {
    const fs::path folder = data / "data";
    app->prefs().night = false;
    // The writer holds the preferences as they are at this call, so later changes to `prefs()`
    // don't reach it. Joining its thread before loading makes sure the file has been written.
    auto alone = app->prefs_writer();
    std::thread(alone).join();
    EXPECT_FALSE(kavro_editor::prefs::Prefs::load(folder).night) << "a writer with no later save writes its copy";

    // The order matters: the writer is made while `night` is true, a save with false follows, and
    // only then does the writer run. If it wrote regardless, the file would say true.
    app->prefs().night = true;
    auto older = app->prefs_writer();
    app->prefs().night = false;
    app->save_prefs();
    std::thread(older).join();
    EXPECT_FALSE(kavro_editor::prefs::Prefs::load(folder).night) << "the older copy did not replace the newer file";
}

TEST(ExportPresets, SavedNamesAreTrimmedCutUniqueAndAtMostThirty) {
    ExportWin win = window_with(ExportSettings::defaults("1080p", 30), "/tmp", "x");
    // No name at all and a name of blanks are both refused, and neither adds a preset.
    EXPECT_FALSE(ew::save_named_preset(win)) << "nothing is being named";
    win.preset_name = "   ";
    EXPECT_FALSE(ew::save_named_preset(win));
    EXPECT_TRUE(win.presets.empty());

    win.preset_name = "  Web  ";
    ASSERT_TRUE(ew::save_named_preset(win));
    EXPECT_FALSE(win.preset_name.has_value());
    ASSERT_EQ(win.presets.size(), 1u);
    EXPECT_EQ(win.presets[0].first, "Web");
    EXPECT_TRUE(kavro_export::settings::is_preset(win.settings, win.presets[0].second));

    // New presets go to the front, so the name cut from 50 to 40 characters is at index 0 and
    // "Web" moves to index 1.
    win.preset_name = std::string(50, 'n');
    ASSERT_TRUE(ew::save_named_preset(win));
    EXPECT_EQ(win.presets[0].first, std::string(40, 'n'));

    // Saving under a used name drops the old entry and puts the new one in front: the count stays
    // 2, and "Web" is first again with the new resolution.
    win.settings.resolution = "4k";
    win.preset_name = "Web";
    ASSERT_TRUE(ew::save_named_preset(win));
    EXPECT_EQ(win.presets.size(), 2u) << "the old preset of that name is replaced";
    EXPECT_EQ(win.presets[0].first, "Web");
    EXPECT_EQ(json::str_of(win.presets[0].second.as_object(), "resolution"), std::optional<std::string_view>("4k"));

    // Two presets exist already, so thirty more would make 32. The list is cut at its end, which
    // drops the long name and "Web" and leaves p29 down to p0.
    for (int i = 0; i < 30; ++i) {
        win.preset_name = fmt::format("p{}", i);
        ASSERT_TRUE(ew::save_named_preset(win));
    }
    EXPECT_EQ(win.presets.size(), 30u);
    EXPECT_EQ(win.presets.front().first, "p29");
    EXPECT_EQ(win.presets.back().first, "p0") << "the oldest were pushed out";
}

TEST(ExportPlan, PlannedFilesPartsAndRanges) {
    // A real folder is needed because the planned names depend on what is already on disk.
    const kavro_os::folders::TempFolder temp_folder("kavro-export-plan");
    const std::filesystem::path& folder = temp_folder.path();
    ExportSettings s = ExportSettings::defaults("1080p", 30);
    ExportWin win = window_with(s, folder, "Trip");
    EXPECT_EQ(ew::planned_files(win, 0, false), (std::vector<std::string>{"Trip.mp4"}));

    // The second argument is the number of still frames. They share one line at the end of the
    // list, with the count given only when there is more than one.
    win.settings.gif = true;
    win.settings.audio = true;
    win.settings.still = true;
    EXPECT_EQ(ew::planned_files(win, 3, false),
              (std::vector<std::string>{"Trip.mp4", "Trip.gif", "Trip.wav", "Trip \u2014 3 still frames (PNG)"}));
    EXPECT_EQ(ew::planned_files(win, 1, false).back(), "Trip \u2014 still frame (PNG)");

    win.settings = s;
    // With several spans, just the first numbered file is named and a second line stands for the
    // others. A single span gets no number.
    win.each = true;
    win.spans = {{0, 1}, {2, 3}, {4, 5}};
    EXPECT_EQ(ew::planned_files(win, 0, false),
              (std::vector<std::string>{"Trip 1.mp4", "\u2026 and the same for each of the 3 clips"}));
    win.spans = {{0, 1}};
    EXPECT_EQ(ew::planned_files(win, 0, false), (std::vector<std::string>{"Trip.mp4"})) << "one clip is one file";

    win.each = false;
    std::ofstream(folder / "Trip.mp4") << "earlier";
    EXPECT_EQ(ew::planned_files(win, 0, false), (std::vector<std::string>{"Trip(1).mp4"})) << "nothing is overwritten";

    using P = kavro_export::job::Part;
    ExportSettings parts = s;
    parts.video = false;
    parts.audio = true;
    parts.captions = true;
    EXPECT_EQ(ew::parts_of(parts, true), (std::vector<P>{P::Sound, P::Captions}));
    parts.audio = false;
    // `captions` is still true from above. They were listed beside the sound, but are left out
    // once the GIF is the only other part.
    parts.gif = true;
    EXPECT_EQ(ew::parts_of(parts, true), (std::vector<P>{P::Gif})) << "a GIF alone has no captions";
}

TEST(ExportPlan, ShortPaths) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path h(home);
    EXPECT_EQ(ew::short_path(h / "Videos", 60), "~/Videos");
    // The path has 22 characters against a limit of 20. The first piece and the last two are kept
    // and the middle becomes one ellipsis, which gives 16.
    EXPECT_EQ(ew::short_path("/a/b/c/d/e/f/long-name", 20), "/a/\u2026/f/long-name");
    // With too few pieces to drop a middle, the end of the text is kept: an ellipsis and nine
    // characters make exactly 10.
    EXPECT_EQ(ew::short_path("/abcdefghij/klmnopqrstu", 10), "\u2026mnopqrstu") << "three pieces: the tail";
    // The ellipsis and five characters fill the limit of 6. Those five take eight bytes in UTF-8,
    // so counting bytes would cut more, possibly inside a letter.
    EXPECT_EQ(ew::short_path("/x/\u00e9t\u00e9\u00e9t\u00e9\u00e9t\u00e9", 6), "\u2026t\u00e9\u00e9t\u00e9")
        << "characters, not bytes";
}

TEST(ExportPlan, FolderAndNameProblemsSayOneSentence) {
    const kavro_os::folders::TempFolder root_folder("kavro-export-refuse");
    const std::filesystem::path& root = root_folder.path();
    const ExportSettings s = ExportSettings::defaults("1080p", 30);
    EXPECT_FALSE(ew::target_problem(window_with(s, root, "Trip")));
    EXPECT_FALSE(ew::target_problem(window_with(s, root / "exports", "Trip"))) << "a new folder in a folder is made";
    // Just the last folder of the path may be missing; here its parent is missing too. The name
    // with a slash would reach into another folder, and the last one is longer than file systems
    // commonly allow.
    const struct {
        fs::path folder;
        std::string name;
        std::string_view says;
    } bad[] = {{root / "gone" / "exports", "Trip", "isn\u2019t there any more"},
               {root, "Trip/Day 1", "can\u2019t hold"},
               {root, std::string(1000, 'x'), "too long"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.says);
        const auto problem = ew::target_problem(window_with(s, c.folder, c.name));
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    }
}

TEST_F(ExportWindow, ARefusedStartShowsItsSentenceAndStartsNothing) {
    auto& state = open_project();
    ew::open(app->editor_services());
    state.export_win->folder = data / "unplugged" / "videos";
    ew::start(app->editor_services());
    const ExportWin& win = *state.export_win;
    EXPECT_FALSE(win.running.has_value());
    ASSERT_TRUE(win.result.has_value());
    // `result` has two layers: the optional says that there is an outcome, the `expected` inside
    // it whether that is a success or an error.
    ASSERT_FALSE(win.result->has_value());
    EXPECT_NE(win.result->error().message.find("isn\u2019t there any more"), std::string::npos);
    EXPECT_FALSE(ew::kept_for(app->prefs(), "exports", "trip-1")) << "a refused export remembers nothing";
}

// `poll` with a worker that has already ended, its outcome sent by the test.
TEST_F(ExportWindow, PollTakesTheOutcomeAndTellsTheUserInTheBackground) {
    auto& state = open_project();
    const bool notices = kavro_os::notify::available();
    // In the background the user sees no dialog, so success, failure and cancelling each give a
    // toast even when the app has focus. In front with focus the dialog is enough. Without focus
    // the last case depends on whether the desktop can show notices, hence `notices`.
    const struct {
        kavro_editor::editor::export_window::Outcome outcome;
        bool background;
        bool focused;
        std::vector<std::string> toasts;
    } cases[] = {
        {tl::make_unexpected(ExportError::cancelled()), true, true, {"The export of \u201cTrip\u201d was cancelled."}},
        {tl::make_unexpected(ExportError::failed("The disk is full.")),
         true,
         true,
         {"The export in the background failed: The disk is full."}},
        {std::make_pair(ExportResult{}, std::vector<fs::path>{"/o/Trip 1.mp4", "/o/Trip 2.mp4"}),
         true,
         true,
         {"The export is done: Trip"}},
        {tl::make_unexpected(ExportError::failed("No room.")), false, true, {}},
        // Not in front: a system notice, or the toast where this desktop has no notification tool.
        {std::make_pair(ExportResult{}, std::vector<fs::path>{}), false, false,
         notices ? std::vector<std::string>{} : std::vector<std::string>{"\u201cTrip\u201d is exported."}},
    };
    for (const auto& c : cases) {
        ew::open(app->editor_services());
        auto& win = *state.export_win;
        win.settings.done_sound = false;
        win.background = c.background;
        // Stands in for a worker without starting a thread. The outcome is sent before `poll`
        // runs, so one call finds it and no waiting is needed. `cells` is held through a pointer,
        // so moving `run` into the window keeps the outcome reachable.
        ew::Running run;
        run.name = "Trip";
        ASSERT_TRUE(run.cells->outcome.send(c.outcome));
        win.running = std::move(run);
        window.has_focus = c.focused;
        // Toasts of earlier cases may still be showing, so the test compares with this list or
        // looks at the newest text, and never expects an empty list.
        const auto before = toast_texts();
        ew::poll(app->editor_services());
        EXPECT_FALSE(state.export_win->running.has_value());
        ASSERT_TRUE(state.export_win->result.has_value());
        EXPECT_EQ(state.export_win->result->has_value(), c.outcome.has_value());
        const auto texts = toast_texts();
        if (c.toasts.empty()) {
            EXPECT_EQ(texts, before) << "the dialog says it; no toast";
        } else {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), c.toasts.back());
        }
        // Each case must start from a window made anew, not from one that still carries this
        // case's outcome.
        state.export_win.reset();
    }
}

TEST(ExportRun, ShareStaysBetweenZeroAndOne) {
    ew::Running run;
    run.targets = 2;
    EXPECT_EQ(run.share(), 0.0f);
    run.cells->progress.done = 5;
    run.cells->progress.total = 10;
    // The index counts the targets already finished: (1 + 5/10) / 2 = 0.75. With 50 done of 10 the
    // same sum would give 3, so the share has to be limited to 1.
    run.cells->index = 1;
    EXPECT_FLOAT_EQ(run.share(), 0.75f);
    run.cells->progress.done = 50;
    EXPECT_EQ(run.share(), 1.0f) << "more done than total";
}

TEST(ExportKit, FileIconsPartWordsAndBytes) {
    // The ending after the last dot decides, in either letter case, so "Trip.de.SCC" counts as
    // captions. A missing or unknown ending falls back to the film icon.
    const struct {
        std::string_view path, icon;
    } icons[] = {{"a.JPG", "film"},      {"a.mov", "film"},      {"a.FLAC", "music"},
                 {"a.srt", "file-text"}, {"a.txt", "file-text"}, {"a.gif", "image"},
                 {"", "film"},           {"a.g", "film"},        {"Trip.de.SCC", "file-text"},
                 {"a.stl", "file-text"}, {"a.vtt", "file-text"}, {"a.dfxp", "file-text"}};
    for (const auto& c : icons) EXPECT_EQ(ew::file_icon(c.path), c.icon) << c.path;

    ExportSettings s = ExportSettings::defaults("1080p", 29.97);
    // A sound format that isn't known is described as WAV, not repeated to the user.
    s.audio_format = "ogg";
    EXPECT_EQ(std::get<2>(ew::part_words(kavro_export::job::Part::Sound, s, "16:9")), "WAV");
    EXPECT_EQ(std::get<2>(ew::part_words(kavro_export::job::Part::Video, s, "9:16")),
              "1080\u00d71920 \u00b7 H.264 \u00b7 mp4 \u00b7 29.97 fps");
    EXPECT_EQ(ew::video_size("1080p", "16:9"), std::make_pair(1920u, 1080u));

    // Small sizes are raised to 1 KB, so a file that exists isn't shown as 0 KB.
    EXPECT_EQ(ew::bytes_text(10), "1 KB");
    EXPECT_EQ(ew::bytes_text(3u << 20), "3.0 MB");
    EXPECT_EQ(ew::bytes_text(3ull << 30), "3.0 GB");
}

TEST(ExportCard, DurationOfTheRangeOnTheExportGrid) {
    ExportWin win = window_with(ExportSettings::defaults("1080p", 29.97), "/tmp", "x");
    ew::CardIn in;
    // 10 s at 30000/1001 frames a second is about 299.7 frames. The export writes whole frames, so
    // it becomes 300, which last 300 × 1001 / 30000 = 10.01 s.
    in.duration = 10;
    EXPECT_NEAR(ew::export_seconds(win, in), 10.01, 1e-9) << "300 frames at 30000/1001";
    win.in_out = true;
    in.mark_in = 20;
    in.mark_out = 30;  // both beyond the end: clamped to the last frame
    EXPECT_NEAR(ew::export_seconds(win, in), 1001.0 / 30000.0, 1e-12);
    // `in_out` is still set, but `each` takes precedence. The spans are summed as they are, 1 +
    // 2.5 = 3.5, without rounding to the frame grid.
    win.each = true;
    win.spans = {{0, 1}, {2, 4.5}};
    EXPECT_DOUBLE_EQ(ew::export_seconds(win, in), 3.5);
    // Said as the most the files take: ordinary footage writes well under the bit rate it is held to.
    EXPECT_EQ(ew::estimate_text(10), "up to 1 MB");
    EXPECT_EQ(ew::estimate_text(1536ull << 20), "up to 1.5 GB");
}
