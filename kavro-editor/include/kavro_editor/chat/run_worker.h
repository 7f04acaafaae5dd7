#pragma once
// The chat video run's worker: its thread, what it tells the UI thread, and the run's dependencies as the run sees
// them (the owner's picks go to the chat and are waited for). Once the run has made its video, the worker saves the
// project, tells Unsplash of the photos used and keeps the stock files in the project.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/run_keep.h"
#include "kavro_net/keys.h"
#include "kavro_net/stock.h"
#include "kavro_run/run.h"

namespace kavro_editor::chat::video_run {

namespace fs = std::filesystem;

/// What the run's worker tells the UI thread.
struct Msg {
    struct State {
        std::unique_ptr<kavro_run::run::RunState> state;
    };
    struct Keeping {
        std::uint64_t done = 0, total = 0;
    };
    struct Done {
        kavro_core::json::Object steps;
        std::vector<std::string> lines;
        kavro_core::json::Object video;
        /// Who made each cut whose file could not be kept on this computer (black in the video), in cut order.
        std::vector<std::string> unkept;
    };
    struct Ended {
        kavro_run::run::Ended ended;
        bool voice_failed = false;
    };
    struct Failed {
        std::string text;
    };
    /// The run asks the owner to choose pictures; the answer goes back on `reply`.
    struct Pick {
        std::vector<kavro_run::pick::PickAsk> asks;
        std::shared_ptr<pick_card::Reply> reply;
    };
    std::variant<State, Keeping, Done, Ended, Failed, Pick> what;
};
using MsgChannel = kavro_core::work::Channel<Msg>;

/// The running run.
struct Working {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> keeping;
    std::shared_ptr<MsgChannel> rx;
    std::optional<kavro_run::run::RunState> state;
    std::string chat_id;
    std::string started_at;
    fs::path project_folder;
    std::shared_ptr<std::atomic<bool>> cancel;
    /// The service the run's voice is made with ("elevenlabs", "ai33pro").
    std::string voice_service;
    double last_write = 0;
    bool dirty = false;
};

/// The results kept between runs, with their lock.
struct SharedCache {
    std::mutex lock;
    kavro_run::run::RunCache cache;
};

/// The run's worker thread. Starting another run first joins the one before (it has ended by then); when the chat
/// page goes (the application quits) the running run is told to stop and waited for, so no run outlives the
/// services it uses.
class RunThread {
  public:
    RunThread() = default;
    RunThread(RunThread&&) noexcept = default;
    RunThread& operator=(RunThread&& other) noexcept {
        if (this != &other) {
            stop_and_join();
            cancel_ = std::move(other.cancel_);
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;
    ~RunThread() { stop_and_join(); }

    template <class Work>
    void start(Work work, std::shared_ptr<std::atomic<bool>> cancel) {
        stop_and_join();
        cancel_ = std::move(cancel);
        thread_ = std::jthread(std::move(work));
    }
    /// Sets the stop flag of the run and waits for its thread to end.
    void stop_and_join() {
        if (cancel_) cancel_->store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
        cancel_.reset();
    }
    [[nodiscard]] bool joinable() const { return thread_.joinable(); }

  private:
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::jthread thread_;
};

/// The run's dependencies as the run sees them: everything goes to `inner` except the owner's picks, which are
/// sent to the chat (`Msg::Pick`) and waited for, polling `stop` every 150 ms. An answer is appended to the pick
/// records in `data_folder` before it goes back to the run.
class Asking final : public kavro_run::run::RunDeps {
  public:
    /// `send` queues a message for the chat page; false when the page is gone.
    Asking(fs::path data_folder, std::unique_ptr<kavro_run::run::RunDeps> inner,
           std::shared_ptr<std::atomic<bool>> stop, std::function<bool(Msg)> send);
    tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string& prompt,
                                                                            const boost::json::value& schema) override;
    tl::expected<kavro_run::run::Voiced, kavro_run::RunError> voice(
        const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase> phrases,
        const std::function<void(std::uint64_t, std::uint64_t)>& progress) override;
    std::string voice_key() override;
    kavro_run::search::Sources& sources() override;
    kavro_run::check::Looker* looker() override;
    std::optional<std::vector<kavro_run::pick::PickAnswer>> choose(
        const std::vector<kavro_run::pick::PickAsk>& asks) override;

  private:
    fs::path data_folder_;
    std::unique_ptr<kavro_run::run::RunDeps> inner_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::function<bool(Msg)> send_;
};

/// What the run needs once its project is saved: the fetches that keep its stock files and the stock client that
/// tells Unsplash which of its photos were used (none: nobody is told).
struct AfterSave {
    run_keep::KeepDeps keep;
    std::shared_ptr<kavro_net::stock::StockClient> stock;
};

/// The body of the run's thread: runs the run over `deps`, then saves what it made as project `project_id` and keeps
/// its files there. Every message goes on `tx`, which it closes when it ends.
struct Worker {
    fs::path data_folder;
    std::unique_ptr<kavro_run::run::RunDeps> deps;
    std::shared_ptr<MsgChannel> tx;
    kavro_run::run::RunSetup setup;
    fs::path projects_root;
    std::string project_id, project_name, script;
    kavro_core::json::Value eleven, ai33;
    std::string voice_service;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<SharedCache> cache;
    AfterSave after;
    kavro_net::keys::OwnKeys keys;

    void operator()();
};

}  // namespace kavro_editor::chat::video_run
