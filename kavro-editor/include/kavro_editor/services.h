#pragma once
// Services of later parts of the program that the application shell already holds. Until those parts are built
// each is an interface whose implementation does nothing visible: no work is reported as done, no data is made up.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
/// No updater in this build: nothing is staged, nothing is ever installed.
[[nodiscard]] std::unique_ptr<Updates> no_updates();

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

} // namespace kavro_editor::services
