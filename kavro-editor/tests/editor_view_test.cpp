#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "editor_fixture.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/prefs.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/view.h"

namespace editor_view_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
namespace prefs = kavro_editor::editor::prefs;
namespace json = kavro_core::json;

namespace {

std::unique_ptr<EditorState> small_editor() {
    auto doc = json::parse(editor_fixture::small_project("trip-1", "Trip"));
    auto valid = kavro_core::validate::validate(*doc);
    return std::make_unique<EditorState>(
        "trip-1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), "/tmp/trip-1"), true);
}

json::Object object_of(std::string_view text) { return json::parse(text)->get_object(); }

}  // namespace

TEST(EditorFrame, DefaultRegionsOfA1440By900Screen) {
    const auto state = small_editor();
    const auto g = view::frame({0, 0, 1440, 900}, *state);
    EXPECT_EQ(g.top, (ui::Rect{4, 0, 1436, 40}));
    EXPECT_EQ(g.rail, (ui::Rect{4, 44, 66, 896}));
    EXPECT_NEAR(g.left.width(), 386.64f, 1e-3);
    EXPECT_EQ(g.left.min_x, 70);
    EXPECT_EQ(g.right, (ui::Rect{996, 44, 1436, 500}));
    EXPECT_EQ(g.timeline, (ui::Rect{70, 504, 1436, 896})) << "392 high: 391.5 rounds away from zero";
    EXPECT_NEAR(g.player.min_x, 70 + 386.64f + 4, 1e-3);
    EXPECT_EQ(g.player.max_x, 992);
    EXPECT_EQ(g.player.max_y, 500);
}

TEST(EditorFrame, TimelineShareGrowsWithHeightAndKeepsItsLimits) {
    auto state = small_editor();
    const struct {
        float height;
        float timeline;
    } cases[] = {{1000, 480}, {1400, 672}, {800, 348}, {500, 220}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(view::frame({0, 0, 1440, c.height}, *state).timeline.height(), c.timeline);
    }
    // A very short window keeps 120 points of panels: the timeline gives way.
    const auto g = view::frame({0, 0, 1440, 300}, *state);
    EXPECT_EQ(g.left.height(), 120);
    EXPECT_EQ(g.timeline.min_y, g.left.max_y + 4);

    state->left_width = 500;
    state->right_width = 300;
    state->timeline_height = 250;
    const auto set = view::frame({0, 0, 1440, 900}, *state);
    EXPECT_EQ(set.left.width(), 500);
    EXPECT_EQ(set.right.width(), 300);
    EXPECT_EQ(set.timeline.height(), 250);
}

TEST(EditorFrame, MediaFirstAndAdjustMoveTheTimeline) {
    auto state = small_editor();
    state->layout = "mediafirst";
    auto g = view::frame({0, 0, 1440, 900}, *state);
    EXPECT_EQ(g.left.max_y, 896);
    EXPECT_EQ(g.timeline.min_x, g.player.min_x);
    EXPECT_EQ(g.timeline.max_x, 1436);

    state->layout = "adjust";
    g = view::frame({0, 0, 1440, 900}, *state);
    EXPECT_EQ(g.right.max_y, 896);
    EXPECT_EQ(g.timeline.max_x, g.player.max_x);
    EXPECT_EQ(g.left.max_y, 500);
}

TEST(EditorTokens, LightAndNightValues) {
    const auto light = tokens::Ed::of(false);
    const auto night = tokens::Ed::of(true);
    EXPECT_EQ(light.slot(7), ui::Color::hex(0xdcdcdc));
    EXPECT_EQ(night.slot(7), (ui::Color{0, 0, 0, 0}));
    EXPECT_EQ(light.accent, night.accent);
    EXPECT_EQ(light.accent_pressed, night.accent_pressed);
    EXPECT_EQ(light.accent_text, ui::Color::hex(0xc9441c));
    EXPECT_EQ(night.accent_text, ui::Color::hex(0xff8a5c));
    EXPECT_EQ(light.contrast, ui::Color::hex(0x141414));
    EXPECT_EQ(night.contrast_2, ui::WHITE);
    EXPECT_EQ(night.accent_soft, (ui::Color{47, 17, 9, 51}));
    EXPECT_EQ(light.slot(0), light.base);
    EXPECT_EQ(light.slot(70), ui::Color::hex(0xf2f2f2));
    EXPECT_TRUE(night.night);
    EXPECT_FALSE(light.night);
}

TEST(EditorWords, ShortCutsInTheMiddle) {
    EXPECT_EQ(view::short_text("abcdefghijklmnopqrs", 12), "abcdef\u2026opqrs");
    EXPECT_EQ(view::short_text("abcdefghij", 3), "ab\u2026ij") << "n below 5 counts as 5";
    EXPECT_EQ(view::short_text("short", 5), "short");
    EXPECT_EQ(view::short_text("\u00e9t\u00e9 \u00e0 la plage", 7), "\u00e9t\u00e9\u2026age")
        << "characters, not bytes";
}

TEST(EditorWords, StepWordsGroupAndPickAnIcon) {
    const struct {
        std::vector<std::string> names;
        std::string_view icon;
        std::string title;
    } cases[] = {
        {{"Split", "Split", "Move"}, "scissors", "Split \u00D72 \u00B7 Move"},
        {{"Split", "Move", "Delete", "Move"}, "scissors", "Split \u00B7 3 more changes"},
        // The changes are counted, not the groups of repeats: nine changes after the first.
        {{"Split", "Split", "Move", "Move", "Move", "Delete", "Trim", "Trim", "Move", "Delete", "Move"},
         "scissors",
         "Split \u00D72 \u00B7 9 more changes"},
        {{"Opened"}, "folder-open", "Opened the project"},
        {{}, "pencil", "Saved"},
        {{"Undo split"}, "undo-2", "Undo split"},
        {{"Added music"}, "music", "Added music"},
        {{"Add layer"}, "plus", "Add layer"},
        {{"Reverted to 10:00"}, "rotate-ccw", "Reverted to 10:00"},
        {{"Colour fix"}, "palette", "Colour fix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto [icon, title] = view::step_words(c.names);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(title, c.title);
    }
}

TEST(EditorWords, TimesAndDaysInLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(view::time_words("2026-03-04T15:04:05.123Z"), "3:04:05 PM");
    EXPECT_EQ(view::time_words("2026-03-04T00:00:09+02:00"), "10:00:09 PM");
    EXPECT_EQ(view::time_words("yesterday"), "");

    auto at = [](int y, int m, int d, int h) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        return std::chrono::system_clock::from_time_t(timegm(&tm));
    };
    EXPECT_EQ(view::day_words_at("2026-01-01T00:30:00Z", at(2026, 1, 2, 9)), "Yesterday");
    EXPECT_EQ(view::day_words_at("2026-01-01T00:30:00Z", at(2026, 1, 3, 9)), "1 Jan 2026");
    EXPECT_EQ(view::day_words_at("2025-12-31T23:59:59Z", at(2026, 1, 1, 0)), "Yesterday") << "across the year end";
    EXPECT_EQ(view::day_words_at("2026-01-01T10:00:00Z", at(2026, 1, 1, 23)), "Today");
    EXPECT_EQ(view::day_words_at("2026-02-30T10:00:00Z", at(2026, 1, 1, 23)), "");

    // The header's saved time names the day when it is not today.
    const struct {
        std::string_view saved;
        std::chrono::system_clock::time_point now;
        std::string_view words;
    } saves[] = {
        {"2026-01-03T08:30:00.000Z", at(2026, 1, 3, 9), "08:30:00"},
        {"2026-01-02T08:30:00.000Z", at(2026, 1, 3, 9), "Yesterday, 08:30:00"},
        {"2025-12-20T08:30:00.000Z", at(2026, 1, 3, 9), "20 Dec 2025, 08:30:00"},
        {"not a time", at(2026, 1, 3, 9), ""},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(view::saved_words_at(c.saved, c.now), c.words);
    }
}

TEST(Dialogs, MediaFilesByExtension) {
    const struct {
        const char* path;
        bool media;
    } cases[] = {{"Clip.MOV", true}, {"/a/b/song.mp3", true}, {"clip.mov.txt", false},
                 {".mp4", false},    {"..", false},           {"name.", false},
                 {"/a/b/", false},   {"photo.HeIc", true},    {"archive.tar.gz", false},
                 {"noext", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(editor::is_media(c.path), c.media);
    }
}

TEST(Dialogs, CannedAnswersByPurpose) {
    auto d = editor::Dialogs::canned({"/in/photo.png", "/in/voice.m4a"}, std::nullopt);
    EXPECT_EQ(d.pick_recording(), std::filesystem::path("/in/voice.m4a")) << "the first sound file";
    EXPECT_EQ(d.pick_picture(), std::filesystem::path("/in/photo.png")) << "the picture stayed queued";
    EXPECT_FALSE(d.pick_picture());
    EXPECT_FALSE(d.save_png("frame.png")) << "no canned folder";
    EXPECT_FALSE(d.pick_folder());

    auto f = editor::Dialogs::canned({}, std::filesystem::path("/out"));
    EXPECT_EQ(f.save_png("frame.png"), std::filesystem::path("/out/frame.png"));
    EXPECT_EQ(f.save_captions("../../etc/words.srt", "srt"), std::filesystem::path("/out/words.srt"))
        << "only the file name is taken";
    EXPECT_EQ(f.pick_projects_folder(), std::filesystem::path("/out"));
    f.reveal("/out/frame.png");
    EXPECT_EQ(f.revealed(), std::vector<std::filesystem::path>{"/out/frame.png"});

    auto g = editor::Dialogs::canned({"/in/other.kavro"}, std::filesystem::path("/out"), "/in/trip.kavro");
    EXPECT_EQ(g.pick_package(), std::filesystem::path("/in/trip.kavro"));
    EXPECT_FALSE(g.pick_package()) << "the canned package is used once; queued paths are not packages";
    EXPECT_EQ(g.save_package("Trip.kavro"), std::filesystem::path("/out/Trip.kavro"));

    EXPECT_EQ(editor::Dialogs::caption_filter("ass"), "Captions");
    EXPECT_EQ(editor::Dialogs::caption_filter("ttml"), "TTML (IMSC1)");
}

TEST(Dialogs, TheCannedVideoIsTheFirstFileOnDiskThatIsNeitherASoundNorAPicture) {
    const auto dir = std::filesystem::temp_directory_path() / "kavro-canned-video";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder.mp4");
    for (const char* name : {"still.HEIF", "song.wav", "take.xyz", "clip.mov", "voice.M4A"}) {
        std::ofstream(dir / name) << "x";
    }
    auto d = editor::Dialogs::canned({dir / "still.HEIF", dir / "song.wav", dir / "gone.mp4", dir / "folder.mp4",
                                      dir / "take.xyz", dir / "clip.mov", dir / "voice.M4A"},
                                     std::nullopt);
    EXPECT_EQ(d.pick_video(), dir / "take.xyz") << "any extension, but on disk and not a folder";
    EXPECT_EQ(d.pick_video(), dir / "clip.mov");
    EXPECT_FALSE(d.pick_video()) << "sounds, pictures, missing files and folders are never taken";
    EXPECT_EQ(d.pick_music(), dir / "song.wav") << "the music picker takes the sounds the video picker left";
    EXPECT_EQ(d.pick_music(), dir / "voice.M4A");
    EXPECT_FALSE(d.pick_music());
    EXPECT_EQ(d.queue().size(), 3U) << "the picture, the missing file and the folder stay queued";
    std::filesystem::remove_all(dir);
}

TEST(Dialogs, ZenityGetsEveryValueAsOneArgument) {
    using kavro_os::dialogs::Kind;
    const auto save = kavro_os::dialogs::zenity_command(
        {Kind::Save, "Export captions", {{"ASS; rm -rf ~", {"ass"}}}, "$(touch x) my words.ass"});
    EXPECT_EQ(save, (std::vector<std::string>{"zenity", "--file-selection", "--title=Export captions", "--save",
                                              "--confirm-overwrite", "--filename=$(touch x) my words.ass",
                                              "--file-filter=ASS; rm -rf ~ | *.ass *.ASS"}));
    const auto many = kavro_os::dialogs::zenity_command({Kind::OpenMany, "Choose", {}, ""});
    EXPECT_EQ(many[3], "--multiple");
}

TEST(EditorPrefs, TakesKnownValuesAndFallsBackOnOthers) {
    auto state = small_editor();
    const auto doc = object_of(R"({"editor":{"layout":"adjust","leftW":410,"timelineH":300,"trackSize":"huge",
        "waveSize":"large","previewQuality":"ultra","scope":"spectrum","guideKind":"reels","binSort":"size",
        "mainMagnet":true,"savedLayouts":[null,{"layout":"player","left":300,"right":300,"timelineHeight":220},
        ["studio",null,null,null],{"layout":"timeline"},{"layout":"adjust"}]},
        "laneSizes":[["other",{"music:0":"tall"}],["trip-1",{"overlay:0":"short","music:1":"giant"}]],
        "stickers":["a"]})");
    prefs::take(prefs::parts_of(*state), doc, "/data");
    EXPECT_EQ(state->layout, "adjust");
    EXPECT_EQ(state->left_width, 410);
    EXPECT_FALSE(state->right_width);
    EXPECT_EQ(state->timeline_height, 300);
    EXPECT_EQ(state->track_size, TrackSize::Default);
    EXPECT_EQ(state->wave_size, WaveSize::Large);
    EXPECT_EQ(state->preview_quality, PreviewQuality::High);
    EXPECT_FALSE(state->tools_ui.scope);
    EXPECT_EQ(state->tools_ui.guide_kind, kavro_core::guides::GuideKind::InstagramReels);
    EXPECT_EQ(state->bin.sort, editor::media_actions::BinSort::FileSize);
    EXPECT_TRUE(state->editing.magnet);
    ASSERT_EQ(state->saved_layouts.size(), 3u) << "five stored slots fill only three";
    EXPECT_FALSE(state->saved_layouts[0]);
    EXPECT_EQ(state->saved_layouts[1], (layouts::SavedLayout{"player", 300, 300, 220}));
    EXPECT_EQ(state->saved_layouts[2], (layouts::SavedLayout{"studio", {}, {}, {}}));
    EXPECT_EQ(state->lane_sizes, (std::map<std::string, std::string>{{"overlay:0", "short"}}));
    EXPECT_EQ(state->stickers_ui.prefs.lists, json::parse(R"(["a"])").value());
    EXPECT_EQ(state->looks.lut_folder, std::filesystem::path("/data/luts"));

    auto unknown = small_editor();
    prefs::take(prefs::parts_of(*unknown), object_of(R"({"editor":{"layout":"cinema"}})"), "/data");
    EXPECT_EQ(unknown->layout, "studio");
}

TEST(EditorPrefs, WritesSizesBackOnlyWhenTheyChange) {
    auto state = small_editor();
    json::Object doc;
    EXPECT_TRUE(prefs::put_sizes(prefs::parts_of(*state), doc));
    EXPECT_FALSE(prefs::put_sizes(prefs::parts_of(*state), doc));
    state->left_width = 420;
    EXPECT_TRUE(prefs::put_sizes(prefs::parts_of(*state), doc));
    EXPECT_EQ(json::num_of(doc["editor"].get_object(), "leftW"), 420);
    state->left_width.reset();
    EXPECT_TRUE(prefs::put_sizes(prefs::parts_of(*state), doc));
    EXPECT_FALSE(doc["editor"].get_object().contains("leftW"));

    state->effects_ui.prefs = {json::parse(R"({"fav":[1]})").value(), true};
    EXPECT_TRUE(prefs::put_panels(prefs::parts_of(*state), doc));
    EXPECT_FALSE(state->effects_ui.prefs.changed);
    EXPECT_FALSE(prefs::put_panels(prefs::parts_of(*state), doc));
}

// The screen recorder's choices and where the camera bubble was left are kept under "record" and are what the
// next editor starts with; choices that can't be read start from the defaults and leave the rest standing.
TEST(EditorPrefs, RecordingChoicesAreKeptForTheNextRun) {
    auto state = small_editor();
    json::Object doc = object_of(R"({"editor":{"snapping":false,"record":{"mic":"usb","colour":1}}})");
    prefs::take(prefs::parts_of(*state), doc, "/data");
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("usb"));
    EXPECT_FALSE(prefs::record_changed(prefs::parts_of(*state))) << "nothing changed by reading";
    EXPECT_FALSE(prefs::put_record(prefs::parts_of(*state), doc));
    auto& s = state->screen_ui;
    s.fps = 30;
    s.system_sound = false;
    s.keys = true;
    s.camera = "/dev/video2";
    s.bubble.shape = "rounded";
    s.bubble.pos = std::pair<float, float>{300, 200};
    s.bubble.size = 260;
    EXPECT_TRUE(prefs::record_changed(prefs::parts_of(*state)));
    EXPECT_TRUE(prefs::put_record(prefs::parts_of(*state), doc));
    EXPECT_FALSE(prefs::record_changed(prefs::parts_of(*state)));
    EXPECT_FALSE(prefs::put_record(prefs::parts_of(*state), doc)) << "nothing changed since";
    const auto& record = doc["editor"].get_object().at("record").get_object();
    EXPECT_EQ(record.at("mic").get_string(), "usb") << "the voice recorder's choices stay";
    EXPECT_FALSE(record.contains("colour")) << "a key the choices don't have goes on the next write";
    EXPECT_EQ(json::to_text(record.at("screen").at("bubble")),
              R"({"shape":"rounded","mirror":true,"size":260,"pos":[300,200]})");

    // The next run: a fresh editor reads them back.
    auto again = small_editor();
    prefs::take(prefs::parts_of(*again), json::parse(json::to_text(doc))->get_object(), "/data");
    const auto& t = again->screen_ui;
    EXPECT_EQ(t.fps, 30u);
    EXPECT_FALSE(t.system_sound);
    EXPECT_TRUE(t.mic);
    EXPECT_TRUE(t.keys);
    EXPECT_EQ(t.camera, std::optional<std::string>("/dev/video2"));
    EXPECT_EQ(t.bubble, s.bubble);

    // Unreadable choices: the defaults, and the other preferences as they were.
    auto bad = small_editor();
    prefs::take(prefs::parts_of(*bad), object_of(R"({"editor":{"snapping":false,"record":{"mute":"yes"}}})"), "/data");
    EXPECT_EQ(bad->record_prefs, kavro_editor::editor::record::RecordPrefs{});
    EXPECT_EQ(bad->screen_ui.fps, 60u);
    EXPECT_FALSE(bad->editing.snapping);
}

// The open project's row sizes go back under its own entry of "laneSizes"; other projects' entries stay, and an
// entry that sizes nothing is dropped.
TEST(EditorPrefs, LaneSizesGoBackUnderTheProjectsOwnEntry) {
    auto state = small_editor();
    json::Object doc = object_of(R"({"laneSizes":[["other",{"ov0":"tall"}]]})");
    state->lane_sizes = {{"ov1", "short"}, {"mu0", "tall"}};
    EXPECT_TRUE(prefs::put_flags(prefs::parts_of(*state), doc));
    EXPECT_FALSE(prefs::put_flags(prefs::parts_of(*state), doc)) << "nothing changed since";
    const auto& list = doc["laneSizes"].get_array();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], json::parse(R"(["other",{"ov0":"tall"}])").value());
    EXPECT_EQ(list[1].get_array()[0].get_string(), state->id);

    // Read back by a fresh editor of the same project, the sizes are the same.
    auto again = small_editor();
    prefs::take(prefs::parts_of(*again), doc, "/data");
    EXPECT_EQ(again->lane_sizes, state->lane_sizes);

    state->lane_sizes.clear();
    EXPECT_TRUE(prefs::put_flags(prefs::parts_of(*state), doc));
    EXPECT_EQ(doc["laneSizes"].get_array().size(), 1u);
}

// The player's tool switches go back into the editor group and a fresh editor reads them as they were; a closed
// scope is kept as null.
TEST(EditorPrefs, ThePlayerToolSwitchesGoBackAndReadBackTheSame) {
    auto state = small_editor();
    json::Object doc;
    state->tools_ui.guides_on = true;
    state->tools_ui.guide_kind = kavro_core::guides::GuideKind::YouTubeShorts;
    state->tools_ui.rulers_on = true;
    state->tools_ui.ruler_guides_on = true;
    state->tools_ui.scope = editor::player_tools::ScopeKind::Vectorscope;
    state->tools_ui.meters_on = true;
    EXPECT_TRUE(prefs::put_flags(prefs::parts_of(*state), doc));
    const auto& ed = doc["editor"].get_object();
    EXPECT_EQ(ed.at("scope"), json::Value("vectorscope"));
    EXPECT_EQ(ed.at("guideKind"), json::Value("shorts"));
    auto again = small_editor();
    prefs::take(prefs::parts_of(*again), doc, "/data");
    EXPECT_EQ(again->editor_flags(), state->editor_flags());

    state->tools_ui.scope.reset();
    state->tools_ui.meters_on = false;
    EXPECT_TRUE(prefs::put_flags(prefs::parts_of(*state), doc));
    EXPECT_TRUE(doc["editor"].get_object().at("scope").is_null());
    EXPECT_EQ(doc["editor"].get_object().at("meters"), json::Value(false));
    prefs::take(prefs::parts_of(*again), doc, "/data");
    EXPECT_FALSE(again->tools_ui.scope);
    EXPECT_FALSE(again->tools_ui.meters_on);
}

// A preferences file as the program writes it, every value the editor keeps set away from its default, with other
// projects' row sizes and keys the editor does not own: taken by a newly opened editor and written back (every
// panel list marked changed), it is the same file byte for byte and nothing is reported changed.
TEST(EditorPrefs, AFileTakenAndWrittenBackIsTheSameFile) {
    const std::string file = json::to_text(object_of(R"({"night":true,"edit":{"dropFrame":true,"manyFrames":5},
        "editor":{"layout":"adjust","leftW":410.5,"rightW":300,"timelineH":250.25,"snapping":false,
        "mainMagnet":false,"linkage":false,"previewAxis":true,"axisAudio":true,"guides":true,"rulers":true,
        "rulerGuides":true,"meters":true,"guideKind":"reels","scope":"histogram","trackSize":"tall",
        "waveSize":"small","linkKinds":[false,true,true,false,true,true,false,true],"framesClock":false,
        "binList":true,"previewQuality":"low","binSort":"length","binDesc":true,
        "record":{"mic":"usb","bubbleShape":"square"},
        "savedLayouts":[null,{"layout":"player","left":300,"right":null,"timelineHeight":220},
        {"layout":"studio","left":null,"right":null,"timelineHeight":null}]},
        "laneSizes":[["other",{"music:0":"tall"}],["trip-1",{"overlay:0":"short","music:1":"tall"}]],
        "adjustPresets":[{"id":"p1"}],"luts":["warm.cube"],"filters":{"fav":["f1"]},"text":{"fav":["t1"]},
        "captionPresets":[{"id":"c1"}],"stickers":{"recent":["s1"]},"transitions":{"fav":["x1"]},
        "effects":{"fav":["e1"]},"animations":{"fav":["a1"]},"music":{"fav":["m1"]},"sounds":{"fav":["n1"]}})"));
    auto state = small_editor();
    const prefs::Parts parts = prefs::parts_of(*state);
    json::Object doc = object_of(file);
    prefs::take(parts, doc, "/data");
    EXPECT_TRUE(state->edit_settings.drop_frame) << "the edit settings come with the rest";
    EXPECT_EQ(state->edit_settings.many_frames, 5u);
    state->looks.changed = true;
    for (LibraryPrefs* list : {&state->looks.filters, &state->text_ui.prefs, &state->captions_ui.presets,
                               &state->stickers_ui.prefs, &state->transitions_ui.prefs, &state->effects_ui.prefs,
                               &state->anim_ui.prefs, &state->audio_ui.music, &state->audio_ui.sounds}) {
        list->changed = true;
    }
    EXPECT_TRUE(prefs::panels_changed(parts));
    EXPECT_FALSE(prefs::put_sizes(parts, doc));
    EXPECT_FALSE(prefs::put_flags(parts, doc));
    EXPECT_FALSE(prefs::put_panels(parts, doc));
    EXPECT_FALSE(prefs::panels_changed(parts)) << "writing clears every mark";
    EXPECT_EQ(json::to_text(doc), file);
}

TEST(EditorPrefs, SavedEditSettingsReachTheEditorAndOnlyAnotherOutputReopensTheSound) {
    const std::optional<std::string> usb = "USB speakers";
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::optional<std::string> saved;
        int reopened;
    };
    for (const Case& c :
         {Case{"the default output kept", std::nullopt, std::nullopt, 0}, Case{"a device chosen", std::nullopt, usb, 1},
          Case{"the same device kept", usb, usb, 0}, Case{"back to the default", usb, std::nullopt, 1}}) {
        SCOPED_TRACE(c.name);
        auto state = small_editor();
        state->edit_settings.output = c.before;
        prefs::Parts parts = prefs::parts_of(*state);
        std::vector<std::optional<std::string>> opened_on;
        parts.reopen_sound = [&](std::shared_ptr<kavro_os::audio::Output>) {
            opened_on.push_back(state->edit_settings.output);
        };
        kavro_core::preferences::EditSettings saved;
        saved.output = c.saved;
        saved.many_frames = 7;
        saved.shift_step = 20;
        saved.drop_frame = true;
        saved.scrub_audio = true;
        saved.follow_trim = false;
        saved.render_cache_mb = 256;
        prefs::take_edit_settings(parts, saved, false, nullptr);
        EXPECT_EQ(state->edit_settings, saved);
        EXPECT_FALSE(state->frames_clock);
        ASSERT_EQ(opened_on.size(), static_cast<std::size_t>(c.reopened));
        if (c.reopened > 0) {
            EXPECT_EQ(opened_on.front(), c.saved) << "the sound opens on the output just saved";
        }
    }
}

}  // namespace editor_view_test
