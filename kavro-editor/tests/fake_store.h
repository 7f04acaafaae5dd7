/*
 * Keeps projects, trash, documents and versions in memory so the application can run against a
 * ProjectStore without a real one behind it. Creating, importing, duplicating and restoring put a
 * row at the front of one vector, and trashing moves rows to a second; open, save and the version
 * calls work on maps keyed by id. One mutex serves the rows and the thread logs, while a second,
 * with a condition variable, lets a test stall list and open. Tests set public fields to make
 * calls fail, and read others to see what was done and on which thread.
 */
#pragma once
// An in-memory project store and shelf for driving the home screen in tests.

#include <fmt/format.h>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "kavro_core/history.h"
#include "kavro_core/store.h"
#include "kavro_editor/app/project_store.h"

namespace fakes {

using namespace kavro_editor::app;

// m_ is not recursive: a method that holds it must not call add, trash_rows or anything else that
// locks it, or the thread deadlocks on itself.
class Store final : public ProjectStore {
  public:
    // The root is joined with ids to form the paths in answers; the store itself does not open it,
    // so the default need not exist.
    explicit Store(std::filesystem::path root = "/nonexistent/projects") : root_(std::move(root)) {}

    /// Adds a listed own-footage project edited at the given stamp.
    Summary& add(std::string id, std::string name, std::string edited) {
        std::lock_guard lock(m_);
        Summary s;
        s.id = std::move(id);
        s.name = std::move(name);
        // Copied here and moved on the next line; in the other order created_at would get a
        // moved-from string.
        s.created_at = edited;
        s.updated_at = std::move(edited);
        s.own = true;
        s.clips = 0;
        // New rows go to the front, so among equal stamps the stable sort in list puts the latest
        // addition first.
        projects_.insert(projects_.begin(), s);
        // Points into projects_, so a later insertion or removal can invalidate it. Set extra
        // fields at once, as create_own_at does.
        return projects_.front();
    }
    std::vector<Trashed> trash_rows() {
        std::lock_guard lock(m_);
        return trash_;
    }
    // One-shot: take_failure hands it to the next call that consults it. Calls such as rename,
    // restore and save do not, and leave it set.
    std::optional<StoreError> fail_next;
    // Counts listings that got past the gate; one that is still held is not in it yet.
    int lists = 0;

    /// Holds every listing until `release_lists`, as a slow or stuck disk would.
    void hold_lists() {
        std::lock_guard lock(gate_m_);
        held_ = true;
    }
    void release_lists() {
        {
            std::lock_guard lock(gate_m_);
            held_ = false;
        }
        // Listings and openings wait on the same condition variable. A woken thread checks its own
        // flag again, so releasing listings does not let held openings through.
        gate_.notify_all();
    }

    /// Holds every opening until `release_opens`, as a slow disk or a large project would.
    void hold_opens() {
        std::lock_guard lock(gate_m_);
        opens_held_ = true;
    }
    void release_opens() {
        {
            std::lock_guard lock(gate_m_);
            opens_held_ = false;
        }
        gate_.notify_all();
    }

    const std::filesystem::path& root() const override { return root_; }
    std::vector<Summary> list() override {
        {
            // The wait is over before m_ is taken. Waiting with m_ held would also block add,
            // rename and the other calls a test makes while the disk is "slow".
            std::unique_lock gate(gate_m_);
            gate_.wait(gate, [&] { return !held_; });
        }
        std::lock_guard lock(m_);
        ++lists;
        listers.push_back(std::this_thread::get_id());
        auto out = projects_;
        // Stamps of one fixed-width form compare as text in time order, so 10:02 is listed before
        // 10:01. The sort works on the copy; projects_ keeps its insertion order.
        std::stable_sort(out.begin(), out.end(),
                         [](const Summary& a, const Summary& b) { return a.updated_at > b.updated_at; });
        return out;
    }
    std::vector<std::string> glance(std::string_view) override {
        std::lock_guard lock(m_);
        // The answer has no pictures in it; what a test can check is the thread noted here.
        glancers.push_back(std::this_thread::get_id());
        return {};
    }
    /// The threads the projects were listed on, the threads their preview pictures were read on, and the threads
    /// of the changes (rename, trash, restore, delete forever, empty the trash), attempted or made.
    std::vector<std::thread::id> listers;
    std::vector<std::thread::id> glancers;
    std::vector<std::thread::id> changers;
    /// A copy of `threads` taken under the store's lock (jobs may be adding to it).
    std::vector<std::thread::id> threads_of(const std::vector<std::thread::id>& threads) {
        // The vector comes in by reference so that the copy is made after the lock is held; a
        // by-value parameter would be copied before it.
        std::lock_guard lock(m_);
        return threads;
    }
    StoreResult<NewProject> create_own_at(std::string_view name, std::optional<std::string_view> frame,
                                          std::optional<double>) override {
        // Taken first, so a failed creation uses up no id and leaves neither a document nor a row.
        if (auto e = take_failure()) {
            return tl::make_unexpected(*e);
        }
        // Ids run p1, p2 and so on, from one counter shared with duplicate, import_package and
        // restore_from_account. Ids a test passes to add should stay out of that series.
        const std::string id = fmt::format("p{}", ++made_);
        documents[id] = kavro_core::store::empty_own_project(id, name, kavro_core::utc::system_clock()(), frame);
        Summary& s = add(id, std::string(name), stamp());
        // s is the stored row and not a copy, so what is set here shows in the next listing.
        if (frame) {
            s.frame = std::string(*frame);
        } else {
            s.frame_original = true;
        }
        return NewProject{id, std::string(name), root_ / id};
    }
    StoreResult<void> rename(std::string_view id, std::string_view name) override {
        std::lock_guard lock(m_);
        changers.push_back(std::this_thread::get_id());
        for (auto& s : projects_) {
            if (s.id == id) {
                s.name = std::string(name);
                // A rename counts as an edit: the fresh stamp moves the project in the next
                // listing.
                s.updated_at = stamp();
                return {};
            }
        }
        return tl::make_unexpected(StoreError{"project-missing", "The project folder was moved or deleted."});
    }
    std::string day_name(std::chrono::year_month_day, std::span<const std::string> existing) override {
        // The date is ignored, so names do not depend on the day the tests run. With "0305" and
        // "0305 (1)" existing, the loop tries both, then stops at "0305 (2)".
        std::string name = "0305";
        for (int n = 1; std::find(existing.begin(), existing.end(), name) != existing.end(); ++n) {
            name = fmt::format("0305 ({})", n);
        }
        return name;
    }
    kavro_os::FolderSize folder_size(std::string_view) override { return {2'500'000, {}}; }
    std::optional<DiskSpace> disk_space() override { return DiskSpace{40'000'000'000, 100'000'000'000}; }
    StoreResult<void> trash(std::span<const std::string> ids) override {
        {
            std::lock_guard lock(m_);
            // Noted before the failure is taken, so attempts that fail are in changers too.
            changers.push_back(std::this_thread::get_id());
        }
        if (auto e = take_failure()) {
            return tl::make_unexpected(*e);
        }
        std::lock_guard lock(m_);
        // Ids are moved one by one: at a missing id the call ends with an error, and those before
        // it are already in the trash.
        for (const auto& id : ids) {
            const auto it = std::find_if(projects_.begin(), projects_.end(), [&](auto& s) { return s.id == id; });
            if (it == projects_.end()) {
                return tl::make_unexpected(
                    StoreError{"project-missing", "That project is gone or can\u2019t be read."});
            }
            // The row must be built before the erase below, which invalidates it. The 2'500'000
            // repeats the figure folder_size answers, so change both together.
            trash_.insert(trash_.begin(), Trashed{it->id, it->name, "2025-03-05T10:00:00.000Z", std::nullopt, 30,
                                                  2'500'000, it->duration});
            projects_.erase(it);
        }
        return {};
    }
    std::vector<Trashed> trash_list() override { return trash_rows(); }
    StoreResult<void> restore(std::span<const std::string> ids) override {
        std::lock_guard lock(m_);
        changers.push_back(std::this_thread::get_id());
        for (const auto& id : ids) {
            // Looked up among the listed projects first, so an id given twice in one call meets
            // its own first restoration here and gets project-exists.
            if (std::any_of(projects_.begin(), projects_.end(), [&](auto& s) { return s.id == id; })) {
                return tl::make_unexpected(StoreError{
                    "project-exists", "A project with this name is already there \u2014 rename or delete it first."});
            }
            const auto it = std::find_if(trash_.begin(), trash_.end(), [&](auto& t) { return t.id == id; });
            if (it == trash_.end()) {
                return tl::make_unexpected(
                    StoreError{"project-missing", "That project is gone or can\u2019t be read."});
            }
            Summary s;
            s.id = it->id;
            s.name = it->name;
            s.updated_at = stamp();
            s.own = true;
            projects_.insert(projects_.begin(), s);
            trash_.erase(it);
        }
        return {};
    }
    StoreResult<void> check_ids(std::span<const std::string> ids) override {
        // From 1 to 500 ids pass. They are only counted, not looked up.
        if (ids.empty() || ids.size() > 500) {
            return tl::make_unexpected(StoreError{"invalid-project", "Pick a project."});
        }
        return {};
    }
    void gone(std::string_view id) override {
        std::lock_guard lock(m_);
        changers.push_back(std::this_thread::get_id());
        // An id that is not in the trash removes nothing and is no error; the call is noted all
        // the same.
        std::erase_if(trash_, [&](const Trashed& t) { return t.id == id; });
    }
    StoreResult<void> empty_trash() override {
        std::lock_guard lock(m_);
        changers.push_back(std::this_thread::get_id());
        trash_.clear();
        return {};
    }
    StoreResult<Duplicated> duplicate(std::string_view id) override {
        std::string name;
        {
            // Held just long enough to copy the name: add below locks m_ again and would deadlock
            // inside this block.
            std::lock_guard lock(m_);
            const auto it = std::find_if(projects_.begin(), projects_.end(), [&](auto& s) { return s.id == id; });
            if (it == projects_.end()) {
                return tl::make_unexpected(
                    StoreError{"project-missing", "That project is gone or can\u2019t be read."});
            }
            name = it->name + " (1)";
        }
        const std::string copy = fmt::format("p{}", ++made_);
        add(copy, name, stamp());
        return Duplicated{copy, name, root_ / copy};
    }

    // Packages: exports are only recorded; an import lists a project named after the file.
    std::vector<std::pair<std::string, std::filesystem::path>> exported;
    StoreResult<void> export_package(std::string_view id, const std::filesystem::path& destination) override {
        // A failed export leaves before the recording, so exported holds only those that were
        // answered with success.
        if (auto e = take_failure()) {
            return tl::make_unexpected(*e);
        }
        std::lock_guard lock(m_);
        exported.emplace_back(std::string(id), destination);
        return {};
    }
    StoreResult<std::string> import_package(const std::filesystem::path& package) override {
        if (auto e = take_failure()) {
            return tl::make_unexpected(*e);
        }
        const std::string id = fmt::format("p{}", ++made_);
        // stem drops only the last extension: "Trip.v2.zip" gives a project named "Trip.v2".
        const std::string name = package.stem().string();
        documents[id] = kavro_core::store::empty_own_project(id, name, kavro_core::utc::system_clock()(), "16:9");
        add(id, name, stamp());
        return id;
    }

    // A restored project keeps its own id; the one here is answered, unless a copy is asked for.
    StoreResult<kavro_core::store::Restored> restore_from_account(const kavro_core::json::Value& document,
                                                                  kavro_core::store::RestoreAs as) override {
        if (auto e = take_failure()) {
            return tl::make_unexpected(*e);
        }
        // A document that is not an object, or lacks these fields, is not refused: without an id
        // it gets a new one, without a name it becomes "Untitled".
        const auto* o = document.if_object();
        const auto own = o ? kavro_core::json::str_of(*o, "id") : std::nullopt;
        const auto name = o ? kavro_core::json::str_of(*o, "name") : std::nullopt;
        std::string id(own.value_or(""));
        // An empty id counts as taken, which makes the code below give out a new one.
        bool taken = id.empty();
        {
            std::lock_guard lock(m_);
            taken = taken || std::any_of(projects_.begin(), projects_.end(), [&](const auto& p) { return p.id == id; });
        }
        std::string called(name.value_or("Untitled"));
        // Already listed and no copy wanted: the answer names that project, and no row or document
        // is changed.
        if (taken && !id.empty() && as == kavro_core::store::RestoreAs::Own) {
            return kavro_core::store::Restored{id, called, false, true};
        }
        if (as == kavro_core::store::RestoreAs::Copy) called += " (copy)";
        // Asked for as a copy while p1 is listed, a document with id p1 goes under the next free
        // number, say p2. If p1 is not listed it keeps p1, and just the name gets " (copy)".
        if (taken) id = fmt::format("p{}", ++made_);
        documents[id] = document;
        add(id, called, stamp());
        return kavro_core::store::Restored{id, called, taken};
    }

    // Opening and saving: documents kept in memory by project id; versions kept by id, newest last.
    std::map<std::string, kavro_core::json::Value> documents;
    std::vector<std::vector<std::string>> recorded;
    std::map<std::string, kavro_core::json::Value> version_documents;
    std::vector<std::string> marked_current;
    // Unlike fail_next this is not used up: saves are refused until the test resets it.
    std::optional<StoreError> refuse_save;
    int saves = 0;
    /// The threads saves and versions were written on.
    std::vector<std::thread::id> writers;

    /// The threads projects were opened on.
    std::vector<std::thread::id> openers;

    StoreResult<Opened> open(std::string_view id) override {
        {
            std::unique_lock gate(gate_m_);
            gate_.wait(gate, [&] { return !opens_held_; });
        }
        std::lock_guard lock(m_);
        // Noted before the lookup, so openings that fail are in openers too.
        openers.push_back(std::this_thread::get_id());
        const auto it = documents.find(std::string(id));
        if (it == documents.end()) {
            return tl::make_unexpected(StoreError{"project-not-found", "That project no longer exists."});
        }
        // Checked at each opening, so a test can put a broken document into documents and get
        // project-invalid with the validator's own message.
        auto valid = kavro_core::validate::validate(it->second);
        if (!valid) {
            return tl::make_unexpected(StoreError{"project-invalid", valid.error().message});
        }
        return std::move(*valid);
    }
    StoreResult<void> save(std::string_view id, const kavro_core::json::Value& document) override {
        std::lock_guard lock(m_);
        if (refuse_save) {
            return tl::make_unexpected(*refuse_save);
        }
        // An id without a document is not refused; its entry is made here. The row's stamp stays
        // as it was.
        documents[std::string(id)] = document;
        // Counted after the refusal, so a refused save shows in neither saves nor writers.
        ++saves;
        writers.push_back(std::this_thread::get_id());
        return {};
    }
    std::vector<Version> versions(const std::filesystem::path&) override { return {}; }
    /// Versions are also recorded in the project folder's own history, with the ids and files the application's
    /// store gives them, for what reads that folder (the voiceovers kept with versions).
    bool history_on_disk = false;
    std::optional<Version> record(const std::filesystem::path& folder, const std::vector<std::string>& labels,
                                  const kavro_core::json::Value& document,
                                  std::chrono::system_clock::time_point at) override {
        std::lock_guard lock(m_);
        // Noted before the history is written, so a version the disk refuses is still in recorded
        // and writers.
        recorded.push_back(labels);
        writers.push_back(std::this_thread::get_id());
        if (history_on_disk) {
            const auto step = kavro_core::history::record(folder, labels, document, at);
            if (!step) return std::nullopt;
            // Kept under the id the history gave, so read_version finds it in memory in both
            // modes.
            version_documents[step->id] = document;
            return Version{step->id, step->at, step->labels};
        }
        // recorded already includes this version, so the first id is v1.
        const std::string id = fmt::format("v{}", recorded.size());
        version_documents[id] = document;
        return Version{id, "2025-03-05T10:00:00.000Z", labels};
    }
    std::optional<std::string> current_version(const std::filesystem::path&) override { return std::nullopt; }
    /// The threads saved versions were read on.
    std::vector<std::thread::id> readers;
    std::optional<kavro_core::json::Value> read_version(const std::filesystem::path&, std::string_view id) override {
        std::lock_guard lock(m_);
        readers.push_back(std::this_thread::get_id());
        const auto it = version_documents.find(std::string(id));
        return it != version_documents.end() ? std::optional(it->second) : std::nullopt;
    }
    kavro_core::restore_points::Points restore_points(const std::filesystem::path&) override { return {}; }
    std::optional<kavro_core::json::Value> read_restore_point(const std::filesystem::path&, std::string_view) override {
        return std::nullopt;
    }
    bool set_current(const std::filesystem::path&, std::string_view id) override {
        std::lock_guard lock(m_);
        // The id is not compared with the recorded versions; calls are kept in order, repeats
        // included.
        marked_current.emplace_back(id);
        return true;
    }

    // Media: this store keeps no files, so every file is refused (tests of importing use the real store).
    StoreResult<ImportReport> import_files(std::string_view, const std::vector<std::filesystem::path>&,
                                           double) override {
        return tl::make_unexpected(StoreError{"not-kept", "This store keeps no media."});
    }
    ReadFiles read_files(std::string_view, const std::vector<std::filesystem::path>& paths, std::size_t,
                         kavro_media::import::Placement) override {
        ReadFiles read;
        for (const auto& p : paths) {
            // Where import_files fails as a whole, this call returns normally with one refusal per
            // path, under the bare file name.
            read.failed.push_back({p.filename().string(), "This store keeps no media."});
        }
        return read;
    }

  private:
    std::optional<StoreError> take_failure() {
        // Copied out before the reset, so the error is served once and the next call goes through.
        auto e = fail_next;
        fail_next.reset();
        return e;
    }
    // Later edits get later stamps.
    std::string stamp() { return fmt::format("2025-03-05T10:{:02}:00.000Z", ++clock_ % 60); }

    std::mutex m_;
    // No method holds this and m_ at the same time, so there is no locking order between them to
    // keep.
    std::mutex gate_m_;
    std::condition_variable gate_;
    bool held_ = false;
    bool opens_held_ = false;
    std::filesystem::path root_;
    std::vector<Summary> projects_;
    std::vector<Trashed> trash_;
    int made_ = 0;
    int clock_ = 0;
};

}  // namespace fakes
