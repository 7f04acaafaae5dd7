/*
 * Runs the cloud dialog's account calls away from the drawing thread and words the dates and facts
 * its rows show. `run` starts a job and returns a `Receiver`, which the dialog polls with
 * `try_take` until a `Done` is there. `load`, `remove` and `restore` are the jobs, and they report
 * failure inside the `Done` they return. The `Receiver` is the meeting point of the two threads,
 * and its mutex guards the one slot.
 */
#include "kavro_editor/cloud/dialog.h"
#include "kavro_core/format.h"

#include <cmath>
#include <ctime>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "kavro_core/utc.h"
#include "kavro_editor/cloud/hub.h"
#include "kavro_editor/editor/edit/project_store.h"

namespace kavro_editor::cloud::dialog {

std::optional<Done> Receiver::try_take() {
    // The exchange empties the slot while the lock is held, so a result is handed out once and
    // later calls get nothing until the next `put`.
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, std::nullopt);
}

void Receiver::put(Done done) {
    const std::lock_guard lock(mutex_);
    done_ = std::move(done);
}

Done load_failed() { return Loaded{std::string(READ_FAILED)}; }
Done remove_failed() {
    // Both alternatives are strings, so only the index tells them apart: 0 carries the deleted
    // project's id, 1 an error message.
    return Deleted{std::variant<std::string, std::string>(std::in_place_index<1>, std::string(READ_FAILED))};
}
Done restore_failed() { return Restored{std::string(RESTORE_FAILED)}; }

// With `inline_calls` the job is finished before this returns. Otherwise a detached thread runs
// it, and its own share of the receiver keeps the slot alive if the dialog has gone. Jobs must
// return their failures: an exception leaving that thread would end the program.
std::shared_ptr<Receiver> run(std::function<Done()> job, Done no_thread, bool inline_calls) {
    auto receiver = std::make_shared<Receiver>();
    if (inline_calls) {
        receiver->put(job());
        return receiver;
    }
    try {
        std::thread([receiver, job = std::move(job)] { receiver->put(job()); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the job is answered as the failure its kind would show.
        receiver->put(std::move(no_thread));
    }
    return receiver;
}

Done load(const std::shared_ptr<kavro_net::library::LibraryApi>& api) {
    const kavro_net::cloud::CloudApi client(api);
    auto list = client.list_projects();
    if (!list) return Loaded{std::string(READ_FAILED)};
    Listing listing{std::move(*list), std::nullopt};
    // Usage is an extra: if this second request fails, the list is still returned, just without
    // the figures.
    if (auto usage = client.usage()) listing.usage = std::make_pair(usage->used, usage->limit);
    return Loaded{std::move(listing)};
}

Done remove(const std::shared_ptr<kavro_net::library::LibraryApi>& api, const std::string& id) {
    auto gone = kavro_net::cloud::CloudApi(api).delete_project(id);
    if (!gone) return Deleted{std::variant<std::string, std::string>(std::in_place_index<1>, gone.error().message)};
    return Deleted{std::variant<std::string, std::string>(std::in_place_index<0>, id)};
}

Done restore(const std::shared_ptr<kavro_net::library::LibraryApi>& api,
             const std::shared_ptr<editor::edit::ProjectStore>& store, const std::string& id,
             const std::vector<std::filesystem::path>& places, kavro_core::store::RestoreAs as) {
    auto got = kavro_net::cloud::CloudApi(api).get_project(id);
    if (!got) return Restored{got.error().message};
    // The reply may wrap the project in a "project" member or be the project itself. The pointer
    // looks into `got`, which must stay alive until the end.
    const kavro_core::json::Value* project = &*got;
    if (const auto* o = got->if_object()) {
        if (const auto* inner = o->if_contains("project")) project = inner;
    }
    auto made = store->restore_from_account(*project, as);
    if (!made) return Restored{made.error().message};
    if (made->here) return Restored{std::move(*made)};
    // The account keeps no media files: they come from another copy of the project here, under its own id.
    std::string own_id;
    // The id in the account's document can differ from `made->id`, the folder being filled, so it
    // is read separately. It stays empty if missing or not a string.
    if (const auto* o = project->if_object()) {
        if (const auto* pid = o->if_contains("id"); pid != nullptr && pid->is_string()) own_id = pid->get_string();
    }
    std::vector<std::filesystem::path> from = places;
    // The store's own root goes last, after the places the caller gave.
    from.push_back(store->root());
    auto media = kavro_core::store::restored_media::bring_in(store->root() / made->id, own_id, from);
    return Restored{std::move(*made), std::move(media)};
}

namespace {

std::string local_time(std::string_view rfc3339, const char* format) {
    const auto at = kavro_core::utc::parse_rfc3339(rfc3339);
    if (!at) return {};
    const std::time_t t = std::chrono::system_clock::to_time_t(*at);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    char out[64];
    const std::size_t n = std::strftime(out, sizeof out, format, &local);
    // `strftime` returns 0 when the text doesn't fit, which gives an empty string, as an
    // unreadable time does. The zone is the computer's: 23:30 UTC on March 5 is March 6 two hours
    // east.
    return std::string(out, n);
}

}  // namespace

std::string day(std::string_view rfc3339) { return local_time(rfc3339, "%b %-d, %Y"); }

std::string day_and_time(std::string_view rfc3339) { return local_time(rfc3339, "%b %-d, %Y, %H:%M"); }

// Joins date, length and size with dots, leaving out the length when it is zero. `Alike::Yes` adds
// hour and minute, which separates copies updated on the same day.
std::string facts(const kavro_net::cloud::CloudProject& project, Alike alike) {
    std::string line = alike == Alike::Yes ? day_and_time(project.updated_at) : day(project.updated_at);
    if (project.duration > 0) {
        line += "  \u00b7  " + kavro_core::format::length_text(project.duration);
    }
    line += "  \u00b7  " + amount_words(project.size);
    return line;
}

}  // namespace kavro_editor::cloud::dialog
