// The assistant edition's chat home, headless: a message typed in the composer and sent, a scripted reply streamed
// into the thread with its tool card, and the chat kept on disk.
#include <gtest/gtest.h>

#include <thread>

#include "harness.h"
#include "kavro_core/chats.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/screens.h"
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
    const auto* send = app.a11y().find_label("Send", ui::a11y::Role::Button);
    ASSERT_NE(send, nullptr);
    window.click(drive, send->bounds.center_x(), send->bounds.center_y());
    window.frame(drive);
    EXPECT_TRUE(app.chat->composer.empty()) << "the composer is emptied once the message is taken";

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app.chat->agent.working && std::chrono::steady_clock::now() < until) {
        window.frame(drive);
        std::this_thread::yield();
    }
    ASSERT_FALSE(app.chat->agent.working);
    window.frame(drive);
    EXPECT_NE(app.a11y().find_label("make the cuts smoother"), nullptr);
    EXPECT_NE(app.a11y().find_label("Looking at your video \u2014 there is none yet."), nullptr);
    EXPECT_NE(app.a11y().find_label("\u2717 get_snapshot \u2014 This chat has no video yet."), nullptr);
    EXPECT_EQ(app.a11y().find_label("Undo this reply"), nullptr) << "a reply without edits has nothing to undo";

    ASSERT_TRUE(app.chat->held);
    const auto back = kavro_core::chats::read_chat_file(app.chat->held->path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->record.title, "make the cuts smoother");
    EXPECT_EQ(back->record.events.size(), 2u);
    EXPECT_EQ(app.chat->held->path.parent_path(), data / "d" / "chats");
}

}  // namespace
