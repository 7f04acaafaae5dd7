// The settings sheet as a user meets it: opened with Ctrl+Comma, pages chosen in its column, edit settings changed
// and kept only on Save, the look changed at once, storage measured and cleaned, and the presets folder moved;
// and the rules under it (repair of the edit settings, sizes, paths as shown).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/account/prefs_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/os.h"
#include "kavro_editor/palette.h"
#include "kavro_export/sound_cache.h"
#include "kavro_media/encode.h"
#include "kavro_os/file_manager.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/system_words.h"
#include "kavro_test/fake_file_manager.h"
#include "support/drive.h"
#include "support/frames_until.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;
using kavro_editor::prefs::EditSettings;

namespace {

// Runs the whole application on a new temporary folder. The project store is the folder itself,
// and the preferences, cache and library lie in its "data" folder. A folder dialog is answered
// with "chosen", which the tests that use it create first.
class SettingsSheet : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-settings");
        start_on_store(data, Dialogs::canned({}, data / "chosen"));
    }
    void TearDown() override {
        // The application goes before its folder does, so that nothing of it still works on files
        // while they are removed.
        app.reset();
        fs::remove_all(data);
    }
    account::SettingsSheet& sheet() { return app->settings_sheet(); }
    void open_with_keys() {
        window.press_combo(*this, "Mod+Comma");
        step();
    }
    /// The "edit" section of the preferences file as written.
    kavro_core::json::Object written_edit() {
        // Reads the file on disk and not the application's own copy, so it tells what was really
        // saved. A file that is missing, cannot be parsed or has no "edit" gives an empty object,
        // which lets a test show that nothing was written.
        const std::string text = kavro_os::read_all(data / "data" / prefs::FILE_NAME).value_or(std::string{});
        auto doc = kavro_core::json::parse(text);
        if (!doc || !doc->is_object() || !doc->as_object().contains("edit")) {
            return {};
        }
        return doc->as_object().at("edit").as_object();
    }
    bool checked(std::string_view label) {
        // A missing button reads as unchecked, so only an answer of true also proves that the
        // button is there.
        const auto* n = node(label, Role::RadioButton);
        return n != nullptr && n->checked.value_or(false);
    }

    fs::path data;
};

}  // namespace

TEST(EditSettingsRules, CleanBringsEveryValueIntoItsSet) {
    struct Case {
        const char* what;
        void (*set)(EditSettings&);
        bool (*ok)(const EditSettings&);
    };
    // Values that have a range go to its nearest end: 0.2 s becomes 0.5 and 100 frames become 60.
    // Values from a fixed list do not go to the nearest entry: a loudness of -20 becomes -14,
    // although the offered -23 is closer, and 14 days become 30, although 7 is offered.
    const Case cases[] = {
        {"photo NaN", [](EditSettings& e) { e.photo_seconds = std::nan(""); },
         [](const EditSettings& e) { return e.photo_seconds == 3.0; }},
        {"photo short", [](EditSettings& e) { e.photo_seconds = 0.2; },
         [](const EditSettings& e) { return e.photo_seconds == 0.5; }},
        {"photo decimals", [](EditSettings& e) { e.photo_seconds = 3.14; },
         [](const EditSettings& e) { return e.photo_seconds == 3.1; }},
        {"loudness", [](EditSettings& e) { e.loudness = -20; },
         [](const EditSettings& e) { return e.loudness == -14; }},
        {"many frames", [](EditSettings& e) { e.many_frames = 100; },
         [](const EditSettings& e) { return e.many_frames == 60; }},
        {"shift step", [](EditSettings& e) { e.shift_step = 7; },
         [](const EditSettings& e) { return e.shift_step == 10; }},
        {"fps 48", [](EditSettings& e) { e.default_fps = 48; },
         [](const EditSettings& e) { return e.default_fps == 30; }},
        {"fps 29.97", [](EditSettings& e) { e.default_fps = 29.97; },
         [](const EditSettings& e) { return e.default_fps == 29.97; }},
        {"proxy", [](EditSettings& e) { e.proxy_size = 1080; },
         [](const EditSettings& e) { return e.proxy_size == 720; }},
        {"memory", [](EditSettings& e) { e.render_cache_mb = 100; },
         [](const EditSettings& e) { return e.render_cache_mb == 512; }},
        {"days", [](EditSettings& e) { e.cache_days = 14; }, [](const EditSettings& e) { return e.cache_days == 30; }},
        {"limit", [](EditSettings& e) { e.cache_limit_gb = 3; },
         [](const EditSettings& e) { return e.cache_limit_gb == 5; }},
        {"encoder", [](EditSettings& e) { e.encoder = "gpu"; },
         [](const EditSettings& e) { return e.encoder == "auto"; }},
        {"output kept", [](EditSettings& e) { e.output = "Desk speakers"; },
         [](const EditSettings& e) { return e.output == std::optional<std::string>("Desk speakers"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the defaults and changes one field, so what clean() does to that field
        // cannot come from another one.
        EditSettings e;
        c.set(e);
        EXPECT_TRUE(c.ok(EditSettings::clean(e)));
    }
}

TEST(EditSettingsRules, WrittenInOrderAndReadBackTheSame) {
    prefs::Prefs p;
    // `kept` is the text of the preferences as JSON. It holds a value of the wrong kind, a key
    // that is not known and, outside "edit", a scale that must outlast the rewriting of that
    // section.
    p.kept = R"({"uiScale": 1.25, "edit": {"photoSeconds": "long", "unknown": 1}})";
    EXPECT_EQ(prefs::edit_settings(p), EditSettings{}) << "a value of the wrong kind reads as its default";
    EditSettings e;
    e.photo_seconds = 4.5;
    e.loudness = -23;
    e.encoder = "software";
    e.output = "USB";
    e.link_media = true;
    prefs::set_edit_settings(p, e);
    EXPECT_EQ(prefs::edit_settings(p), e);
    const auto doc = kavro_core::json::parse(p.kept);
    ASSERT_TRUE(doc);
    std::vector<std::string> keys;
    // Walks the parsed object to get the keys in the order they were written, since comparing
    // values would not show it. The key "unknown" is not in the expected list, so writing the
    // settings replaces the whole section.
    for (const auto& kv : doc->as_object().at("edit").as_object()) {
        keys.emplace_back(kv.key());
    }
    const std::vector<std::string> order = {"photoSeconds", "loudness",     "scrubAudio",    "manyFrames", "followTrim",
                                            "shiftStep",    "dropFrame",    "defaultFps",    "notify",     "proxies",
                                            "proxySize",    "smoothCopies", "renderCacheMb", "encoder",    "output",
                                            "cacheDays",    "cacheLimitGb", "linkMedia"};
    EXPECT_EQ(keys, order);
    EXPECT_EQ(prefs::ui_scale(p), 1.25f) << "other keys stay";
    EXPECT_EQ(kavro_media::encode::ENCODER_PREFERENCE.load(), 2) << "the encoder preference is published";
    // The encoder preference belongs to the whole process and not to `p`. Writing the defaults
    // puts it back for the tests that run after this one.
    prefs::set_edit_settings(p, EditSettings{});
}

TEST(EditSettingsRules, ScalesSnapToTheOfferedSizes) {
    // Only a scale very near an offered one is taken: 1.1004 becomes 1.1, while 1.2 goes to 1.0
    // and not to the closer 1.1. A value that is no number, or far too large, gives 1.0 as well.
    const std::pair<float, float> cases[] = {{1.2f, 1.0f}, {1.1004f, 1.1f}, {0.85f, 0.85f}, {NAN, 1.0f}, {40, 1.0f}};
    for (const auto& [given, snapped] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(prefs::snap_scale(given), snapped);
    }
    prefs::Prefs p;
    prefs::set_ui_scale(p, 0.85f);
    EXPECT_NE(p.kept.find("\"uiScale\":0.85"), std::string::npos) << p.kept;
}

TEST(SettingsLayout, SheetSizeAndRowPitch) {
    // The rectangles are given by their corners. A small window leaves 20 at the sides and 40
    // above and below; in a large one the sheet is 920 by 780 and centred: (2000 - 920) / 2 = 540
    // and (1200 - 780) / 2 = 210.
    EXPECT_EQ(account::sheet_rect({0, 0, 600, 400}), (ui::Rect{20, 40, 580, 360}));
    EXPECT_EQ(account::sheet_rect({0, 0, 2000, 1200}), (ui::Rect{540, 210, 1460, 990}));
    // The pitch is the sheet's height less 58, 64 and 12, shared among 11 rows and held between 28
    // and 34. A height of 520 gives 386 / 11, about 35.1, which is cut to 34; 320 gives about
    // 16.9, which is raised to 28; 460 gives about 29.6 and stays.
    EXPECT_EQ(account::row_pitch(520), 34.0f);
    EXPECT_EQ(account::row_pitch(320), 28.0f);
    EXPECT_NEAR(account::row_pitch(460), (460.0f - 58 - 64 - 12) / 11, 0.001f);
}

TEST(SettingsLayout, PathsAreShownWithoutTheHomeFolder) {
    const char* old = std::getenv("HOME");
    // Copied before setenv, which may make the text that getenv returned invalid. After this,
    // `old` serves only to tell whether the variable was set, so an empty value and no value are
    // put back differently.
    const std::string kept = old ? old : "";
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(account::prefs_pages::friendly("/home/me/Movies/Videos"), "Movies \u203A Videos");
    EXPECT_EQ(account::prefs_pages::friendly("/home/me"), "");
    // The home folder has to match as whole folder names: "/home/meg" begins with the letters of
    // "/home/me" but does not lie in it, so its path is shown in full.
    EXPECT_EQ(account::prefs_pages::friendly("/home/meg/Work"), "home \u203A meg \u203A Work");
    EXPECT_EQ(account::prefs_pages::friendly("/Volumes/Disk/Work"), "Volumes \u203A Disk \u203A Work");
    if (old) {
        setenv("HOME", kept.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

TEST_F(SettingsSheet, CtrlCommaOpensEditingAndSaveKeepsTheChange) {
    open_with_keys();
    // page() is empty while the sheet is closed, so this shows both that the keys opened it and on
    // which page.
    ASSERT_EQ(sheet().page(), std::optional<int>(account::EDITING_PAGE));
    for (const char* row : {"Projects", "Editing", "Shortcuts", "Performance", "Look", "Presets", "About"}) {
        EXPECT_NE(node(row, Role::Button), nullptr) << row;
    }
    EXPECT_NE(node("3.0 s"), nullptr);

    click("Photo length: more");
    EXPECT_NE(node("3.5 s"), nullptr);
    ASSERT_NE(node("You have unsaved changes"), nullptr);
    // Back from 3.5 s to 3.0 s the pending settings equal the saved ones again. The bar goes by
    // that comparison, not by whether a button was pressed.
    click("Photo length: less");
    EXPECT_EQ(node("You have unsaved changes"), nullptr) << "a change taken back offers no Save";

    click("Photo length: more");
    click("Seconds", Role::RadioButton);
    click("Drop-frame clock");
    click("Save");
    EXPECT_EQ(node("You have unsaved changes"), nullptr);
    EXPECT_TRUE(toasted("Settings saved"));
    const auto e = written_edit();
    EXPECT_EQ(kavro_core::json::num_of(e, "photoSeconds"), 3.5);
    EXPECT_TRUE(e.at("dropFrame").as_bool());
    // The clock's choice is saved by the same button but has no key in the "edit" section, so it
    // is read through the preferences.
    EXPECT_FALSE(prefs::frames_clock(app->prefs()));
    EXPECT_EQ(prefs::edit_settings(app->prefs()).photo_seconds, 3.5) << "new photos take the new length";
}

TEST_F(SettingsSheet, ClosingDropsUnsavedChangesAndRowsSwitchPages) {
    app->sheets().open_settings(account::EDITING_PAGE);
    step();
    // The pending value goes from 10 to 11 frames. It has to survive the change of page below and
    // be gone after Close, when the sheet opens with 10 again.
    click("Big step with Shift: more");
    EXPECT_NE(node("11 frames"), nullptr);
    click("Performance", Role::Button);
    EXPECT_EQ(sheet().page(), std::optional<int>(account::PERFORMANCE_PAGE));
    EXPECT_NE(node("You have unsaved changes"), nullptr) << "switching pages keeps the pending copy";
    click("Close");
    EXPECT_FALSE(sheet().page());
    app->sheets().open_settings(account::EDITING_PAGE);
    step();
    EXPECT_NE(node("10 frames"), nullptr);
    EXPECT_EQ(node("You have unsaved changes"), nullptr);
    EXPECT_EQ(written_edit().size(), 0u) << "nothing was written";
}

TEST_F(SettingsSheet, MinimumsDimTheStepperHalf) {
    prefs::EditSettings e;
    // 2 is the lowest number of frames the stepper goes down to. It is stored before the sheet
    // opens, because the sheet works on a copy of the settings.
    e.many_frames = 2;
    prefs::set_edit_settings(app->prefs(), e);
    app->sheets().open_settings(account::EDITING_PAGE);
    step();
    const auto* less = node("Big step with Shift: less");
    ASSERT_NE(less, nullptr);
    EXPECT_FALSE(less->enabled);
    // Pressing the dimmed half must do nothing at all: not even a pending copy of the settings may
    // come of it.
    click("Big step with Shift: less");
    EXPECT_EQ(sheet().pending_edit(), std::nullopt);
}

TEST_F(SettingsSheet, TheLookChangesAtOnce) {
    app->sheets().open_settings(account::LOOK_PAGE);
    step();
    EXPECT_TRUE(checked("Night"));
    click("Light", Role::RadioButton);
    step();
    EXPECT_FALSE(app->night());
    EXPECT_TRUE(checked("Light"));
    click("110 %", Role::RadioButton);
    step();
    EXPECT_EQ(prefs::ui_scale(app->prefs()), 1.1f);
    EXPECT_NEAR(window.zoom(), 1.1f, 0.001f) << "the interface is drawn at the new size";
    // Loaded from disk anew, so this shows that the look and the scale were written when they were
    // chosen, with no Save in between.
    const auto reloaded = prefs::Prefs::load(data / "data");
    EXPECT_FALSE(reloaded.night);
    EXPECT_EQ(prefs::ui_scale(reloaded), 1.1f);
    EXPECT_EQ(sheet().pending_edit(), std::nullopt) << "the look needs no Save";
}

TEST_F(SettingsSheet, ProjectsPageMeasuresClearsAndMovesTheFolder) {
    fs::create_directories(data / "data" / "cache" / "a");
    // 4096 bytes are shown as 4.1 KB below, because a KB is counted as 1000 bytes here. The usage
    // adds up the sizes of the files, so it can be compared exactly.
    std::ofstream(data / "data" / "cache" / "a" / "tile.jpg") << std::string(4096, 'x');
    fs::create_directories(data / "chosen");
    app->sheets().open_settings(account::PROJECTS_PAGE);
    step();
    step();
    const auto usage = sheet().usage();
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->cache, 4096u);
    EXPECT_NE(node(storage::usage_words(*usage)), nullptr);
    ASSERT_NE(node("Clear cache", Role::Button), nullptr);
    EXPECT_TRUE(node("Clear cache", Role::Button)->enabled);
    EXPECT_FALSE(node("Remove downloads", Role::Button)->enabled) << "no library downloaded";

    click("Clear cache", Role::Button);
    step();
    EXPECT_TRUE(toasted("Cache cleared \u2014 4.1 KB freed"));
    EXPECT_FALSE(fs::exists(data / "data" / "cache" / "a"));
    // The usage is taken from the sheet again, as `usage` above is a copy from before the
    // clearing. The button dims with the frame drawn after it.
    EXPECT_EQ(sheet().usage()->cache, 0u) << "measured again";
    step();
    EXPECT_FALSE(node("Clear cache", Role::Button)->enabled);

    // These two choices are edit settings and wait for Save, unlike clearing the cache above and
    // changing the folder below, which happen at once.
    click("Keep where they are", Role::RadioButton);
    click("After 7 days", Role::RadioButton);
    click("Save");
    const auto settings = prefs::edit_settings(app->prefs());
    EXPECT_TRUE(settings.link_media);
    EXPECT_EQ(settings.cache_days, 7u);

    click("Change\u2026", Role::Button);
    // Checks both the folder the running application uses and the one stored in its data folder,
    // which is what a later start would read.
    EXPECT_EQ(app->folders().projects, data / "chosen");
    EXPECT_EQ(storage::chosen_root(data / "data"), data / "chosen");
    click("Show in Files", Role::Button);
    ASSERT_FALSE(app->dialogs().revealed().empty());
}

// "Remove downloads" asks first and names the size that goes; kept, nothing goes; confirmed, the downloaded library
// is deleted, the storage is measured again and the library service may start again.
TEST_F(SettingsSheet, RemoveDownloadsAsksFirstThenDeletesTheDownloadedLibrary) {
    const fs::path library = data / "data" / "library";
    // A downloaded item's file begins with "dl-", while the library knows the item by an id that
    // begins with "dl:", as the lookup at the end does.
    const fs::path item = library / "effect" / "dl-00000000-0000-4000-8000-000000000001.json";
    fs::create_directories(item.parent_path());
    std::ofstream(item) << std::string(3000, ' ');
    // What the library service keeps by itself, fetched again at once were it deleted: the catalog's index, its
    // pictures and the data items it fills in.
    const std::string filled_id = "00000000-0000-4000-8000-0000000000f1";
    const fs::path filled = library / "effect" / (filled_id + "@1.json");
    // The braces of the JSON are doubled because fmt would take single ones as places for
    // arguments; only the id is filled in. It is the id of the data file and the picture written
    // below, which ties both to the catalog.
    const std::string index = fmt::format(
        R"({{"items":[{{"id":"{}","kind":"effect","name":"Filled","group":"g","version":1,"shown":true,)"
        R"("appId":null,"origin":"panel","engine":"data","starter":false,"createdAt":"1970-01-01T00:00:00.000Z",)"
        R"("file":null,"featured":false,"position":0,"size":0,"preview":null,"motion":null}}]}})",
        filled_id);
    std::ofstream(library / "index.json") << index;
    std::ofstream(filled) << std::string(1000, ' ');
    fs::create_directories(library / "previews");
    std::ofstream(library / "previews" / (filled_id + "@1.webp")) << std::string(2000, ' ');
    app->sheets().open_settings(account::PROJECTS_PAGE);
    step();
    step();
    ASSERT_TRUE(sheet().usage());
    // The library's total is 3000 for the download, 1000 for the filled item, 2000 for the
    // picture, and the index. Only the 3000 count as downloads, and the question and the toast
    // name that figure as 3.0 KB.
    EXPECT_EQ(sheet().usage()->library, 6000u + index.size());
    EXPECT_EQ(sheet().usage()->library_downloads, 3000u);
    ASSERT_TRUE(node("Remove downloads", Role::Button)->enabled);

    click("Remove downloads", Role::Button);
    step();
    const std::string asked =
        "The library\u2019s 3.0 KB are deleted from this computer: the transitions, effects, fonts and more you "
        "downloaded, and the starter library, which comes back at once. Removed items download again the next time "
        "you use them.";
    EXPECT_NE(node("Remove the downloaded library?"), nullptr);
    EXPECT_NE(node(asked), nullptr);
    // The first round declines, to show that the question by itself deletes nothing; the second
    // round confirms.
    click("Cancel", Role::Button);
    step();
    EXPECT_EQ(node("Remove the downloaded library?"), nullptr);
    EXPECT_TRUE(fs::exists(item)) << "kept when not confirmed";

    click("Remove downloads", Role::Button);
    step();
    click("Remove", Role::Button);
    // The removal is not awaited by the click, so frames are drawn until its toast appears. The
    // files are looked at only after that.
    ASSERT_TRUE(support::frames_until(
        [&] { step(); },
        [&] { return toasted("Downloaded library removed \u2014 3.0 KB freed; items download again when used"); }));
    EXPECT_FALSE(fs::exists(item));
    // What is left is the filled item's 1000, the picture's 2000 and the index, so exactly the
    // 3000 named in the toast went.
    EXPECT_EQ(kavro_os::folder_bytes(library), 3000u + index.size()) << "what the toast says went is what went";
    EXPECT_TRUE(fs::exists(filled)) << "what the service would fetch again at once stays";
    EXPECT_TRUE(fs::exists(library / "index.json"));
    EXPECT_EQ(node("Remove the downloaded library?"), nullptr);
    // The service must have a catalog again after the removal, and the deleted item must no longer
    // be found in it.
    ASSERT_TRUE(app->network().library.live()->current());
    EXPECT_EQ(app->network().library.live()->current()->get("effect", "dl:00000000-0000-4000-8000-000000000001"),
              nullptr);
}

namespace {

// A file that cannot be read gives an empty text, so a call that was never recorded shows up as a
// difference in the comparison.
std::string text_in(const fs::path& file) { return kavro_os::read_all(file).value_or(std::string{}); }

// Sets an environment variable for the life of the value, then puts back what was there.
class EnvFor {
  public:
    // Keeps the pointer to the name without copying it, so the name has to outlive the object; the
    // tests pass literals. The old value is copied, as setenv may overwrite the text getenv points
    // to, and stays empty when the variable was not set.
    EnvFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, at the end of its own life, and might
    // undo a value set in between.
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// With the desktop's own dialogs, Projects › "Show in Files" and About › "Show log" ask the file manager over D-Bus
// (here a stand-in on a private bus) to open the folder and to select the log; with nothing on this computer to show
// them, the folder is said with its path, which the toast copies.
TEST_F(SettingsSheet, FoldersAreShownByTheFileManagerOrSaidWithTheirPath) {
    // Replaces the fixture's canned dialogs, which would only note what was to be shown, with the
    // ones that really ask the desktop.
    app->set_dialogs(Dialogs());
    const fs::path calls = data / "calls.txt";
    {
        const kavro_test::FakeFileManager service(calls);
        ASSERT_FALSE(service.address().empty()) << "the stand-in file manager did not start";
        const EnvFor bus("DBUS_SESSION_BUS_ADDRESS", service.address());
        app->sheets().open_settings(account::PROJECTS_PAGE);
        step();
        step();
        click("Show in Files", Role::Button);
        ASSERT_TRUE(support::frames_until([&] { step(); }, [&] { return !app->dialogs().revealing(); }));
        app->sheets().open_settings(account::ABOUT_PAGE);
        step();
        step();
        click("Show log", Role::Button);
        ASSERT_TRUE(support::frames_until([&] { step(); }, [&] { return !app->dialogs().revealing(); }));
        step();
    }
    const fs::path log = applog::log_path(app->folders().data);
    EXPECT_EQ(text_in(calls), "ShowFolders " + kavro_os::file_manager::file_uri(app->folders().data) + "\nShowItems " +
                                  kavro_os::file_manager::file_uri(log) + "\n");
    // gtest builds the message only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(app->toasts().empty()) << app->toasts().front().text;

    // No bus, no file manager and no opener.
    const fs::path empty = data / "no-programs";
    fs::create_directories(empty);
    // There is no socket at this address, and the PATH set next leads to an empty folder, so
    // neither the bus nor a program found by name can answer. The sheet is still on the About page
    // from the block above.
    const EnvFor bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (data / "no-bus").string());
    const EnvFor path("PATH", empty.string());
    click("Show log", Role::Button);
    const std::string said = os::not_shown_text(log.string());
    ASSERT_TRUE(support::frames_until([&] { step(); }, [&] { return toasted(said); }));
    step();
    click("Copy path", Role::Button);
    step();
    EXPECT_EQ(window.clipboard_text, log.string());
    EXPECT_TRUE(toasted("Copied"));
}

TEST_F(SettingsSheet, PerformancePageCopiesOutputAndCopiesDeleted) {
    const fs::path cache = data / "projects" / "p1" / "cache";
    fs::create_directories(cache);
    // 2048 bytes are the 2.0 KB of the toast. The second file has ".part" in its name, which marks
    // a copy still being written; it must neither be deleted nor be counted.
    std::ofstream(cache / "proxy-1.mp4") << std::string(2048, 'v');
    std::ofstream(cache / "proxy-2.part.mp4") << "half";
    app->sheets().open_settings(account::PERFORMANCE_PAGE);
    step();
    step();
    EXPECT_NE(node("Copy size"), nullptr);
    // Turns the copies off in the pending settings only. The page is drawn from those, so the row
    // for the size goes before anything is saved.
    click("Play big clips from smaller copies");
    EXPECT_EQ(node("Copy size"), nullptr) << "the size goes with the copies";
    EXPECT_NE(node(kavro_os::words::SYSTEM_OUTPUT, Role::RadioButton), nullptr);
    EXPECT_TRUE(checked(kavro_os::words::SYSTEM_OUTPUT));

    // Deleting happens at once and leaves the pending change in place: the Save further down still
    // writes that the copies are off.
    click("Delete copies", Role::Button);
    step();
    EXPECT_TRUE(toasted("Copies deleted \u2014 2.0 KB freed"));
    EXPECT_FALSE(fs::exists(cache / "proxy-1.mp4"));
    EXPECT_TRUE(fs::exists(cache / "proxy-2.part.mp4")) << "a copy being written stays";

    click("Prefer software", Role::RadioButton);
    click("Save");
    EXPECT_FALSE(prefs::edit_settings(app->prefs()).proxies);
    EXPECT_EQ(kavro_media::encode::ENCODER_PREFERENCE.load(), 2);
    // Saving has set the encoder preference for the whole process, so the defaults are written
    // again before the test ends.
    prefs::set_edit_settings(app->prefs(), EditSettings{});
}

TEST_F(SettingsSheet, PresetsFolderMovesToTheChosenFolder) {
    fs::create_directories(data / "chosen");
    app->sheets().open_settings(account::PRESETS_PAGE);
    step();
    EXPECT_NE(node("Presets and brand kit"), nullptr);
    click("Change\u2026", Role::Button);
    step();
    EXPECT_TRUE(toasted("Presets moved to " + (data / "chosen").string())) << ::testing::PrintToString(toast_texts());
    // Opened anew from the data folder, so this shows that the new place was stored and not merely
    // shown in the toast.
    const auto now = kavro_core::presets_folder::state(kavro_core::presets_folder::open(data / "data"));
    EXPECT_EQ(now.folder, data / "chosen");
}

TEST_F(SettingsSheet, PaletteAndMenuOpenTheSheet) {
    // Runs what the palette finds for the word, and the sheet has to stand on the Editing page
    // afterwards, the same page that the keys open.
    for (const auto& e : palette::entries(app->home_projects(), "settings")) {
        palette::run(*app, e);
    }
    EXPECT_EQ(sheet().page(), std::optional<int>(account::EDITING_PAGE));
    EXPECT_TRUE(palette::entries(app->home_projects(), "clear cache").empty()) << "the storage acts live in the sheet";
    sheet().close();
    // No page has this number, so the request must leave the sheet closed and not open it on some
    // other page.
    app->sheets().open_settings(99);
    EXPECT_FALSE(sheet().page());
}

TEST_F(SettingsSheet, SavedSettingsTakeEffectInTheOpenEditor) {
    editor_fixture::write_project(data / "projects", "trip-1", editor_fixture::small_project("trip-1", "Trip"));
    // The project was written after the application started, so the list is read again before the
    // project is opened by its id.
    app->refresh();
    app->open("trip-1");
    step();
    step();
    auto* state = app->editor();
    ASSERT_NE(state, nullptr);
    open_with_keys();
    ASSERT_EQ(sheet().page(), std::optional<int>(account::EDITING_PAGE)) << "Ctrl+Comma works over the editor too";
    // This and the choices up to Save stay in the sheet's pending copy. The open editor holds
    // settings of its own, which must not change until they are saved.
    click("Big step with Shift: more");
    click("Seconds", Role::RadioButton);
    click("Drop-frame clock");
    click("20\u00D7", Role::RadioButton);
    click("Hear sound while dragging");
    click("Show the edge while trimming");
    // The wheel acts on what lies under the pointer, so the pointer is first put over the page.
    window.move_pointer(720, 470);  // the loudness row lies below the fold of the page
    window.scroll_wheel(0, -20);
    step();
    step();
    click("\u221223 \u00B7 TV", Role::RadioButton);
    EXPECT_EQ(state->edit_settings.many_frames, 10u) << "nothing changes before Save";
    EXPECT_FALSE(state->edit_settings.scrub_audio);
    click("Save");
    // The editor is not opened again: Save has to hand the settings to the one already open, as
    // `state` is still the same object.
    EXPECT_EQ(state->edit_settings.many_frames, 11u);
    EXPECT_TRUE(state->edit_settings.drop_frame);
    EXPECT_EQ(state->edit_settings.shift_step, 20u) << "Shift+arrow on a details slider now takes 20 steps";
    EXPECT_FALSE(state->frames_clock);
    EXPECT_TRUE(state->edit_settings.scrub_audio) << "scrubbing now plays its short sounds";
    EXPECT_FALSE(state->edit_settings.follow_trim) << "trims no longer move the playhead";
    EXPECT_EQ(kavro_export::sound::VOICE_TARGET_LUFS.load(), -23) << "the voiceover is brought to the TV level";
    // The loudness target is shared by the whole process and would outlast this test, so the
    // settings go back to their defaults.
    prefs::set_edit_settings(app->prefs(), EditSettings{});
    click("Close");
    EXPECT_FALSE(sheet().page());
}
