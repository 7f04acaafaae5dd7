// The permission waits: each application's answer, the open questions and the connections whose calls wait on them.
#include <algorithm>

#include "kavro_editor/mcp/hub.h"

namespace kavro_editor::mcp {

// The first call for an application opens its question as Asking; later calls join it. A zero
// `wait` only reads the current state. An asker is recorded just when the result is still Asking,
// so `withdraw_asks` can later take the question back.
Answer Shared::answer_for(const std::string& app, std::chrono::milliseconds wait, std::optional<std::uint64_t> asker) {
    std::unique_lock lock(permissions_mutex_);
    if (!permissions_.contains(app)) {
        permissions_.emplace(app, Answer::Asking);
        // Repainting happens without the lock, so the entry may be answered or erased meanwhile;
        // `state` therefore looks it up afresh and reads a missing entry as Asking.
        lock.unlock();
        repaint();
        lock.lock();
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto state = [&] {
        const auto it = permissions_.find(app);
        return it == permissions_.end() ? Answer::Asking : it->second;
    };
    if (wait > std::chrono::milliseconds(0)) {
        // Counts the calls waiting here, so that `withdraw_asks` keeps their question open. With
        // two waiters the count goes 2, 1, and the entry is erased at 0, because `contains` is the
        // test there.
        ++blocked_[app];
        // Shutting down also ends the wait, and the result may then still be Asking.
        answered_.wait_until(lock, deadline, [&] { return shut_ || state() != Answer::Asking; });
        if (--blocked_[app] == 0) blocked_.erase(app);
    }
    const Answer answer = state();
    if (answer == Answer::Asking && asker) {
        auto& askers = askers_[app];
        if (std::find(askers.begin(), askers.end(), *asker) == askers.end()) askers.push_back(*asker);
    }
    return answer;
}

void Shared::withdraw_asks(std::uint64_t asker) {
    bool withdrawn = false;
    {
        const std::lock_guard lock(permissions_mutex_);
        for (auto it = askers_.begin(); it != askers_.end();) {
            std::erase(it->second, asker);
            if (!it->second.empty()) {
                ++it;
                continue;
            }
            const auto entry = permissions_.find(it->first);
            // A question goes only when its last asker has left, nobody is blocked on it and it is
            // unanswered; a given answer outlives its askers.
            if (entry != permissions_.end() && entry->second == Answer::Asking && !blocked_.contains(it->first)) {
                permissions_.erase(entry);
                withdrawn = true;
            }
            it = askers_.erase(it);
        }
    }
    if (withdrawn) {
        changed();
        repaint();
    }
}

void Shared::answer(const std::string& app, bool allowed) {
    {
        const std::lock_guard lock(permissions_mutex_);
        permissions_[app] = allowed ? Answer::Allowed : Answer::Refused;
        askers_.erase(app);
    }
    answered_.notify_all();
    changed();
}

std::size_t Shared::askers_of(const std::string& app) const {
    const std::lock_guard lock(permissions_mutex_);
    const auto it = askers_.find(app);
    return it == askers_.end() ? 0 : it->second.size();
}

std::optional<std::string> Shared::asking() const {
    const std::lock_guard lock(permissions_mutex_);
    for (const auto& [name, state] : permissions_) {
        if (state == Answer::Asking) {
            return name;
        }
    }
    return std::nullopt;
}

// Refusals are written second, so a name in both lists ends up Refused.
void Shared::sync_permissions(const std::vector<std::string>& allowed, const std::vector<std::string>& refused) {
    std::unique_lock lock(permissions_mutex_);
    const auto before = permissions_;
    for (const auto& name : allowed) {
        permissions_[name] = Answer::Allowed;
    }
    for (const auto& name : refused) {
        permissions_[name] = Answer::Refused;
    }
    const auto listed = [&](const std::string& name) {
        return std::find(allowed.begin(), allowed.end(), name) != allowed.end() ||
               std::find(refused.begin(), refused.end(), name) != refused.end();
    };
    // An answer in neither list is forgotten, and the application's next call asks again; open
    // questions stay.
    std::erase_if(permissions_,
                  [&](const auto& entry) { return entry.second != Answer::Asking && !listed(entry.first); });
    // Runs after the erasure above, so askers remain only for questions still open.
    std::erase_if(askers_, [&](const auto& entry) {
        const auto it = permissions_.find(entry.first);
        return it == permissions_.end() || it->second != Answer::Asking;
    });
    const bool moved = permissions_ != before;
    lock.unlock();
    // Once a frame: the waiting calls hear only of a change.
    if (moved) {
        answered_.notify_all();
        changed();
    }
}

}  // namespace kavro_editor::mcp
