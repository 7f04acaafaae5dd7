#pragma once
// Services of later parts of the program that the application shell already holds. Until those parts are built
// each is an interface whose implementation does nothing visible: no work is reported as done, no data is made up.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_net/cloud.h"

namespace kavro_editor::services {

/// The updater: installs a staged update when the program quits.
class Updates {
  public:
    virtual ~Updates() = default;
    /// Installs a staged update on quit; true when one will be installed.
    virtual bool install_on_quit() = 0;
    /// Adds a note to the updater's own log.
    virtual void note(std::string_view text) = 0;
    /// Advances the updater once per frame.
    virtual void tick(bool busy) = 0;
    /// The text of an update that must be installed before the program can be used; none otherwise.
    [[nodiscard]] virtual std::optional<std::string> must_update() const = 0;
};

/// A running background task of the assistant (a chat turn, a script-to-video run) that must stop on quit.
class Working {
  public:
    virtual ~Working() = default;
    /// Asks the task to stop and waits at most `seconds`; true when it stopped in time.
    virtual bool stop_and_wait(double seconds) = 0;
};

/// The native menu bar. Linux has no global menu bar: nothing is installed and no menu events arrive.
struct MenuHandle {};
[[nodiscard]] std::optional<MenuHandle> install_menu();

/// The cloud backup of the signed-in account's projects.
class Cloud {
  public:
    virtual ~Cloud() = default;
    /// Whether the backup runs (it is started for a signed-in account); the home screen offers "From my account"
    /// only then.
    [[nodiscard]] virtual bool running() const = 0;
    /// Learns which projects exist and when they last changed: (project id, "updatedAt").
    virtual void saw(const std::vector<std::pair<std::string, std::string>>& projects) = 0;
    /// Shows the dialog of the projects kept on the account; nothing when the backup does not run.
    virtual void open_dialog() = 0;
    /// The last backup state reported for a project; none while nothing was reported.
    [[nodiscard]] virtual std::optional<kavro_net::cloud::CloudStatus> status(std::string_view id) const = 0;
    /// Whether backup is switched on, and switching it (kept in the data folder).
    [[nodiscard]] virtual bool enabled() const = 0;
    virtual void set_enabled(bool on) = 0;
    /// The words of the space used on the account once read; the first call while running starts the read.
    [[nodiscard]] virtual std::optional<std::string> usage_words(bool inline_calls) = 0;
    /// Backs up again a project the person deleted from the account (its state was `Removed`).
    virtual void back_up(std::string_view id) = 0;
};
/// The words of a project the person deleted from the account; beside them the details panel offers "Back up again".
inline constexpr std::string_view REMOVED_WORDS = "Deleted from your account";
/// The words of a project's backup state ("Not saved yet" without one); a failure says why when it was told.
[[nodiscard]] std::string status_words(const std::optional<kavro_net::cloud::CloudStatus>& status);
/// What the details panel says of project `id` on the account: its backup state, or why none will come (no
/// account server when `server_set` is false, nobody signed in, saving switched off).
[[nodiscard]] std::string account_words(const Cloud& cloud, bool server_set, std::string_view id);
/// No account service in this build: the backup never runs and its dialog never opens.
[[nodiscard]] std::unique_ptr<Cloud> no_cloud();

/// The settings sheet, which the page frame and the editor open.
class Sheets {
  public:
    virtual ~Sheets() = default;
    /// Opens the settings sheet at a page (1: "Editing").
    virtual void open_settings(int page) = 0;
    /// The settings sheet's page while it is open; none while it is closed.
    [[nodiscard]] virtual std::optional<int> settings_page() const = 0;
};
/// None of these windows is in this build: opening them shows nothing.
[[nodiscard]] std::unique_ptr<Sheets> no_sheets();

}  // namespace kavro_editor::services

namespace kavro_editor::account {

/// Page numbers of the settings sheet, as `services::Sheets::open_settings` takes them.
inline constexpr int PROJECTS_PAGE = 0;
inline constexpr int EDITING_PAGE = 1;
inline constexpr int SHORTCUTS_PAGE = 2;
inline constexpr int PERFORMANCE_PAGE = 3;
inline constexpr int LOOK_PAGE = 4;
inline constexpr int KEYS_PAGE = 7;
inline constexpr int PRESETS_PAGE = 8;
inline constexpr int ABOUT_PAGE = 9;
inline constexpr int AI_CONNECTIONS_PAGE = 10;
/// The highest page number.
inline constexpr int LAST_PAGE = 17;

}  // namespace kavro_editor::account
