/*
 * Runs the library as a background service and is how the rest of the program reaches it. Calls on
 * the hub put jobs into a channel; one detached thread runs run_service(), which takes them and
 * writes marks, the index and the online flag into a Shared that both sides hold. Until start()
 * has filled the slot, and again after stop(), calls that need the service do nothing or return an
 * empty answer. The record of uses, the account name and the live library belong to the hub's
 * parts, so they work without a service.
 */
#include "kavro_editor/library/hub.h"

#include <pthread.h>

#include <cctype>
#include <thread>

#include "kavro_editor/library/worker.h"

namespace kavro_editor::library {

// Covers a service dropped without stop(). The flag ends long work between its steps, and the Stop
// job wakes a worker that is waiting on the channel.
Service::~Service() {
    if (stopped_) return;
    shared_->quitting.store(true);
    send(Stop{});
}

void Shared::end() {
    std::vector<std::shared_ptr<kavro_core::work::Channel<Heard>>> left;
    {
        std::lock_guard lock(end_mutex_);
        // Set in the same locked section that empties the list, so a listener is either in the
        // list taken here or finds ended_ set in listening(). None falls between the two.
        ended_ = true;
        left.swap(listeners_);
    }
    // A listen queued behind the request the service was in when it stopped is never taken: its listener hears
    // that the service is gone instead of waiting on.
    for (const auto& answer : left) (void)answer->send(tl::make_unexpected(kavro_net::library::LibError::Offline));
    end_cv_.notify_all();
}

// Must be called before the Listen job is sent. If the service has already ended, the answer is
// sent here at once, since nobody would take the job.
void Shared::listening(const std::shared_ptr<kavro_core::work::Channel<Heard>>& answer) {
    {
        std::lock_guard lock(end_mutex_);
        if (!ended_) {
            listeners_.push_back(answer);
            return;
        }
    }
    (void)answer->send(tl::make_unexpected(kavro_net::library::LibError::Offline));
}

void Shared::answer(const std::shared_ptr<kavro_core::work::Channel<Heard>>& answer, Heard heard) {
    {
        std::lock_guard lock(end_mutex_);
        // Taken off the list before it is answered, so that a later end() does not answer the same
        // channel again.
        std::erase(listeners_, answer);
    }
    (void)answer->send(std::move(heard));
}

bool Shared::wait_ended(std::chrono::milliseconds within) const {
    std::unique_lock lock(end_mutex_);
    // The condition also covers a service that ended before the call: that returns true at once.
    // False means the time ran out first.
    return end_cv_.wait_for(lock, within, [&] { return ended_; });
}

// The worker holds this view instead of the hub itself. With the real slot, the running thread
// would keep its own Service alive, and ~Service could not run to stop it. The view still shares
// the parts, so logging, uses and the live library are the same.
LibraryHub LibraryHub::without_service() const {
    LibraryHub view = *this;
    view.slot_ = std::make_shared<Slot>();
    return view;
}

void Service::send(Job job) {
    // Worked out before the job is moved away. Stop is left out because run_service() leaves its
    // loop on Stop without counting down.
    const bool counted = !std::holds_alternative<Stop>(job);
    // Counted before sending, since the worker may take the job and count down at once. A refused
    // send takes the count back.
    if (counted) shared_->queued_jobs.fetch_add(1);
    if (!jobs_->send(std::move(job)) && counted) shared_->queued_jobs.fetch_sub(1);
}

LibraryHub::LibraryHub() : parts_(std::make_shared<Parts>()) { parts_->live = std::make_shared<live::LiveLibrary>(); }

LibraryHub::LibraryHub(std::shared_ptr<live::LiveLibrary> live, std::filesystem::path data_folder, Installer install,
                       Log log)
    : parts_(std::make_shared<Parts>()) {
    parts_->data_folder = std::move(data_folder);
    // Built from the stored folder because the parameter has been moved from by now.
    parts_->uses_file = parts_->data_folder / kavro_core::library_uses::USES_FILE;
    // A missing live library is replaced by a new one, so the pointer can be used elsewhere
    // without a check.
    parts_->live = live ? std::move(live) : std::make_shared<live::LiveLibrary>();
    parts_->install = std::move(install);
    parts_->log = std::move(log);
    parts_->uses = kavro_core::library_uses::Uses::load(parts_->uses_file);
}

// Hands out a shared copy, so a caller can finish with the service even if stop() empties the slot
// meanwhile.
std::shared_ptr<Service> LibraryHub::service() const {
    std::lock_guard lock(slot_->mutex);
    return slot_->service;
}

// The slot stays locked throughout, so two callers cannot start two threads. A second start is
// ignored while a service is in the slot.
void LibraryHub::start(std::shared_ptr<kavro_net::library::LibraryApi> api, Repaint repaint, StartOptions options) {
    std::lock_guard lock(slot_->mutex);
    if (slot_->service) return;
    auto pacer = options.pacer ? options.pacer : kavro_net::library::Pacer::system();
    auto client = std::make_shared<kavro_net::library::KeptLibrary>(parts_->data_folder / "library", std::move(api),
                                                                    std::move(pacer));
    auto shared = std::make_shared<Shared>();
    auto jobs = std::make_shared<kavro_core::work::Channel<Job>>();
    auto worker =
        std::make_shared<Worker>(std::move(client), without_service(), options.picture_gap, shared, std::move(repaint));
    try {
        std::thread thread([worker, jobs, shared]() mutable {
            pthread_setname_np(pthread_self(), "kavro-library");
            run_service(*worker, *jobs);
            jobs->stop();
            // The client (and with it the account's connections) goes before the end is said.
            worker.reset();
            shared->end();
        });
        // Nobody joins this thread. Whoever must know that it is finished calls wait_ended() on
        // the Shared that stop() returns.
        thread.detach();
    } catch (const std::system_error&) {
        // No thread: the jobs sent to this service are never taken, and its marks stay as they are.
        log("The library service could not be started.");
        shared->end();
    }
    slot_->service = std::make_shared<Service>(std::move(jobs), std::move(shared));
}

// Empties the slot first, so on() is false from then on, and signals the worker after the lock is
// released. It does not wait for the thread; the caller can do so with the returned Shared, which
// is null if no service ran.
std::shared_ptr<Shared> LibraryHub::stop() {
    std::shared_ptr<Service> service;
    {
        std::lock_guard lock(slot_->mutex);
        service = std::move(slot_->service);
        slot_->service.reset();
    }
    if (!service) return nullptr;
    service->shared().quitting.store(true);
    service->send(Stop{});
    // Keeps the destructor from sending a second Stop.
    service->stopped_ = true;
    return service->shared_ptr();
}

void LibraryHub::want(const std::vector<std::pair<std::string, std::string>>& items) {
    const auto service = this->service();
    if (!service || items.empty()) return;
    Shared& shared = service->shared();
    // Takes back an earlier stop_wanting(), which would otherwise make the worker give up this
    // request too.
    shared.stop_wanted.store(false, std::memory_order_release);
    const auto index = shared.published();
    const auto library = parts_->live->current();
    {
        std::lock_guard lock(shared.marks_mutex);
        for (const auto& [kind, id] : items) {
            const auto held = library ? kept_item(*library, kind, id) : nullptr;
            const Summary* row = index ? index->get(kind, id) : nullptr;
            // With version 3 kept, a listed version 3 needs no mark, while a listed version 4 is
            // marked as waiting. A kept item that the index does not list gets no mark here
            // either.
            if (held && (row == nullptr || row->version <= held->version)) continue;
            shared.marks.insert_or_assign(item_key(kind, id), Mark::Waiting);
        }
    }
    // Sent after the marks are set, so that the worker's result replaces Waiting and not the other
    // way round.
    service->send(Want{items});
}

// The worker reads the flag between batches, so a batch already under way still finishes. Marks of
// failed items stay.
void LibraryHub::stop_wanting() {
    const auto service = this->service();
    if (!service) return;
    Shared& shared = service->shared();
    shared.stop_wanted.store(true, std::memory_order_release);
    std::lock_guard lock(shared.marks_mutex);
    std::erase_if(shared.marks, [](const auto& entry) { return entry.second == Mark::Waiting; });
}

void LibraryHub::refresh() {
    if (const auto service = this->service()) service->send(Refresh{});
}

std::shared_ptr<kavro_core::work::Channel<Heard>> LibraryHub::listen(std::string_view id) {
    const auto service = this->service();
    if (!service) return nullptr;
    auto answer = std::make_shared<kavro_core::work::Channel<Heard>>();
    // Registered before the job is sent, so that the listener gets an answer even if the service
    // ends without taking the job.
    service->shared().listening(answer);
    service->send(Listen{std::string(id), answer});
    return answer;
}

void LibraryHub::record(const std::vector<std::pair<std::string, std::string>>& uses, std::int64_t at_ms) {
    if (uses.empty()) return;
    const std::string account = uses_account();
    const auto index = this->index();
    std::lock_guard lock(parts_->uses_mutex);
    for (const auto& [kind, id] : uses) {
        const Summary* row = index ? index->get(kind, id) : nullptr;
        std::optional<std::string_view> server_id;
        if (row != nullptr) server_id = row->id;
        parts_->uses.record(account, kind, id, server_id, at_ms);
    }
    // A record that cannot be written only makes "Used by me" poorer next time; the edit itself is done.
    if (!parts_->uses_file.empty()) (void)parts_->uses.save(parts_->uses_file);
}

std::shared_ptr<const Index> LibraryHub::index() const {
    const auto service = this->service();
    return service ? service->shared().published() : nullptr;
}

bool LibraryHub::on() const { return service() != nullptr; }

bool LibraryHub::online() const {
    const auto service = this->service();
    // Without a service this is true: only a request that found the server out of reach counts as
    // offline.
    return !service || service->shared().online.load();
}

std::size_t LibraryHub::downloading() const {
    const auto service = this->service();
    if (!service) return 0;
    Shared& shared = service->shared();
    std::lock_guard lock(shared.marks_mutex);
    return static_cast<std::size_t>(std::count_if(shared.marks.begin(), shared.marks.end(),
                                                  [](const auto& e) { return e.second == Mark::Waiting; }));
}

std::optional<Mark> LibraryHub::mark(std::string_view kind, std::string_view id) const {
    const auto service = this->service();
    if (!service) return std::nullopt;
    Shared& shared = service->shared();
    const std::string key = item_key(kind, id);
    std::lock_guard lock(shared.marks_mutex);
    const auto it = shared.marks.find(key);
    // No mark means that nothing is pending and nothing failed: the item has arrived, or it was
    // not asked for.
    if (it == shared.marks.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string, kavro_core::library_uses::Use>> LibraryHub::mine(std::string_view kind) const {
    std::lock_guard lock(parts_->uses_mutex);
    // Takes who_mutex while holding uses_mutex, so code that holds who_mutex must not go on to
    // take uses_mutex.
    return parts_->uses.mine(uses_account(), kind);
}

// Uses made without an account are kept under THIS_COMPUTER. Worker::uses() asks for who() instead
// and stops when it is empty, so it does not send these.
std::string LibraryHub::uses_account() const {
    std::string account = who();
    return account.empty() ? std::string(THIS_COMPUTER) : account;
}

std::string LibraryHub::who() const {
    std::lock_guard lock(parts_->who_mutex);
    return parts_->who;
}

void LibraryHub::set_who(std::string who) {
    std::lock_guard lock(parts_->who_mutex);
    parts_->who = std::move(who);
}

namespace {

bool same_family(std::string_view a, std::string_view b) {
    // The cast matters: isspace and tolower are undefined for negative char values, which bytes
    // outside ASCII can have.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!b.empty() && blank(b.front())) b.remove_prefix(1);
    while (!b.empty() && blank(b.back())) b.remove_suffix(1);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The published index is asked first, then the items kept on disk, so a font can still be found
// without a service. The first match wins.
std::optional<std::string> LibraryHub::font_key(std::string_view family) const {
    if (const auto index = this->index())
        if (const Summary* row = index->font(family)) return row->key();
    const auto library = parts_->live->current();
    if (!library) return std::nullopt;
    for (const auto& item : library->items) {
        if (item->kind != "font" || !item->data.is_object()) continue;
        const auto* name = item->data.get_object().if_contains("family");
        if (name == nullptr || !name->is_string()) continue;
        if (same_family(std::string_view(name->get_string()), family)) return item->key();
    }
    return std::nullopt;
}

}  // namespace kavro_editor::library
