// The application's side of the account backup of projects: one "kavro-cloud" thread that keeps the upload queue
// moving while an account is signed in, the backup switch kept in `cloud.json`, the last state of each project, the
// space used on the account, and the state of the cloud projects dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_editor/cloud/dialog.h"
#include "kavro_editor/services.h"
#include "kavro_net/cloud.h"
#include "kavro_net/library.h"

namespace kavro_editor::cloud {

/// The data folder's file of whether the cloud backup is on.
inline constexpr std::string_view SWITCH_FILE = "cloud.json";

/// Milliseconds since 1970 of the system clock; 0 before then.
[[nodiscard]] std::uint64_t system_now();

/// The messages of the hub to the sync thread.
struct Saved {
    std::string id;
};
struct Reset {};
struct Forget {
    std::string id;
};
struct Stop {};
/// The person backs up again a project they deleted from the account.
struct BackUp {
    std::string id;
};
using Cmd = std::variant<Saved, Reset, Forget, Stop, BackUp>;

/// The space used on the account: not read yet, known, or the read failed.
struct NotRead {};
struct Known {
    std::uint64_t used = 0;
    std::uint64_t limit = 0;
};
struct Failed {};
using UsageState = std::variant<NotRead, Known, Failed>;

/// The words of a byte count: "350.0 MB" below 1 GiB, else "5 GB" or "1.5 GB" (tenths rounded half away from zero).
[[nodiscard]] std::string amount_words(std::uint64_t bytes);

/// Whether `cloud.json` keeps backup on: anything but an object whose "enabled" is the boolean false.
[[nodiscard]] bool enabled_in(std::string_view text);

/// The sending end of the sync thread's command channel.
class Runner;

class CloudHub final : public services::Cloud {
  public:
    using Clock = std::function<std::uint64_t()>;
    /// `delay_ms` is how long after a project's last change its upload waits.
    CloudHub(std::filesystem::path data_dir, std::filesystem::path projects_root, Clock clock = system_now,
             std::uint64_t delay_ms = 5'000);
    ~CloudHub() override;
    CloudHub(const CloudHub&) = delete;
    CloudHub& operator=(const CloudHub&) = delete;

    /// Starts the sync thread for the signed-in account, unless it runs.
    void start(std::shared_ptr<kavro_net::library::LibraryApi> api, std::function<void()> repaint);
    /// Ends the backup of the signed-out state, unless it is stopped: the uploads' record is forgotten.
    void stop();
    void send(Cmd cmd);
    void saw(const std::vector<std::pair<std::string, std::string>>& projects) override;
    [[nodiscard]] std::optional<kavro_net::cloud::CloudStatus> status(std::string_view id) const override;
    [[nodiscard]] bool running() const override { return runner_ != nullptr; }
    void open_dialog() override;
    [[nodiscard]] bool enabled() const override;
    void set_enabled(bool on) override;
    /// After the project was deleted from the account: it stays off it until `back_up`.
    void forget_project(const std::string& id);
    void back_up(std::string_view id) override;
    /// The words of the space used; the first call of a running period starts reading it (on a thread, or at
    /// once with `inline_calls`).
    [[nodiscard]] std::optional<std::string> usage_words(bool inline_calls) override;

    /// The signed-in account's authorised caller while the backup runs.
    [[nodiscard]] const std::shared_ptr<kavro_net::library::LibraryApi>& api() const { return api_; }
    /// The open cloud projects dialog.
    std::optional<dialog::CloudDialog> dialog;
    /// Server calls run on the calling thread (the application's inline mode, for tests).
    bool inline_calls = false;

  private:
    struct Shared;
    std::unique_ptr<Runner> runner_;
    std::filesystem::path data_dir_;
    std::filesystem::path projects_root_;
    std::shared_ptr<Shared> shared_;
    std::map<std::string, std::string> seen_;
    std::shared_ptr<kavro_net::library::LibraryApi> api_;
    std::function<void()> repaint_;
    bool usage_asked_ = false;
    std::uint64_t delay_ms_;
};

}  // namespace kavro_editor::cloud
