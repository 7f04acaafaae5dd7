// The application's update channel: the update front it is handed, the rules of the maker's server for the channel
// the beta preference names, and joining or leaving the beta, with the backup of every project offered first.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include "kavro_core/shelf.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/updates/beta.h"
#include "kavro_editor/updates/front.h"
#include "kavro_net/update.h"

namespace kavro_editor::app {

updates::Updates* AppParts::update_front() { return dynamic_cast<updates::Updates*>(updates_.get()); }

void KavroApp::use_updates(std::unique_ptr<services::Updates> front) {
    updates_ = std::move(front);
    ask_rules();
}

void KavroApp::ask_rules() {
    auto* front = dynamic_cast<updates::Updates*>(updates_.get());
    if (front == nullptr) return;
    front->set_beta(prefs::beta_updates(prefs_));
    if (auto* client = account_ ? account_->client.get() : nullptr) client->set_beta(beta_header());
    if (rules_base_.empty()) return;
    // The maker's server says which versions it still serves; every check asks it first, for the channel the
    // beta flag says at the time.
    front->set_rules_source(
        [http = net_.http, base = rules_base_, beta = front->beta_flag()] {
            return kavro_net::update::fetch_rules(*http, base, flavor::FLAVOR.load() == 1 ? "assistant" : "editor",
                                                  beta->load());
        },
        jobs_.mode() != JobMode::Threads);
}

bool KavroApp::beta_header() const {
    return prefs::beta_updates(prefs_) || std::string_view(KAVRO_VERSION).find("-beta") != std::string_view::npos;
}

bool KavroApp::beta_on() const {
    const auto* front = dynamic_cast<const updates::Updates*>(updates_.get());
    return front != nullptr ? front->beta() : prefs::beta_updates(prefs_);
}

void KavroApp::beta_switch(bool on) {
    if (on) {
        // A backup still running keeps running; nobody reads its result any more.
        updates::beta::BetaUi& beta = update_ui.beta;
        beta = updates::beta::BetaUi{};
        beta.open = true;
        const auto list = store_->list();
        std::uint64_t total = 0;
        for (const auto& project : list) total += store_->folder_bytes(project.id);
        beta.total_bytes = total;
        return;
    }
    set_beta_channel(false);
}

void KavroApp::join_beta() {
    set_beta_channel(true);
    if (auto* front = dynamic_cast<updates::Updates*>(updates_.get())) front->check(false);
}

void KavroApp::set_beta_channel(bool on) {
    prefs::set_beta_updates(prefs_, on);
    save_prefs();
    if (auto* front = dynamic_cast<updates::Updates*>(updates_.get())) front->set_beta(on);
    if (auto* client = account_ ? account_->client.get() : nullptr) client->set_beta(beta_header());
}

void KavroApp::start_backup() {
    updates::beta::BetaUi& beta = update_ui.beta;
    const std::filesystem::path base = beta.folder ? *beta.folder : updates::beta::desktop();
    const std::uint64_t need = beta.total_bytes.value_or(0);
    if (const auto space = kavro_core::shelf::disk_space(base)) {
        if (auto said = updates::beta::room_error(need, space->free)) {
            beta.error = std::move(said);
            return;
        }
    }
    const std::filesystem::path target = updates::beta::backup_folder(base, updates::beta::backup_date());
    updates::beta::Projects projects;
    for (const auto& project : store_->list()) projects.emplace_back(store_->root() / project.id, project.name);
    updates::beta::BackupJob job;
    job.total = projects.size();
    beta.error.reset();
    beta.result.reset();
    beta.job = job;
    jobs_.start(waker(), [projects = std::move(projects), target, done = job.done, stop = job.stop,
                          result = job.result](const std::stop_token&) {
        auto made = updates::beta::back_up(projects, target, *done, *stop);
        const std::lock_guard lock(result->first);
        result->second = std::move(made);
    });
}

}  // namespace kavro_editor::app
