// The assistant edition's chat home, headless: a message typed in the composer and sent, a scripted reply streamed
// into the thread with its tool card, and the chat kept on disk.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "harness.h"
#include "kavro_core/chats.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
namespace ac = kavro_editor::chat::agent_chat;

struct AssistantEdition : ::testing::Test {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-chat-home");
    kavro_os::window::Headless window{1400, 900};
    std::uint8_t before = flavor::FLAVOR.load();
    void SetUp() override { flavor::FLAVOR.store(1); }
    void TearDown() override {
        flavor::FLAVOR.store(before);
        fs::remove_all(data);
    }
    // Frames until the running turn has ended (generously bounded), and one more that shows its end.
    void finish_turn(app::KavroApp& app, support::Drive& drive) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (app.chat->agent.working && std::chrono::steady_clock::now() < until) {
            window.frame(drive);
            std::this_thread::yield();
        }
        ASSERT_FALSE(app.chat->agent.working) << "the turn never ended";
        window.frame(drive);
    }
};

TEST_F(AssistantEdition, AMessageSentFromTheComposerShowsItsReplyAndToolCard) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    ASSERT_TRUE(app.chat) << "the assistant edition holds the chat screens";
    EXPECT_NE(app.a11y().find_label("New chat"), nullptr);
    app.chat->agent.script = std::vector<ac::Step>{
        {ac::Step::Text{"Looking at your video"}},
        {ac::Step::Tool{"get_snapshot", boost::json::object{}}},
        {ac::Step::Text{" \u2014 there is none yet."}},
    };

    const auto* composer = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
    ASSERT_NE(composer, nullptr);
    window.click(drive, composer->bounds.center_x(), composer->bounds.center_y());
    window.frame(drive);
    window.type_text(drive, "make the cuts smoother");
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "make the cuts smoother");
    const auto* send = app.a11y().find_label("Send prompt", ui::a11y::Role::Button);
    ASSERT_NE(send, nullptr);
    window.click(drive, send->bounds.center_x(), send->bounds.center_y());
    window.frame(drive);
    EXPECT_TRUE(app.chat->composer.empty()) << "the composer is emptied once the message is taken";

    finish_turn(app, drive);
    EXPECT_NE(app.a11y().find_label("make the cuts smoother"), nullptr);
    EXPECT_NE(app.a11y().find_label("Looking at your video \u2014 there is none yet."), nullptr);
    EXPECT_NE(app.a11y().find_label("1 action \u00b7 0 edits"), nullptr) << "the reply's foot counts its tool call";
    EXPECT_EQ(app.a11y().find_label("Undo"), nullptr) << "a reply without edits has nothing to undo";
    // The foot opens the reply's tool calls and closes them again.
    constexpr std::string_view TOOL = "\u2717 get_snapshot \u2014 This chat has no video yet.";
    EXPECT_EQ(app.a11y().find_label(TOOL), nullptr);
    for (const bool shown : {true, false}) {
        const auto* foot = app.a11y().find_label("1 action \u00b7 0 edits", ui::a11y::Role::Button);
        ASSERT_NE(foot, nullptr);
        window.click(drive, foot->bounds.center_x(), foot->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
        EXPECT_EQ(app.a11y().find_label(TOOL) != nullptr, shown);
    }

    ASSERT_TRUE(app.chat->held);
    const auto back = kavro_core::chats::read_chat_file(app.chat->held->path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->record.title, "make the cuts smoother");
    EXPECT_EQ(back->record.events.size(), 2u);
    EXPECT_EQ(app.chat->held->path.parent_path(), data / "d" / "chats");
}

// Saves a chat of no project with one message of the owner's into the data folder's chats.
std::string saved_chat(const fs::path& data_dir, std::string_view message, std::string_view updated) {
    auto file = ac::ChatFile::make(data_dir / "chats", message, updated);
    file.events_mut().push_back(boost::json::object{{"type", "user"}, {"text", message}});
    kavro_core::json::set(file.doc.as_object(), "updatedAt", boost::json::value(updated));
    EXPECT_TRUE(file.save());
    return file.id();
}

TEST_F(AssistantEdition, TheSidebarOpensSavedChatsAndTheModelMenuChoosesTheAi) {
    const auto tea = saved_chat(data / "d", "Tea notes for the morning", "2026-03-01T00:00:00.000Z");
    saved_chat(data / "d", "Coffee plan", "2026-02-01T00:00:00.000Z");
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    window.frame(drive);
    const auto click = [&](std::string_view label, std::optional<ui::a11y::Role> role = std::nullopt) {
        const auto* node = role ? app.a11y().find_label(label, *role) : app.a11y().find_label(label);
        ASSERT_NE(node, nullptr) << label;
        window.click(drive, node->bounds.center_x(), node->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    };

    // The saved chats are listed under "Recents", newest first; a click opens one's thread.
    EXPECT_NE(app.a11y().find_label("Recents"), nullptr);
    const auto* first = app.a11y().find_label("Tea notes for the morning", ui::a11y::Role::Button);
    const auto* second = app.a11y().find_label("Coffee plan", ui::a11y::Role::Button);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(first->bounds.min_y, second->bounds.min_y);
    click("Tea notes for the morning", ui::a11y::Role::Button);
    ASSERT_TRUE(app.chat->open);
    EXPECT_EQ(*app.chat->open, tea);
    ASSERT_TRUE(app.chat->held);
    EXPECT_EQ(app.chat->held->id(), tea);
    const auto& nodes = app.a11y().nodes();
    EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(),
                            [](const ui::a11y::Node& n) {
                                return n.role == ui::a11y::Role::Label && n.label == "Tea notes for the morning";
                            }),
              3)
        << "the sidebar's row, the header's title and the owner's message in the thread";

    // The search box keeps only the chats whose titles match.
    click("Search chats", ui::a11y::Role::TextField);
    window.type_text(drive, "  COFFEE");
    window.frame(drive);
    window.frame(drive);
    EXPECT_EQ(app.chat->search, "  COFFEE");
    EXPECT_EQ(app.a11y().find_label("Tea notes for the morning", ui::a11y::Role::Button), nullptr);
    EXPECT_NE(app.a11y().find_label("Coffee plan", ui::a11y::Role::Button), nullptr);

    // The model menu: the pill opens it, a tab lists its provider's models, a row chooses and closes it. Both
    // command-line AIs are found here; no key is saved.
    app.chat->agent.set_up = ac::SetUp{true, true};
    (void)app.editor_services().net.keys->load();
    EXPECT_NE(app.a11y().find_label("Claude limits"), nullptr);
    click("Choose the AI");
    ASSERT_TRUE(app.chat->menu_open);
    EXPECT_NE(app.a11y().find_label("Opus"), nullptr);
    click("ChatGPT");
    EXPECT_EQ(app.chat->menu_tab, 1u);
    click("ChatGPT default");
    EXPECT_FALSE(app.chat->menu_open);
    EXPECT_EQ(app.chat->provider, chat::agent_run::Provider::CodexCli);
    EXPECT_EQ(chat::composer::pill_text(*app.chat, app.editor_services().net.keys->loaded()),
              "ChatGPT \u00b7 ChatGPT default");
    click("Choose the AI");
    click("Gemini");
    EXPECT_NE(app.a11y().find_label("Not set up"), nullptr) << "no Gemini key is saved";
    EXPECT_EQ(app.a11y().find_label("Your key's own limits"), nullptr);
    click("Flash");
    const auto host = chat::screens::host_of(app, *app.chat, nullptr);
    EXPECT_EQ(host->choice(), std::make_pair(chat::agent_run::Provider::GeminiKey, std::string("gemini-flash-latest")));

    // A press outside the open menu closes it.
    click("Choose the AI");
    ASSERT_TRUE(app.chat->menu_open);
    window.click(drive, 700, 60);
    window.frame(drive);
    EXPECT_FALSE(app.chat->menu_open);

    // The rail's "New chat" leaves the open chat for a fresh one.
    click("New chat", ui::a11y::Role::Button);
    EXPECT_FALSE(app.chat->open);
}

// What the toolkit's field being typed in shows (an ASCII text): its lines, its caret and its scroll across.
struct TypedField {
    std::string shown;
    int caret = 0;
    float scroll_x = 0;
};
TypedField typed_field() {
    const ImGuiInputTextState& s = ImGui::GetCurrentContext()->InputTextState;
    TypedField out;
    for (int i = 0; i < s.CurLenW; ++i) out.shown += static_cast<char>(s.TextW[i]);
    out.caret = s.Stb.cursor;
    out.scroll_x = s.ScrollX;
    return out;
}

// A message wider than the composer wraps onto more lines instead of scrolling sideways, and is sent as it was
// typed: spaces where the composer broke its lines, the person's own line break kept.
TEST_F(AssistantEdition, ALongMessageWrapsInTheComposerAndIsSentAsTyped) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    app.chat->agent.script = std::vector<ac::Step>{{ac::Step::Text{"Done."}}};
    const auto* composer = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
    ASSERT_NE(composer, nullptr);
    window.click(drive, composer->bounds.center_x(), composer->bounds.center_y());
    window.frame(drive);
    const std::string typed =
        "Trim the long pause after the opening shot, slow the fade into the harbour scene, lower the music "
        "under the voice and end on the lighthouse at dusk with the title over it please";
    window.type_text(drive, typed);
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, typed) << "the message holds spaces where the composer breaks its lines";
    const TypedField wrapped = typed_field();
    EXPECT_EQ(wrapped.shown.size(), typed.size());
    EXPECT_GE(std::count(wrapped.shown.begin(), wrapped.shown.end(), '\n'), 1) << "the text shows on more lines";
    EXPECT_EQ(wrapped.scroll_x, 0.0f) << "the composer never scrolls sideways";

    // Typing in the middle of the wrapped text: the caret stays after what was typed, and the words after it wrap
    // anew.
    window.press_combo(drive, "ArrowUp");
    window.frame(drive);
    const int at = typed_field().caret;
    ASSERT_LT(static_cast<std::size_t>(at), typed.size());
    window.type_text(drive, "very ");
    window.frame(drive);
    std::string expected = typed;
    expected.insert(static_cast<std::size_t>(at), "very ");
    EXPECT_EQ(app.chat->composer, expected);
    EXPECT_EQ(typed_field().caret, at + 5);
    EXPECT_EQ(typed_field().scroll_x, 0.0f);

    // Shift+Enter starts a line of the person's own, there.
    window.set_modifiers(false, true, false);
    window.press_combo(drive, "Enter");
    window.set_modifiers(false, false, false);
    window.frame(drive);
    expected.insert(static_cast<std::size_t>(at) + 5, "\n");
    EXPECT_EQ(app.chat->composer, expected);
    EXPECT_EQ(typed_field().caret, at + 6);
    // Copied, the text comes with its spaces where the composer broke its lines.
    window.set_modifiers(true, false, false);
    window.press_combo(drive, "Mod+KeyA");
    window.press_combo(drive, "Mod+KeyC");
    window.set_modifiers(false, false, false);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), expected);

    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    window.frame(drive);
    EXPECT_TRUE(app.chat->composer.empty()) << "Enter sends the message";
    finish_turn(app, drive);
    EXPECT_NE(app.a11y().find_label(expected), nullptr) << "the message sent is the text as typed";
}

// After a message goes, whether by Enter or by the send button, on the chat home (where it opens the new chat's
// thread) or in a chat's thread, what is typed next lands in the composer: while the reply is being written and
// after it.
TEST_F(AssistantEdition, TheComposerKeepsTheFocusAfterAMessageIsSent) {
    const struct {
        const char* name;
        bool in_thread;
        bool by_enter;
    } cases[] = {
        {"home, Enter", false, true},
        {"home, send button", false, false},
        {"thread, Enter", true, true},
        {"thread, send button", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = data / c.name;
        saved_chat(here / "d", "Tea notes for the morning", "2026-03-01T00:00:00.000Z");
        app::KavroApp app(app::Folders{here / "d", here / "p"}, window, app::JobMode::Inline);
        support::Drive drive(app);
        window.frame(drive);
        window.frame(drive);
        const auto click = [&](std::string_view label, ui::a11y::Role role) {
            const auto* node = app.a11y().find_label(label, role);
            ASSERT_NE(node, nullptr) << label;
            window.click(drive, node->bounds.center_x(), node->bounds.center_y());
            window.frame(drive);
        };
        if (c.in_thread) {
            click("Tea notes for the morning", ui::a11y::Role::Button);
            window.frame(drive);
            ASSERT_TRUE(app.chat->held);
        }
        app.chat->agent.script = std::vector<ac::Step>{{ac::Step::Text{"Done."}}};
        click("Message Kavro AI", ui::a11y::Role::TextField);
        window.type_text(drive, "make the cuts smoother");
        window.frame(drive);
        if (c.by_enter) {
            window.press_key(drive, kavro_os::window::Headless::Key::Enter);
        } else {
            click("Send prompt", ui::a11y::Role::Button);
        }
        window.frame(drive);
        ASSERT_TRUE(app.chat->composer.empty()) << "the message was taken";
        ASSERT_TRUE(app.chat->held) << "the message's chat is shown";

        window.frame(drive);
        window.frame(drive);
        window.type_text(drive, "and the music");
        window.frame(drive);
        EXPECT_EQ(app.chat->composer, "and the music") << "typed while the reply is being written";
        finish_turn(app, drive);
        window.type_text(drive, " softer");
        window.frame(drive);
        EXPECT_EQ(app.chat->composer, "and the music softer") << "typed after the reply";
    }
}

// Stop is the composer's own button as well: after it, what is typed goes on into the box. The turn calls a tool
// many times, so that it still works when the click comes (each call waits for a frame to answer it).
TEST_F(AssistantEdition, TheComposerKeepsTheFocusAfterStop) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    std::vector<ac::Step> steps(200, ac::Step{ac::Step::Tool{"get_snapshot", boost::json::object{}}});
    app.chat->agent.script = std::move(steps);
    const auto* box = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
    ASSERT_NE(box, nullptr);
    window.click(drive, box->bounds.center_x(), box->bounds.center_y());
    window.frame(drive);
    window.type_text(drive, "make the cuts smoother");
    window.frame(drive);
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    window.frame(drive);
    ASSERT_TRUE(app.chat->agent.working);
    const auto* stop = app.a11y().find_label("Stop", ui::a11y::Role::Button);
    ASSERT_NE(stop, nullptr);
    window.click(drive, stop->bounds.center_x(), stop->bounds.center_y());
    window.frame(drive);
    window.frame(drive);
    window.type_text(drive, "shorter please");
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "shorter please");
    finish_turn(app, drive);
}

// The model menu is the composer's own: what is typed while it is open goes on into the box, and Escape closes the
// menu without undoing what was typed.
TEST_F(AssistantEdition, TheModelMenuKeepsTheComposersTypingAndEscapeClosesIt) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    const auto* box = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
    ASSERT_NE(box, nullptr);
    window.click(drive, box->bounds.center_x(), box->bounds.center_y());
    window.frame(drive);
    window.type_text(drive, "make it ");
    window.frame(drive);
    const auto* pill = app.a11y().find_label("Choose the AI");
    ASSERT_NE(pill, nullptr);
    window.click(drive, pill->bounds.center_x(), pill->bounds.center_y());
    window.frame(drive);
    window.frame(drive);
    ASSERT_TRUE(app.chat->menu_open);
    window.type_text(drive, "shorter");
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "make it shorter") << "typed while the menu is open";
    window.press_combo(drive, "Escape");
    window.frame(drive);
    window.frame(drive);
    EXPECT_FALSE(app.chat->menu_open) << "Escape closes the menu";
    EXPECT_EQ(app.chat->composer, "make it shorter") << "and undoes nothing typed";
    window.type_text(drive, " please");
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "make it shorter please");
}

// A message the composer does not send (a script too short for a video) stays in it with the focus: what is typed
// next goes on from its end rather than replacing it, wherever the caret was.
TEST_F(AssistantEdition, ARefusedMessageStaysInTheFocusedComposer) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    const auto* chip = app.a11y().find_label("Video from a script", ui::a11y::Role::Button);
    ASSERT_NE(chip, nullptr);
    window.click(drive, chip->bounds.center_x(), chip->bounds.center_y());
    window.frame(drive);
    window.frame(drive);
    window.type_text(drive, "Honey keeps");
    window.frame(drive);
    ASSERT_EQ(app.chat->composer, "Honey keeps") << "the chip gives the composer the focus";
    window.press_combo(drive, "Home");
    window.frame(drive);
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "Honey keeps") << "a script of two words is not sent";
    EXPECT_FALSE(app.chat->open);
    window.frame(drive);
    window.frame(drive);
    window.type_text(drive, " for ever");
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "Honey keeps for ever");
}

}  // namespace

// A tool or a fast key repeat types faster than frames come: every character typed before a frame shows in that
// frame, while Backspace still gets a frame of its own to be seen pressed.
TEST_F(AssistantEdition, KeysTypedBeforeAFrameAllShowInTheComposerThen) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    const auto* composer = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
    ASSERT_NE(composer, nullptr);
    window.click(drive, composer->bounds.center_x(), composer->bounds.center_y());
    window.frame(drive);
    const auto keys = [](std::string_view text) {
        std::vector<kavro_os::window::InputEvent> events;
        for (const char c : text) {
            const std::string key = c == ' '    ? std::string("Space")
                                    : c == '\b' ? std::string("Backspace")
                                                : fmt::format("Key{}", static_cast<char>(std::toupper(c)));
            events.push_back({kavro_os::window::InputEvent::Kind::KeyDown, 0, 0, 0, key});
            events.push_back({kavro_os::window::InputEvent::Kind::KeyUp, 0, 0, 0, key});
        }
        return events;
    };
    window.inject(keys("a script typed by a tool"), {});
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "a script typed by a tool");

    window.inject(keys("s\bz"), {});
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "a script typed by a tools");
    for (int guard = 0; window.keys_pending() && guard < 10; ++guard) window.frame(drive);
    window.frame(drive);
    EXPECT_EQ(app.chat->composer, "a script typed by a toolz");
}
