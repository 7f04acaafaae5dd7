// Projects backed up to the signed-in account: the thin client of the cloud endpoints (`CloudApi`) and the upload
// queue of the automatic backup (`CloudSync`), which uploads a changed project after a delay, skips uploads whose
// content did not change, retries network trouble with growing delays and stops when the session is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_net/account_values.h"
#include "kavro_net/library.h"

namespace kavro_net::cloud {

using kavro_net::account::AccountResult;
using kavro_net::account::Value;

/// One project of the account's list.
struct CloudProject {
    std::string id{};
    std::string name{};
    std::string updated_at{};
    std::string saved_at{};
    std::uint64_t size = 0;
    double duration = 0;
    std::uint64_t cuts = 0;
    bool operator==(const CloudProject&) const = default;
};

/// The space the account uses and may use, in bytes.
struct Usage {
    std::uint64_t used = 0;
    std::uint64_t limit = 0;
    bool operator==(const Usage&) const = default;
};

/// What the account keeps of a project, as the pages beside its space say it: the upload (`upload_body`) holds the
/// project's document and its media list, never the media files.
inline constexpr std::string_view KEPT_WORDS =
    "Your account keeps each project\u2019s edits and the list of the media it uses, not the files: its voiceover, "
    "clips, pictures and sounds stay on this computer.";

/// The projects of a list answer: the entries that are objects with a text "id"; anything but a list gives none.
[[nodiscard]] std::vector<CloudProject> projects_of(const Value& reply);
/// "used" and "limit" of a usage answer (0 for each that is not a non-negative integer).
[[nodiscard]] Usage usage_of(const Value& reply);
/// The upload body of a project and the media it uses: "name", "updatedAt", "duration", "project", "media".
[[nodiscard]] Value upload_body(const Value& project, const Value& media);
/// The text of `upload_body` as a body written while it is sent, from the project's and media's own trees (both
/// must outlive the request).
[[nodiscard]] std::shared_ptr<const kavro_net::http::BodyStream> upload_stream(const Value& project,
                                                                               const Value& media);
/// The digest the backup compares: the SHA-256 of the project (its "updatedAt" emptied) with its media list, as 64
/// lower-case hex digits. A project that changed only its "updatedAt" keeps its digest.
[[nodiscard]] std::string content_digest(const Value& project, const Value& media);
/// Whether the backup can keep a project under this id: 1 to 80 of "a"–"z", "0"–"9" and "-", not starting with "-".
[[nodiscard]] bool usable_id(std::string_view id);

/// The client of the cloud endpoints, over the signed-in user's authorised caller. Every call blocks.
class CloudApi {
  public:
    explicit CloudApi(std::shared_ptr<kavro_net::library::LibraryApi> api) : api_(std::move(api)) {}

    [[nodiscard]] AccountResult<std::vector<CloudProject>> list_projects() const;
    /// The backed-up project as the server returns it (null for an empty answer).
    [[nodiscard]] AccountResult<Value> get_project(std::string_view id) const;
    [[nodiscard]] AccountResult<Value> put_project(const Value& project, const Value& media) const;
    [[nodiscard]] AccountResult<void> delete_project(std::string_view id) const;
    [[nodiscard]] AccountResult<Usage> usage() const;

  private:
    std::shared_ptr<kavro_net::library::LibraryApi> api_;
};

/// What the backup last did with a project, in the order of their codes 0 to 7. `Removed`: the person deleted the
/// project from the account, so it is not uploaded again until they back it up again.
enum class Kind { Saving, Saved, WillRetry, Full, NotSignedIn, Off, Failed, Removed };

struct CloudStatus {
    Kind kind = Kind::Saving;
    /// When it was set, in milliseconds since 1970.
    std::uint64_t at = 0;
    /// The server's or the program's sentence, for `WillRetry` and `Failed`.
    std::optional<std::string> note{};
    bool operator==(const CloudStatus&) const = default;
};

/// A project waiting to be uploaded: not before `due` (milliseconds since 1970), after `attempts` failures.
struct Job {
    std::uint64_t due = 0;
    std::uint64_t attempts = 0;
    bool operator==(const Job&) const = default;
};

/// The sentence of a project whose id the account can't keep.
inline constexpr std::string_view UNUSABLE_ID_TEXT = "This project's name can't be kept on the account.";

/// The delay before the retry that follows `attempts` failures (1: the first retry).
[[nodiscard]] std::uint64_t retry_delay(std::uint64_t attempts);

/// The upload queue of the backup. Belongs to one thread.
class CloudSync {
  public:
    using Loader = std::function<std::optional<Value>(const std::string& id)>;
    using Listener = std::function<void(const std::string& id, const CloudStatus& status)>;

    CloudSync(CloudApi api, std::filesystem::path state_path, Loader load_project);

    /// The digests of the last successful uploads, read from the state file the first time they are needed.
    [[nodiscard]] const std::map<std::string, std::string>& sent();
    /// Uploads what is due (or drops it as `Off` when `enabled` is false); true when a due job was handled.
    bool tick(std::uint64_t now, bool enabled);
    /// The earliest due time of the queued jobs.
    [[nodiscard]] std::optional<std::uint64_t> next_due() const;
    void tell(const std::string& id, Kind kind, std::uint64_t now, std::optional<std::string> note = std::nullopt);
    /// Writes the state file (through a temporary file renamed over it); failures are ignored.
    void persist();
    /// The project was deleted from the account: its upload record and job are dropped and it stays off the account
    /// (told as `Removed`, kept in the state file) until `back_up`.
    void forget_project(const std::string& id, std::uint64_t now);
    /// The person backs a project deleted from the account up again: it is queued at once.
    void back_up(const std::string& id, std::uint64_t now);
    /// The projects kept off the account since they were deleted from it.
    [[nodiscard]] const std::set<std::string>& removed();
    /// A job for the project due at `due`, with no attempts, replacing any it had.
    void queue(const std::string& id, std::uint64_t due);
    /// Forgets every upload and status and writes the state file.
    void reset();

    void set_listener(Listener listener) { on_status_ = std::move(listener); }
    [[nodiscard]] bool stopped() const { return stopped_; }
    [[nodiscard]] const std::map<std::string, Job>& jobs() const { return jobs_; }
    [[nodiscard]] const std::map<std::string, CloudStatus>& statuses() const { return statuses_; }

  private:
    void read_state();

    CloudApi api_;
    std::filesystem::path state_path_;
    Loader load_project_;
    std::map<std::string, std::string> sent_;
    std::set<std::string> removed_;
    bool sent_read_ = false;
    std::map<std::string, Job> jobs_;
    std::map<std::string, CloudStatus> statuses_;
    Listener on_status_;
    bool stopped_ = false;
};

/// The state file's digests: "projects" of a `{"v":1,"projects":{…}}` text, members that are not texts skipped;
/// empty for anything unreadable.
[[nodiscard]] std::map<std::string, std::string> state_of(std::string_view text);
/// The state file's projects deleted from the account: the texts of its "removed" list; empty for anything else.
[[nodiscard]] std::set<std::string> removed_of(std::string_view text);

}  // namespace kavro_net::cloud
