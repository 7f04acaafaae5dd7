// The look card and the lyric-video cards of a chat thread, headless: their picks, how they lock, what they hand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "chat_fixture.h"
#include "harness.h"
#include "kavro_core/base64.h"
#include "kavro_core/chats.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/all_projects.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/chat/lyric_cards.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/stills.h"
#include "kavro_editor/cloud/dialog.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/prefs.h"
#include "kavro_media/picture.h"
#include "kavro_os/folders.h"
#include "support/assistant_app.h"
#include "support/drive.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
namespace ac = kavro_editor::chat::agent_chat;
namespace bj = boost::json;
namespace lc = kavro_editor::chat::lyric_cards;
using ui::a11y::Role;

// A tall window, so a whole look card is in sight.
struct ChatCards : support::AssistantApp {
    ChatCards() : AssistantApp("kavro-chat-cards", 1400, 1500) {}
    // Saves a chat of no project with these events, starts the application and opens the chat at its top.
    std::string open(std::string_view title, bj::array events) {
        // The chat is written to disk before start(), so the application finds it there as it
        // comes up. The click on its title needs it listed already. The scroll to the top is set
        // one frame after the click, and the three frames that follow let the thread be laid out
        // there before a test looks for labels.
        const std::string id = saved(title, std::move(events));
        start();
        click(title, Role::Button);
        frames(1);
        app->chat->scroll_to = 0.0f;
        frames(3);
        return id;
    }
    // The first saved event of a type in the chat file.
    bj::object saved_event(const std::string& id, std::string_view type) {
        // Reads the file on disk rather than the application's own state, so a test that uses this
        // proves a change was really saved. A helper that returns a value can't use ASSERT_TRUE,
        // so an unreadable file is reported by EXPECT_TRUE and an empty object goes back to the
        // caller.
        const auto chat = kavro_core::chats::read_chat_file(data / "d" / "chats" / (id + ".json"));
        EXPECT_TRUE(chat);
        if (!chat) return {};
        for (const auto& e : chat->tree.as_object().at("events").as_array()) {
            if (e.as_object().at("type").as_string() == type) return e.as_object();
        }
        // No event of the type: the caller gets an empty object and has to check for a key before
        // it calls at(), as the look-card test does with "answers".
        return {};
    }
    // A missing node is a failure of its own here. Without that, EXPECT_FALSE(enabled(...)) would
    // pass just as well for a control that isn't drawn at all as for one that is drawn but locked.
    bool enabled(std::string_view label, Role role = Role::Button) {
        const auto* n = node(label, role);
        EXPECT_NE(n, nullptr) << label;
        return n != nullptr && n->enabled;
    }
};

// The message has no text of its own, only a script. The look-card tests that save their own chat
// put it ahead of the "questions" event.
const bj::object SCRIPT{{"type", "user"}, {"text", ""}, {"script", "Salt and sun. The tide comes in."}};

TEST_F(ChatCards, TheLookCardOpensOnTheDefaultsAndHandsOnTheChangedPicks) {
    const auto id =
        open("Tide", {SCRIPT, bj::object{{"type", "questions"}, {"style", bj::object{{"id", "map"}, {"by", "ai"}}}}});
    for (const char* label :
         {"How should it look?", "Your defaults are picked \u00b7 change any", "Video size and quality?",
          "16:9 \u00b7 1080p", "Pictures, clips, or both?", "Transition between lines?", "Style \u00b7 AI's pick",
          "Map documentary", "AI's pick", "Cinematic hook", "A short trailer before the voice", "Speed"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
    EXPECT_EQ(node("Your default"), nullptr) << "Settings \u203a Styles lets the AI choose: the pick is the AI's";
    EXPECT_TRUE(enabled("9:16 1080p"));
    EXPECT_TRUE(enabled("Use these"));
    // The first frame put every highlight on its tile already.
    const auto& state = app->chat->looks.begin()->second;
    // The default style is kept as an index into the styles, not as an id: "map" from the event is
    // 2 here, and "horror" in the next test is 5. Reordering the styles changes both numbers.
    EXPECT_EQ(state.default_style, 2u);
    ASSERT_TRUE(state.glides[0].started);

    // One pick is changed in each group before the card is sent, so every saved answer below
    // differs from what the card opened with. The hook is a switch, hence the CheckBox role; the
    // other picks are buttons.
    click("9:16 1080p", Role::Button);
    click("Clips only", Role::Button);
    click("Wipe", Role::Button);
    click("Tech & AI", Role::Button);
    click("Cinematic hook", Role::CheckBox);
    click("Best", Role::Button);
    EXPECT_NE(node("9:16 \u00b7 1080p"), nullptr) << "the size row says the new pick";
    EXPECT_NE(node("Hook"), nullptr) << "a summary chip for the hook once it is on";
    click("Use these", Role::Button);
    frames(2);
    EXPECT_NE(node("Your picks"), nullptr);
    // Locking treats the controls in two ways: the send button and the hook switch disappear,
    // while the size tiles stay in the tree, disabled. That is why the tile is checked with
    // enabled() and the other two with node().
    EXPECT_EQ(node("Use these", Role::Button), nullptr);
    EXPECT_EQ(node("Cinematic hook", Role::CheckBox), nullptr) << "no switch on a locked card";
    EXPECT_FALSE(enabled("16:9 1080p")) << "a locked card's tiles do not react";
    // The run took the picks and saved them as the question's answers.
    EXPECT_TRUE(app->chat->video.answers.empty());
    const auto q = saved_event(id, "questions");
    ASSERT_TRUE(q.contains("answers")) << bj::serialize(q);
    const auto& a = q.at("answers").as_object();
    // The answers are saved in two forms. Size, visuals and transition are kept as the words on
    // the card, the style and speed as short ids ("tech" for "Tech & AI", "best" for "Best"), and
    // the hook as "on". Chats already on disk hold these strings, so changing one affects how they
    // are read back.
    EXPECT_EQ(a.at("format").as_string(), "9:16 \u00b7 1080p");
    EXPECT_EQ(a.at("visuals").as_string(), "Clips only");
    EXPECT_EQ(a.at("transition").as_string(), "Wipe");
    EXPECT_EQ(a.at("hook").as_string(), "on");
    EXPECT_EQ(a.at("style").as_string(), "tech");
    EXPECT_EQ(a.at("speed").as_string(), "best");
}

TEST_F(ChatCards, TheOpeningStyleIsBadgedAsTheOwnersOnlyWhenTheOwnerKeptOne) {
    // One style for every video (Settings › Styles): the card opens on it and badges it as the owner's default.
    open("Night", {SCRIPT, bj::object{{"type", "questions"}, {"style", bj::object{{"id", "map"}, {"by", "ai"}}}}});
    EXPECT_NE(node("AI's pick"), nullptr);
    // The event in the chat still names "map" as the AI's pick. The style kept in the preferences
    // wins over it, which moves the index from 2 to 5 and changes the badge.
    prefs::set_ai_style(app->prefs(), std::optional<std::string_view>("horror"));
    app->chat->looks.clear();  // the card is drawn afresh, as a new one is
    frames(2);
    EXPECT_EQ(app->chat->looks.begin()->second.default_style, 5u);
    EXPECT_NE(node("Style \u00b7 Your default"), nullptr);
    EXPECT_NE(node("Your default"), nullptr);
    EXPECT_EQ(node("AI's pick"), nullptr);
}

TEST_F(ChatCards, AnAnsweredLookCardIsARecordAndASampleCardAnswersNothing) {
    // These are in the saved form, so the labels below also prove the way back: "horror" is shown
    // as "Horror & mystery", "fast" as "Fast", and "on" as the "Hook" chip. Having answers in the
    // event is enough to lock the card from its first frame, with no click.
    const bj::object answers{{"format", "16:9 \u00b7 720p"},
                             {"visuals", "Pictures only"},
                             {"transition", "None"},
                             {"hook", "on"},
                             {"style", "horror"},
                             {"speed", "fast"}};
    open("Record", {SCRIPT, bj::object{{"type", "questions"}, {"answers", answers}}});
    EXPECT_NE(node("Your picks"), nullptr);
    EXPECT_EQ(node("Use these", Role::Button), nullptr);
    for (const char* label : {"16:9 \u00b7 720p", "Pictures only", "None", "Horror & mystery", "Fast", "Hook"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
    EXPECT_FALSE(enabled("Wipe"));
    EXPECT_TRUE(app->chat->video.answers.empty());

    // A sample thread (nothing of the owner's on a fresh start): "Use these" locks the card and queues nothing.
    drive.reset();
    // The order matters: the driver was built on the application and goes first, then the
    // application, and only then the data folder that it was using. The new application starts on
    // an empty folder, which is what makes it show the sample.
    app.reset();
    fs::remove_all(data);
    app.emplace(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    drive.emplace(*app);
    frames(2);
    ASSERT_TRUE(app->chat->sample);
    click("Sea salt", Role::Button);  // the welcome page's card opens the project's chat
    ASSERT_EQ(app->chat->open, "c-salt");
    app->chat->scroll_to = 0.0f;
    frames(3);
    click("Use these", Role::Button);
    EXPECT_NE(node("Your picks"), nullptr);
    EXPECT_TRUE(app->chat->video.answers.empty());
    EXPECT_TRUE(app->chat->sample);
    // The whole data folder was removed before this start, so a chats folder here could only come
    // from the sample thread.
    EXPECT_FALSE(fs::exists(data / "d" / "chats")) << "a sample chat writes nothing";
}

TEST(LookGlide, SnapsFirstThenSpringsToRest) {
    chat::look_card::Glide g;
    const ui::Rect a{0, 0, 100, 50}, b{200, 10, 260, 60};
    // step() returns whether the highlight is still moving. The very first call has no earlier
    // place to move from, so it lands on the target whatever the time step and returns false.
    EXPECT_FALSE(g.step(a, 0.016f)) << "the first step stands on the target";
    EXPECT_EQ(g.at(0, 0), a);
    // Counts the steps that still moved. The limit of 1000 keeps a spring that never settles from
    // hanging the test; the two checks after the loop then tell a jump (too few steps) from a
    // spring that doesn't come to rest (all 1000).
    int frames = 0;
    while (g.step(b, 0.016f) && frames < 1000) ++frames;
    EXPECT_GT(frames, 3) << "it moves over several frames";
    EXPECT_LT(frames, 1000) << "and comes to rest";
    EXPECT_EQ(g.at(0, 0), b);
    // Worked through for a width of 620: less 32 and 24 leaves 564, a quarter of that is 141, and
    // 9/16 of it is 79.3125. Adding 26 gives 105.3125, three of those make 315.9375, and with 656
    // the card is 971.9375 high.
    EXPECT_EQ(chat::look_card::height(620), 3 * ((620 - 32 - 24) / 4.0f * 9 / 16 + 26) + 656);
}

TEST(LyricLines, ClicksMakeARangeAndItsSpan) {
    const std::vector<chat::real_chat::item::LyricLine> song = {
        {10, 14, "one"}, {14, 30, "two"}, {30, 50, "three"}, {50, 70.3f, "four"}};
    struct Case {
        std::vector<std::size_t> clicks;
        std::optional<std::size_t> first, last;
        std::optional<float> span;
    };
    const Case cases[] = {
        {{1}, 1, std::nullopt, std::nullopt},
        {{1, 1}, 1, 1, 16.0f},                    // the same line twice: a one-line range
        {{2, 0}, 0, std::nullopt, std::nullopt},  // an earlier line moves the start
        {{0, 2}, 0, 2, 40.0f},
        {{0, 2, 3}, 3, std::nullopt, std::nullopt},  // a third click starts over
        {{0, 3}, 0, 3, 60.3f},
    };
    for (const auto& c : cases) {
        lc::LinesState s;
        for (const auto i : c.clicks) s = lc::clicked(s, i);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.last, c.last);
        const auto got = lc::span(s, song);
        // Stops the test on a mismatch, because the comparison below reads the expected span
        // whenever there is a result. That comparison allows a small difference since 70.3 has no
        // exact float value.
        ASSERT_EQ(got.has_value(), c.span.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.span, 1e-4);
        }
    }
    EXPECT_FALSE(lc::span({0, 9}, song)) << "a range past the list has no span";
    EXPECT_EQ(lc::lines_height(0), 120);
    EXPECT_EQ(lc::plan_height(7), 210);
    EXPECT_EQ(lc::plan_height(4), 126 + 200 + 44);
}

TEST_F(ChatCards, TheLyricCardsKeepTheOwnersPicks) {
    // The times are chosen around the limit of 60 seconds: all three lines last 140 - 62 = 78 s,
    // the middle one 99 - 66 = 33 s. Its start at 66 s is the "1:06" looked for below.
    const bj::array song{bj::object{{"index", 0}, {"text", "Hold on"}, {"start", 62.0}, {"end", 66.0}},
                         bj::object{{"index", 1}, {"text", "Every window"}, {"start", 66.0}, {"end", 99.0}},
                         bj::object{{"index", 2}, {"text", "We don't need"}, {"start", 99.0}, {"end", 140.0}}};
    // A null "part" or "pick" means the owner hasn't answered yet, so this thread holds one open
    // settings card, one answered with "whole", and an open card of lines.
    open("Song", {bj::object{{"type", "user"}, {"text", "a lyric video"}},
                  bj::object{{"type", "lyric-settings"}, {"part", nullptr}},
                  bj::object{{"type", "lyric-settings"}, {"part", "whole"}},
                  bj::object{{"type", "lyric-lines"}, {"lines", song}, {"pick", nullptr}},
                  bj::object{{"type", "lyric-video"},
                             {"file", "exports/song.mp4"},
                             {"duration", 30.0},
                             {"title", "Golden Hour"},
                             {"part", bj::object{{"from", 0}, {"to", 30}}},
                             {"scenes", 9},
                             {"sync", bj::object{{"checked", 58}, {"out", 0}}}}});
    EXPECT_NE(node("Which part of the song?"), nullptr);
    EXPECT_NE(node("A reel is best at 20\u201340 seconds. A song that isn\u2019t yours can get a copyright claim "
                   "when the video is posted."),
              nullptr);
    // The answered settings card shows its answer and no button; the open one waits for "Make the video".
    ASSERT_EQ(app->chat->lyric.settings.size(), 2u);
    click("Let me choose", Role::Button);
    EXPECT_EQ(app->chat->lyric.settings.begin()->second.chosen, 2u);
    click("Make the video", Role::Button);
    // The answered card never had the button or the question, so their absence shows that the open
    // card has locked. Both cards now show their answers side by side.
    EXPECT_EQ(node("Make the video", Role::Button), nullptr);
    EXPECT_EQ(node("Which part of the song?"), nullptr);
    EXPECT_NE(node("Let me choose"), nullptr);
    EXPECT_NE(node("The whole song"), nullptr);

    // The lines: a range past 60 seconds is refused, one within is allowed.
    EXPECT_FALSE(enabled("Use these lines"));
    click("Hold on", Role::Button);
    click("We don't need", Role::Button);
    EXPECT_NE(node("78 s \u2014 60 s at most"), nullptr);
    EXPECT_FALSE(enabled("Use these lines"));
    click("Every window", Role::Button);
    click("Every window", Role::Button);
    EXPECT_NE(node("33 s"), nullptr);
    EXPECT_TRUE(enabled("Use these lines"));
    EXPECT_NE(node("1:06"), nullptr) << "each line shows its start as minutes and seconds";
    // Lyric videos are not made in this build: the buttons say so rather than do nothing.
    click("Use these lines", Role::Button);
    // Counts afresh on every call, so the same check serves before and after the second button.
    const auto said = [&] {
        return std::count_if(app->toasts().begin(), app->toasts().end(),
                             [](const auto& t) { return t.text == lc::NOT_YET; });
    };
    EXPECT_EQ(said(), 1);
    click("Show in folder", Role::Button);
    EXPECT_EQ(said(), 1) << "the same sentence, shown once";

    // The finished video.
    for (const char* label :
         {"Golden Hour \u2014 lyric video", "0:30 \u00b7 9:16 \u00b7 1080p \u00b7 Poster", "All 58 in sync",
          "Edit video", "Save video\u2026", "Show in folder", "Make again", "Another part"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
}

TEST_F(ChatCards, ThePlanCardFollowsItsStep) {
    // The saved chat is there to get a thread open and to supply its id; its one message is
    // replaced by the plan items below.
    const auto id = open("Plan", {bj::object{{"type", "user"}, {"text", "a lyric video"}}});
    // No saved event draws a plan card yet: the thread on screen is given its items.
    chat::real_chat::Thread t;
    t.items = {chat::real_chat::item::LyricPlan{0}, chat::real_chat::item::LyricPlan{4},
               chat::real_chat::item::LyricPlan{9}};
    app->chat->shown = chat::screens::ShownThread{id, std::make_shared<const chat::real_chat::Thread>(t), {}, 0};
    app->chat->scroll_to = 0.0f;
    frames(3);
    // The three cards, at steps 0, 4 and 9, are on screen together, so these labels are looked for
    // across all of them.
    for (const char* label :
         {"Getting the song and its lyrics", "Golden Hour", "Official lyrics \u2713",
          "Next \u00b7 Taking the singer\u2019s voice out of the music", "Drawing the video frame by frame",
          "Next \u00b7 Last step", "423", "/ 900", "423 of 900 frames \u00b7 words checked against the voice", "Ready",
          "Your lyric video is ready", "30.0 s \u00b7 9:16 \u00b7 Poster \u00b7 9 scenes", "30.0 s", "video"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
    // A forced step shows on every plan card.
    app->chat->lyric.forced_step = 2;
    frames(2);
    EXPECT_EQ(node("Ready"), nullptr);
    EXPECT_NE(node("Finding when each word is sung"), nullptr);
}

// A small PNG picture's bytes.
std::string png_bytes() {
    // Four bytes a pixel, 8 wide and 6 high, so 192 bytes in all. The uneven sides let the
    // decoding test notice a swapped width and height.
    kavro_media::picture::Picture pic{std::vector<std::uint8_t>(8 * 6 * 4, 200), 8, 6};
    const auto bytes = kavro_media::picture::png(pic);
    // A failed encoding comes back as an empty string, which then shows up as a picture that
    // doesn't decode.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // file is complete for whoever reads it next.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ChatStills, DecodesOnlyPicturesInsideTheProject) {
    const auto root = kavro_os::folders::fresh_temp_dir("kavro-chat-stills");
    const auto project = root / "project", outside = root / "outside";
    write(project / "media" / "shot.png", png_bytes());
    write(project / "notes.png", "not a picture");
    // A real picture, so when it is refused, through a link or by its own path, the reason is
    // where it lies and not what it holds.
    write(outside / "secret.png", png_bytes());
    fs::create_symlink(outside / "secret.png", project / "media" / "link.png");
    fs::create_directory_symlink(outside, project / "away");
    using Kind = chat::real_chat::Pics::Source::Kind;
    const auto data = "data:image/png;base64," + kavro_core::base64::encode(png_bytes());
    struct Case {
        Kind kind;
        std::string text;
        bool shows;
    };
    // The refusals have different causes: bytes that are no picture (the short data address and
    // notes.png), a file that doesn't exist, and paths that end up outside the project, whether
    // named directly, through a linked file or through a linked folder.
    const Case cases[] = {
        {Kind::File, (project / "media" / "shot.png").string(), true},
        {Kind::DataUrl, data, true},
        {Kind::DataUrl, "data:image/png;base64,AAAA", false},
        {Kind::File, (project / "notes.png").string(), false},
        {Kind::File, (project / "gone.png").string(), false},
        {Kind::File, (project / "media" / "link.png").string(), false},  // a link out of the project
        {Kind::File, (project / "away" / "secret.png").string(), false},
        {Kind::File, (outside / "secret.png").string(), false},
    };
    for (const auto& c : cases) {
        const auto got = chat::stills::decode({c.kind, c.text}, project);
        EXPECT_EQ(got.has_value(), c.shows) << c.text.substr(0, 80);
        if (got) {
            EXPECT_EQ(got->width, 8u);
            EXPECT_EQ(got->height, 6u);
        }
    }
    // The same file decodes in the first case above, so the missing project folder is all that
    // makes the difference.
    EXPECT_FALSE(chat::stills::decode({Kind::File, (project / "media" / "shot.png").string()}, std::nullopt))
        << "no folder, no files";
    fs::remove_all(root);
}

TEST_F(ChatCards, TheThreadsPicturesAreDecodedIntoItsStills) {
    const auto id = open("Pictures", {bj::object{{"type", "user"}, {"text", "show me"}}});
    const auto folder = data / "pictures";
    write(folder / "shot.png", png_bytes());
    auto pics = std::make_shared<chat::real_chat::Pics>();
    pics->folder = folder;
    const auto a = pics->add("shot.png");
    const auto b = pics->add("data:image/png;base64," + kavro_core::base64::encode(png_bytes()));
    // add() gives a name to a file that doesn't exist; its absence comes out only when it is
    // decoded. A path that climbs out of the folder is turned down here already.
    const auto c = pics->add("gone.png");
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(pics->add("../shot.png")) << "a path out of the folder is never named";
    chat::real_chat::Thread t;
    // The video card shows its cover (the found card's first picture too) and its details pill.
    t.items = {chat::real_chat::item::Found{"3 pictures", {a, b, c}, {}, 3},
               chat::real_chat::item::Video{
                   "Pictures", "Video \u00b7 0:14 \u00b7 16:9 \u00b7 1080p \u00b7 6 cuts", "0:14", a, {}}};
    app->chat->shown = chat::screens::ShownThread{id, std::make_shared<const chat::real_chat::Thread>(t), {}, 0, pics};
    app->chat->scroll_to = 0.0f;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The decoding may take any number of frames, so the loop keeps drawing until both pictures
    // are in. The deadline of 20 seconds turns a picture that never arrives into a failed count
    // rather than an endless wait.
    while (app->chat->stills.decoded() < 2 && std::chrono::steady_clock::now() < deadline) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    frames(2);
    EXPECT_EQ(app->chat->stills.decoded(), 2u) << "the file and the data address; the missing file stays a tint";
    const auto stills = std::count_if(window.texture_names.begin(), window.texture_names.end(),
                                      [](const std::string& n) { return n.starts_with("chat-still-"); });
    // The first picture is used by two cards, the found card and the video's cover, yet it takes
    // one texture: two in all, not three.
    EXPECT_EQ(stills, 2);
    EXPECT_NE(node("Details \u00b7 voice, cuts, credits", Role::Button), nullptr);
    // Another thread lets the pictures of this one go.
    const auto freed = window.freed_textures.size();
    // The id and the items stay the same and only the set of pictures is a new, empty one, so it
    // is the change of that set that frees both textures.
    app->chat->shown = chat::screens::ShownThread{
        id, std::make_shared<const chat::real_chat::Thread>(t), {}, 0, std::make_shared<const chat::real_chat::Pics>()};
    frames(3);
    EXPECT_EQ(window.freed_textures.size(), freed + 2);
}

TEST_F(ChatCards, AProjectCardSaysItsDayAndTheAccountButtonNeedsASignIn) {
    // The project has to be on disk before open(), which starts the application.
    kavro_test::put(data / "p" / "spice-1" / "project.json", chat_fixture::script_project("spice-1"));
    open("Notes", {bj::object{{"type", "user"}, {"text", "hello"}}});
    app->go(app::Page{app::page::Projects{}});
    frames(2);
    ASSERT_TRUE(std::holds_alternative<app::page::Projects>(app->page()));
    frames(2);
    EXPECT_NE(node("Spice market", Role::Button), nullptr);
    // The expected day is made by the editor's own formatting function, so the check holds
    // whatever way that function writes a date.
    EXPECT_NE(node(kavro_editor::cloud::dialog::day("2026-01-02T10:00:00.000Z")), nullptr) << "the day it last changed";
    EXPECT_NE(node("0:06"), nullptr);
    // Without a signed-in account the backup does not run: no backup words on the card, and the account's
    // projects ask for a sign-in first.
    EXPECT_EQ(chat::all_projects::cloud_line(app->cloud(), "spice-1"), "");
    click("From my account", Role::Button);
    EXPECT_TRUE(std::any_of(app->toasts().begin(), app->toasts().end(),
                            [](const auto& t) { return t.text == chat::all_projects::SIGN_IN_FIRST; }));
    EXPECT_FALSE(app->cloud().running());
}

}  // namespace
