/*
 * Uploads queued projects and keeps a small state file of what the account already holds. Each job
 * has a due time; tick takes the due ones in order, loads the project, compares its content digest
 * with the one last sent and uploads when they differ. The outcome drops the job, puts it off for
 * a retry, or stops the sync when the sign-in is refused. The digests sent and the ids removed are
 * saved together and loaded on first use, so code that touches them calls read_state first.
 */
#include "kavro_net/cloud.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "kavro_core/json.h"
#include "kavro_core/media_list.h"
#include "kavro_os/fs.h"

namespace kavro_net::cloud {

namespace json = kavro_core::json;

// ---- CloudSync --------------------------------------------------------------------------------------------------

std::map<std::string, std::string> state_of(std::string_view text) {
    // Text that doesn't parse or has no projects object gives an empty map, so tick finds no
    // digest to match and uploads again. An entry whose value isn't a string is skipped without
    // losing the others.
    std::map<std::string, std::string> out;
    auto parsed = json::parse(text, json::Bounds{64u << 20, 0});
    if (!parsed) return out;
    const json::Object* o = parsed->if_object();
    const Value* projects = o ? o->if_contains("projects") : nullptr;
    const json::Object* map = projects ? projects->if_object() : nullptr;
    if (map == nullptr) return out;
    for (const auto& [id, digest] : *map) {
        if (const auto* s = digest.if_string()) out.emplace(std::string(id), std::string(*s));
    }
    return out;
}

// Parsed apart from the digests: persist leaves the list out when it is empty, so its absence is
// normal and gives an empty set.
std::set<std::string> removed_of(std::string_view text) {
    std::set<std::string> out;
    auto parsed = json::parse(text, json::Bounds{64u << 20, 0});
    if (!parsed) return out;
    const json::Object* o = parsed->if_object();
    const Value* removed = o ? o->if_contains("removed") : nullptr;
    const json::Array* list = removed ? removed->if_array() : nullptr;
    if (list == nullptr) return out;
    for (const auto& id : *list) {
        if (const auto* s = id.if_string()) out.emplace(*s);
    }
    return out;
}

CloudSync::CloudSync(CloudApi api, std::filesystem::path state_path, Loader load_project)
    : api_(std::move(api)), state_path_(std::move(state_path)), load_project_(std::move(load_project)) {}

void CloudSync::read_state() {
    // The flag is set before the read, so a missing file is tried once and a later call can't
    // overwrite changes already made in memory.
    if (sent_read_) return;
    sent_read_ = true;
    if (auto text = kavro_os::read_all(state_path_, 64ull << 20)) {
        sent_ = state_of(*text);
        removed_ = removed_of(*text);
    }
}

const std::set<std::string>& CloudSync::removed() {
    read_state();
    return removed_;
}

const std::map<std::string, std::string>& CloudSync::sent() {
    read_state();
    return sent_;
}

// The callback runs before the status is stored because the store moves it; the other order would
// hand the callback an emptied note.
void CloudSync::tell(const std::string& id, Kind kind, std::uint64_t now, std::optional<std::string> note) {
    CloudStatus status{kind, now, std::move(note)};
    if (on_status_) on_status_(id, status);
    statuses_[id] = std::move(status);
}

void CloudSync::persist() {
    // Without this load, a write early in the run would replace the file with just what is in
    // memory and lose the older digests and removals.
    read_state();
    json::Object projects;
    for (const auto& [id, digest] : sent_) projects.emplace(id, std::string_view(digest));
    json::Object state;
    state.emplace("v", 1);
    state.emplace("projects", std::move(projects));
    if (!removed_.empty()) {
        json::Array removed;
        for (const auto& id : removed_) removed.emplace_back(std::string_view(id));
        state.emplace("removed", std::move(removed));
    }
    const std::string text = json::to_text(Value(std::move(state)));
    std::error_code ec;
    std::filesystem::create_directories(state_path_.parent_path(), ec);
    // The text goes to a sibling file that is then renamed over the real one, so a write that
    // fails halfway leaves the old state in place.
    std::filesystem::path temp = state_path_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered bytes may reach the disk only at close, so the stream is tested again before
        // the rename.
        out.close();
        if (!out) return;
    }
    std::filesystem::rename(temp, state_path_, ec);
}

void CloudSync::forget_project(const std::string& id, std::uint64_t now) {
    read_state();
    // Dropping the digest makes a later back_up upload again even if the content is the same; the
    // entry in removed_ makes tick turn away jobs queued in the meantime.
    sent_.erase(id);
    jobs_.erase(id);
    removed_.insert(id);
    persist();
    tell(id, Kind::Removed, now);
}

void CloudSync::back_up(const std::string& id, std::uint64_t now) {
    read_state();
    if (removed_.erase(id) > 0) persist();
    statuses_.erase(id);
    queue(id, now);
}

// One job per id: queueing again replaces the due time and sets the attempts back to zero, so
// repeated edits move the upload instead of piling up.
void CloudSync::queue(const std::string& id, std::uint64_t due) { jobs_[id] = Job{due, 0}; }

void CloudSync::reset() {
    // What the person deleted from the account stays deleted through a sign-out: only the upload record goes.
    read_state();
    sent_.clear();
    statuses_.clear();
    persist();
}

std::optional<std::uint64_t> CloudSync::next_due() const {
    std::optional<std::uint64_t> first;
    for (const auto& [id, job] : jobs_) {
        if (!first || job.due < *first) first = job.due;
    }
    return first;
}

bool CloudSync::tick(std::uint64_t now, bool enabled) {
    if (stopped_) return false;
    // Due ids are copied out first because the loops below erase from jobs_ while they run.
    std::vector<std::pair<std::uint64_t, std::string>> due;
    for (const auto& [id, job] : jobs_) {
        if (job.due <= now) due.emplace_back(job.due, id);
    }
    if (due.empty()) return false;
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // With sync off, due jobs are dropped rather than kept, so turning it on later uploads nothing
    // until a project is queued again.
    if (!enabled) {
        for (const auto& [when, id] : due) {
            if (stopped_) break;
            jobs_.erase(id);
            tell(id, Kind::Off, now);
        }
        return true;
    }
    for (const auto& [when, id] : due) {
        if (stopped_) break;
        read_state();
        // queue doesn't look at removed_, so this is where an edit is kept from bringing a deleted
        // project back; back_up lifts the mark.
        if (removed_.contains(id)) {
            jobs_.erase(id);
            tell(id, Kind::Removed, now);
            continue;
        }
        if (!usable_id(id)) {
            jobs_.erase(id);
            tell(id, Kind::Failed, now, std::string(UNUSABLE_ID_TEXT));
            continue;
        }
        std::optional<Value> project = load_project_ ? load_project_(id) : std::nullopt;
        if (!project) {
            jobs_.erase(id);
            continue;
        }
        Value media = kavro_core::media_list::media_list(*project);
        const std::string digest = content_digest(*project, media);
        read_state();
        if (const auto it = sent_.find(id); it != sent_.end() && it->second == digest) {
            jobs_.erase(id);
            tell(id, Kind::Saved, now);
            continue;
        }
        tell(id, Kind::Saving, now);
        auto put = api_.put_project(*project, media);
        if (put) {
            jobs_.erase(id);
            // Recorded only after the upload succeeded, and saved at once so that a restart
            // doesn't send the same content again.
            sent_[id] = digest;
            persist();
            tell(id, Kind::Saved, now);
            continue;
        }
        const std::string& code = put.error().code;
        if (code == "offline" || code == "stalled" || code == "timeout" || code == "too_many_requests" ||
            code == "server_error") {
            // The job stays queued. Attempts go up before the delay is worked out, so a first
            // failure is due at now + retry_delay(1).
            Job& job = jobs_[id];
            job.attempts += 1;
            job.due = now + retry_delay(job.attempts);
            tell(id, Kind::WillRetry, now, put.error().message);
        } else if (code == "unauthorized" || code == "mfa_required") {
            // This ends the whole sync, not just this project: the loop breaks at the next id,
            // later ticks return false, and the job stays in jobs_.
            stopped_ = true;
            tell(id, Kind::NotSignedIn, now);
        } else if (code == "storage_full") {
            jobs_.erase(id);
            tell(id, Kind::Full, now);
        } else {
            jobs_.erase(id);
            tell(id, Kind::Failed, now, put.error().message);
        }
    }
    return true;
}

}  // namespace kavro_net::cloud
