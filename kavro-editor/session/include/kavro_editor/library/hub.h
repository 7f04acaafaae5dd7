// The application's handle to the content-library service: ask for items to be downloaded, read an item's download
// mark, learn whether the maker's server was reachable, read the published index, have a sound fetched for
// listening, and record which library items each edit uses. The downloading runs on one background thread,
// "kavro-library" (see worker.h); the hub only sends it messages and reads the state it shares with it, so none of
// its operations waits on the network. Copies of a hub share everything.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/library.h"
#include "kavro_core/library_uses/uses.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/library/index.h"
#include "kavro_editor/library/live.h"
#include "kavro_net/library.h"
#include "kavro_net/library_client.h"

namespace kavro_editor::library {

/// The account the uses are kept under while nobody is signed in.
inline constexpr std::string_view THIS_COMPUTER = "this-computer";

/// The download mark of a wanted item: asked for; its download failed; or the server took its request and the
/// answer then stopped coming (`Stalled`, a failed download whose server was reached).
enum class Mark : std::uint8_t { Waiting, Failed, Stalled };

/// Whether a mark says the item's last download did not bring it (`Failed` or `Stalled`).
[[nodiscard]] constexpr bool did_not_come(std::optional<Mark> mark) {
    return mark == Mark::Failed || mark == Mark::Stalled;
}

/// A library sound's bytes, or why they could not be had.
using Heard = kavro_net::library::LibResult<std::string>;

/// The messages to the service.
struct Refresh {};
struct Want {
    std::vector<std::pair<std::string, std::string>> items;  ///< (kind, app id)
};
struct Listen {
    std::string id;
    std::shared_ptr<kavro_core::work::Channel<Heard>> answer;
};
struct Stop {};
using Job = std::variant<Refresh, Want, Listen, Stop>;

/// What the hub and the service's worker share; made fresh by each start.
struct Shared {
    std::mutex marks_mutex;
    std::map<std::string, Mark, std::less<>> marks;
    mutable std::shared_mutex index_mutex;
    std::shared_ptr<const Index> index = std::make_shared<const Index>();
    std::atomic<std::size_t> queued_jobs{0};
    std::atomic<bool> online{true};
    std::atomic<bool> stop_wanted{false};
    /// The service was stopped: the worker leaves at its next step, dropping the jobs still queued.
    std::atomic<bool> quitting{false};

    [[nodiscard]] std::shared_ptr<const Index> published() const {
        std::shared_lock lock(index_mutex);
        return index;
    }
    void publish(std::shared_ptr<const Index> next) {
        std::unique_lock lock(index_mutex);
        index = std::move(next);
    }

    /// Said by the service thread once it has let go of its server client (and so of the client's connections).
    /// Every listener still waiting is told "offline" then, whether its request was queued or never taken.
    void end();
    /// Keeps `answer` until it is answered or the service ends; answered "offline" at once after the end.
    void listening(const std::shared_ptr<kavro_core::work::Channel<Heard>>& answer);
    /// Sends `heard` on `answer` and forgets it.
    void answer(const std::shared_ptr<kavro_core::work::Channel<Heard>>& answer, Heard heard);
    /// Waits at most `within` for `end`; whether it came.
    [[nodiscard]] bool wait_ended(std::chrono::milliseconds within) const;

  private:
    mutable std::mutex end_mutex_;
    mutable std::condition_variable end_cv_;
    bool ended_ = false;
    std::vector<std::shared_ptr<kavro_core::work::Channel<Heard>>> listeners_;  // under end_mutex_
};

/// The running service: the sending end of its job channel and the shared state. Dropping the last copy stops
/// it as `LibraryHub::stop` does.
class Service {
  public:
    Service(std::shared_ptr<kavro_core::work::Channel<Job>> jobs, std::shared_ptr<Shared> shared)
        : jobs_(std::move(jobs)), shared_(std::move(shared)) {}
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    /// Queues a job; dropped without a word when the thread has ended.
    void send(Job job);
    [[nodiscard]] Shared& shared() const { return *shared_; }
    [[nodiscard]] const std::shared_ptr<Shared>& shared_ptr() const { return shared_; }

  private:
    std::shared_ptr<kavro_core::work::Channel<Job>> jobs_;
    std::shared_ptr<Shared> shared_;
    bool stopped_ = false;
    friend class LibraryHub;
};

/// Asks the window, from any thread, to draw a new frame.
using Repaint = std::function<void()>;
/// Installs a freshly opened kept library for the render and text sides (fonts, looks, effect programs); any
/// thread. Gives a sentence for the log per problem.
using Installer = std::function<std::vector<std::string>(const kavro_core::library::Library&)>;
/// Where the service writes its one-line log sentences.
using Log = std::function<void(const std::string&)>;

/// How a service is started beyond its server client: the pacer of its requests and the pause between two
/// batches of preview pictures. The defaults are the application's.
struct StartOptions {
    std::shared_ptr<kavro_net::library::Pacer> pacer{};  ///< none: `Pacer::system()`
    std::chrono::milliseconds picture_gap{1000};
};

class LibraryHub {
  public:
    /// A hub without service and without folders: uses are kept in memory only.
    LibraryHub();
    /// The hub of the data folder: its use records are read from "library-uses.json" there.
    LibraryHub(std::shared_ptr<live::LiveLibrary> live, std::filesystem::path data_folder, Installer install = {},
               Log log = {});

    /// Starts the service on its own thread unless one runs. UI thread.
    void start(std::shared_ptr<kavro_net::library::LibraryApi> api, Repaint repaint = {}, StartOptions options = {});
    /// Takes the service out and tells its thread to leave; never waits for it. The thread leaves after the
    /// request it is in (bounded by the transport's time-out), dropping the jobs still queued. Gives the stopped
    /// service's shared state (none when none ran), whose `wait_ended` says when the thread is gone.
    std::shared_ptr<Shared> stop();
    /// Marks the items `Waiting` (unless the live library holds them at the index's version) and asks for them.
    void want(const std::vector<std::pair<std::string, std::string>>& items);
    /// Drops every `Waiting` mark; the service stops before its next batch.
    void stop_wanting();
    void refresh();
    /// The answer arrives on the channel; none without a service.
    [[nodiscard]] std::shared_ptr<kavro_core::work::Channel<Heard>> listen(std::string_view id);
    /// Counts one use of each (kind, id) at `at_ms` for the signed-in account (`THIS_COMPUTER` while nobody is) and
    /// saves the records. The hub is the one keeper of the data folder's record: every use is counted here.
    void record(const std::vector<std::pair<std::string, std::string>>& uses, std::int64_t at_ms);

    [[nodiscard]] std::shared_ptr<const Index> index() const;
    [[nodiscard]] bool on() const;
    /// True when no service runs.
    [[nodiscard]] bool online() const;
    [[nodiscard]] std::size_t downloading() const;
    [[nodiscard]] std::optional<Mark> mark(std::string_view kind, std::string_view id) const;
    /// The uses of `kind` of the account `record` counts for, most used first.
    [[nodiscard]] std::vector<std::pair<std::string, kavro_core::library_uses::Use>> mine(std::string_view kind) const;
    [[nodiscard]] std::string who() const;
    /// `who`, or `THIS_COMPUTER` while nobody is signed in.
    [[nodiscard]] std::string uses_account() const;
    void set_who(std::string who);
    /// The app id of a font family: from the published index, else from the live library's fonts.
    [[nodiscard]] std::optional<std::string> font_key(std::string_view family) const;

    [[nodiscard]] const std::filesystem::path& data_folder() const { return parts_->data_folder; }
    [[nodiscard]] const std::filesystem::path& uses_file() const { return parts_->uses_file; }
    [[nodiscard]] const std::shared_ptr<live::LiveLibrary>& live() const { return parts_->live; }
    [[nodiscard]] const Installer& installer() const { return parts_->install; }
    void log(const std::string& sentence) const {
        if (parts_->log) parts_->log(sentence);
    }

    /// The use records under their lock, for the worker's sending.
    template <class F>
    auto with_uses(F&& f) const {
        std::lock_guard lock(parts_->uses_mutex);
        return f(parts_->uses);
    }

  private:
    struct Parts {
        std::filesystem::path uses_file;
        std::filesystem::path data_folder;
        std::shared_ptr<live::LiveLibrary> live;
        Installer install;
        Log log;
        mutable std::mutex uses_mutex;
        kavro_core::library_uses::Uses uses;
        mutable std::mutex who_mutex;
        std::string who;
    };
    // The running service sits apart from the parts: the service's own worker shares the parts but not the slot,
    // so the last of the application's copies going away stops the service.
    struct Slot {
        mutable std::mutex mutex;
        std::shared_ptr<Service> service;
    };
    /// A copy sharing the parts, with a slot of its own that never holds a service: the worker's.
    [[nodiscard]] LibraryHub without_service() const;
    [[nodiscard]] std::shared_ptr<Service> service() const;
    std::shared_ptr<Parts> parts_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace kavro_editor::library
