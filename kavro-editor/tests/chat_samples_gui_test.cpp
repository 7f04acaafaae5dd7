// The assistant's home on a fresh start, headless: the built-in sample projects and chats stand in until the owner
// has anything of their own, their cards and dialogs only pretend, and the first message ends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "harness.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/faces.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/flavor.h"
#include "kavro_media/picture.h"
#include "kavro_os/folders.h"
#include "support/assistant_app.h"
#include "support/drive.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
namespace ac = kavro_editor::chat::agent_chat;
namespace demo = kavro_editor::chat::demo;
using ui::a11y::Role;

// The tests call start() themselves, so each can first put files in place or set environment
// variables that the app should meet when it starts.
struct SampleChats : support::AssistantApp {
    SampleChats() : AssistantApp("kavro-chat-samples", 1400, 1100) {}
    void TearDown() override {
        // The base takes the app down first, while the variable is still set. Environment
        // variables belong to the whole process, so clearing it here keeps it from later tests
        // even when an ASSERT ends this one early.
        AssistantApp::TearDown();
        ::unsetenv("KAVRO_DESIGN_STILLS");
    }
    // Compares the whole text, and only against the toasts the app holds at this moment.
    bool toasted(std::string_view text) {
        return std::any_of(app->toasts().begin(), app->toasts().end(), [&](const auto& t) { return t.text == text; });
    }
    // Opens a chat and walks its thread from top to bottom; every label seen on the way.
    std::set<std::string> walk(std::string_view chat_id) {
        // Sets the open chat directly, so chats hidden in a closed sidebar project can be walked
        // as well.
        app->chat->open = std::string(chat_id);
        frames(2);
        std::set<std::string> seen;
        // Labels are gathered from what each frame puts in the accessibility tree, so the thread
        // is moved in 40 steps of 500, from 0 to 19500. The scroll is left at the last step, and a
        // click after a walk acts on what shows there.
        for (int step = 0; step < 40; ++step) {
            app->chat->scroll_to = 500.0f * static_cast<float>(step);
            frames(2);
            for (const auto& n : app->a11y().nodes()) seen.insert(n.label);
        }
        return seen;
    }
};

TEST_F(SampleChats, AFreshStartListsTheSamplesAndTheirLimits) {
    start();
    ASSERT_TRUE(app->chat);
    EXPECT_TRUE(app->chat->sample);
    // Compares the whole sample set, so a difference in any project or chat shows, not only in the
    // labels looked up below.
    EXPECT_EQ(app->chat->data, demo::data());
    // The first project is open in the sidebar, with its chats; the loose chats follow.
    for (const char* label :
         {"If you're over sixty, there's a", "If you're over sixty, there's a\u2026", "Shorter version for Shorts",
          "Sea salt", "Golden Hour", "City Lights", "Which voice fits a calm documentary?"}) {
        // The first title is looked for both in full and cut with an ellipsis, and each must be
        // there as a button.
        EXPECT_NE(node(label, Role::Button), nullptr) << label;
    }
    EXPECT_EQ(node("The truth about sea salt", Role::Button), nullptr) << "a closed project hides its chats";
    // No role is given here or for the headings below, as they are looked up by their text alone.
    EXPECT_NE(node("23% \u00b7 resets 18:40"), nullptr);
    // Sample figures and rows say they are samples.
    EXPECT_NE(node("ChatGPT limits \u00b7 sample"), nullptr);
    EXPECT_NE(node("Claude limits \u00b7 sample"), nullptr);
    EXPECT_NE(node("Sample projects"), nullptr);
    EXPECT_NE(node("Sample chats"), nullptr);
    EXPECT_NE(node("Sample projects \u2014 yours appear here once you start"), nullptr)
        << "the welcome page shows the sample projects";
    EXPECT_FALSE(fs::exists(data / "d" / "chats")) << "nothing is written for the samples";
}

TEST_F(SampleChats, EverySampleThreadOpensWithItsHeaderAndCards) {
    start();
    struct Case {
        std::string_view id, title, subtitle;
        std::size_t items;
        std::vector<std::string_view> cards;  ///< labels some of its cards show
    };
    // The item counts and subtitles are pinned to the sample data, so a change to a sample thread
    // has to be matched here.
    const Case cases[] = {
        {"c-sixty",
         "If you're over sixty, there's a",
         "Video ready \u00b7 18:45 \u00b7 220 cuts",
         23,
         {"Script \u00b7 3262 words", "Found 2329 pictures", "Checking footage", "What happened",
          "163 more in the editor", "Export video", "Details \u00b7 voice, cuts, credits"}},
        {"c-sixty-2",
         "Shorter version for Shorts",
         "Making the video \u00b7 3 of 6 steps",
         8,
         {"Looking for footage", "Voice ready \u00b7 2:45 \u00b7 ElevenLabs \u00b7 Bella"}},
        {"c-salt",
         "The truth about sea salt",
         "Not in a project yet \u00b7 starts one when the video is made",
         3,
         {"Use these"}},
        {"c-honey", "Honey and its 7 cures", "No video yet \u2014 make it first", 6, {"Your picks"}},
        {"c-nokia",
         "The rise and fall of Nokia",
         "Video ready \u00b7 3:34 \u00b7 61 cuts",
         4,
         {"The voice wasn't made", "Try again", "Review & fix"}},
        {"r-song", "Golden Hour", "Making the lyric video \u00b7 3 of 5 steps", 6, {"Video plan"}},
        {"r-song-ask", "Golden Hour (another part)", "Not in a project yet", 5, {}},
        {"r-city", "City Lights", "Lyric video ready \u00b7 0:30", 5, {"Video plan"}},
        {"r-voices",
         "Ideas for a stronger first line",
         "Not in a project yet",
         2,
         {"Give me three stronger first lines for a video about sea salt."}},
    };
    // Gathers the variant index of each item over all the threads, so the check after the loop
    // looks at the samples as a whole.
    std::set<std::size_t> kinds;
    for (const auto& c : cases) {
        const auto seen = walk(c.id);
        // Must stop the test on failure, because the next line dereferences `shown`. It is filled
        // in by the frames that walk() runs after choosing the chat.
        ASSERT_TRUE(app->chat->shown) << c.id;
        const auto& thread = *app->chat->shown->thread;
        EXPECT_EQ(thread.header.title, c.title) << c.id;
        EXPECT_EQ(thread.items.size(), c.items) << c.id;
        // The title is checked in the thread's data, but the subtitle and card labels in what was
        // drawn, so this also covers the drawing.
        EXPECT_TRUE(seen.contains(std::string(c.subtitle))) << c.id;
        for (const auto& label : c.cards) EXPECT_TRUE(seen.contains(std::string(label))) << c.id << ": " << label;
        for (const auto& e : thread.items) kinds.insert(e.index());
    }
    // Every kind of card but the action rows (which only a reply of the owner's own can ask for).
    EXPECT_EQ(kinds.size(), std::variant_size_v<chat::real_chat::Event> - 1);
    EXPECT_FALSE(kinds.contains(std::variant_size_v<chat::real_chat::Event> - 1));
}

TEST_F(SampleChats, CardControlsWithNothingToDoAreDrawnDisabledAndSayWhyOnHover) {
    start();
    // Scrolls the open chat until the labelled button shows; a copy of its node.
    const auto find = [&](std::string_view chat, std::string_view label) -> std::optional<ui::a11y::Node> {
        app->chat->open = std::string(chat);
        frames(2);
        // Steps of 100 are much finer than in walk(): the button's centre has to land between 150
        // and 700, a band 550 high that such a step can't jump over. The scroll stays where the
        // button was found, so the returned bounds still fit the screen.
        for (int step = 0; step < 120; ++step) {
            app->chat->scroll_to = 100.0f * static_cast<float>(step);
            frames(2);
            // Well inside the thread, clear of the composer under it.
            const auto* n = node(label, Role::Button);
            if (n != nullptr && n->bounds.center_y() > 150 && n->bounds.center_y() < 700) return *n;
        }
        return std::nullopt;
    };
    // The enabled case has to stay last: the loop leaves it unclicked, and the click after the
    // loop expects its chat still open with the button in view.
    const struct {
        std::string_view chat, label;
        bool enabled;
        std::string_view why;  ///< what a disabled one says under the pointer
    } cases[] = {
        {"c-honey", "Continue", false,
         "A video run starts its voice right after the script, so there is no trailer to set here."},
        {"c-honey", "Use the defaults", false,
         "A video run starts its voice right after the script, so there is no trailer to set here."},
        {"c-sixty", "See all 316 checked parts", false,
         "Each checked part shows on its cut in the editor once the video is made."},
        {"c-nokia", "Stop the review", false, "The review ends by itself once it has watched every cut."},
        {"c-nokia", "Use AI33 Pro", false, "This card can only try again; change the voice in Settings \u203a Voice."},
        {"c-nokia", "Settings \u203a Voice", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        const auto n = find(c.chat, c.label);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->enabled, c.enabled);
        if (c.enabled) continue;
        // The reason shows only under the pointer, so the pointer rests on the control and frames
        // are drawn before the text is looked up.
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frames(2);
        EXPECT_NE(node(c.why), nullptr);
        window.click(*drive, n->bounds.center_x(), n->bounds.center_y());
        frames(2);
        // Other sample cards answer a click with the "sample only" toast; a disabled control must
        // not do even that. Nothing in this loop may raise a toast, since the list is checked as a
        // whole each time.
        EXPECT_TRUE(app->chat->video.presses.empty());
        EXPECT_TRUE(app->toasts().empty()) << "a disabled control neither acts nor pretends to";
    }
    // The error card's "Settings › Voice" opens that page.
    click("Settings \u203a Voice", Role::Button);
    EXPECT_EQ(app->settings_sheet().page(), account::AI_VOICE_PAGE);
}

// A sample row's menu changes nothing and says so, without promising the act for later: it works on the owner's.
TEST_F(SampleChats, ASampleRowsMenuSaysItsActWorksOnTheOwnersRows) {
    start();
    // The sidebar's row: the leftmost of the buttons so named.
    std::optional<ui::Rect> at;
    // The sample projects also show on the welcome page, so the label alone can match more than
    // one button. The smallest left edge picks the sidebar's.
    for (const auto& n : app->a11y().nodes()) {
        if (n.label == "Sea salt" && n.role == Role::Button && (!at || n.bounds.min_x < at->min_x)) at = n.bounds;
    }
    ASSERT_TRUE(at);
    window.move_pointer(at->center_x(), at->center_y());
    frames(2);
    click("More", Role::Button);
    ASSERT_TRUE(app->chat->menu_for);
    // A full copy taken with the menu already open, so the comparison at the end sees only what
    // Pin itself changed.
    const auto before = app->chat->data;
    click("Pin", Role::Button);
    frames(2);
    // The sentence begins with the name of the chosen act, so this also shows that the toast was
    // made for Pin.
    EXPECT_TRUE(toasted("Pin works on your own projects and chats \u2014 this one is a sample, so nothing changed."));
    for (const auto& t : app->toasts()) EXPECT_EQ(t.text.find("next step"), std::string::npos) << t.text;
    EXPECT_EQ(app->chat->data, before);
}

TEST_F(SampleChats, SampleCardsAndDialogsOnlyPretend) {
    start();
    (void)walk("c-sixty");
    click("Export video", Role::Button);
    EXPECT_TRUE(toasted(demo::SAMPLE_ONLY));
    // `presses` holds what the cards ask of a video run, so an empty list shows that the click
    // went no further than the toast.
    EXPECT_TRUE(app->chat->video.presses.empty()) << "a sample card asks nothing of the run";
    click("Open editor", Role::Button);
    EXPECT_TRUE(app->chat->video.presses.empty());
    // The weak cuts open no editor either; the video's details unfold as in a real chat.
    app->chat->scroll_to = 0.0f;
    (void)walk("c-sixty");
    // Both buttons belong to the weak cuts. In a sample they end in the toast and put nothing in
    // `presses`.
    for (const char* label : {"163 more in the editor", "Choose another"}) {
        click(label, Role::Button);
        EXPECT_TRUE(toasted(demo::SAMPLE_ONLY)) << label;
        EXPECT_TRUE(app->chat->video.presses.empty()) << label;
    }
    // Unfolding only changes what is shown, so it works in a sample too, and the line it reveals
    // proves that the card opened.
    click("Details \u00b7 voice, cuts, credits", Role::Button);
    EXPECT_NE(node("220 cuts \u00b7 166 weak"), nullptr);

    // The projects page lists the samples with their backup words and has nothing to refresh.
    app->go(app::Page{app::page::Projects{}});
    frames(2);
    EXPECT_NE(node("\u00b7 Saved to account"), nullptr);
    EXPECT_NE(node("Samples to look at \u2014 your own videos appear here once you start."), nullptr);
    EXPECT_NE(node("No video yet"), nullptr) << "the honey project has no video";
    EXPECT_EQ(node("Refresh", Role::Button), nullptr);
    EXPECT_TRUE(app->chat->sample);
}

TEST_F(SampleChats, NewProjectMakesTheProjectAndEndsTheSamples) {
    start();
    ASSERT_TRUE(app->chat->sample);
    click("New project", Role::Button);
    // The click gives the field the keyboard, so the typed text goes there.
    click("Project name", Role::TextField);
    window.type_text(*drive, "Tea");
    frames(2);
    click("Create project", Role::Button);
    frames(4);
    // The project is in the store, the samples have made way for it, and the next message begins its chat.
    const auto listed = app->store().list();
    // Stops the test unless there is exactly one project, since front() on an empty list is
    // undefined.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().name, "Tea");
    // The project's folder is named by its id, not by the name typed in, so it has to be looked up
    // through the store.
    EXPECT_TRUE(fs::exists(data / "p" / listed.front().id / "project.json"));
    EXPECT_FALSE(app->chat->sample);
    // No chat exists yet; the id is held here so that the next message can start one inside this
    // project.
    EXPECT_EQ(app->chat->new_in_project, listed.front().id);
    EXPECT_NE(node("Tea", Role::Button), nullptr) << "the sidebar lists it";
    EXPECT_EQ(node("Shorter version for Shorts", Role::Button), nullptr);

    // A name the store doesn't take makes nothing and says why; the dialog stays open.
    click("New project", Role::Button);
    click("Project name", Role::TextField);
    // 120 characters, over the limit of 100 that the toast names.
    window.type_text(*drive, std::string(120, 'x'));
    frames(2);
    click("Create project", Role::Button);
    EXPECT_TRUE(toasted("A project name has 1 to 100 characters."));
    EXPECT_NE(node("Create project", Role::Button), nullptr);
    // Still one, the "Tea" project from before: the refused name added nothing to the store.
    EXPECT_EQ(app->store().list().size(), 1u);
}

TEST_F(SampleChats, TheOwnersFirstMessageEndsTheSamples) {
    start();
    ASSERT_TRUE(app->chat->sample);
    // The scripted reply has to be in place before the prompt is sent. It is a single step of
    // text, so the answer is the same on every run.
    app->chat->agent.script = std::vector<ac::Step>{{ac::Step::Text{"Hello there."}}};
    click("Message Kavro AI", Role::TextField);
    window.type_text(*drive, "a video about tea");
    frames(1);
    click("Send prompt", Role::Button);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Frames are drawn while waiting so the app can go on with its work, and the yield gives other
    // threads a turn. The deadline turns a reply that never ends into failed checks and not a
    // hanging test.
    while (app->chat->agent.working && std::chrono::steady_clock::now() < until) {
        frames(1);
        std::this_thread::yield();
    }
    // A few more frames after the agent is done, so that the sidebar and the thread show the
    // finished state.
    frames(3);
    EXPECT_FALSE(app->chat->sample);
    EXPECT_EQ(node("Shorter version for Shorts", Role::Button), nullptr) << "the samples are gone";
    EXPECT_NE(node("a video about tea", Role::Button), nullptr) << "the owner's chat is listed";
    EXPECT_NE(node("Hello there."), nullptr) << "its thread is the real one";
}

TEST_F(SampleChats, OwnContentOrAnEarlierEditionMeansNoSamples) {
    // Anything in the projects root counts as the owner's own.
    kavro_test::put(data / "p" / "something" / "note.txt", "x");
    start();
    EXPECT_FALSE(app->chat->sample);
    EXPECT_EQ(node("Shorter version for Shorts", Role::Button), nullptr);
    EXPECT_TRUE(chat::screens::has_own_content(data / "d", data / "p"));
    // Folders that do not exist count as having no content, which is the state of a first start.
    EXPECT_FALSE(chat::screens::has_own_content(data / "none", data / "none-either"));
}

TEST_F(SampleChats, DesignStillsAreTheSamplePictures) {
    const fs::path stills = data / "stills";
    // Four bytes for each pixel of an 8 by 6 picture, 192 in all; the buffer size has to agree
    // with the width and height given after it.
    const auto jpeg =
        kavro_media::picture::jpeg(kavro_media::picture::Picture{std::vector<std::uint8_t>(8 * 6 * 4, 200), 8, 6}, 80);
    ASSERT_TRUE(jpeg);
    // Written in the order b, a, so that the sorted result can't come from the order of creation.
    for (const char* name : {"b.jpg", "a.jpg"}) kavro_test::put(stills / name, *jpeg);
    kavro_test::put(stills / "c.png", "not a still");
    // The ending is matched by exact case, so "D.JPG" is left out just like the PNG.
    kavro_test::put(stills / "D.JPG", "not a still either");

    // Index i is the i-th ".jpg" by path, round again past the last.
    const auto pics = demo::design_stills(stills);
    // The list has STILLS entries however few files there are. With two files index i takes file i
    // % 2, which gives a, b, a for 0, 1 and 2.
    ASSERT_EQ(pics.sources.size(), demo::STILLS);
    EXPECT_EQ(fs::path(pics.sources[0].text).filename(), "a.jpg");
    EXPECT_EQ(fs::path(pics.sources[1].text).filename(), "b.jpg");
    EXPECT_EQ(fs::path(pics.sources[2].text).filename(), "a.jpg");
    // With no still to repeat, the list is empty and not STILLS entries long. That holds for a
    // missing folder, for no folder named and for an empty one.
    EXPECT_TRUE(demo::design_stills(data / "missing").sources.empty());
    EXPECT_TRUE(demo::design_stills(std::nullopt).sources.empty());
    fs::create_directories(data / "empty");
    EXPECT_TRUE(demo::design_stills(data / "empty").sources.empty());

    // With the folder named, a sample thread's pictures are decoded from it.
    ::setenv("KAVRO_DESIGN_STILLS", stills.c_str(), 1);
    start();
    ASSERT_TRUE(app->chat->sample);
    app->chat->open = "c-nokia";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Pictures are decoded over several frames, so the test draws and waits until the first is
    // ready, for 30 seconds at the most.
    while (app->chat->stills.decoded() == 0 && std::chrono::steady_clock::now() < until) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only "more than none" can be asked, as the loop stops at the first decoded picture and
    // others may be ready by then.
    EXPECT_GT(app->chat->stills.decoded(), 0u);
}

TEST_F(SampleChats, TheLookCardsStylesShowTheirPictures) {
    const fs::path styles = data / "styles";
    const auto jpeg =
        kavro_media::picture::jpeg(kavro_media::picture::Picture{std::vector<std::uint8_t>(8 * 6 * 4, 90), 8, 6}, 80);
    ASSERT_TRUE(jpeg);
    // Each picture is named after its style's id, which is how a file is matched to its style. The
    // other styles are left without one.
    for (const char* id : {"cinematic", "map", "reel"}) kavro_test::put(styles / (std::string(id) + ".jpg"), *jpeg);
    ::setenv("KAVRO_DESIGN_STYLES", styles.c_str(), 1);
    start();
    app->chat->open = "c-salt";
    frames(2);
    app->chat->scroll_to = 0.0f;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for exactly as many pictures as were written. If one never decodes, the deadline ends
    // the loop and the count below fails.
    while (app->chat->style_previews.decoded() < 3 && std::chrono::steady_clock::now() < until) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::unsetenv("KAVRO_DESIGN_STYLES");
    EXPECT_EQ(app->chat->style_previews.decoded(), 3u) << "the three styles with a picture, each once";
    ASSERT_TRUE(app->chat->style_pics);
    // Twelve entries for three files, so styles without a picture have an entry as well.
    EXPECT_EQ(app->chat->style_pics->sources.size(), 12u);
    EXPECT_NE(node("Map documentary"), nullptr);
}

TEST(SampleData, ClockLinesAndUnknownChats) {
    // Seconds are rounded before they are split into units: 1125.4 becomes 1125, which is 18 x 60
    // + 45, and 3599.9 becomes 3600 and so 1:00:00. Rounding after the split would give 59:60.
    // Negative and NaN lengths show as 0:00.
    const std::pair<double, std::string_view> clocks[] = {{1125.4, "18:45"}, {3599.4, "59:59"}, {3599.9, "1:00:00"},
                                                          {3600, "1:00:00"}, {-5, "0:00"},      {std::nan(""), "0:00"}};
    for (const auto& [seconds, text] : clocks) EXPECT_EQ(demo::clock(seconds), text) << seconds;

    EXPECT_EQ(demo::events("r-voices").header.title, "Ideas for a stronger first line");
    // An unknown id still gets a thread, of two items, so `events` can't tell whether a chat
    // exists; is_sample_chat answers that.
    EXPECT_EQ(demo::events("no such chat").items.size(), 2u);
    EXPECT_TRUE(demo::is_sample_chat("r-hook"));
    EXPECT_FALSE(demo::is_sample_chat("no such chat"));

    const auto lines = demo::stand_in_lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_FLOAT_EQ(lines.front().start, 12.4f);
    EXPECT_FLOAT_EQ(lines.back().end, 76.4f);
    // The two lines have the same text but their own times, so a line can't be identified by its
    // text alone.
    EXPECT_EQ(lines[4].text, lines[8].text) << "the line at 42.1 s returns at 59.0 s";
    EXPECT_FLOAT_EQ(lines[8].start, 59.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The times are floats, and a difference such as 63.0 - 59.0 may be off in the last
        // digits, so each bound is widened by 0.0001.
        EXPECT_GE(lines[i].end - lines[i].start, 3.6f - 1e-4f) << i;
        EXPECT_LE(lines[i].end - lines[i].start, 4.3f + 1e-4f) << i;
        if (i == 0) continue;
        const float gap = lines[i].start - lines[i - 1].end;
        if (i == 4) {
            EXPECT_NEAR(gap, 12.8f, 1e-4f);
        } else {
            EXPECT_GE(gap, 0.1f - 1e-4f) << i;
            EXPECT_LE(gap, 0.5f + 1e-4f) << i;
        }
    }
    // The honey project has no video, so its row menu offers no editor.
    const auto data = demo::data();
    // The position is pinned first, because the next check reads the same index and would
    // otherwise look at another project.
    EXPECT_EQ(data.projects[2].id, "honey");
    EXPECT_EQ(data.projects[2].seconds, 0);
}

}  // namespace

// The chat screens' mascot faces: one face per spot, each brought to its feel once and stepped on its own.
namespace faces_test {

using kavro_editor::account::Act;
using kavro_editor::account::Mood;
using kavro_editor::chat::faces::Faces;
using kavro_editor::chat::faces::Feel;
using kavro_editor::chat::faces::Spot;

// Steps a spot at 60 frames a second from `from` for `seconds`; the time reached.
double run(Faces& faces, std::string_view name, Feel feel, double from, double seconds) {
    // at() both sets the feel and steps the face, so a face moves on only through such calls. The
    // time returned is the first one not stepped, at or just past from + seconds, and a following
    // run can go on from there.
    double t = from;
    for (; t < from + seconds; t += 1.0 / 60) (void)faces.at(name, false, feel, t);
    return t;
}

TEST(ChatFaces, AHopOrAShakeStartsOnlyWhenTheFeelChanges) {
    Faces faces;
    // hop_at is the time the hop began, not a flag, so a repeated call shows whether a new hop was
    // started: it stays at 100 when asked again at 101.
    EXPECT_EQ(faces.at("composer", false, Feel::Hop, 100).face.hop_at, 100);
    EXPECT_EQ(faces.at("composer", false, Feel::Hop, 101).face.hop_at, 100) << "still hopping: no second hop";
    (void)faces.at("composer", false, Feel::Calm, 102);
    // A call with another feel has to come in between, since it is the change to Hop that starts
    // one.
    EXPECT_EQ(faces.at("composer", false, Feel::Hop, 103).face.hop_at, 103) << "back to calm, then a new hop";
    EXPECT_EQ(faces.at("error", false, Feel::Shake, 200).face.shake_at, 200);
    EXPECT_EQ(faces.at("error", false, Feel::Shake, 201).face.shake_at, 200);
}

TEST(ChatFaces, EachFeelSetsItsMoodAndPose) {
    struct Case {
        Feel feel;
        Mood mood;
        Act act;
    };
    // Hop and Shake leave the pose at Idle, because they are carried by their start times. Only
    // Asleep and Dizzy have a pose of their own.
    const Case cases[] = {{Feel::Calm, Mood::Happy, Act::Idle},       {Feel::Floating, Mood::Neutral, Act::Idle},
                          {Feel::Shake, Mood::Sad, Act::Idle},        {Feel::Hop, Mood::Happy, Act::Idle},
                          {Feel::Asleep, Mood::Neutral, Act::Asleep}, {Feel::Dizzy, Mood::Puzzled, Act::Dizzy}};
    for (const auto& c : cases) {
        // A new set for each case, so no mood or pose is carried over from the feel before it.
        Faces faces;
        const Spot& spot = faces.at("spot", false, c.feel, 50);
        EXPECT_EQ(spot.face.mood, c.mood) << static_cast<int>(c.feel);
        EXPECT_EQ(spot.face.act, c.act) << static_cast<int>(c.feel);
        EXPECT_EQ(spot.feel, c.feel);
    }
    // A sleeping face wakes with its eyes open when it is calm again.
    Faces faces;
    (void)run(faces, "limit", Feel::Asleep, 10, 1);
    EXPECT_TRUE(faces.find("limit")->face.eyes_shut);
    // A single step is enough to open the eyes, and the feel changes in that same call.
    EXPECT_FALSE(faces.at("limit", false, Feel::Calm, 12).face.eyes_shut);
}

TEST(ChatFaces, DrawingInOrWholeAtOnce) {
    Faces faces;
    EXPECT_TRUE(faces.at("reply", false, Feel::Calm, 10).face.intro_over(10)) << "shown complete at once";
    // With `true` the face draws itself in from its first call. intro_over takes the time as an
    // argument, so one face can be asked about later moments without being stepped: not over after
    // 1 s, over after 1.9 s.
    const auto& drawn = faces.at("welcome", true, Feel::Calm, 10).face;
    EXPECT_FALSE(drawn.intro_over(10));
    EXPECT_FALSE(drawn.intro_over(11));
    EXPECT_TRUE(drawn.intro_over(11.9));
    // Asking again later does not draw it in again.
    EXPECT_TRUE(faces.at("welcome", true, Feel::Calm, 12).face.intro_over(12));
}

TEST(ChatFaces, SpotsAnimateOnTheirOwn) {
    Faces faces;
    (void)faces.at("a", false, Feel::Shake, 10);
    (void)faces.at("b", false, Feel::Shake, 11);
    EXPECT_EQ(faces.find("a")->face.shake_at, 10);
    EXPECT_EQ(faces.find("b")->face.shake_at, 11);
    (void)faces.at("a", false, Feel::Dizzy, 12);
    EXPECT_EQ(faces.find("b")->face.act, Act::Idle);
    // Three calls but two names: a spot is made at its first use and found again after that.
    EXPECT_EQ(faces.size(), 2u);
}

TEST(ChatFaces, RestingFacesAskForNoFrames) {
    Faces faces;
    // A calm face comes to rest; a shake keeps it moving for 1.7 s.
    double t = run(faces, "calm", Feel::Calm, 0, 3);
    EXPECT_TRUE(Faces::at_rest(*faces.find("calm"), t));
    (void)faces.at("calm", false, Feel::Shake, t);
    // Rest is judged for the time passed in, so the shake begun at `t` can be looked at 0.1 s
    // later without a step in between.
    EXPECT_FALSE(Faces::at_rest(*faces.find("calm"), t + 0.1));
    // Asking for Shake on every frame does not start it anew, as the feel is unchanged, so 2.5 s
    // is enough for the one shake of 1.7 s to end.
    t = run(faces, "calm", Feel::Shake, t, 2.5);
    EXPECT_TRUE(Faces::at_rest(*faces.find("calm"), t));
    // Sleeping, floating and dizzy faces always move.
    for (const Feel feel : {Feel::Asleep, Feel::Floating, Feel::Dizzy}) {
        // Five seconds is longer than the calm face needed to settle, so movement at the end
        // belongs to the feel itself and not to the change into it.
        const double end = run(faces, "moving", feel, t, 5);
        EXPECT_FALSE(Faces::at_rest(*faces.find("moving"), end)) << static_cast<int>(feel);
    }
    // A drawing-in face moves until it is drawn.
    (void)faces.at("new", true, Feel::Calm, 100);
    // Half a second in, the drawing is still under way. The calm feel alone would let the face
    // rest, so it is the drawing that keeps it moving.
    EXPECT_FALSE(Faces::at_rest(*faces.find("new"), 100.5));
}

TEST(ChatFaces, AFloatingFaceDrifts) {
    Faces faces;
    // The moments are unevenly spaced to show that the drift depends on the time alone, not on how
    // many frames came before.
    for (const double t : {0.0, 1.0, 2.5}) {
        const auto& spot = faces.at("step", false, Feel::Floating, t);
        // Sideways the face swings 6 either way around its place. Its height runs between -5.5 and
        // -2.5, so it stays on one side of its resting place; at time 0 the offset is (0, -2.5).
        EXPECT_FLOAT_EQ(spot.offset.first, 6 * static_cast<float>(std::sin(0.9 * t)));
        EXPECT_FLOAT_EQ(spot.offset.second, 1.5f * static_cast<float>(std::cos(1.3 * t)) - 4);
    }
    // Leaving the floating feel puts the offset back to exactly zero in the same call, with no
    // glide.
    EXPECT_EQ(faces.at("step", false, Feel::Calm, 3).offset, (std::pair<float, float>{0, 0}));
}

}  // namespace faces_test
