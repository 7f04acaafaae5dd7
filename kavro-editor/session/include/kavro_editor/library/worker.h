// The library service's worker, on the "kavro-library" thread: it keeps the kept library current without being
// asked (a refresh every 30 minutes, missing preview pictures, the account's use records every minute, the index's
// starter items, and a quiet fill of the data items the folder lacks, 40 at a time), and between those it answers
// the hub's jobs. After new items reach the disk it reopens the kept library and hands it to the live library.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/library/hub.h"
#include "kavro_net/library_items.h"

namespace kavro_editor::library {

class Worker {
  public:
    Worker(std::shared_ptr<kavro_net::library::KeptLibrary> client, LibraryHub hub,
           std::chrono::milliseconds picture_gap, std::shared_ptr<Shared> shared, Repaint repaint);

    /// Runs one job other than `Stop`.
    void handle(Job job);
    /// Refreshes the index, publishes it, fetches pictures, reloads when anything changed, wants the starters.
    void refresh();
    /// Downloads the wanted (kind, app id) items 40 at a time and keeps their marks.
    void want(const std::vector<std::pair<std::string, std::string>>& items);
    /// Sends the signed-in account's pending use records.
    void uses();
    void publish_index();
    /// The ids of the shown data items of the filled kinds that are not kept at their listed version, each once.
    [[nodiscard]] std::vector<std::string> fill_queue();
    void fill_step(const std::vector<std::string>& ids, bool last, std::size_t step);
    /// Fetches missing pictures; whether some are still missing.
    [[nodiscard]] bool more_pictures();
    void reload();

    [[nodiscard]] kavro_net::library::KeptLibrary& client() { return *client_; }
    [[nodiscard]] Shared& shared() { return *shared_; }
    /// The service was stopped: no further request is started.
    [[nodiscard]] bool quitting() const { return shared_->quitting.load(); }

  private:
    [[nodiscard]] bool picture_pause();
    void repaint() const {
        if (repaint_) repaint_();
    }

    std::shared_ptr<kavro_net::library::KeptLibrary> client_;
    LibraryHub hub_;
    std::chrono::milliseconds picture_gap_;
    std::shared_ptr<Shared> shared_;
    Repaint repaint_;
    std::shared_ptr<const Index> starters_index_;
};

/// The service thread's body: runs until `Stop`.
void run_service(Worker& worker, kavro_core::work::Channel<Job>& jobs);

}  // namespace kavro_editor::library
