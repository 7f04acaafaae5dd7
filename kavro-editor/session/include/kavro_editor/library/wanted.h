// Panel actions that need a library item this computer does not keep yet: the action waits, the library service is
// asked for the item, and the action runs once the item is kept (or is dropped with one sentence when its download
// failed). Everything here runs on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::library {
class LibraryHub;
}

namespace kavro_editor::library::wanted {

/// One waiting action: the item (kind, app id), its name as the panel shows it, and what to do once it is kept.
struct Pending {
    std::string kind;
    std::string id;
    std::string label;
    std::function<void(editor::Session&)> then;
};

/// Said when an item cannot be downloaded because the server cannot be reached.
inline constexpr std::string_view NEEDS_INTERNET =
    "This one needs internet to download. The downloaded ones work offline.";

/// Runs `then` once `kind`:`id` (shown as `label`) is kept. Without a running service (`hub` none or off) it says
/// the item is not downloaded and drops `then`. Online, or for an item whose last download failed, it queues `then`
/// (an older request for the same item is dropped), asks the service for the item and runs what is ready at once.
/// Offline it says so and drops `then`.
void download_then(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session, std::string_view kind,
                   std::string_view id, std::string_view label, std::function<void(editor::Session&)> then);

/// Runs, once each and in their order, the waiting actions whose items the live library keeps now; drops those
/// whose item is marked failed with one sentence (the failure while online, else `NEEDS_INTERNET`). Returns at once
/// when nothing waits.
void run_pending(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session);

}  // namespace kavro_editor::library::wanted
