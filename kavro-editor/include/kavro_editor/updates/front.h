#pragma once
// The application's one updater: it decides whether this copy checks for updates, holds the platform updater
// behind `AppUpdater`, keeps the status the screens show, the server's rules, the update log, the what's-new store
// and the memory of versions that did not start, and schedules the automatic checks (10 s after start, then every
// four hours of running time, and at once after the computer slept).
//
// Linux packages are updated by the package manager the user installed from, so the platform updater here is
// `FeedChecker`: it fetches and verifies the signed feed and says whether a newer version is out and where to get
// it; it never downloads, stages or installs anything.

#include "kavro_editor/services.h"
#include "kavro_editor/updates/failed.h"
#include "kavro_editor/updates/log.h"
#include "kavro_editor/updates/whats_new.h"
#include "kavro_net/update.h"
#include "kavro_net/update/status.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_editor::updates {

using kavro_net::update::UpdateRules;
using kavro_net::update::UpdateStatus;

/// The platform updater, driven by the front.
class AppUpdater {
  public:
    virtual ~AppUpdater() = default;
    [[nodiscard]] virtual UpdateStatus status() = 0;
    /// One complete check; every change is published through the status hook it was made with.
    virtual UpdateStatus check(bool automatic) = 0;
    /// Restarts into a staged update; true when the application must close.
    virtual bool install() = 0;
    /// Hands a staged update over while the application exits; true when it goes in.
    virtual bool install_on_quit() = 0;
    /// Removes leftovers of earlier updates.
    virtual void clean_up() = 0;
};

/// What a copy that checks for updates runs with.
struct UpdateConfig {
    std::string version{};
    /// The feed's base address, without a trailing "/".
    std::string base{};
    /// The feed's Ed25519 public key (base64 of its SubjectPublicKeyInfo).
    std::string key{};
    std::chrono::milliseconds first_delay{10'000};
};

using StatusHook = std::function<void(const UpdateStatus&)>;
using WallClock = std::function<std::uint64_t()>;
using MonoClock = std::function<std::chrono::steady_clock::time_point()>;
using SharedFailed = std::shared_ptr<std::pair<std::mutex, failed::FailedVersions>>;
/// Makes the platform updater with the front's status hook.
using UpdaterMaker = std::function<std::unique_ptr<AppUpdater>(const StatusHook&, const SharedFailed&)>;

/// The name of the feed's manifest this system reads.
inline constexpr std::string_view MANIFEST_NAME = "latest-linux.json";

/// The updater of a system without an installer: checks the signed feed and reports what it found.
class FeedChecker final : public AppUpdater {
  public:
    FeedChecker(UpdateConfig config, kavro_net::update::Fetch fetch, SharedFailed failed, WallClock clock,
                StatusHook on_change);
    UpdateStatus status() override { return status_; }
    UpdateStatus check(bool automatic) override;
    bool install() override { return false; }
    bool install_on_quit() override { return false; }
    void clean_up() override {}

  private:
    void publish(UpdateStatus next);

    UpdateConfig config_;
    kavro_net::update::Fetch fetch_;
    SharedFailed failed_;
    WallClock clock_;
    StatusHook on_change_;
    UpdateStatus status_;
};

/// This processor's name in the feed: "arm64" or "x64".
[[nodiscard]] std::string feed_arch();

/// Milliseconds since the Unix epoch; 0 before it.
[[nodiscard]] std::uint64_t now_ms();

class Updates final : public services::Updates {
  public:
    /// An updater that never checks: its status is `Unsupported`.
    [[nodiscard]] static std::unique_ptr<Updates> off(std::string version, bool no_address);
    /// The working updater over the data folder `data`.
    [[nodiscard]] static std::unique_ptr<Updates> start(const UpdateConfig& config, const std::filesystem::path& data,
                                                        const UpdaterMaker& make, bool synchronous,
                                                        WallClock wall = now_ms, MonoClock mono = nullptr);
    /// This program's updater: the feed checker when the build has a feed address and key, else off.
    [[nodiscard]] static std::unique_ptr<Updates> from_env(const std::filesystem::path& data, std::string version,
                                                           std::string_view base, std::string_view key,
                                                           kavro_net::update::Fetch fetch);
    ~Updates() override;

    /// Once per frame: runs an automatic check when one is due.
    void tick(bool busy) override;
    /// Starts a check unless one is running; `automatic` for the scheduled ones.
    void check(bool automatic);
    [[nodiscard]] UpdateStatus status() const;
    [[nodiscard]] std::optional<UpdateRules> rules() const;
    [[nodiscard]] std::optional<std::string> must_update() const override;
    /// `later`: the update goes in at quit. Otherwise restarts into it unless the updater is busy.
    bool install(bool later);
    bool install_on_quit() override;
    void note(std::string_view text) override;
    /// The user closed the what's-new window (and so saw the failed-version notice).
    void seen();
    /// How to ask the server for rules; none: no rules are asked for. An updater that is off (no feed) still asks
    /// them: 10 s after this call, then on the check schedule and on `check`, on workers unless
    /// `synchronous_when_off`; its status stays `Unsupported`.
    void set_rules_source(std::function<std::optional<UpdateRules>()> source, bool synchronous_when_off = true);
    /// Whom to wake when the status changes.
    void set_repaint(std::function<void()> repaint);
    /// How to ask the window for a frame no later than a delay (UI thread), so idle frames keep the schedule.
    void set_frames(std::function<void(std::chrono::milliseconds)> frame_after);
    /// When the next automatic check is due; none for an updater that is off.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> next_check() const { return next_check_; }
    /// Set once a restart into the update is under way; the application closes its window.
    [[nodiscard]] bool take_quit_request();
    /// Whether a check is running.
    [[nodiscard]] bool busy() const;
    /// The beta-channel flag, shared with whatever reads it on its own thread (the rules request).
    [[nodiscard]] const std::shared_ptr<std::atomic<bool>>& beta_flag() const { return beta_; }
    void set_beta(bool on) { beta_->store(on); }
    [[nodiscard]] bool beta() const { return beta_->load(); }

    struct Shared;

  private:
    Updates() = default;

    std::string version_;
    std::optional<whats_new::WhatsNew> store_;
    std::optional<whats_new::Pending> whats_new_;
    std::optional<std::chrono::steady_clock::time_point> next_check_;
    std::shared_ptr<Shared> shared_;
    WallClock wall_;
    MonoClock mono_;
    std::function<void(std::chrono::milliseconds)> frame_after_;
    std::uint64_t last_wall_ms_ = 0;
    bool synchronous_ = true;
    bool install_at_quit_ = false;
    std::shared_ptr<std::atomic<bool>> beta_ = std::make_shared<std::atomic<bool>>(false);
    /// Off, but asking the server's rules.
    bool rules_only_ = false;
    bool quit_requested_ = false;
};

}  // namespace kavro_editor::updates
