#pragma once
// Showing a file or a folder in the desktop's file manager: the file manager's own D-Bus interface
// (org.freedesktop.FileManager1) first, then the desktop's opener for the folder (`xdg-open`, then `gio open`);
// and opening a web address with the desktop's opener.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_os::file_manager {

/// Who showed the path.
enum class ShownBy {
    FileManager,  ///< the file manager answered over D-Bus
    XdgOpen,      ///< `xdg-open` opened the folder
    GioOpen,      ///< `gio open` opened the folder
    None,         ///< nothing could show it
};

/// Seconds each way of showing is given before the next is tried (an opener still running then counts as
/// shown: it is showing the folder).
inline constexpr unsigned WAIT_SECONDS = 5;

/// The "file://" address of an absolute path, every byte but the unreserved ones and "/" percent-encoded, so that
/// the address holds no quote, comma or space.
[[nodiscard]] std::string file_uri(const std::filesystem::path& path);

/// The folder the openers open for `path`: a folder itself, else the folder holding it ("." for a bare name); a
/// name starting with "-" is given as "./-…" so that no opener reads it as an option.
[[nodiscard]] std::string folder_to_open(const std::filesystem::path& path);

/// The commands tried, in order, for `path` (made absolute): the file manager asked to select the item in its
/// folder (ShowItems), or for a folder to open it (ShowFolders), through `gdbus` and then `dbus-send`; then
/// `xdg-open` and `gio open` with `folder_to_open`.
[[nodiscard]] std::vector<std::vector<std::string>> commands(const std::filesystem::path& path);

/// Shows `path` by the first of `commands` that works: a D-Bus call that answered, an opener that ended well or
/// still runs. Waits for each (at most `WAIT_SECONDS`): call it off the UI thread.
[[nodiscard]] ShownBy show(const std::filesystem::path& path);

/// The commands tried, in order, to open a web address in the desktop's browser: `xdg-open`, then `gio open`. An
/// address starting with "-" is given as "./-…" so that no opener reads it as an option.
[[nodiscard]] std::vector<std::vector<std::string>> address_commands(std::string_view address);

/// Opens a web address by the first of `address_commands` that ends well or still runs; `None` when nothing on this
/// computer opened it (no opener installed, or each one failed, as `gio` does with no browser). Waits for each (at
/// most `WAIT_SECONDS`): call it off the UI thread.
[[nodiscard]] ShownBy open_address(std::string_view address);

}  // namespace kavro_os::file_manager
