// The feed checker: one check of the signed update feed, its answer as the updater's status (an error's kind, the
// latest version, or a newer one and where to get it).
#include "kavro_editor/updates/front.h"

#include <utility>

#include "kavro_os/process.h"

namespace kavro_editor::updates {

namespace update = kavro_net::update;
using update::UpdateState;

namespace {

update::ErrorKind kind_of(const update::FetchError& error) {
    switch (error.kind) {
        case update::FetchError::Kind::Offline:
            return update::ErrorKind::Offline;
        case update::FetchError::Kind::Status:
            return update::ErrorKind::Server;
        case update::FetchError::Kind::Signature:
            return update::ErrorKind::Signature;
    }
    return update::ErrorKind::Other;
}

}  // namespace

std::string feed_arch() {
    const std::string arch = kavro_os::process::arch();
    return arch == "aarch64" || arch == "arm64" ? "arm64" : "x64";
}

FeedChecker::FeedChecker(UpdateConfig config, update::Fetch fetch, SharedFailed failed, WallClock clock,
                         StatusHook on_change)
    : config_(std::move(config)),
      fetch_(std::move(fetch)),
      failed_(std::move(failed)),
      clock_(std::move(clock)),
      on_change_(std::move(on_change)) {
    status_.version = config_.version;
    status_.source = update::source_of(config_.base);
}

void FeedChecker::publish(UpdateStatus next) {
    status_ = std::move(next);
    if (on_change_) on_change_(status_);
}

UpdateStatus FeedChecker::check(bool automatic) {
    UpdateStatus next;
    next.version = config_.version;
    next.source = status_.source;
    next.checked_at = status_.checked_at;
    next.state = UpdateState::Checking;
    publish(next);

    const auto body = update::fetch_signed(config_.base, MANIFEST_NAME, fetch_, config_.key, clock_());
    next.checked_at = clock_();
    if (!body) {
        next.state = UpdateState::Error;
        next.kind = kind_of(body.error());
        next.detail = body.error().debug_text();
        publish(next);
        return status_;
    }
    const auto manifest = update::read_mac_manifest(*body, config_.base);
    if (!manifest) {
        next.state = UpdateState::Error;
        next.kind = update::ErrorKind::Server;
        next.detail = manifest.error().sentence;
        publish(next);
        return status_;
    }
    bool offer = update::is_newer(manifest->version, config_.version);
    if (offer && failed_) {
        const std::lock_guard lock(failed_->first);
        if (failed_->second.has(manifest->version)) {
            // Automatic checks never offer a version that did not start; "Check now" may try it again.
            if (automatic) {
                offer = false;
            } else {
                failed_->second.forget(manifest->version);
            }
        }
    }
    if (!offer) {
        next.state = UpdateState::Latest;
        publish(next);
        return status_;
    }
    next.state = UpdateState::Available;
    next.new_version = manifest->version;
    next.notes = manifest->notes;
    // Nothing is installed here: the package the user installed from brings the update; this is where to get it.
    const std::string arch = feed_arch();
    for (const auto& file : manifest->files) {
        if (file.arch == arch) {
            next.manual_url = file.url;
            break;
        }
    }
    if (!next.manual_url && !manifest->files.empty()) next.manual_url = manifest->files.front().url;
    publish(next);
    return status_;
}

}  // namespace kavro_editor::updates
