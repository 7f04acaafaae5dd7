#pragma once
// The edition this process runs as, and the names each edition goes by.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace kavro_editor::flavor {

/// 0 the editor edition ("Kavro Editor"), 1 the assistant edition ("Kavro AI"). Written once by the launcher
/// before anything else runs; read everywhere the editions differ.
extern std::atomic<std::uint8_t> FLAVOR;

/// The names an edition goes by, kept together so the two editions stay consistent.
struct Edition {
    std::string_view app_name;          ///< handed to the window toolkit
    std::string_view window_title;      ///< shown in the system's window lists
    std::string_view app_id;            ///< the window's application id
    std::string_view data_folder;       ///< default data folder name under the platform's data base
    std::string_view projects_folder;   ///< default projects folder name under Documents
    std::string_view keychain_service;  ///< secret-store service of the account session
    std::string_view server_word;       ///< edition word sent to the maker's server
};

/// The editor edition's names for 0, the assistant edition's for 1 (any other value counts as the editor).
[[nodiscard]] const Edition& edition(std::uint8_t flavor);

}  // namespace kavro_editor::flavor
