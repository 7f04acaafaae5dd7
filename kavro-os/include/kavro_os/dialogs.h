#pragma once
// The system's file dialogs: open (one or several files), save and folder. Shown on the calling thread; the call
// returns when the person has closed the dialog.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kavro_os::dialogs {

/// A named group of file extensions (without dots) the dialog offers.
struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

enum class Kind { Open, OpenMany, Save, Folder };

struct Request {
    Kind kind = Kind::Open;
    std::string title;
    std::vector<Filter> filters;
    std::string default_name;  ///< save dialogs: the offered file name
};

class Native {
  public:
    virtual ~Native() = default;
    /// The chosen paths; empty when the person cancelled or no dialog could be shown.
    [[nodiscard]] virtual std::vector<std::filesystem::path> ask(const Request& request) = 0;
    /// Whether a dialog can be shown at all (false: no dialog tool is installed, and `ask` answers nothing).
    [[nodiscard]] virtual bool available() const { return true; }
};

/// The dialogs of this desktop: `zenity` when it is installed; otherwise none is `available` and every dialog
/// answers nothing.
[[nodiscard]] std::unique_ptr<Native> system();

/// The command line that shows `request` with zenity (for inspection by tests).
[[nodiscard]] std::vector<std::string> zenity_command(const Request& request);

}  // namespace kavro_os::dialogs
