#pragma once
// The words that name parts of this desktop in the program's text: the file manager, the sound output the system
// picks, where synced folders live, what reads pictures of the system's own formats. The one place where text
// changes by platform, as key labels change through `keys::label_of`.

#include <string_view>

namespace kavro_os::words {

#ifdef __APPLE__
/// The command that shows a file in the file manager.
inline constexpr std::string_view REVEAL = "Show in Finder";
/// The sound output row that follows the system's own choice of device.
inline constexpr std::string_view SYSTEM_OUTPUT = "This Mac's choice";
/// The microphone row that records from the system's own choice of input.
inline constexpr std::string_view SYSTEM_INPUT = "This Mac's choice";
/// Where a folder shared between the user's computers can be picked.
inline constexpr std::string_view SHARED_FOLDER_HINT =
    "Pick a folder in iCloud Drive or Dropbox to share them with your other computers.";
/// A HEIC picture that could not be turned into one the program reads.
inline constexpr std::string_view HEIC_UNREAD = "HEIC pictures are read on a Mac \u2014 export it as JPEG first";
/// An update manifest whose download names a kind of computer the program does not know.
inline constexpr std::string_view UPDATE_UNKNOWN_MACHINE = "The update file names an unknown Mac.";
/// How this copy of the program gets its updates, where it does not update itself.
inline constexpr std::string_view UPDATE_HOW = "Updates work in the installed app only.";
/// A key the system's secret store would not keep.
inline constexpr std::string_view KEY_NOT_KEPT = "The key couldn’t be kept: the Mac’s Keychain isn’t available.";
/// Where the user's own keys are kept, as the AI & keys page says it.
inline constexpr std::string_view KEYS_KEPT = "Your own logins and keys. Keys are encrypted by the macOS Keychain.";
/// The last words of a key dialog's consent paragraph.
inline constexpr std::string_view KEY_KEPT_AFTER = "The key is kept in the Keychain and never shown again.";
#else
inline constexpr std::string_view REVEAL = "Show in Files";
inline constexpr std::string_view SYSTEM_OUTPUT = "The system's choice";
inline constexpr std::string_view SYSTEM_INPUT = "This computer's choice";
inline constexpr std::string_view SHARED_FOLDER_HINT =
    "Pick a synced folder (Dropbox, Nextcloud or another) to share them with your other computers.";
inline constexpr std::string_view HEIC_UNREAD = "HEIC pictures can't be read here \u2014 export it as JPEG first";
inline constexpr std::string_view UPDATE_UNKNOWN_MACHINE = "The update file names an unknown kind of computer.";
inline constexpr std::string_view UPDATE_HOW =
    "Kavro is updated with the package you installed it from: use your system’s software updater or package "
    "manager.";
inline constexpr std::string_view KEY_NOT_KEPT = "The key couldn’t be kept: the system keyring isn’t available.";
inline constexpr std::string_view KEYS_KEPT = "Your own logins and keys. Keys are encrypted by the system keyring.";
inline constexpr std::string_view KEY_KEPT_AFTER = "The key is kept in the system keyring and never shown again.";
#endif

}  // namespace kavro_os::words
