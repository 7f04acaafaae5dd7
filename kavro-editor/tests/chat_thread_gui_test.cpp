// The assistant edition's pages, headless: a saved chat's thread drawn as its cards, the welcome page, the page of
// all projects, the chat dialogs and a sidebar row's menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "kavro_core/chats.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/dialogs.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_editor/chat/welcome.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/prefs.h"
#include "kavro_os/folders.h"
#include "support/assistant_app.h"
#include "support/drive.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
namespace ac = kavro_editor::chat::agent_chat;
namespace bj = boost::json;
using ui::a11y::Role;

struct AssistantPages : support::AssistantApp {
    AssistantPages() : AssistantApp("kavro-chat-pages", 1400, 900) {}
};

bj::array every_kind() {
    return {
        bj::object{{"type", "user"}, {"text", "Make a video about the sea"}},
        bj::object{{"type", "user"}, {"text", ""}, {"script", "one two three four five"}},
        bj::object{{"type", "ai-text"}, {"text", "The first line:\n\n> Salt and sun"}},
        bj::object{{"type", "trailer"}, {"seconds", 12}, {"music", bj::object{{"kind", "auto"}}}, {"decided", true}},
        bj::object{
            {"type", "hook"}, {"line", "What if?"}, {"title", "Sea"}, {"formula", "question"}, {"why", "opens well"}},
        bj::object{{"type", "voice"}, {"decision", "reused"}},
        bj::object{{"type", "review"}, {"startedAt", "s"}, {"state", "done"}, {"by", "ai"}, {"changed", 4}},
        bj::object{{"type", "error"},
                   {"message", "The service did not answer."},
                   {"step", "voiceover"},
                   {"service", "elevenlabs"}},
        bj::object{{"type", "agent"},
                   {"turn", "t-gone"},
                   {"provider", "codex-cli"},
                   {"model", ""},
                   {"startedAt", "s"},
                   {"state", "done"},
                   {"text", "Changed two cuts, as [p1] suggests."},
                   {"tools", bj::array{bj::object{{"name", "split"}, {"summary", "split cut 2"}, {"ok", true}}}},
                   {"edits", 2},
                   {"sources", bj::array{bj::object{{"ref", "p1"},
                                                    {"title", "Cutting on the beat"},
                                                    {"domain", "nasa.gov"},
                                                    {"url", "https://nasa.gov/beat"}}}}},
        bj::object{{"type", "voice"}, {"characters", 900}},
    };
}

TEST_F(AssistantPages, APaidVoiceQuestionNamesThePreferredServiceAndVoice) {
    struct Case {
        const char* name;
        bj::object event;
        std::string service, voice, chosen;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"defaults",
         {{"type", "voice"}, {"characters", 440}},
         "ai33pro",
         "",
         "",
         {"Voice \u00b7 AI33 Pro", "No voice chosen yet \u00b7 About 440 characters"}},
        {"an ElevenLabs voice chosen",
         {{"type", "voice"}, {"characters", 440}},
         "elevenlabs",
         "el-2",
         "Bram",
         {"Voice \u00b7 ElevenLabs", "Bram \u00b7 About 440 characters",
          "I\u2019ll voice it with ElevenLabs. It uses your ElevenLabs credits \u2014 OK?"}},
        {"an AI33 Pro voice chosen",
         {{"type", "voice"}, {"characters", 12}},
         "ai33pro",
         "m1",
         "Mia",
         {"Voice \u00b7 AI33 Pro", "Mia \u00b7 About 12 characters"}},
    };
    for (const auto& c : cases)
        saved(std::string("Voice ") + c.name,
              bj::array{bj::object{{"type", "user"}, {"text", ""}, {"script", "one two"}}, c.event});
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto voice = prefs::AiVoice::defaults();
        voice.service = c.service;
        voice.name = c.chosen;
        auto& settings = (voice.is_ai33() ? voice.ai33 : voice.eleven).as_object();
        settings["voiceId"] = c.voice;
        prefs::set_ai_voice(app->prefs(), voice);
        click(std::string("Voice ") + c.name, Role::Button);
        frames(2);
        for (const auto& label : c.want) EXPECT_NE(node(label), nullptr) << label;
        EXPECT_NE(node("Use my recording", Role::Button), nullptr);
    }
}

TEST_F(AssistantPages, ASavedChatShowsEachEventAsItsCard) {
    const auto id = saved("Sea", every_kind());
    start();
    click("Sea", Role::Button);
    ASSERT_TRUE(app->chat->open);
    EXPECT_EQ(*app->chat->open, id);
    frames(2);
    // A chat opens at its end; the top of the thread is a scroll away.
    for (const char* label : {"The voice wasn't made", "The service did not answer.", "ChatGPT \u00b7 its own model",
                              "Changed two cuts, as [1] suggests.", "Sources", "1. Cutting on the beat",
                              "1 action \u00b7 2 edits", "Voice \u00b7 AI33 Pro", "Not in a project"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
    EXPECT_EQ(node("Make a video about the sea"), nullptr) << "items out of sight are not drawn";
    // The reply's undo record went with the run that made it.
    const auto* undo = node("Undo isn\u2019t kept after a restart", Role::Button);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->enabled);
    // The paid-voice question: its buttons queue presses for the video run, "Change voice" opens the picker.
    // "Change voice" opens the picker on AI33 Pro's voice sources; without a key there are no voices to list.
    click("Change voice", Role::Button);
    frames(2);
    EXPECT_NE(node("Choose the voice"), nullptr);
    EXPECT_NE(node("Cloned Voices"), nullptr);
    click("Minimax");
    frames(2);
    EXPECT_EQ(app->chat->voice_pick.shown, (kavro_editor::chat::voice_picker::Wanted{true, 1}));
    EXPECT_NE(node("Search voices"), nullptr);
    window.press_combo(*drive, "Escape");
    frames(2);
    EXPECT_FALSE(app->chat->dialog);
    // Allowing without a key of the voice service (AI33 Pro unless another was chosen) is answered by the run in
    // a sentence.
    click("Allow once", Role::Button);
    const auto& said = app->toasts();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const auto& t) {
        return t.text ==
               "Add your AI33 Pro API key in Settings \u203a AI & keys first \u2014 or use your own "
               "recording.";
    }));
    click("Try again", Role::Button);
    EXPECT_TRUE(app->chat->video.presses.empty()) << "the run took the press";
    app->chat->scroll_to = 0.0f;
    frames(3);
    for (const char* label :
         {"Make a video about the sea", "Script \u00b7 5 words", "The first line:", "Salt and sun", "Cinematic trailer",
          "12 s", "The first line, to hook them:", "What if?", "Voice reused \u2014 nothing spent"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
}

// While a run is under way, a step's card that folds into its line leaves its room below: the cards above it, and
// the Voiceover card's Stop, stay where the pointer is aimed although the thread follows its end.
TEST_F(AssistantPages, AFoldingStepCardMovesNoStopAboveIt) {
    bj::array events;
    events.push_back(bj::object{{"type", "user"}, {"text", ""}, {"script", "one two three four five"}});
    // Enough said before the run that the thread is taller than its window.
    for (int i = 0; i < 8; ++i)
        events.push_back(bj::object{{"type", "ai-text"}, {"text", "A line said before the run.\n\nAnd another."}});
    events.push_back(bj::object{{"type", "voice"}, {"decision", "allowed"}, {"voice", "AI33 Pro · Mia"}});
    const auto steps = [](std::string_view search) {
        return bj::object{
            {"keywords", "done · 5 parts"}, {"voiceover", "in-progress · 0 of 1 parts"}, {"search", search}};
    };
    events.push_back(bj::object{{"type", "run"},
                                {"startedAt", "2026-03-01T00:00:01.000Z"},
                                {"steps", steps("in-progress · 2 of 5 parts")},
                                {"activity", bj::array{}}});
    const auto id = saved("Bees", std::move(events));
    start();
    click("Bees", Role::Button);
    ASSERT_TRUE(app->chat->held);
    // The chat's run is live: its step cards show their Stop.
    kavro_editor::chat::video_run::Working live;
    live.rx = std::make_shared<kavro_editor::chat::video_run::MsgChannel>();
    live.chat_id = id;
    live.cancel = std::make_shared<std::atomic<bool>>(false);
    app->chat->video.working = std::move(live);
    app->chat->shown.reset();
    frames(3);
    const auto stops = [&] {
        std::vector<kavro_editor::ui::Rect> out;
        for (const auto& n : app->a11y().nodes())
            if (n.label == "Stop" && n.role == Role::Button) out.push_back(n.bounds);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.min_y < b.min_y; });
        return out;
    };
    const auto before = stops();
    ASSERT_EQ(before.size(), 2u) << "the voice's card and the footage's";

    // The footage is found: its card folds into its step line, as the run writes it.
    auto& run = app->chat->held->events_mut().back().as_object();
    run["steps"] = steps("done · 14 pictures");
    app->chat->shown.reset();
    frames(3);
    const auto after = stops();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().min_y, before.front().min_y) << "the voice's Stop stayed where it was";
    EXPECT_EQ(after.front().min_x, before.front().min_x);
    EXPECT_NE(node("Footage · 14 pictures"), nullptr);

    // Once the run has ended the thread is its own length again and shows its end.
    app->chat->video.working.reset();
    run["steps"] = bj::object{{"keywords", "done · 5 parts"}, {"voiceover", "done"}, {"search", "done"}};
    app->chat->shown.reset();
    frames(3);
    EXPECT_TRUE(stops().empty());
}

// A reply that the AI's own limit stopped (twelve tool calls of a Gemini turn) says so on its card, and how to go on.
TEST_F(AssistantPages, AReplyStoppedAtTheAisLimitSaysWhyOnItsCard) {
    bj::array tools;
    for (int i = 0; i < 12; ++i)
        tools.push_back(bj::object{{"name", "split"}, {"summary", "split cut 2"}, {"ok", true}});
    saved("Beach cut", bj::array{bj::object{{"type", "user"}, {"text", "tighten every cut"}},
                                 bj::object{{"type", "agent"},
                                            {"turn", "t-limit"},
                                            {"provider", "gemini-api"},
                                            {"model", "gemini-flash-latest"},
                                            {"startedAt", "s"},
                                            {"endedAt", "e"},
                                            {"state", "stopped"},
                                            {"stopReason", "limit"},
                                            {"text", "Tightened the first twelve cuts."},
                                            {"tools", tools},
                                            {"edits", 48}}});
    start();
    click("Beach cut", Role::Button);
    frames(2);
    EXPECT_NE(node("12 actions \u00b7 48 edits \u00b7 stopped"), nullptr);
    EXPECT_NE(node("Tightened the first twelve cuts.\n\nThe AI stopped at its own limit of steps or time. Ask it to "
                   "continue, and it goes on from here."),
              nullptr)
        << "under what the reply said, the card says why it stopped and how to go on";
}

TEST_F(AssistantPages, AChatThatNoLongerReadsSaysSo) {
    const auto id = saved("Broken", {bj::object{{"type", "user"}, {"text", "hello"}}});
    start();
    // The file changes under the lists into something no chat reads as.
    auto* held = &app->chat->held;
    click("Broken", Role::Button);
    ASSERT_TRUE(*held);
    held->value().doc.as_object()["events"] = bj::array{bj::object{{"type", "no such kind"}}};
    app->chat->shown.reset();
    frames(2);
    EXPECT_NE(node("This chat can't be read"), nullptr);
    EXPECT_NE(node("This chat can't be read \u2014 it was changed or removed. Refresh the list in All projects."),
              nullptr);
    (void)id;
}

TEST_F(AssistantPages, TheWelcomePageGreetsAndStartsAChat) {
    // A chat of the owner's, so the page lists their own (no) projects rather than the samples.
    (void)saved("A first question", bj::array{bj::object{{"type", "user"}, {"text", "A first question"}}});
    start();
    ASSERT_FALSE(app->chat->sample);
    EXPECT_NE(node("What shall we make today?"), nullptr);
    EXPECT_EQ(node("Recent projects"), nullptr) << "no projects, no recent cards";
    const auto* send = node("Send prompt", Role::Button);
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->enabled) << "nothing to send yet";
    click("Continue a project", Role::Button);
    EXPECT_TRUE(std::holds_alternative<app::page::Projects>(app->page()));
    EXPECT_NE(node("All projects"), nullptr);
    EXPECT_NE(node("No projects yet. A chat makes one when its video is made."), nullptr);
    click("New chat", Role::Button);
    EXPECT_TRUE(std::holds_alternative<app::page::Home>(app->page()));
}

TEST_F(AssistantPages, GreetingsAndLetters) {
    using chat::welcome::greeting;
    const std::pair<int, std::string_view> hours[] = {
        {4, "Hello"},           {5, "Good morning"},  {11, "Good morning"}, {12, "Good afternoon"},
        {16, "Good afternoon"}, {17, "Good evening"}, {20, "Good evening"}, {21, "Hello"}};
    for (const auto& [h, words] : hours) EXPECT_EQ(greeting(h), words) << h;
    EXPECT_EQ(chat::welcome::letter_of("  42 days"), "4");
    EXPECT_EQ(chat::welcome::letter_of("\u00e9clair"), "\u00c9");
    EXPECT_EQ(chat::welcome::letter_of("---"), "");
    EXPECT_EQ(chat::welcome::letter_of("stra\u00dfe"), "S");
}

TEST_F(AssistantPages, TheNewProjectDialogAndTheRowMenu) {
    saved("Notes", {bj::object{{"type", "user"}, {"text", "hello"}}});
    start();
    click("New project", Role::Button);
    ASSERT_TRUE(app->chat->dialog);
    const auto* create = node("Create project", Role::Button);
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->enabled) << "no name yet";
    click("Project name", Role::TextField);
    window.type_text(*drive, "   ");
    frames(2);
    EXPECT_FALSE(node("Create project", Role::Button)->enabled) << "spaces are no name";
    window.type_text(*drive, "Honey");
    frames(2);
    click("Create project", Role::Button);
    EXPECT_FALSE(app->chat->dialog);
    EXPECT_TRUE(app->chat->dialog_text.empty());

    // The name field has the keyboard as the dialog opens; Escape closes a dialog and empties its field.
    click("New project", Role::Button);
    frames(2);
    window.type_text(*drive, "Sea");
    frames(1);
    EXPECT_EQ(app->chat->dialog_text, "Sea") << "typed with no click into the field";
    window.press_combo(*drive, "Escape");
    frames(2);
    EXPECT_FALSE(app->chat->dialog);
    EXPECT_TRUE(app->chat->dialog_text.empty());

    // A chat row's "More" button opens its menu; an item that comes later says so.
    const auto* row = node("Notes", Role::Button);
    ASSERT_NE(row, nullptr);
    window.move_pointer(row->bounds.center_x(), row->bounds.center_y());
    frames(2);
    click("More", Role::Button);
    ASSERT_TRUE(app->chat->menu_for);
    EXPECT_FALSE(app->chat->menu_project);
    for (const char* item : {"Rename", "Pin", "Move to\u2026", "Archive", "Delete"}) EXPECT_NE(node(item), nullptr);
    click("Rename", Role::Button);
    EXPECT_FALSE(app->chat->menu_for);
    frames(2);
    window.type_text(*drive, " 2");
    frames(1);
    EXPECT_EQ(app->chat->dialog_text, "Notes 2") << "the new name is typed at once, after the old one";
}

TEST(ChatRowMenu, ProjectMenusOfferTheEditorOnlyWithAVideo) {
    EXPECT_EQ(chat::dialogs::menu_items(true, false).size(), 6u);
    const auto with = chat::dialogs::menu_items(true, true);
    ASSERT_EQ(with.size(), 7u);
    EXPECT_EQ(with.front().label, "Open in editor");
    EXPECT_EQ(chat::dialogs::menu_items(false, false).back().label, "Delete");
    EXPECT_TRUE(chat::dialogs::menu_items(false, false).back().separator);
}

}  // namespace
