// The dialog of the projects kept on the account: its state (kept in the backup hub), the jobs that read, restore
// and delete on their own threads, and the words it shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/store.h"
#include "kavro_core/store/restored_media.h"
#include "kavro_editor/ui.h"
#include "kavro_net/cloud.h"
#include "kavro_net/library.h"

namespace kavro_editor::editor::edit {
class ProjectStore;
}
namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::cloud::dialog {

/// The project list with the space used (none when that read failed), or the sentence of a failed read.
struct Listing {
    std::vector<kavro_net::cloud::CloudProject> projects;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> usage;
};
struct Loaded {
    std::variant<Listing, std::string> result;
};
struct Restored {
    std::variant<kavro_core::store::Restored, std::string> result;
    /// What the restored folder holds of its media, taken from other copies on this computer.
    kavro_core::store::restored_media::Brought media{};
};
struct Deleted {
    std::variant<std::string, std::string> result;  ///< the id (index 0) or the failure text (index 1)
};
using Done = std::variant<Loaded, Restored, Deleted>;

/// The receiving end of one job's message.
class Receiver {
  public:
    [[nodiscard]] std::optional<Done> try_take();
    void put(Done done);

  private:
    std::mutex mutex_;
    std::optional<Done> done_;
};

/// A restore that found its project already here: the account's row it was asked from and the project here.
struct AlreadyHere {
    std::string account_id;
    std::string id;
    std::string name;
};

struct CloudDialog {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> usage;
    /// None while the list loads; the list; or the sentence of a failed read.
    std::optional<std::variant<std::vector<kavro_net::cloud::CloudProject>, std::string>> projects;
    std::shared_ptr<Receiver> job;
    std::optional<std::string> working;
    std::optional<std::string> asking;
    /// The restore asked for is of a project already here: it offers to open that one or to make a copy.
    std::optional<AlreadyHere> here;
    std::optional<std::string> error;

    /// Deleting or restoring, or reloading after a deletion.
    [[nodiscard]] bool busy() const { return working.has_value() || (job != nullptr && projects.has_value()); }
};

inline constexpr std::string_view READ_FAILED =
    "Your account could not be read. Check the internet connection and try again.";
inline constexpr std::string_view RESTORE_FAILED = "The project could not be restored.";

/// Runs a job on its own thread (at once with `inline_calls`) and returns where its message arrives; when no
/// thread can be started, `no_thread` arrives instead (the failure that job would show).
[[nodiscard]] std::shared_ptr<Receiver> run(std::function<Done()> job, Done no_thread, bool inline_calls = false);
/// What a load, a deletion and a restore show when they could not start.
[[nodiscard]] Done load_failed();
[[nodiscard]] Done remove_failed();
[[nodiscard]] Done restore_failed();
[[nodiscard]] Done load(const std::shared_ptr<kavro_net::library::LibraryApi>& api);
[[nodiscard]] Done remove(const std::shared_ptr<kavro_net::library::LibraryApi>& api, const std::string& id);
/// Restores project `id` into the store (`as` a copy, or as itself unless it is already here), its media taken
/// from the copies of it in `places` (projects folders).
[[nodiscard]] Done restore(const std::shared_ptr<kavro_net::library::LibraryApi>& api,
                           const std::shared_ptr<editor::edit::ProjectStore>& store, const std::string& id,
                           const std::vector<std::filesystem::path>& places, kavro_core::store::RestoreAs as);

/// Applies the finished job, then draws the open dialog over `screen` and applies what the user did.
void dialog(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& screen);

/// "Mar 7, 2026" of an RFC 3339 time in this computer's time zone; empty when it does not parse.
[[nodiscard]] std::string day(std::string_view rfc3339);
/// Whether a row shares its name with another of the account's rows.
enum class Alike : std::uint8_t { No, Yes };
/// The facts line of a row: the day (with the time when another row has its name, so the two are told apart), the
/// length when there is one, the size.
[[nodiscard]] std::string facts(const kavro_net::cloud::CloudProject& project, Alike alike = Alike::No);
/// "Mar 7, 2026, 10:00" of an RFC 3339 time in this computer's time zone; empty when it does not parse.
[[nodiscard]] std::string day_and_time(std::string_view rfc3339);

}  // namespace kavro_editor::cloud::dialog
