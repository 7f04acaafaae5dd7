/*
 * Does the library's work on the service thread: refreshing the index, downloading wanted items,
 * fetching pictures, sending uses and filling the library in the background. run_service() is the
 * loop that decides what is due, and it handles at most one job from the channel per turn. Results
 * reach other threads through the Shared, as marks, index and online flag, and through the live
 * library, which reload() replaces as a whole. Long work checks the quitting flag between its
 * steps, so that the service can end without finishing it.
 */
#include "kavro_editor/library/worker.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace kavro_editor::library {

namespace lib = kavro_net::library;

Worker::Worker(std::shared_ptr<lib::KeptLibrary> client, LibraryHub hub, std::chrono::milliseconds picture_gap,
               std::shared_ptr<Shared> shared, Repaint repaint)
    : client_(std::move(client)),
      hub_(std::move(hub)),
      picture_gap_(picture_gap),
      shared_(std::move(shared)),
      repaint_(std::move(repaint)) {}

// A Stop job matches no branch; run_service() leaves its loop before passing one on.
void Worker::handle(Job job) {
    if (std::holds_alternative<Refresh>(job)) {
        refresh();
    } else if (auto* wanted = std::get_if<Want>(&job)) {
        want(wanted->items);
    } else if (auto* listen = std::get_if<Listen>(&job)) {
        Heard heard = client_->listen(listen->id);
        // Only an Offline error means that the server was out of reach; after any other error the
        // service still counts as online.
        shared_->online.store(heard.has_value() || heard.error() != lib::LibError::Offline);
        if (listen->answer) shared_->answer(listen->answer, std::move(heard));
    }
}

namespace {

// Taken before and after a refresh to see whether the kept items changed. The order counts too, so
// the same items in another order read as a change.
std::vector<std::pair<std::string, std::uint64_t>> versions_of(const std::vector<lib::Kept>& kept) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    out.reserve(kept.size());
    for (const auto& k : kept) out.emplace_back(k.id, k.version);
    return out;
}

}  // namespace

// Given to prefetch_pictures() as the question whether to go on. It spaces the pictures out and
// says no as soon as a job is queued, so that a waiting request is not held up by pictures.
bool Worker::picture_pause() {
    if (quitting()) return false;
    std::this_thread::sleep_for(picture_gap_);
    return shared_->queued_jobs.load() == 0 && !quitting();
}

void Worker::refresh() {
    // Taken before the client refreshes, for the comparison further down.
    const auto before = versions_of(client_->kept());
    const auto changed = client_->refresh();
    if (quitting()) return;
    if (!changed) {
        shared_->online.store(changed.error() != lib::LibError::Offline);
        return;
    }
    shared_->online.store(true);
    // Published before the pictures are fetched, so the new list can be seen while they are still
    // coming in.
    publish_index();
    const std::size_t pictures = client_->prefetch_pictures([this] { return picture_pause(); });
    // A reload opens the whole library again, so it is done only if pictures came, the list
    // changed or the kept versions differ.
    if (pictures > 0 || *changed || versions_of(client_->kept()) != before) reload();

    const auto index = shared_->published();
    // Returning on an empty index also keeps refresh() and want() from calling each other without
    // end, since want() refreshes only while the index is empty.
    if (index->empty() || index == starters_index_) return;
    starters_index_ = index;
    std::vector<std::pair<std::string, std::string>> starters;
    for (const auto& row : index->rows())
        if (row.starter) starters.emplace_back(row.kind, row.key());
    // Called directly and not through the hub, so starters are not marked as waiting.
    if (!starters.empty()) want(starters);
}

namespace {

using Wanted = std::vector<std::pair<std::string, std::string>>;

// The ids of the kept items that are at least as new as the lowest listed version of each.
std::set<std::string> current_kept(const Index& index, const std::vector<lib::Kept>& kept) {
    std::map<std::string, std::uint64_t> listed_low;  // the lowest listed version of an id
    for (const auto& row : index.rows()) {
        auto [it, added] = listed_low.emplace(row.id, row.version);
        // An id may be listed more than once. Listed at versions 4 and 2 and kept at 3, it counts
        // as current because 2 is not above 3; otherwise it would be downloaded again on each
        // request.
        if (!added) it->second = std::min(it->second, row.version);
    }
    std::set<std::string> current;
    for (const auto& k : kept) {
        const auto it = listed_low.find(k.id);
        // A kept item that is no longer listed is not called current.
        if (it != listed_low.end() && it->second <= k.version) current.insert(k.id);
    }
    return current;
}

// The server ids to download, in the order first wanted, and the item keys waiting on each.
struct WantedDownloads {
    std::map<std::string, std::vector<std::string>> keys_of;  // server id → the item keys wanting it
    std::vector<std::string> downloads;
};

// Marks an unknown item failed and a current one here; the rest are to be downloaded.
WantedDownloads mark_wanted(Shared& shared, const Index& index, const Wanted& items,
                            const std::set<std::string>& current) {
    WantedDownloads out;
    std::lock_guard lock(shared.marks_mutex);
    for (const auto& [kind, id] : items) {
        const std::string key = item_key(kind, id);
        const Summary* row = index.get(kind, id);
        if (row == nullptr) {
            shared.marks.insert_or_assign(key, Mark::Failed);
        } else if (current.contains(row->id)) {
            // No mark is how an item that is here looks to the hub.
            shared.marks.erase(key);
        } else {
            auto& keys = out.keys_of[row->id];
            // The first key for a server id queues the download and later ones only join it, so
            // two keys for one item cost one download. The separate list keeps the order of the
            // request, which the map would lose.
            if (keys.empty()) out.downloads.push_back(row->id);
            keys.push_back(key);
        }
    }
    return out;
}

// A batch's answer on the marks: the kept ones are here, the failed ones failed, or stalled when the server took
// their request and then stopped sending.
void mark_batch(Shared& shared, const lib::Many& many, WantedDownloads& wanted) {
    std::lock_guard lock(shared.marks_mutex);
    for (const auto& id : many.kept)
        for (const auto& key : wanted.keys_of[id]) shared.marks.erase(key);
    for (const auto& id : many.failed) {
        // The stalled ids are looked up among the failed ones, so an id that is in the stalled
        // list alone changes no mark.
        const bool stalled = std::find(many.stalled.begin(), many.stalled.end(), id) != many.stalled.end();
        for (const auto& key : wanted.keys_of[id])
            shared.marks.insert_or_assign(key, stalled ? Mark::Stalled : Mark::Failed);
    }
}

}  // namespace

// Runs on the service thread, both for jobs and for starters. Items are sorted into unknown,
// current and to be downloaded, and the last group is fetched in batches.
void Worker::want(const std::vector<std::pair<std::string, std::string>>& items) {
    // Without a list every item would be unknown and marked as failed, so the list is fetched
    // first.
    if (shared_->published()->empty()) refresh();
    const auto index = shared_->published();
    // An item kept earlier whose files have gone since (removed by hand, cut short) is forgotten, so that it is
    // downloaded again below instead of being taken as here.
    std::vector<std::string> asked;
    for (const auto& [kind, id] : items)
        if (const Summary* row = index->get(kind, id)) asked.push_back(row->id);
    // The live library still shows the forgotten items, so it is reloaded before anything is
    // downloaded.
    if (!client_->forget_lost(asked).empty()) reload();
    const std::set<std::string> current = current_kept(*index, client_->kept());
    WantedDownloads wanted = mark_wanted(*shared_, *index, items, current);
    const auto& downloads = wanted.downloads;
    // Stopping and quitting are noticed only between batches. With five ids and a batch size of
    // two, from takes 0, 2 and 4, and the last batch holds one id.
    for (std::size_t from = 0; from < downloads.size(); from += lib::KeptLibrary::BATCH) {
        if (quitting()) return;
        if (shared_->stop_wanted.load(std::memory_order_acquire)) {
            std::lock_guard lock(shared_->marks_mutex);
            // Clears the marks of everything not yet started; batches already done keep their
            // results.
            for (std::size_t i = from; i < downloads.size(); ++i)
                for (const auto& key : wanted.keys_of[downloads[i]]) shared_->marks.erase(key);
            return;
        }
        const std::size_t to = std::min(downloads.size(), from + lib::KeptLibrary::BATCH);
        const lib::Many many = client_->download_many({downloads.begin() + static_cast<std::ptrdiff_t>(from),
                                                       downloads.begin() + static_cast<std::ptrdiff_t>(to)});
        shared_->online.store(!many.offline);
        mark_batch(*shared_, many, wanted);
        for (const auto& [id, why] : many.refused)
            hub_.log("The library item " + id + " was not downloaded: " + why + ".");
        if (!many.failed.empty())
            hub_.log(std::to_string(many.failed.size()) + " library item(s) could not be downloaded" +
                     (many.offline ? " because the server could not be reached." : "."));
        if (!many.kept.empty()) reload();
        // Needed even without a reload, because failed marks have to be shown as well.
        repaint();
    }
}

// Sends the uses recorded for the signed-in account. Without an account nothing is sent.
void Worker::uses() {
    const std::string who = hub_.who();
    if (who.empty()) return;
    const auto pending = hub_.with_uses([&](auto& uses) { return uses.pending(who); });
    if (pending.empty()) return;
    std::vector<lib::Use> sent;
    sent.reserve(pending.size());
    for (const auto& p : pending) sent.push_back(lib::Use{p.key, p.at, p.n});
    // Runs between the two with_uses() calls, not inside one. After a failure nothing is struck
    // off, so the same uses are pending at the next try.
    if (!client_->send_uses(sent)) return;
    hub_.with_uses([&](auto& uses) {
        // Gets the very list that was sent, so a use recorded during the sending is not part of
        // what is struck off.
        uses.flushed(who, pending);
        if (!hub_.uses_file().empty()) (void)uses.save(hub_.uses_file());
        return 0;
    });
}

void Worker::publish_index() {
    auto rows = client_->index();
    const std::size_t listed = rows.size();
    auto next = std::make_shared<const Index>(Index::of(std::move(rows)));
    // The views point into the rows of the new index, so the counting is done before that index is
    // handed over.
    std::set<std::string_view> distinct;
    for (const auto& row : next->rows()) distinct.insert(row.id);
    // Ten rows with eight different ids are reported as two rows too many.
    if (distinct.size() < listed)
        hub_.log("The library's index lists " + std::to_string(listed - distinct.size()) +
                 " rows for items it already lists; the first row of each item is used.");
    shared_->publish(std::move(next));
}

// Lists what is downloaded without being asked for. The kept version must match exactly; an item
// kept at another version is queued again.
std::vector<std::string> Worker::fill_queue() {
    std::set<std::pair<std::string, std::uint64_t>> kept;
    for (const auto& k : client_->kept()) kept.emplace(k.id, k.version);
    std::vector<std::string> out;
    std::set<std::string, std::less<>> queued;
    for (const auto& row : client_->index()) {
        if (!lib::filled_unasked(row)) continue;
        if (kept.contains({row.id, row.version})) continue;
        // An index that lists one item many times fills it once.
        if (queued.insert(row.id).second) out.push_back(row.id);
    }
    return out;
}

void Worker::fill_step(const std::vector<std::string>& ids, bool last, std::size_t step) {
    const lib::Many many = client_->download_many(ids);
    shared_->online.store(!many.offline);
    // Steps count from 0, so the reload falls on steps 9, 19 and so on, and on the last one,
    // provided that step kept something. Reloading after each small batch would open the whole
    // library every time.
    if (!many.kept.empty() && (step % 10 == 9 || last)) reload();
}

// True asks for another round later. False ends the picture rounds until the next refresh looks
// again.
bool Worker::more_pictures() {
    if (client_->pictures_missing() == 0) return false;
    if (client_->prefetch_pictures([this] { return picture_pause(); }) > 0) reload();
    return client_->pictures_missing() > 0;
}

// Builds a new library beside the current one and then swaps it in, so readers see either the old
// one or the finished new one.
void Worker::reload() {
    auto library = std::make_shared<kavro_core::library::Library>(
        kavro_core::library::Library::open(client_->root(), [this](const std::string& s) { hub_.log(s); }));
    // Runs before the swap, so that the library is installed by the time others can get at it.
    if (hub_.installer())
        for (const auto& problem : hub_.installer()(*library)) hub_.log(problem);
    hub_.live()->set(std::move(library));
    repaint();
}

namespace {

void drop_job(Shared& shared, Job job) {
    // Only a Listen has someone waiting for an answer; other jobs can be dropped without a word.
    if (auto* listen = std::get_if<Listen>(&job); listen != nullptr && listen->answer)
        shared.answer(listen->answer, tl::make_unexpected(lib::LibError::Offline));
}

}  // namespace

void run_service(Worker& worker, kavro_core::work::Channel<Job>& jobs) {
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    // A time that never comes: no picture or fill step is due.
    constexpr auto NEVER = Clock::time_point::max();
    // Publishes what the client already has, so lookups work before the first refresh is through.
    worker.publish_index();
    auto next_refresh = Clock::now();
    auto next_uses = Clock::now() + 5s;
    auto next_pictures = NEVER;
    auto next_fill = NEVER;
    std::vector<std::string> fill;
    std::size_t fill_at = 0;
    std::size_t step = 0;
    for (;;) {
        if (worker.quitting()) break;
        // Read once per turn: work that falls due during a long refresh waits for the next turn,
        // after the channel has been looked at.
        const auto t = Clock::now();
        if (t >= next_refresh) {
            worker.refresh();
            // Counted from the end of the refresh, and set after a failed one too, so the next try
            // is half an hour away unless a job asks sooner.
            next_refresh = Clock::now() + 1800s;
            next_pictures = worker.client().pictures_missing() > 0 ? Clock::now() + 60s : NEVER;
            // Replaces whatever was left of the earlier queue; items fetched since then are kept
            // and drop out by themselves.
            fill = worker.fill_queue();
            fill_at = 0;
            step = 0;
        }
        if (next_pictures != NEVER && t >= next_pictures) {
            next_pictures = worker.more_pictures() ? Clock::now() + 60s : NEVER;
        }
        if (t >= next_uses) {
            worker.uses();
            next_uses = Clock::now() + 60s;
        }
        next_fill = NEVER;
        // One batch per turn, so that jobs get in between. A job that ends the wait early also
        // brings the next batch forward.
        if (fill_at < fill.size()) {
            const std::size_t to = std::min(fill.size(), fill_at + kavro_net::library::KeptLibrary::BATCH);
            const std::vector<std::string> batch(fill.begin() + static_cast<std::ptrdiff_t>(fill_at),
                                                 fill.begin() + static_cast<std::ptrdiff_t>(to));
            fill_at = to;
            worker.fill_step(batch, fill_at == fill.size(), step++);
            if (fill_at < fill.size()) next_fill = Clock::now() + 300ms;
        }
        // The refresh always has a real time, so the minimum is never NEVER and the wait has an
        // end.
        const auto until = std::min({next_refresh, next_uses, next_pictures, next_fill});
        const auto now = Clock::now();
        // If something is already due, the channel is only looked at without waiting, so a queued
        // job still gets its turn.
        std::optional<Job> job = until > now ? jobs.receive_for(until - now) : jobs.try_receive();
        if (!job) continue;
        if (std::holds_alternative<Stop>(*job)) break;
        // Counted down before the job runs; otherwise picture_pause() would see the running job as
        // queued and stop its own refresh from fetching pictures.
        worker.shared().queued_jobs.fetch_sub(1);
        if (worker.quitting()) {
            // This job has left the channel, so the drain below would not find it and its listener
            // has to be answered here.
            drop_job(worker.shared(), std::move(*job));
            break;
        }
        worker.handle(std::move(*job));
    }
    // A listener still waiting hears that the service is gone instead of waiting on (taken before the channel
    // stops, which clears it; one sent later is answered when the service ends).
    for (auto& left : jobs.drain()) drop_job(worker.shared(), std::move(left));
    // From here on a send is refused, and Service::send() takes back its count.
    jobs.stop();
}

}  // namespace kavro_editor::library
