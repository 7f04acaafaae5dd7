// The Audio tab driven headlessly through the whole application: the content library's rows preview on their own
// output stream without touching the project's playback, are starred into the kept favourites, added at the
// playhead and dragged onto a music lane, each placing one undo step; an own music file is added from the Yours
// shelf; rows whose file is not here say so with one sentence and add nothing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "editor_fixture.h"
#include "fake_audio.h"
#include "kavro_core/bin_folders.h"
#include "kavro_core/json.h"
#include "kavro_core/library_uses/uses.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/listen.h"
#include "kavro_editor/library/chips.h"
#include "kavro_media/audio.h"
#include "kavro_media/own_music.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_net_testing/stock_sites.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/audio.h"
#include "kavro_os/folders.h"
#include "support/account_of.h"
#include "support/drive.h"
#include "support/editor_gui.h"
#include "support/exported.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

class AudioTabGui : public support::EditorGui {
  protected:
    AudioTabGui() : EditorGui("kavro-audio-tab") {}

    // Project "p1" with its clip, a content library of two music items (one on this computer) and one sound
    // effect, and the application opened on it with `files` as the dialogs' answers.
    void open(std::deque<fs::path> files = {}) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "clip.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=6", "-c:v", "libx264", "-g", "30",
                         "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", support::clip_project({"", ""}));
        const fs::path library = data / "data" / "library";
        fs::create_directories(library / "files");
        support::ffmpeg(library / "files", "calm.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:a", "pcm_s16le"});
        support::ffmpeg(library / "files", "hit.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=1", "-c:a", "pcm_s16le"});
        std::ofstream(library / "a-calm.json")
            << R"({"kind":"music","name":"Calm","group":"piano","appId":"mu:calm","data":{"engine":"data","id":"calm",)"
               R"("file":"files/calm.wav","type":"audio/wav","meta":{"author":"Ann","duration":3,)"
               R"("license":{"code":"cc0","name":"CC0","url":"https://creativecommons.org/publicdomain/zero/1.0/"}}}})";
        std::ofstream(library / "b-far.json")
            << R"({"kind":"music","name":"Far","group":"rock","data":{"engine":"data","id":"far","file":"files/far.mp3"}})";
        std::ofstream(library / "c-hit.json")
            << R"({"kind":"sound","name":"Hit","group":"impact","data":{"engine":"data","id":"hit",)"
               R"("file":"files/hit.wav","type":"audio/wav","meta":{"duration":1}}})";
        start_app(data / "data", std::move(files));
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
        press("Audio", Role::Button);
        frames(3);
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    bool toasted(std::string_view text) const {
        for (const auto& t : app->toasts()) {
            if (t.text == text) return true;
        }
        return false;
    }
    // Window points of the timeline: a time on a lane box.
    [[nodiscard]] float x_at(double t) const {
        const auto& last = *state->timeline_view.last;
        return static_cast<float>(last.origin.first + 16 + t * state->zoom);
    }
    [[nodiscard]] float y_of(const kavro_core::timeline::geometry::LaneBox& box) const {
        return static_cast<float>(state->timeline_view.last->origin.second + box.top + box.height / 2);
    }
    void drag_to(const ui::a11y::Node& from, float x1, float y1) {
        drag_between(from.bounds.center_x(), from.bounds.center_y(), x1, y1);
    }
};

TEST_F(AudioTabGui, LibraryRowsPreviewStarAddAndDragOntoALane) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_NE(node("Kavro library"), nullptr) << "the Music shelf opens first, with the library's rows";
    (void)state->audio_ui.search_job.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    frames(2);
    EXPECT_NE(node(editor::audio::OWN_KEYS_ONLY), nullptr) << "no account server here: only keys can open the search";
    ASSERT_NE(node("Calm", Role::Button), nullptr);
    EXPECT_NE(node("Ann \u00b7 CC0 \u00b7 0:03"), nullptr);
    EXPECT_NE(node("Far", Role::Button), nullptr);
    EXPECT_EQ(node("Hit", Role::Button), nullptr) << "sound effects have their own shelf";

    // Rows of two groups get the group chips; a chosen group hides the other group's rows, "All" brings them back.
    ASSERT_NE(node("Piano", Role::Button), nullptr);
    click("Rock");
    EXPECT_EQ(node("Calm", Role::Button), nullptr);
    ASSERT_NE(node("Far", Role::Button), nullptr);
    // A row whose file is not on this computer carries the offline download badge just left of its star.
    const auto* mark = node("Needs internet");
    const auto* far_star = node("Favourite Far");
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(far_star, nullptr);
    EXPECT_FLOAT_EQ(mark->bounds.max_x, far_star->bounds.min_x - 2);
    EXPECT_FLOAT_EQ(mark->bounds.center_y(), far_star->bounds.center_y());
    EXPECT_FLOAT_EQ(mark->bounds.width(), 16);
    click("All");
    ASSERT_NE(node("Calm", Role::Button), nullptr);

    // A preview plays on an output stream of its own: the project neither plays nor moves, and no step is made.
    auto output = std::make_shared<fake_audio::Output>();
    state->listen.use(output, std::nullopt);
    const double playhead = state->playhead;
    const std::size_t before = steps();
    click("Listen to Calm");
    EXPECT_TRUE(state->listen.playing("lib:calm"));
    ASSERT_TRUE(frames_until([&] { return output->opens == 1 && output->render != nullptr; }));
    float loudest = 0;
    ASSERT_TRUE(frames_until([&] {
        for (const float v : output->pull(4800)) loudest = std::max(loudest, std::abs(v));
        return loudest > 0.1f;
    })) << "the row's sine (at its 1/8 amplitude) is heard";
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->playhead, playhead);
    EXPECT_EQ(steps(), before);
    click("Stop");
    EXPECT_FALSE(state->listen.playing("lib:calm")) << "a second press stops the preview";
    click("Listen to Far");
    EXPECT_TRUE(toasted("\u201cFar\u201d isn\u2019t downloaded on this computer yet.")) << "nobody signed in";
    EXPECT_FALSE(state->listen.busy());

    // A star keeps the row among the kind's favourites, in the preferences, and the Favourites chip lists it alone.
    click("Favourite Calm");
    EXPECT_EQ(editor::favourites(state->audio_ui.music), (std::vector<std::string>{"mu:calm"}));
    frames(2);
    const auto kept = kavro_core::json::parse(app->prefs().kept);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kavro_core::json::to_text(kept->at("music")), R"({"favourites":["mu:calm"]})");
    click("Favourites");
    EXPECT_NE(node("Unfavourite Calm"), nullptr);
    EXPECT_EQ(node("Far", Role::Button), nullptr);
    EXPECT_NE(node("Used by me", Role::Button), nullptr) << "the chips of every library shelf";
    // The six chips are wider than the tab: the wheel over the row brings "All" back into sight.
    const auto* chips = node("Favourites", Role::Button);
    ASSERT_NE(chips, nullptr);
    window.move_pointer(chips->bounds.center_x(), chips->bounds.center_y());
    for (int i = 0; i < 12; ++i) {
        window.scroll_wheel(0, 1);
        frame();
    }
    frames(15);
    click("All");

    // Add: the file is copied into the project on a job, then placed at the playhead as one step.
    one_step("Add music", [&] {
        click("Add Calm at the playhead");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 1U) << toasts();
    const auto& calm = state->doc.music[0];
    EXPECT_EQ(calm.track.title, "Calm");
    EXPECT_EQ(calm.track.author, "Ann");
    EXPECT_TRUE(calm.track.url.starts_with("media/music-") && calm.track.url.ends_with(".wav")) << calm.track.url;
    EXPECT_TRUE(fs::is_regular_file(state->doc.folder / calm.track.url));
    EXPECT_EQ(editor::recent(state->audio_ui.music), (std::vector<std::string>{"mu:calm"}));
    click("Add Far at the playhead");
    EXPECT_EQ(state->doc.music.size(), 1U) << "a row not on this computer adds nothing";

    // A sound effect let go over the first music lane while Calm plays there lands on the second lane, at the time
    // where it was let go.
    click("Sound effects");
    ASSERT_NE(node("Hit", Role::Button), nullptr);
    EXPECT_EQ(node("Impact", Role::Button), nullptr) << "rows of one group get no group chips";
    // Pressed on its name, as a person takes a row.
    const auto* hit = node("Hit", Role::Label);
    ASSERT_NE(hit, nullptr);
    ASSERT_TRUE(state->timeline_view.last.has_value());
    ASSERT_EQ(state->timeline_view.last->layout.music.size(), 1U);
    const float lane1 = y_of(state->timeline_view.last->layout.music[0]);
    one_step("Add a sound effect", [&] {
        drag_to(*hit, x_at(1.5), lane1);
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 2U) << toasts();
    const auto& dropped = state->doc.music[1];
    EXPECT_EQ(dropped.track.title, "Hit");
    EXPECT_EQ(dropped.lane, 1U);
    EXPECT_NEAR(dropped.start, 1.5, 0.1);
    // A sound effect's own defaults, against the song's.
    EXPECT_TRUE(dropped.sfx);
    EXPECT_FALSE(dropped.duck);
    EXPECT_EQ(dropped.volume_db, -6);
    EXPECT_EQ(dropped.fade_in, 0);
    EXPECT_FALSE(calm.sfx);
    EXPECT_TRUE(calm.duck);
    EXPECT_EQ(calm.volume_db, -16);
    EXPECT_EQ(editor::recent(state->audio_ui.sounds), (std::vector<std::string>{"dl:hit"}));
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.music.size(), 1U) << "one undo takes the drop back";

    // Each placing is a use of the library item on this computer, kept in the data folder; the shelf's
    // "Used by me" lists what was placed from it, and only that.
    const auto record = kavro_core::library_uses::Uses::load(data / "data" / "library-uses.json");
    const auto music = record.mine(library::chips::THIS_COMPUTER, "music");
    ASSERT_EQ(music.size(), 1U);
    EXPECT_EQ(music[0].first, "mu:calm");
    EXPECT_EQ(music[0].second.count, 1U);
    const auto sounds = record.mine(library::chips::THIS_COMPUTER, "sound");
    ASSERT_EQ(sounds.size(), 1U);
    EXPECT_EQ(sounds[0].first, "dl:hit");
    state->library.uses.reset();  // as a new session would: read from the file
    state->audio_ui.library_chip[1] = 3;
    frames(2);
    EXPECT_NE(node("Hit", Role::Button), nullptr);
    click("Music");
    state->audio_ui.library_chip[0] = 3;
    frames(2);
    EXPECT_NE(node("Calm", Role::Button), nullptr);
    EXPECT_EQ(node("Far", Role::Button), nullptr) << "never placed";
}

// Signed in, the rows are those the library's index lists: one not on this computer carries the service's mark,
// is heard through the service, and is added once its download ends (one undo step); a failed one says so once and
// its badge offers another try.
TEST_F(AudioTabGui, ARowNotOnThisComputerIsHeardAndAddedThroughTheLibraryService) {
    using kavro_net::testing::LibraryServer;
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    LibraryServer library(server.server());
    const fs::path served = data / "served";
    fs::create_directories(served);
    support::ffmpeg(served, "tide.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=2", "-c:a", "pcm_s16le"});
    const auto bytes = [&] {
        std::ifstream in(served / "tide.wav", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto music = [](const std::string& id, const std::string& name, const std::string& payload) {
        auto listing = *kavro_core::json::parse(LibraryServer::listing(id, "music", 1, payload));
        auto& o = listing.as_object();
        o["name"] = name;
        o["appId"] = "music:" + name;
        o["file"].as_object()["type"] = "audio/wav";
        o["meta"] = kavro_core::json::Object{{"author", "Kai"}, {"duration", 2}};
        return kavro_core::json::to_text(listing);
    };
    const std::string tide = LibraryServer::id_of(31);
    const std::string broken = LibraryServer::id_of(32);
    library.put(tide,
                {music(tide, "Tide", bytes), R"({"type":"audio/wav","meta":{"author":"Kai","duration":2}})", bytes});
    // Its payload is not the one its listing's digest names.
    library.put(broken, {music(broken, "Broken", bytes), "{}", "not the sound"});
    library.hold(true);
    auto client = support::account_of(server);
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(open());
    app->use_account(client, true);
    auto& hub = app->network().library;
    ASSERT_TRUE(frames_until([&] { return hub.index() && hub.index()->rows().size() == 2; })) << "the index came";

    // The shelf is read again for the published index: the listed rows, not the loose kept ones.
    ASSERT_TRUE(frames_until([&] { return node("Tide", Role::Button) != nullptr; }));
    EXPECT_EQ(node("Calm", Role::Button), nullptr) << "the index does not list it";
    EXPECT_NE(node("Kai \u00b7 0:02"), nullptr);
    EXPECT_NE(node("Download"), nullptr) << "online, not asked for yet";

    // Heard while its download waits: the button stops the fetch; pressed again it fetches once more.
    auto output = std::make_shared<fake_audio::Output>();
    state->listen.use(output, std::nullopt);
    click("Listen to Tide");
    EXPECT_EQ(state->audio_ui.previewing, "lib:" + tide);
    click("Stop");
    EXPECT_FALSE(state->audio_ui.previewing.has_value()) << "a second press stops the fetch";
    click("Listen to Tide");

    const std::size_t before = steps();
    click("Add Tide at the playhead");
    EXPECT_NE(node("Downloading\u2026"), nullptr);
    EXPECT_EQ(steps(), before) << "nothing is added before the item is here";
    EXPECT_TRUE(state->doc.music.empty());
    library.hold(false);
    ASSERT_TRUE(frames_until([&] { return state->listen.playing("lib:" + tide); })) << toasts();
    ASSERT_TRUE(frames_until([&] { return !state->doc.music.empty() && !state->audio_ui.adding; })) << toasts();
    EXPECT_EQ(steps(), before + 1) << "one undo step";
    EXPECT_EQ(state->doc.music[0].track.title, "Tide");
    EXPECT_EQ(state->doc.music[0].track.author, "Kai");
    EXPECT_TRUE(fs::is_regular_file(state->doc.folder / state->doc.music[0].track.url));
    EXPECT_TRUE(fs::is_regular_file(data / "data" / "cache" / "listen" / (tide + ".wav")));
    frames(2);
    EXPECT_EQ(node("Downloading\u2026"), nullptr) << "kept now: no badge";

    // Its kept file removed by hand while the editor runs: the row is not kept any more, and its "+" downloads it
    // again and adds it, with no word of the system's own.
    const auto kept = hub.live()->current();
    ASSERT_TRUE(kept);
    const auto item = kept->get("music", "music:Tide");
    ASSERT_TRUE(item && item->file);
    const fs::path kept_file = *item->file;
    ASSERT_TRUE(fs::remove(kept_file));
    frames(2);
    const auto tide_kept = [&] {
        const auto& rows = state->audio_ui.rows[0];
        if (!rows) return true;
        const auto row = std::find_if(rows->begin(), rows->end(), [](const auto& r) { return r.name == "Tide"; });
        return row != rows->end() && row->file.has_value();
    };
    ASSERT_TRUE(frames_until([&] { return !tide_kept(); })) << "the row is read again: not kept";
    click("Add Tide at the playhead");
    ASSERT_TRUE(frames_until([&] { return state->doc.music.size() == 2 && !state->audio_ui.adding; })) << toasts();
    EXPECT_EQ(steps(), before + 2);
    EXPECT_TRUE(fs::is_regular_file(kept_file)) << "downloaded again";
    EXPECT_TRUE(fs::is_regular_file(state->doc.folder / state->doc.music[1].track.url));
    for (const auto& t : app->toasts()) EXPECT_EQ(t.text.find("os error"), std::string::npos) << t.text;

    const std::string failed = "\u201cBroken\u201d couldn\u2019t be downloaded. Try again in a moment.";
    click("Add Broken at the playhead");
    ASSERT_TRUE(frames_until([&] { return toasted(failed); })) << toasts();
    frames(2);
    EXPECT_NE(node(editor::audio::library::DOWNLOAD_AGAIN), nullptr);
    EXPECT_EQ(state->doc.music.size(), 2U) << "nothing added";
    app.reset();
}

// Where a dragged sound lands: near the playhead (or an edge) it snaps there, with Ctrl held exactly under the
// pointer; let go over the video lanes it takes the lowest free music lane, below the last lane a new one.
TEST_F(AudioTabGui, ADroppedSoundSnapsAndFindsItsLaneFromWhereItWasLetGo) {
    ASSERT_NO_FATAL_FAILURE(open());
    click("Sound effects");
    state->seek(2.0);
    frames(2);
    ASSERT_TRUE(state->timeline_view.last.has_value());
    const double near = 5 / state->zoom;  // five points after the playhead: within reach
    ASSERT_GT(near, 1.0 / 30) << "the test needs a zoom where five points are more than a frame";
    const auto drop = [&](float x, float y, bool ctrl) {
        // The row's name in the tab, drawn before the picked clip's page that shows the same title.
        const auto* hit = app->a11y().find_label("Hit", Role::Label);
        ASSERT_NE(hit, nullptr);
        // Ctrl is held once the row is on its way, as a person holds it to let go exactly where they point.
        window.move_pointer(hit->bounds.center_x(), hit->bounds.center_y());
        frame();
        window.set_button(0, true);
        frame();
        window.move_pointer((hit->bounds.center_x() + x) / 2, (hit->bounds.center_y() + y) / 2);
        frame();
        window.set_modifiers(ctrl, false, false);
        for (int i = 0; i < 3; ++i) {
            window.move_pointer(x, y);
            frame();
        }
        window.set_button(0, false);
        frames(2);
        window.set_modifiers(false, false, false);
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    };
    const auto layout = [&] { return state->timeline_view.last->layout; };

    // Over the main track, the first free lane; the start pulled onto the playhead.
    ASSERT_NO_FATAL_FAILURE(drop(x_at(2.0 + near), y_of(layout().main), false));
    ASSERT_EQ(state->doc.music.size(), 1U) << toasts();
    EXPECT_EQ(state->doc.music[0].lane, 0U);
    EXPECT_NEAR(state->doc.music[0].start, 2.0, 1e-9);

    // With Ctrl held nothing pulls; lane 0 is taken there, so the next free one.
    ASSERT_NO_FATAL_FAILURE(drop(x_at(2.0 + near), y_of(layout().main), true));
    ASSERT_EQ(state->doc.music.size(), 2U) << toasts();
    EXPECT_EQ(state->doc.music[1].lane, 1U);
    EXPECT_NEAR(state->doc.music[1].start, 2.0 + near, 1.0 / 30);
    EXPECT_GT(state->doc.music[1].start, 2.0 + 1e-3);

    // Below the last music lane shown: a new lane, even where the lanes above are free.
    const auto rows = layout().music;
    ASSERT_FALSE(rows.empty());
    const float below =
        static_cast<float>(state->timeline_view.last->origin.second + rows.back().top + rows.back().height + 6);
    ASSERT_NO_FATAL_FAILURE(drop(x_at(4.5), below, false));
    ASSERT_EQ(state->doc.music.size(), 3U) << toasts();
    EXPECT_EQ(state->doc.music[2].lane, rows.size());
    EXPECT_NEAR(state->doc.music[2].start, 4.5, 1.0 / 30);
}

// A signed-in user without keys of their own: both kinds search through the maker's server (music from its Openverse
// and Freesound halves, 20 to 600 s; sound effects 0.2 to 15 s), a found song is added with its credit, and a
// server that fails says its sentence in the results' place.
TEST_F(AudioTabGui, ASignedInUserWithoutKeysSearchesThroughTheMakersServer) {
    const fs::path media = data / "served";
    fs::create_directories(media);
    for (const char* name : {"music-1.mp3", "sound-1.mp3"}) {
        support::ffmpeg(media, name,
                        {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=2", "-c:a", "libmp3lame"});
    }
    kavro_net::testing::StockSites sites(3, media);
    // The stand-in's address makes its host one the sound downloads may reach, and its authority trusted.
    ::setenv("KAVRO_FREESOUND_API", sites.base().c_str(), 1);
    ::setenv("KAVRO_CA_FILE", sites.ca_file().c_str(), 1);
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    server.set_media(sites.base() + "/media");
    auto client = support::account_of(server);
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(open());
    ::unsetenv("KAVRO_FREESOUND_API");
    ::unsetenv("KAVRO_CA_FILE");
    app->use_account(client, true);
    ASSERT_TRUE(frames_until([&] { return app->network().library_api != nullptr; })) << "signed in";

    auto& a = state->audio_ui;
    const auto searched = [&] {
        (void)a.search_job.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
        frames(2);
    };
    a.forget();
    frame();
    EXPECT_EQ(a.asked[0], "cinematic");
    searched();
    ASSERT_TRUE(a.found[0]) << a.results[0].value_or("");
    ASSERT_EQ(a.found[0]->size(), 6U) << "three songs, then three Freesound tracks";
    EXPECT_EQ(kavro_core::json::str_of(a.found[0]->front(), "title"), "Song 1");
    for (const auto& t : *a.found[0]) {
        EXPECT_GE(kavro_core::json::num_of(t, "duration").value_or(0), 20);
        EXPECT_EQ(kavro_core::json::str_of(t, "words"), "cinematic");
    }
    ASSERT_EQ(server.count("/v1/media/openverse-audio"), 1U);
    EXPECT_EQ(server.asked("/v1/media/openverse-audio")[0].query, "q=cinematic");
    EXPECT_EQ(server.asked("/v1/media/freesound").back().query, "q=cinematic&min=20&max=600&count=15");
    EXPECT_NE(node("Composer 1 \u00b7 1:01 \u00b7 CC BY 4.0"), nullptr);

    one_step("Add music", [&] {
        click("Add Song 1 at the playhead");
        ASSERT_TRUE(frames_until([&] { return !a.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 1U) << toasts();
    EXPECT_EQ(state->doc.music[0].track.title, "Song 1");
    EXPECT_EQ(state->doc.music[0].track.author, "Composer 1");
    EXPECT_TRUE(fs::is_regular_file(state->doc.folder / state->doc.music[0].track.url));

    click("Sound effects");
    EXPECT_EQ(a.asked[1], "whoosh");
    searched();
    ASSERT_TRUE(a.found[1]) << a.results[1].value_or("");
    EXPECT_EQ(a.found[1]->size(), 3U);
    EXPECT_EQ(server.asked("/v1/media/freesound").back().query, "q=whoosh&min=0.2&max=15&count=15");

    // The server's own sentence stands in the results' place.
    server.queue("/v1/media/freesound",
                 kavro_net_test::error_answer(503, "unavailable", "The sound search is resting."));
    a.forget();
    frame();
    searched();
    EXPECT_FALSE(a.found[1]);
    ASSERT_TRUE(a.results[1]);
    EXPECT_NE(node(*a.results[1]), nullptr);
    EXPECT_NE(*a.results[1], std::string(editor::audio::SIGN_IN_OR_KEYS));
    // The application's open connections end before the servers do.
    app.reset();
}

// The words each kind searches for, from its genre and text.
TEST(AudioSearchWords, FollowTheKindTheGenreAndTheText) {
    using editor::audio::library::Kind;
    const struct {
        Kind kind;
        std::optional<std::size_t> genre;
        std::string_view text;
        std::string_view words;
    } cases[] = {
        {Kind::Music, 0, "", "cinematic"},
        {Kind::Music, 1, "piano", "lofi chill piano"},
        {Kind::Music, std::nullopt, "", "background music"},
        {Kind::Music, std::nullopt, "jazz", "jazz"},
        {Kind::Music, 12, "", "background music"},
        {Kind::Sound, 3, "", "whoosh"},
        {Kind::Sound, std::nullopt, "door slam", "door slam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(editor::audio::search_words(c.kind, c.genre, c.text), c.words);
    }
}

// A searched track's kept preview is found by its address's kept name in the preview folder, and only there: not
// without a folder, not for an address with no kept name, not when the file is missing or is a folder.
TEST(AudioCached, FindsAKeptPreviewByItsAddressOnlyWhereItIsAFile) {
    const fs::path dir = kavro_os::folders::fresh_temp_dir("kavro-audio-cached");
    const std::string kept = "https://cdn.example.org/song.mp3";
    const std::string folder_named = "https://cdn.example.org/other.mp3";
    const std::string never = "https://cdn.example.org/never.mp3";
    const auto key = kavro_core::media_files::media_key(kept);
    const auto folder_key = kavro_core::media_files::media_key(folder_named);
    ASSERT_TRUE(key && folder_key);
    std::ofstream(dir / *key) << "bytes";
    fs::create_directories(dir / *folder_key);

    editor::audio::AudioUi a;
    EXPECT_EQ(a.cached(kept), std::nullopt) << "without a preview folder";
    a.preview_dir = dir;
    EXPECT_EQ(a.cached(kept), dir / *key);
    EXPECT_EQ(a.cached(never), std::nullopt) << "never downloaded";
    EXPECT_EQ(a.cached(folder_named), std::nullopt) << "a folder under the name";
    EXPECT_EQ(a.cached("media/music-0123456789ab.wav"), std::nullopt) << "a project file has no kept name";
    EXPECT_EQ(a.cached(""), std::nullopt);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A fresh editor's Music shelf: the genre "Cinematic" chosen and its words asked, the answer saying why nothing is
// searched without keys or an account. Typing, removing the genre and Enter ask again; each kind keeps its own words.
TEST(AudioSearch, AnotherSearchOrLeavingTheShelvesStopsTheRunningOneWithoutWaiting) {
    // The stand-in Freesound sends the head of its answer and then nothing: a search ends only when stopped, and
    // the transport's own time-out is an hour away, so a search that were waited for would hang the test.
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    server.route("GET", "/apiv2/search/text/", [](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.chunks = {R"({"results":[)"};
        a.hold_open = true;
        return a;
    });
    kavro_net::http::HttpOptions options;
    options.ca_file = server.ca_file();
    options.timeout = std::chrono::hours(1);
    kavro_net::stock::Endpoints endpoints;
    endpoints.freesound = "https://127.0.0.1:" + std::to_string(server.port());
    auto keys = std::make_shared<kavro_net::keys::KeyStore>(std::make_shared<kavro_net::store::MemoryStore>());
    ASSERT_TRUE(keys->save(kavro_net::keys::KeyField::FreesoundApiKey, "fk"));
    const editor::audio::AudioSources sources{std::make_shared<kavro_net::stock::StockClient>(
                                                  std::make_shared<kavro_net::http::HttpClient>(options), endpoints),
                                              keys,
                                              {}};

    editor::audio::AudioUi a;
    a.view = editor::audio::Shelf::Effects;
    a.ask(sources);
    EXPECT_EQ(a.asked[1], "whoosh");
    ASSERT_TRUE(server.wait_for_hits("/apiv2/search/text/", 1));
    // Music asked while the sound search hangs: the sound search is stopped, and asked again when shown next.
    a.view = editor::audio::Shelf::Music;
    a.ask(sources);
    EXPECT_FALSE(a.asked[1]);
    EXPECT_TRUE(a.asked[0]);
    ASSERT_TRUE(server.wait_for_hits("/apiv2/search/text/", 2));
    a.leave();
    EXPECT_FALSE(a.search_job.running());
    EXPECT_FALSE(a.asked[0]) << "the music search had not answered: it runs again when its shelf shows";
    // The stopped searches answer nothing to show.
    for (int i = 0; i < 1000 && a.search_job.stopping() > 0; ++i) {
        a.search_job.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(a.search_job.stopping(), 0U) << "a stopped search ends within moments";
    a.collect();
    EXPECT_FALSE(a.found[0]);
    EXPECT_FALSE(a.found[1]);
    EXPECT_FALSE(a.results[0]);
    EXPECT_FALSE(a.results[1]);
    a.view = editor::audio::Shelf::Effects;
    a.ask(sources);
    EXPECT_TRUE(a.search_job.running());
    EXPECT_TRUE(server.wait_for_hits("/apiv2/search/text/", 3));
}

// A music search with a Freesound key of one's own and no Openverse keys, not signed in: Openverse is not asked and
// the Freesound hits of 2 to 5 s are too short for music. The answer says both instead of only "Nothing found"; sound
// effects keep those same hits.
TEST(AudioSearch, SaysWhichServiceWasNotAskedAndWhatWasLeftOut) {
    kavro_net::testing::StockSites sites(3);
    kavro_net::http::HttpOptions options;
    options.ca_file = sites.ca_file();
    kavro_net::stock::Endpoints endpoints;
    endpoints.freesound = sites.base();
    auto keys = std::make_shared<kavro_net::keys::KeyStore>(std::make_shared<kavro_net::store::MemoryStore>());
    ASSERT_TRUE(keys->save(kavro_net::keys::KeyField::FreesoundApiKey, "fk"));
    const editor::audio::AudioSources sources{std::make_shared<kavro_net::stock::StockClient>(
                                                  std::make_shared<kavro_net::http::HttpClient>(options), endpoints),
                                              keys,
                                              {}};
    const auto own = keys->load();
    const kavro_editor::applog::Listen log;
    const auto music = editor::audio::search(sources, own, 0, "piano");
    ASSERT_TRUE(music.result) << music.result.error();
    EXPECT_TRUE(music.result->empty());
    EXPECT_EQ(music.notes, (std::vector<std::string>{
                               "Openverse was not searched: sign in to Kavro, or add your own Openverse client id and "
                               "secret in Settings \u203a Keys.",
                               "3 Freesound hits shorter than 20 s were left out.",
                           }));
    EXPECT_TRUE(
        log.heard(kavro_editor::applog::Level::Info, "kavro_editor::editor::audio", "search finished: 0 tracks"));
    EXPECT_FALSE(log.heard(kavro_editor::applog::Level::Debug, "kavro_editor::editor::audio", "fk"))
        << "no key in the log";

    const auto effects = editor::audio::search(sources, own, 1, "whoosh");
    ASSERT_TRUE(effects.result);
    EXPECT_EQ(effects.result->size(), 3U);
    EXPECT_TRUE(effects.notes.empty());

    // The tab keeps the notes with the answer they came with, and a new search clears them.
    editor::audio::AudioUi a;
    a.asked[0] = "piano";
    a.searched->send(editor::audio::Searched{music});
    a.collect();
    ASSERT_TRUE(a.found[0]);
    EXPECT_EQ(a.notes[0], music.notes);
}

// Nobody signed in and no keys of one's own: the search says what would open it. A copy of Kavro with no account
// server has nothing to sign in to, so it offers only the keys, in the answer and in the notes alike.
TEST(AudioSearch, WithoutAnAccountServerOnlyTheOwnKeysAreOffered) {
    kavro_net::testing::StockSites sites(3);
    kavro_net::http::HttpOptions options;
    options.ca_file = sites.ca_file();
    kavro_net::stock::Endpoints endpoints;
    endpoints.freesound = sites.base();
    const auto stock = std::make_shared<kavro_net::stock::StockClient>(
        std::make_shared<kavro_net::http::HttpClient>(options), endpoints);
    const struct {
        bool no_server;
        std::string_view answer;
        std::string_view note;
    } cases[] = {
        {false,
         "Sign in to Kavro, or add your own Freesound or Openverse keys in Settings, to search the free library.",
         "Openverse was not searched: sign in to Kavro, or add your own Openverse client id and secret in Settings "
         "\u203a Keys."},
        {true, "Add your own Freesound or Openverse keys in Settings to search the free library.",
         "Openverse was not searched: add your own Openverse client id and secret in Settings \u203a Keys."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no_server);
        auto none = std::make_shared<kavro_net::keys::KeyStore>(std::make_shared<kavro_net::store::MemoryStore>());
        editor::audio::AudioSources sources{stock, none, {}};
        sources.no_server = c.no_server;
        for (const auto shelf : {editor::audio::Shelf::Music, editor::audio::Shelf::Effects}) {
            editor::audio::AudioUi a;
            a.view = shelf;
            a.ask(sources);
            const std::size_t k = shelf == editor::audio::Shelf::Music ? 0 : 1;
            EXPECT_EQ(a.results[k], std::string(c.answer));
            EXPECT_FALSE(a.search_job.running()) << "nothing to ask, so nothing is asked";
        }
        EXPECT_EQ(editor::audio::search(sources, none->load(), 0, "piano").result.error(),
                  (editor::audio::AudioError{editor::audio::AudioError::Code::NoSource, std::string(c.answer)}));

        auto own = std::make_shared<kavro_net::keys::KeyStore>(std::make_shared<kavro_net::store::MemoryStore>());
        ASSERT_TRUE(own->save(kavro_net::keys::KeyField::FreesoundApiKey, "fk"));
        sources.keys = own;
        const auto music = editor::audio::search(sources, own->load(), 0, "piano");
        ASSERT_FALSE(music.notes.empty());
        EXPECT_EQ(music.notes.front(), c.note);
    }
}

TEST_F(AudioTabGui, TheSearchFollowsTheFieldAndTheGenreAndSaysWhyItFindsNothing) {
    ASSERT_NO_FATAL_FAILURE(open());
    auto& a = state->audio_ui;
    EXPECT_EQ(a.view, editor::audio::Shelf::Music);
    EXPECT_EQ(a.asked[0], "cinematic");
    // Without keys or an account the search job answers why it cannot search.
    (void)state->audio_ui.search_job.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    frames(2);
    EXPECT_EQ(a.results[0], std::string(editor::audio::OWN_KEYS_ONLY));
    EXPECT_NE(node("Remove Cinematic"), nullptr) << "the default genre's chip";

    press("Search music", Role::TextField);
    frames(2);
    window.type_text(drive, "piano");
    frames(2);
    EXPECT_EQ(a.text[0], "piano");
    EXPECT_EQ(a.asked[0], "cinematic piano");

    // The genre menu: "Any genre" and the twelve genres, the current one ticked; a choice closes it.
    click("Filter by genre");
    ASSERT_TRUE(a.genre_menu);
    EXPECT_NE(node("Genre"), nullptr);
    EXPECT_NE(node("Any genre", Role::Button), nullptr);
    EXPECT_NE(node("Sad", Role::Button), nullptr);
    click("Lo-fi");
    EXPECT_FALSE(a.genre_menu);
    EXPECT_EQ(a.genre, 1U);
    EXPECT_EQ(a.asked[0], "lofi chill piano");
    EXPECT_NE(node("Remove Lo-fi"), nullptr);
    // The genre already set asks again with the same words.
    a.results[0] = "an older answer";
    click("Filter by genre");
    click("Lo-fi");
    EXPECT_EQ(a.genre, 1U);
    (void)state->audio_ui.search_job.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    frames(2);
    EXPECT_EQ(a.results[0], std::string(editor::audio::OWN_KEYS_ONLY));
    // A press outside closes the menu and changes nothing.
    click("Filter by genre");
    ASSERT_TRUE(a.genre_menu);
    const auto* shelf = node("Kavro library");
    ASSERT_NE(shelf, nullptr);
    window.move_pointer(shelf->bounds.center_x(), shelf->bounds.center_y());
    frame();
    window.set_button(0, true);
    frame();
    window.set_button(0, false);
    frames(2);
    EXPECT_FALSE(a.genre_menu);
    EXPECT_EQ(a.genre, 1U);
    click("Filter by genre");
    click("Any genre");
    EXPECT_FALSE(a.genre.has_value());
    EXPECT_EQ(a.asked[0], "piano");
    click("Filter by genre");
    click("Cinematic");
    EXPECT_EQ(a.asked[0], "cinematic piano");
    click("Remove Cinematic");
    EXPECT_FALSE(a.genre.has_value());
    EXPECT_EQ(a.asked[0], "piano");
    EXPECT_EQ(node("Remove Cinematic"), nullptr);

    click("Sound effects");
    EXPECT_EQ(a.asked[1], "whoosh");
    EXPECT_EQ(a.asked[0], "piano") << "the music search keeps its words";
    (void)state->audio_ui.search_job.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    frames(2);
    EXPECT_NE(node(editor::audio::OWN_KEYS_ONLY), nullptr) << "no account server here: only keys can open the search";
    a.forget();
    EXPECT_FALSE(a.asked[1].has_value());
    frame();
    EXPECT_EQ(a.asked[1], "whoosh") << "a forgotten search is asked again";
    EXPECT_EQ(steps(), 0U) << "searching changes nothing in the project";
}

TEST_F(AudioTabGui, AnOwnMusicFileIsAddedAtThePlayheadAndAVanishedOneIsSaid) {
    const fs::path songs = data / "songs";
    fs::create_directories(songs);
    support::ffmpeg(songs, "own.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=2", "-c:a", "pcm_s16le"});
    ASSERT_NO_FATAL_FAILURE(open({songs / "own.wav", songs / "own.wav"}));
    click("Yours");
    state->seek(1.0);
    one_step("Add music", [&] {
        click("Add a music file\u2026");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 1U);
    EXPECT_NEAR(state->doc.music[0].start, 1.0, 1e-6);

    // The song moved away after it was added, then picked again where it was (as a file dialog's recent files
    // still offer it): nothing is added, and the file is named in one sentence, not in the system's words.
    fs::create_directories(songs / "moved");
    fs::rename(songs / "own.wav", songs / "moved" / "own.wav");
    const std::size_t before = steps();
    click("Add a music file\u2026");
    ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
    frame();
    EXPECT_EQ(steps(), before) << "a file that is not there adds nothing";
    EXPECT_EQ(state->doc.music.size(), 1U);
    EXPECT_TRUE(
        toasted("\u201cown.wav\u201d is no longer on this computer. If it was moved, add it again from where "
                "it is now."))
        << toasts();
    for (const auto& t : app->toasts()) EXPECT_EQ(t.text.find("os error"), std::string::npos) << t.text;

    // The placed song's file vanishes from the project: the next mix leaves it out and says so once.
    const auto placed = state->doc.music[0];
    fs::remove(state->doc.folder / placed.track.url);
    const std::string said = fmt::format(
        "The sound file of \u201c{}\u201d is missing, so the sound plays on without it.", placed.track.title);
    state->change_music(placed.id, "Music volume", "music-volume",
                        [](kavro_core::music::MusicClip& m) { m.volume_db = -3; });
    ASSERT_TRUE(frames_until([&] { return toasted(said); })) << toasts();
    EXPECT_EQ(state->doc.music[0].volume_db, -3) << "the edit is made all the same";

    // The Yours shelf still lists it: its Add puts no clip of a file that is not there, and says so as the bin
    // says it of a picture or clip whose file has gone.
    const std::size_t listed = steps();
    click("Add");
    EXPECT_EQ(state->doc.music.size(), 1U);
    EXPECT_EQ(steps(), listed);
    EXPECT_TRUE(
        toasted(fmt::format("The file of {} is no longer on this computer: import it again.", placed.track.title)))
        << toasts();
}

// A voice recording kept in the bin is added from the Yours shelf with a voice's defaults (its own level, no fades, not
// lowered under the voice); an own song imported with "Add a music file…" is placed as music and listed on the
// shelf and in the bin's sounds, where it stays; an imported file that holds speech is a voice.
TEST_F(AudioTabGui, YoursListsAnImportedSongAndAddsAVoiceAsAVoice) {
    const fs::path songs = data / "songs";
    fs::create_directories(songs);
    support::ffmpeg(songs, "own.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=2", "-c:a", "pcm_s16le"});
    support::ffmpeg(songs, "take.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=200:sample_rate=48000:duration=2", "-c:a", "pcm_s16le"});
    // Spoken syllables: a buzz, a hiss and a pause, again and again.
    support::ffmpeg(songs, "talk.wav",
                    {"-f", "lavfi", "-i",
                     "aevalsrc='if(lt(mod(t\\,0.35)\\,0.18)\\, 0.3*sgn(sin(2*PI*100*t))\\, "
                     "if(lt(mod(t\\,0.35)\\,0.25)\\, 0.2*(2*random(0)-1)\\, 0))':s=48000:d=3",
                     "-c:a", "pcm_s16le"});
    ASSERT_NO_FATAL_FAILURE(open({songs / "own.wav", songs / "talk.wav"}));
    auto take = kavro_media::own_music::import_music_to(state->doc.folder, songs / "take.wav");
    ASSERT_TRUE(take) << take.error().text;
    kavro_core::json::set(take->first, "title", "Voiceover 1");
    ASSERT_TRUE(state->add_own_sound(take->first, take->second));
    click("Yours");
    ASSERT_NE(node("Play Voiceover 1", Role::Button), nullptr);

    one_step("Add a voice", [&] { click("Add", Role::Button); });
    ASSERT_EQ(state->doc.music.size(), 1U);
    const auto& voice = state->doc.music[0];
    EXPECT_EQ(voice.volume_db, 0);
    EXPECT_EQ(voice.fade_in + voice.fade_out, 0);
    EXPECT_FALSE(voice.duck) << "a voice is not lowered under the voice";
    EXPECT_FALSE(voice.sfx);

    state->seek(3.0);
    one_step("Add music", [&] {
        click("Add a music file…");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 2U);
    EXPECT_EQ(state->doc.music[1].volume_db, -16) << "a song is music";
    frames(2);
    EXPECT_NE(node("Play own.wav", Role::Button), nullptr) << "the song is listed under Your music";
    // Its lane draws the song's waveform without the project being opened again.
    const std::string url = state->doc.music[1].track.url;
    EXPECT_TRUE(frames_until([&] { return state->media.music_peaks(url) != nullptr; })) << "no waveform of " << url;
    const auto sounds = kavro_core::bin_folders::sound_list(state->doc.project.extra);
    ASSERT_EQ(sounds.size(), 2U);
    const auto facts = kavro_core::bin_folders::sound_facts_of(sounds[0].as_object());
    EXPECT_EQ(facts.title, "own.wav");
    EXPECT_EQ(facts.url, state->doc.music[1].track.url) << "the bin's entry is the placed file";
    EXPECT_FALSE(facts.extracted);
    EXPECT_GT(kavro_core::bin_folders::facts_of(sounds[0]).bytes, 0);

    // A recording of speech brought in the same way is placed as a voice.
    state->seek(0.5);
    one_step("Add a voice", [&] {
        click("Add a music file…");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 3U);
    const auto& talk = state->doc.music[2];
    EXPECT_EQ(talk.track.title, "talk.wav");
    EXPECT_EQ(talk.volume_db, 0);
    EXPECT_EQ(talk.fade_in + talk.fade_out, 0);
    EXPECT_FALSE(talk.duck) << "a voice is not lowered under the voice";
    EXPECT_TRUE(kavro_core::music::is_voice(talk.track)) << "added again from the shelf, it is a voice again";
}

// "Add a music file…" can't be used in a lyric video or while a sound is being added: it shows so, and a press
// takes no file; once usable again it adds the song.
TEST_F(AudioTabGui, TheOwnMusicButtonIsOffInALyricVideoAndWhileAdding) {
    const fs::path songs = data / "songs";
    fs::create_directories(songs);
    support::ffmpeg(songs, "own.wav",
                    {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=2", "-c:a", "pcm_s16le"});
    ASSERT_NO_FATAL_FAILURE(open({songs / "own.wav"}));
    click("Yours");
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> undo;
    };
    const auto kind = state->doc.project.kind;
    const Case cases[] = {
        {"a lyric video", [&] { state->doc.project.kind = kavro_core::model::Kind::Lyric; },
         [&] { state->doc.project.kind = kind; }},
        {"a sound being added", [&] { state->audio_ui.adding = "file"; }, [&] { state->audio_ui.adding.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        frames(2);
        const auto* button = node("Add a music file\u2026", Role::Button);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->enabled);
        click("Add a music file\u2026");
        frames(2);
        EXPECT_TRUE(state->doc.music.empty());
        c.undo();
    }
    frames(2);
    EXPECT_TRUE(node("Add a music file\u2026", Role::Button)->enabled);
    one_step("Add music", [&] {
        click("Add a music file\u2026");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    EXPECT_EQ(state->doc.music.size(), 1U) << "the file was still there to take";
}

// An own song imported on the Yours shelf lands at the playhead on the first music lane; dragged below it on the
// timeline it moves to the second lane in one step, plays there through the editor's output and exports, each at
// the song's own level lowered by the -16 dB a song is placed at. The song is a low mono tone at -9 dBFS RMS.
TEST_F(AudioTabGui, AnOwnSongDraggedToTheSecondLanePlaysAndExportsAtItsVolume) {
    const fs::path songs = data / "songs";
    fs::create_directories(songs);
    support::ffmpeg(songs, "low.wav",
                    {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*55*t):s=48000:d=4", "-c:a", "pcm_s16le"});
    const double song_db = support::db(0.5 / std::sqrt(2.0));
    ASSERT_NO_FATAL_FAILURE(open({songs / "low.wav"}));
    click("Yours");
    one_step("Add music", [&] {
        click("Add a music file\u2026");
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 1U) << toasts();
    const std::string id = state->doc.music[0].id;
    EXPECT_EQ(state->doc.music[0].lane, 0U);
    EXPECT_EQ(state->doc.music[0].volume_db, -16);

    frames(2);
    ASSERT_TRUE(state->timeline_view.last.has_value());
    ASSERT_EQ(state->timeline_view.last->layout.music.size(), 1U);
    const auto& lane = state->timeline_view.last->layout.music[0];
    const float x = x_at(2), y = y_of(lane);
    const float below = y + static_cast<float>(lane.height) * 1.5f;
    one_step("Move music", [&] { drag_between(x, y, x, below); });
    ASSERT_EQ(state->doc.music.size(), 1U);
    EXPECT_EQ(state->doc.music[0].id, id);
    EXPECT_EQ(state->doc.music[0].lane, 1U) << "on the second music lane";
    EXPECT_NEAR(state->doc.music[0].start, 0, 1e-6) << "at the time it had";

    // Played: the premix the player plays, made again after the move, holds the song at that level.
    ASSERT_TRUE(
        frames_until([&] { return state->sound.ready() && state->sound.installed_mix() == state->sound.remixes(); }));
    const double peak = 0.5 * std::pow(10.0, -16.0 / 20);
    for (const double p : state->sound.peaks(2.0, 0.1)) EXPECT_NEAR(p, peak, peak * 0.01) << "as played";

    // Exported: the same level in each channel of the written video's sound, decoded as it was written (the
    // pictures small: only the sound is read).
    const fs::path video = support::export_into(
        *app, data / "exported", [this] { frame(); }, [this](std::string_view label) { click(label); }, "480p");
    ASSERT_FALSE(video.empty());
    const auto sound = kavro_media::audio::decode_sound_track(video, std::nullopt, 48'000, std::nullopt);
    ASSERT_TRUE(sound && *sound);
    ASSERT_FALSE((*sound)->channels.empty());
    for (const auto& channel : (*sound)->channels) {
        ASSERT_GE(channel.size(), 3U * 48'000);
        double sum = 0;
        for (std::size_t i = 48'000; i < 3U * 48'000; ++i) sum += double(channel[i]) * channel[i];
        EXPECT_NEAR(support::db(std::sqrt(sum / (2 * 48'000))), song_db - 16, 0.3) << "as exported";
    }
}

TEST_F(AudioTabGui, AVideosSoundIsTakenIntoTheBinThenPlayedPlacedAndRemoved) {
    const fs::path videos = data / "videos";
    fs::create_directories(videos);
    support::ffmpeg(videos, "talk.mp4",
                    {"-f", "lavfi", "-i", "color=c=green:size=160x90:rate=30:duration=2", "-f", "lavfi", "-i",
                     "sine=frequency=500:sample_rate=96000:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                     "-c:a", "aac", "-shortest"});
    support::ffmpeg(
        videos, "mute.mp4",
        {"-f", "lavfi", "-i", "color=c=red:size=160x90:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_NO_FATAL_FAILURE(open({videos / "talk.mp4", videos / "mute.mp4"}));
    click("Extracted");
    EXPECT_NE(node("Sound taken from your videos shows here"), nullptr);
    const std::size_t before = steps();
    click("Extract from a video\u2026");
    ASSERT_TRUE(frames_until([&] { return !state->audio_ui.extracting; }));
    frames(2);
    EXPECT_TRUE(toasted("Took the sound of talk.mp4")) << toasts();
    EXPECT_EQ(steps(), before) << "taking a sound into the bin is no undo step";
    const auto rows = state->extracted();
    ASSERT_EQ(rows.size(), 1U);
    const auto facts = kavro_core::bin_folders::sound_facts_of(rows[0].second);
    EXPECT_EQ(facts.title, "talk (audio)");
    EXPECT_TRUE(fs::is_regular_file(state->doc.folder / std::string(facts.url)));

    auto output = std::make_shared<fake_audio::Output>();
    state->listen.use(output, std::nullopt);
    click("Play talk (audio)");
    EXPECT_TRUE(state->listen.playing(rows[0].first));
    click("Stop");
    EXPECT_FALSE(state->listen.busy());

    one_step("Add music", [&] { click("Add talk (audio) at the playhead"); });
    ASSERT_EQ(state->doc.music.size(), 1U);
    EXPECT_NEAR(state->doc.music[0].track.duration, 2, 0.05);
    click("Remove talk (audio) from the list");
    EXPECT_TRUE(state->extracted().empty());
    EXPECT_EQ(state->doc.music.size(), 1U) << "the placed clip stays";

    click("Extract from a video\u2026");
    ASSERT_TRUE(frames_until([&] { return !state->audio_ui.extracting; }));
    frame();
    EXPECT_TRUE(toasted("This video has no sound")) << toasts();
    EXPECT_TRUE(state->extracted().empty());
}

// On the system's output (SDL's dummy driver here, which takes samples at the real rate), a preview plays for its
// file's length and then counts as finished; a second one started meanwhile replaces it at once.
TEST(Listen, APreviewPlaysOnItsOwnStreamForItsLengthAndTheNextReplacesIt) {
    const fs::path dir = kavro_os::folders::fresh_temp_dir("kavro-listen");
    support::ffmpeg(dir, "one.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"});
    editor::listen::Listen listen;
    listen.use(kavro_os::audio::system_output(), std::nullopt);
    listen.play("a", dir / "one.wav");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(listen.playing("a"));
    EXPECT_FALSE(listen.playing("b"));
    while (listen.busy() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900)) << "it played its second";
    EXPECT_FALSE(listen.busy()) << "and then counted as finished";
    listen.play("a", dir / "one.wav");
    listen.play("b", dir / "one.wav");
    EXPECT_FALSE(listen.playing("a"));
    EXPECT_TRUE(listen.playing("b"));
    listen.stop();
    EXPECT_FALSE(listen.busy());

    // An output that cannot be opened plays nothing, but the preview still lasts its file's length.
    auto refusing = std::make_shared<fake_audio::Output>();
    refusing->devices.front().opens = false;
    listen.use(refusing, std::nullopt);
    listen.play("c", dir / "one.wav");
    const auto t1 = std::chrono::steady_clock::now();
    while (listen.busy() && std::chrono::steady_clock::now() - t1 < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(refusing->opens, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(900));
    EXPECT_FALSE(listen.busy());
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
