// Killing the assistant while a reply's tool calls stream in and its jobs write the chat never leaves a damaged or
// behind chat: the file reads whole and holds every call the program had reported written. The child runs the chat
// agent's own turn pump and writes against real jobs; only its clock is moved by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "../../kavro-core/tests/support/crash.h"
#include "../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/chats.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/app_world.h"

namespace chat_crash_test {

namespace fs = std::filesystem;
namespace ac = kavro_editor::chat::agent_chat;
namespace ar = kavro_editor::chat::agent_run;
using namespace std::chrono_literals;

namespace {

constexpr const char* CHAT = "chat-0123456789ab";

/// Every tool call the agent's replies recorded in a chat document.
std::size_t calls_in(const kavro_core::json::Value& doc) {
    std::size_t n = 0;
    for (const auto& e : doc.at("events").as_array()) {
        if (const auto* tools = e.as_object().if_contains("tools")) n += tools->as_array().size();
    }
    return n;
}

/// The application as far as a reply into a chat of no project needs it, its writes on real jobs. Each write that
/// has ended reports the calls it made sure of, one byte each, on `progress`.
class CrashHost final : public ac::ChatHost {
  public:
    CrashHost(const fs::path& root, kavro_editor::app::Jobs& jobs, int progress)
        : root_(root), jobs_(jobs), progress_(progress), store_(kavro_editor::app::open_store(root / "projects")) {}

    void start_write(std::function<void()> body) override {
        // The copy handed over holds every call answered so far; once its write (or a later one that took it) has
        // ended, they are on disk.
        const auto sure = static_cast<int>(calls_in(held_->doc));
        jobs_.start({}, [body = std::move(body), sure, reported = reported_, progress = progress_](const auto&) {
            body();
            int before = reported->load();
            while (before < sure && !reported->compare_exchange_weak(before, sure)) {
            }
            for (; before < sure; ++before) {
                const char byte = 1;
                if (::write(progress, &byte, 1) != 1) _exit(4);
            }
        });
    }
    std::chrono::steady_clock::time_point now() override { return clock; }
    ac::AgentChat& agent() override { return agent_; }
    void toast(std::string_view) override { _exit(6); }  // a write failed
    void log(std::string_view) override { _exit(6); }
    fs::path data_dir() override { return root_ / "data"; }
    std::optional<ac::ChatFile>& held() override { return held_; }
    std::optional<std::string>& open_chat() override { return open_; }
    std::pair<ar::Provider, std::string> choice() override { return {ar::Provider::ClaudeCli, "sonnet"}; }
    std::optional<ar::Answerer> answering() override { return ar::Answerer{ar::Provider::ClaudeCli, "sonnet", false}; }
    std::vector<std::pair<ar::Provider, std::string>> ai_keys() override { return {}; }
    std::vector<std::string> service_secrets() override { return {}; }
    ar::Providers providers(std::shared_ptr<kavro_editor::chat::tools_socket::ToolsServer> server) override {
        return ar::built_in(std::move(server));
    }
    std::unique_ptr<kavro_editor::chat::agent_tools::ChatWorld> world(kavro_core::chats::ChatRecord record,
                                                                      ac::Marks& marks) override {
        return std::make_unique<ac::AppWorld>(std::move(record), marks, nullptr, *store_);
    }
    void clear_composer() override {}
    void invalidate_thread() override {}
    void reread_chats() override {}
    void redraw_within(std::chrono::milliseconds) override {}
    bool send_script(std::string_view, std::optional<std::size_t>) override { return false; }
    void open_project(std::string_view) override {}
    bool editor_shows(std::string_view) override { return false; }
    void open_export_window() override {}

    std::chrono::steady_clock::time_point clock{std::chrono::seconds(1000)};

  private:
    fs::path root_;
    kavro_editor::app::Jobs& jobs_;
    int progress_;
    std::shared_ptr<kavro_editor::app::ProjectStore> store_;
    std::shared_ptr<std::atomic<int>> reported_ = std::make_shared<std::atomic<int>>(0);
    ac::AgentChat agent_;
    std::optional<ac::ChatFile> held_;
    std::optional<std::string> open_;

  public:
    /// Holds the chat of `path` as the screens hold the chat on screen.
    bool hold(const fs::path& path) {
        auto read = kavro_core::chats::read_chat_file(path);
        if (!read) return false;
        held_ = ac::ChatFile{path, std::move(read->tree), true};
        open_ = held_->id();
        return true;
    }
};

/// Replies of 30 tool calls each, one after another, frame by frame (50 ms apart on the pump's clock), until killed.
[[noreturn]] void reply_until_killed(const fs::path& root, int progress) {
    kavro_editor::app::Jobs jobs(kavro_editor::app::JobMode::Threads);
    CrashHost host(root, jobs, progress);
    if (!host.hold(root / "data" / "chats" / (std::string(CHAT) + ".json"))) _exit(5);
    for (;;) {
        if (!host.agent().working) {
            std::vector<ac::Step> steps;
            for (int i = 0; i < 30; ++i) {
                steps.push_back({ac::Step::Tool{"get_snapshot", boost::json::object{}}});
                steps.push_back({ac::Step::Text{"and "}});
            }
            host.agent().script = std::move(steps);
            if (!ac::send(host, "Go on")) _exit(7);
        }
        ac::tick(host);
        host.clock += 50ms;
    }
}

}  // namespace

TEST(ChatCrash, KillingTheAssistantMidReplyLeavesTheChatWholeWithEveryCallItReportedWritten) {
    const kavro_test::TempDir dir(kavro_test::crash::fast_base());
    const fs::path root = dir.path();
    const fs::path file = root / "data" / "chats" / (std::string(CHAT) + ".json");

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> calls_before(0, 40);
    std::uniform_int_distribution<int> extra_us(0, 20000);

    const int rounds = std::max(kavro_test::crash::rounds() / 5, 20);
    int damaged = 0, behind = 0;
    std::size_t most = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new chat each round, so that the replies never fill one.
        auto fresh = ac::ChatFile::make(file.parent_path(), "Kill me", "2026-03-01T00:00:00.000Z");
        fresh.path = file;
        fresh.doc.as_object()["id"] = CHAT;
        ASSERT_TRUE(fresh.save());

        const int before = calls_before(random);
        int sure = before;
        std::optional<std::chrono::steady_clock::time_point> until;
        const int status =
            kavro_test::crash::kill_when([&](int progress) { reply_until_killed(root, progress); }, before,
                                         [&](int reports) {
                                             const auto now = std::chrono::steady_clock::now();
                                             if (!until) until = now + std::chrono::microseconds(extra_us(random));
                                             sure = before + reports;
                                             return now >= *until;
                                         });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the assistant stopped by itself with " << WEXITSTATUS(status);
        const auto read = kavro_core::chats::read_chat_file(file);
        if (!read) {
            ++damaged;
            continue;
        }
        const std::size_t on_disk = calls_in(read->tree);
        behind += on_disk < static_cast<std::size_t>(sure);
        most = std::max(most, on_disk);
    }
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(behind, 0) << "a call reported written was not in the chat";
    EXPECT_GT(most, 0u) << "no call was written between the kills";
}

}  // namespace chat_crash_test
