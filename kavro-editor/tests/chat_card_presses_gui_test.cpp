// What the video card's and the weak-cuts card's controls do, headless, in a project's chat: its play disc plays the
// video in the editor; "Details" unfolds the
// voice, the cuts and the credits, "Show the script" the script; "Choose another" opens the editor on its cut; "{n}
// more in the editor" opens it with every weak cut picked. A 10 MB message sent from the composer is refused in one
// sentence; the welcome page's start chips and the composer's attach button take a script into the composer, and the
// model menu's settings link opens the page of the AI logins and keys; the projects page imports a project package.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "chat_fixture.h"
#include "harness.h"
#include "kavro_core/chats.h"
#include "kavro_core/json.h"
#include "kavro_core/transfer.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/editor/state.h"
#include "support/assistant_app.h"
#include "support/drive.h"
#include "support/frames_until.h"

namespace card_presses_test {
namespace {

namespace bj = boost::json;
using namespace kavro_editor;
using ui::a11y::Role;

constexpr std::string_view SPICES = "spice-1";

// One cut of the made video as the run records it.
bj::object shot(int line, int part, double start, std::string_view by, bool weak) {
    bj::object o{{"line", line},        {"part", part},    {"start", start}, {"end", start + 2},
                 {"url", ""},           {"kind", "image"}, {"id", by},       {"query", "spices"},
                 {"source", "pixabay"}, {"by", by},        {"page", ""}};
    if (weak) o["weak"] = true;
    return o;
}

// One part of the script as the run planned it.
bj::object part(int line, std::string_view words) {
    return {{"line", line},
            {"words", words},
            {"kind", "thing"},
            {"brief", {{"queries", {"spices", "market", "shelf"}}, {"show", words}, {"avoid", ""}, {"prefer", "any"}}},
            {"candidates", bj::array{}}};
}

// A tall window, so the video card and the weak cuts below it are in sight together.
struct CardPresses : support::AssistantApp {
    CardPresses() : AssistantApp("kavro-chat-presses", 1400, 1500) {}

    void SetUp() override {
        AssistantApp::SetUp();
        // The project's second and third cuts are weak, as the video said when it was made.
        auto project = kavro_core::json::parse(chat_fixture::script_project(SPICES)).value();
        auto& items = project.as_object().at("items").as_array();
        for (const std::size_t i : {1u, 2u}) items[i].as_object()["weak"] = true;
        kavro_test::put(data / "p" / std::string(SPICES) / "project.json", bj::serialize(project));
        auto file = chat::agent_chat::ChatFile::make(data / "d" / "chats", "Spices", "2026-01-01T00:00:00.000Z");
        kavro_core::json::set(file.doc.as_object(), "projectId", bj::value(SPICES));
        file.events_mut() = bj::array{
            bj::object{{"type", "user"}, {"text", ""}, {"script", "Spices on a shelf. A busy market."}},
            bj::object{{"type", "voice"}, {"decision", "allowed"}, {"voice", "ElevenLabs \u00b7 Bella"}},
            bj::object{{"type", "video"},
                       {"duration", 6},
                       {"lines", 2},
                       {"cuts", 3},
                       {"weak", 3},
                       {"format", "9:16 \u00b7 1080p"},
                       {"shots",
                        bj::array{shot(0, 0, 0, "Ann", false), shot(0, 0, 2, "Ann", true), shot(1, 1, 4, "Cy", true)}},
                       {"parts", bj::array{part(0, "Spices on a shelf."), part(1, "A busy market.")}}},
        };
        const auto saved = file.save();
        ASSERT_TRUE(saved) << saved.error();
        chat_file = file.path;
    }

    // Shows the chat at its top.
    void show_chat() {
        click("Spices", Role::Button);
        app->chat->scroll_to = 0.0f;
        frames(3);
    }
    // The nodes labelled `label`, top to bottom.
    std::vector<ui::a11y::Node> all(std::string_view label) {
        std::vector<ui::a11y::Node> out;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role == Role::Button) out.push_back(n);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.bounds.min_y < b.bounds.min_y; });
        return out;
    }
    // Draws frames until the editor shows the project and has run what the press asked for there.
    const editor::EditorState* editor_after_press() {
        for (int i = 0; i < 60 && (app->editor() == nullptr || app->chat->video.after_open); ++i) frames(1);
        EXPECT_FALSE(app->chat->video.after_open) << "the editor ran the card's command";
        return app->editor();
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& t : app->toasts()) out.push_back(t.text);
        return out;
    }

    std::filesystem::path chat_file;
};

TEST_F(CardPresses, DetailsUnfoldsTheVideosVoiceCutsAndCreditsAndFoldsThemAgain) {
    kavro_test::put(data / "p" / std::string(SPICES) / "voiceover.wav", "RIFF");  // the voice it plays
    start();
    show_chat();
    const std::string details = "Details \u00b7 voice, cuts, credits";
    const auto* title = node("3 weak cuts");
    ASSERT_NE(title, nullptr);
    const float folded_at = title->bounds.min_y;
    for (const char* row : {"ElevenLabs \u00b7 Bella", "3 cuts \u00b7 2 lines \u00b7 3 weak", "Ann", "Cy"}) {
        EXPECT_EQ(node(row), nullptr) << row << " is folded away";
    }
    click(details, Role::Button);
    for (const char* row : {"Voice", "ElevenLabs \u00b7 Bella", "Cuts", "3 cuts \u00b7 2 lines \u00b7 3 weak",
                            "Stock credits", "Ann", "Cy"}) {
        EXPECT_NE(node(row), nullptr) << row;
    }
    EXPECT_NE(node("Pixabay"), nullptr) << "each maker's site";
    // The cards below make room for the rows.
    ASSERT_NE(node("3 weak cuts"), nullptr);
    EXPECT_GT(node("3 weak cuts")->bounds.min_y, folded_at + 5 * 22 - 1);
    EXPECT_TRUE(app->chat->video.presses.empty()) << "unfolding asks nothing of the run";
    click(details, Role::Button);
    EXPECT_EQ(node("ElevenLabs \u00b7 Bella"), nullptr);
    ASSERT_NE(node("3 weak cuts"), nullptr);
    EXPECT_FLOAT_EQ(node("3 weak cuts")->bounds.min_y, folded_at);
}

// The card of the video the project holds names the voice it plays only while the project's voiceover file is
// there: once it is gone (a revert or a restore to a version whose voice isn't kept), the video plays without one, and
// its Details say the voice is missing.
TEST_F(CardPresses, DetailsNameTheVoiceOnlyWhileTheVideoPlaysIt) {
    const auto voice = data / "p" / std::string(SPICES) / "voiceover.wav";
    const std::string missing = "Missing \u00b7 the video plays without one";
    const std::string named = "ElevenLabs \u00b7 Bella";
    const struct {
        bool file;
        std::string_view said, unsaid;
    } cases[] = {{true, named, missing}, {false, missing, named}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        if (c.file) {
            kavro_test::put(voice, "RIFF");
        } else {
            std::filesystem::remove(voice);
        }
        drive.reset();
        app.reset();
        start();
        show_chat();
        click("Details \u00b7 voice, cuts, credits", Role::Button);
        EXPECT_NE(node("Voice"), nullptr);
        EXPECT_NE(node(c.said), nullptr);
        EXPECT_EQ(node(c.unsaid), nullptr);
    }
}

TEST_F(CardPresses, ChooseAnotherOpensTheEditorOnItsCut) {
    start();
    const struct {
        std::size_t row;
        std::uint64_t cut;
        double playhead;
    } cases[] = {{0, 1, 2.0}, {1, 2, 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        show_chat();
        const auto buttons = all("Choose another");
        ASSERT_EQ(buttons.size(), 2u) << "one a listed weak cut";
        window.click(*drive, buttons[c.row].bounds.center_x(), buttons[c.row].bounds.center_y());
        frames(2);
        const auto* ed = editor_after_press();
        ASSERT_NE(ed, nullptr) << "the editor opened";
        EXPECT_EQ(ed->id, SPICES);
        EXPECT_EQ(ed->editing.pick.cuts(), std::vector<std::uint64_t>{c.cut});
        EXPECT_DOUBLE_EQ(ed->playhead, c.playhead);
        app->close_editor();
        frames(2);
    }
}

// The video card's picture carries a play disc: a click plays the video, in the editor where it can be watched.
TEST_F(CardPresses, TheVideoCardsPlayDiscPlaysTheVideoInTheEditor) {
    start();
    show_chat();
    click("Play the video", Role::Button);
    const auto* ed = editor_after_press();
    ASSERT_NE(ed, nullptr) << "the editor opened";
    EXPECT_EQ(ed->id, SPICES);
    EXPECT_TRUE(ed->playing) << "and plays";
    // (The fixture's project names a voiceover file it lacks: the player may say so, and plays on.)
    for (const auto& t : toasts()) EXPECT_EQ(t.find("sample"), std::string::npos) << t;
}

TEST_F(CardPresses, MoreInTheEditorOpensItWithEveryWeakCutPicked) {
    // The project whole, its voiceover too: opened, the editor has nothing to say about it.
    support::ffmpeg(data / "p" / std::string(SPICES), "voiceover.wav",
                    {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "6", "-c:a", "pcm_s16le"});
    start();
    show_chat();
    click("1 more in the editor", Role::Button);
    const auto* ed = editor_after_press();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->editing.pick.cuts(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_DOUBLE_EQ(ed->playhead, 2.0) << "at the first of them";
    // The editor's sound is mixed on a worker, and says what it lacks once its mix is in: the toasts are looked at
    // after that.
    ASSERT_TRUE(support::frames_until(
        [&] { frames(1); }, [&] { return ed->sound.ready() && ed->sound.installed_mix() == ed->sound.remixes(); }));
    frames(2);  // its word taken in, and shown
    EXPECT_EQ(toasts(), std::vector<std::string>{}) << "no toast";
}

TEST_F(CardPresses, TheScriptCardUnfoldsTheScriptItCounts) {
    start();
    show_chat();
    const std::string script = "Spices on a shelf. A busy market.";
    ASSERT_NE(node("Script \u00b7 7 words"), nullptr);
    EXPECT_EQ(node(script), nullptr);
    click("Show the script", Role::Button);
    EXPECT_NE(node(script), nullptr);
    EXPECT_EQ(node("Show the script", Role::Button), nullptr);
    click("Hide the script", Role::Button);
    EXPECT_EQ(node(script), nullptr);
    EXPECT_NE(node("Show the script", Role::Button), nullptr);
}

TEST_F(CardPresses, ATenMegabyteMessageIsRefusedInOneSentenceAndNothingIsLost) {
    start();
    show_chat();
    const auto before = kavro_test::slurp(chat_file);
    const std::string big(10u << 20, 'x');
    // The composer holds what a paste of the text leaves there (the headless window has no clipboard to paste
    // from), and draws it.
    app->chat->composer = big;
    frames(2);
    ASSERT_EQ(app->chat->composer.size(), big.size()) << "drawn, the composer keeps the text";
    click("Send prompt", Role::Button);
    EXPECT_EQ(toasts(), std::vector<std::string>{"That message is too long (20,000 characters at most)."});
    EXPECT_EQ(app->chat->composer.size(), big.size()) << "the text stays in the composer to shorten";
    EXPECT_TRUE(app->chat->composer == big);
    EXPECT_FALSE(app->chat->agent.working);
    EXPECT_EQ(kavro_test::slurp(chat_file), before) << "the chat file is as it was";
    frames(2);
    EXPECT_NE(node("3 weak cuts"), nullptr) << "the thread still shows";
}

TEST_F(CardPresses, TheWelcomeChipsTakeAScriptIntoTheComposer) {
    const auto script = data / "sea.md";
    kavro_test::put(script, "Salt and sun.\nThe tide comes in.");
    const auto huge = data / "huge.txt";
    kavro_test::put(huge, std::string((1u << 20) + 1, 'a'));
    start();
    app->set_dialogs(app::Dialogs::canned({huge, script}, data / "out"));
    frames(2);
    ASSERT_NE(node("What shall we make today?"), nullptr) << "no chat open: the welcome page";
    // "Video from a script": the composer takes the keys, ready for the script.
    click("Video from a script", Role::Button);
    window.type_text(*drive, "A video about the sea");
    frames(2);
    EXPECT_EQ(app->chat->composer, "A video about the sea");
    // "Choose a file": a file too big for a script is refused in one sentence; a script follows what was typed.
    click("Choose a file", Role::Button);
    EXPECT_EQ(toasts(), std::vector<std::string>{"That file can\u2019t be read as a script (1 MB at most)."});
    EXPECT_EQ(app->chat->composer, "A video about the sea");
    click("Choose a file", Role::Button);
    EXPECT_EQ(app->chat->composer, "A video about the sea\n\nSalt and sun.\nThe tide comes in.");
    // With nothing left to choose the dialog answers nothing, and nothing changes.
    click("Choose a file", Role::Button);
    EXPECT_EQ(app->chat->composer, "A video about the sea\n\nSalt and sun.\nThe tide comes in.");
    // Asked for a script, a text too short for one is not sent as a chat message: the minimum is said and the text
    // stays to add to.
    click("Send prompt", Role::Button);
    EXPECT_EQ(toasts().back(),
              "A video needs a script of 40 words or more \u2014 this has 12. Add to it, or clear the box to chat "
              "instead.");
    EXPECT_EQ(app->chat->composer, "A video about the sea\n\nSalt and sun.\nThe tide comes in.");
    EXPECT_FALSE(app->chat->agent.working);
    EXPECT_EQ(node("What shall we make today?") != nullptr, true) << "no chat was made";
    // Emptied, the composer chats again. The refused message kept the keyboard in the composer: all of it selected
    // and deleted there.
    window.set_modifiers(true, false, false);
    window.press_combo(*drive, "Mod+KeyA");
    window.set_modifiers(false, false, false);
    window.press_combo(*drive, "Backspace");
    frames(2);
    EXPECT_TRUE(app->chat->composer.empty());
    EXPECT_FALSE(app->chat->script_asked);
}

TEST_F(CardPresses, TheComposersAttachButtonTakesAScriptOnTheWelcomePageAndInAThread) {
    const auto script = data / "sea.txt";
    kavro_test::put(script, "Salt and sun.");
    const auto huge = data / "huge.txt";
    kavro_test::put(huge, std::string((1u << 20) + 1, 'a'));
    start();
    app->set_dialogs(app::Dialogs::canned({script, huge, script}, data / "out"));
    frames(2);
    ASSERT_NE(node("What shall we make today?"), nullptr) << "no chat open: the welcome page";
    click("Attach a script", Role::Button);
    EXPECT_EQ(app->chat->composer, "Salt and sun.");
    show_chat();
    app->chat->composer = "Make it calmer";
    frames(2);
    // In a thread too; a file too big for a script is refused in one sentence and the message stays.
    click("Attach a script", Role::Button);
    EXPECT_EQ(toasts(), std::vector<std::string>{"That file can\u2019t be read as a script (1 MB at most)."});
    EXPECT_EQ(app->chat->composer, "Make it calmer");
    click("Attach a script", Role::Button);
    EXPECT_EQ(app->chat->composer, "Make it calmer\n\nSalt and sun.");
    EXPECT_FALSE(app->chat->agent.working) << "attaching sends nothing";
}

TEST_F(CardPresses, TheModelMenusSettingsLinkOpensTheAiAndKeysPage) {
    start();
    frames(2);
    click("Choose the AI");
    click("Settings \u203a AI & keys");
    EXPECT_EQ(app->settings_sheet().page(), account::AI_KEYS_PAGE);
    EXPECT_FALSE(app->chat->menu_open);
    frames(2);
    EXPECT_NE(node("Add provider"), nullptr) << "the page that keeps the AI logins and keys";
}

// The projects page's "Import project" takes a project package in as a new project, lists it and opens it.
TEST_F(CardPresses, ImportProjectTakesAPackageInAndOpensIt) {
    const auto package = data / "spices.kavro";
    ASSERT_TRUE(kavro_core::transfer::export_project(data / "p" / std::string(SPICES), package));
    start();
    app->set_dialogs(app::Dialogs::canned({}, std::nullopt, package));
    app->go(app::Page{app::page::Projects{}});
    frames(2);
    click("Import project", Role::Button);
    const auto* ed = editor_after_press();
    ASSERT_NE(ed, nullptr) << "the imported project opens";
    EXPECT_NE(ed->id, SPICES) << "as a project of its own";
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "p" / ed->id / "project.json"));
    for (const auto& t : toasts()) EXPECT_FALSE(t.starts_with("That didn\u2019t work")) << t;
    const std::string copy = ed->id;
    app->close_editor();
    frames(4);
    const auto& projects = app->chat->data.projects;
    EXPECT_TRUE(std::any_of(projects.begin(), projects.end(), [&](const auto& p) { return p.id == copy; }))
        << "the assistant's lists hold it";
}

}  // namespace
}  // namespace card_presses_test
